#include "layers/effects/PixelChain.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "layers/effects/EffectSupport.h"
#include "layers/effects/ExactRowKernels.h"
#include "layers/effects/FilterFunctorChannelTables.h"
#include "layers/effects/LayerBrightnessContrast.h"
#include "layers/effects/LayerGammaExposure.h"
#include "layers/effects/LayerHSV.h"

namespace inkwave {

bool PixelChain::absorb(const Layer& child, Image& image)
{
    if (!image.isOk()) return false;  // the child's own run reports it
    if (const auto* hsv = dynamic_cast<const LayerHSV*>(&child)) {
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
            for (int m = 0; m < 256; ++m) greys[3 * m] = greys[3 * m + 1] = greys[3 * m + 2] = static_cast<unsigned char>(m);
            shiftHSVRow(greys, 256, 3, static_cast<float>(step.h), static_cast<float>(step.s),
                        static_cast<float>(step.v));
            step.kind = Kind::Grey;
            step.colourChannels = 3;
            for (int c = 0; c < 3; ++c)
                for (int m = 0; m < 256; ++m) step.tables[c][m] = greys[3 * m + c];
        }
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
        if (!f) return false;
        addTables(f->m_tables, f->m_iColourChannels);
        return true;
    }
    return false;
}

void PixelChain::addTables(const unsigned char (*tables)[256], int colourChannels)
{
    if (!m_steps.empty() && m_steps.back().kind != Kind::Hsv) {
        // Compose with the tables before: a channel either of them leaves
        // alone goes through the other one's table only.
        Step& last = m_steps.back();
        for (int c = 0; c < colourChannels; ++c) {
            if (c >= last.colourChannels)
                for (int v = 0; v < 256; ++v) last.tables[c][v] = static_cast<unsigned char>(v);
            for (int v = 0; v < 256; ++v) last.tables[c][v] = tables[c][last.tables[c][v]];
        }
        last.colourChannels = std::max(last.colourChannels, colourChannels);
        return;
    }
    Step step;
    step.colourChannels = colourChannels;
    std::memcpy(step.tables, tables, sizeof step.tables);
    m_steps.push_back(step);
}

void PixelChain::applyRow(unsigned char* row, int count, int channels) const
{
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
    m_iMarginRight = width > 0 ? width - 1 : 0;
}

void FilterFunctorPixelChain::operator()(int, int y, int)
{
    m_pChain->applyRow(m_pSrc + static_cast<size_t>(y) * m_iWidth * m_iSrcChannels, m_iWidth, m_iSrcChannels);
}

}  // namespace inkwave
