/*
 * Checks 4x4 matrix construction, multiplication and transposition, the model and normal matrix
 * block built from them, and a time-dependent wobble rotation. Matrices are stored row by row and
 * act on column vectors, so translation sits in elements 3, 7 and 11 and the right factor of a
 * product acts first. Small hand-written transforms serve as an independent reference for the
 * library's own. Results that involve trigonometry are compared within a tolerance, while copies,
 * transposes and simple whole-number cases are compared exactly.
 */
#include "math_src/mat4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using math::Mat4;
using V3 = math::Vec3<float>;

Mat4 translation(float x, float y, float z) {
    Mat4 m = math::mat4_identity();
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

// Relies on a new Mat4 being all zero, so only the diagonal needs filling; element 15 must be 1
// for products with translations to keep their offset.
Mat4 scale(float x, float y, float z) {
    Mat4 m;
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    m.m[15] = 1.0f;
    return m;
}

// Positive angles turn +x towards +y; the minus sign belongs in row 0, element 1.
Mat4 rotation_z(float a) {
    Mat4 m = math::mat4_identity();
    m.m[0] = std::cos(a);
    m.m[1] = -std::sin(a);
    m.m[4] = std::sin(a);
    m.m[5] = std::cos(a);
    return m;
}

void expect_near(V3 const& got, V3 const& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(Mat4, IsZeroUntilMadeIdentity) {
    // The loop binds to a member of a temporary, which keeps that whole Mat4 alive until the loop
    // ends.
    for (float const v : Mat4{}.m)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(math::transform_point(math::mat4_identity(), V3{1, 2, 3}), (V3{1, 2, 3}));
}

TEST(Mat4, TransformPointTakesTranslationFromColumnThreeAndIgnoresRowThree) {
    Mat4 m = translation(10.0f, 20.0f, 30.0f);
    // For the point (1, 2, 3) this row gives 5 * 1 + 7 = 12, so a division would visibly change
    // the result.
    m.m[12] = 5.0f;  // a projective row would divide; transform_point never does
    m.m[15] = 7.0f;
    EXPECT_EQ(math::transform_point(m, V3{1, 2, 3}), (V3{11, 22, 33}));
}

TEST(Mat4, ProductAppliesTheRightMatrixFirst) {
    Mat4 const t = translation(1.0f, 2.0f, 3.0f);
    Mat4 const s = scale(2.0f, 3.0f, 4.0f);
    V3 const p{1.0f, 1.0f, 1.0f};
    // Scaling first gives (2, 3, 4), and the translation then adds (1, 2, 3). In the other order
    // the translated point (2, 3, 4) is scaled to (4, 9, 16).
    EXPECT_EQ(math::transform_point(math::mat4_mul(t, s), p), (V3{3, 5, 7}));
    EXPECT_EQ(math::transform_point(math::mat4_mul(s, t), p), (V3{4, 9, 16}));

    Mat4 const r = rotation_z(0.4f);
    // One combined matrix must match applying scale, rotation and translation one after another.
    expect_near(math::transform_point(math::mat4_mul(math::mat4_mul(t, r), s), p),
                math::transform_point(t, math::transform_point(r, math::transform_point(s, p))));
}

// The library's basic transforms against the hand-written ones above, on points where a wrong sign
// or a swapped element shows.
TEST(Mat4, BasicTransformsMovePointsAsTheirNamesSay) {
    // The arc cosine of -1 is pi, so this is a quarter turn.
    float const quarter = 0.5f * std::acos(-1.0f);
    struct case_t {
        char const* name;
        Mat4 got;
        V3 point;
        V3 want;
    } const cases[] = {
        {"translation", math::mat4_translation({1, 2, 3}), {1, 1, 1}, {2, 3, 4}},
        {"scaling", math::mat4_scaling({2, 3, 4}), {1, 1, 1}, {2, 3, 4}},
        {"rotation about z turns x into y", math::mat4_rotation_z(quarter), {1, 0, 0}, {0, 1, 0}},
        {"rotation about z turns y into -x", math::mat4_rotation_z(quarter), {0, 1, 0}, {-1, 0, 0}},
        {"rotation about x turns y into z", math::mat4_rotation_x(quarter), {0, 1, 0}, {0, 0, 1}},
        {"rotation about x turns z into -y", math::mat4_rotation_x(quarter), {0, 0, 1}, {0, -1, 0}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        expect_near(math::transform_point(c.got, c.point), c.want);
        // Transforming a point does not read the bottom row, so the corner element needs its own
        // check.
        EXPECT_EQ(c.got.m[15], 1.0f);
    }
    // A quarter turn has cosine near zero and hides errors in the cosine elements; an angle of 0.7
    // exercises all four rotation elements.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(math::mat4_rotation_z(0.7f).m[i], rotation_z(0.7f).m[i], 1e-6f) << i;
}

TEST(Mat4, TransposeSwapsRowsAndColumns) {
    Mat4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i);
    // The in-place version overwrites its argument, so it works on a copy and m stays available
    // for the comparisons below.
    Mat4 in_place = m;
    math::Transpose4x4InPlace(in_place);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(in_place.m[r * 4 + c], static_cast<float>(c * 4 + r));
    }
    EXPECT_EQ(math::mat4_transpose(m), in_place);
    EXPECT_EQ(math::mat4_transpose(in_place), m);
}

// The normal matrix in row order applied to the upper-left 3x3 of the model.
void expect_normal_times_linear_part_is_identity(math::ModelMatrices const& block) {
    // The model has a row stride of 4 and the normal matrix a stride of 3. A product equal to the
    // identity means the normal matrix, read in row order, is the inverse of the model's linear
    // part; read in column order it is the inverse transpose.
    auto const& a = block.model.m;
    auto const& n = block.normal;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += n[r * 3 + k] * a[k * 4 + c];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
        }
    }
}

TEST(ModelMatrices, CarryTheModelItsTransposeAndTheNormalMatrix) {
    // A rotation with a translation has an orthonormal linear part, whose inverse is its
    // transpose, so the cheaper construction is valid here. The translation must not leak into the
    // normal matrix.
    Mat4 const model = math::mat4_mul(translation(5.0f, -2.0f, 1.0f), rotation_z(0.7f));
    math::ModelMatrices block;
    math::make_model_matrices(block, model);
    EXPECT_EQ(block.model, model);
    EXPECT_EQ(block.model_t, math::mat4_transpose(model));
    expect_normal_times_linear_part_is_identity(block);

    // Without scaling both ways of building the normal matrix agree.
    math::ModelMatrices by_inverse;
    math::make_model_matrices_inverse(by_inverse, model);
    EXPECT_EQ(by_inverse.model, model);
    EXPECT_EQ(by_inverse.model_t, block.model_t);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(by_inverse.normal[i], block.normal[i], 1e-6f) << i;
}

TEST(ModelMatrices, InverseNormalMatrixUndoesScaling) {
    // Unequal scales separate a true inverse from a mere transpose, which would pass for a pure
    // rotation.
    Mat4 const model = math::mat4_mul(math::mat4_mul(translation(3.0f, 4.0f, 5.0f), rotation_z(-1.1f)),
                                      scale(2.0f, 4.0f, 0.5f));
    math::ModelMatrices block;
    math::make_model_matrices_inverse(block, model);
    expect_normal_times_linear_part_is_identity(block);

    math::make_model_matrices_inverse(block, scale(2.0f, 4.0f, 0.5f));
    // The reciprocals of 2, 4 and 0.5 are exact in binary, which allows exact comparison.
    EXPECT_EQ(block.normal, (std::array<float, 9>{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 2.0f}));
}

// The cutoff applies to the determinant, not to single scales: three scales of 0.01 still get a
// real inverse with 100 on the diagonal, while a smaller determinant yields the identity. A NaN
// determinant must take the identity path too, although ordinary comparisons with NaN are false.
TEST(ModelMatrices, NearlySingularModelGetsIdentityNormalMatrix) {
    struct case_t {
        Mat4 model;
        bool identity;
    };
    case_t const cases[] = {
        {Mat4{}, true},
        {scale(1.0f, 0.0f, 1.0f), true},
        {scale(1e-3f, 1e-3f, 1e-2f), true},   // det 1e-8, below 2^-23
        {scale(1e-2f, 1e-2f, 1e-2f), false},  // det 1e-6, above it
        {scale(std::nanf(""), 1.0f, 1.0f), true},
    };
    std::array<float, 9> const identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (case_t const& c : cases) {
        math::ModelMatrices block;
        math::make_model_matrices_inverse(block, c.model);
        // Compares two booleans, so a row expecting false fails if the fallback is used where an
        // inverse exists.
        EXPECT_EQ(block.normal == identity, c.identity) << c.model.m[0];
    }
}

TEST(WobbleMatrix, ZeroAmplitudeIsIdentity) {
    // Exact equality at large times too: with zero amplitude, time must have no influence at all.
    for (float const t : {0.0f, 1.3f, 1000.0f})
        EXPECT_EQ(math::wobble_matrix(42, t, 0.0f), math::mat4_identity());
}

TEST(WobbleMatrix, IdentifiersRepeatEveryTwoHundred) {
    EXPECT_EQ(math::wobble_matrix(7, 3.5f, 0.2f), math::wobble_matrix(207, 3.5f, 0.2f));
    // Neighbouring identifiers must differ, otherwise a function ignoring the identifier would
    // pass the check above.
    EXPECT_NE(math::wobble_matrix(7, 3.5f, 0.2f), math::wobble_matrix(8, 3.5f, 0.2f));
}

TEST(WobbleMatrix, AtRestLeansByTheAmplitudeAboutX) {
    float const c = 0.3f;
    // With identifier 0 at time 0 the whole amplitude goes into the turn about x and none into the
    // turn about y.
    Mat4 const m = math::wobble_matrix(0, 0.0f, c);
    Mat4 want = math::mat4_identity();
    want.m[5] = std::cos(c);
    want.m[6] = -std::sin(c);
    want.m[9] = std::sin(c);
    want.m[10] = std::cos(c);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], want.m[i], 1e-6f) << i;
}

TEST(WobbleMatrix, IsARotationWithinTheAmplitude) {
    float const c = 0.25f;
    for (std::uint64_t id : {0u, 13u, 199u}) {
        for (float t = 0.0f; t < 20.0f; t += 0.37f) {
            Mat4 const m = math::wobble_matrix(id, t, c);
            // A matrix times its transpose is the identity just when its rows are orthonormal, so
            // this catches scaling and shear.
            Mat4 const should_be_identity = math::mat4_mul(m, math::mat4_transpose(m));
            for (int i = 0; i < 16; ++i) {
                EXPECT_NEAR(should_be_identity.m[i], math::mat4_identity().m[i], 1e-5f);
            }
            // Y(alpha) X(beta): element 0 is cos alpha, element 6 is -sin beta.
            EXPECT_LE(std::acos(std::fmin(m.m[0], 1.0f)), c + 1e-3f);
            // The sine's tolerance is tight, while the arc cosine above gets 1e-3: near 1, a
            // rounding error of 6e-8 already means an angle of about 3.5e-4. The cap at 1 there is
            // needed because the arc cosine of anything larger is NaN.
            EXPECT_LE(std::fabs(std::asin(m.m[6])), c + 1e-5f);
        }
    }
}

}  // namespace
