/*
 * Supplies a theme object for window tests whose colour slots are set by index from a fixed list
 * of greys and one blue, returned in a shared pointer so callers can keep and share it.
 */
#pragma once
// A dark theme object with every colour slot filled, for window tests.

#include <memory>

#include "widgets/controls/VornGraphicLayout.h"

namespace widgets_test {

inline std::shared_ptr<VornholtWidgets::VornGraphicLayout> darkTheme()
{
    auto theme = std::make_shared<VornholtWidgets::VornGraphicLayout>();
    // The array has kColorCount elements, so a longer initialiser list would not compile and a
    // shorter one would leave the last slots as default-constructed wxColour values.
    const wxColour colours[VornholtWidgets::VornGraphicLayout::kColorCount] = {
        wxColour(40, 40, 40),    wxColour(225, 225, 225), wxColour(170, 170, 170), wxColour(70, 110, 160),
        wxColour(60, 60, 60),    wxColour(58, 58, 58),    wxColour(80, 80, 80),    wxColour(45, 45, 45),
        wxColour(0, 0, 0),       wxColour(90, 90, 90),    wxColour(20, 20, 20),    wxColour(25, 25, 25),
        wxColour(130, 130, 130), wxColour(20, 20, 20),    wxColour(200, 200, 200), wxColour(110, 110, 110),
        wxColour(0, 0, 0),       wxColour(120, 120, 120), wxColour(30, 30, 30)};
    for (int i = 0; i < VornholtWidgets::VornGraphicLayout::kColorCount; ++i) theme->setColor(i, colours[i]);
    return theme;
}

}  // namespace widgets_test
