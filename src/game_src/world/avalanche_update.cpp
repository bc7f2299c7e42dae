#include <cmath>
#include <cstddef>
#include <optional>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/snow_slide_data.h"
#include "game_src/world/world_families.h"
#include "util_src/log.h"

namespace game {
namespace {

using ns_entitydata::AvalancheData;

constexpr float kStartSpeedPerFall = 13.888889f;  // m/s (50 km/h) per unit of the fall line

bool InsideATrigger(AvalancheData const& a, math::Vec3<float> p) {
    for (ns_entitydata::avalanche_sphere_t const& t : a.triggers)
        if (math::length_sq(p - t.centre) < t.radius * t.radius)
            return true;
    return false;
}

std::size_t NearestSource(AvalancheData const& a, math::Vec3<float> p) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < a.sources.size(); ++i)
        if (math::length_sq(a.sources[i] - p) < math::length_sq(a.sources[best] - p))
            best = i;
    return best;
}

std::optional<math::Vec3<float>> FallLineAt(SceneProxy const& terrain, math::Vec3<float> p) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return std::nullopt;
    return ns_scene::SampleFallLine(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                    terrain.world_max_, p.x, p.y, terrain.cell_size_.x, terrain.cell_size_.y);
}

// The rider has entered a trigger sphere: the front starts at the nearest source point, down the
// fall line there.
void Start(AvalancheData& a, SessionInfo const& info, SessionMutator& mutator, math::Vec3<float> rider) {
    std::size_t const n = a.sources.size();
    std::size_t const first = NearestSource(a, rider);
    a.velocities.assign(n, {});
    a.started.assign(n, std::nullopt);
    a.stopped.assign(n, std::nullopt);
    a.trails.assign(n, {});
    a.front = a.sources;
    a.started[first] = info.time_;
    if (std::optional<math::Vec3<float>> const fall = FallLineAt(info.scene_proxy_, a.sources[first])) {
        float const len = math::length(*fall);
        a.velocities[first] = {.direction = len > 0.0f ? *fall / len : math::Vec3<float>{0.0f, 1.0f, 0.0f},
                               .speed = len * kStartSpeedPerFall};
    }
    a.state = AvalancheData::kRunning;
    a.trails[first].push_back({.time = info.time_, .position = a.front[first]});
    mutator.event_history_.PushEmpty(EEvent::AvalancheStarted, info.time_);
    LOG_I << "Avalanche started at" << a.sources[first].x << a.sources[first].y << "by the rider at" << rider.x
          << rider.y;
}

}  // namespace

// Armed, the avalanche waits for the rider to enter one of its trigger spheres (never during a lift
// ride). Running, its front is left as it started: the flow down the slope is not simulated yet.
void UpdateAvalanche(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* a = dynamic_cast<AvalancheData*>(entity.data_.get());
    if (a == nullptr)
        return;
    if (a->state == AvalancheData::kArmed) {
        if (a->sources.empty() || info.event_history_.ActiveLiftRidePayload() != nullptr)
            return;
        math::Vec3<float> const rider = GetPlayerCenterPosition(info.players_[0]);
        if (InsideATrigger(*a, rider))
            Start(*a, info, mutator, rider);
        return;
    }
    if (a->state != AvalancheData::kRunning)
        mutator.entity_tree_.ReinsertBody(entity.id_);
}

}  // namespace game
