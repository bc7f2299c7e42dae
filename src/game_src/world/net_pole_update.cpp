#include <algorithm>

#include "game_src/player/posture_state.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/net_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/world/world_families.h"

namespace game {
namespace {

// The ankles of the posed rider.
constexpr int kLeftFootJoint = 4;
constexpr int kRightFootJoint = 5;
constexpr float kFeetRadius = 0.3f;
// Per second of contact, and of release; the bend never goes below kFullBend.
constexpr float kBendRate = 4.0f;
constexpr float kFullBend = -0.25f;

}  // namespace

// A grindable net pole bends down while the rider's feet touch it and springs back once they leave.
void UpdateNetPole(Entity& entity, SessionInfo const& info, SessionMutator&) {
    auto* pole = dynamic_cast<ns_entitydata::NetPole*>(entity.data_.get());
    if (pole == nullptr)
        return;
    PlayerState const& player = info.players_[0];
    bool const tumbling = player.motion_.tumbling_ != 0;
    math::Vec3<float> const a = GetCharacterJointPosition(player.posture_, kLeftFootJoint, tumbling);
    math::Vec3<float> b = GetCharacterJointPosition(player.posture_, kRightFootJoint, tumbling);
    if (a == b)
        b.z -= 0.015f;
    collision_shape_t const feet{.geometry = math::Capsule{a, b, kFeetRadius}};
    bool touching = false;
    for (collision_shape_t const& shape : entity.shapes_)
        if (ShapesOverlap(feet, shape)) {
            touching = true;
            break;
        }
    float const step = kBendRate * info.step_;
    pole->draw_lift = std::clamp(pole->draw_lift + (touching ? -step : step), kFullBend, 0.0f);
}

}  // namespace game
