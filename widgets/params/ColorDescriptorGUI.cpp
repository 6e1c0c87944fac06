/*
 * Edits a colour parameter in one of two forms. The native form is a wxButton whose bitmap shows
 * the colour; a click opens a wxColourDialog. The custom form is a flat panel whose click opens a
 * VornColorCtrl pop-up. m_shown holds the colour on display: showColour paints it, and set turns
 * the stored 0..1 vec4 into bytes through channelByte. Each edit stores a vec4 with alpha 1 and
 * calls changed(). The static position helpers keep the dialog and the pop-up on screen, and
 * m_bDialogOpen together with the pop-up's visibility drives hasSubDlgOpen.
 */
#include "widgets/params/ColorDescriptorGUI.h"

#include <cmath>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "widgets/controls/VornColorCtrl.h"
#include "widgets/controls/VornGraphicLayout.h"

namespace VornholtWidgets {

// Shared by every colour editor; createGUI hands it to each new pop-up, and OnColourChanged reads
// it again on every change.
bool ColorDescriptorGUI::m_bContinuousUpdate = true;

ColorDescriptorGUI::ColorDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                       ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         typeChoice),
      m_button(nullptr),
      m_swatch(nullptr),
      m_popup(nullptr),
      m_label(nullptr),
      m_bDialogOpen(false),
      m_shown(*wxBLACK)
{
}

void ColorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style,
                                   int row, int col)
{
    // l is 1 when addLabel made a label and 0 otherwise, which moves the control one column left
    // when there is no label.
    const int l = ParamDescriptorGUIUtil::addLabel(m_descriptor, theme(), parent, sizer, style, row, col, false,
                                                   false, 1, &m_label, true)
                      ? 1
                      : 0;
    bool readOnly = false;
    nk::get_param("read_only", m_descriptor, readOnly);
    std::wstring tooltip;
    nk::get_param("tooltip", m_descriptor, tooltip);
    wxSize size = wxDefaultSize;
    nk::get_param("size", m_descriptor, size);
    wxWindow* control = nullptr;
    if (m_bUseCustomControls && theme()) {
        // An unset width or height (-1) would leave the panel with no visible area, so it gets the
        // text extent of "XXXX" across and one line down.
        if (size.x == -1) size.x = parent->GetTextExtent("XXXX").x;
        if (size.y == -1) size.y = parent->GetTextExtent("X").y;
        m_swatch = new wxPanel(parent, wxID_ANY, wxPoint(0, -100), size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
        // A read-only swatch gets no click handler, so its pop-up is created but never opened.
        if (!readOnly) m_swatch->Bind(wxEVT_LEFT_DOWN, &ColorDescriptorGUI::OnColourLeftDown, this);
        m_popup = new VornColorCtrl(m_swatch, theme(), m_bContinuousUpdate);
        m_popup->Bind(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, &ColorDescriptorGUI::OnColourChanged, this);
        theme()->initControl(m_popup);
        m_bCustomControl = true;
        control = m_swatch;
    } else {
        // GTK's own colour button opens GTK's chooser by itself and reports no
        // click; a swatch button of ours opens the placed colour dialog instead.
        m_button = new wxButton(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), size, 0, wxDefaultValidator,
                                "colourpicker");
        if (!readOnly) m_button->Bind(wxEVT_BUTTON, &ColorDescriptorGUI::OnButtonClicked, this);
        control = m_button;
    }
    if (!tooltip.empty()) control->SetToolTip(wxString(tooltip));
    // Paints whatever set() stored before the widgets existed: at that time showColour only
    // recorded m_shown.
    showColour(m_shown);
    sizer->Add(control, wxGBPosition(row, col + l + typeChoiceColumns()), wxGBSpan(1, 1),
               wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, style.m_iBorder);
    m_iRows = 1;
    // Fixed at one row and three columns, whether or not a label was made.
    m_iColumns = 3;
}

void ColorDescriptorGUI::showColour(const wxColour& colour)
{
    m_shown = colour;
    if (m_swatch) m_swatch->SetBackgroundColour(colour);
    if (!m_button) return;
    // A fresh 32x14 bitmap filled with the colour and framed in dark grey.
    wxBitmap swatch(32, 14);
    {
        wxMemoryDC dc(swatch);
        dc.SetPen(wxPen(wxColour(60, 60, 60)));
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(0, 0, 32, 14);
    }
    m_button->SetBitmap(swatch);
}

unsigned char ColorDescriptorGUI::channelByte(float channel)
{
    const double x = static_cast<double>(channel) * 255.0;
    // NaN and infinities give 0.
    if (!std::isfinite(x)) return 0;
    // Only the low 8 bits matter: reduce first so the cast stays in range.
    double whole = std::floor(x);
    // Rounds half up, e.g. 0.5 -> 127.5 -> 128, and -0.1 -> -25.5 -> -25.
    if (x - whole >= 0.5) whole += 1.0;
    whole = std::fmod(whole, 256.0);
    // Wraps into 0..255, e.g. 1.2 -> 306 -> 50, and -25 -> 231.
    if (whole < 0) whole += 256.0;
    return static_cast<unsigned char>(static_cast<int>(whole) & 0xFF);
}

wxPoint ColorDescriptorGUI::dialogPosition(const wxPoint& origin, const wxSize& size, const wxSize& screen)
{
    wxPoint p = origin;
    // Only the overflowing side moves, to 10 pixels from the edge; e.g. origin x 1800, width 300
    // on a 1920-wide screen gives x 1610.
    if (p.x + size.x > screen.x) p.x = screen.x - size.x - 10;
    if (p.y + size.y > screen.y) p.y = screen.y - size.y - 10;
    return p;
}

void ColorDescriptorGUI::OnButtonClicked(wxCommandEvent& event)
{
    guarded("colour dialog", [this] {
        // A pending edit in another field commits first.
        if (wxWindow* panel = getParentPanel()) panel->SetFocus();
        wxColourData data;
        data.SetColour(m_shown);
        wxColourDialog dialog(m_button->GetParent(), &data);
        // The toolkit titles it from its own catalogue, not loaded in the
        // user's language.
        dialog.SetTitle(wxGetTranslation("Choose colour"));
        const wxSize screen(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
        dialog.Move(dialogPosition(m_button->GetScreenPosition(), dialog.GetSize(), screen));
        // True only while the modal dialog runs; hasSubDlgOpen reports it.
        m_bDialogOpen = true;
        const int answer = dialog.ShowModal();
        m_bDialogOpen = false;
        // Cancel leaves the swatch and the value as they were.
        if (answer != wxID_OK) return;
        const wxColour chosen = dialog.GetColourData().GetColour();
        showColour(chosen);
        // Alpha is always 1 here, whatever the previous value's alpha was.
        m_value = nk::math::vec4<float>(chosen.Red() / 255.0f, chosen.Green() / 255.0f, chosen.Blue() / 255.0f, 1.0f);
        changed();
    });
    // Cleared again, so that the flag is false even if the guarded block ended before its own
    // reset.
    m_bDialogOpen = false;
    event.Skip();
}

wxPoint ColorDescriptorGUI::popupPosition(const wxRect& swatch, const wxSize& popup, const wxSize& screen)
{
    // Starts right of the swatch at its top, e.g. swatch x 100, width 40 -> x 140. The bottom
    // keeps a 50-pixel margin: screen height 1080 and pop-up height 400 give at most y 630.
    wxPoint p(swatch.x + swatch.width, swatch.y);
    if (p.x + popup.x > screen.x) p.x = screen.x - popup.x;
    if (p.y + popup.y > screen.y - 50) p.y = screen.y - 50 - popup.y;
    return p;
}

void ColorDescriptorGUI::OnColourLeftDown(wxMouseEvent& event)
{
    guarded("colour pop-up", [this] {
        const wxSize screen(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
        m_popup->Move(popupPosition(m_swatch->GetScreenRect(), m_popup->GetSize(), screen));
        // The pop-up starts from the swatch's background, which showColour and OnColourChanged
        // keep equal to m_shown.
        const wxColour c = m_swatch->GetBackgroundColour();
        m_popup->setRGB(ColorRGB(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f));
        // Blocks while the pop-up is open; edits arrive meanwhile through OnColourChanged.
        m_popup->ShowModal();
    });
    event.Skip();
}

void ColorDescriptorGUI::OnColourChanged(wxCommandEvent& event)
{
    guarded("colour pop-up", [this] {
        const ColorRGB& c = m_popup->getRGB();
        const auto byte = [](float v) {
            // Truncated toward zero, low 8 bits; nothing undefined for odd values.
            const double x = std::isfinite(v) ? std::fmod(std::trunc(double(v) * 255.0), 256.0) : 0.0;
            return static_cast<unsigned char>(static_cast<int>(x < 0 ? x + 256.0 : x) & 0xFF);
        };
        m_shown = wxColour(byte(c.x), byte(c.y), byte(c.z), 255);
        m_swatch->SetBackgroundColour(m_shown);
        // Stores the pop-up's floats, not the rounded bytes, with alpha 1.
        m_value = nk::math::vec4<float>(c.x, c.y, c.z, 1.0f);
        changed();
        // SetBackgroundColour alone does not repaint the panel.
        m_swatch->Refresh();
        // Without continuous updates the first change closes the pop-up with OK.
        if (!m_bContinuousUpdate && m_popup->IsModal()) m_popup->EndModal(wxID_OK);
    });
    event.Skip();
}

void ColorDescriptorGUI::checkValue(std::any& value) const
{
    // A vec4 passes unchanged; any other content is replaced by the descriptor's "default" vec4.
    if (std::any_cast<nk::math::vec4<float>>(&value)) return;
    nk::math::vec4<float> fallback;
    nk::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void ColorDescriptorGUI::set(const std::any& value)
{
    std::any copy = value;
    // This editor's own check: derived editors show their colour through here.
    ColorDescriptorGUI::checkValue(copy);
    // The check leaves a vec4 in `copy` in every case, so this cast finds one.
    const auto& c = std::any_cast<const nk::math::vec4<float>&>(copy);
    // Alpha is not shown; the swatch is always opaque.
    showColour(wxColour(channelByte(c.x), channelByte(c.y), channelByte(c.z), 255));
    m_value = copy;
}

void ColorDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    if (m_label) point = m_label->GetPosition();
}

wxWindow* ColorDescriptorGUI::getMainWidget() const
{
    // The panel in the custom form, the button otherwise; null before createGUI.
    if (m_swatch) return m_swatch;
    return m_button;
}

void ColorDescriptorGUI::enableInputs(bool enable)
{
    if (m_button) m_button->Enable(enable);
    if (m_swatch) m_swatch->Enable(enable);
}

// True while the native dialog runs or while the pop-up is shown.
bool ColorDescriptorGUI::hasSubDlgOpen() const { return (m_popup && m_popup->IsShown()) || m_bDialogOpen; }

}  // namespace VornholtWidgets
