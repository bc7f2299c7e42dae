/*
 * Detects hits on slalom poles. While a pole is live it carries its capsule and asks the entity
 * tree what is near; an accepted hit is remembered by entity and time, then sent out as an event
 * and a sound. That memory keeps one touch from counting at every update.
 */
#include <optional>

#include "game_src/events/event_history.h"
#include "game_src/renderers/slalom_pole_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/world_families.h"
#include "game_src/world/world_sound.h"

namespace game {
namespace {

constexpr float kHitReachSq = 6.25f;  // 2.5 m
constexpr float kRehitSeconds = 2.0f;

// A pole of the running challenge, and every start gate's pole, can be hit.
bool IsLive(ns_entitydata::SlalomPole const& pole, SessionInfo const& info) {
    if (pole.gate_ == 0)
        return true;
    auto const* active = info.event_history_.ActiveChallengePayload();
    return active != nullptr && active->challenge == pole.challenge_;
}

}  // namespace

void UpdateSlalomPole(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* pole = dynamic_cast<ns_entitydata::SlalomPole*>(entity.data_.get());
    if (pole == nullptr)
        return;
    if (!IsLive(*pole, info)) {
        // Without shapes the pole is no obstacle; hit_capsule_ keeps the original, so the shape
        // can return when the pole is live again.
        entity.shapes_.clear();
        return;
    }
    if (entity.shapes_.empty())
        entity.shapes_.push_back(pole->hit_capsule_);

    std::optional<std::pair<std::uint32_t, float>> const near = mutator.entity_tree_.QueryAroundEntity(entity.id_);
    // The query's second value is compared as a squared distance, so no root is needed.
    if (!near || near->second > kHitReachSq)
        return;
    float const now = info.time_;
    // Another entity counts at once, the same one only after more than 2 s: hit at 10.0, it is
    // ignored at 11.5 and counts at 12.1. Ignored touches do not restart the wait.
    bool hit = near->first != pole->hitter_;
    if (!hit)
        hit = pole->hit_time_ ? now - *pole->hit_time_ > kRehitSeconds : now > kRehitSeconds;
    if (!hit)
        return;
    pole->hit_time_ = now;
    pole->hitter_ = near->first;
    mutator.event_history_.PushEmptyAt(EEvent::SlalomPoleHit, pole->base_point_, now);
    mutator.PlaySound(WorldSound("hit_swinging_pole", 1.0f, pole->base_point_, now));
}

}  // namespace game
