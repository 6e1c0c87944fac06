/*
 * Builds a colour picker whose single state is m_rgb, with channels in 0..1. The controls are a
 * hue ring with a saturation and value square inside it, slider and field rows for R, G, B, H, S
 * and V, a hex field, and swatches for the current, previous, common and history colours. Every
 * input path computes a new m_rgb through the static colour maths, and updateControls then
 * rewrites every slider, field and swatch from it. In continuous mode each user change queues a
 * colour-changed event; otherwise only OK does. The ring picture is loaded by the first panel that
 * finds it missing and is shared by all panels.
 */
#include "widgets/controls/VornColorPanel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "foundation/NKTranslation.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/controls/VornSlider.h"
#include "widgets/controls/VornTextCtrl.h"

namespace VornholtWidgets {

wxDEFINE_EVENT(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, wxCommandEvent);

namespace {

const float kTiny = 1e-6f;
const char* const kLetters[6] = {"R", "G", "B", "H", "S", "V"};

// Replaces an exact zero so that hsvToRgb neither drops the hue (s) nor goes black (v), and
// rgbToHsv can still find a hue in the result.
float orTiny(float x) { return x == 0.0f ? kTiny : x; }

// Clamps x to [lo, hi]; a NaN passes through unchanged.
float limited(float x, float lo, float hi) { return std::min(std::max(x, lo), hi); }

// R, G and B index x, y and z as 0, 1 and 2; any other index reaches z.
float& channel(ColorRGB& c, int i) { return i == 0 ? c.x : (i == 1 ? c.y : c.z); }

// A title through the translator; without a translation the text itself,
// so that no swatch title or button goes blank.
wxString title(const char* text)
{
    const std::wstring& t = nk::Translation::getTranslation(text);
    return t.empty() ? wxString(text) : wxString(t);
}

wxColour opaque(const ColorRGB& c)
{
    // Rounds half up and clamps to 0..255, so 0.5 gives 127.5 and then 128.
    const auto byte = [](float v) { return static_cast<unsigned char>(std::min(std::max(VornColorPanel::rounded(v * 255.0), 0), 255)); };
    return wxColour(byte(c.x), byte(c.y), byte(c.z), 255);
}

// Runs an event handler's work; nothing thrown leaves it.
template <class F>
void guarded(const char* where, F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        // Logged through wxLogError with the handler's name, so a failing handler never unwinds
        // into wx's event loop.
        wxLogError("Colour picker: %s failed: %s", where, e.what());
    } catch (...) {
        wxLogError("Colour picker: %s failed", where);
    }
}

}  // namespace

// ---- colour maths ------------------------------------------------------------

int VornColorPanel::rounded(double x)
{
    if (std::isnan(x)) return 0;
    // Rounds half toward plus infinity: 2.5 gives 3 and -2.5 gives -2. NaN gives 0, and values
    // beyond int are clamped.
    const double f = std::floor(x);
    double r = f + ((x - f) >= 0.5 ? 1.0 : 0.0);
    r = std::min(std::max(r, double(std::numeric_limits<int>::min())), double(std::numeric_limits<int>::max()));
    return static_cast<int>(r);
}

// v is the largest channel, s is the spread over v, and h is in degrees in [0, 360). Red wins
// ties, then green. A grey gives h 0 and s 0. Example: (1, 0.5, 0) gives h 30, s 1, v 1; (1, 1, 0)
// gives h 60.
VornColorPanel::HSV VornColorPanel::rgbToHsv(const ColorRGB& c)
{
    const float mx = std::max({c.x, c.y, c.z}), mn = std::min({c.x, c.y, c.z});
    const float delta = mx - mn;
    HSV hsv{0.0f, 0.0f, mx};
    if (delta > 0.0f) {
        hsv.s = delta / mx;
        if (c.x >= mx)
            hsv.h = (c.y - c.z) / delta;
        else if (c.y >= mx)
            hsv.h = (c.z - c.x) / delta + 2.0f;
        else
            hsv.h = (c.x - c.y) / delta + 4.0f;
        hsv.h *= 60.0f;
        if (hsv.h < 0.0f) hsv.h += 360.0f;
    }
    return hsv;
}

// Works by sextants of 60 degrees. Example: h 30, s 1, v 1 give hp 0.5, i 0 and f 0.5, so (v, t,
// p) = (1, 0.5, 0), which inverts the rgbToHsv example.
ColorRGB VornColorPanel::hsvToRgb(float h, float s, float v)
{
    // No hue (grey, or no usable number): the value alone.
    if (s <= 0.0f || !std::isfinite(h)) return ColorRGB(v, v, v);
    // 360 wraps to 0, which keeps i in 0..5 for hues in range.
    const float hp = h >= 360.0f ? 0.0f : h / 60.0f;
    const int i = static_cast<int>(hp);
    const float f = hp - i;
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: return ColorRGB(v, t, p);
    case 1: return ColorRGB(q, v, p);
    case 2: return ColorRGB(p, v, t);
    case 3: return ColorRGB(p, q, v);
    case 4: return ColorRGB(t, p, v);
    default: return ColorRGB(v, p, q);
    }
}

// Returns true and changes rgb only when the text parses and gives a different colour. Hex needs
// exactly six base-16 characters. R, G and B are 0..255, H is degrees and S and V are percent, all
// clamped. Example: typing 50 into S on (1, 0, 0) gives hsvToRgb(0, 0.5, 1) = (1, 0.5, 0.5).
bool VornColorPanel::applyFieldText(Channel field, const wxString& text, ColorRGB& rgb)
{
    if (field == HEX) {
        long n = 0;
        if (text.length() != 6 || !text.ToLong(&n, 16)) return false;
        const ColorRGB c(((n >> 16) & 255) / 255.0f, ((n >> 8) & 255) / 255.0f, (n & 255) / 255.0f);
        if (c == rgb) return false;
        rgb = c;
        return true;
    }
    double typed = 0.0;
    if (!text.ToDouble(&typed) || std::isnan(typed)) return false;
    const float value = static_cast<float>(typed);
    const HSV hsv = rgbToHsv(rgb);
    switch (field) {
    case R:
    case G:
    case B: {
        const float c = limited(value / 255.0f, 0.0f, 1.0f);
        if (c == channel(rgb, field)) return false;
        channel(rgb, field) = c;
        return true;
    }
    case H: {
        const float h = limited(value, 0.0f, 360.0f);
        if (h == hsv.h) return false;
        // On a grey or black colour a typed hue would otherwise vanish; tiny s and v keep it
        // readable.
        rgb = hsvToRgb(h, orTiny(hsv.s), orTiny(hsv.v));
        return true;
    }
    case S: {
        const float s = limited(value / 100.0f, 0.0f, 1.0f);
        if (s == hsv.s) return false;
        rgb = hsvToRgb(hsv.h, s, orTiny(hsv.v));
        return true;
    }
    case V: {
        const float v = limited(value / 100.0f, 0.0f, 1.0f);
        if (v == hsv.v) return false;
        rgb = hsvToRgb(hsv.h, hsv.s, v);
        return true;
    }
    default:
        return false;
    }
}

// t is the slider position as a fraction of its maximum (0 when the maximum is 0). R, G and B take
// t directly, and H takes t times 360, so 90 of 360 gives 90 degrees. S and V are kept at least
// kTiny so the hue survives.
ColorRGB VornColorPanel::applySlider(Channel slider, int value, int maximum, const ColorRGB& rgb)
{
    const float t = maximum != 0 ? float(value) / float(maximum) : 0.0f;
    const HSV hsv = rgbToHsv(rgb);
    ColorRGB c = rgb;
    switch (slider) {
    case R:
    case G:
    case B: channel(c, slider) = t; return c;
    case H: return hsvToRgb(t * 360.0f, orTiny(hsv.s), orTiny(hsv.v));
    case S: return hsvToRgb(hsv.h, std::max(t, kTiny), orTiny(hsv.v));
    case V: return hsvToRgb(hsv.h, hsv.s, std::max(t, kTiny));
    default: return c;
    }
}

int VornColorPanel::cellIndex(int x, int width, int count)
{
    // Returns -1 for an empty list. Otherwise x is mapped to a cell: width 100 and 8 cells give
    // 12-pixel cells, and x 99 gives 8, clamped to 7.
    if (count <= 0) return -1;
    // Cells narrower than a pixel: one pixel a cell, the rest to the last.
    const int cell = std::max(1, width / count);
    return std::max(0, std::min(x / cell, count - 1));
}

int VornColorPanel::markerGrey(float v)
{
    if (!std::isfinite(v)) v = 0.0f;
    // Picks a marker grey that contrasts with the value: v 0 gives 127, v 0.4 gives 229 and v 0.6
    // gives 280 % 256 = 24.
    return static_cast<int>((limited(v, -1e6f, 1e6f) + 0.5f) * 255) % 256;
}

float VornColorPanel::hueAt(double dx, double dy)
{
    // Screen y grows downward, so angles run clockwise, matching the cos and sin used for the tick
    // in ColorWheelPanel::OnPaint.
    float h = static_cast<float>(std::atan2(dy, dx) * 180.0 / 3.1415927);
    if (h < 0.0f) h += 360.0f;
    return h;
}

void VornColorPanel::svAt(double dx, double dy, int squareWidth, int squareHeight, float& s, float& v)
{
    // The wheel centre gives 0.5 and the square's edges give 0 and 1; s grows to the right and v
    // downward, as in squareImage. Example: a 78-pixel square and dx 38.5 give 38.5 / 77 + 0.5 =
    // 1.
    s = limited(static_cast<float>(dx / std::max(squareWidth - 1, 1) + 0.5), kTiny, 1.0f);
    v = limited(static_cast<float>(dy / std::max(squareHeight - 1, 1) + 0.5), kTiny, 1.0f);
}

int VornColorPanel::wheelHit(double dx, double dy, int ringWidth, int squareWidth)
{
    // Returns 1 in the ring band between 0.76 and 1 times the radius (half of ringWidth), 2 inside
    // the square (half of squareWidth each way, in y as well) and 0 elsewhere. The ring is tested
    // first.
    const double r = ringWidth * 0.5;
    const double d2 = dx * dx + dy * dy;
    const double d = d2 < 1.1920929e-7 ? 0.0 : std::sqrt(d2);
    if (0.76 * r <= d && d <= r) return 1;
    const double h = squareWidth * 0.5;
    if (-h < dx && dx < h && -h < dy && dy < h) return 2;
    return 0;
}

wxImage VornColorPanel::squareImage(float hue, int width, int height)
{
    // Saturation rises left to right and value top to bottom. Sizes below one give a cleared 1x1
    // image.
    wxImage image(std::max(width, 1), std::max(height, 1), true);
    if (width < 1 || height < 1) return image;
    for (int y = 0; y < height; ++y) {
        const float v = height > 1 ? float(y) / float(height - 1) : 0.0f;
        for (int x = 0; x < width; ++x) {
            const float s = width > 1 ? float(x) / float(width - 1) : 0.0f;
            const ColorRGB c = hsvToRgb(hue, s, v);
            image.SetRGB(x, y, static_cast<unsigned char>(c.x * 255), static_cast<unsigned char>(c.y * 255),
                         static_cast<unsigned char>(c.z * 255));
        }
    }
    return image;
}

// ---- statics made on first use -------------------------------------------------

wxBitmap& VornColorPanel::hueBitmap()
{
    // Kept to the end of the process: wx may be gone when statics die.
    static wxBitmap* bitmap = new wxBitmap();
    // The shared ring picture, empty until the constructor loads it.
    return *bitmap;
}

const wxFont& VornColorPanel::heavyFont()
{
    // Made once and never freed, like the ring bitmap.
    static const wxFont* font = new wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                           "MS Shell Dlg 2");
    return *font;
}

// The same font object as heavyFont, so fields and titles share it.
const wxFont& VornColorPanel::normalFont() { return heavyFont(); }

// ---- cell panels ---------------------------------------------------------------

ColorWheelPanel::ColorWheelPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style, "panel")
{
    Bind(wxEVT_PAINT, &ColorWheelPanel::OnPaint, this);
}

void ColorWheelPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Drawing needs a VornColorPanel parent and a loaded ring; otherwise only the paint DC is
    // made.
    const VornColorPanel* owner = dynamic_cast<const VornColorPanel*>(GetParent());
    const wxBitmap& ring = VornColorPanel::hueBitmap();
    if (!owner || !ring.IsOk()) return;
    const wxBitmap& square = owner->getSquareImage();
    dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_TRANSPARENT));
    dc.DrawBitmap(ring, 0, 0, true);
    // The square is centred on the ring.
    if (square.IsOk())
        dc.DrawBitmap(square, (ring.GetWidth() - square.GetWidth()) / 2, (ring.GetHeight() - square.GetHeight()) / 2,
                      false);

    const VornColorPanel::HSV hsv = VornColorPanel::rgbToHsv(owner->getRGB());
    // The half-pixel shift matches wheelOffset's pixel centres, so the marks sit where clicks
    // would pick them.
    const double cx = ring.GetWidth() * 0.5 - 0.5, cy = ring.GetHeight() * 0.5 - 0.5, r = ring.GetWidth() * 0.5;
    const double a = (std::isfinite(hsv.h) ? hsv.h : 0.0) * 3.1415927 / 180.0;
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    // The hue tick spans the same 0.76 to 1 radius band that wheelHit accepts.
    dc.DrawLine(int(cx + 0.76 * r * std::cos(a)), int(cy + 0.76 * r * std::sin(a)), int(cx + r * std::cos(a)),
                int(cy + r * std::sin(a)));

    if (!square.IsOk()) return;
    const int grey = VornColorPanel::markerGrey(hsv.v);
    const float s = std::isfinite(hsv.s) ? hsv.s : 0.0f, v = std::isfinite(hsv.v) ? std::min(std::max(hsv.v, -1.0f), 2.0f) : 0.0f;
    dc.SetPen(wxPen(wxColour(grey, grey, grey), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(*wxWHITE, wxBRUSHSTYLE_TRANSPARENT));
    // Inverse of svAt: s and v of 0.5 put the marker at the centre. The marker is a 4x4 box drawn
    // at x - 2, y - 2.
    const int x = int(cx + (square.GetWidth() - 1) * (s - 0.5));
    const int y = int(cy + (square.GetHeight() - 1) * (v - 0.5));
    dc.DrawRectangle(x - 2, y - 2, 4, 4);
}

ColorListPanel::ColorListPanel(const ColorList* colors, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style, "panel"), m_colors(colors)
{
    Bind(wxEVT_PAINT, &ColorListPanel::OnPaint, this);
}

void ColorListPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_colors || m_colors->empty()) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxSize size = GetSize();
    const int n = static_cast<int>(m_colors->size());
    // Cells share the width evenly, and the last one takes the remainder. For example, 100 pixels
    // and 8 colours start cells at 0, 12, 25, 37, 50, 62, 75 and 87.
    const float cell = float(size.x) / n;
    int i = 0;
    for (const ColorRGB& c : *m_colors) {
        const int from = int(i * cell), to = i == n - 1 ? size.x : int((i + 1) * cell);
        const auto byte = [](float v) { return static_cast<unsigned char>(std::min(std::max(v * 255.0f, 0.0f), 255.0f)); };
        dc.SetBrush(wxBrush(wxColour(byte(c.x), byte(c.y), byte(c.z), 255), wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(from, 0, to - from, size.y);
        ++i;
    }
}

// ---- the panel -----------------------------------------------------------------

VornColorPanel::VornColorPanel(wxWindow* parent, std::shared_ptr<VornGraphicLayout> layout, const ColorList& common,
                               const ColorList& history, bool continuous)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE | wxCLIP_CHILDREN,
              "panel"),
      m_rgb(1.0f, 0.2f, 0.2f),
      m_history(history),
      m_common(common),
      m_iDragMode(0),
      m_bContinuous(continuous),
      m_ok(nullptr)
{
    // The fields come from the theme: without one a plain theme serves.
    if (!layout) layout = std::make_shared<VornGraphicLayout>();
    // The width of five X's sizes each channel's field.
    const wxSize fieldSize = GetTextExtent("XXXXX");

    wxBoxSizer* main = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
    m_wheel = new ColorWheelPanel(this, wxID_ANY, wxDefaultPosition, wxSize(150, 150), wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    left->Add(m_wheel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    left->Add(0, 0, 1, wxEXPAND, 5);
    wxBoxSizer* hexRow = new wxBoxSizer(wxHORIZONTAL);
    hexRow->Add(0, 0, 1, wxEXPAND, 5);
    m_fieldFrames[HEX] = makeField(layout, wxDefaultSize, &m_fields[HEX]);
    m_fields[HEX]->ChangeValue("ffdf");  // replaced by the first update
    hexRow->Add(m_fieldFrames[HEX], 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    hexRow->Add(0, 0, 1, wxEXPAND, 0);
    left->Add(hexRow, 0, wxEXPAND, 5);
    top->Add(left, 0, wxEXPAND, 5);

    wxBoxSizer* sliders = new wxBoxSizer(wxVERTICAL);
    // One row for each of R, G, B, H, S and V, in that order, each filling m_labels, m_fields,
    // m_fieldFrames and m_sliders at its index.
    for (int c = R; c <= V; ++c) sliders->Add(makeChannelRow(Channel(c), layout, fieldSize), 1, wxEXPAND, 5);
    top->Add(sliders, 1, wxEXPAND, 5);
    main->Add(top, 3, wxEXPAND | wxALL, 5);

    wxPanel* separator = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 1), wxTAB_TRAVERSAL);
    separator->SetBackgroundColour(wxColour(50, 50, 50));
    main->Add(separator, 0, wxEXPAND, 5);

    wxBoxSizer* bottom = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* rows = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* first = new wxBoxSizer(wxHORIZONTAL);
    m_currentTitle = new wxStaticText(this, wxID_ANY, title("Current"));
    first->Add(m_currentTitle, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_current = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_current->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
    m_current->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    first->Add(m_current, 1, wxEXPAND | wxALL, 2);
    first->Add(10, 0, 0, wxEXPAND, 5);
    m_commonTitle = new wxStaticText(this, wxID_ANY, title("Common"));
    first->Add(m_commonTitle, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    // The cell panels point at the members m_common and m_history, so setHistory changes what the
    // history cells draw.
    m_commonCells = new ColorListPanel(&m_common, this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    m_commonCells->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    first->Add(m_commonCells, 5, wxEXPAND | wxALL, 2);
    rows->Add(first, 1, wxEXPAND, 5);

    wxBoxSizer* second = new wxBoxSizer(wxHORIZONTAL);
    m_previousTitle = new wxStaticText(this, wxID_ANY, title("Previous"));
    second->Add(m_previousTitle, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_previous = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_previous->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
    second->Add(m_previous, 1, wxEXPAND | wxALL, 2);
    second->Add(10, 0, 0, wxEXPAND, 5);
    m_historyTitle = new wxStaticText(this, wxID_ANY, title("History"));
    second->Add(m_historyTitle, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    m_historyCells = new ColorListPanel(&m_history, this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_historyCells->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
    second->Add(m_historyCells, 5, wxEXPAND | wxALL, 2);
    rows->Add(second, 1, wxEXPAND, 5);
    bottom->Add(rows, 1, wxEXPAND, 5);
    main->Add(bottom, 1, wxEXPAND | wxALL, 5);

    // Only a panel that is not continuous gets OK, its only way to post a change.
    if (!m_bContinuous) {
        m_ok = new wxButton(this, wxID_ANY, title("OK"));
        main->Add(m_ok, 0, wxALL, 5);
        layout->initControl(m_ok);
        m_ok->Bind(wxEVT_BUTTON, &VornColorPanel::OnOk, this);
    }

    SetSizer(main);
    Layout();
    main->Fit(this);

    wxBitmap& ring = hueBitmap();
    if (!ring.IsOk()) {
        wxLogNull quiet;  // a missing picture leaves the ring empty, not a message box
        wxImage image;
        // When the picture fails to load, the ring stays invalid: updateSVBitmap then leaves the
        // square empty and wheel clicks are ignored.
        if (image.LoadFile("Images/VornColorPanelHueWheel.png", wxBITMAP_TYPE_ANY)) ring = wxBitmap(image, -1, 1.0);
    }

    for (int c = R; c <= V; ++c) m_labels[c]->SetFont(heavyFont());
    for (wxStaticText* t : {m_currentTitle, m_commonTitle, m_previousTitle, m_historyTitle}) t->SetFont(heavyFont());
    for (int c = R; c <= HEX; ++c) m_fields[c]->SetFont(normalFont());
    setHistory(history);

    for (int c = R; c <= HEX; ++c) {
        const Channel ch = Channel(c);
        m_fields[c]->Bind(wxEVT_KILL_FOCUS, &VornColorPanel::OnAnyFieldKillFocus, this);
        // Kill-focus goes through one member handler rather than a lambda, so that the destructor
        // can Unbind it with the same handler.
        m_fields[c]->Bind(wxEVT_TEXT_ENTER, [this, ch](wxCommandEvent& e) { OnFieldTextEnter(e, ch); });
    }
    Bind(wxEVT_PAINT, &VornColorPanel::OnPaint, this);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_commonCells, m_historyCells, m_previous, m_current})
        w->Bind(wxEVT_LEFT_DOWN, &VornColorPanel::OnPickColour, this);
    m_wheel->Bind(wxEVT_LEFT_DOWN, &VornColorPanel::OnColourWheelLeftDown, this);
    m_wheel->Bind(wxEVT_LEFT_UP, &VornColorPanel::OnColourWheelLeftUp, this);
    m_wheel->Bind(wxEVT_MOTION, &VornColorPanel::OnColourWheelMotion, this);
    m_wheel->Bind(wxEVT_MOUSE_CAPTURE_LOST, &VornColorPanel::OnColourWheelCaptureLost, this);
    for (int c = R; c <= V; ++c) {
        const Channel ch = Channel(c);
        // Dragging, releasing and stepping the thumb all apply the slider.
        for (const wxEventTypeTag<wxScrollEvent>& t : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
            m_sliders[c]->Bind(t, [this, ch](wxScrollEvent& e) { OnScroll(e, ch); });
        m_sliders[c]->setThumbType(VornSlider::THUMB_ROUNDED_RECT);
        m_sliders[c]->setSpinStep(5);
    }
    // Comes last because it writes to every control built above.
    updateControls();
}

VornColorPanel::~VornColorPanel()
{
    // A drag still in progress keeps the capture, which must be released before the wheel goes.
    if (m_wheel && m_wheel->HasCapture()) m_wheel->ReleaseMouse();
    // The fields go after this body; a field losing the focus then must not
    // reach this panel.
    for (int c = R; c <= HEX; ++c) m_fields[c]->Unbind(wxEVT_KILL_FOCUS, &VornColorPanel::OnAnyFieldKillFocus, this);
}

wxPanel* VornColorPanel::makeField(std::shared_ptr<VornGraphicLayout> layout, const wxSize& size, VornTextCtrl** field)
{
    // Returns the frame around the field and writes the field itself through `field`.
    return layout->createVornTextCtrl(this, field, wxTE_PROCESS_ENTER | wxTE_CENTRE | wxTE_RIGHT, size);
}

wxBoxSizer* VornColorPanel::makeChannelRow(Channel c, std::shared_ptr<VornGraphicLayout> layout, const wxSize& fieldSize)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    m_labels[c] = new wxStaticText(this, wxID_ANY, kLetters[c], wxDefaultPosition, wxSize(15, -1));
    m_labels[c]->Wrap(-1);
    row->Add(m_labels[c], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    m_fieldFrames[c] = makeField(layout, fieldSize, &m_fields[c]);
    row->Add(m_fieldFrames[c], 0, wxALIGN_CENTER_VERTICAL, 5);
    // H runs 0..360 and the others 0..255; S and V reach 0..1 through getMax.
    m_sliders[c] = new VornSlider(this, wxID_ANY, 0, 0, c == H ? 360 : 255, wxDefaultPosition, wxSize(-1, 20),
                                  wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    row->Add(m_sliders[c], 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    return row;
}

void VornColorPanel::setRGB(const ColorRGB& rgb)
{
    // Posts no event: only changes made by the user do.
    m_rgb = rgb;
    updateControls();
}

void VornColorPanel::setHistory(const ColorList& history)
{
    m_history = history;
    // The Previous swatch shows the newest history entry, or white when the history is empty.
    m_previous->SetBackgroundColour(history.empty() ? wxColour(255, 255, 255) : opaque(history.back()));
}

void VornColorPanel::updateSVBitmap()
{
    const wxBitmap& ring = hueBitmap();
    if (!ring.IsOk()) {
        m_squareImage = wxBitmap();
        return;
    }
    // The square takes 0.525 of the ring's size, so a 150-pixel ring gives a 78-pixel square drawn
    // for m_rgb's hue.
    const int w = int(ring.GetWidth() * 0.525), h = int(ring.GetHeight() * 0.525);
    if (w < 1 || h < 1) {
        m_squareImage = wxBitmap();
        return;
    }
    m_squareImage = wxBitmap(squareImage(rgbToHsv(m_rgb).h, w, h), -1, 1.0);
}

void VornColorPanel::updateControls()
{
    updateSVBitmap();
    const HSV hsv = rgbToHsv(m_rgb);
    const float channels[3] = {m_rgb.x, m_rgb.y, m_rgb.z};
    // Example: channel 0.5 with maximum 255 gives rounded(127.5) = 128.
    for (int c = R; c <= B; ++c) m_sliders[c]->setValue(rounded(double(channels[c]) * m_sliders[c]->getMax()));
    m_sliders[H]->setValue(rounded(double(m_sliders[H]->getMax()) * hsv.h / 360.0));
    m_sliders[S]->setValue(rounded(double(m_sliders[S]->getMax()) * hsv.s));
    m_sliders[V]->setValue(rounded(double(m_sliders[V]->getMax()) * hsv.v));

    int bytes[3];
    for (int c = R; c <= B; ++c) {
        bytes[c] = rounded(limited(channels[c] * 255.0f, 0.0f, 255.0f));
        // ChangeValue emits no text event, so rewriting the fields does not feed back into
        // commitField.
        m_fields[c]->ChangeValue(wxString::Format("%d", bytes[c]));
    }
    m_fields[H]->ChangeValue(wxString::Format("%d", rounded(limited(hsv.h, 0.0f, 360.0f))));
    m_fields[S]->ChangeValue(wxString::Format("%d", rounded(limited(hsv.s * 100.0f, 0.0f, 100.0f))));
    m_fields[V]->ChangeValue(wxString::Format("%d", rounded(limited(hsv.v * 100.0f, 0.0f, 100.0f))));
    // The hex text is built from the same bytes as the R, G and B fields, so the two always agree.
    m_fields[HEX]->ChangeValue(wxString::Format("%02x%02x%02x", bytes[0], bytes[1], bytes[2]));

    RefreshRect(m_wheel->GetRect(), false);
    m_wheel->Refresh(false);
    m_current->SetBackgroundColour(opaque(m_rgb));
    RefreshRect(m_current->GetRect(), false);
    m_current->Refresh(false);
    m_previous->Refresh(false);
    m_historyCells->Refresh(false);
}

void VornColorPanel::postColorChanged()
{
    // Queued rather than processed at once; the queue takes ownership of the event, which carries
    // this panel's id.
    wxCommandEvent* event = new wxCommandEvent(wxEVT_COMMAND_COLOR_PANEL_COLOR_CHANGED, GetId());
    event->SetEventObject(this);
    GetEventHandler()->QueueEvent(event);
}

void VornColorPanel::changedByUser()
{
    updateControls();
    if (m_bContinuous) postColorChanged();
}

void VornColorPanel::setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& fieldBackground,
                                      const wxColour& fourth, const wxColour& fifth)
{
    for (int c = R; c <= V; ++c) m_labels[c]->SetForegroundColour(label);
    for (wxStaticText* t : {m_currentTitle, m_commonTitle, m_previousTitle, m_historyTitle})
        t->SetForegroundColour(label);
    for (int c = R; c <= HEX; ++c) {
        m_fields[c]->SetForegroundColour(text);
        // The background goes to the field's frame from makeField, not to the field.
        m_fields[c]->GetParent()->SetBackgroundColour(fieldBackground);
    }
    for (int c = R; c <= V; ++c) m_sliders[c]->setColors(fifth, fourth);
}

bool VornColorPanel::SetBackgroundColour(const wxColour& colour)
{
    m_wheel->SetBackgroundColour(colour);
    for (int c = R; c <= V; ++c) m_labels[c]->SetBackgroundColour(colour);
    for (int c = R; c <= HEX; ++c) m_fields[c]->SetBackgroundColour(colour);
    for (wxStaticText* t : {m_currentTitle, m_commonTitle, m_previousTitle, m_historyTitle})
        t->SetBackgroundColour(colour);
    // The sliders paint their own background.
    for (int c = R; c <= V; ++c) m_sliders[c]->SetBackgroundColour(colour);
    return wxWindow::SetBackgroundColour(colour);
}

void VornColorPanel::commitField(Channel c)
{
    ColorRGB rgb = m_rgb;
    // Rejected text, whether unparsable or unchanged, is replaced by the value from m_rgb. For
    // example, "abc" typed into R reverts.
    if (applyFieldText(c, m_fields[c]->GetValue(), rgb)) {
        m_rgb = rgb;
        changedByUser();
    } else {
        updateControls();
    }
}

void VornColorPanel::OnFieldKillFocus(wxFocusEvent& event, Channel c)
{
    guarded("field", [&] { commitField(c); });
    event.Skip();
}

void VornColorPanel::OnAnyFieldKillFocus(wxFocusEvent& event)
{
    for (int c = R; c <= HEX; ++c)
        if (event.GetEventObject() == m_fields[c]) return OnFieldKillFocus(event, Channel(c));
    event.Skip();
}

void VornColorPanel::OnFieldTextEnter(wxCommandEvent& event, Channel c)
{
    guarded("field", [&] {
        commitField(c);
        // Selecting the text lets the next typing replace it.
        m_fields[c]->SelectAll();
    });
    event.Skip();
}

void VornColorPanel::OnScroll(wxScrollEvent& event, Channel c)
{
    guarded("slider", [&] {
        VornSlider* slider = m_sliders[c];
        const int value = slider->getValue(), maximum = slider->getMax();
        m_rgb = applySlider(c, value, maximum, m_rgb);
        updateControls();
        // A hue on a grey colour cannot be read back: the slider stays put.
        if (c == H) slider->setValue(rounded(double(maximum) * (maximum ? value * 360.0 / maximum : 0.0) / 360.0));
        if (m_bContinuous) postColorChanged();
    });
    event.Skip();
}

void VornColorPanel::OnPickColour(wxMouseEvent& event)
{
    guarded("swatch", [&] {
        wxPanel* source = dynamic_cast<wxPanel*>(event.GetEventObject());
        const auto pickFrom = [&](const ColorList& list, wxWindow* cells) {
            // The click's x picks a cell; an empty list picks nothing.
            const int i = cellIndex(event.GetX(), cells->GetSize().x, int(list.size()));
            if (i < 0) return;
            auto it = list.begin();
            std::advance(it, i);
            m_rgb = *it;
        };
        if (source == m_commonCells)
            pickFrom(m_common, m_commonCells);
        else if (source == m_historyCells)
            pickFrom(m_history, m_historyCells);
        else if (source == m_previous)
            m_rgb = m_history.empty() ? ColorRGB(1.0f, 1.0f, 1.0f) : m_history.back();
        // Runs for every source, including the Current swatch, which leaves m_rgb unchanged but in
        // continuous mode still posts an event.
        changedByUser();
    });
    event.Skip();
}

void VornColorPanel::wheelOffset(const wxPoint& p, double& dx, double& dy) const
{
    const wxSize size = m_wheel->GetSize();
    // Offset from the centre of the wheel panel, measured at pixel centres.
    dx = (p.x + 0.5) - size.x * 0.5;
    dy = (p.y + 0.5) - size.y * 0.5;
}

void VornColorPanel::OnColourWheelLeftDown(wxMouseEvent& event)
{
    guarded("wheel", [&] {
        // A second press during a drag, or a missing ring or square, is ignored.
        if (m_iDragMode != 0 || !hueBitmap().IsOk() || !m_squareImage.IsOk()) return;
        double dx = 0, dy = 0;
        wheelOffset(event.GetPosition(), dx, dy);
        const int hit = wheelHit(dx, dy, hueBitmap().GetWidth(), m_squareImage.GetWidth());
        if (hit == 0) return;
        m_iDragMode = hit;
        // Capturing keeps motion events coming while the drag leaves the wheel.
        if (!m_wheel->HasCapture()) m_wheel->CaptureMouse();
        if (hit == 1)
            pickHue(event.GetPosition());
        else
            pickSV(event.GetPosition());
    });
    event.Skip();
}

void VornColorPanel::OnColourWheelMotion(wxMouseEvent& event)
{
    guarded("wheel", [&] {
        // Motion acts only during a drag, in the mode chosen when the button went down.
        if (m_iDragMode == 2)
            pickSV(event.GetPosition());
        else if (m_iDragMode == 1)
            pickHue(event.GetPosition());
    });
    event.Skip();
}

void VornColorPanel::OnColourWheelLeftUp(wxMouseEvent& event)
{
    // Ends the drag and gives the capture back only if this panel took it.
    if (m_iDragMode != 0 && m_wheel->HasCapture()) m_wheel->ReleaseMouse();
    m_iDragMode = 0;
    event.Skip();
}

void VornColorPanel::OnColourWheelCaptureLost(wxMouseCaptureLostEvent&) { m_iDragMode = 0; }

void VornColorPanel::pickHue(const wxPoint& p)
{
    double dx = 0, dy = 0;
    wheelOffset(p, dx, dy);
    const HSV hsv = rgbToHsv(m_rgb);
    // Keeps saturation and value, each nudged off zero so the new hue shows.
    m_rgb = hsvToRgb(hueAt(dx, dy), orTiny(hsv.s), orTiny(hsv.v));
    changedByUser();
}

void VornColorPanel::pickSV(const wxPoint& p)
{
    double dx = 0, dy = 0;
    wheelOffset(p, dx, dy);
    float s = 0, v = 0;
    svAt(dx, dy, m_squareImage.GetWidth(), m_squareImage.GetHeight(), s, v);
    // Keeps the current hue, which a grey reads back as 0, the same hue its square is drawn with.
    m_rgb = hsvToRgb(rgbToHsv(m_rgb).h, s, v);
    changedByUser();
}

void VornColorPanel::OnOk(wxCommandEvent& event)
{
    // Posts whatever the mode, but the button exists only when the panel is not continuous.
    postColorChanged();
    event.Skip();
}

// A wxPaintDC has to be made in every paint handler, even when nothing is drawn.
void VornColorPanel::OnPaint(wxPaintEvent&) { wxPaintDC dc(this); }

}  // namespace VornholtWidgets
