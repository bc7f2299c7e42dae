// End to end on the demo mountain: the baked firnhorn scene, its items as entities of the index, a
// rider placed at the mountain's start and driven for 60 s of game time at a fixed step of 1/60 s
// by a virtual controller (a skate push, long turns left and right, a jump). The trace of the run
// shows the descent, never a point below the terrain and no fall, and is the same whether the steps
// run on this thread or on a worker thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "game_src/events/event_history.h"
#include "game_src/player/player_simulation.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/player/player_trace.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "math_src/bounds.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct Mountain {
    Mountain() {
        game::ns_serialization::loaded_scene_t loaded = game::ns_serialization::LoadSceneFromAssets(
            game::ESceneBuildQuality::GQ3, "firnhorn", {.editor_scene_ = true, .scene_info_ = true});
        scene = std::move(*loaded.editor_scene_);
        info = std::move(*loaded.scene_info_);
    }
    game::PlayerTerrain Terrain() const {
        return {.heights = &scene->grids_.heights_, .materials = &scene->grids_.material_idx_,
                .world_min = scene->world_min_, .world_max = scene->world_max_};
    }
    std::optional<game::EditorScene> scene;
    std::optional<game::ns_scene::SceneInfo> info;
};

// The virtual controller of the run: a skate push to start, then it steers along the piste's centre
// line (the mountain's corridor, x = 384 + 55 sin(y / 260)) with turns of the steering slots, and
// jumps once at 30 s.
std::vector<std::pair<game::EControl, float>> Controller(int frame, game::PlayerMotion const& m) {
    float const t = frame * kStep;
    if (t < 0.1f)
        return {{game::EControl::SteerRight, 1.0f}};  // a skate push: right tapped, then left
    if (t < 0.15f)
        return {};
    if (t < 0.25f)
        return {{game::EControl::SteerLeft, 1.0f}};
    if (t > 30.0f && t < 30.1f)
        return {{game::EControl::Jump, 1.0f}};
    math::Vec2<float> const at{m.position_.x, m.position_.y};
    float const ahead = at.y - 60.0f;
    math::Vec2<float> const target{384.0f + 55.0f * std::sin(ahead / 260.0f), ahead};
    math::Vec3<float> const f = game::FacingDirection(m);
    math::Vec2<float> const to = target - at;
    float const side = f.x * to.y - f.y * to.x;  // > 0: the target lies to the left
    float const off = side / std::max(math::length(to), 1.0f);
    if (off > 0.1f)
        return {{game::EControl::SteerLeft, std::min(1.0f, off * 2.0f)}};
    if (off < -0.1f)
        return {{game::EControl::SteerRight, std::min(1.0f, -off * 2.0f)}};
    return {};
}

struct RunResult {
    std::string trace;
    float descent = 0.0f;
    float lowest_gap = 1e9f;
    std::size_t crashes = 0;
    std::size_t jumps = 0;
};

RunResult RideFirnhorn(Mountain const& mountain, game::EntityTree const& tree) {
    RunResult run;
    game::PlayerTerrain const terrain = mountain.Terrain();
    game::RestartPosition const start = mountain.info->start_position_;
    game::PlayerState player;
    game::ResetPlayer(player, 1, true, mountain.scene->grids_.heights_, 0, 0, 0, 0, start.pos_.x, start.pos_.y,
                      terrain.Height(start.pos_), start.dir_.x, start.dir_.y, terrain);
    float const top = player.motion_.position_.z;
    game::EventHistory history;
    game::player_step_block_t block;
    game::control_record_t controls;
    std::ostringstream out;
    out << game::PlayerTraceHeader() << '\n';
    float t = 1.0f;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        history.AdvanceFrame(t);
        game::FrameEvents const events(history.ThisFrame());
        auto const inputs = Controller(frame, player.motion_);
        for (std::size_t s = 0; s < game::kControlSlotCount; ++s) {
            float value = 0.0f;
            for (auto const& [slot, v] : inputs)
                value = static_cast<std::size_t>(slot) == s ? v : value;
            game::control_slot_t& slot = controls.slots[s];
            if (std::fabs(value) > 0.01f && !game::IsActive(slot))
                slot.activation_time = t;
            if (std::fabs(value) <= 0.01f && game::IsActive(slot))
                slot.release_time = t;
            slot.value = value;
        }
        game::PlayerStepContext ctx{.terrain = terrain, .history = history, .frame = events, .sink = history,
                                    .time = t, .entities = &tree};
        game::StepPlayer(player, ctx, controls, false, block, kStep);
        out << game::PlayerTraceLine(frame, t, player, ctx, 0) << '\n';
        game::PlayerMotion const& m = player.motion_;
        run.lowest_gap = std::min(run.lowest_gap, m.position_.z - terrain.Height({m.position_.x, m.position_.y}));
        t += kStep;
    }
    run.descent = top - player.motion_.position_.z;
    run.crashes = history.OfType(game::EEvent::Crash).size();
    run.jumps = history.OfType(game::EEvent::Jump).size();
    run.trace = out.str();
    return run;
}

TEST(FirnhornRun, AScriptedMinuteDescendsWithoutFallingAndRepeatsOnAWorker) {
    Mountain const mountain;
    game::EditorScene const& e = *mountain.scene;
    game::EntityTree tree(e.world_min_.x, e.world_min_.y, e.world_max_.x, e.world_max_.y);
    for (game::GameItem const& item : e.items_) {
        if (item.subtype_ == game::EGameItemSub::None)
            continue;
        math::Vec3<float> const p = item.pos_ + item.offset_;
        math::BoundingBox const box =
            math::box_from_min_max(p - math::Vec3<float>{0.3f, 0.3f, 0}, p + math::Vec3<float>{0.3f, 0.3f, 6});
        tree.MoveBody(tree.AddBody(item.subtype_, box), box, 2);
    }
    RunResult const inline_run = RideFirnhorn(mountain, tree);
    RunResult worker_run;
    std::thread worker([&] { worker_run = RideFirnhorn(mountain, tree); });
    worker.join();

    std::cout << "descent " << inline_run.descent << " m, lowest gap " << inline_run.lowest_gap << " m\n";
    EXPECT_GE(inline_run.descent, 150.0f);
    EXPECT_GE(inline_run.lowest_gap, -0.05f) << "never below the terrain";
    EXPECT_EQ(inline_run.crashes, 0u);
    EXPECT_EQ(inline_run.jumps, 1u);
    EXPECT_EQ(inline_run.trace, worker_run.trace);
    if (char const* dump = std::getenv("ZUV_DUMP_TRACE"))
        std::ofstream(dump) << inline_run.trace;
    EXPECT_EQ(std::count(inline_run.trace.begin(), inline_run.trace.end(), '\n'), 3601);
}

}  // namespace
