#include <cmath>

#include "game_src/player/ballistic_step.h"
#include "game_src/player/player_motion.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "game_src/world/snow_pebble_data.h"
#include "game_src/world/view_volume.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"
#include "math_src/remap.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_entitydata::SnowPebbleData;

constexpr float kViewMargin = 10.0f;  // metres
constexpr float kShrinkTime = 4.0f;   // seconds to shrink to kShrunkSize of the thrown size
constexpr float kShrunkSize = 0.9f;
// Squared speed (m2/s2) above which a pebble still presses into the snow: 2 km/h.
constexpr float kMarkingSpeedSq = 0.308642f;

// Snow is sticky: a pebble on the ground loses 5 m/s each second, so it stops on slopes below 30
// degrees, and on steeper ones the horizontal drag keeps it to a few metres a second (under 3 m/s at
// 40 degrees) instead of the speed cap.
constexpr float kFriction = 0.5f;
constexpr float kSpeedCap = 20.0f;         // m/s
constexpr float kLeaveGroundAngle = 1.3f;  // radians off the ground normal
constexpr float kHorizontalDrag = 0.05f;

// One ballistic step over the terrain under the pebble; the velocity as a unit direction and a speed.
void Fly(SnowPebbleData& p, SceneProxy const& terrain, float dt) {
    V3 normal{0.0f, 0.0f, 1.0f};
    float ground = p.position.z - 1.0f;  // no terrain: it falls freely
    if (terrain.editor_scene_ != nullptr && terrain.material_grid_ != nullptr && !terrain.heights().empty()) {
        auto const& heights = terrain.heights();
        auto const& materials = *terrain.material_grid_;
        math::Vec2<float> const xy{p.position.x, p.position.y};
        ground = ns_scene::SampleHeight(heights, materials, terrain.world_min_, terrain.world_max_, xy);
        normal = ns_scene::SampleGroundNormal(heights, materials, terrain.world_min_, terrain.world_max_,
                                              xy.x, xy.y, terrain.cell_size_.x, terrain.cell_size_.y);
    }
    ballistic_point_t const next =
        PredictBallisticPoint(p.position, p.direction * p.speed, normal, ground, dt, kFriction, kSpeedCap,
                              kLeaveGroundAngle, kHorizontalDrag);
    p.position = next.position;
    p.speed = math::length(next.velocity);
    p.direction = NormalizeOrDefault(next.velocity);
}

}  // namespace

// A pebble far outside the view waits. Otherwise it shrinks a little, flies or rolls over the
// terrain, keeps its box around itself and presses a round mark into the snow while it moves; after
// 15 s it goes, and its trail with it.
void UpdateSnowPebble(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* pebble = dynamic_cast<SnowPebbleData*>(entity.data_.get());
    if (pebble == nullptr || !InsideViewVolume(info.view_volume_, pebble->position, kViewMargin))
        return;
    float const age = info.time_ - entity.tag_;
    if (age > kSnowPebbleLifetime) {
        RemoveSnowPebble(entity.id_, *pebble, mutator);
        return;
    }
    pebble->drawn_size =
        math::remap_clamped(age, 0.0f, kShrinkTime, pebble->size, kShrunkSize * pebble->size);
    Fly(*pebble, info.scene_proxy_, info.step_);

    float const half = pebble->drawn_size * 0.5f;
    math::BoundingBox const box = math::box_from_min_max(pebble->position - V3{half, half, half},
                                                         pebble->position + V3{half, half, half});
    if (!math::same_corners(box, entity.box_))
        mutator.entity_tree_.SetBodyBox(entity.id_, box);
    if (pebble->speed * pebble->speed > kMarkingSpeedSq)
        ns_skimarkshandler::AddTrackMarkAt(mutator.skimarks_handler_, pebble->position, pebble->drawn_size,
                                           info.scene_proxy_, info.session_state_.ski_mark_offset_);
}

}  // namespace game
