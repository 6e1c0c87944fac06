// Children of an image layer run as one chain of per-pixel steps
// (combineTransient) give the working image the bytes of running them one by
// one (combineImage): each child kind alone and together, around masks and
// other children, every blend mode, both blend paths, RGB and RGBA working
// images, one thread and several.

#include <gtest/gtest.h>

#include <any>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FilterWorkerPool.h"
#include "engine/Image.h"
#include "layers/effects/LayerBlur.h"
#include "layers/effects/LayerBrightnessContrast.h"
#include "layers/effects/LayerGammaExposure.h"
#include "layers/effects/LayerHSV.h"
#include "layers/effects/PixelChain.h"
#include "layers/images/LayerImageColor.h"
#include "layers/masks/LayerMaskLinear.h"

using namespace inkwave;
using Bytes = std::vector<unsigned char>;

namespace {

// Flat areas, gradients, grey and saturated pixels, noise.
std::shared_ptr<Image> picture(int w, int h, int channels, unsigned seed)
{
    // Allocates a w x h picture with interleaved channels and fills it from the seed, so equal
    // arguments always give equal bytes. The seed advances once per pixel, whether or not that
    // pixel uses it.
    auto image = std::make_shared<Image>(w, h, channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so this multiply-and-add step is defined for
            // every seed.
            seed = seed * 1103515245u + 12345u;
            // Pixel (x, y) starts (y * w + x) * channels bytes in. Casting y to size_t keeps the
            // product out of int range on large pictures.
            unsigned char* p = image->m_pData + (static_cast<size_t>(y) * w + x) * channels;
            // Blocks 13 wide and 7 high whose block sum is a multiple of 4 are flat: channel c
            // gets 40 + 70c, so 40, 110 and 180, and 250 for alpha.
            const bool flat = (x / 13 + y / 7) % 4 == 0;
            // Blocks 11 wide and 5 high whose sum leaves 1 modulo 5 are grey in their colour
            // channels. Alpha, channel 3, keeps its own value.
            const bool grey = (x / 11 + y / 5) % 5 == 1;
            for (int c = 0; c < channels; ++c) {
                // Noise channel c reads eight bits of the seed starting at bit 8 + 5c. Red uses
                // bits 8 to 15 and alpha uses bits 23 to 30.
                const int v = flat ? 40 + 70 * c : static_cast<int>((seed >> (8 + 5 * c)) & 255);
                // Red is written first, so the green and blue of a grey pixel copy the byte
                // already chosen. A pixel that is both flat and grey becomes 40, 40, 40.
                p[c] = static_cast<unsigned char>(grey && c > 0 && c < 3 ? p[0] : v);
            }
        }
    return image;
}

// A number stored in the type of the layer's own default.
void set(Layer& layer, const char* key, double value)
{
    // operator[] inserts an empty std::any when the key is missing. Its type is then void, and the
    // value is stored as a double. Otherwise the slot keeps the default's type, int or float, and
    // the number is converted to it: 20.0 becomes int 20.
    std::any& slot = layer.m_parameters[key];
    if (slot.type() == typeid(int))
        slot = static_cast<int>(value);
    else if (slot.type() == typeid(float))
        slot = static_cast<float>(value);
    else
        slot = value;
}

// Each builder returns a fresh layer. In the cases, a saturation shift of -255 or lower makes
// pixels grey, which lets the chain keep one byte a pixel; -254 does not.
std::shared_ptr<Layer> hsv(double h, double s, double v)
{
    auto l = std::make_shared<LayerHSV>(10);
    set(*l, "h", h);
    set(*l, "s", s);
    set(*l, "v", v);
    return l;
}

std::shared_ptr<Layer> gamma(double g, double exposure)
{
    auto l = std::make_shared<LayerGammaExposure>(11);
    set(*l, "gamma", g);
    set(*l, "exposure", exposure);
    return l;
}

std::shared_ptr<Layer> contrast(double brightness, double c)
{
    auto l = std::make_shared<LayerBrightnessContrast>(12);
    set(*l, "brightness", brightness);
    set(*l, "contrast", c);
    return l;
}

// A blur with size 20 and weight 4. It is not a per-pixel step, so a chain has to stop before it.
std::shared_ptr<Layer> blur()
{
    auto l = std::make_shared<LayerBlur>(13);
    set(*l, "size", 20.0);
    set(*l, "weight", 4.0);
    return l;
}

// The mask's keys are assigned as float directly rather than through set. A mask is never absorbed
// into a chain.
std::shared_ptr<Layer> mask()
{
    auto l = std::make_shared<LayerMaskLinear>(14);
    l->m_parameters["center_y"] = 0.6f;
    l->m_parameters["angle"] = 150.0f;
    return l;
}

// Changes the same layer object and returns it. The invisible child still sits among the children,
// and both runs have to skip it alike.
std::shared_ptr<Layer> hidden(std::shared_ptr<Layer> l)
{
    l->m_parameters["visible"] = false;
    return l;
}

struct Case {
    const char* name;
    // Added to the colour layer in this order, and both runs must respect that order.
    std::vector<std::shared_ptr<Layer>> children;
    bool everyMode;  // else two modes at one opacity: the chain does not depend on the mode
    bool big;        // also on a picture big enough for the blend's table of byte pairs
};

std::vector<Case> cases()
{
    // The shared_ptrs built here are reused: the same child objects serve every size, mode,
    // opacity and thread count of a case.
    return {
        {"hsv", {hsv(20, -255, 10)}, false, false},
        {"gamma", {gamma(0.45, 1.3)}, false, false},
        {"contrast", {contrast(-12, 2.5)}, false, false},
        {"hsv gamma", {hsv(-40, 60, -5), gamma(1.7, 0.02)}, false, false},
        {"gamma gamma contrast", {gamma(0.8, 1.1), gamma(1.2, 0.6), contrast(8, 5)}, false, false},
        {"contrast hsv gamma", {contrast(0, 0.6), hsv(90, -30, 0), gamma(2.0, 1.0 / 255.0)}, true, true},
        {"pencil", {hsv(0, -255, 0), gamma(1.0, 1.3), blur(), contrast(0, 5), gamma(2.0, 1.0 / 255.0)}, false, true},
        {"mask first", {mask(), hsv(0, -255, 0), gamma(0.5, 2.0)}, true, false},
        {"mask between", {hsv(30, 0, 0), gamma(1.5, 0.1), mask(), contrast(10, 3), gamma(0.7, 1.5)}, false, true},
        {"hidden children", {hidden(gamma(2.0, 0.01)), hsv(0, 40, 0), hidden(mask()), contrast(0, 2)}, false, false},
        // A grey chain makes the blurs work one byte a pixel until another child needs three.
        {"grey blurred twice", {hsv(0, -300, 0), gamma(0.6, 9.0), blur(), gamma(1.4, 0.3), blur(), contrast(5, 3)},
         true, true},
        {"grey, blur, mask", {contrast(0, 3), hsv(17, -255, -20), blur(), mask(), gamma(2.0, 0.01)}, false, false},
        {"grey, blur, shift", {hsv(0, -255, 10), blur(), contrast(0, 2), hsv(40, 80, 0), gamma(0.5, 3.0)}, false,
         false},
        {"nearly grey, blur", {hsv(0, -254, 0), gamma(1.2, 0.7), blur(), contrast(0, 4)}, false, false},
        // Nothing to chain: every child runs as its own pass.
        {"blur and mask", {blur(), mask()}, false, false},
    };
}

// The nine blend names. Only everyMode cases on the small picture use all of them.
const char* const kModes[] = {"normal", "overlay",    "multiply", "add",       "subtract",
                              "difference", "hard_light", "screen", "color_burn"};
// The two modes used by the other small-picture cases.
const char* const kSomeModes[] = {"multiply", "color_burn"};

}  // namespace

TEST(ChainedChildren, SameBytesAsRunningEachChild)
{
    // 61 x 37: the per-pixel blend; 320 x 300: the table of byte pairs.
    const std::pair<int, int> sizes[] = {{61, 37}, {320, 300}};
    // Each case runs over both sizes, RGB and RGBA working images, and its modes and opacities.
    // One reference is compared against chained runs at two thread counts.
    for (const Case& c : cases()) {
        for (const auto& size : sizes) {
            for (int workingChannels : {3, 4}) {
                // The big picture takes the table path: one mode shows the chain there.
                const bool table = size.first * size.second * 3 >= (1 << 18);
                // The table path starts where w * h * 3 reaches 2^18 = 262144. 61 x 37 x 3 = 6771
                // stays per pixel, while 320 x 300 x 3 = 288000 takes the table. Only cases marked
                // big go there.
                if (table && !c.big) continue;
                // On the small picture, everyMode cases get all nine modes and the others get
                // multiply and color_burn. The table path gets multiply alone.
                const std::vector<const char*> modes =
                    c.everyMode && !table ? std::vector<const char*>(std::begin(kModes), std::end(kModes))
                    : table               ? std::vector<const char*>{"multiply"}
                                          : std::vector<const char*>(std::begin(kSomeModes), std::end(kSomeModes));
                for (const char* mode : modes) {
                    // everyMode cases also vary opacity between 0.35 and 1.0; the rest use 0.8.
                    for (float opacity : c.everyMode ? std::vector<float>{0.35f, 1.0f} : std::vector<float>{0.8f}) {
                        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size.first) + "x" +
                                     std::to_string(size.second) + ", working " + std::to_string(workingChannels) +
                                     ", " + mode + " " + std::to_string(opacity));
                        // A fresh colour layer each time, with its own mode and opacity and the
                        // case's shared children.
                        auto layer = std::make_shared<LayerImageColor>(1);
                        layer->m_parameters["blend_mode"] = std::string(mode);
                        layer->m_parameters["opacity"] = opacity;
                        for (const auto& child : c.children) layer->addChild(child);

                        const int w = size.first, h = size.second;
                        // The layer image is always RGB (seed 7) and the working image is RGB or
                        // RGBA (seed 99), so the two pictures differ byte for byte.
                        const std::shared_ptr<Image> top = picture(w, h, 3, 7);
                        const std::shared_ptr<Image> under = picture(w, h, workingChannels, 99);

                        // The reference runs single-threaded through combineImage, with each child
                        // as its own pass.
                        FilterWorkerPool::setThreadCount(1);
                        // Both images are copied because combineImage receives them as shared_ptrs
                        // and may change them. under and top stay the inputs for every chained
                        // run.
                        std::shared_ptr<Image> expected = std::make_shared<Image>(*under);
                        std::shared_ptr<Image> layerImage = std::make_shared<Image>(*top);
                        // 1 is the success code; 2 marks a failure in these tests, with m_error
                        // set.
                        ASSERT_EQ(layer->combineImage(expected, layerImage), 1) << layer->m_error;
                        // Only the working image's bytes are compared, so the count uses its
                        // channel count, 3 or 4.
                        const size_t bytes = static_cast<size_t>(w) * h * workingChannels;
                        const Bytes want(expected->m_pData, expected->m_pData + bytes);

                        // The chained run must match the reference at one thread and at four.
                        for (int threads : {1, 4}) {
                            FilterWorkerPool::setThreadCount(threads);
                            std::shared_ptr<Image> work = std::make_shared<Image>(*under);
                            layerImage = std::make_shared<Image>(*top);
                            ASSERT_EQ(layer->combineTransient(work, layerImage), 1) << layer->m_error;
                            // Whatever the chain does inside, such as using a one-byte grey plane,
                            // the working image comes back with its own channel count.
                            ASSERT_EQ(work->m_iChannels, workingChannels);
                            EXPECT_EQ(Bytes(work->m_pData, work->m_pData + bytes), want) << threads << " threads";
                        }
                        FilterWorkerPool::setThreadCount(0);
                    }
                }
            }
        }
    }
}

// absorb reports whether a child joined the chain. Blur and mask are refused. Brightness/contrast
// joins only an empty chain, and gamma and HSV can join after it.
TEST(ChainedChildren, ChainTakesOnlyPerPixelChildren)
{
    auto image = picture(50, 45, 3, 3);
    PixelChain chain;
    EXPECT_FALSE(chain.absorb(*blur(), *image));
    EXPECT_FALSE(chain.absorb(*mask(), *image));
    // Brightness/contrast reads the means of the picture as it stands: first in a chain only.
    EXPECT_TRUE(chain.absorb(*contrast(0, 2), *image));
    // Refused because the chain already holds a step, so the means this step would read are not
    // yet in the picture.
    EXPECT_FALSE(chain.absorb(*contrast(0, 2), *image));
    EXPECT_TRUE(chain.absorb(*gamma(2, 0.01), *image));
    EXPECT_TRUE(chain.absorb(*hsv(10, 0, 0), *image));
    EXPECT_FALSE(chain.empty());
    // applyTo writes the chained steps into the image and empties the chain. A brightness/contrast
    // is then first again and is accepted.
    chain.applyTo(*image);
    EXPECT_TRUE(chain.empty());
    EXPECT_TRUE(chain.absorb(*contrast(0, 2), *image));

    // Grey pixels before a blur: one byte a pixel, until a child needs three.
    std::shared_ptr<Image> picture = image;
    // A chain of grey steps meets a blur. prepareFor may replace the picture, through the
    // shared_ptr, with a one-channel plane.
    PixelChain grey;
    ASSERT_TRUE(grey.absorb(*hsv(0, -255, 0), *picture));
    grey.prepareFor(*blur(), picture);
    EXPECT_TRUE(grey.greyPlane());
    EXPECT_EQ(picture->m_iChannels, 1);
    // A hue shift is refused on the grey plane, while gamma still joins.
    EXPECT_FALSE(grey.absorb(*hsv(5, 0, 0), *picture));
    EXPECT_TRUE(grey.absorb(*gamma(2, 0.01), *picture));
    // Another blur keeps the plane. A mask makes prepareFor expand it back to three channels and
    // leave grey mode.
    grey.prepareFor(*blur(), picture);
    EXPECT_EQ(picture->m_iChannels, 1);
    grey.prepareFor(*mask(), picture);
    EXPECT_FALSE(grey.greyPlane());
    EXPECT_EQ(picture->m_iChannels, 3);
    // Not grey everywhere: the blur gets three channels.
    PixelChain colour;
    // The picture is RGB again here, and a shift one step short of full desaturation does not
    // qualify.
    ASSERT_TRUE(colour.absorb(*hsv(0, -254, 0), *picture));
    colour.prepareFor(*blur(), picture);
    EXPECT_FALSE(colour.greyPlane());
    EXPECT_EQ(picture->m_iChannels, 3);

    // An unusable picture is left to the child, which reports it.
    Image none;
    PixelChain other;
    // A default-constructed Image has no pixels to chain on.
    EXPECT_FALSE(other.absorb(*gamma(2, 0.01), none));
}

TEST(ChainedChildren, BadPictureOrModeLeavesTheWorkingImage)
{
    // An empty layer image and an unknown mode each give 2 and leave every working byte as it was.
    auto layer = std::make_shared<LayerImageColor>(1);
    layer->m_parameters["blend_mode"] = std::string("multiply");
    layer->addChild(gamma(0.5, 1.0));
    layer->addChild(mask());
    std::shared_ptr<Image> work = picture(40, 41, 3, 5);
    const Bytes before(work->m_pData, work->m_pData + 40 * 41 * 3);
    std::shared_ptr<Image> empty = std::make_shared<Image>();
    // With an empty layer image, the result is failure code 2 with a message.
    EXPECT_EQ(layer->combineTransient(work, empty), 2);
    EXPECT_FALSE(layer->m_error.empty());
    EXPECT_EQ(Bytes(work->m_pData, work->m_pData + 40 * 41 * 3), before);

    // With a valid picture, an unknown blend mode fails the same way, and the working image is
    // still untouched.
    layer->m_parameters["blend_mode"] = std::string("no such mode");
    std::shared_ptr<Image> top = picture(40, 41, 3, 6);
    EXPECT_EQ(layer->combineTransient(work, top), 2);
    EXPECT_EQ(Bytes(work->m_pData, work->m_pData + 40 * 41 * 3), before);
}

TEST(ChainedChildren, ShiftWithoutSaturationIsTheGreyOfTheLargestByte)
{
    // Every red and green byte with blues 51 apart: every largest byte, and
    // every mixture with it, for the shortcut the chain takes.
    auto all = std::make_shared<Image>(256 * 256, 6, 3);
    // A 65536 x 6 picture. Red is the low byte of x and green its high byte, so each row holds
    // every red-green pair. The six rows give blue 0, 51, 102, 153, 204 and 255.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 256 * 256; ++x) {
            unsigned char* p = all->m_pData + (static_cast<size_t>(y) * 256 * 256 + x) * 3;
            p[0] = static_cast<unsigned char>(x & 255);
            p[1] = static_cast<unsigned char>(x >> 8);
            p[2] = static_cast<unsigned char>(y * 51);
        }
    const size_t bytes = static_cast<size_t>(all->m_iWidth) * all->m_iHeight * 3;
    // Three shifts at -255 or below, plus -254, which falls outside that shortcut and must still
    // match.
    const int shifts[][3] = {{0, -255, 0}, {140, -255, -60}, {-30, -400, 90}, {0, -254, 0}};
    for (const auto& shift : shifts) {
        SCOPED_TRACE(std::to_string(shift[0]) + " " + std::to_string(shift[1]) + " " + std::to_string(shift[2]));
        std::shared_ptr<Layer> layer = hsv(shift[0], shift[1], shift[2]);
        std::shared_ptr<Image> expected = std::make_shared<Image>(*all);
        // The reference is the HSV layer's own process on a copy; ProcessDone is its success
        // result.
        ASSERT_EQ(layer->process(expected, 0), ProcessDone);
        Image chained(*all);
        PixelChain chain;
        // The same layer as a one-step chain on another copy must give identical bytes.
        ASSERT_TRUE(chain.absorb(*layer, chained));
        chain.applyTo(chained);
        ASSERT_TRUE(Bytes(chained.m_pData, chained.m_pData + bytes) == Bytes(expected->m_pData, expected->m_pData + bytes));
    }
}
