#pragma once
// The per-pixel machinery every mask ends in: a mask kind gives the mask value
// m of a pixel (0..1), an operation turns the pixel's alpha byte and m into the
// new alpha byte. Both are template arguments, so the per-pixel code has no
// branch on the operation and no virtual call.

namespace inkwave {

namespace maskop {

inline unsigned char toByte(float r)
{
    if (!(r <= 255.0f)) r = 255.0f;  // NaN included
    if (!(r >= 0.0f)) r = 0.0f;
    return static_cast<unsigned char>(static_cast<int>(r));
}

}  // namespace maskop

struct FilterFunctorMaskOpIntersect {
    static unsigned char apply(unsigned char alpha, float m)
    {
        const float a = alpha;
        return maskop::toByte(a * m);
    }
};

struct FilterFunctorMaskOpAdd {
    static unsigned char apply(unsigned char alpha, float m)
    {
        const float a = alpha;
        const float t = 255.0f * m;
        return maskop::toByte(a + t);
    }
};

struct FilterFunctorMaskOpSubtract {
    static unsigned char apply(unsigned char alpha, float m)
    {
        const float a = alpha;
        const float t = 255.0f * m;
        return maskop::toByte(a - t);
    }
};

// The inverted operations apply the plain one to 1 - m.
struct FilterFunctorMaskOpIntersectInv {
    static unsigned char apply(unsigned char alpha, float m)
    {
        return FilterFunctorMaskOpIntersect::apply(alpha, 1.0f - m);
    }
};

struct FilterFunctorMaskOpAddInv {
    static unsigned char apply(unsigned char alpha, float m)
    {
        return FilterFunctorMaskOpAdd::apply(alpha, 1.0f - m);
    }
};

struct FilterFunctorMaskOpSubtractInv {
    static unsigned char apply(unsigned char alpha, float m)
    {
        return FilterFunctorMaskOpSubtract::apply(alpha, 1.0f - m);
    }
};

// Kind: a FilterFunctor subclass with a constructor (Image&, mask pixels, mask
// channels, parameters) and a const maskValue(x, y, index).
template <class Kind, class Op>
class FilterFunctorMask : public Kind {
public:
    template <class ImageT, class Params>
    FilterFunctorMask(ImageT& image, const unsigned char* maskPixels, int maskChannels, const Params& parameters)
        : Kind(image, maskPixels, maskChannels, parameters)
    {
    }

    void operator()(int x, int y, int index)
    {
        unsigned char& alpha = this->m_pSrc[static_cast<long>(index) * this->m_iSrcChannels + 3];
        const float m = this->maskValue(x, y, index);
        alpha = Op::apply(alpha, m);
    }
};

}  // namespace inkwave
