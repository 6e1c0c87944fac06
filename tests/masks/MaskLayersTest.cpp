// The mask layers against literal alpha bytes worked out by hand from the
// mask formulas in single precision.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "engine/HostView.h"
#include "images/TestSupport.h"
#include "engine/Image.h"
#include "engine/Layer.h"
#include "layers/masks/FilterFunctorMask.h"
#include "layers/masks/LayerMaskDepth.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"

using namespace inkwave;

namespace {

// Builds a three-channel picture whose bytes run value, value + 1, value + 2 in each pixel, so
// with the default 90 every pixel reads 90, 91, 92 and colour channels stay distinguishable after
// conversion.
std::shared_ptr<Image> rgb(int w, int h, unsigned char value = 90)
{
    auto image = std::make_shared<Image>(w, h, 3);
    for (int i = 0; i < w * h * 3; ++i)
        image->m_pData[i] = static_cast<unsigned char>(value + i % 3);
    return image;
}

// Builds a four-channel picture of one colour (10, 20, 30) with the same alpha on every pixel, so
// a mask's effect shows only in byte 3.
std::shared_ptr<Image> rgba(int w, int h, unsigned char alpha)
{
    auto image = std::make_shared<Image>(w, h, 4);
    for (int i = 0; i < w * h; ++i) {
        image->m_pData[i * 4] = 10;
        image->m_pData[i * 4 + 1] = 20;
        image->m_pData[i * 4 + 2] = 30;
        image->m_pData[i * 4 + 3] = alpha;
    }
    return image;
}

int alphaAt(const Image& image, int x, int y)
{
    // Reads byte 3 of the pixel at column x, row y in row-major order, so it is only meaningful on
    // a four-channel picture.
    return image.m_pData[(y * image.m_iWidth + x) * 4 + 3];
}

// Takes the picture pointer by value and hands that copy to process, which may swap in a new
// picture (an RGB picture comes back as a new RGBA one), so the returned copy is the result. Code
// 1 means success; otherwise the layer's error text is printed.
template <class L>
std::shared_ptr<Image> runMask(L& layer, std::shared_ptr<Image> image)
{
    EXPECT_EQ(layer.process(image, 0), 1) << layer.m_error;
    return image;
}

}  // namespace

TEST(MaskOperations, AlphaFromValueAndMask)
{
    // Intersect scales the alpha by m: 200 * 0.5 = 100, and 153 * 0.5 = 76.5 is truncated, not
    // rounded.
    EXPECT_EQ(FilterFunctorMaskOpIntersect::apply(200, 0.5f), 100);
    EXPECT_EQ(FilterFunctorMaskOpIntersect::apply(153, 0.5f), 76);  // 76.5 truncated
    EXPECT_EQ(FilterFunctorMaskOpIntersect::apply(200, 0.0f), 0);
    // Add puts 255 * m on top and stops at 255: 0 + 127.5 gives 127, 255 + 178.5 stays 255;
    // subtract takes 255 * m off, 200 - 63.75 = 136.25 giving 136.
    EXPECT_EQ(FilterFunctorMaskOpAdd::apply(0, 0.5f), 127);
    EXPECT_EQ(FilterFunctorMaskOpAdd::apply(255, 0.7f), 255);
    EXPECT_EQ(FilterFunctorMaskOpSubtract::apply(255, 1.0f), 0);
    EXPECT_EQ(FilterFunctorMaskOpSubtract::apply(200, 0.25f), 136);  // 200 - 63.75
    // The Inv forms use 1 - m in place of m: 10 + 255 * 0.5 = 137.5 gives 137, and 200 - 255 *
    // 0.25 = 136.25 gives 136.
    EXPECT_EQ(FilterFunctorMaskOpIntersectInv::apply(200, 0.0f), 200);
    EXPECT_EQ(FilterFunctorMaskOpIntersectInv::apply(200, 1.0f), 0);
    EXPECT_EQ(FilterFunctorMaskOpAddInv::apply(10, 0.5f), 137);
    EXPECT_EQ(FilterFunctorMaskOpSubtractInv::apply(200, 0.75f), 136);
}

TEST(RadialMask, DefaultsOnSquareAndWidePictures)
{
    // The expected bytes fit radii of 0.2 and 0.5 of the height: (80, 50) is 30 pixels or 0.3 out,
    // so m = (0.3 - 0.2) / 0.3 = 1/3 and 255 / 3 = 85; (50, 75) is 0.25 out, m = 1/6, 42.5
    // truncated to 42.
    LayerMaskRadial layer(1);
    auto square = runMask(layer, rgb(100, 100));
    ASSERT_EQ(square->m_iChannels, 4);
    EXPECT_EQ(alphaAt(*square, 50, 50), 0);   // the centre
    EXPECT_EQ(alphaAt(*square, 70, 50), 0);   // a hair inside the start radius
    EXPECT_EQ(alphaAt(*square, 80, 50), 85);  // m = 1/3
    EXPECT_EQ(alphaAt(*square, 50, 75), 42);
    EXPECT_EQ(alphaAt(*square, 0, 50), 255);  // exactly the end radius

    // On the 200 x 100 picture (160, 50) is 60 pixels, 0.6 heights, from the centre, past the end
    // radius, so 255.
    auto wide = runMask(layer, rgb(200, 100));
    EXPECT_EQ(alphaAt(*wide, 100, 80), 85);
    EXPECT_EQ(alphaAt(*wide, 160, 50), 255);  // horizontal offsets count in heights
}

TEST(RadialMask, RgbPictureBecomesRgbaWithColoursKept)
{
    LayerMaskRadial layer(1);
    auto before = rgb(10, 10);
    auto after = runMask(layer, before);
    ASSERT_NE(after.get(), before.get());
    for (int i = 0; i < 100; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(after->m_pData[i * 4 + c], before->m_pData[i * 3 + c]);
}

TEST(RadialMask, AspectAndDegenerateRadii)
{
    struct Case {
        float start, end, aspect;
        int x, y, alpha;
    } cases[] = {
        {0.2f, 0.5f, 2.0f, 80, 50, 255}, {0.2f, 0.5f, 2.0f, 50, 80, 0},   // tall rings
        {0.2f, 0.2f, 1.0f, 80, 50, 255}, {0.2f, 0.2f, 1.0f, 60, 50, 0},   // equal radii: hard edge
        {0.3f, 0.1f, 1.0f, 70, 50, 0},   {0.3f, 0.1f, 1.0f, 80, 50, 255},  // end below start
        {0.2f, 0.5f, 0.0f, 80, 50, 85},  {0.2f, 0.5f, -3.0f, 50, 75, 42},  // no ellipse: default aspect
    };
    // Each case gets a fresh layer so no parameter carries over. Equal radii jump from 0 at 0.1
    // out to 255 at 0.3; with the end below the start, 0.2 out is still 0 and 0.3 already 255; an
    // aspect of 0 or below gives the default bytes.
    for (const Case& c : cases) {
        LayerMaskRadial layer(1);
        layer.m_parameters["start_r"] = c.start;
        layer.m_parameters["end_r"] = c.end;
        layer.m_parameters["aspect"] = c.aspect;
        auto image = runMask(layer, rgb(100, 100));
        EXPECT_EQ(alphaAt(*image, c.x, c.y), c.alpha)
            << c.start << " " << c.end << " " << c.aspect << " at " << c.x << "," << c.y;
    }
}

TEST(RadialMask, OperationsOnRgba)
{
    LayerMaskRadial add(1);
    add.m_parameters["operation"] = std::string("add");
    // Add on alpha 0 at m = 1/3 gives 85; subtract below puts m = 1 on alpha 255 and gives 0.
    EXPECT_EQ(alphaAt(*runMask(add, rgba(100, 100, 0)), 80, 50), 85);

    LayerMaskRadial subtract(2);
    subtract.m_parameters["operation"] = std::string("subtract");
    EXPECT_EQ(alphaAt(*runMask(subtract, rgba(100, 100, 255)), 0, 50), 0);

    LayerMaskRadial inverted(3);
    inverted.m_parameters["invert_mask"] = true;
    auto image = runMask(inverted, rgba(100, 100, 255));
    EXPECT_EQ(alphaAt(*image, 50, 50), 255);  // m = 0 keeps the alpha
    EXPECT_EQ(alphaAt(*image, 0, 50), 0);     // m = 1 clears it
    EXPECT_EQ(image->m_pData[0], 10);         // colours untouched
}

TEST(RadialMask, UnknownOperationFailsAfterMakingRgba)
{
    // Names are matched as written: capitals, an empty name and an unknown one all fail with code
    // 2, yet the RGB picture is already RGBA with alpha 255, so conversion comes before the
    // operation is looked up.
    for (const char* op : {"Intersect", "", "union"}) {
        LayerMaskRadial layer(1);
        layer.m_parameters["operation"] = std::string(op);
        std::shared_ptr<Image> image = rgb(4, 4);
        EXPECT_EQ(layer.process(image, 0), 2);
        EXPECT_EQ(layer.m_error, "Unable to apply mask");
        EXPECT_EQ(image->m_iChannels, 4);
        EXPECT_EQ(alphaAt(*image, 1, 1), 255);
    }
    // With the operation entry removed the call fails too, and the existing alpha 9 is left as it
    // was.
    LayerMaskRadial missing(2);
    missing.m_parameters.erase("operation");
    std::shared_ptr<Image> image = rgba(4, 4, 9);
    EXPECT_EQ(missing.process(image, 0), 2);
    EXPECT_EQ(alphaAt(*image, 0, 0), 9);
}

TEST(LinearMask, RampsByAngleAndSize)
{
    struct Case {
        float angle, size;
        int x, y, alpha;
    } cases[] = {
        {0, 0.2f, 3, 0, 0},    {0, 0.2f, 97, 50, 0},  {0, 0.2f, 12, 60, 127}, {0, 0.2f, 40, 65, 191},
        {0, 0.2f, 0, 70, 254}, {0, 0.2f, 99, 71, 255}, {0, 0.2f, 5, 99, 255},
        {90, 0.2f, 40, 3, 127}, {90, 0.2f, 30, 80, 254}, {90, 0.2f, 50, 20, 0}, {90, 0.2f, 99, 20, 0},
        {180, 0.2f, 7, 40, 127}, {180, 0.2f, 7, 60, 0},
        {0, 0.0f, 20, 50, 0},  {0, 0.0f, 20, 51, 255},
    };
    // With angle 0 and size 0.2 alpha ignores x and climbs with y from 0 at row 50 to 255 past row
    // 70: half at 60 (127), three quarters at 65 (191.25, so 191), a hair under 1 at 70 (254). At
    // 90 degrees the ramp runs towards smaller columns, at 180 towards smaller rows, and size 0
    // makes it a step between rows 50 and 51.
    for (const Case& c : cases) {
        LayerMaskLinear layer(1);
        layer.m_parameters["angle"] = c.angle;
        layer.m_parameters["size"] = c.size;
        auto image = runMask(layer, rgb(100, 100));
        EXPECT_EQ(alphaAt(*image, c.x, c.y), c.alpha) << "angle " << c.angle << " size " << c.size << " at " << c.x
                                                      << "," << c.y;
    }
}

TEST(LinearMask, MissingAngleMeansZero)
{
    LayerMaskLinear layer(1);
    layer.m_parameters.erase("angle");
    auto image = runMask(layer, rgb(100, 100));
    // Without an angle the angle-0 ramp applies: row 60 is halfway, 127.
    EXPECT_EQ(alphaAt(*image, 0, 60), 127);
}

TEST(Masks, EmptyImagePointerCapturesTheViewFirst)
{
    testsupport::HostViewInUse view(std::make_shared<testsupport::FixedView>(8, 6, 77));
    LayerMaskLinear layer(1);
    std::shared_ptr<Image> image;
    // A null pointer makes process take the picture from the host view in use first: the 8 x 6
    // view filled with 77 comes back as RGBA.
    EXPECT_EQ(layer.process(image, 0), 1);
    ASSERT_TRUE(image && image->isOk());
    EXPECT_EQ(image->m_iWidth, 8);
    EXPECT_EQ(image->m_iHeight, 6);
    EXPECT_EQ(image->m_iChannels, 4);
    EXPECT_EQ(image->m_pData[0], 77);
}

TEST(Masks, DescriptorLists)
{
    LayerMaskRadial radial(1);
    LayerMaskLinear linear(2);
    LayerMaskImage image(3);
    LayerMaskDepth depth(4);
    // Collects each descriptor's "bind" string; std::any_cast throws if that entry does not hold a
    // std::string.
    auto binds = [](std::vector<ParameterMap>& list) {
        std::vector<std::string> out;
        for (auto& d : list) out.push_back(std::any_cast<std::string>(d["bind"]));
        return out;
    };
    using V = std::vector<std::string>;
    // The four shared binds come first, then the layer's own in order; the whole order is
    // compared, so adding or moving a descriptor changes these lists. Descriptor 7 of the linear
    // mask is the angle.
    EXPECT_EQ(binds(radial.getParameterDescriptors()),
              (V{"name", "visible", "invert_mask", "operation", "center_x", "center_y", "start_r", "end_r", "aspect"}));
    EXPECT_EQ(binds(linear.getParameterDescriptors()),
              (V{"name", "visible", "invert_mask", "operation", "center_x", "center_y", "size", "angle"}));
    EXPECT_EQ(binds(image.getParameterDescriptors()),
              (V{"name", "visible", "invert_mask", "operation", "file_name", "alpha_as_mask"}));
    EXPECT_EQ(binds(depth.getParameterDescriptors()),
              (V{"name", "visible", "invert_mask", "operation", "start", "end", "normalize"}));
    EXPECT_EQ(radial.m_iType, 16);
    EXPECT_EQ(linear.m_iType, 17);
    EXPECT_EQ(image.m_iType, 18);
    EXPECT_EQ(depth.m_iType, 19);
    EXPECT_TRUE(radial.isMask() && radial.affectPreviousOnly() && !radial.canHaveChildren());
    EXPECT_EQ(std::any_cast<std::string>(radial.m_parameters["operation"]), "intersect");
    EXPECT_EQ(std::any_cast<float>(radial.m_parameters["aspect"]), 1.0f);
    EXPECT_EQ(std::any_cast<std::string>(linear.getParameterDescriptors()[7]["unit"]), "\u00b0");
    EXPECT_EQ(std::any_cast<bool>(depth.m_parameters["normalize"]), true);
}

// ---- image mask -------------------------------------------------------------

namespace {

// Writes a PNG of w x h from top-row-first pixels (RGB) and optional alpha.
void writePng(const std::string& file, int w, int h, const std::vector<unsigned char>& rgbTopFirst,
              const std::vector<unsigned char>& alphaTopFirst = {})
{
    // With clear set to false the pixel data starts uninitialised, so the RGB vector should hold w
    // * h * 3 bytes, top row first.
    wxImage picture(w, h, false);
    std::copy(rgbTopFirst.begin(), rgbTopFirst.end(), picture.GetData());
    if (!alphaTopFirst.empty()) {
        // SetAlpha() without an argument allocates an alpha channel for the copy to fill; without
        // it the PNG has no transparency.
        picture.SetAlpha();
        std::copy(alphaTopFirst.begin(), alphaTopFirst.end(), picture.GetAlpha());
    }
    // ASSERT in a void helper only returns from the helper, so a failed save does not stop the
    // calling test.
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG));
}

}  // namespace

TEST(ImageMask, MeanOfColourChannels)
{
    testsupport::TempFolder folder("masks");
    const std::string file = folder.file("mean.png");
    // Top row: white, black; bottom row: red, grey 128.
    writePng(file, 2, 2, {255, 255, 255, 0, 0, 0, 255, 0, 0, 128, 128, 128});
    LayerMaskImage layer(1);
    layer.m_parameters["file_name"] = file;
    auto image = runMask(layer, rgba(2, 2, 200));
    // Row 0 of the image is the bottom row of the file.
    EXPECT_EQ(alphaAt(*image, 0, 0), 66);   // red: 200 * 255 / 765
    // Grey 128 gives 200 * 128 / 255, about 100.4, truncated to 100.
    EXPECT_EQ(alphaAt(*image, 1, 0), 100);  // grey 128
    EXPECT_EQ(alphaAt(*image, 0, 1), 200);  // white keeps
    EXPECT_EQ(alphaAt(*image, 1, 1), 0);    // black clears

    // On alpha 255 the red pixel gives its mean exactly: 255 * 85 / 255 = 85.
    auto opaque = runMask(layer, rgba(2, 2, 255));
    EXPECT_EQ(alphaAt(*opaque, 0, 0), 85);  // red on alpha 255
}

TEST(ImageMask, TransparencyAsMask)
{
    testsupport::TempFolder folder("masks");
    const std::string file = folder.file("alpha.png");
    // R + G + B = 450 everywhere, alpha 128.
    writePng(file, 1, 1, {150, 150, 150}, {128});

    struct Case {
        bool alphaAsMask, invert;
        const char* op;
        unsigned char before, after;
    } cases[] = {
        {true, false, "intersect", 200, 100}, {true, false, "add", 100, 228}, {true, true, "intersect", 200, 99},
        {false, false, "intersect", 255, 150}, {false, true, "intersect", 255, 104},
    };
    // With alpha_as_mask the file's alpha 128 is the mask, m = 128/255: intersect gives 200 *
    // 0.502, about 100.4, so 100; add gives 100 + 128 = 228; inverted, 200 * 0.498, about 99.6, so
    // 99. Without it the mean 150/255 gives 150 on alpha 255.
    for (const Case& c : cases) {
        LayerMaskImage layer(1);
        layer.m_parameters["file_name"] = file;
        layer.m_parameters["alpha_as_mask"] = c.alphaAsMask;
        layer.m_parameters["invert_mask"] = c.invert;
        layer.m_parameters["operation"] = std::string(c.op);
        auto image = runMask(layer, rgba(1, 1, c.before));
        EXPECT_EQ(alphaAt(*image, 0, 0), c.after) << c.alphaAsMask << c.invert << c.op;
    }

    // A picture without transparency is averaged even with "alpha_as_mask".
    const std::string plain = folder.file("plain.png");
    writePng(plain, 1, 1, {150, 150, 150});
    LayerMaskImage layer(2);
    layer.m_parameters["file_name"] = plain;
    layer.m_parameters["alpha_as_mask"] = true;
    // On alpha 255 the mean 150 comes through unchanged.
    EXPECT_EQ(alphaAt(*runMask(layer, rgba(1, 1, 255)), 0, 0), 150);
}

TEST(ImageMask, PictureIsStretchedToTheImage)
{
    testsupport::TempFolder folder("masks");
    const std::string file = folder.file("one.png");
    writePng(file, 1, 1, {0, 0, 0});
    // A 1 x 1 picture has to cover all 15 pixels of the 5 x 3 image, so every pixel checked gets
    // its mask from that one black pixel.
    LayerMaskImage layer(1);
    layer.m_parameters["file_name"] = file;
    layer.m_parameters["operation"] = std::string("add");
    auto image = runMask(layer, rgb(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(alphaAt(*image, x, y), 255);  // RGB image: alpha 255, add 0
}

TEST(ImageMask, MissingOrUnnamedPicture)
{
    // Without a file_name the layer fails before touching the picture: same pointer, still three
    // channels, unlike an unknown operation, where conversion happens first.
    LayerMaskImage unnamed(1);
    std::shared_ptr<Image> image = rgb(3, 3);
    Image* before = image.get();
    EXPECT_EQ(unnamed.process(image, 0), 2);
    EXPECT_EQ(unnamed.m_error, "No image specified");
    EXPECT_EQ(image.get(), before);
    EXPECT_EQ(image->m_iChannels, 3);

    // A name that does not load gives an error quoting the name as given; the picture is still
    // unconverted.
    LayerMaskImage missing(2);
    missing.m_parameters["file_name"] = std::string("no-such-picture-4711.png");
    EXPECT_EQ(missing.process(image, 0), 2);
    EXPECT_EQ(missing.m_error, "Unable to load image \"no-such-picture-4711.png\"");
    EXPECT_EQ(image->m_iChannels, 3);

    // An empty file under a .png name loads no picture either and gets the same message.
    testsupport::TempFolder folder("masks");
    const std::string notAPicture = folder.file("empty.png");
    std::FILE* f = std::fopen(notAPicture.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    LayerMaskImage empty(3);
    empty.m_parameters["file_name"] = notAPicture;
    EXPECT_EQ(empty.process(image, 0), 2);
    EXPECT_EQ(empty.m_error, "Unable to load image \"" + notAPicture + "\"");
}

// ---- depth mask -------------------------------------------------------------

namespace {

struct DepthFixture {
    // Six pixels in one row, near 1, far 10.
    std::vector<float> depth{0.2f, 0.5f, 0.8f, 0.9f, 0.95f, 1.0f};

    // Lends the depth vector by pointer, so the fixture must outlive each process call; the 6 x 1
    // viewport matches the buffer's six values.
    void lend(Layer& layer)
    {
        layer.setCustomViewportSize(6, 1);
        layer.setViewportDepth(nullptr, depth.data(), 1.0f, 10.0f);
    }
};

std::vector<int> alphas(const Image& image)
{
    std::vector<int> out;
    for (int i = 0; i < image.m_iWidth * image.m_iHeight; ++i) out.push_back(image.m_pData[i * 4 + 3]);
    return out;
}

}  // namespace

TEST(DepthMask, DistancesWithoutNormalizing)
{
    DepthFixture fx;
    LayerMaskDepth layer(1);
    fx.lend(layer);
    layer.m_parameters["normalize"] = false;
    layer.m_parameters["start"] = 2.0f;
    layer.m_parameters["end"] = 6.0f;
    auto image = runMask(layer, rgb(6, 1));
    // The bytes fit distances of near * far / (far - d * (far - near)): d = 0.8 is 10 / 2.8, about
    // 3.57, (3.57 - 2) / 4, about 0.39, gives 100; d = 0.9 is about 5.26, 0.82, 208; d = 0.5 is
    // about 1.82, short of 2, so 0.
    EXPECT_EQ(alphas(*image), (std::vector<int>{0, 0, 100, 208, 255, 255}));
}

TEST(DepthMask, NormalizedDefaultsAndInverted)
{
    DepthFixture fx;
    LayerMaskDepth layer(1);
    fx.lend(layer);
    // The bytes fit distances rescaled between the nearest drawn pixel (about 1.22, d = 0.2) and
    // the farthest (about 6.90, d = 0.95), then the defaults start 0.2 and end 1.0: d = 0.8 is
    // (3.57 - 1.22) / 5.68, about 0.41, then (0.41 - 0.2) / 0.8, about 0.27, 68.
    EXPECT_EQ(alphas(*runMask(layer, rgb(6, 1))), (std::vector<int>{0, 0, 68, 163, 255, 255}));
    layer.m_parameters["invert_mask"] = true;
    EXPECT_EQ(alphas(*runMask(layer, rgb(6, 1))), (std::vector<int>{255, 255, 186, 91, 0, 0}));
}

TEST(DepthMask, EndAtOrBelowStartGivesHardEdge)
{
    DepthFixture fx;
    LayerMaskDepth layer(1);
    fx.lend(layer);
    layer.m_parameters["normalize"] = false;
    layer.m_parameters["start"] = 3.0f;
    layer.m_parameters["end"] = 1.0f;
    // With end 1 below start 3 there is no ramp: d = 0.5, about 1.82 away, stays 0 and d = 0.8,
    // about 3.57, is already 255.
    EXPECT_EQ(alphas(*runMask(layer, rgb(6, 1))), (std::vector<int>{0, 0, 255, 255, 255, 255}));
}

TEST(DepthMask, NothingDrawnKeepsEveryAlpha)
{
    std::vector<float> background(6, 1.0f);
    LayerMaskDepth layer(1);
    layer.setCustomViewportSize(6, 1);
    layer.setViewportDepth(nullptr, background.data(), 1.0f, 10.0f);
    // Every depth sits at 1.0, the far value, and each alpha keeps its 200.
    EXPECT_EQ(alphas(*runMask(layer, rgba(6, 1, 200))), (std::vector<int>(6, 200)));
}

TEST(DepthMask, RunEntriesNeverOutliveTheCall)
{
    DepthFixture fx;
    LayerMaskDepth layer(1);
    fx.lend(layer);
    // process adds depth_buffer, near and far to m_parameters only for the call; this copy lets
    // the lambda check the size and that the defaults start 0.2 and end 1.0 are untouched.
    const ParameterMap before = layer.m_parameters;
    auto same = [&](const ParameterMap& after) {
        ASSERT_EQ(after.size(), before.size());
        for (const char* key : {"depth_buffer", "near", "far"}) EXPECT_EQ(after.count(key), 0u) << key;
        EXPECT_EQ(std::any_cast<float>(after.at("start")), 0.2f);
        EXPECT_EQ(std::any_cast<float>(after.at("end")), 1.0f);
    };
    runMask(layer, rgb(6, 1));
    same(layer.m_parameters);

    // An error inside the template restores them as well.
    layer.m_parameters["operation"] = std::string("bogus");
    std::shared_ptr<Image> image = rgb(6, 1);
    // A failing operation returns 2 part-way through, and the three entries must be gone then as
    // well.
    EXPECT_EQ(layer.process(image, 0), 2);
    layer.m_parameters["operation"] = std::string("intersect");
    same(layer.m_parameters);
}

TEST(DepthMask, WithoutDepthOrWithDepthOfAnotherSize)
{
    LayerMaskDepth layer(1);
    std::shared_ptr<Image> image = rgb(6, 1);
    // A layer never lent depth fails with "Unable to get depth" and leaves the RGB picture
    // unconverted.
    EXPECT_EQ(layer.process(image, 0), 2);
    EXPECT_EQ(layer.m_error, "Unable to get depth");
    EXPECT_EQ(image->m_iChannels, 3);

    DepthFixture fx;
    fx.lend(layer);
    // 12 x 2 is 24 pixels against the buffer's 6, so the call fails, the picture stays RGB and no
    // depth_buffer entry is left behind.
    image = rgb(12, 2);  // four times the pixels the buffer holds
    EXPECT_EQ(layer.process(image, 0), 2);
    EXPECT_FALSE(layer.m_error.empty());
    EXPECT_EQ(image->m_iChannels, 3);
    EXPECT_EQ(layer.m_parameters.count("depth_buffer"), 0u);
}
