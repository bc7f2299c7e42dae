#pragma once
// The vector family of the game: 2-, 3- and 4-component vectors, segments and rectangles.
//
// Every type is a trivially copyable aggregate whose components start at zero, so records holding
// them can be copied into render data as plain bytes. Operators cover the componentwise sums and the
// scaling by a scalar; everything else is a named free function (`dot`, `cross`, `length`), and a
// product of two vectors is never spelled `*`.
//
// Units are the caller's: world positions are metres, screen rectangles are fractions of the screen.
//
// This header is included almost everywhere; it stays on light standard headers.

#include <cmath>
#include <type_traits>

namespace math {

template <typename T>
struct Vec2 {
    T x{};
    T y{};
    friend bool operator==(Vec2 const&, Vec2 const&) = default;
};

template <typename T>
struct Vec3 {
    T x{};
    T y{};
    T z{};
    friend bool operator==(Vec3 const&, Vec3 const&) = default;
};

// Also the direction-plus-length value of particles and posture: xyz a unit direction, w a magnitude
// (a speed in m/s, a force).
template <typename T>
struct Vec4 {
    T x{};
    T y{};
    T z{};
    T w{};
    friend bool operator==(Vec4 const&, Vec4 const&) = default;
};

// A segment from `start` to `end`.
template <typename T>
struct Line2 {
    Vec2<T> start;
    Vec2<T> end;
    friend bool operator==(Line2 const&, Line2 const&) = default;
};

template <typename T>
struct Line3 {
    Vec3<T> start;
    Vec3<T> end;
    friend bool operator==(Line3 const&, Line3 const&) = default;
};

// The lower corner (x0, y0) first, then the upper corner (x1, y1). Equality compares the four
// coordinates as numbers: 0 equals -0, a NaN coordinate equals nothing.
template <typename T>
struct Rect {
    T x0{};
    T y0{};
    T x1{};
    T y1{};
    friend bool operator==(Rect const&, Rect const&) = default;
};

// A vector whose squared length is at most 2^-21 counts as zero wherever a direction is taken from
// it: normalising it would magnify rounding noise into an arbitrary direction.
inline constexpr float zero_length_sq = 4.76837158203125e-7f;  // 2^-21

// The same rule for the mesh code that works in doubles (normal sums, rotation axes, triangle
// checks): a squared length at most 2^-50 counts as zero.
inline constexpr double zero_length_sq_d = 0x1p-50;

static_assert(zero_length_sq == 1.0f / (1 << 21));
static_assert(zero_length_sq_d == 8.881784197001252e-16);
static_assert(sizeof(Vec2<float>) == 8 && sizeof(Vec3<float>) == 12 && sizeof(Vec4<float>) == 16);
static_assert(sizeof(Vec4<unsigned char>) == 4);
static_assert(std::is_trivially_copyable_v<Vec3<float>> && std::is_standard_layout_v<Vec3<float>>);
static_assert(std::is_aggregate_v<Vec3<float>> && std::is_aggregate_v<Rect<float>>);

// The scalar of `v * s` takes the vector's component type, so `v * 2` works for a float vector.
template <typename T>
using scalar_of = std::type_identity_t<T>;

// ---- Vec2

template <typename T>
constexpr Vec2<T> operator+(Vec2<T> const& a, Vec2<T> const& b) {
    return {a.x + b.x, a.y + b.y};
}
template <typename T>
constexpr Vec2<T> operator-(Vec2<T> const& a, Vec2<T> const& b) {
    return {a.x - b.x, a.y - b.y};
}
template <typename T>
constexpr Vec2<T> operator-(Vec2<T> const& a) {
    return {-a.x, -a.y};
}
template <typename T>
constexpr Vec2<T> operator*(Vec2<T> const& a, scalar_of<T> s) {
    return {a.x * s, a.y * s};
}
template <typename T>
constexpr Vec2<T> operator*(scalar_of<T> s, Vec2<T> const& a) {
    return a * s;
}
template <typename T>
constexpr Vec2<T> operator/(Vec2<T> const& a, scalar_of<T> s) {
    return {a.x / s, a.y / s};
}
template <typename T>
constexpr T dot(Vec2<T> const& a, Vec2<T> const& b) {
    return a.x * b.x + a.y * b.y;
}

// ---- Vec3

template <typename T>
constexpr Vec3<T> operator+(Vec3<T> const& a, Vec3<T> const& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <typename T>
constexpr Vec3<T> operator-(Vec3<T> const& a, Vec3<T> const& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <typename T>
constexpr Vec3<T> operator-(Vec3<T> const& a) {
    return {-a.x, -a.y, -a.z};
}
template <typename T>
constexpr Vec3<T> operator*(Vec3<T> const& a, scalar_of<T> s) {
    return {a.x * s, a.y * s, a.z * s};
}
template <typename T>
constexpr Vec3<T> operator*(scalar_of<T> s, Vec3<T> const& a) {
    return a * s;
}
template <typename T>
constexpr Vec3<T> operator/(Vec3<T> const& a, scalar_of<T> s) {
    return {a.x / s, a.y / s, a.z / s};
}
template <typename T>
constexpr T dot(Vec3<T> const& a, Vec3<T> const& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <typename T>
constexpr Vec3<T> cross(Vec3<T> const& a, Vec3<T> const& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// ---- Vec4

template <typename T>
constexpr Vec4<T> operator+(Vec4<T> const& a, Vec4<T> const& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
template <typename T>
constexpr Vec4<T> operator-(Vec4<T> const& a, Vec4<T> const& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
template <typename T>
constexpr Vec4<T> operator-(Vec4<T> const& a) {
    return {-a.x, -a.y, -a.z, -a.w};
}
template <typename T>
constexpr Vec4<T> operator*(Vec4<T> const& a, scalar_of<T> s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
template <typename T>
constexpr Vec4<T> operator*(scalar_of<T> s, Vec4<T> const& a) {
    return a * s;
}
template <typename T>
constexpr Vec4<T> operator/(Vec4<T> const& a, scalar_of<T> s) {
    return {a.x / s, a.y / s, a.z / s, a.w / s};
}
template <typename T>
constexpr T dot(Vec4<T> const& a, Vec4<T> const& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
template <typename T>
constexpr Vec3<T> xyz(Vec4<T> const& a) {
    return {a.x, a.y, a.z};
}

// ---- Operations shared by every vector size

template <typename V>
inline constexpr bool is_vec = false;
template <typename T>
inline constexpr bool is_vec<Vec2<T>> = true;
template <typename T>
inline constexpr bool is_vec<Vec3<T>> = true;
template <typename T>
inline constexpr bool is_vec<Vec4<T>> = true;
template <typename V>
concept vec_type = is_vec<V>;

template <vec_type V>
constexpr V& operator+=(V& a, V const& b) {
    return a = a + b;
}
template <vec_type V>
constexpr V& operator-=(V& a, V const& b) {
    return a = a - b;
}
template <vec_type V>
constexpr V& operator*=(V& a, decltype(V::x) s) {
    return a = a * s;
}
template <vec_type V>
constexpr V& operator/=(V& a, decltype(V::x) s) {
    return a = a / s;
}

template <vec_type V>
constexpr auto length_sq(V const& a) {
    return dot(a, a);
}
template <vec_type V>
auto length(V const& a) {
    return std::sqrt(length_sq(a));
}
// a at f = 0, b at f = 1; f is not clamped.
template <vec_type V>
constexpr V lerp(V const& a, V const& b, decltype(V::x) f) {
    return a + (b - a) * f;
}

}  // namespace math
