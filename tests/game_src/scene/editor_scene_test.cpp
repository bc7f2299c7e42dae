/*
 * Checks how an editor scene reacts to the items put into it, either through its constructor or
 * one at a time through AddGameItem. Bounds items shape the ski mark rectangle, a new start
 * position replaces an earlier one, and item text is cleaned on the way in. The remaining tests
 * cover the default scene, the log line for retail start positions, and swap.
 */
#include "game_src/scene/editor_scene.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using game::EGameItemSub;
using game::GameItem;

GameItem item(EGameItemSub sub, math::Vec3<float> pos = {}, std::string text = "") {
    GameItem i;
    i.subtype_ = sub;
    i.pos_ = pos;
    i.text_ = std::move(text);
    return i;
}

TEST(EditorScene, DefaultCoversTenMetresWithSnowAndNinetyPercentSkiMarks) {
    game::EditorScene const scene;
    EXPECT_EQ(scene.grids_.heights_.size(), (math::marray_size_t{256, 256}));
    EXPECT_EQ(scene.grids_.material_idx_(17, 200), 100);
    EXPECT_EQ(scene.grids_.heights_(255, 255), 0.0f);
    EXPECT_EQ(scene.sun_polar_, (math::Vec2<float>{1, 1}));
    // The 90 % rule on the default 10 m world: 5 % of 10 is a margin of 0.5 on each side, which
    // gives 0.5 to 9.5.
    EXPECT_EQ(scene.skimarks_bounds_, (math::Rect<float>{0.5f, 0.5f, 9.5f, 9.5f}));
}

TEST(EditorScene, SkiMarkRectangleFollowsTheBoundsItems) {
    struct case_t {
        char const* what;
        std::vector<math::Vec3<float>> corners;
        math::Vec3<float> offset;
        math::Rect<float> want;
    };
    // The margin is 5 % on each side: 0.05 * 1000 = 50 in x and 0.05 * 2000 = 100 in y. Fewer than
    // two points, or points less than 1 m apart on either axis, fall back to this rectangle.
    math::Rect<float> const ninety{50, 100, 950, 1900};  // of the world (0, 0)..(1000, 2000)
    // Three points give the rectangle around them all: the third raises the upper y from 250 to
    // 400, while its x of 150 lies between the others and changes nothing.
    case_t const cases[] = {
        {"none", {}, {}, ninety},
        {"one alone", {{100, 200, 0}}, {}, ninety},
        {"two", {{100, 200, 0}, {300, 250, 0}}, {}, {100, 200, 300, 250}},
        {"three", {{100, 200, 0}, {300, 250, 0}, {150, 400, 0}}, {}, {100, 200, 300, 400}},
        {"less than 1 m apart in x", {{100, 200, 0}, {100.5f, 300, 0}}, {}, ninety},
        {"less than 1 m apart in y", {{100, 200, 0}, {300, 200.5f, 0}}, {}, ninety},
        {"offsets move the points", {{100, 200, 0}, {300, 250, 0}}, {5, 5, 0}, {105, 205, 305, 255}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameItem> items;
        for (math::Vec3<float> const& p : c.corners) {
            items.push_back(item(EGameItemSub::Various_SkiMarksBounds, p));
            items.back().offset_ = c.offset;
        }
        game::EditorScene const scene(items, {0, 0}, {1000, 2000}, game::SceneGrids(4, 4), {1, 0});
        EXPECT_EQ(scene.skimarks_bounds_, c.want);
    }
}

TEST(EditorScene, OnlyBoundsItemsMoveTheSkiMarkRectangle) {
    game::EditorScene scene;
    // Writing the field recomputes nothing, so the rectangle of the 10 m world remains until a
    // bounds item is added.
    scene.world_max_ = {100, 100};
    scene.AddGameItem(item(EGameItemSub::Tree_Gran_Tall0, {90, 90, 0}));
    EXPECT_EQ(scene.skimarks_bounds_, (math::Rect<float>{0.5f, 0.5f, 9.5f, 9.5f}));  // still the old one
    scene.AddGameItem(item(EGameItemSub::Various_SkiMarksBounds, {10, 10, 0}));
    EXPECT_EQ(scene.skimarks_bounds_, (math::Rect<float>{5, 5, 95, 95}));  // one alone: 90 % of the world
    scene.AddGameItem(item(EGameItemSub::Tree_Gran_Tall0, {90, 90, 0}));
    EXPECT_EQ(scene.skimarks_bounds_, (math::Rect<float>{5, 5, 95, 95}));
    // A second bounds item ends the fallback: the rectangle now runs from the first point (10, 10)
    // to this one.
    scene.AddGameItem(item(EGameItemSub::Various_SkiMarksBounds, {60, 70, 0}));
    EXPECT_EQ(scene.skimarks_bounds_, (math::Rect<float>{10, 10, 60, 70}));
}

TEST(EditorScene, ASecondStartPositionReplacesTheFirst) {
    game::EditorScene scene;
    scene.AddGameItem(item(EGameItemSub::Tree_Gran_Tall0, {1, 0, 0}));
    scene.AddGameItem(item(EGameItemSub::Various_StartPosition, {2, 0, 0}));
    GameItem house = item(EGameItemSub::House_Barnyard0, {3, 0, 0});
    house.ints_[2] = 7;
    scene.AddGameItem(house);
    scene.AddGameItem(item(EGameItemSub::Various_StartPosition, {4, 0, 0}));
    // Four items went in and three remain: the first start position is taken out, the others close
    // up in their order, and the new one goes to the end.
    ASSERT_EQ(scene.items_.size(), 3u);
    EXPECT_EQ(scene.items_[0].pos_.x, 1.0f);
    EXPECT_EQ(scene.items_[1], house);
    EXPECT_EQ(scene.items_[2].subtype_, EGameItemSub::Various_StartPosition);
    EXPECT_EQ(scene.items_[2].pos_.x, 4.0f);
}

TEST(EditorScene, RetailStartPositionsAreCountedInTheLog) {
    game::EditorScene scene;
    test::LogCapture log;
    for (int i = 0; i < 3; ++i)
        scene.AddGameItem(item(EGameItemSub::Various_StartPosition_RetailDemoMode));
    std::vector<std::string> const lines = log.lines_with("Num retail start positions");
    ASSERT_EQ(lines.size(), 3u);
    // Every added item logs the running count. The blank after the 3 keeps a number such as 30
    // from matching.
    EXPECT_NE(lines[2].find("Num retail start positions 3 "), std::string::npos);
}

TEST(EditorScene, TextLosesOuterBlanksTabsAndLineBreaks) {
    game::EditorScene scene;
    // Tabs and line breaks vanish wherever they stand, blanks only at the ends: "Steep" and "wall"
    // join into one word, but the blank before "ahead" survives.
    scene.AddGameItem(item(EGameItemSub::Standing_Sign0, {}, "  Steep\twall\r\n ahead  "));
    scene.AddGameItem(item(EGameItemSub::Standing_Sign0, {}, "\n\t"));
    EXPECT_EQ(scene.items_[0].text_, "Steepwall ahead");
    EXPECT_EQ(scene.items_[1].text_, "");
}

TEST(EditorScene, SwapExchangesEverything) {
    game::EditorScene a;
    // Differs from the default scene in items, world corners, grid size and sun, so a member that
    // swap forgot among those checked below would show.
    game::EditorScene b({item(EGameItemSub::Tree_Gran_Tall0)}, {1, 2}, {30, 40}, game::SceneGrids(3, 5),
                        {2, 0.5f});
    a.swap(b);
    EXPECT_EQ(a.items_.size(), 1u);
    EXPECT_EQ(a.grids_.heights_.size(), (math::marray_size_t{3, 5}));
    EXPECT_EQ(a.world_max_, (math::Vec2<float>{30, 40}));
    EXPECT_EQ(b.world_max_, (math::Vec2<float>{10, 10}));
    EXPECT_TRUE(b.items_.empty());
}

}  // namespace
