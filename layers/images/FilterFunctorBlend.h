#pragma once
// Blend functors: lay an image layer's own picture over the working image.
//
// Each functor rewrites the working image in place (the FilterFunctor source
// pair) and only reads the layer image (the destination pair). The plain form
// weighs the mode's term by the opacity; the Alpha form by the layer pixel's
// alpha times the opacity. All arithmetic is single precision, in the order
// written, so results are byte-exact across machines.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/FilterFunctor.h"

namespace inkwave {

namespace blend {

// a when `pick` is true, else b, chosen by bit masks: the compiler keeps it
// free of a branch, which random pictures would mispredict half the time.
inline float select(bool pick, float a, float b)
{
    std::uint32_t ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(pick);
    const std::uint32_t r = (ua & mask) | (ub & ~mask);
    float out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

inline unsigned char clampToByte(float v)
{
    if (!(v <= 255.0f)) v = 255.0f;  // also maps NaN to 255 before the lower clamp
    if (!(v >= 0.0f)) v = 0.0f;
    return static_cast<unsigned char>(static_cast<int>(v));
}

// Each mode gives its term T on the 0..255 scale from the working byte B and
// the layer byte L.
struct Normal {
    static float term(int, int L) { return static_cast<float>(L); }
};

struct Overlay {
    static float term(int B, int L)
    {
        const float b = static_cast<float>(B) / 255.0f;
        const float s = static_cast<float>(L) / 255.0f;
        const float upper = 1.0f + (1.0f - s) * ((1.0f - b) * -2.0f);
        const float lower = (b + b) * s;
        const float r = select(b >= 0.5f, upper, lower);
        return r * 255.0f;
    }
};

struct Multiply {
    static float term(int B, int L)
    {
        const float b = static_cast<float>(B) / 255.0f;
        const float s = static_cast<float>(L) / 255.0f;
        const float r = s * b;
        return r * 255.0f;
    }
};

struct Add {
    static float term(int B, int L) { return static_cast<float>(B + L); }
};

struct Subtract {
    static float term(int B, int L) { return static_cast<float>(B - L); }
};

struct Difference {
    static float term(int B, int L) { return static_cast<float>(std::abs(B - L)); }
};

struct HardLight {
    static float term(int B, int L)
    {
        const float b = static_cast<float>(B) / 255.0f;
        const float s = static_cast<float>(L) / 255.0f;
        const float upper = 1.0f + (1.0f - b) * ((1.0f - s) * -2.0f);
        const float lower = b * (s + s);
        const float r = select(s >= 0.5f, upper, lower);
        return r * 255.0f;
    }
};

struct Screen {
    static float term(int B, int L)
    {
        const float b = static_cast<float>(B) / 255.0f;
        const float s = static_cast<float>(L) / 255.0f;
        const float r = 1.0f - (1.0f - s) * (1.0f - b);
        return r * 255.0f;
    }
};

struct ColorBurn {
    static float term(int B, int L)
    {
        const float s = static_cast<float>(L) / 255.0f;
        const bool burn = s > 1.1920929e-7f;
        const float divisor = select(burn, s, 1.0f);
        const float burnt = 1.0f - (static_cast<float>(B) / -255.0f + 1.0f) / divisor;
        const float r = select(burn, burnt, 0.0f);
        return r * 255.0f;
    }
};

}  // namespace blend

// Plain form: weights opacity and 1 - opacity.
template <class Mode>
class FilterFunctorBlend : public FilterFunctor {
public:
    FilterFunctorBlend(unsigned char* working, int workingChannels, unsigned char* layer, int layerChannels,
                       float opacity, float inverseOpacity, int channels)
        : FilterFunctor(working, workingChannels, layer, layerChannels),
          m_fOpacity(opacity),
          m_fInverseOpacity(inverseOpacity),
          m_iChannels(channels)
    {
    }

    void operator()(int, int, int index)
    {
        unsigned char* b = m_pSrc + static_cast<long>(index) * m_iSrcChannels;
        const unsigned char* l = m_pDst + static_cast<long>(index) * m_iDstChannels;
        if (m_iChannels == 3)  // the usual case, with a count the compiler can unroll
            blendChannels<3>(b, l);
        else
            for (int c = 0; c < m_iChannels; ++c) blendChannel(b, l, c);
    }

    template <int N>
    void blendChannels(unsigned char* b, const unsigned char* l) const
    {
        for (int c = 0; c < N; ++c) blendChannel(b, l, c);
    }

    void blendChannel(unsigned char* b, const unsigned char* l, int c) const
    {
        const int B = b[c];
        const float t = Mode::term(B, l[c]);
        const float p1 = t * m_fOpacity;
        const float p2 = static_cast<float>(B) * m_fInverseOpacity;
        b[c] = blend::clampToByte(p1 + p2);
    }

    float m_fOpacity;
    float m_fInverseOpacity;
    int m_iChannels;
};

// Alpha form: the layer image is RGBA; its alpha times the opacity weighs the term.
template <class Mode>
class FilterFunctorBlendAlpha : public FilterFunctor {
public:
    FilterFunctorBlendAlpha(unsigned char* working, int workingChannels, unsigned char* layer, float opacity,
                            int channels)
        : FilterFunctor(working, workingChannels, layer, 4), m_fOpacity(opacity), m_iChannels(channels)
    {
    }

    void operator()(int, int, int index)
    {
        unsigned char* b = m_pSrc + static_cast<long>(index) * m_iSrcChannels;
        const unsigned char* l = m_pDst + static_cast<long>(index) * 4;
        const float a = static_cast<float>(l[3]) / 255.0f * m_fOpacity;
        const float w2 = 1.0f - a;
        for (int c = 0; c < m_iChannels; ++c) {
            const int B = b[c];
            const float t = Mode::term(B, l[c]);
            const float p1 = t * a;
            const float p2 = static_cast<float>(B) * w2;
            b[c] = blend::clampToByte(p1 + p2);
        }
    }

    float m_fOpacity;
    int m_iChannels;
};

using FilterFunctorMix = FilterFunctorBlend<blend::Normal>;
using FilterFunctorOverlay = FilterFunctorBlend<blend::Overlay>;
using FilterFunctorMultiply = FilterFunctorBlend<blend::Multiply>;
using FilterFunctorAdd = FilterFunctorBlend<blend::Add>;
using FilterFunctorSubtract = FilterFunctorBlend<blend::Subtract>;
using FilterFunctorDifference = FilterFunctorBlend<blend::Difference>;
using FilterFunctorHardLight = FilterFunctorBlend<blend::HardLight>;
using FilterFunctorScreen = FilterFunctorBlend<blend::Screen>;
using FilterFunctorColorBurn = FilterFunctorBlend<blend::ColorBurn>;

using FilterFunctorMixAlpha = FilterFunctorBlendAlpha<blend::Normal>;
using FilterFunctorOverlayAlpha = FilterFunctorBlendAlpha<blend::Overlay>;
using FilterFunctorMultiplyAlpha = FilterFunctorBlendAlpha<blend::Multiply>;
using FilterFunctorAddAlpha = FilterFunctorBlendAlpha<blend::Add>;
using FilterFunctorSubtractAlpha = FilterFunctorBlendAlpha<blend::Subtract>;
using FilterFunctorDifferenceAlpha = FilterFunctorBlendAlpha<blend::Difference>;
using FilterFunctorHardLightAlpha = FilterFunctorBlendAlpha<blend::HardLight>;
using FilterFunctorScreenAlpha = FilterFunctorBlendAlpha<blend::Screen>;
using FilterFunctorColorBurnAlpha = FilterFunctorBlendAlpha<blend::ColorBurn>;

// Alpha merge after a blend of two RGBA images: A' = (A + a) * opacity + A * (1 - opacity).
class FilterFunctorAddChannel : public FilterFunctor {
public:
    FilterFunctorAddChannel(unsigned char* working, int workingChannels, unsigned char* layer, int layerChannels,
                            int channelIndex, float opacity, float inverseOpacity)
        : FilterFunctor(working, workingChannels, layer, layerChannels),
          m_iChannelIndex(channelIndex),
          m_fOpacity(opacity),
          m_fInverseOpacity(inverseOpacity)
    {
    }

    void operator()(int, int, int index)
    {
        const long j = static_cast<long>(index) * m_iSrcChannels + m_iChannelIndex;
        const int A = m_pSrc[j];
        const int a = m_pDst[j];
        const float p1 = static_cast<float>(A + a) * m_fOpacity;
        const float p2 = static_cast<float>(A) * m_fInverseOpacity;
        m_pSrc[j] = blend::clampToByte(p1 + p2);
    }

    int m_iChannelIndex;
    float m_fOpacity;
    float m_fInverseOpacity;
};

}  // namespace inkwave
