// The image layer base (children, blend choice, alpha merge, blend-only
// test) and the colour and file layers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/image.h>

#include "TestSupport.h"
#include "engine/Filter.h"
#include "engine/Layer.h"
#include "engine/LayerStack.h"
#include "engine/PictureCache.h"
#include "foundation/Vec.h"
#include "layers/images/FilterFunctorBlend.h"
#include "layers/images/LayerImageColor.h"
#include "layers/images/LayerImageFile.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"

using namespace inkwave;
using testsupport::pixelAt;
using testsupport::solid;
using Bytes = std::vector<unsigned char>;

namespace {

// Builds a colour layer. The colour's fourth component is 1, and opacity is stored as a float.
std::shared_ptr<LayerImageColor> colourLayer(float r, float g, float b, const char* mode = "normal",
                                             float opacity = 1.0f)
{
    auto layer = std::make_shared<LayerImageColor>(1);
    layer->m_parameters["color"] = nk::math::vec4<float>(r, g, b, 1.0f);
    layer->m_parameters["blend_mode"] = std::string(mode);
    layer->m_parameters["opacity"] = opacity;
    return layer;
}

}  // namespace

// Colour layers are type 15 and file layers type 11. LayerStack::createLayer builds a layer of
// whichever type it is asked for.
TEST(LayerImage, DefaultsAndDescriptors)
{
    LayerImageColor colour(3);
    EXPECT_EQ(colour.m_iType, 15);
    EXPECT_TRUE(colour.canHaveChildren());
    const std::vector<ParameterMap>& d = colour.getParameterDescriptors();
    // Eight descriptors, bound in this order. The third lists the nine blend modes, with
    // color_burn last.
    ASSERT_EQ(d.size(), 8u);
    const char* binds[] = {"name", "visible", "blend_mode", "opacity", "depth_as_mask", "invert_mask", "smooth_mask",
                           "color"};
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(std::any_cast<std::string>(d[i].at("bind")), binds[i]);
    EXPECT_EQ(std::any_cast<std::string>(colour.m_parameters.at("blend_mode")), "normal");
    // The colour layer's default opacity is 0.5.
    EXPECT_EQ(std::any_cast<float>(colour.m_parameters.at("opacity")), 0.5f);
    auto choices = std::any_cast<std::vector<std::pair<std::string, std::string>>>(d[2].at("choices"));
    ASSERT_EQ(choices.size(), 9u);
    EXPECT_EQ(choices[8], (std::pair<std::string, std::string>("Color burn", "color_burn")));

    LayerImageFile file(4);
    EXPECT_EQ(file.m_iType, 11);
    // The file layer's eighth descriptor carries a ">" callback button, and proportion is not kept
    // by default.
    EXPECT_EQ(std::any_cast<std::string>(file.getParameterDescriptors()[7].at("callback_button")), ">");
    EXPECT_EQ(std::any_cast<bool>(file.m_parameters.at("preserve_proportion")), false);

    LayerStack stack;
    EXPECT_EQ(stack.createLayer(11, 7)->m_iType, 11);
    EXPECT_EQ(stack.createLayer(15, 8)->m_iType, 15);
}

// fullProcess compares a candidate map with the layer's own. Changes to opacity, blend_mode and
// smooth_mask give false, so they count as blending only.
TEST(LayerImage, BlendOnlyTest)
{
    LayerImageColor layer(1);
    ParameterMap changed = layer.m_parameters;
    EXPECT_FALSE(layer.fullProcess(changed));  // nothing changed
    changed["opacity"] = 0.9f;
    changed["blend_mode"] = std::string("screen");
    changed["smooth_mask"] = true;
    EXPECT_FALSE(layer.fullProcess(changed));
    // A new colour, a new name, a visibility change or an unknown key gives true.
    changed["color"] = nk::math::vec4<float>(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(layer.fullProcess(changed));

    ParameterMap renamed = layer.m_parameters;
    renamed["name"] = std::string("Sky");
    EXPECT_TRUE(layer.fullProcess(renamed));
    ParameterMap hidden = layer.m_parameters;
    hidden["visible"] = false;
    EXPECT_TRUE(layer.fullProcess(hidden));
    ParameterMap unknown = layer.m_parameters;
    unknown["no_such_key"] = 1;
    EXPECT_TRUE(layer.fullProcess(unknown));
    ParameterMap fewer = layer.m_parameters;
    fewer.erase("color");
    // Keys are taken from the candidate map, so a key it lacks is not compared. A key the layer's
    // own map lacks counts as a change.
    EXPECT_FALSE(layer.fullProcess(fewer));  // a missing key is not noticed
    LayerImageColor bare(2);
    bare.m_parameters.erase("color");
    EXPECT_TRUE(bare.fullProcess(layer.m_parameters));  // a key the current map lacks
}

TEST(LayerImage, CombineChannelPairs)
{
    // A white colour layer; here only the images passed to combineImage matter.
    auto layer = colourLayer(1, 1, 1);
    // RGBA layer over RGB: alpha variant, the working image stays RGB.
    {
        std::shared_ptr<Image> work = solid(2, 2, 3, {0, 100, 200});
        std::shared_ptr<Image> top = solid(2, 2, 4, {255, 255, 255, 128});
        ASSERT_EQ(layer->combineImage(work, top, "normal", 1.0f), 1);
        EXPECT_EQ(work->m_iChannels, 3);
        // Alpha 128 gives a = 128 / 255 = 0.502. Green 100 + 155 * 0.502 = 177.8 and blue 200 + 55
        // * 0.502 = 227.6 are cut to 177 and 227, and red 0 + 255 * 0.502 gives 128.
        EXPECT_EQ(pixelAt(*work, 1, 1), (Bytes{128, 177, 227}));
    }
    // RGB layer over RGBA: plain functor, alpha bytes untouched.
    {
        std::shared_ptr<Image> work = solid(2, 2, 4, {0, 100, 200, 33});
        std::shared_ptr<Image> top = solid(2, 2, 3, {255, 0, 0});
        ASSERT_EQ(layer->combineImage(work, top, "add", 0.5f), 1);
        // With add at 0.5, red 0 + 255 * 0.5 = 127.5 is cut to 127. The zero green and blue add
        // nothing.
        EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{127, 100, 200, 33}));
    }
    // Both RGBA: colours by alpha, then the alpha merge.
    {
        std::shared_ptr<Image> work = solid(2, 2, 4, {0, 0, 0, 100});
        std::shared_ptr<Image> top = solid(2, 2, 4, {200, 200, 200, 200});
        ASSERT_EQ(layer->combineImage(work, top, "normal", 0.5f), 1);
        // a = 200 / 255 * 0.5 = 0.392; 200 * 0.392 = 78.4; alpha (100 + 200) * 0.5 + 50 = 200.
        EXPECT_EQ(pixelAt(*work, 1, 0), (Bytes{78, 78, 78, 200}));
    }
}

TEST(LayerImage, CombineFailures)
{
    auto layer = colourLayer(1, 1, 1);
    // Failures return 2 with a message and leave the working image as it was.
    std::shared_ptr<Image> work = solid(2, 2, 3, {1, 2, 3});
    std::shared_ptr<Image> none;
    EXPECT_EQ(layer->combineImage(work, none, "normal", 1.0f), 2);
    EXPECT_EQ(layer->m_error, "Invalid image");
    std::shared_ptr<Image> empty = std::make_shared<Image>();
    EXPECT_EQ(layer->combineImage(empty, work, "normal", 1.0f), 2);
    EXPECT_EQ(layer->m_error, "Invalid image");

    // Mode names are matched exactly: an empty name, a capitalised one and an unknown one are all
    // refused.
    for (const char* mode : {"", "Normal", "dissolve"}) {
        std::shared_ptr<Image> top = solid(2, 2, 3, {200, 200, 200});
        EXPECT_EQ(layer->combineImage(work, top, mode, 1.0f), 2);
        EXPECT_NE(layer->m_error, "") << mode;
        EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{1, 2, 3}));
    }

    // A picture of another size would be read past its end.
    std::shared_ptr<Image> small = solid(1, 2, 3, {200, 200, 200});
    // A 1 x 2 layer image over a 2 x 2 working image is refused before any blending.
    EXPECT_EQ(layer->combineImage(work, small, "normal", 1.0f), 2);
    EXPECT_NE(layer->m_error, "");
    EXPECT_EQ(pixelAt(*work, 1, 1), (Bytes{1, 2, 3}));
}

TEST(LayerImage, OpacityFallsBackToHalf)
{
    auto layer = colourLayer(1, 1, 1);
    // Without an opacity key the blend uses 0.5: 200 * 0.5 = 100 over black.
    layer->m_parameters.erase("opacity");
    std::shared_ptr<Image> work = solid(2, 2, 3, {0, 0, 0});
    std::shared_ptr<Image> top = solid(2, 2, 3, {200, 200, 200});
    ASSERT_EQ(layer->combineImage(work, top), 1);
    EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{100, 100, 100}));
}

TEST(LayerImage, ChildrenShapeTheLayerImageInOrder)
{
    // White at opacity 1 over black, shaped by a linear mask: transparent in the
    // bottom half, opaque from 0.2 heights above the centre.
    auto layer = colourLayer(1, 1, 1);
    auto linear = std::make_shared<LayerMaskLinear>(2);
    layer->addChild(linear);
    std::shared_ptr<Image> work = solid(10, 10, 3, {0, 0, 0});
    // process builds the colour picture, lets the children shape it in order, then blends it.
    ASSERT_EQ(layer->process(work, 0), 1) << layer->m_error;
    EXPECT_EQ(work->m_iChannels, 3);
    // Image rows count from the bottom, so row 2 lies in the lower, transparent half and row 9
    // near the top.
    EXPECT_EQ(pixelAt(*work, 4, 2), (Bytes{0, 0, 0}));
    EXPECT_EQ(pixelAt(*work, 4, 9), (Bytes{255, 255, 255}));
    // At the mask's centre m = 0.5, and 255 * 0.5 = 127.5 is cut to 127.
    EXPECT_EQ(pixelAt(*work, 4, 6)[0], 127);  // m = 0.5

    // A second child "add"s 255 * m of a radial mask: the order matters.
    auto radial = std::make_shared<LayerMaskRadial>(3);
    // start_r and end_r of 0 make the radial mask 1 everywhere except the centre. Adding it turns
    // the lower half back to white.
    radial->m_parameters["operation"] = std::string("add");
    radial->m_parameters["start_r"] = 0.0f;
    radial->m_parameters["end_r"] = 0.0f;  // m = 1 everywhere but the centre
    layer->addChild(radial);
    work = solid(10, 10, 3, {0, 0, 0});
    ASSERT_EQ(layer->process(work, 0), 1);
    EXPECT_EQ(pixelAt(*work, 4, 2), (Bytes{255, 255, 255}));
    EXPECT_EQ(pixelAt(*work, 5, 5), (Bytes{0, 0, 0}));  // the centre: linear 0, radial 0

    // An invisible child is skipped.
    radial->m_parameters["visible"] = false;
    work = solid(10, 10, 3, {0, 0, 0});
    ASSERT_EQ(layer->process(work, 0), 1);
    EXPECT_EQ(pixelAt(*work, 4, 2), (Bytes{0, 0, 0}));

    // A failing child stops the combination with its message.
    auto broken = std::make_shared<LayerMaskImage>(4);
    layer->addChild(broken);
    work = solid(10, 10, 3, {9, 9, 9});
    EXPECT_EQ(layer->process(work, 0), 2);
    EXPECT_EQ(layer->m_error, "No image specified");
    EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{9, 9, 9}));
}

TEST(ColourLayer, ColourBytes)
{
    struct Case {
        float r, g, b;
        Bytes expected;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, {127, 127, 127}},
        {1.5f, -0.2f, 1.0f, {255, 0, 255}},
    };
    // 0.5 becomes 127, cut down from 127.5. 1.5 and -0.2 are clamped to 255 and 0.
    for (const Case& c : cases) {
        auto layer = colourLayer(c.r, c.g, c.b);
        // The colour's fourth component is 0, yet the result is opaque.
        layer->m_parameters["color"] = nk::math::vec4<float>(c.r, c.g, c.b, 0.0f);  // fourth unused
        std::shared_ptr<Image> work = solid(3, 3, 3, {1, 2, 3});
        ASSERT_EQ(layer->process(work, 0), 1);
        EXPECT_EQ(pixelAt(*work, 2, 2), c.expected);
    }
}

TEST(ColourLayer, EmptyWorkingImageIsCapturedFirst)
{
    // The view supplies a 6 x 4 picture when the layer gets no working image.
    testsupport::HostViewInUse view(std::make_shared<testsupport::FixedView>(6, 4, 50));
    auto layer = colourLayer(1, 1, 1, "normal", 0.5f);
    std::shared_ptr<Image> work;
    // With a null working image, process captures the view first and then blends half white over
    // it; 152.5 is cut to 152.
    ASSERT_EQ(layer->process(work, 0), 1) << layer->m_error;
    ASSERT_TRUE(work);
    EXPECT_EQ(work->m_iWidth, 6);
    EXPECT_EQ(work->m_iHeight, 4);
    EXPECT_EQ(pixelAt(*work, 5, 3), (Bytes{152, 152, 152}));  // 127.5 + 25
}

TEST(ColourLayer, DepthAsMask)
{
    // Bottom row drawn, top row background.
    std::vector<float> depth = {0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};
    auto layer = colourLayer(1, 1, 1);
    layer->m_parameters["depth_as_mask"] = true;
    // The viewport size matches the depth buffer, 3 x 2.
    layer->setCustomViewportSize(3, 2);
    layer->setViewportDepth(nullptr, depth.data(), 1.0f, 10.0f);
    std::shared_ptr<Image> work = solid(3, 2, 3, {0, 0, 0});
    ASSERT_EQ(layer->process(work, 0), 1) << layer->m_error;
    EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{255, 255, 255}));
    EXPECT_EQ(pixelAt(*work, 0, 1), (Bytes{0, 0, 0}));

    // Inverted, background pixels take the colour. The probes show a pixel taking a neighbour's
    // sample, except in the last column.
    layer->m_parameters["invert_mask"] = true;
    work = solid(3, 2, 3, {0, 0, 0});
    ASSERT_EQ(layer->process(work, 0), 1);
    EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{255, 255, 255}));  // a background neighbour above
    EXPECT_EQ(pixelAt(*work, 2, 0), (Bytes{0, 0, 0}));        // last column: its own sample
    EXPECT_EQ(pixelAt(*work, 1, 1), (Bytes{255, 255, 255}));

    // A depth buffer of another size than the working image is refused.
    work = solid(4, 4, 3, {0, 0, 0});
    // A 4 x 4 working image against the 3 x 2 viewport fails and stays black.
    EXPECT_EQ(layer->process(work, 0), 2);
    EXPECT_NE(layer->m_error, "");
    EXPECT_EQ(pixelAt(*work, 3, 3), (Bytes{0, 0, 0}));
}

TEST(FileLayer, MessagesForMissingPictures)
{
    LayerImageFile layer(1);
    std::shared_ptr<Image> work = solid(2, 2, 3, {1, 1, 1});
    // No file name gives one message, and a name that cannot be loaded gives another with the name
    // quoted. Neither case touches the working image.
    EXPECT_EQ(layer.process(work, 0), 2);
    EXPECT_EQ(layer.m_error, "No image specified");
    layer.m_parameters["file_name"] = std::string("missing-7319.png");
    EXPECT_EQ(layer.process(work, 0), 2);
    EXPECT_EQ(layer.m_error, "Unable to load image \"missing-7319.png\"");
    EXPECT_EQ(pixelAt(*work, 0, 0), (Bytes{1, 1, 1}));
}

TEST(FileLayer, ProportionAndScaling)
{
    testsupport::TempFolder folder("filelayer");
    // 200 x 100: left half red, right half blue.
    const std::string wide = folder.file("wide.png");
    // writePng takes a per-pixel callback that returns RGB bytes.
    ASSERT_TRUE(testsupport::writePng(wide, 200, 100, [](int x, int) {
        return x < 100 ? Bytes{255, 0, 0} : Bytes{0, 0, 255};
    }));
    // 100 x 200: top half green, bottom half white.
    const std::string tall = folder.file("tall.png");
    ASSERT_TRUE(testsupport::writePng(tall, 100, 200, [](int, int y) {
        return y < 100 ? Bytes{0, 255, 0} : Bytes{255, 255, 255};
    }));
    // Exactly the working size: a gradient that survives only unscaled.
    const std::string exact = folder.file("exact.png");
    ASSERT_TRUE(testsupport::writePng(exact, 100, 100, [](int x, int y) {
        return Bytes{static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7};
    }));

    LayerImageFile layer(1);
    // Full opacity, so each probed pixel is exactly the picture's colour.
    layer.m_parameters["opacity"] = 1.0f;
    layer.m_parameters["preserve_proportion"] = true;
    // Runs the layer with the given file on a fresh 100 x 100 black working image.
    auto run = [&](const std::string& file) {
        layer.m_parameters["file_name"] = file;
        std::shared_ptr<Image> work = solid(100, 100, 3, {0, 0, 0});
        EXPECT_EQ(layer.process(work, 0), 1) << layer.m_error;
        return work;
    };
    // With proportion kept, a 100 x 100 part of the picture is used rather than the whole picture
    // squeezed.
    auto w = run(wide);  // the left square: all red
    EXPECT_EQ(pixelAt(*w, 99, 50), (Bytes{255, 0, 0}));
    auto t = run(tall);  // the bottom 100 rows: all white
    EXPECT_EQ(pixelAt(*t, 50, 99), (Bytes{255, 255, 255}));

    // Without kept proportion, the whole picture is scaled to 100 x 100.
    layer.m_parameters["preserve_proportion"] = false;
    w = run(wide);  // squeezed whole: red left, blue right
    EXPECT_EQ(pixelAt(*w, 10, 50), (Bytes{255, 0, 0}));
    EXPECT_EQ(pixelAt(*w, 90, 50), (Bytes{0, 0, 255}));
    // Rows count from the bottom, so the tall file's green top half ends up at y 95 and its white
    // bottom half at y 5.
    t = run(tall);  // top green (last rows), bottom white
    EXPECT_EQ(pixelAt(*t, 50, 95), (Bytes{0, 255, 0}));
    EXPECT_EQ(pixelAt(*t, 50, 5), (Bytes{255, 255, 255}));

    // A picture of exactly the working size is copied unscaled, and its pixel (x, row from top)
    // holds x and that row. At x 37 and image row 99 - 61 = 38, it reads 37, 61, 7.
    auto e = run(exact);
    EXPECT_EQ(pixelAt(*e, 37, 99 - 61), (Bytes{37, 61, 7}));  // the file's row 61 from the top
}

// A grey picture file is kept one byte a pixel: blended (scaled up, down or
// not, cut to the view's aspect or not, under a depth mask or not, large
// enough for the table blend or not) and as an image mask, it gives the
// bytes of the same picture saved as RGB.
TEST(FileLayer, GreyPicturesGiveTheBytesOfTheirRgbFiles)
{
    testsupport::TempFolder folder("filelayer-grey");
    wxImage picture(61, 37, false);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 61; ++x) {
            const auto v = static_cast<unsigned char>((x * 37 + y * 101) ^ (x * y));
            picture.SetRGB(x, y, v, v, v);
        }
    const std::string grey = folder.file("grey.png"), rgb = folder.file("rgb.png");
    // The picture is saved as a one-channel grey PNG, then read back through wx and saved as RGB,
    // so both files decode to the same pixels.
    picture.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(grey.c_str()), wxBITMAP_TYPE_PNG));
    wxImage asRead;  // the grey file as wx reads it, saved as RGB
    ASSERT_TRUE(asRead.LoadFile(wxString::FromUTF8(grey.c_str()), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(asRead.SaveFile(wxString::FromUTF8(rgb.c_str()), wxBITMAP_TYPE_PNG));

    // A fixed noise working image: byte i is i times a constant, shifted right by 11.
    auto noise = [](int w, int h, int channels) {
        auto image = std::make_shared<Image>(w, h, channels);
        for (size_t i = 0; i < static_cast<size_t>(w) * h * channels; ++i)
            image->m_pData[i] = static_cast<unsigned char>(i * 2654435761u >> 11);
        return image;
    };
    // 150 x 90 scales the 61 x 37 picture up, 30 x 20 scales it down, and 61 x 37 leaves it
    // unscaled. 320 x 300 is large enough for the table blend.
    for (auto size : {std::pair<int, int>{150, 90}, {30, 20}, {61, 37}, {320, 300}}) {
        const int w = size.first, h = size.second;
        std::vector<float> depth(static_cast<size_t>(w) * h);
        // Depth is 0.5 on three of every seven pixels and 1.0 elsewhere, so the depth mask is
        // patchy.
        for (size_t i = 0; i < depth.size(); ++i) depth[i] = i % 7 < 3 ? 0.5f : 1.0f;
        for (bool crop : {false, true})
            for (bool masked : {false, true})
                for (const char* mode : {"normal", "multiply"}) {
                    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (crop ? " cropped" : "") +
                                 (masked ? " masked " : " ") + mode);
                    auto run = [&](const std::string& file) {
                        // PictureCache is emptied before each run, so neither run starts from
                        // pictures the other left there.
                        PictureCache::clear();
                        LayerImageFile layer(1);
                        layer.m_parameters["file_name"] = file;
                        layer.m_parameters["opacity"] = 0.6f;
                        layer.m_parameters["blend_mode"] = std::string(mode);
                        // crop maps to preserve_proportion and masked maps to depth_as_mask.
                        layer.m_parameters["preserve_proportion"] = crop;
                        layer.m_parameters["depth_as_mask"] = masked;
                        layer.setCustomViewportSize(w, h);
                        layer.setViewportDepth(nullptr, depth.data(), 1.0f, 10.0f);
                        std::shared_ptr<Image> work = noise(w, h, 3);
                        EXPECT_EQ(layer.process(work, 0), 1) << layer.m_error;
                        return Bytes(work->m_pData, work->m_pData + static_cast<size_t>(w) * h * 3);
                    };
                    // The grey file must blend to the same bytes as its RGB copy.
                    EXPECT_EQ(run(grey), run(rgb));
                }
        // The same check for an image mask on an RGBA working image, comparing all four channels.
        auto maskRun = [&](const std::string& file) {
            PictureCache::clear();
            LayerMaskImage mask(2);
            mask.m_parameters["file_name"] = file;
            std::shared_ptr<Image> work = noise(w, h, 4);
            EXPECT_EQ(mask.process(work, 0), 1) << mask.m_error;
            return Bytes(work->m_pData, work->m_pData + static_cast<size_t>(w) * h * 4);
        };
        EXPECT_EQ(maskRun(grey), maskRun(rgb)) << w << "x" << h;
    }
    // Leaves the cache empty for later tests.
    PictureCache::clear();
}

TEST(FileLayer, RelativeNameIsFoundBesideTheModel)
{
    testsupport::TempFolder folder("filelayer-model");
    ASSERT_TRUE(testsupport::writePng(folder.file("paper.png"), 4, 4, [](int, int) { return Bytes{10, 20, 30}; }));
    auto view = std::make_shared<testsupport::FixedView>(4, 4, 0);
    // The view's model folder is the temporary folder, and the layer gets only the bare name.
    view->m_modelFolder = folder.path().string();
    testsupport::HostViewInUse viewInUse(view);
    LayerImageFile layer(1);
    layer.m_parameters["file_name"] = std::string("paper.png");
    layer.m_parameters["opacity"] = 1.0f;
    std::shared_ptr<Image> work = solid(4, 4, 3, {0, 0, 0});
    EXPECT_EQ(layer.process(work, 0), 1) << layer.m_error;
    EXPECT_EQ(pixelAt(*work, 1, 1), (Bytes{10, 20, 30}));
}

// For multiply, 200 * 100 / 255 = 78.4 gives 78 and 10 * 250 / 255 = 9.8 gives 9. Subtract takes
// the layer from the working byte, clamped at 0. Difference gives |200 - 100|, |100 - 200| and |10
// - 250|. Screen red is 255 - 55 * 155 / 255 = 221.6, cut to 221.
TEST(LayerImage, EveryModeNameSelectsItsBlend)
{
    // Working (200, 100, 10) under layer (100, 200, 250) at opacity 1.
    struct Case {
        const char* mode;
        Bytes expected;
    } cases[] = {
        {"normal", {100, 200, 250}}, {"overlay", {188, 156, 19}},    {"multiply", {78, 78, 9}},
        {"add", {255, 255, 255}},    {"subtract", {100, 0, 0}},      {"difference", {100, 100, 240}},
        {"hard_light", {156, 188, 245}}, {"screen", {221, 221, 250}}, {"color_burn", {114, 57, 5}},
    };
    auto layer = colourLayer(1, 1, 1);
    for (const Case& c : cases) {
        for (int alpha : {0, 255}) {  // plain layer image, then an opaque RGBA one
            std::shared_ptr<Image> work = solid(1, 1, 3, {200, 100, 10});
            std::shared_ptr<Image> top = alpha ? solid(1, 1, 4, {100, 200, 250, 255}) : solid(1, 1, 3, {100, 200, 250});
            ASSERT_EQ(layer->combineImage(work, top, c.mode, 1.0f), 1) << c.mode;
            EXPECT_EQ(pixelAt(*work, 0, 0), c.expected) << c.mode << (alpha ? " alpha" : " plain");
        }
    }
}

namespace {

// The per-pixel arithmetic of a mode's plain form, run directly.
template <class Mode>
void arithmeticBlend(Image& working, const Image& layer, float opacity)
{
    // Runs FilterFunctorBlend over the whole image with the opacity and its complement, through
    // one doWork(1) call. The table blends must equal these bytes.
    Filter<FilterFunctorBlend<Mode>> pass(working.m_iWidth, working.m_iHeight,
                                          FilterFunctorBlend<Mode>(working.m_pData, working.m_iChannels,
                                                                   layer.m_pData, layer.m_iChannels, opacity,
                                                                   1.0f - opacity, 3));
    pass.doWork(1);
}

// The same for the alpha form (an RGBA layer image).
template <class Mode>
void arithmeticAlphaBlend(Image& working, const Image& layer, float opacity)
{
    // The alpha form gets the opacity but no layer channel count and no complement.
    Filter<FilterFunctorBlendAlpha<Mode>> pass(
        working.m_iWidth, working.m_iHeight,
        FilterFunctorBlendAlpha<Mode>(working.m_pData, working.m_iChannels, layer.m_pData, opacity, 3));
    pass.doWork(1);
}

using ArithmeticBlend = void (*)(Image&, const Image&, float);
// A mode name paired with its plain and alpha arithmetic.
struct ModeBlends {
    const char* mode;
    ArithmeticBlend plain, alpha;
};
// Pairs a mode name with both template functions instantiated for blend::Mode.
#define MODE_BLENDS(name, Mode) {name, arithmeticBlend<blend::Mode>, arithmeticAlphaBlend<blend::Mode>}

// Every working and layer byte pair, twice over: big enough for the tables.
std::shared_ptr<Image> everyPair(bool layerSide)
{
    // On the working side, byte (x + 40c) & 255 runs through all 256 values along each row. On the
    // layer side, (y + 85c) & 255 runs through all 256 values over 256 rows, twice in 512. Every
    // pair therefore appears twice per channel, in 256 x 512 x 3 = 393216 bytes.
    auto image = std::make_shared<Image>(256, 512, 3);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                image->m_pData[(y * 256 + x) * 3 + c] =
                    static_cast<unsigned char>(layerSide ? (y + 85 * c) & 255 : (x + 40 * c) & 255);
    return image;
}

}  // namespace

// Large pictures blend through a table of every byte pair, and the colour
// layer through a table per channel (and mask byte): the bytes stay those of
// the arithmetic.
TEST(LayerImage, TableBlendsGiveTheArithmeticBytes)
{
    const ModeBlends modes[] = {
        MODE_BLENDS("normal", Normal),         MODE_BLENDS("overlay", Overlay), MODE_BLENDS("multiply", Multiply),
        MODE_BLENDS("add", Add),               MODE_BLENDS("subtract", Subtract),
        MODE_BLENDS("difference", Difference), MODE_BLENDS("hard_light", HardLight),
        MODE_BLENDS("screen", Screen),         MODE_BLENDS("color_burn", ColorBurn),
    };
    // Every alpha byte, each over many working bytes.
    std::vector<unsigned char> mask(256 * 512);
    // Mask byte i is (7i + i / 256) modulo 256, so alpha varies along each row and shifts from row
    // to row.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<unsigned char>(i * 7 + i / 256);
    for (const auto& mode : modes) {
        for (float opacity : {1.0f, 0.3f}) {
            SCOPED_TRACE(std::string(mode.mode) + " " + std::to_string(opacity));
            // A fresh layer for each mode and opacity, so the mask child added below belongs to
            // this iteration only.
            auto layer = colourLayer(0.2f, 0.6f, 1.0f, mode.mode, opacity);
            std::shared_ptr<Image> top = everyPair(true);
            std::shared_ptr<Image> work = everyPair(false);
            Image expected(*work);
            // The reference is the plain arithmetic run on a copy.
            mode.plain(expected, *top, opacity);
            // Without a mode or opacity argument, combineImage uses the layer's own values, which
            // are set just above.
            ASSERT_EQ(layer->combineImage(work, top), 1);
            EXPECT_EQ(Bytes(work->m_pData, work->m_pData + 256 * 512 * 3),
                      Bytes(expected.m_pData, expected.m_pData + 256 * 512 * 3));

            work = everyPair(false);
            Image colour(*work);
            // An opaque picture of the same colour, made without a mask. process must match a
            // plain blend of it.
            const Image plain(256, 512, nk::math::vec4<float>(0.2f, 0.6f, 1.0f, 1.0f), nullptr);
            mode.plain(colour, plain, opacity);
            ASSERT_EQ(layer->process(work, 0), 1);
            EXPECT_EQ(Bytes(work->m_pData, work->m_pData + 256 * 512 * 3),
                      Bytes(colour.m_pData, colour.m_pData + 256 * 512 * 3));

            // A mask as the colour picture's alpha (the depth as mask).
            work = everyPair(false);
            Image masked(*work);
            // The same colour with the mask bytes as alpha, blended by the alpha arithmetic.
            // combineColour gets the colour bytes and the mask separately.
            const Image rgba(256, 512, nk::math::vec4<float>(0.2f, 0.6f, 1.0f, 1.0f), mask.data());
            mode.alpha(masked, rgba, opacity);
            ASSERT_EQ(layer->combineColour(work, plain.m_pData, mask.data()), 1);
            EXPECT_EQ(Bytes(work->m_pData, work->m_pData + 256 * 512 * 3),
                      Bytes(masked.m_pData, masked.m_pData + 256 * 512 * 3));

            // Mask children shape that alpha first (the picture made, then blended).
            auto linear = std::make_shared<LayerMaskLinear>(2);
            linear->m_parameters["center_y"] = 0.6f;
            linear->m_parameters["angle"] = 150.0f;
            layer->addChild(linear);
            work = everyPair(false);
            Image shaped(*work);
            // The linear mask runs on a copy of the masked picture, then the alpha arithmetic
            // blends the result.
            std::shared_ptr<Image> picture = std::make_shared<Image>(rgba);
            ASSERT_EQ(linear->process(picture, 0), 1);
            mode.alpha(shaped, *picture, opacity);
            // combineColour reads alpha from the shaped RGBA picture, starting at byte 3 with a
            // stride of 4.
            ASSERT_EQ(layer->combineColour(work, plain.m_pData, picture->m_pData + 3, 4), 1);
            EXPECT_EQ(Bytes(work->m_pData, work->m_pData + 256 * 512 * 3),
                      Bytes(shaped.m_pData, shaped.m_pData + 256 * 512 * 3));
            // The same through the layer, without a depth mask (alpha 255 under the mask).
            work = everyPair(false);
            Image unmasked(*work);
            // Without a depth mask, the picture's alpha is 255 before the linear child shapes it.
            // process must reach the same bytes through its child.
            picture = std::make_shared<Image>(256, 512, nk::math::vec4<float>(0.2f, 0.6f, 1.0f, 1.0f), nullptr);
            ASSERT_EQ(linear->process(picture, 0), 1);
            mode.alpha(unmasked, *picture, opacity);
            ASSERT_EQ(layer->process(work, 0), 1) << layer->m_error;
            EXPECT_EQ(Bytes(work->m_pData, work->m_pData + 256 * 512 * 3),
                      Bytes(unmasked.m_pData, unmasked.m_pData + 256 * 512 * 3));
        }
    }
}
