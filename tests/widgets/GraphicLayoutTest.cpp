// The theme's static half: bitmap folders, HiDPI rescaling (off unless the
// future version is enabled) and the bitmap-button styling.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/bmpbuttn.h>
#include <wx/image.h>

#include "foundation/ClientData.h"
#include "support/WxTestSupport.h"
#include "widgets/controls/VornGraphicLayout.h"

using namespace VornholtWidgets;

namespace {

// Builds a side × side bitmap whose every pixel is (200, 100, 50), with an alpha channel added so
// the bitmap carries alpha like a loaded PNG.
wxBitmap square(int side)
{
    wxImage image(side, side);
    image.SetRGB(wxRect(0, 0, side, side), 200, 100, 50);
    image.InitAlpha();
    return wxBitmap(image);
}

}  // namespace

// The folder list is static and shared by every test, so it is emptied before the check and again
// after it; the trailing slash given to addBitmapFolder is expected to be gone from the stored
// entry.
TEST(GraphicLayoutStatics, BitmapFoldersAndLookUp) {
    const std::filesystem::path folder = std::filesystem::path(inkwave_test::screenshotFolder()) / "bitmaps";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(square(8).ConvertToImage().SaveFile(wxString((folder / "a.png").string()), wxBITMAP_TYPE_PNG));
    VornGraphicLayout::m_bitmapFolders.clear();
    VornGraphicLayout::addBitmapFolder(wxString(folder.string()) + "/");
    EXPECT_EQ(VornGraphicLayout::m_bitmapFolders.back(), wxString(folder.string()));
    EXPECT_EQ(VornGraphicLayout::findBitmap("a.png"), wxString((folder / "a.png").string()));
    // A name found in no registered folder yields an empty string, not an error.
    EXPECT_EQ(VornGraphicLayout::findBitmap("missing.png"), "");
    VornGraphicLayout::m_bitmapFolders.clear();
}

TEST(GraphicLayoutStatics, RescalingOnlyWhenTheSizeChanges) {
    if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "bitmaps need the GUI library";
    wxBitmap bitmap = square(32);
    // Scale 1.0 leaves a 32-pixel bitmap at its size, so false; at 2.0 it becomes 64 wide and the
    // call answers true.
    EXPECT_FALSE(VornGraphicLayout::rescaleBitmap(bitmap, wxString(), 1.0));
    EXPECT_TRUE(VornGraphicLayout::rescaleBitmap(bitmap, wxString(), 2.0));
    EXPECT_EQ(bitmap.GetWidth(), 64);
    // A sized name gives the base size: 16 x 16 at scale 2 is 32 x 32.
    wxBitmap named = square(32);
    // The name's 16 x 16 base size at scale 2 equals the bitmap's current 32, so nothing changes.
    EXPECT_FALSE(VornGraphicLayout::rescaleBitmap(named, "Arrow_16x16.png", 2.0));
    nk::wx::ClientData data("original_bitmap_filename", "Arrow_16x16.png");
    EXPECT_TRUE(VornGraphicLayout::rescaleBitmap(named, &data, 3.0));
    EXPECT_EQ(named.GetWidth(), 96);
    wxBitmap invalid;
    // A default-constructed bitmap is invalid and is reported as not rescaled.
    EXPECT_FALSE(VornGraphicLayout::rescaleBitmap(invalid, wxString(), 2.0));
}

TEST(GraphicLayoutStatics, ThemeSlotsOutOfRangeAreInvalid) {
    VornGraphicLayout theme;
    theme.setColor(2, *wxRED);
    EXPECT_EQ(theme.getColor(2), *wxRED);
    // Slots run from 0 to kColorCount - 1; both neighbours outside that range give an invalid
    // colour.
    EXPECT_FALSE(theme.getColor(-1).IsOk());
    EXPECT_FALSE(theme.getColor(VornGraphicLayout::kColorCount).IsOk());
}

namespace {

class ButtonStyling : public inkwave_test::WxTest {};

}  // namespace

TEST_F(ButtonStyling, FlatButtonWithRebuiltImagesKeepsItsSize) {
    // The flag is static; clearing it keeps the HiDPI rescaling off, so the 2.0 scale passed below
    // must leave the bitmap at 16 pixels.
    VornGraphicLayout::m_bFutureVersion = false;
    wxBitmapButton* button = new wxBitmapButton(m_frame, wxID_ANY, square(16));
    VornGraphicLayout::initControl(button, wxColour(40, 40, 40), wxColour(220, 220, 220), wxColour(40, 40, 40),
                                   wxNullColour, wxColour(80, 80, 80), wxNullColour, wxColour(40, 40, 40),
                                   wxNullColour, 1, 0, 1.0f, 127, 2.0);
    EXPECT_TRUE(button->GetWindowStyleFlag() & wxBORDER_NONE);
    EXPECT_EQ(button->GetBackgroundColour(), wxColour(40, 40, 40));
    const wxImage normal = button->GetBitmapLabel().ConvertToImage();
    EXPECT_EQ(normal.GetWidth(), 16);
    // The centre pixel's red goes from 200 to 220, the red of the second colour passed to
    // initControl.
    EXPECT_EQ(normal.GetRed(8, 8), 220);
    showFrame(wxSize(60, 40));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "bitmap_button_flat").empty());
}
