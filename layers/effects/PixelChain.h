#pragma once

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
    // One pass of the chain over the image; the chain is empty afterwards.
    void applyTo(Image& image);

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

    std::vector<Step> m_steps;
};

// In-place pass of a chain, a whole row per call.
class FilterFunctorPixelChain : public FilterFunctor {
public:
    FilterFunctorPixelChain(unsigned char* pixels, int channels, const PixelChain& chain);
    void setSize(int width, int height) override;
    void operator()(int x, int y, int index);

    const PixelChain* m_pChain;
};

}  // namespace inkwave
