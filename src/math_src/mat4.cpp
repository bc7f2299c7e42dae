/*
 * Builds, combines and inverts 4x4 matrices stored row by row, with element (row, col) at row * 4
 * + col and the translation in elements 3, 7 and 11. The basic builders and the product serve the
 * model transforms. The two model block functions fill the same three matrices but differ in how
 * they get the one for normals, and the second relies on the cofactor inverse at the end.
 */
#include "math_src/mat4.h"

#include <cmath>
#include <utility>

#include "math_src/detail/mat4_inverse.h"

namespace math {

Mat4 mat4_identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Mat4 mat4_translation(Vec3<float> const& offset) {
    Mat4 r = mat4_identity();
    r.m[3] = offset.x;
    r.m[7] = offset.y;
    r.m[11] = offset.z;
    return r;
}

Mat4 mat4_scaling(Vec3<float> const& factors) {
    Mat4 r = mat4_identity();
    r.m[0] = factors.x;
    r.m[5] = factors.y;
    r.m[10] = factors.z;
    return r;
}

Mat4 mat4_rotation_x(float radians) {
    // A positive angle turns +y towards +z: at a quarter turn (0, 1, 0) becomes (0, 0, 1).
    float const c = std::cos(radians), s = std::sin(radians);
    return {{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}};
}

Mat4 mat4_rotation_z(float radians) {
    // A positive angle turns +x towards +y.
    float const c = std::cos(radians), s = std::sin(radians);
    return {{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Treats p as having w = 1 and ignores the bottom row, with no division by w, so it suits affine
// matrices and not projections.
Vec3<float> transform_point(Mat4 const& m, Vec3<float> const& p) {
    auto const& a = m.m;
    return {a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3], a[4] * p.x + a[5] * p.y + a[6] * p.z + a[7],
            a[8] * p.x + a[9] * p.y + a[10] * p.z + a[11]};
}

// On a column vector the product applies right first and left second, so swapping the arguments
// changes the result.
Mat4 mat4_mul(Mat4 const& left, Mat4 const& right) {
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += left.m[row * 4 + k] * right.m[k * 4 + col];
            r.m[row * 4 + col] = sum;
        }
    }
    return r;
}

Mat4 mat4_transpose(Mat4 const& m) {
    Mat4 r = m;
    Transpose4x4InPlace(r);
    return r;
}

// Swaps the six pairs across the diagonal, such as element 6 (row 1, column 2) with element 9 (row
// 2, column 1).
void Transpose4x4InPlace(Mat4& m) {
    std::swap(m.m[1], m.m[4]);
    std::swap(m.m[2], m.m[8]);
    std::swap(m.m[3], m.m[12]);
    std::swap(m.m[6], m.m[9]);
    std::swap(m.m[7], m.m[13]);
    std::swap(m.m[11], m.m[14]);
}

void make_model_matrices(ModelMatrices& block, Mat4 const& model) {
    auto const& a = model.m;
    block.model = model;
    block.model_t = mat4_transpose(model);
    // This is the transpose of the upper 3x3 part. It equals the inverse only when that part is a
    // pure rotation or reflection; with scaling the result differs from that of
    // make_model_matrices_inverse.
    block.normal = {a[0], a[4], a[8], a[1], a[5], a[9], a[2], a[6], a[10]};
}

void make_model_matrices_inverse(ModelMatrices& block, Mat4 const& model) {
    block.model = model;
    block.model_t = mat4_transpose(model);
    Mat4 inv;
    float const det = detail::invert_by_cofactors(model, inv);
    constexpr float singular = 1.1920928955078125e-7f;  // 2^-23
    // Written as a negated comparison so that a NaN determinant also takes this branch. The test
    // must precede any use of inv, which stays unfilled when the determinant is 0. A uniform scale
    // of 0.004 has a determinant of 6.4e-8 and gets the identity too.
    if (!(std::fabs(det) > singular)) {
        block.normal = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    auto const& b = inv.m;
    block.normal = {b[0], b[1], b[2], b[4], b[5], b[6], b[8], b[9], b[10]};
}

Mat4 wobble_matrix(std::uint64_t item_id, float t, float amplitude) {
    // The remainder is taken before the conversion, so large ids keep their exact phase. Ids that
    // differ by a multiple of 200 move alike.
    float const d = static_cast<float>(item_id % 200);
    float const c = amplitude;
    // The sine is mapped to 0..1, stretched to 2c and shifted down by c, so the angle stays within
    // -c..c. With c = 0.1, sine values of -1, 0 and 1 give -0.1, 0 and 0.1.
    float const alpha = (2.0f * c) * (std::sin(0.8f * t + d + 0.0f) + 1.0f) * 0.5f - c;
    float const beta = (2.0f * c) * (std::cos(0.7f * t + d + d) + 1.0f) * 0.5f - c;
    float const ca = std::cos(alpha), sa = std::sin(alpha);
    float const cb = std::cos(beta), sb = std::sin(beta);
    Mat4 const about_y{{ca, 0.0f, sa, 0.0f,      //
                        0.0f, 1.0f, 0.0f, 0.0f,  //
                        -sa, 0.0f, ca, 0.0f,     //
                        0.0f, 0.0f, 0.0f, 1.0f}};
    Mat4 const about_x{{1.0f, 0.0f, 0.0f, 0.0f,  //
                        0.0f, cb, -sb, 0.0f,     //
                        0.0f, sb, cb, 0.0f,      //
                        0.0f, 0.0f, 0.0f, 1.0f}};
    // The tilt about x is applied first, then the one about y.
    return mat4_mul(about_y, about_x);
}

namespace detail {

// Laplace expansion over the 2x2 sub-determinants of the upper two rows (s) and the lower two rows
// (c): 12 products instead of the 40 of a full cofactor expansion, and the determinant comes out of
// the same terms.
float invert_by_cofactors(Mat4 const& m, Mat4& out) {
    auto const& a = m.m;
    float const s0 = a[0] * a[5] - a[4] * a[1];
    float const s1 = a[0] * a[6] - a[4] * a[2];
    float const s2 = a[0] * a[7] - a[4] * a[3];
    float const s3 = a[1] * a[6] - a[5] * a[2];
    float const s4 = a[1] * a[7] - a[5] * a[3];
    float const s5 = a[2] * a[7] - a[6] * a[3];
    float const c5 = a[10] * a[15] - a[14] * a[11];
    float const c4 = a[9] * a[15] - a[13] * a[11];
    float const c3 = a[9] * a[14] - a[13] * a[10];
    float const c2 = a[8] * a[15] - a[12] * a[11];
    float const c1 = a[8] * a[14] - a[12] * a[10];
    float const c0 = a[8] * a[13] - a[12] * a[9];
    // For a diagonal matrix of 2, 3, 4 and 1, s0 is 6 and c5 is 4 while the other terms vanish, so
    // det is 24 and r[0] below is 3 * 4 / 24 = 0.5.
    float const det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Leaves out untouched, so callers must look at the returned determinant before reading it.
    // Only an exact 0 stops here; tiny values go on.
    if (det == 0.0f)
        return det;
    float const k = 1.0f / det;
    // The entries of m are still read while r is written, so m and out must be different matrices.
    auto& r = out.m;
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * k;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * k;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * k;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * k;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * k;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * k;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * k;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * k;
    return det;
}

}  // namespace detail

}  // namespace math
