#include "math_src/model_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using V3 = math::Vec3<float>;
using math::Mat4;

constexpr float half_pi = std::numbers::pi_v<float> / 2.0f;

void expect_near(V3 const& got, V3 const& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

V3 apply(Mat4 const& m, V3 const& p) {
    return math::transform_point(m, p);
}

V3 column(Mat4 const& m, int c) {
    return {m.m[c], m.m[4 + c], m.m[8 + c]};
}

// A rotation keeps lengths and handedness: orthonormal columns, determinant +1, no translation.
void expect_rotation(Mat4 const& r) {
    V3 const c0 = column(r, 0), c1 = column(r, 1), c2 = column(r, 2);
    EXPECT_NEAR(math::dot(c0, c0), 1.0f, 1e-5f);
    EXPECT_NEAR(math::dot(c1, c1), 1.0f, 1e-5f);
    EXPECT_NEAR(math::dot(c2, c2), 1.0f, 1e-5f);
    EXPECT_NEAR(math::dot(c0, c1), 0.0f, 1e-5f);
    EXPECT_NEAR(math::dot(c0, c2), 0.0f, 1e-5f);
    EXPECT_NEAR(math::dot(c1, c2), 0.0f, 1e-5f);
    EXPECT_NEAR(math::dot(math::cross(c0, c1), c2), 1.0f, 1e-5f);
    EXPECT_EQ(column(r, 3), (V3{0, 0, 0}));
    EXPECT_EQ(r.m[12], 0.0f);
    EXPECT_EQ(r.m[15], 1.0f);
}

TEST(ModelMatrix, FrameColumnsAreCrossUAndV) {
    EXPECT_EQ(math::make_frame({0, 1, 0}, {0, 0, 1}), math::mat4_identity());

    Mat4 const f = math::make_frame({1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(column(f, 0), (V3{0, -1, 0}));
    EXPECT_EQ(column(f, 1), (V3{1, 0, 0}));
    EXPECT_EQ(column(f, 2), (V3{0, 0, 1}));

    // Parallel axes: u stands in for the cross product and the frame is singular.
    Mat4 const same = math::make_frame({0, 0, 2}, {0, 0, 2});
    EXPECT_EQ(column(same, 0), (V3{0, 0, 2}));
    EXPECT_EQ(column(same, 1), (V3{0, 0, 2}));
}

TEST(ModelMatrix, ScaledFrameScalesTheAxesAndMovesToThePosition) {
    Mat4 const m = math::make_scaled_frame({1, 0, 0}, {0, 0, 1}, {5, 6, 7}, 2.0f);
    expect_near(apply(m, {0, 0, 0}), {5, 6, 7});
    expect_near(apply(m, {0, 1, 0}), {7, 6, 7});  // along u
    expect_near(apply(m, {1, 0, 0}), {5, 4, 7});  // along u x v
    expect_near(apply(m, {0, 0, 1}), {5, 6, 9});  // along v
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(ModelMatrix, RotationBetweenTurnsAOntoB) {
    struct case_t {
        V3 a;
        V3 b;
    };
    V3 const d = V3{1, 2, 3} / std::sqrt(14.0f);
    V3 const e = V3{-2, 0.5f, 1} / std::sqrt(5.25f);
    case_t const cases[] = {
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}},
        {d, e},
        {e, d},
        {{0, 0, 1}, d},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.x << " " << c.b.y << " " << c.b.z);
        Mat4 const r = math::rotation_between(c.a, c.b);
        expect_near(apply(r, c.a), c.b);
        expect_rotation(r);
        // The axis a x b is left in place: the shortest turn.
        V3 const axis = math::cross(c.a, c.b);
        expect_near(apply(r, axis), axis);
    }
}

TEST(ModelMatrix, RotationBetweenParallelAndOppositeDirections) {
    EXPECT_EQ(math::rotation_between({0, 0, 1}, {0, 0, 1}), math::mat4_identity());
    V3 const d = V3{1, 2, 3} / std::sqrt(14.0f);
    EXPECT_EQ(math::rotation_between(d, d), math::mat4_identity());

    // Opposite directions get a half turn, so a ground normal pointing down still flips the model.
    for (V3 const& a : {V3{0, 0, 1}, V3{1, 0, 0}, V3{0, -1, 0}, d}) {
        SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
        Mat4 const r = math::rotation_between(a, -a);
        expect_near(apply(r, a), -a);
        expect_rotation(r);
    }
}

TEST(ModelMatrix, RotationPoseTurnsHeadingAndPitch) {
    math::pose_t pose{.position = {10, 20, 30}, .height_offset = 1, .scale = 2, .rot_z = half_pi, .rot_x = half_pi};
    // Heading and pitch of pi/2 cancel both rotations: a move and a scale remain.
    expect_near(apply(math::make_rotation_pose(pose), {1, 2, 3}), {12, 24, 37});

    pose = {.rot_z = 0.0f, .rot_x = half_pi};
    expect_near(apply(math::make_rotation_pose(pose), {0, 1, 0}), {1, 0, 0});  // facing +x
    pose = {.rot_z = half_pi, .rot_x = 0.0f};
    expect_near(apply(math::make_rotation_pose(pose), {0, 1, 0}), {0, 0, 1});  // pitched up
}

TEST(ModelMatrix, PoseMatrixTiltsBeforeItTurns) {
    math::pose_t pose{.position = {1, 2, 3}, .height_offset = 0.5f, .scale = 3};
    expect_near(apply(math::make_pose_matrix(pose), {1, 0, 0}), {1, 5, 3.5f});  // quarter turn: +x to +y

    pose = {.rot_z = 0.0f, .rot_x = half_pi};
    // Rx first takes +y up to +z, which the turn about z leaves alone.
    expect_near(apply(math::make_pose_matrix(pose), {0, 1, 0}), {0, 0, 1});
}

TEST(ModelMatrix, StandingPoseOfModeOneTurnsTiltsAndScalesPerAxis) {
    math::standing_pose_t r{.position = {10, 0, 0}, .scale = {2, 3, 4}, .rot_z = half_pi, .mode = 1};
    expect_near(apply(math::make_pose_from_record(r), {1, 0, 0}), {10, 3, 0});
    r.rot_x = half_pi;
    expect_near(apply(math::make_pose_from_record(r), {0, 1, 0}), {10, 0, 4});
}

TEST(ModelMatrix, StandingPoseStandsOnTheUpDirectionFacingThePlanarDirection) {
    // Standing on a wall facing +x: local up goes to the wall's normal.
    math::standing_pose_t wall{.position = {0, 0, 5}, .scale = {2, 2, 2}, .up = {1, 0, 0}};
    expect_near(apply(math::make_pose_from_record(wall), {0, 0, 1}), {2, 0, 5});

    // Upright, facing +y (a quarter turn past the +x reference), with an extra turn psi applied first.
    math::standing_pose_t upright{.planar_direction = {0, 3}, .rot_z = half_pi};
    expect_near(apply(math::make_pose_from_record(upright), {1, 0, 0}), {0, -1, 0});
    upright.rot_z = 0.0f;
    upright.planar_direction = {1, 0};
    expect_near(apply(math::make_pose_from_record(upright), {1, 0, 0}), {0, 1, 0});
}

// A vehicle on a segment: model +y along the travel, +z the up direction made square to it, x to
// the right; a degenerate up falls back to world z, then to world x.
TEST(ModelMatrix, SegmentFrameLooksAlongTheSegmentWithItsUpSquaredToIt) {
    struct case_t {
        V3 forward, up, x, y, z;
    };
    float const r = std::sqrt(0.5f);
    case_t const cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, r, r}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // a tilted normal loses its forward part
        {{0, 1, 0}, {0, 3, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // parallel: world z
        {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  // upright and no up: world x
    };
    for (case_t const& c : cases) {
        Mat4 const m = math::transform_segment_frame(c.forward, c.up, {0, 0, 0}, 1.0f);
        expect_near(apply(m, {1, 0, 0}), c.x);
        expect_near(apply(m, {0, 1, 0}), c.y);
        expect_near(apply(m, {0, 0, 1}), c.z);
    }
    Mat4 const placed = math::transform_segment_frame({0, 1, 0}, {0, 0, 1}, {5, 6, 7}, 2.0f);
    expect_near(apply(placed, {1, 1, 1}), {7, 8, 9});
}

}  // namespace
