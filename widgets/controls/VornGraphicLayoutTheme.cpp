// The theme object's half of VornGraphicLayout: colour slots and one
// initControl per kind of control.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "foundation/BitmapFilters.h"
#include "widgets/controls/VornColorCtrl.h"
#include "widgets/controls/VornComboBox.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/controls/VornNativeStyling.h"
#include "widgets/controls/VornScrollBar.h"
#include "widgets/controls/VornTextCtrl.h"
#include "widgets/params/VornParamsPanel.h"

namespace VornholtWidgets {

// All 19 colour slots start as default wxColour objects, which are invalid until setColor fills
// them.
VornGraphicLayout::VornGraphicLayout(bool flag, int numerator, int denominator)
    : m_iButtonCornerStyle(2),
      m_iNormalStrokeWidth(0),
      m_iTextFrameWidth(1),
      m_iScrollBarThickness(10),
      m_fColorFactor(1.0f),
      m_iGreyLevel(127),
      m_bFlag(flag),
      m_iContentScaleNumerator(numerator),
      m_iContentScaleDenominator(denominator),
      m_colors(kColorCount)
{
}

// Bindings made on controls (buttons) go with the theme: wx drops the
// connections of a destroyed handler, so a control that outlives its theme
// never calls into it.
VornGraphicLayout::~VornGraphicLayout() = default;

const wxColour& VornGraphicLayout::getColor(int slot) const
{
    // wxNullColour is a global, so the returned reference stays valid for out-of-range slots.
    if (slot < 0 || slot >= static_cast<int>(m_colors.size())) return wxNullColour;
    return m_colors[slot];
}

void VornGraphicLayout::setColor(int slot, const wxColour& colour)
{
    // Out-of-range slots are ignored without any signal.
    if (slot >= 0 && slot < static_cast<int>(m_colors.size())) m_colors[slot] = colour;
}

double VornGraphicLayout::contentRescale() const
{
    // A zero denominator means no rescale instead of a division by zero; 3 over 2 gives 1.5.
    if (m_iContentScaleDenominator == 0) return 1.0;
    return double(m_iContentScaleNumerator) / m_iContentScaleDenominator;
}

void VornGraphicLayout::initControl(wxWindow* window)
{
    if (!window) return;
    // Slot 0 is the background and slot 1 the text colour throughout the overloads below.
    window->SetBackgroundColour(getColor(0));
    window->SetForegroundColour(getColor(1));
}

void VornGraphicLayout::initControl(wxButton* button)
{
    if (!button) return;
    VHWGLInitButton(button, getColor(5), getColor(1));
    // Hover switches the button between slot 6 and slot 5 through the two handlers below. Each
    // call binds again, so theming a button twice runs both pairs, which set the same colours.
    button->Bind(wxEVT_ENTER_WINDOW, &VornGraphicLayout::OnButtonMouseEnter, this);
    button->Bind(wxEVT_LEAVE_WINDOW, &VornGraphicLayout::OnButtonMouseLeave, this);
}

void VornGraphicLayout::OnButtonMouseEnter(wxMouseEvent& event)
{
    VHWGLSetButtonBackgroundColor(dynamic_cast<wxButton*>(event.GetEventObject()), getColor(6));
}

void VornGraphicLayout::OnButtonMouseLeave(wxMouseEvent& event)
{
    VHWGLSetButtonBackgroundColor(dynamic_cast<wxButton*>(event.GetEventObject()), getColor(5));
}

void VornGraphicLayout::initControl(wxBitmapButton* button, bool useColorFactor)
{
    // Maps slots into the static styler: background 0, then 5, 6, 7 and 9, with the other colour
    // arguments left invalid. The colour factor applies only when asked for; otherwise it is 1.
    initControl(button, getColor(0), wxNullColour, getColor(5), wxNullColour, getColor(6), wxNullColour, getColor(7),
                getColor(9), m_iButtonCornerStyle, m_iNormalStrokeWidth, useColorFactor ? m_fColorFactor : 1.0f,
                m_iGreyLevel, contentRescale());
}

void VornGraphicLayout::initControl(VornComboBox* combo)
{
    if (!combo) return;
    combo->SetBackgroundColour(getColor(0));
    combo->SetForegroundColour(getColor(1));
    if (m_bFutureVersion) {
        wxBitmapButton* arrow = combo->getArrowButton();
        // Assumes the combo always has an arrow button; the button's client object supplies its
        // file name.
        wxBitmap bitmap = arrow->GetBitmapLabel();
        if (rescaleBitmap(bitmap, arrow->GetClientObject(), contentRescale())) {
            arrow->SetBitmapLabel(bitmap);
            arrow->SetBitmapPosition(wxLEFT);
        }
    }
    // The frame colour comes from slot 5 and the highlight from slot 3; the header's
    // selectionColour mixes two parts background with one part highlight.
    combo->setGraphicLayout(getColor(5), getColor(3));
    // Themed last, through the VornTextCtrl overload, which also recolours the field's parent
    // panel.
    initControl(combo->getTextCtrl());
}

void VornGraphicLayout::initControl(VornScrollBar* bar)
{
    if (!bar) return;
    bar->SetBackgroundColour(getColor(0));
    bar->setColors(getColor(17), getColor(18));
    // With size flags 0, the -1 values keep the current position and length, so only the thickness
    // changes.
    if (bar->orientation() == VornScrollBar::Vertical)
        bar->SetSize(-1, -1, m_iScrollBarThickness, -1, 0);
    else
        bar->SetSize(-1, -1, -1, m_iScrollBarThickness, 0);
}

void VornGraphicLayout::initControl(VornColorCtrl* popup)
{
    if (!popup) return;
    popup->SetBackgroundColour(getColor(0));
    popup->setGraphicLayout(getColor(1), getColor(2), getColor(10), getColor(11), getColor(12));
}

void VornGraphicLayout::initControl(wxStdDialogButtonSizer* buttons)
{
    if (!buttons) return;
    // Only the affirmative and cancel buttons are styled; any others in the sizer keep their look.
    for (wxButton* button : {buttons->GetAffirmativeButton(), buttons->GetCancelButton()}) {
        if (!button) continue;  // a sizer without the button is left as it is
        initControl(button);
        // Replaces the whole style with just the borderless flag rather than adding it.
        button->SetWindowStyleFlag(wxBORDER_NONE);
    }
}

void VornGraphicLayout::initControl(wxAuiNotebook* notebook)
{
    if (!notebook) return;
    // Each notebook gets its own clone, since the notebook takes ownership of the art provider it
    // is given while the theme keeps the original.
    if (m_tabArt) notebook->SetArtProvider(m_tabArt->Clone());
    if (wxAuiDockArt* art = notebook->GetAuiManager().GetArtProvider())
        art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, getColor(13));
    notebook->SetBackgroundColour(getColor(0));
    notebook->SetForegroundColour(getColor(1));
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        wxWindow* page = notebook->GetPage(i);
        page->SetForegroundColour(getColor(1));
        if (m_bFutureVersion) {
            // Page bitmaps are rescaled using the file name stored on the page's client object.
            wxBitmap bitmap = notebook->GetPageBitmap(i);
            if (rescaleBitmap(bitmap, page->GetClientObject(), contentRescale())) notebook->SetPageBitmap(i, bitmap);
        }
    }
}

void VornGraphicLayout::initControl(wxAuiToolBar* toolbar)
{
    if (!toolbar) return;
    if (m_bFutureVersion) {
        for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
            wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i));
            if (!tool) continue;
            wxBitmap bitmap = tool->GetBitmap();
            // The file name comes from the toolbar's client object, keyed by this tool's id. The
            // disabled image is rebuilt from the rescaled one so both match in size.
            if (rescaleBitmap(bitmap, tool, toolbar->GetClientObject(), contentRescale())) {
                tool->SetBitmap(bitmap);
                tool->SetDisabledBitmap(bitmap.ConvertToDisabled(255));
            }
        }
    }
    // Colour filtering runs after rescaling, so it works on the final bitmaps.
    nk::wx::filterToolsConstantColor(toolbar, getColor(14), getColor(15), getColor(16), std::set<int>());
    if (m_toolBarArt) toolbar->SetArtProvider(m_toolBarArt->Clone());
}

void VornGraphicLayout::initControl(wxGrid* grid)
{
    if (!grid) return;
    grid->SetDefaultCellBackgroundColour(getColor(0));
    grid->SetDefaultCellTextColour(getColor(1));
    // Grid lines and label backgrounds share slot 4.
    grid->SetGridLineColour(getColor(4));
    grid->SetLabelBackgroundColour(getColor(4));
    grid->SetLabelTextColour(getColor(2));
    grid->SetUseNativeColLabels(true);
}

void VornGraphicLayout::initControl(VornTextCtrl* text)
{
    if (!text) return;
    wxPanel* frame = dynamic_cast<wxPanel*>(text->GetParent());
    // Only a field inside a panel, as createVornTextCtrlStatic builds it, is themed; with any
    // other parent the field is left untouched.
    if (!frame) return;
    frame->SetBackgroundColour(getColor(10));
    if (wxSizer* sizer = frame->GetSizer())
        if (wxSizerItem* first = sizer->GetItem(size_t(0))) first->SetBorder(m_iTextFrameWidth);
    text->SetForegroundColour(getColor(1));
    text->SetBackgroundColour(getColor(0));
    const wxColour& bg = getColor(0);
    // A multiline field on a dark background, with every channel below 100 such as (40, 40, 40),
    // also gets a default style so new text uses the theme colours; (120, 40, 40) does not
    // qualify.
    if ((text->GetWindowStyleFlag() & wxTE_MULTILINE) && bg.IsOk() && bg.Red() < 100 && bg.Green() < 100 &&
        bg.Blue() < 100)
        text->SetDefaultStyle(wxTextAttr(getColor(1), bg));
    VHWGLInitTextCtrl(text, getColor(0), getColor(1));
    text->setCustomPaint(false);
    // Native styling: with its own painting off, the field's native
    // background must be opaque (the field keeps alpha 0 for its painter).
    if (bg.IsOk()) text->wxTextCtrl::SetBackgroundColour(wxColour(bg.Red(), bg.Green(), bg.Blue(), 255));
}

void VornGraphicLayout::initControl(wxCheckBox* box)
{
    if (!box) return;
    box->SetForegroundColour(getColor(1));
    VHWGLInitCheckBox(box, getColor(1));
}

void VornGraphicLayout::initControl(wxListBox* list)
{
    if (!list) return;
    initControl(static_cast<wxWindow*>(list));
    VHWGLInitListBox(list, getColor(1), getColor(3), getColor(2));
    // The lambda captures only the list, so this binding does not depend on the theme's lifetime.
    // As with the button binding, each repeated call adds it again.
    list->Bind(wxEVT_LEFT_UP, [list](wxMouseEvent& event) { VHWGLListBoxOnLeftUp(event, list); });
}

void VornGraphicLayout::initControl(wxStaticBox* box)
{
    if (!box) return;
    box->SetForegroundColour(getColor(1));
    VHWGLInitStaticBox(box, getColor(2));
}

void VornGraphicLayout::highlightButton(bool highlight, wxBitmapButton* button) const
{
    if (!button) return;
    // Freeze and Thaw bracket the colour change so the button redraws once.
    button->Freeze();
    button->SetBackgroundColour(highlight ? getColor(3) : getColor(0));
    button->UpdateWindowUI(wxUPDATE_UI_NONE);
    button->Thaw();
}

void VornGraphicLayout::initWindowChildren(wxWindow* window)
{
    if (!window) return;
    // Only direct children are visited, except that notebook pages are walked recursively. The
    // order of the checks matters: a VornComboBox is a wxPanel and must be caught before the
    // plain-panel branch, and a wxBitmapButton is a wxButton.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* notebook = dynamic_cast<wxAuiNotebook*>(child)) {
            initControl(notebook);
            for (size_t i = 0; i < notebook->GetPageCount(); ++i) initWindowChildren(notebook->GetPage(i));
        } else if (auto* combo = dynamic_cast<VornComboBox*>(child)) {
            initControl(combo);
        } else if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            label->SetForegroundColour(getColor(2));
        } else if (auto* check = dynamic_cast<wxCheckBox*>(child)) {
            initControl(check);
        } else if (auto* list = dynamic_cast<wxListBox*>(child)) {
            initControl(list);
        } else if (auto* bitmapButton = dynamic_cast<wxBitmapButton*>(child)) {
            // Bitmap buttons get the colour factor only when the theme sets one other than 1.
            initControl(bitmapButton, m_fColorFactor != 1.0f);
        } else if (auto* button = dynamic_cast<wxButton*>(child)) {
            initControl(button);
        } else if (auto* grid = dynamic_cast<wxGrid*>(child)) {
            initControl(grid);
        } else if (auto* panel = dynamic_cast<VornParamsPanel*>(child)) {
            // A theme not owned by a shared pointer cannot be handed on.
            if (std::shared_ptr<VornGraphicLayout> self = weak_from_this().lock())
                panel->setGraphicLayout(self);
            else
                wxLogDebug("A theme not owned by a shared pointer is not handed to parameter panels.");
        } else if (auto* plain = dynamic_cast<wxPanel*>(child)) {
            // A plain panel is themed only when it holds exactly one VornTextCtrl, the shape of a
            // framed text field; other panels and their children are left alone.
            const wxWindowList& inner = plain->GetChildren();
            if (inner.size() == 1)
                if (auto* text = dynamic_cast<VornTextCtrl*>(inner.front())) initControl(text);
        } else {
            initControl(child);
        }
    }
}

wxPanel* VornGraphicLayout::createVornTextCtrl(wxWindow* parent, VornTextCtrl** text, long style, const wxSize& size)
{
    // A local field lets `text` be null while the field is still themed.
    VornTextCtrl* field = nullptr;
    wxPanel* frame = createVornTextCtrlStatic(parent, &field, style, size);
    initControl(field);
    if (text) *text = field;
    return frame;
}

wxButton* VornGraphicLayout::createButton(wxWindow* parent, const wxString& label)
{
    // The height is one text line in the parent's font plus 4 pixels: a line of 15 gives 19.
    const int h = parent->GetTextExtent("X").y;
    wxButton* button = new wxButton(parent, wxID_ANY, label, wxDefaultPosition, wxSize(-1, h + 4),
                                    wxBORDER_NONE | wxBU_EXACTFIT, wxDefaultValidator, "button");
    button->SetBackgroundColour(getColor(5));
    button->SetForegroundColour(getColor(1));
    return button;
}

}  // namespace VornholtWidgets
