// The builder stages for the dressing of a mountain: trees with stable random variation and their
// falling triggers, coloured lights, lamp posts and house positions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_src/scene/scene_info_build.h"
#include "math_src/mat4.h"
#include "scene_info_build_fixture.h"

namespace {

using game::EGameItemSub;
using game::GameItem;
using game::ns_scene::SceneInfo;
using math::Vec3;
using math::Vec4;
using scene_build_fixture::Item;
using scene_build_fixture::Scene;
namespace build = game::ns_scene::build;

// The scene and its lookup tables are gone when this returns, so the tests read only what the
// stage has stored in the scene info itself.
SceneInfo Trees(std::vector<GameItem> const& items) {
    game::EditorScene const scene = Scene(items);
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildTrees(tables, info);
    return info;
}

// The random variation is derived from the tree's position, so a mountain looks the same each time
// it is built. The offset is no part of that input: it moves the tree without changing its size,
// tilt or yaw.
TEST(SceneInfoBuildTrees, TreesAtOneSpotVaryAlikeWhateverTheirOffset) {
    GameItem a = Item(EGameItemSub::Tree_Gran_Tall0, {12.5f, -3.25f, 40}, 2.0f);
    GameItem b = a;
    b.offset_ = {1, 2, 0};
    GameItem elsewhere = a;
    elsewhere.pos_ = {80.37f, 13.11f, 40};  // round coordinates often share their random values
    SceneInfo const info = Trees({a, b, elsewhere});

    ASSERT_EQ(info.trees_.size(), 3u);
    auto const& ta = info.trees_[0];
    auto const& tb = info.trees_[1];
    // Exact equality is meant here: the same position must give the very same random values, not
    // just similar ones.
    EXPECT_EQ(ta.size_, tb.size_);
    EXPECT_EQ(ta.tilt_angle_, tb.tilt_angle_);
    EXPECT_EQ(ta.yaw_, tb.yaw_);
    EXPECT_EQ(ta.position_, (Vec3<float>{12.5f, -3.25f, 40}));
    EXPECT_EQ(tb.position_, (Vec3<float>{13.5f, -1.25f, 40}));
    // This guards against a variation that is constant, which would pass the equality checks above
    // just as well.
    EXPECT_NE(ta.transform_, info.trees_[2].transform_);
    for (auto const& t : info.trees_) {
        // The scale of 2 may vary by five percent, so sizes lie between 1.9 and 2.1.
        EXPECT_GE(t.size_, 0.95f * 2.0f);
        EXPECT_LE(t.size_, 1.05f * 2.0f);
        EXPECT_LE(std::abs(t.tilt_angle_), 0.0872665f);  // at most 5 degrees
        EXPECT_EQ(t.subtype_, static_cast<std::int32_t>(EGameItemSub::Tree_Gran_Tall0));
    }
}

// A tree that was rotated by hand gets no random angles. Its tilt of 0.1 rad is about 5.7 degrees,
// above the 5 degree limit of the random tilt, so the value can only come from the item; the yaw
// stays the identity.
TEST(SceneInfoBuildTrees, ARotatedTreeKeepsItsAnglesAndTheTransformIsYawTimesTiltScaled) {
    GameItem tree = Item(EGameItemSub::Tree_Pine_Lowpoly0, {3, 4, 5}, 1.5f);
    tree.rot_x_ = 0.1f;
    tree.flag_ = true;
    SceneInfo const info = Trees({tree});

    ASSERT_EQ(info.trees_.size(), 1u);
    auto const& t = info.trees_[0];
    EXPECT_EQ(t.tilt_angle_, 0.1f);
    EXPECT_EQ(t.yaw_, math::mat4_identity());
    // Matrices are stored row by row, so indices 5, 6 and 9 are (1, 1), (1, 2) and (2, 1). The
    // signs fix the direction in which a positive angle tilts the tree.
    EXPECT_EQ(t.tilt_.m[5], std::cos(0.1f));
    EXPECT_EQ(t.tilt_.m[6], -std::sin(0.1f));
    EXPECT_EQ(t.tilt_.m[9], std::sin(0.1f));
    EXPECT_EQ(t.flag_, 1);
    math::Mat4 const rotation = math::mat4_mul(t.yaw_, t.tilt_);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // The size multiplies the first three columns and leaves the fourth alone. The size is
            // read from the result, since it may differ from the item's 1.5.
            float const scale = col < 3 ? t.size_ : 1.0f;
            EXPECT_FLOAT_EQ(t.transform_.m[row * 4 + col], rotation.m[row * 4 + col] * scale) << row << col;
        }
    }
}

// One trigger can serve several trees, and the reach excludes 20 m itself: trees at 19 m are
// bound, the one at exactly 20 m is not. Distance is measured in space, as that third tree is
// straight above the trigger.
TEST(SceneInfoBuildTrees, AFallingTriggerBelongsToEveryTreeWithinTwentyMetres) {
    GameItem trigger = Item(EGameItemSub::Tree_Trigger_FallTowards, {0, 0, 0}, 3.0f);
    trigger.flag_ = true;
    SceneInfo const info = Trees({
        Item(EGameItemSub::Tree_Birch_Leaves_Tall1, {19, 0, 0}),
        Item(EGameItemSub::Tree_Birch_Leaves_Tall1, {0, -19, 0}),
        Item(EGameItemSub::Tree_Birch_Leaves_Tall1, {0, 0, 20}),  // 20 m: out of reach
        trigger,
        Item(EGameItemSub::Tree_Trigger_FallAway, {40, 0, 0}, 2.0f),  // 21 m from the first tree
        Item(EGameItemSub::Tree_Birch_Leaves_Tall1, {45, 0, 0}),
    });

    ASSERT_EQ(info.trees_.size(), 4u);  // the triggers are no trees
    for (std::size_t k : {0u, 1u}) {
        EXPECT_EQ(info.trees_[k].fall_trigger_, (Vec4<float>{0, 0, 0, 3}));
        EXPECT_EQ(info.trees_[k].falls_towards_, 1);
        EXPECT_EQ(info.trees_[k].trigger_flag_, 1);
    }
    EXPECT_FALSE(info.trees_[2].fall_trigger_.has_value());
    // Zero stands both for a tree that falls away and for one without a trigger, so readers have
    // to look at the optional trigger first.
    EXPECT_EQ(info.trees_[2].falls_towards_, 0);
    // This tree is 5 m from the second trigger and 45 m from the first, so it takes the sphere and
    // the unset flag of the second.
    EXPECT_EQ(info.trees_[3].fall_trigger_, (Vec4<float>{40, 0, 0, 2}));
    EXPECT_EQ(info.trees_[3].falls_towards_, 0);
    EXPECT_EQ(info.trees_[3].trigger_flag_, 0);
}

// Each channel is shifted a little and then kept within 0 to 1. As all base channels are 0 or 1, a
// channel at 1 can only get darker and one at 0 only brighter.
TEST(SceneInfoBuildLights, ColoursVaryByAtMostFiveHundredthsInsideZeroToOne) {
    struct case_t {
        EGameItemSub sub;
        Vec3<float> colour;
    };
    std::vector<case_t> const cases{
        {EGameItemSub::Various_Light_White, {1, 1, 1}},  {EGameItemSub::Various_Light_Proxy, {0, 0, 0}},
        {EGameItemSub::Various_Light_Yellow, {1, 1, 0}}, {EGameItemSub::Various_Light_Cyan, {0, 1, 1}},
        {EGameItemSub::Various_Light_Red, {1, 0, 0}},    {EGameItemSub::Various_Light_Blue, {0, 0, 1}},
    };
    for (case_t const& c : cases) {
        std::vector<GameItem> items;
        for (int k = 0; k < 40; ++k)
            items.push_back(
                Item(c.sub, {1.5f * static_cast<float>(k), -7.0f * static_cast<float>(k), 0}, 6.0f));
        game::EditorScene const scene = Scene(items, 12.0f);
        build::ItemTables const tables(scene);
        SceneInfo info;
        build::BuildLampPostsChimneysAndLights(tables, info);

        ASSERT_EQ(info.lights_.size(), items.size());
        bool varied = false;
        for (std::size_t k = 0; k < items.size(); ++k) {
            auto const& light = info.lights_[k];
            // The height comes from the ground and not from the item: ground at 12 plus 1 m gives
            // 13, although the items have z = 0. The radius is the item's scale.
            EXPECT_EQ(light.sphere_, (Vec4<float>{items[k].pos_.x, items[k].pos_.y, 13, 6}));
            EXPECT_EQ(light.color_.w, 0.2f);
            float const got[3] = {light.color_.x, light.color_.y, light.color_.z};
            float const base[3] = {c.colour.x, c.colour.y, c.colour.z};
            for (int i = 0; i < 3; ++i) {
                EXPECT_GE(got[i], 0.0f);
                EXPECT_LE(got[i], 1.0f);
                // The small extra allowance covers float rounding in the subtraction.
                EXPECT_LE(std::abs(got[i] - base[i]), 0.05f + 1e-6f);
                varied = varied || got[i] != base[i];
            }
        }
        // A single channel that differs among the 40 lights is enough, because limiting the range
        // can put a shifted channel back on its base value.
        EXPECT_TRUE(varied);
    }
}

// The offset lifts the foot from z = 6 to 7, and the segment ends 1 m above it at 8. The second
// lamp post kind and the cottage must add nothing.
TEST(SceneInfoBuildLampPosts, OnlyTheFirstLampPostKindStandsAsAOneMetreSegment) {
    GameItem lamp = Item(EGameItemSub::Standing_Lyktstolpe0, {4, 5, 6});
    lamp.offset_ = {0, 0, 1};
    game::EditorScene const scene = Scene({lamp, Item(EGameItemSub::Standing_Lyktstolpe1, {9, 9, 9}),
                                           Item(EGameItemSub::House_Cottage0, {1, 1, 1})});
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildLampPostsChimneysAndLights(tables, info);
    ASSERT_EQ(info.lamp_segments_.size(), 1u);
    EXPECT_EQ(info.lamp_segments_[0].first, (Vec3<float>{4, 5, 7}));
    EXPECT_EQ(info.lamp_segments_[0].second, (Vec3<float>{4, 5, 8}));
    EXPECT_TRUE(info.lights_.empty());
}

// House positions include the offset, so the cottage moves from (10, 20) to (11, 21). The bench
// between the houses is skipped without disturbing their order.
TEST(SceneInfoBuildHouses, EveryHouseAtItsPlacedPositionInItemOrder) {
    GameItem cottage = Item(EGameItemSub::House_Cottage1, {10, 20, 30});
    cottage.offset_ = {1, 1, 0};
    game::EditorScene const scene = Scene({
        Item(EGameItemSub::House_Restaurant0, {5, 5, 5}),
        Item(EGameItemSub::Standing_Bench0, {6, 6, 6}),
        cottage,
    });
    build::ItemTables const tables(scene);
    SceneInfo info;
    build::BuildHousePositions(tables, info);
    EXPECT_EQ(info.house_positions_, (std::vector<Vec3<float>>{{5, 5, 5}, {11, 21, 30}}));
}

}  // namespace
