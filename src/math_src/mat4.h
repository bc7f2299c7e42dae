#pragma once
// The 4x4 matrix of the game and its products.
//
// `Mat4` holds 16 floats in rows of four, element index row * 4 + column. A point transforms as
//   x' = m0 x + m1 y + m2 z + m3,  y' = m4 x + m5 y + m6 z + m7,  z' = m8 x + m9 y + m10 z + m11,
// so the translation sits in elements 3, 7 and 11. The shaders take the transpose (column-major
// upload); `ModelMatrices` carries both so the render side never transposes. The one matrix stored
// transposed is the view matrix of `LookAt` (camera_math.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "math_src/vec.h"

namespace math {

struct Mat4 {
    std::array<float, 16> m{};  // all zero by default; see mat4_identity
    friend bool operator==(Mat4 const&, Mat4 const&) = default;
};

// The per-object matrix block of render data: the model matrix, its transpose (upload order), and
// the 3x3 normal matrix as 9 floats in row order.
struct ModelMatrices {
    Mat4 model;
    Mat4 model_t;
    std::array<float, 9> normal{};
};

// Render data is copied and uploaded as bytes: no padding, no hidden members.
static_assert(sizeof(Mat4) == 64 && std::is_trivially_copyable_v<Mat4>);
static_assert(offsetof(ModelMatrices, model) == 0);
static_assert(offsetof(ModelMatrices, model_t) == 64);
static_assert(offsetof(ModelMatrices, normal) == 128);
static_assert(sizeof(ModelMatrices) == 164 && std::is_trivially_copyable_v<ModelMatrices>);

Mat4 mat4_identity();

// The basic transforms, for column vectors (translation in elements 3, 7 and 11); rotations are
// counter-clockwise by `radians` seen from the positive axis.
Mat4 mat4_translation(Vec3<float> const& offset);
Mat4 mat4_scaling(Vec3<float> const& factors);
Mat4 mat4_rotation_x(float radians);
Mat4 mat4_rotation_z(float radians);

// The affine transform by rows 0 to 2; row 3 is ignored (no division by w).
Vec3<float> transform_point(Mat4 const& m, Vec3<float> const& p);

// left x right: element (r, c) is the sum over k of left(r, k) * right(k, c).
Mat4 mat4_mul(Mat4 const& left, Mat4 const& right);

Mat4 mat4_transpose(Mat4 const& m);
void Transpose4x4InPlace(Mat4& m);

// Fills the block from `model`; the normal matrix is the upper-left 3x3 transposed, which is the
// inverse-transpose (in upload order) as long as the model matrix carries no scaling.
void make_model_matrices(ModelMatrices& block, Mat4 const& model);

// As make_model_matrices, but the normal matrix is the upper-left 3x3 of the full inverse, so scaled
// models light correctly. A (nearly) singular model matrix, |det| <= 2^-23, gets the identity.
void make_model_matrices_inverse(ModelMatrices& block, Mat4 const& model);

// The slow sway of an item (trees, flags): a rotation about y then about x, each angle within
// [-amplitude, amplitude] radians. `t` is the game time in seconds. Items whose identifiers differ
// modulo 200 sway out of phase; the two axes run at different rates.
Mat4 wobble_matrix(std::uint64_t item_id, float t, float amplitude);

}  // namespace math
