/*
 * Recolours the pictures of wx controls. Each bitmap becomes a wxImage, its RGB buffer (three
 * bytes per pixel) and its separate alpha plane are edited in place, and the result is converted
 * back and set on the control. The toolbar functions route each tool's normal and disabled pair
 * through filterToolImagesConstantColor. The button functions chain a flat tint, flattening onto a
 * background, corner shaping and an inside stroke, in that order. Invalid images and colours are
 * skipped.
 */
#include "foundation/BitmapFilters.h"

#include <wx/aui/auibar.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cmath>

namespace nk {
namespace wx {

namespace {

// Bitmaps handed back to controls: screen depth, scale 1.
wxBitmap toBitmap(const wxImage& image) {
    // An invalid image gives an empty bitmap, so callers can pass the result straight to a
    // control.
    return image.IsOk() ? wxBitmap(image, -1, 1.0) : wxBitmap();
}

wxImage toImage(const wxBitmap& bitmap) {
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

// Only colour is overwritten and alpha is kept. The icon's shape stays in the alpha plane, so the
// icon becomes a flat silhouette.
void paintRGB(wxImage& image, const wxColour& color) {
    if (!image.IsOk()) return;
    unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    const unsigned char r = color.Red(), g = color.Green(), b = color.Blue();
    for (size_t i = 0; i < n; ++i, p += 3) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

// An invalid colour reads as black rather than asserting.
void components(const wxColour& color, int rgb[3]) {
    const bool ok = color.IsOk();
    rgb[0] = ok ? color.Red() : 0;
    rgb[1] = ok ? color.Green() : 0;
    rgb[2] = ok ? color.Blue() : 0;
}

// Moves v away from grey by factor, clamps to 0..255 and truncates. For example v = 200, factor
// 1.5, grey 127 gives 73 * 1.5 + 127 = 236.5, stored as 236.
unsigned char contrast(unsigned char v, float factor, float grey) {
    const float r = (static_cast<float>(v) - grey) * factor + grey;
    if (!(r > 0.0f)) return 0;  // NaN too
    if (r >= 255.0f) return 255;
    return static_cast<unsigned char>(static_cast<int>(r));
}

}  // namespace

void filterToolImagesConstantColor(wxImage& normal, wxImage& disabled, const wxColour& color,
                                   const wxColour& disabledColor, const wxColour& strokeColor) {
    // With no valid disabled colour, the icon colour is halved toward white. (100,50,200) becomes
    // (177,152,227), and an invalid icon colour, read as black, gives (127,127,127).
    wxColour faded = disabledColor;
    if (!faded.IsOk()) {
        int c[3];
        components(color, c);
        faded = wxColour((c[0] + 255) >> 1, (c[1] + 255) >> 1, (c[2] + 255) >> 1, 255);
    }
    if (normal.IsOk() && color.IsOk()) paintRGB(normal, color);
    if (disabled.IsOk()) paintRGB(disabled, faded);
    if (normal.IsOk() && strokeColor.IsOk()) filterImageStrokeInside(normal, strokeColor, 0);
}

void filterToolsConstantColor(wxToolBar* toolbar, const wxColour& color, const wxColour& disabledColor,
                              const wxColour& strokeColor, const std::set<int>& skip) {
    if (!toolbar) return;
    const int count = static_cast<int>(toolbar->GetToolsCount());
    for (int i = 0; i < count; ++i) {
        wxToolBarToolBase* tool = toolbar->GetToolByPos(i);
        if (!tool) continue;
        // The picture the tool shows now: normal while enabled, disabled otherwise.
        const wxBitmap current = tool->GetBitmap();
        if (!current.IsOk() || skip.count(tool->GetId())) continue;
        wxImage normal = toImage(current);
        wxImage disabled = toImage(tool->GetDisabledBitmap());
        filterToolImagesConstantColor(normal, disabled, color, disabledColor, strokeColor);
        // Only images that converted are written back; otherwise the tool keeps its existing
        // picture.
        if (normal.IsOk()) toolbar->SetToolNormalBitmap(tool->GetId(), toBitmap(normal));
        if (disabled.IsOk()) toolbar->SetToolDisabledBitmap(tool->GetId(), toBitmap(disabled));
    }
}

void filterToolsConstantColor(wxAuiToolBar* toolbar, const wxColour& color, const wxColour& disabledColor,
                              const wxColour& strokeColor, const std::set<int>& skip) {
    if (!toolbar) return;
    const int count = toolbar->GetToolCount();
    for (int i = 0; i < count; ++i) {
        wxAuiToolBarItem* item = toolbar->FindToolByIndex(i);
        if (!item) continue;
        // Each bundle is read at its default size.
        const wxBitmap bitmap = item->GetBitmapBundle().GetBitmap(wxDefaultSize);
        if (!bitmap.IsOk() || skip.count(item->GetId())) continue;
        wxImage normal = toImage(bitmap);
        wxImage disabled = toImage(item->GetDisabledBitmapBundle().GetBitmap(wxDefaultSize));
        filterToolImagesConstantColor(normal, disabled, color, disabledColor, strokeColor);
        // Both pictures are set unconditionally here; a failed conversion sets an empty bitmap.
        item->SetBitmap(toBitmap(normal));
        item->SetDisabledBitmap(toBitmap(disabled));
    }
}

// For each pixel that is not fully transparent, counts the fully transparent pixels in the square
// window of side 2*radius+1, clipped at the image edges. Weight g = count/4, capped at 1, so four
// or more transparent neighbours paint the stroke colour fully, while two give an even mix. Only
// RGB changes. The cost grows with width*height*radius².
void filterImageStrokeInside(wxImage& image, const wxColour& color, int radius) {
    if (radius <= 0 || !image.IsOk() || !image.HasAlpha() || !color.IsOk()) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    const unsigned char* alpha = image.GetAlpha();
    unsigned char* rgb = image.GetData();
    const double stroke[3] = {double(color.Red()), double(color.Green()), double(color.Blue())};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only alpha exactly 0 counts as transparent. Partly transparent pixels are recoloured
            // but never counted.
            if (alpha[static_cast<size_t>(y) * w + x] == 0) continue;
            int e = 0;
            const int y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
            const int x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
            for (int yy = y0; yy <= y1; ++yy)
                for (int xx = x0; xx <= x1; ++xx)
                    if (alpha[static_cast<size_t>(yy) * w + xx] == 0) ++e;
            if (e == 0) continue;
            const double g = std::min(e * 0.25, 1.0);
            unsigned char* p = rgb + (static_cast<size_t>(y) * w + x) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(static_cast<int>(stroke[c] * g + p[c] * (1.0 - g)));
        }
    }
}

// Replaces the label with a flat-tinted copy and puts it left of the text. With an invalid colour
// the unchanged picture is still set again.
void filterBitmapButtonConstantColor(wxButton* button, const wxColour& color) {
    if (!button) return;
    const wxBitmap bitmap = button->GetBitmap();
    if (!bitmap.IsOk()) return;
    wxImage image = toImage(bitmap);
    if (color.IsOk()) paintRGB(image, color);
    button->SetBitmapLabel(toBitmap(image));
    button->SetBitmapPosition(wxLEFT);
}

// The grey level is taken modulo 256, and factor 1 skips the contrast step. Each pixel is then
// blended onto the background by its alpha and made opaque. For example alpha 128, value 200 on
// background 0 gives 200 * 0.502 ≈ 100.
void filterImageAlphaBg(wxImage& image, const wxColour& background, float factor, int grey) {
    if (!image.IsOk() || !image.HasAlpha()) return;
    const float c = static_cast<float>(grey & 0xFF);
    int bg[3];
    components(background, bg);
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (size_t i = 0; i < n; ++i) {
        unsigned char* p = rgb + i * 3;
        if (factor != 1.0f)
            for (int k = 0; k < 3; ++k) p[k] = contrast(p[k], factor, c);
        if (alpha[i] != 255) {
            const float a = alpha[i] / 255.0f;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(static_cast<int>(p[k] * a + bg[k] * (1.0f - a)));
        }
        alpha[i] = 255;
    }
}

// Clears a border-wide frame to alpha 0. Then L, T, R and B mark the inner rectangle's corners:
// style 1 makes those four pixels half transparent, style 2 clears them and halves their two edge
// neighbours for a one-pixel diagonal cut, and other styles only clear the frame. set() ignores
// coordinates outside the image.
void roundImageCornersAlpha(wxImage& image, int style, int border) {
    if (!image.IsOk() || !image.HasAlpha()) return;
    const int w = image.GetWidth(), h = image.GetHeight();
    // An image whose width or height minus border is 3 or less is left unchanged; 16 pixels wide
    // with border 13 is such a case.
    if (w - border <= 3 || h - border <= 3) return;
    border = std::max(0, border);
    unsigned char* alpha = image.GetAlpha();
    auto set = [&](int x, int y, unsigned char a) {
        if (x >= 0 && x < w && y >= 0 && y < h) alpha[static_cast<size_t>(y) * w + x] = a;
    };

    if (border > 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (y < border || y >= h - border || x < border || x >= w - border) set(x, y, 0);
    }

    const int L = border, T = border, R = w - border - 1, B = h - border - 1;
    if (style == 1) {
        set(L, T, 128);
        set(R, T, 128);
        set(R, B, 128);
        set(L, B, 128);
    } else if (style == 2) {
        set(L, T, 0);
        set(R, T, 0);
        set(R, B, 0);
        set(L, B, 0);
        set(L + 1, T, 128);
        set(L, T + 1, 128);
        set(R - 1, T, 128);
        set(R, T + 1, 128);
        set(R - 1, B, 128);
        set(R, B - 1, 128);
        set(L + 1, B, 128);
        set(L, B - 1, 128);
    }
}

// Builds the hover and disabled pictures from the original bitmap, each tinted, flattened onto its
// background and corner-shaped. The disabled picture uses factor 1, so it gets no contrast change.
// Only the normal picture gets the stroke.
void filterBitmapButtonAlpha(wxButton* button, const wxColour& normalTint, const wxColour& normalBackground,
                             const wxColour& hoverTint, const wxColour& hoverBackground, const wxColour& disabledTint,
                             const wxColour& disabledBackground, const wxColour& strokeColor, int cornerStyle,
                             int border, float factor, int grey, int strokeRadius) {
    if (!button) return;
    // Both copies are taken before the tint below replaces the label, so hover and disabled start
    // from the untinted original.
    const wxBitmap hoverCopy = button->GetBitmap();
    const wxBitmap disabledCopy = hoverCopy;

    if (normalTint.IsOk()) filterBitmapButtonConstantColor(button, normalTint);

    if (hoverCopy.IsOk()) {
        wxImage image = toImage(hoverCopy);
        if (hoverTint.IsOk()) paintRGB(image, hoverTint);
        filterImageAlphaBg(image, hoverBackground, factor, grey);
        roundImageCornersAlpha(image, cornerStyle, border);
        button->SetBitmapCurrent(toBitmap(image));
    }

    if (disabledCopy.IsOk()) {
        wxImage image = toImage(disabledCopy);
        if (disabledTint.IsOk()) paintRGB(image, disabledTint);
        filterImageAlphaBg(image, disabledBackground, 1.0f, 127);
        roundImageCornersAlpha(image, cornerStyle, border);
        button->SetBitmapDisabled(toBitmap(image));
    }

    // The normal picture is flattened only when the button's background differs. Otherwise it
    // keeps its alpha and only the tint applied above. This step reads back the already tinted
    // label.
    if (button->GetBackgroundColour() != normalBackground) {
        const wxBitmap bitmap = button->GetBitmap();
        if (bitmap.IsOk()) {
            wxImage image = toImage(bitmap);
            filterImageAlphaBg(image, normalBackground, factor, grey);
            roundImageCornersAlpha(image, cornerStyle, border);
            filterImageStrokeInside(image, strokeColor, strokeRadius);
            button->SetBitmapLabel(toBitmap(image));
            button->SetBitmapPosition(wxLEFT);
        }
    }
}

}  // namespace wx
}  // namespace nk
