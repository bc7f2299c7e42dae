// The fog of war: the cell under the player, the brush painted into the grid, the saved grid taken only
// when it has the right size, and the handler loading, painting after a warp and saving at a pause.

#include "game_src/general_handlers/fog_of_war_handler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/handler_fixture.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"

namespace {

using game::EEvent;
using V2 = math::Vec2<float>;
using Cell = math::Vec2<std::int32_t>;

TEST(FogOfWar, ThePlayersCellIsClampedAndRounded) {
    struct case_t {
        V2 p;
        Cell cell;
    };
    // Bounds 0..630 over 64 cells: 10 world units per cell step.
    std::vector<case_t> const cases = {
        {{0.0f, 0.0f}, {0, 0}},     {{630.0f, 630.0f}, {63, 63}}, {{104.9f, 105.0f}, {10, 11}},
        {{-50.0f, 900.0f}, {0, 63}}, {{315.0f, 5.0f}, {32, 1}},
    };
    for (case_t const& c : cases) {
        Cell const got = game::FogOfWarCell(c.p, {0.0f, 0.0f}, {630.0f, 630.0f}, {64, 64});
        EXPECT_EQ(got, c.cell) << c.p.x << ", " << c.p.y;
    }
    EXPECT_EQ(game::FogOfWarCell({5.0f, 5.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {64, 64}), (Cell{0, 0}));
}

TEST(FogOfWar, TheBrushPaintsThreeByThreeAndNeverLowersACell) {
    math::marray<unsigned char> grid({5, 4}, std::vector<unsigned char>(20, 0));
    game::PaintFogOfWar(grid, {2, 1});
    // Rows: y = 0 columns 1..3, y = 1, y = 2.
    std::vector<unsigned char> expected(20, 0);
    expected[1] = 64, expected[2] = 128, expected[3] = 64;
    expected[6] = 128, expected[7] = 255, expected[8] = 128;
    expected[11] = 64, expected[12] = 128, expected[13] = 64;
    EXPECT_EQ(grid.data(), expected);
    // Passing again next door keeps the higher values.
    game::PaintFogOfWar(grid, {3, 1});
    EXPECT_EQ(grid(2, 1), 255);
    EXPECT_EQ(grid(3, 1), 255);
    EXPECT_EQ(grid(4, 1), 128);
    // At the corner the clamped brush folds onto the edge cells: the corner gets the centre value.
    game::PaintFogOfWar(grid, {0, 3});
    EXPECT_EQ(grid(0, 3), 255);
    EXPECT_EQ(grid(1, 3), 128);
    EXPECT_EQ(grid(0, 2), 128);
}

TEST(FogOfWar, OnlyA64By64SavedGridIsUsed) {
    math::marray<unsigned char> const good({64, 64}, std::vector<unsigned char>(4096, 9));
    math::marray<unsigned char> const small({32, 32}, std::vector<unsigned char>(1024, 9));
    math::marray<unsigned char> const none;
    EXPECT_EQ(&game::UsableFogOfWar(good), &good);
    for (auto const* grid : {&small, &none}) {
        math::marray<unsigned char> const& used = game::UsableFogOfWar(*grid);
        EXPECT_EQ(used.size(), (math::marray_size_t{64, 64}));
        EXPECT_EQ(std::accumulate(used.data().begin(), used.data().end(), 0), 0);
    }
}

class FogSession : public test::HandlerFixture<game::FogOfWarHandler> {
public:
    FogSession() {
        session().immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        session().context().immortal_.SetCurrentScene("testberg");
        auto scene = std::make_unique<game::EditorScene>();
        scene->world_min_ = {0.0f, 0.0f};
        scene->world_max_ = {630.0f, 630.0f};
        session().immortal().editor_scene_ = std::move(scene);
        session().immortal().players_[0].center_ = {105.0f, 205.0f, 0.0f};
    }
    math::marray<unsigned char>& Saved() {
        auto& d = session().immortal();
        return context().saved_game_._GetSceneAchivements_Mutable(*d.current_scene_, *d.scene_info_).fog_of_war_;
    }
};

TEST(FogOfWar, AfterAMountainLoadsPaintingWaitsForTheWarpAndAPauseSavesTheGrid) {
    FogSession s;
    s.Saved() = math::marray<unsigned char>({64, 64}, std::vector<unsigned char>(4096, 0));
    s.Saved()(0, 0) = 200;
    s.history().PushEmpty(EEvent::NewScene, 0.5f);
    s.Update(1.0f);
    math::marray<unsigned char> const& grid = s.handler().Grid();
    ASSERT_EQ(grid.size(), (math::marray_size_t{64, 64}));
    EXPECT_EQ(grid(0, 0), 200);    // loaded
    EXPECT_EQ(grid(11, 21), 0);    // not painted before the warp
    game::GameEvent warp;
    game::MakeEventWarp(warp, std::nullopt, 0, 1.1f, 105.0f, 205.0f, 0.0f, 1.0f);
    s.history().PushEvent(std::move(warp));
    s.Update(1.2f);
    EXPECT_EQ(grid(11, 21), 255);
    EXPECT_EQ(s.Saved()(11, 21), 0);  // not saved yet
    s.history().PushEmpty(EEvent::MenuOpened, 1.3f);
    s.Update(1.4f);
    EXPECT_EQ(s.Saved()(11, 21), 255);
    EXPECT_EQ(s.Saved()(0, 0), 200);
}

}  // namespace
