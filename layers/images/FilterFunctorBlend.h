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
#include <type_traits>
#include <vector>

#include "engine/FilterFunctor.h"
#include "layers/effects/PixelChain.h"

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

// The plain form's byte: the term weighed by the opacity plus the working
// byte weighed by the inverse opacity.
template <class Mode>
inline unsigned char blendByte(int B, int L, float opacity, float inverseOpacity)
{
    const float t = Mode::term(B, L);
    const float p1 = t * opacity;
    const float p2 = static_cast<float>(B) * inverseOpacity;
    return clampToByte(p1 + p2);
}

// Every plain-form byte of a mode and opacity: table[B * 256 + L]. Built once
// a pass, it gives the same bytes as the arithmetic at a lookup a channel.
template <class Mode>
void fillBlendTable(unsigned char* table, float opacity, float inverseOpacity)
{
    for (int B = 0; B < 256; ++B)
        for (int L = 0; L < 256; ++L) table[B * 256 + L] = blendByte<Mode>(B, L, opacity, inverseOpacity);
}

// Every alpha-form byte of a layer of one colour, for each alpha byte A:
// table[(A * 3 + c) * 256 + B], with the alpha form's own arithmetic.
template <class Mode>
void fillMaskedColourTable(unsigned char* table, const unsigned char colour[3], float opacity)
{
    float terms[3][256];
    for (int c = 0; c < 3; ++c)
        for (int B = 0; B < 256; ++B) terms[c][B] = Mode::term(B, colour[c]);
    for (int A = 0; A < 256; ++A) {
        const float a = static_cast<float>(A) / 255.0f * opacity;
        const float w2 = 1.0f - a;
        unsigned char* row = table + A * 3 * 256;
        for (int c = 0; c < 3; ++c)
            for (int B = 0; B < 256; ++B) {
                const float p1 = terms[c][B] * a;
                const float p2 = static_cast<float>(B) * w2;
                row[c * 256 + B] = clampToByte(p1 + p2);
            }
    }
}

}  // namespace blend

// Plain form: weights opacity and 1 - opacity.
template <class Mode>
class FilterFunctorBlend : public FilterFunctor {
public:
    FilterFunctorBlend(unsigned char* working, int workingChannels, const unsigned char* layer, int layerChannels,
                       float opacity, float inverseOpacity, int channels)
        : FilterFunctor(working, workingChannels, const_cast<unsigned char*>(layer), layerChannels),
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

    // A one-byte layer is grey: its byte serves every channel.
    void blendChannel(unsigned char* b, const unsigned char* l, int c) const
    {
        b[c] = blend::blendByte<Mode>(b[c], l[m_iDstChannels == 1 ? 0 : c], m_fOpacity, m_fInverseOpacity);
    }

    float m_fOpacity;
    float m_fInverseOpacity;
    int m_iChannels;
};

// Base of the functors that work a whole row per call: setSize leaves only
// column 0 to the Filter.
class FilterFunctorBlendRows : public FilterFunctor {
public:
    using FilterFunctor::FilterFunctor;
    void setSize(int width, int height) override
    {
        FilterFunctor::setSize(width, height);
        m_iMarginRight = width > 0 ? width - 1 : 0;
    }

protected:
    unsigned char* workingRow(int y) const
    {
        return m_pSrc + static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) * m_iSrcChannels;
    }
    const unsigned char* secondRow(int y) const
    {
        return m_pDst + static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) * m_iDstChannels;
    }
};

// Base of the row functors that send each working byte through a table,
// indexed by it and by a byte of a second picture whose pixels lie `stride`
// bytes apart. Table and second picture stay the caller's.
class FilterFunctorBlendByteTable : public FilterFunctorBlendRows {
public:
    FilterFunctorBlendByteTable(unsigned char* working, int workingChannels, const unsigned char* second,
                                int stride, const unsigned char* table, int channels)
        : FilterFunctorBlendRows(working, workingChannels, const_cast<unsigned char*>(second), stride),
          m_pTable(table),
          m_iChannels(channels)
    {
    }

    const unsigned char* m_pTable;
    int m_iChannels;
};

// The plain form through a table of every (working, layer) byte pair
// (blend::fillBlendTable).
class FilterFunctorBlendTable : public FilterFunctorBlendByteTable {
public:
    using FilterFunctorBlendByteTable::FilterFunctorBlendByteTable;

    void operator()(int, int y, int)
    {
        unsigned char* b = workingRow(y);
        const unsigned char* l = secondRow(y);
        const unsigned char* table = m_pTable;
        const int n = m_iWidth;
        if (m_iChannels == 3 && m_iSrcChannels == 3 && m_iDstChannels == 3) {
            for (int i = 0; i < n * 3; ++i) b[i] = table[b[i] << 8 | l[i]];
            return;
        }
        if (m_iDstChannels == 1) {  // a grey layer: its byte for every channel
            for (int x = 0; x < n; ++x, b += m_iSrcChannels) {
                const unsigned v = l[x];
                for (int c = 0; c < m_iChannels; ++c) b[c] = table[b[c] << 8 | v];
            }
            return;
        }
        for (int x = 0; x < n; ++x, b += m_iSrcChannels, l += m_iDstChannels)
            for (int c = 0; c < m_iChannels; ++c) b[c] = table[b[c] << 8 | l[c]];
    }
};

// Alpha form: the layer image is RGBA; its alpha times the opacity weighs the term.
template <class Mode>
class FilterFunctorBlendAlpha : public FilterFunctor {
public:
    FilterFunctorBlendAlpha(unsigned char* working, int workingChannels, const unsigned char* layer, float opacity,
                            int channels)
        : FilterFunctor(working, workingChannels, const_cast<unsigned char*>(layer), 4), m_fOpacity(opacity), m_iChannels(channels)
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

// The alpha form for a layer image of one colour whose alpha is a byte mask,
// without making that picture: each working byte through the row of its
// pixel's mask byte in a blend::fillMaskedColourTable table. The mask bytes
// lie maskStride apart (1 for a plane, 4 for the alpha of RGBA pixels).
class FilterFunctorBlendMaskedColour : public FilterFunctorBlendByteTable {
public:
    using FilterFunctorBlendByteTable::FilterFunctorBlendByteTable;

    void operator()(int, int y, int)
    {
        unsigned char* b = workingRow(y);
        const unsigned char* mask = secondRow(y);
        for (int x = 0; x < m_iWidth; ++x, b += m_iSrcChannels, mask += m_iDstChannels) {
            const unsigned char* row = m_pTable + *mask * 3 * 256;
            for (int c = 0; c < m_iChannels; ++c) b[c] = row[c * 256 + b[c]];
        }
    }
};

// A blend functor above whose layer rows first go through a PixelChain: each
// row of the layer image is copied, the chain applied to the copy, and the
// blend run over the working row and the copy. The layer image is only read;
// it may have fewer channels than the blend reads (a grey plane, one byte
// a pixel for three).
template <class Inner>
class FilterFunctorChainedBlend : public FilterFunctorBlendRows {
public:
    FilterFunctorChainedBlend(const Inner& inner, const PixelChain& chain, const unsigned char* layer,
                              int layerChannels)
        : FilterFunctorBlendRows(inner.m_pSrc, inner.m_iSrcChannels, const_cast<unsigned char*>(layer),
                                 layerChannels),
          m_inner(inner),
          m_pChain(&chain)
    {
    }

    void setSize(int width, int height) override
    {
        FilterFunctorBlendRows::setSize(width, height);
        m_inner.setSize(width, 1);
    }

    void operator()(int, int y, int)
    {
        const int channels = m_inner.m_iDstChannels;
        const size_t bytes = static_cast<size_t>(m_iWidth) * channels;
        if (m_row.size() < bytes) m_row.resize(bytes);
        m_pChain->applyRow(secondRow(y), m_iDstChannels, m_row.data(), channels, m_iWidth, m_scratch);
        Inner f(m_inner);
        f.m_pSrc = workingRow(y);
        f.m_pDst = m_row.data();
        if constexpr (std::is_base_of<FilterFunctorBlendRows, Inner>::value)
            f(0, 0, 0);
        else
            for (int x = 0; x < m_iWidth; ++x) f(x, 0, x);
    }

    Inner m_inner;
    const PixelChain* m_pChain;
    std::vector<unsigned char> m_row;  // this band's copy of a layer row
    std::vector<unsigned char> m_scratch;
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
    FilterFunctorAddChannel(unsigned char* working, int workingChannels, const unsigned char* layer,
                            int layerChannels, int channelIndex, float opacity, float inverseOpacity)
        : FilterFunctor(working, workingChannels, const_cast<unsigned char*>(layer), layerChannels),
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
