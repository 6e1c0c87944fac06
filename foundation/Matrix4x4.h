#pragma once

#include <cmath>

namespace nk {
namespace math {

// A 4x4 matrix in the element order OpenGL hands one over: four columns of
// four, so elements 12, 13, 14 hold the translation and 3, 7, 11, 15 the
// projective row.
template <class T>
struct matrix4x4 {
    T m[16];

    // The identity.
    matrix4x4() : m() { m[0] = m[5] = m[10] = m[15] = T(1); }
    explicit matrix4x4(const T* values) {
        for (int i = 0; i < 16; ++i) m[i] = values[i];
    }

    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }
    T* data() { return m; }
    const T* data() const { return m; }

    bool operator==(const matrix4x4& o) const {
        for (int i = 0; i < 16; ++i)
            if (!(m[i] == o.m[i])) return false;
        return true;
    }
    bool operator!=(const matrix4x4& o) const { return !(*this == o); }

    // Element 4i+j of the result is the sum over k of this[4i+k] * r[4k+j];
    // in OpenGL's column order that is r times this.
    matrix4x4 operator*(const matrix4x4& r) const {
        matrix4x4 out;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                T sum = T(0);
                for (int k = 0; k < 4; ++k) sum += m[4 * i + k] * r.m[4 * k + j];
                out.m[4 * i + j] = sum;
            }
        return out;
    }

    // The inverse of an affine matrix; the identity for a projective or
    // singular one (no general inverse is attempted).
    matrix4x4 inverse() const {
        matrix4x4 out;
        if (std::fabs(m[15] - T(1)) > T(1e-5) || std::fabs(m[3]) > T(1e-6) ||
            std::fabs(m[7]) > T(1e-5) || std::fabs(m[11]) > T(1e-5))
            return out;
        const T det = m[0] * (m[5] * m[10] - m[6] * m[9]) -
                      m[1] * (m[4] * m[10] - m[6] * m[8]) +
                      m[2] * (m[4] * m[9] - m[5] * m[8]);
        if (std::fabs(det) < T(1e-7)) return out;
        const T inv = T(1) / det;
        T* R = out.m;
        R[0] = (m[5] * m[10] - m[6] * m[9]) * inv;
        R[1] = (m[2] * m[9] - m[1] * m[10]) * inv;
        R[2] = (m[1] * m[6] - m[2] * m[5]) * inv;
        R[4] = (m[6] * m[8] - m[4] * m[10]) * inv;
        R[5] = (m[0] * m[10] - m[2] * m[8]) * inv;
        R[6] = (m[2] * m[4] - m[0] * m[6]) * inv;
        R[8] = (m[4] * m[9] - m[5] * m[8]) * inv;
        R[9] = (m[1] * m[8] - m[0] * m[9]) * inv;
        R[10] = (m[0] * m[5] - m[1] * m[4]) * inv;
        R[3] = R[7] = R[11] = T(0);
        R[15] = T(1);
        for (int j = 0; j < 3; ++j)
            R[12 + j] = -(m[12] * R[j] + m[13] * R[4 + j] + m[14] * R[8 + j]);
        return out;
    }
};

}  // namespace math
}  // namespace nk
