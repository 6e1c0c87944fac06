#pragma once

#include <cstddef>

// Fixed-size matrices of the serialiser: elements stored row after row,
// element (r, c) at r * Cols + c. A vector of N components is N x 1.

namespace sml {

template <class T, int Rows, int Cols>
struct mat {
    static constexpr int rows = Rows;
    static constexpr int cols = Cols;
    static constexpr int size = Rows * Cols;

    T m_data[Rows * Cols];

    mat() : m_data() {}

    T& operator()(int r, int c) { return m_data[r * Cols + c]; }
    const T& operator()(int r, int c) const { return m_data[r * Cols + c]; }
    T& operator[](int i) { return m_data[i]; }
    const T& operator[](int i) const { return m_data[i]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }

    bool operator==(const mat& o) const {
        for (int i = 0; i < size; ++i)
            if (!(m_data[i] == o.m_data[i])) return false;
        return true;
    }
    bool operator!=(const mat& o) const { return !(*this == o); }
};

// Product of an M x N by an N x P matrix, summed from k = 0 up.
template <class T, int M, int N, int P>
mat<T, M, P> prod(const mat<T, M, N>& a, const mat<T, N, P>& b) {
    mat<T, M, P> r;
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < P; ++j) {
            T sum = T();
            for (int k = 0; k < N; ++k) sum += a(i, k) * b(k, j);
            r(i, j) = sum;
        }
    return r;
}

}  // namespace sml
