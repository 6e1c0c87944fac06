#pragma once

// Small fixed-size vectors stored in parameter maps: positions, sizes and
// spans (vec2<int>), colours (vec3/vec4<float>, channels in 0..1).

namespace nk {
namespace math {

template <class T>
struct vec2 {
    T x, y;
    vec2() : x(T()), y(T()) {}
    vec2(T x_, T y_) : x(x_), y(y_) {}
    bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const vec2& o) const { return !(*this == o); }
};

template <class T>
struct vec3 {
    T x, y, z;
    vec3() : x(T()), y(T()), z(T()) {}
    vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const vec3& o) const { return !(*this == o); }
};

template <class T>
struct vec4 {
    T x, y, z, w;
    vec4() : x(T()), y(T()), z(T()), w(T()) {}
    vec4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const vec4& o) const { return !(*this == o); }
};

}  // namespace math
}  // namespace nk
