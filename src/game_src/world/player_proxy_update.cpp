#include "game_src/player/player_state.h"
#include "game_src/player/posture_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"
#include "math_src/direction.h"

namespace game {
namespace {

constexpr int kAnkles = 28;  // the midpoint of the two ankles
constexpr int kHead = 19;
constexpr int kJoints = 31;
constexpr float kBodyRadius = 0.5f;

}  // namespace

// The rest of the world sees the rider through this entity: its box is the posed body's, its one
// shape a capsule from the feet to the head moving with the rider. The ski marks and the snow spray
// are laid elsewhere.
void UpdatePlayerProxy(Entity& entity, SessionInfo const& info, SessionMutator& mutator) {
    PlayerState const& player = info.players_[0];
    bool const tumbling = player.motion_.tumbling_ != 0;
    math::BoundingBox box;
    for (int joint = 0; joint < kJoints; ++joint)
        box = math::merge_bounds(box, GetCharacterJointPosition(player.posture_, joint, tumbling));
    if (math::same_corners(box, entity.box_) && !entity.shapes_.empty())
        return;
    math::Vec3<float> const feet = GetCharacterJointPosition(player.posture_, kAnkles, tumbling);
    math::Vec3<float> head = GetCharacterJointPosition(player.posture_, kHead, tumbling);
    if (head == feet)
        head.z -= 0.025f;
    Entity& moved = mutator.entity_tree_.MoveBody(entity.id_, box, 2);
    moved.shapes_.clear();
    auto const [direction, speed] = math::NormalizeWithLength(player.velocity_);
    moved.shapes_.push_back({.geometry = math::Capsule{feet, head, kBodyRadius},
                             .direction = direction,
                             .speed = speed > math::zero_length_sq ? speed : 0.0f});
}

}  // namespace game
