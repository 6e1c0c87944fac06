#pragma once

#include <set>

class wxAuiToolBar;
class wxButton;
class wxColour;
class wxImage;
class wxToolBar;

namespace nk {
namespace wx {

// Recolouring of control pictures. They work on wxImage pixel data (RGB plus
// a separate alpha plane); a colour that is not valid counts as absent.

// Paints every tool icon in one flat colour, its disabled picture in the
// disabled colour (or the icon colour halfway to white). Tools whose id is
// in `skip` are left alone.
void filterToolsConstantColor(wxToolBar* toolbar, const wxColour& color, const wxColour& disabledColor,
                              const wxColour& strokeColor, const std::set<int>& skip);
void filterToolsConstantColor(wxAuiToolBar* toolbar, const wxColour& color, const wxColour& disabledColor,
                              const wxColour& strokeColor, const std::set<int>& skip);
void filterToolImagesConstantColor(wxImage& normal, wxImage& disabled, const wxColour& color,
                                   const wxColour& disabledColor, const wxColour& strokeColor);

// Blends the colour into opaque pixels near transparent ones, by the share of
// transparent pixels within `radius`.
void filterImageStrokeInside(wxImage& image, const wxColour& color, int radius);

void filterBitmapButtonConstantColor(wxButton* button, const wxColour& color);

// Contrast about a grey level, then flattened onto the background: the image
// ends fully opaque.
void filterImageAlphaBg(wxImage& image, const wxColour& background, float factor, int grey);

// Clears a border frame of the alpha plane and softens (style 1) or cuts
// (style 2) the corners inside it.
void roundImageCornersAlpha(wxImage& image, int style, int border);

// Rebuilds a bitmap button's normal, hover and disabled pictures as flat
// tiles on the given backgrounds.
void filterBitmapButtonAlpha(wxButton* button, const wxColour& normalTint, const wxColour& normalBackground,
                             const wxColour& hoverTint, const wxColour& hoverBackground, const wxColour& disabledTint,
                             const wxColour& disabledBackground, const wxColour& strokeColor, int cornerStyle,
                             int border, float factor, int grey, int strokeRadius);

}  // namespace wx
}  // namespace nk
