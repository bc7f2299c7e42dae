#include "game_src/world/entity_motion.h"

#include <gtest/gtest.h>

#include <variant>

#include "math_src/bounds.h"

namespace {

using game::EGameItemSub;
using V3 = math::Vec3<float>;

// A family moves its entity in the index and gives its shapes the step's motion: the entity then
// counts as a moving obstacle for whoever touches it.
TEST(EntityMotion, AMovedEntityBecomesAMovingObstacle) {
    game::EntityTree tree(-100, -100, 100, 100);
    std::uint32_t const player = tree.AddBody(EGameItemSub::Character_PlayerProxy,
                                              math::box_from_centre_size({0, 0, 1}, {1, 1, 2}));
    tree.MoveBody(player, tree.entity(player).box_, 2);
    std::uint32_t const sledge = tree.AddBody(EGameItemSub::Moving_Slider_Sledge0,
                                              math::box_from_centre_size({0, 5, 1}, {1, 1, 2}));
    tree.MoveBody(sledge, tree.entity(sledge).box_, 2);

    game::contact_slot_t moving;
    game::contact_slot_t still;
    V3 const before = tree.entity(sledge).box_.centre;
    game::Entity& moved = tree.MoveBody(sledge, math::box_from_centre_size({0, 0.5f, 1}, {1, 1, 2}), 2);
    tree.QueryShapeContacts(player, moving, still);
    EXPECT_EQ(still.id, sledge);  // moved, but its shape still reads as resting
    EXPECT_FALSE(moving.shape.has_value());

    game::SetShapesMotion(moved, before, moved.box_.centre, 0.5f);
    EXPECT_EQ(moved.shapes_[0].direction, (V3{0, -1, 0}));
    EXPECT_FLOAT_EQ(moved.shapes_[0].speed, 9.0f);
    moving = {};
    still = {};
    tree.QueryShapeContacts(player, moving, still);
    EXPECT_EQ(moving.id, sledge);
    ASSERT_TRUE(moving.shape.has_value());
    EXPECT_FLOAT_EQ(moving.shape->speed, 9.0f);
    EXPECT_FALSE(still.shape.has_value());
}

TEST(EntityMotion, DirectionAndSpeedOfOneStep) {
    struct case_t {
        V3 previous_direction;
        V3 from;
        V3 to;
        float step;
        V3 direction;
        float speed;
    };
    case_t const cases[] = {
        {{0, 1, 0}, {1, 1, 1}, {4, 5, 1}, 0.5f, {0.6f, 0.8f, 0}, 10.0f},
        {{0, 1, 0}, {1, 1, 1}, {4, 5, 1}, -0.5f, {0.6f, 0.8f, 0}, 10.0f},  // |step|
        {{1, 0, 0}, {2, 2, 2}, {2, 2, 2}, 0.1f, {1, 0, 0}, 0.0f},          // keeps the direction
        {{0.0005f, 0, 0}, {2, 2, 2}, {2, 2, 2}, 0.1f, {0, 1, 0}, 0.0f},    // no direction to keep
        {{0, 0, 0}, {0, 0, 0}, {0, 0, -3}, 0.0f, {0, 0, -1}, 0.0f},        // a zero step: no speed
    };
    for (case_t const& c : cases) {
        game::collision_shape_t shape;
        shape.direction = c.previous_direction;
        shape.speed = 7.0f;
        game::DirectionAndSpeed(shape, c.from, c.to, c.step);
        EXPECT_NEAR(shape.direction.x, c.direction.x, 1e-6f);
        EXPECT_NEAR(shape.direction.y, c.direction.y, 1e-6f);
        EXPECT_NEAR(shape.direction.z, c.direction.z, 1e-6f);
        EXPECT_FLOAT_EQ(shape.speed, c.speed);
    }
}

TEST(EntityMotion, WrapIntoRange2DIsHalfOpen) {
    math::Rect<float> const rect{.x0 = -10, .y0 = 100, .x1 = 0, .y1 = 150};
    struct case_t {
        float x, y;
        float wx, wy;
    };
    case_t const cases[] = {
        {-5, 120, -5, 120},    // inside stays
        {-11, 99, -1, 149},    // one below the minimum: minimum + extent - 1
        {0, 150, -10, 100},    // the maximum is the minimum again
        {-20, 50, -10, 100},   // whole extents below the minimum: the minimum, not the maximum
        {23, 275, -7, 125},
        {-33, 10, -3, 110},
    };
    for (case_t const& c : cases) {
        math::Vec2<float> const w = game::WrapIntoRange2D(rect, c.x, c.y);
        EXPECT_FLOAT_EQ(w.x, c.wx) << c.x;
        EXPECT_FLOAT_EQ(w.y, c.wy) << c.y;
    }
    // An empty rectangle has only its minimum corner to give, never NaN.
    math::Vec2<float> const flat = game::WrapIntoRange2D({.x0 = 3, .y0 = 4, .x1 = 3, .y1 = 2}, 17, -8);
    EXPECT_EQ(flat, (math::Vec2<float>{3, 4}));
}

TEST(EntityMotion, CapsuleShapesAndTheirRecords) {
    game::collision_shape_t shape;
    EXPECT_THROW((void)game::GetCapsuleShape(shape), std::bad_variant_access);
    shape.geometry = math::Capsule{{1, 2, 3}, {1, 2, 5}, 0.5f};
    EXPECT_EQ(game::GetCapsuleShape(shape).b, (V3{1, 2, 5}));

    struct sledge_t : game::entity_data_base_t {
        float heading = 0.0f;
    };
    struct bird_t : game::entity_data_base_t {};
    game::Entity entity;
    EXPECT_EQ(game::EntityData<sledge_t>(entity), nullptr);
    entity.data_ = std::make_unique<bird_t>();
    EXPECT_EQ(game::EntityData<sledge_t>(entity), nullptr);
    entity.data_ = std::make_unique<sledge_t>();
    ASSERT_NE(game::EntityData<sledge_t>(entity), nullptr);
    game::EntityData<sledge_t>(entity)->heading = 2.0f;
    EXPECT_EQ(static_cast<sledge_t&>(*entity.data_).heading, 2.0f);
}

}  // namespace
