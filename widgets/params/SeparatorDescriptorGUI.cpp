/*
 * Draws a horizontal line in the grid and holds no value, so checkValue and set do nothing. The
 * line fills the descriptor's span, which is 1 x 1 by default, and that span becomes the editor's
 * row and column count.
 */
#include "widgets/params/SeparatorDescriptorGUI.h"

#include <wx/panel.h>
#include <wx/statline.h>

#include "widgets/controls/VornGraphicLayout.h"

namespace VornholtWidgets {

SeparatorDescriptorGUI::SeparatorDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                               ButtonCallback buttonCallback, UnitsManagerPtr unitsManager)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         -1),
      m_line(nullptr)
{
}

void SeparatorDescriptorGUI::checkValue(std::any&) const {}

void SeparatorDescriptorGUI::set(const std::any&) {}

void SeparatorDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    if (m_line) point = m_line->GetPosition();
}

void SeparatorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                       int row, int col)
{
    wxGBSpan span(1, 1);
    ParamDescriptorGUIUtil::getSpan(m_descriptor, span);
    wxSize size = wxDefaultSize;
    nk::get_param("size", m_descriptor, size);
    // The themed line is a 2-pixel panel filled with the theme's colour 4 and ignores the
    // descriptor's "size"; the plain wxStaticLine uses that size.
    if (m_bUseCustomControls && theme()) {
        m_line = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 2), wxTAB_TRAVERSAL | wxBORDER_NONE,
                             "panel");
        m_line->SetBackgroundColour(theme()->getColor(4));
    } else {
        m_line = new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, size, wxLI_HORIZONTAL, "staticLine");
    }
    sizer->Add(m_line, wxGBPosition(row, col), span, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, style.m_iBorder);
    m_iRows = span.GetRowspan();
    m_iColumns = span.GetColspan();
}

}  // namespace VornholtWidgets
