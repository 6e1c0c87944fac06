#pragma once

#include <memory>
#include <vector>

#include "engine/FilterFunctor.h"
#include "engine/Image.h"

namespace inkwave {

class Layer;

// Adjustments whose result for a pixel depends on that pixel alone (HSV
// shifts, a byte table per colour channel), kept in order and applied a row
// at a time: several of them then cost one pass over the picture, or none
// when a blend applies them to the layer rows it reads. Tables that follow
// each other are composed into one. Same bytes as the layers' own passes.
class PixelChain {
public:
    // Takes `child`, a visible child about to run on `image`, into the chain
    // when its change of each pixel is known now: HSV and gamma/exposure
    // always, brightness/contrast only first in a chain (its tables follow
    // the means of the image as it stands, read here). False: the caller
    // applies the chain, then runs the child itself.
    bool absorb(const Layer& child, Image& image);
    bool empty() const { return m_steps.empty(); }
    // The chain over `count` pixels of `channels` bytes, in place.
    void applyRow(unsigned char* row, int count, int channels) const;
    // The chain over a row of `in`, written to `out` with outChannels bytes
    // a pixel: from three or four to one keeps the first byte, from one to
    // three repeats it. `scratch` is the caller's, for a change of channels.
    void applyRow(const unsigned char* in, int inChannels, unsigned char* out, int outChannels, int count,
                  std::vector<unsigned char>& scratch) const;
    // One pass of the chain over the image; the chain is empty afterwards.
    void applyTo(Image& image);

    // Makes `image` ready for `child`, which the chain did not take, with
    // the chain applied and emptied. When the chain leaves every pixel grey
    // (three equal colour bytes) and the child is a blur, which treats the
    // channels alike, `image` becomes a grey plane (one byte a pixel for
    // the three) and stays one while blurs and tables follow: a third of
    // the bytes to work. Any other child gets the three channels back.
    void prepareFor(const Layer& child, std::shared_ptr<Image>& image);
    // Whether the layer image is such a plane: a blend reads each byte as three.
    bool greyPlane() const { return m_greyPlane; }

private:
    enum class Kind {
        Tables,  // each colour byte through its channel's table
        Hsv,     // the HSV shift
        Grey,    // each colour byte: its channel's table at the pixel's largest colour byte
    };
    struct Step {
        Kind kind = Kind::Tables;
        int h = 0, s = 0, v = 0;
        int colourChannels = 0;
        unsigned char tables[3][256];
    };
    void addTables(const unsigned char (*tables)[256], int colourChannels);
    // Whether every pixel leaves the chain with three equal colour bytes.
    bool makesGrey() const;
    // `image` replaced by the chain's result with `channels` bytes a pixel.
    void applyInto(std::shared_ptr<Image>& image, int channels);

    std::vector<Step> m_steps;
    bool m_greyPlane = false;
};

// In-place pass of a chain, a whole row per call.
class FilterFunctorPixelChain : public FilterFunctor {
public:
    FilterFunctorPixelChain(unsigned char* pixels, int channels, const PixelChain& chain);
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    const PixelChain* m_pChain;
};

// A pass of a chain from one picture into another of the same size with
// another channel count (PixelChain::applyRow), a whole row per call.
class FilterFunctorPixelChainInto : public FilterFunctor {
public:
    FilterFunctorPixelChainInto(const Image& in, Image& out, const PixelChain& chain);
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    const PixelChain* m_pChain;
    std::vector<unsigned char> m_scratch;  // this band's row
};

}  // namespace inkwave
