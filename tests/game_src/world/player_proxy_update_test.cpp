// The player's proxy in the world update: it follows the rider's body and lays the rider's ski or
// board and pole tracks into the ski marks, except in the air and on a lift.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/player/posture_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "game_src/world/world_families.h"
#include "../session_fixture.h"

namespace {

using V3 = math::Vec3<float>;

constexpr float kStep = 1.0f / 60.0f;
constexpr std::int32_t kCells = 201;

// Flat snow at height 0; the ski marks cover (90, 90)..(110, 110) with ten cells per metre, so cell
// (i, j) lies at (90 + i / 10, 90 + j / 10).
struct world_t {
    test::SessionFixture s;
    std::uint32_t proxy = 0;

    world_t() {
        auto& d = s.immortal();
        d.editor_scene_ = test::MakeSlopeScene(0.0f);
        d.editor_scene_->skimarks_bounds_ = {90.0f, 90.0f, 110.0f, 110.0f};
        d.skimarks_handler_ = game::ns_skimarkshandler::SkimarksHandler(math::marray<unsigned char>(
            {kCells, kCells}, std::vector<unsigned char>(kCells * kCells, 255)));
        proxy = d.entity_tree_->AddPointBody(game::EGameItemSub::Character_PlayerProxy);
    }
    // The rider upright with its feet `height` metres above (100, y), facing +y at 12 m/s.
    static void Place(game::PlayerState& p, float y, float height, std::uint8_t sport) {
        p.motion_.position_ = {100.0f, y, height + 0.9f};
        p.motion_.surface_ = game::TerrainContact(0.0f, {0, 0, 1}, 100);
        p.motion_.speed_ = 12.0f;
        p.motion_.sport_ = sport;
        p.posture_.sport_ = sport;
        p.posture_.has_pose_ = 1;
        game::PoseUpright(p.posture_, p.motion_);
        game::SyncPlayerSummary(p);
    }
    std::uint8_t cell(std::int32_t x, std::int32_t y) {
        auto const& m = s.immortal().skimarks_handler_;
        return m.marks_[static_cast<std::size_t>(x + m.size_.width * y)];
    }
    game::Entity const& entity() { return s.immortal().entity_tree_->entity(proxy); }
};

TEST(PlayerProxyUpdate, TheRiderLeavesTracksOnTheSnowButNotInTheAirOrOnALift) {
    struct case_t {
        char const* what;
        std::uint8_t sport;
        float height;   // of the feet above the snow
        bool lift;      // a lift ride is active
        bool skis;      // the cell under the left ski's way is marked
        bool between;   // the cell between the skis is marked
    };
    std::vector<case_t> const cases = {
        {"skier on the snow", 1, 0.0f, false, true, false},
        {"boarder on the snow", 3, 0.0f, false, true, true},
        {"skier in the air", 1, 3.0f, false, false, false},
        {"skier on a lift", 1, 0.0f, true, false, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        world_t w;
        w.s.context().preferences_.SetInt("player_sport", c.sport);
        if (c.lift) {
            game::GameEvent e;
            game::MakeEventLiftRide(e, 1, 0, 0.5f, {});
            w.s.history().PushEvent(std::move(e));
        }
        auto& players = w.s.immortal().players_;
        world_t::Place(players[1], 99.8f, c.height, c.sport);
        world_t::Place(players[0], 100.0f, c.height, c.sport);
        {
            auto frame = w.s.Frame(1.0f, kStep);
            game::UpdatePlayerProxy(w.s.immortal().entity_tree_->entity(w.proxy), frame->info, frame->mutator);
        }
        // The left ski runs along x = 99.88 (cells 98 and 99), the right one along x = 100.12; their
        // rear halves cover y 99.25 to 100.05 (cells 92 to 100).
        EXPECT_EQ(w.cell(99, 96) < 200, c.skis) << int{w.cell(99, 96)};
        EXPECT_EQ(w.cell(101, 96) < 200, c.skis) << int{w.cell(101, 96)};
        EXPECT_EQ(w.cell(100, 96) < 200, c.between) << int{w.cell(100, 96)};
        EXPECT_EQ(w.s.immortal().skimarks_handler_.dirty_rects_.empty(), !c.skis);

        // The proxy follows the body whatever it stamps, moving with the rider's centre.
        game::Entity const& e = w.entity();
        EXPECT_NEAR(e.box_.centre.x, 100.0f, 0.1f);
        EXPECT_NEAR(e.box_.centre.y, 100.0f, 0.2f);
        EXPECT_GT(e.box_.max.z - e.box_.min.z, 1.5f);
        ASSERT_EQ(e.shapes_.size(), 1u);
        EXPECT_NEAR(e.shapes_[0].speed, 12.0f, 1e-2f);
        EXPECT_NEAR(e.shapes_[0].direction.y, 1.0f, 1e-5f);
    }
}

TEST(PlayerProxyUpdate, AnUnknownSportLaysSkiTracks) {
    world_t w;
    w.s.context().preferences_.SetInt("player_sport", 7);
    auto& players = w.s.immortal().players_;
    world_t::Place(players[1], 99.8f, 0.0f, 1);
    world_t::Place(players[0], 100.0f, 0.0f, 1);
    auto frame = w.s.Frame(1.0f, kStep);
    game::UpdatePlayerProxy(w.s.immortal().entity_tree_->entity(w.proxy), frame->info, frame->mutator);
    EXPECT_LT(w.cell(99, 96), 200);
    EXPECT_EQ(w.cell(100, 96), 255);
}

// High on a mountain the proxy's box stays around the rider: it is fitted into the mountain's world
// box, which reaches from the lowest to the highest ground, and only a rider far outside that box
// is moved to its centre.
TEST(PlayerProxyUpdate, TheBoxIsFittedIntoTheMountainsWorldBox) {
    struct case_t {
        char const* what;
        float height;  // of the rider's feet
        bool kept;     // the box stays around the rider
    };
    std::vector<case_t> const cases = {
        {"low on the mountain", 0.0f, true},
        {"by the summit", 590.0f, true},
        {"far above the summit", 700.0f, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        world_t w;
        w.s.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        w.s.immortal().scene_info_->bounds_ = math::box_from_min_max({0.0f, 0.0f, -20.0f}, {1000.0f, 1000.0f, 600.0f});
        auto& players = w.s.immortal().players_;
        world_t::Place(players[1], 99.8f, c.height, 1);
        world_t::Place(players[0], 100.0f, c.height, 1);
        auto frame = w.s.Frame(1.0f, kStep);
        game::UpdatePlayerProxy(w.s.immortal().entity_tree_->entity(w.proxy), frame->info, frame->mutator);
        game::Entity const& e = w.entity();
        bool const around = std::abs(e.box_.centre.x - 100.0f) < 0.5f && e.box_.min.z < c.height + 1.0f &&
                            e.box_.max.z > c.height + 1.0f;
        EXPECT_EQ(around, c.kept) << e.box_.centre.x << " " << e.box_.centre.y << " " << e.box_.centre.z;
    }
}

}  // namespace
