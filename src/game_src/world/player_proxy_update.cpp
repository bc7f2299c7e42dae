#include <array>

#include "game_src/events/event_history.h"
#include "game_src/player/player_state.h"
#include "game_src/player/posture_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/ski_contact.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "game_src/world/entity_motion.h"
#include "game_src/world/player_ski_contact.h"
#include "game_src/world/snow_pebble_data.h"
#include "game_src/world/snow_spray.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"

namespace game {
namespace {

// The posed points that span the rider's box: ski tips and tails, wrists, head and knees.
constexpr std::array<int, 9> kBoxJoints = {0, 1, 2, 3, 10, 11, 19, 26, 27};
constexpr int kAnkles = 28;  // the midpoint of the two ankles
constexpr int kHead = 19;
constexpr float kBodyRadius = 0.5f;
// However the pose flails, the box stays within this size (metres).
constexpr math::bounds_limit_t kBoxLimit{.size = {200.0f, 200.0f, 50.0f}, .active = 1};

// The mountain's world box (its rectangle, from the lowest to the highest ground), or none before
// the scene is installed. The ground blocks' own box is no stand-in: its heights are not the
// terrain's, and a rider on the upper slopes would fall outside it.
math::BoundingBox const* SceneBounds(SessionInfo const& info) {
    if (info.scene_info_ == nullptr || math::is_empty_box(info.scene_info_->bounds_))
        return nullptr;
    return &info.scene_info_->bounds_;
}

void FollowPlayer(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    PlayerState const& player = info.players_[0];
    PlayerState const& previous = info.players_[1];
    bool const tumbling = player.motion_.tumbling_ != 0;
    math::BoundingBox box;
    for (int const joint : kBoxJoints)
        box = math::merge_bounds(box, GetCharacterJointPosition(player.posture_, joint, tumbling));
    if (math::BoundingBox const* scene = SceneBounds(info))
        box = math::fit_bounds_in_box(*scene, box, kBoxLimit);
    if (math::same_corners(box, entity.box_) && !entity.shapes_.empty())
        return;
    math::Vec3<float> const feet = GetCharacterJointPosition(player.posture_, kAnkles, tumbling);
    math::Vec3<float> head = GetCharacterJointPosition(player.posture_, kHead, tumbling);
    if (head == feet)
        head.z -= 0.025f;
    Entity& moved = mutator.entity_tree_.MoveBody(entity.id_, box, 2);
    moved.shapes_.clear();
    moved.shapes_.push_back({.geometry = math::Capsule{feet, head, kBodyRadius}});
    SetShapesMotion(moved, GetPlayerCenterPosition(previous), GetPlayerCenterPosition(player), info.step_);
}

// The skis' (or the board's) and the poles' way from the previous frame's pose to this one's.
void LaySkiTracks(SessionInfo const& info, SessionMutator& mutator) {
    PlayerState const& player = info.players_[0];
    SkiContact const before = MakeSkiContactFromPosture(PlayerContactNodes(info.players_[1]));
    SkiContact const now = MakeSkiContactFromPosture(PlayerContactNodes(player));
    ns_skimarkshandler::random_floats_t const random{.table = RandomFloatSequence(),
                                                     .cursor = &mutator.immortal_.Data().random_cursor_};
    ns_skimarkshandler::AddSkiTrackMarks(mutator.skimarks_handler_, info.session_state_.ski_mark_offset_,
                                         info.GetPlayerSport(), before, now, info.scene_proxy_, random,
                                         IsLongSkiTrack(player.motion_));
}

}  // namespace

// The rest of the world sees the rider through this entity: its box is the posed body's, its one
// shape a capsule from the feet to the head moving with the rider's centre. Off a lift the rider
// also lays its tracks into the ski marks and, fast on special snow, throws snow off the skis; old
// pebbles go wherever they lie.
void UpdatePlayerProxy(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    FollowPlayer(entity, info, mutator);
    RemoveExpiredSnowPebbles(info.time_, mutator);
    if (info.event_history_.ActiveLiftRidePayload() != nullptr)
        return;
    LaySkiTracks(info, mutator);
    ThrowSnowPebbles(info, mutator);  // adds entities: `entity` may have moved in memory
}

}  // namespace game
