/*
 * Fills the effect chooser from the layer catalogue: choosing a family rebuilds the type list, and
 * choosing a type shows its description and refits the dialog. Each type entry carries its type
 * code as client data, which getLayerType reads back. updateTypeChoice must run before
 * updateDescription, since the description follows the type selected.
 */
#include "editor/LayerSelectionDlg.h"

#include <algorithm>
#include <cstdint>

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "engine/LayerInfo.h"

namespace inkwave {

namespace {

// Type codes 1 to 21 inclusive are scanned; codes outside that range are never listed or
// described.
constexpr int kFirstType = 1;
constexpr int kLastType = 21;

int typeOfItem(const wxChoice* choice, int item)
{
    if (item == wxNOT_FOUND) return 0;
    // The type code was stored as the client pointer's own value, so it is cast back rather than
    // read through.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(choice->GetClientData(static_cast<unsigned>(item))));
}

}  // namespace

LayerSelectionDlg::LayerSelectionDlg(wxWindow* parent)
    : LayerSelectionDlgBase(parent, wxID_ANY, _("Effect"), wxDefaultPosition, wxSize(300, -1))
{
    m_familyChoice->Append(_("Filters"));
    m_familyChoice->Append(_("Images"));
    m_familyChoice->Append(_("Masks"));
    m_familyChoice->SetSelection(0);
    updateTypeChoice();
    updateDescription();
    SetBackgroundColour(wxColour(120, 120, 120));
}

int LayerSelectionDlg::getLayerType() const { return typeOfItem(m_typeChoice, m_typeChoice->GetSelection()); }

void LayerSelectionDlg::updateTypeChoice()
{
    m_typeChoice->Clear();
    const int family = m_familyChoice->GetSelection();
    for (int type = kFirstType; type <= kLastType; ++type) {
        const LayerInfo& info = LayerInfo::get(type);
        // Family index 0 to 2 matches catalogue category 1 to 3, so "Images" (index 1) lists
        // category 2; with no family selected, every type is listed.
        const bool listed = family < 0 || family > 2 || info.m_iCategory == family + 1;
        if (listed)
            m_typeChoice->Append(wxString::FromUTF8(info.m_name.c_str()),
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(type)));
    }
    if (m_typeChoice->GetCount() > 0) m_typeChoice->SetSelection(0);
}

void LayerSelectionDlg::updateDescription()
{
    const int type = getLayerType();
    // An empty type list gives 0 here, which leaves the previous description in place.
    if (type < kFirstType || type > kLastType) return;
    const wxString text = wxString::FromUTF8(LayerInfo::get(type).m_description.c_str());
    m_description->SetLabel(text);

    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int lineHeight = dc.GetTextExtent("X").GetHeight();
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // Wide enough for the longest line, so that Fit does not clip it.
    wxSize size = m_description->GetSize();
    size.SetWidth(std::max(size.GetWidth(), m_description->GetBestSize().GetWidth()));
    // E.g. a three-line text at a 13-pixel line height gets (13 + 5) * 3 = 54 pixels.
    size.SetHeight(descriptionHeight(lineHeight, lines));
    m_description->SetSize(size);
    m_description->SetMinSize(size);
    Layout();
    GetSizer()->Fit(this);
}

void LayerSelectionDlg::OnFamilyChoice(wxCommandEvent& event)
{
    guarded("LayerSelectionDlg family", [&] {
        updateTypeChoice();
        updateDescription();
    });
    event.Skip();
}

void LayerSelectionDlg::OnChoice(wxCommandEvent& event)
{
    guarded("LayerSelectionDlg type", [&] { updateDescription(); });
    event.Skip();
}

}  // namespace inkwave
