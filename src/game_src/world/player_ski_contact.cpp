/*
 * Picks out the points of the player's body that can mark the snow and judges from the motion how
 * long a track is drawn. PlayerContactNodes reads the tumbling flag once and fetches each point
 * through Joint, so one result never mixes ends of posed segments with nodes of the tumbling body.
 * IsLongSkiTrack looks only at the motion and shares no state with it.
 */
#include "game_src/world/player_ski_contact.h"

#include <cmath>

#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"

namespace game {
namespace {

// Joints of the posed body (posture_state.h) that touch the snow.
enum : int {
    // These values double as direct indices into tumbling_nodes_, so renumbering one changes which
    // node a tumbling player is read from.
    kLeftTip = 0,
    kRightTip = 1,
    kLeftTail = 2,
    kRightTail = 3,
    kLeftAnkle = 4,
    kRightAnkle = 5,
    kLeftFingertip = 12,
    kRightFingertip = 13,
    kLeftPoleTip = 15,
    kRightPoleTip = 17,
};

// The posed point of a joint in double precision: the segment end that carries it, or the tumbling
// body's node.
math::Vec3<double> Joint(PostureState const& p, int joint, bool tumbling) {
    if (tumbling)
        return p.tumbling_nodes_[static_cast<std::size_t>(joint)].position;
    // A ski is one segment running from tail (start_) to tip (end_), so segments 0 and 1 serve
    // four joints.
    auto const& s = p.segments_;
    switch (joint) {
        case kLeftTip: return s[0].end_;
        case kRightTip: return s[1].end_;
        case kLeftTail: return s[0].start_;
        case kRightTail: return s[1].start_;
        case kLeftAnkle: return s[9].start_;
        case kRightAnkle: return s[10].start_;
        case kLeftFingertip: return s[4].start_;
        case kRightFingertip: return s[5].start_;
        case kLeftPoleTip: return s[2].end_;
        case kRightPoleTip: return s[3].end_;
        default: return {};
    }
}

}  // namespace

posture_contact_nodes_t PlayerContactNodes(PlayerState const& player) {
    PostureState const& p = player.posture_;
    bool const tumbling = player.motion_.tumbling_ != 0;
    auto const j = [&](int joint) { return Joint(p, joint, tumbling); };
    return {.kind = p.sport_,
            .centre = {j(kLeftAnkle), j(kRightAnkle)},
            .skis = {j(kLeftTip), j(kLeftTail), j(kRightTip), j(kRightTail)},
            .pole_tips = {j(kLeftPoleTip), j(kRightPoleTip)},
            .board_front = {j(kLeftTip), j(kRightTip)},
            .board_rear = {j(kLeftTail), j(kRightTail)},
            .extra = {j(kLeftFingertip), j(kRightFingertip)}};
}

bool IsLongSkiTrack(PlayerMotion const& m) {
    // A NaN turn rate or speed fails its comparison, so it counts as not gliding and gives a long
    // track.
    bool const gliding = IsGrounded(m) && m.surface_.kind == kSurfaceTerrain && std::fabs(m.turn_rate_) <= 0.01f &&
                         m.speed_ >= 1.0f;
    return !gliding;
}

}  // namespace game
