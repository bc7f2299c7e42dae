/*
 * Updates one standing object per call: locked poles are only checked for removal, the others for
 * a hit by the player's slap or by a nearby entity. A hit is written into the object's hit state
 * and a sound is played at its position. That state also serves as the memory that keeps a lasting
 * contact from counting on every update.
 */
#include <algorithm>
#include <optional>

#include "game_src/events/event_history.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/standing_renderer.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/world/world_families.h"
#include "game_src/world/world_sound.h"

namespace game {
namespace {

constexpr float kPlayerReach = 4.0f;    // metres from the box centre within which a slap lands
constexpr float kEntityReachSq = 4.0f;  // squared gap of a moving entity that hits
constexpr float kRehitSeconds = 1.0f;
constexpr float kSlapSpeed = 5.5555558f;  // 20 km/h

struct hitter_t {
    std::int32_t id = 0;  // -1: the player's slap
    math::Vec3<float> direction;
    float speed = 0.0f;
};

std::optional<hitter_t> MovingHitter(Entity const& entity, EntityTree const& tree) {
    std::optional<std::pair<std::uint32_t, float>> const near = tree.QueryAroundEntity(entity.id_);
    // The query's second value is a squared distance, so the limit of 4 means a gap under 2 m.
    if (!near || !(near->second < kEntityReachSq))
        return std::nullopt;
    // Starting at -1 lets a shape of speed 0 still supply its direction; among several shapes the
    // fastest wins, and the first of equals.
    hitter_t h{.id = static_cast<std::int32_t>(near->first), .speed = -1.0f};
    for (collision_shape_t const& s : tree.entity(near->first).shapes_)
        if (s.speed > h.speed) {
            h.speed = s.speed;
            h.direction = s.direction;
        }
    return h;
}

}  // namespace

void UpdateStandingObject(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    auto* data = dynamic_cast<ns_entitydata::StandingData*>(entity.data_.get());
    if (data == nullptr)
        return;
    EventHistory const& history = info.event_history_;
    if (data->challenge_only_ == 1 && history.ActiveChallengePayload() == nullptr)
        return;
    // Every path in this block returns, so a locked pole never takes a hit. In multiplayer it is
    // removed outright, otherwise once the stars caught in this scene unlock it.
    if (entity.subtype_ == EGameItemSub::Standing_Proxy_LockedPole) {
        if (info.session_state_.multiplayer_ != nullptr) {
            mutator.QueueEntityRemoval(entity.id_);
            return;
        }
        if (info.scene_info_ == nullptr)
            return;
        auto const caught = static_cast<std::int64_t>(info.CurrentSceneAchievementsEntry().stars_catched_.size());
        if (LockedPoleUnlocked(*data, *info.scene_info_, caught))
            mutator.QueueEntityRemoval(entity.id_);
        return;
    }
    if (data->swings_ == 0 && data->hittable_ == 0)
        return;

    float const now = info.time_;
    std::optional<hitter_t> hitter;
    // The slap goes before any entity; a player in reach who has not swung lately leaves the
    // choice to MovingHitter.
    bool const near_player = math::length(GetPlayerCenterPosition(info.players_[0]) - entity.box_.centre) <= kPlayerReach;
    if (near_player && history.IsPoleSwingRecent(now))
        hitter = hitter_t{.id = -1, .direction = {0.0f, 0.0f, 1.0f}, .speed = kSlapSpeed};
    else
        hitter = MovingHitter(entity, mutator.entity_tree_);
    if (!hitter)
        return;
    ns_entitydata::standing_hit_t& hit = data->hit_state_;
    // Only the last hitter is remembered. The same one staying close after a hit at 10.0 s is
    // ignored at 10.5 s and hits again at 11.0 s, while a different hitter counts at once.
    if (hit.time && hit.hitter == hitter->id && now - *hit.time < kRehitSeconds)
        return;
    hit.direction = math::Vec4<float>{hitter->direction.x, hitter->direction.y, hitter->direction.z, hitter->speed};
    hit.hitter = hitter->id;
    hit.time = now;
    char const* sound = entity.subtype_ == EGameItemSub::Standing_SignArrow0 ? "hit_wood" : "hit_swinging_pole";
    mutator.PlaySound(WorldSound(sound, 1.0f, data->pose_.position, now));
}

}  // namespace game
