/*
 * Collects per-pixel adjustments from successive child layers as a list of steps and applies them
 * later in one row-by-row pass. absorb turns an HSV, gamma/exposure or brightness/contrast child
 * into a step, and consecutive byte tables are composed into one step. When absorb refuses a
 * child, prepareFor applies the pending steps to the image before that child runs. It does so
 * either in place (applyTo) or by rewriting the image with another channel count (applyInto): a
 * chain ending in grey becomes a one-byte plane before a blur, and a plane turns back into three
 * channels before any other child. Each of these empties the step list, and m_greyPlane records
 * which form the image has.
 */
#include "layers/effects/PixelChain.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/ImageBufferPool.h"
#include "layers/effects/EffectSupport.h"
#include "layers/effects/ExactRowKernels.h"
#include "layers/effects/FilterFunctorChannelTables.h"
#include "layers/effects/LayerBlur.h"
#include "layers/effects/LayerBrightnessContrast.h"
#include "layers/effects/LayerGammaExposure.h"
#include "layers/effects/LayerHSV.h"

namespace inkwave {

bool PixelChain::absorb(const Layer& child, Image& image)
{
    if (!image.isOk()) return false;  // the child's own run reports it
    if (const auto* hsv = dynamic_cast<const LayerHSV*>(&child)) {
        if (m_greyPlane) return false;  // the shift may colour the grey
        // Narrower pictures have no hue: the layer leaves them as they are.
        if (image.m_iChannels < 3) return true;
        const FilterFunctorHSV f = hsv->functorFor(image);
        Step step;
        step.kind = Kind::Hsv;
        step.h = f.m_iH;
        step.s = f.m_iS;
        step.v = f.m_iV;
        if (step.s <= -255) {
            // No saturation left for any pixel (its own is at most 255): the
            // shift turns it into the grey of its shifted value, whatever the
            // hue, which is what it makes of the grey of its largest byte.
            // That grey comes from the shift itself, once per byte value.
            unsigned char greys[256 * 3];
            // A row of the 256 greys (m, m, m) goes through the same shift the layer would apply,
            // and its output bytes become the three tables.
            for (int m = 0; m < 256; ++m) greys[3 * m] = greys[3 * m + 1] = greys[3 * m + 2] = static_cast<unsigned char>(m);
            shiftHSVRow(greys, 256, 3, static_cast<float>(step.h), static_cast<float>(step.s),
                        static_cast<float>(step.v));
            step.kind = Kind::Grey;
            step.colourChannels = 3;
            for (int c = 0; c < 3; ++c)
                for (int m = 0; m < 256; ++m) step.tables[c][m] = greys[3 * m + c];
        }
        // A step whose saturation is above -255 keeps the HSV shift itself, which applyRow runs on
        // each row.
        m_steps.push_back(step);
        return true;
    }
    if (const auto* gamma = dynamic_cast<const LayerGammaExposure*>(&child)) {
        const FilterFunctorGammaExposure f = gamma->functorFor(image);
        addTables(f.m_tables, f.m_iColourChannels);
        return true;
    }
    if (const auto* contrast = dynamic_cast<const LayerBrightnessContrast*>(&child)) {
        if (!m_steps.empty()) return false;
        const std::unique_ptr<FilterFunctorBrightnessContrast> f = contrast->functorFor(image);
        // When the functor is null, the chain does not take the child, and the child runs on its
        // own.
        if (!f) return false;
        addTables(f->m_tables, f->m_iColourChannels);
        return true;
    }
    return false;
}

// A new table follows on from the last step unless that step is an HSV shift; after a shift, or in
// an empty chain, a new Tables step starts.
void PixelChain::addTables(const unsigned char (*tables)[256], int colourChannels)
{
    if (!m_steps.empty() && m_steps.back().kind != Kind::Hsv) {
        // Compose with the tables before: a channel either of them leaves
        // alone goes through the other one's table only.
        Step& last = m_steps.back();
        for (int c = 0; c < colourChannels; ++c) {
            if (c >= last.colourChannels)
                for (int v = 0; v < 256; ++v) last.tables[c][v] = static_cast<unsigned char>(v);
            // Tables compose as new[old[v]]: if the earlier table sends 10 to 20 and the new one
            // sends 20 to 35, the merged table sends 10 to 35. A Grey step stays Grey, and its
            // tables now also carry the later mapping.
            for (int v = 0; v < 256; ++v) last.tables[c][v] = tables[c][last.tables[c][v]];
        }
        last.colourChannels = std::max(last.colourChannels, colourChannels);
        return;
    }
    Step step;
    step.colourChannels = colourChannels;
    // All three tables are copied, but only the first colourChannels of them are used when the
    // step is applied.
    std::memcpy(step.tables, tables, sizeof step.tables);
    m_steps.push_back(step);
}

void PixelChain::applyRow(unsigned char* row, int count, int channels) const
{
    // Steps run in the order they were absorbed, each over the whole row before the next one
    // starts.
    for (const Step& step : m_steps) {
        switch (step.kind) {
        case Kind::Hsv:
            shiftHSVRow(row, count, channels, static_cast<float>(step.h), static_cast<float>(step.s),
                        static_cast<float>(step.v));
            break;
        case Kind::Grey:
            mapLargestByteRow(row, count, channels, step.tables);
            break;
        case Kind::Tables:
            mapChannelRow(row, count, channels, std::min(step.colourChannels, channels), step.tables);
            break;
        }
    }
}

void PixelChain::applyRow(const unsigned char* in, int inChannels, unsigned char* out, int outChannels, int count,
                          std::vector<unsigned char>& scratch) const
{
    const size_t inBytes = static_cast<size_t>(count) * inChannels;
    if (inChannels == outChannels) {
        if (in != out) std::memcpy(out, in, inBytes);
        applyRow(out, count, outChannels);
        return;
    }
    scratch.resize(inBytes);
    std::memcpy(scratch.data(), in, inBytes);
    applyRow(scratch.data(), count, inChannels);
    const unsigned char* s = scratch.data();
    // Going from three channels to one keeps the first byte, which makesGrey has guaranteed equals
    // the other two.
    if (outChannels == 1) {
        for (int x = 0; x < count; ++x) out[x] = s[static_cast<size_t>(x) * inChannels];
        return;
    }
    // This branch is reached from a grey plane of one byte per pixel, where s[x] is pixel x's
    // byte, and that byte is written to every output byte of the pixel.
    for (int x = 0; x < count; ++x)
        for (int c = 0; c < outChannels; ++c) out[static_cast<size_t>(x) * outChannels + c] = s[x];
}

bool PixelChain::makesGrey() const
{
    // A Grey step sets each colour byte to its channel's table at the pixel's largest byte, so
    // three identical tables give three equal bytes. A Tables step composed into it afterwards can
    // make the tables differ.
    if (m_steps.empty() || m_steps.back().kind != Kind::Grey) return false;
    const Step& last = m_steps.back();
    return std::memcmp(last.tables[0], last.tables[1], 256) == 0 && std::memcmp(last.tables[0], last.tables[2], 256) == 0;
}

void PixelChain::applyInto(std::shared_ptr<Image>& image, int channels)
{
    // The pass reads the old image and writes into a pooled buffer with the new channel count;
    // afterwards the shared pointer refers to the new image.
    auto out = ImageBufferPool::acquire(image->m_iWidth, image->m_iHeight, channels);
    runPass(image->m_iWidth, image->m_iHeight, FilterFunctorPixelChainInto(*image, *out, *this));
    image = out;
    m_steps.clear();
}

void PixelChain::prepareFor(const Layer& child, std::shared_ptr<Image>& image)
{
    if (!image || !image->isOk()) return;
    const bool blur = dynamic_cast<const LayerBlur*>(&child) != nullptr;
    // Any child other than a blur makes the image leave the grey plane: pending steps are applied
    // while it widens back to three channels.
    if (m_greyPlane && !blur) {
        m_greyPlane = false;
        applyInto(image, 3);
    } else if (!m_greyPlane && blur && image->m_iChannels == 3 && makesGrey()) {
        m_greyPlane = true;
        applyInto(image, 1);
    } else {
        // All other cases apply the steps in place, including a blur on a plane that stays one
        // byte per pixel. On such a plane channels is 1, so only each step's first table is used.
        applyTo(*image);
    }
}

void PixelChain::applyTo(Image& image)
{
    if (!empty())
        runPass(image.m_iWidth, image.m_iHeight, FilterFunctorPixelChain(image.m_pData, image.m_iChannels, *this));
    m_steps.clear();
}

FilterFunctorPixelChain::FilterFunctorPixelChain(unsigned char* pixels, int channels, const PixelChain& chain)
    : FilterFunctor(pixels, channels, nullptr, 0), m_pChain(&chain)
{
}

void FilterFunctorPixelChain::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    // A right margin of width - 1 leaves only column 0 to the Filter, and the per-row call for it
    // processes the whole row.
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorPixelChain::operator()(int, int y, int)
{
    m_pChain->applyRow(m_pSrc + static_cast<size_t>(y) * m_iWidth * m_iSrcChannels, m_iWidth, m_iSrcChannels);
}

FilterFunctorPixelChainInto::FilterFunctorPixelChainInto(const Image& in, Image& out, const PixelChain& chain)
    : FilterFunctor(in.m_pData, in.m_iChannels, out.m_pData, out.m_iChannels), m_pChain(&chain)
{
}

void FilterFunctorPixelChainInto::setSize(int width, int height)
{
    FilterFunctor::setSize(width, height);
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorPixelChainInto::operator()(int, int y, int)
{
    const size_t first = static_cast<size_t>(y) * m_iWidth;
    m_pChain->applyRow(m_pSrc + first * m_iSrcChannels, m_iSrcChannels, m_pDst + first * m_iDstChannels,
                       m_iDstChannels, m_iWidth, m_scratch);
}

}  // namespace inkwave
