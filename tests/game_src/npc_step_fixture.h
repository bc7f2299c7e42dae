#pragma once
// The session around one non-player character step: a 200 m square of terrain (flat or sloping
// towards -y), an empty entity index, the camera looking at the middle from the south, and helpers
// to place characters and the player's proxy, step them and read what they requested.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "game_src/session_fixture.h"
#include "game_src/camera/camera_update.h"
#include "game_src/events/game_event.h"
#include "game_src/npc/npc_behaviour.h"
#include "game_src/npc/npc_data.h"
#include "game_src/npc/npc_terrain_fixture.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"

namespace test {

// A session on a 200 m square (flat or sloping towards -y) with an empty entity index, the camera
// looking at the middle of it from the south. Characters stand at (100, 100) unless placed elsewhere.
class NPCStep : public testing::Test {
protected:
    void Install(float slope) {
        game::immortal_data_t& d = s_.immortal();
        d.editor_scene_ = MakeSlopeScene(slope);
        d.scene_data_ = MakeOpenSceneData();
        d.scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        d.entity_tree_ = std::make_unique<game::EntityTree>(-200.0f, -200.0f, 400.0f, 400.0f);
        d.camera_ = game::MakePerspectiveCamera(90.0f, 1000.0f, 1000.0f, 1.0f, 1000.0f, {100, 40, 40},
                                                {100, 100, 0}, {0, 0, 1});
        slope_ = slope;
    }

    game::EntityTree& tree() { return *s_.immortal().entity_tree_; }
    game::ns_scene::SceneInfo& scene_info() { return *s_.immortal().scene_info_; }

    // A character facing `heading_degrees` (the item's rotation is a quarter turn less).
    std::uint32_t AddNPC(game::EGameItemSub sub, math::Vec3<float> at = {100, 100, 0}, float heading_degrees = 90.0f,
                         bool challenge_only = false) {
        game::GameItem item;
        item.subtype_ = sub;
        item.pos_ = at;
        item.rot_z_ = (heading_degrees - 90.0f) * std::numbers::pi_v<float> / 180.0f;
        item.flag_ = challenge_only;
        std::vector<game::pending_entity_t> pending =
            game::MakeNPCEntities({&item, 1}, game::MakeSceneProxy(*s_.immortal().editor_scene_, nullptr),
                                  s_.immortal().random_cursor_);
        tree().InsertEntities(pending);
        std::uint32_t const id = tree().subtype_list(sub).back();
        Data(id).call_counter_ = 0;
        return id;
    }

    // The player's proxy standing on the ground at (x, y), moving with `velocity` (m/s).
    std::uint32_t AddPlayer(float x, float y, math::Vec3<float> velocity) {
        float const z = slope_ * y;
        math::BoundingBox const box = math::box_from_min_max({x - 0.4f, y - 0.4f, z}, {x + 0.4f, y + 0.4f, z + 1.8f});
        std::uint32_t const id = tree().AddBody(game::EGameItemSub::Character_PlayerProxy, box);
        SetMotion(id, velocity);
        return id;
    }

    void SetMotion(std::uint32_t id, math::Vec3<float> velocity) {
        game::Entity& e = tree().MoveBody(id, math::BoundingBox(tree().entity(id).box_), 2);
        float const speed = math::length(velocity);
        e.shapes_[0].speed = speed;
        if (speed > 0.0f)
            e.shapes_[0].direction = velocity / speed;
    }

    game::ns_entitydata::NPCData& Data(std::uint32_t id) { return *game::GetNPCData(tree().entity(id)); }

    // One call of the step at session time t, `step` seconds after the last frame.
    void Step(std::uint32_t id, float t, float step = SessionFixture::kStep) {
        std::unique_ptr<SessionFixture::frame_t> frame = s_.Frame(t, step);
        game::UpdateNPC(tree().entity(id), frame->info, frame->mutator);
    }
    // The next call is a deciding one (every third).
    void StepDeciding(std::uint32_t id, float t) {
        Data(id).call_counter_ = 2;
        Step(id, t);
    }

    void PushPoleSwing(math::Vec3<float> at, float t) {
        game::ns_events::bytes_t<37, 20> payload;
        std::memcpy(payload.bytes.data() + 4, &at, sizeof at);
        game::GameEvent e;
        game::FillEvent<game::EEvent::PoleSwing>(e, t, at, payload);
        s_.history().PushEvent(std::move(e));
    }

    std::vector<std::string> Sounds() {
        std::vector<std::string> names;
        for (game::sound_request_t const& r : s_.state().sound_requests_)
            names.emplace_back(r.Name());
        return names;
    }

    std::vector<game::GameEvent> Pushed(game::EEvent type) {
        std::vector<game::GameEvent> found;
        for (game::GameEvent const& e : s_.history().Incoming())
            if (e.type == type)
                found.push_back(e);
        return found;
    }

    SessionFixture s_;
    float slope_ = 0.0f;
};

}  // namespace test
