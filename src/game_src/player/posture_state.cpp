/*
 * Turns a frame of rider motion, controls and events into a pose. UpdateCharacterPosture first
 * eases a set of weights toward targets, then has a solver chosen by sport place the body
 * segments, and last derives the joined segments from the solved ones. Joint positions are read
 * back from the segments through kSegmentJoints, and SeedTumblingBody uses them to place the nodes
 * and links of the tumbling body. The weights and the nodes carry over from frame to frame, so
 * each update builds on the one before.
 */
#include "game_src/player/posture_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "game_src/events/event_history.h"
#include "game_src/player/boarder_posture.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/posture_weights.h"
#include "game_src/player/skier_posture.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using D3 = math::Vec3<double>;
namespace pw = posture_weight;

D3 Wide(V3 v) {
    return {v.x, v.y, v.z};
}

V3 Narrow(D3 v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Segment k: its start and end joints (-1 where no joint reads the point).
struct segment_joints_t {
    int start;
    int end;
};
// The row number is the segment number. Joints 0 to 27 each appear exactly once, so a search for a
// joint has one answer. Segments 17 to 21 have no row: 17 to 20 are derived and 21 is set on its
// own.
constexpr std::array<segment_joints_t, 17> kSegmentJoints{{
    {2, 0}, {3, 1}, {14, 15}, {16, 17}, {12, -1}, {13, -1}, {19, 18}, {21, 20}, {23, 22},
    {4, 26}, {5, 27}, {-1, 6}, {-1, 7}, {-1, 10}, {-1, 11}, {8, 24}, {9, 25},
}};

struct link_row_t {
    std::uint8_t a, b;
    double wa, wb;
};
// The node numbers are the joint numbers of kSegmentJoints. The array size is fixed by
// kTumblingLinks, so too many rows fail to compile, but a missing row would silently become a
// zero-filled link from node 0 to itself.
constexpr std::array<link_row_t, kTumblingLinks> kLinks{{
    {2, 0, 1, 1},   {1, 3, 1, 1},   {4, 26, 1, 1},  {5, 27, 1, 1},  {26, 6, 1, 2},  {27, 7, 1, 2},
    {4, 6, 1, 1},   {5, 7, 1, 1},   {8, 10, 1, 1},  {9, 11, 1, 1},  {6, 7, 1, 1},   {6, 8, 1, 1},
    {7, 9, 1, 1},   {8, 9, 1, 1},   {6, 9, 1, 1},   {7, 8, 1, 1},   {8, 24, 2, 1},  {9, 25, 2, 1},
    {24, 10, 1, 1}, {25, 11, 1, 1}, {10, 12, 1, 1}, {11, 13, 1, 1}, {18, 19, 1, 1}, {20, 21, 1, 1},
    {22, 23, 1, 1}, {18, 8, 1, 2},  {2, 18, 1, 1},  {18, 6, 1, 2},  {15, 14, 1, 1}, {17, 16, 1, 1},
}};

void SetSegment(PostureSegment& s, V3 start, V3 end, V3 axis) {
    s.start_ = Wide(start);
    s.end_ = Wide(end);
    s.axis_ = Wide(NormalizeOrDefault(axis));
    s.axis_length_ = 1.0;
}

// Joins two consecutive segments into one that runs from the start of the first to the end of the
// second, with the normalised sum of their cross axes. For example, segments 9 and 11 give one
// from joint 4 to joint 6. Opposite cross axes cancel and fall back to +y. Both sources must
// already hold this frame's pose.
void DeriveSegment(PostureState& p, int out, int first, int second) {
    PostureSegment const& a = p.segments_[first];
    PostureSegment const& b = p.segments_[second];
    D3 const sum = a.axis_ + b.axis_;
    double const len = std::sqrt(math::length_sq(sum));
    PostureSegment& s = p.segments_[out];
    s.axis_ = len * len <= math::zero_length_sq_d ? D3{0.0, 1.0, 0.0} : sum / len;
    s.axis_length_ = 1.0;
    s.start_ = a.start_;
    s.end_ = b.end_;
}

std::optional<float> Age(EventHistory const& events, EEvent type, float t) {
    return events.TimeSinceLast(type, t);
}

// The newest impulse's horizontal vector, its length capped at 1, fading out over 0.9 s.
math::Vec2<float> WaggleVector(EventHistory const& events, float t) {
    auto const* impulse = events.NewestPayload<EEvent::Impulse>();
    auto const age = events.TimeSinceLast(EEvent::Impulse, t);
    if (!impulse || !age)
        return {};
    math::Vec2<float> v;
    // The payload is raw bytes, so the two floats are copied out rather than read through a cast
    // pointer.
    std::memcpy(&v, impulse->bytes.data(), sizeof v);
    float const len = math::length(v);
    // A non-finite vector must stop here: the weights are eased from their own last value, so a
    // NaN that got into one would stay there.
    if (!std::isfinite(len))
        return {};
    // For example, (3, 4) has length 5 and becomes (0.6, 0.8); at an age of 0.45 s, half the fade,
    // the result is (0.3, 0.4).
    if (len > 1.0f)
        v = v / len;
    return v * math::remap_clamped(*age, 0.0f, 0.9f, 1.0f, 0.0f);
}

}  // namespace

// Gives each segment two distinct end points, (k + 1, 0, 0) and (0, k + 1, 0), so none has zero
// length before the first pose is solved.
PostureState::PostureState() {
    for (int k = 0; k < kSegmentCount; ++k) {
        segments_[k].start_ = {k + 1.0, 0.0, 0.0};
        segments_[k].end_ = {0.0, k + 1.0, 0.0};
    }
}

// Stores the axis as a unit direction. With EAxisLength::Given the length it came with is kept
// beside it, otherwise 1; a vanishing axis becomes +y, and with Given its near-zero length
// remains.
void SetPostureSegment(PostureSegment& s, V3 start, V3 end, V3 axis, EAxisLength length) {
    s.start_ = Wide(start);
    s.end_ = Wide(end);
    D3 const a = Wide(axis);
    double const len_sq = math::length_sq(a);
    double const len = std::sqrt(len_sq);
    s.axis_ = len_sq <= math::zero_length_sq_d ? D3{0.0, 1.0, 0.0} : a / len;
    s.axis_length_ = length == EAxisLength::Given ? len : 1.0;
}

PostureParams BuildPostureParams(PlayerMotion const& m, EventHistory const& events, float t) {
    PostureParams p;
    p.time_ = t;
    p.steer_side_ = m.last_steer_side_;
    p.waggle_ = WaggleVector(events, t);
    // The point is copied from byte 4 of the payload on and the side flag is byte 16, so this must
    // match the layout used where the PoleSwing event is written. Without a swing the defaults of
    // PostureParams stand.
    if (auto const* swing = events.NewestPayload<EEvent::PoleSwing>()) {
        std::memcpy(&p.pole_plant_point_, swing->bytes.data() + 4, sizeof p.pole_plant_point_);
        p.pole_plant_right_ = swing->bytes[16];
    }
    // For sports up to 2, riding switch exchanges the pole sides, so the flag is inverted; any
    // nonzero flag becomes 0.
    if (m.sport_ <= 2 && m.riding_switch_)
        p.pole_plant_right_ = p.pole_plant_right_ ? 0 : 1;
    return p;
}

// Moves the weight by a fraction of its remaining gap. At dt = 1/60 a rate of 0.13 closes 0.13 *
// 80 / 60, about 17 %, per call, while a rate of 1 gives 1.33, is clamped to 1 and lands on the
// target at once. The clamp prevents overshoot on long frames. The up rate applies only while the
// target is above the value.
void EaseWeight(SmoothedWeight& w, float target, float up, float down, float dt) {
    w.up_rate_ = up;
    w.down_rate_ = down;
    float const rate = w.value_ < target ? up : down;
    float const f = std::clamp(dt * rate * 80.0f, 0.0f, 1.0f);
    w.value_ += (target - w.value_) * f;
}

// Maps the magnitude range min to max onto 0 to 1, mirrored for negative input. With bounds 1 and
// 3, an input of 2 gives 0.5, -2 gives -0.5, and anything between -1 and 1 gives 0.
float CompressionTarget(float c, float min, float max) {
    // Missing or crossed bounds would divide by zero or flip the sign: no compression then.
    if (!(max > min))
        return 0.0f;
    if (c >= 0.0f)
        return std::clamp((c - min) / (max - min), 0.0f, 1.0f);
    return std::clamp((c + min) / (max - min), -1.0f, 0.0f);
}

void PoseUpright(PostureState& p, PlayerMotion const& m) {
    V3 const up = NormalizeOrDefault(m.up_, {0.0f, 0.0f, 1.0f});
    V3 facing = FacingDirection(m);
    // Removing the part along up makes facing perpendicular to it, so that facing, left and up
    // form a right-angled frame even on a slope.
    facing = NormalizeOrDefault(facing - up * math::dot(facing, up));
    V3 const left = NormalizeOrDefault(math::cross(up, facing), {-1.0f, 0.0f, 0.0f});
    float const s = m.up_length_;
    V3 const feet = GetPlayerFeetPoint(m);
    // Coordinates are forward, left and up from the feet, scaled by the rider's up length: (0.85,
    // 0.12, 0) lies ahead and slightly left at foot level.
    auto const at = [&](float f, float l, float u) { return feet + facing * (f * s) + left * (l * s) + up * (u * s); };

    std::array<V3, 28> j{};
    j[0] = at(0.85f, 0.12f, 0.0f);
    j[1] = at(0.85f, -0.12f, 0.0f);
    j[2] = at(-0.75f, 0.12f, 0.0f);
    j[3] = at(-0.75f, -0.12f, 0.0f);
    j[4] = at(0.0f, 0.12f, 0.1f);
    j[5] = at(0.0f, -0.12f, 0.1f);
    j[26] = at(0.05f, 0.12f, 0.55f);
    j[27] = at(0.05f, -0.12f, 0.55f);
    j[6] = at(0.0f, 0.12f, 0.95f);
    j[7] = at(0.0f, -0.12f, 0.95f);
    j[18] = at(0.0f, 0.0f, 1.5f);
    j[19] = at(0.0f, 0.0f, 1.8f);
    // Joints 20 to 23 lie on the line through joints 18 and 19, placed by a fraction of the 0.3
    // between them: 0.35 / 0.4 gives height 1.7625, and 0.6 / 0.4 reaches past joint 19 to 1.95.
    j[20] = at(0.0f, 0.0f, 1.5f + 0.3f * 0.35f / 0.4f);
    j[21] = at(0.0f, 0.0f, 1.5f + 0.3f * 0.39f / 0.4f);
    j[22] = at(0.0f, 0.0f, 1.5f + 0.3f * 0.3f / 0.4f);
    j[23] = at(0.0f, 0.0f, 1.5f + 0.3f * 0.6f / 0.4f);
    j[8] = at(0.0f, 0.2f, 1.45f);
    j[9] = at(0.0f, -0.2f, 1.45f);
    j[24] = at(0.05f, 0.25f, 1.15f);
    j[25] = at(0.05f, -0.25f, 1.15f);
    j[10] = at(0.3f, 0.25f, 0.95f);
    j[11] = at(0.3f, -0.25f, 0.95f);
    j[12] = at(0.45f, 0.25f, 0.9f);
    j[13] = at(0.45f, -0.25f, 0.9f);
    // The pole segments 2 and 3 start at joints 10 and 11, so these points are shared rather than
    // given coordinates of their own.
    j[14] = j[10];
    j[16] = j[11];
    j[15] = at(0.1f, 0.35f, 0.0f);
    j[17] = at(0.1f, -0.35f, 0.0f);

    for (int k = 0; k < static_cast<int>(kSegmentJoints.size()); ++k) {
        segment_joints_t const sj = kSegmentJoints[k];
        V3 start;
        V3 end;
        // The listed cases are exactly the rows of kSegmentJoints that hold a -1. They take the
        // missing point from a neighbouring joint; the default case would index the array with -1.
        switch (k) {
        case 4: start = j[12], end = j[10]; break;
        case 5: start = j[13], end = j[11]; break;
        case 11: start = j[26], end = j[6]; break;
        case 12: start = j[27], end = j[7]; break;
        case 13: start = j[24], end = j[10]; break;
        case 14: start = j[25], end = j[11]; break;
        default: start = j[sj.start], end = j[sj.end]; break;
        }
        SetSegment(p.segments_[k], start, end, left);
    }
    // Segment 21 runs from joint 18 to the midpoint of joints 6 and 7, which is no joint in the
    // table, so the loop cannot set it.
    SetSegment(p.segments_[21], j[18], (j[6] + j[7]) * 0.5f, left);
    p.torso_up_ = up;
    p.hip_up_ = up;
    p.has_pose_ = 1;
}

// Meant to run once per frame: each call advances the eased weights by dt, and the event fades are
// measured at time t. The weights are updated before the solver is called, and the derived
// segments come after it because they read its output.
void UpdateCharacterPosture(PostureState& p, PlayerMotion const& m, PlayerTerrain const& terrain,
                            control_record_t const& controls, EventHistory const& events, std::uint32_t participant_id,
                            float dt, float t) {
    p.sport_ = m.sport_;
    bool const grounded = IsGrounded(m);
    float const z = m.position_.z;
    float const h = m.surface_.height;
    auto ease = [&](int k, float target, float up = 0.13f, float down = 0.13f) {
        EaseWeight(p.weights_[k], target, up, down, dt);
    };
    float turn = std::clamp(m.turn_rate_, -1.0f, 1.0f);
    float spin = std::clamp(m.spin_rate_, -1.0f, 1.0f);
    // While riding switch, left and right trade places for the rider, so the weights below see
    // both rates with the sign reversed.
    if (m.riding_switch_) {
        turn = -turn;
        spin = -spin;
    }
    using enum EControl;
    auto const active = [&](EControl s) { return IsActive(controls[s]); };
    auto const slot = [&](EControl s) { return controls[s].value; };
    bool const air = !grounded;
    bool const on_snow = grounded && (m.surface_.kind == kSurfaceTerrain || m.surface_.kind == kSurfaceObjectTop);
    bool const combined = IsCombinedRotation(controls, z, h);
    auto const either = [&](EControl a, EControl b) { return active(a) || active(b); };
    bool const spin_axis = either(SpinRight, SpinLeft);
    bool const flip_axis = either(Frontflip, Backflip);
    bool const roll_axis = either(RollLeft, RollRight);
    bool const any_trick_axis = spin_axis || flip_axis || roll_axis;
    // Zero during a combined rotation, which switches off the separate spin and roll targets so
    // that they do not add to the rodeo weights.
    float const d = combined ? 0.0f : 1.0f;
    float const ratio = SpeedFraction(m);
    auto const age = [&](EEvent type) { return Age(events, type, t); };
    // Falls linearly from 1 at the event to 0: at 2 per second it is 0.5 after 0.25 s and gone
    // after 0.5 s. It is 0 if the event never happened.
    auto const fading = [&](EEvent type, float per_second) {
        auto const a = age(type);
        return a ? std::clamp(1.0f - per_second * *a, 0.0f, 1.0f) : 0.0f;
    };
    // The sway weights kSway0..kSway8: sines of their own frequency (1/s) and phase.
    static constexpr std::array<std::array<float, 2>, 9> kSway{{{2.0f, 0.95f}, {2.1f, 0.9f}, {2.2f, 0.85f},
                                                               {2.3f, 0.8f}, {2.4f, 0.75f}, {2.5f, 0.7f},
                                                               {2.6f, 1.0f}, {3.7f, 2.0f}, {4.8f, 3.0f}}};
    // The loop addresses the sway weights by offset from kSway0, so the table must have as many
    // rows as there are weights from kSway0 to kSway8.
    static_assert(pw::kSway0 + static_cast<int>(kSway.size()) - 1 == pw::kSway8);
    for (int i = 0; i < static_cast<int>(kSway.size()); ++i)
        ease(pw::kSway0 + i, std::sin(kSway[i][0] * t + kSway[i][1]), 1.0f, 1.0f);
    ease(pw::kSteerSide, m.last_steer_side_ ? 1.0f : -1.0f, 0.3f, 0.3f);
    ease(pw::kDirectionSign, m.riding_switch_ ? -1.0f : 1.0f);
    ease(pw::kSwitch, m.riding_switch_ ? 1.0f : 0.0f);
    ease(pw::kSpeedBonus, fading(EEvent::TrickLevel, 1.0f));
    ease(pw::kPolePlant, fading(EEvent::PoleSwing, 2.0f), 0.3f, 0.3f);
    ease(pw::kTurnSlow, grounded ? turn : 0.0f, 0.05f, 0.05f);
    ease(pw::kLeaning, grounded ? turn : 0.0f, 0.1f, 0.1f);
    ease(pw::kTurnAmount, grounded ? std::fabs(turn) : 0.0f);
    ease(pw::kTurnFrw, grounded ? std::clamp(turn, 0.0f, 1.0f) : 0.0f);
    ease(pw::kTurnBkw, grounded ? std::clamp(-turn, 0.0f, 1.0f) : 0.0f);
    ease(pw::kSpinSigned, d * spin);
    ease(pw::kSpin, d * std::fabs(spin));
    ease(pw::kSpinFrw, d * std::clamp(spin, 0.0f, 1.0f));
    ease(pw::kSpinBkw, d * std::clamp(-spin, 0.0f, 1.0f));
    // Without a jump the age becomes 99 s, far past the 0.5 s fade, so the target is 0. The hard
    // landing below uses the same default.
    ease(pw::kJumping, math::remap_clamped(age(EEvent::Jump).value_or(99.0f), 0.0f, 0.5f, 1.0f, 0.0f), 0.4f, 0.2f);
    // The turn kind is asked for only on the ground; in the air the standard kind lets the sharp
    // and slide weights ease out.
    ETurnKind const turn_kind = grounded ? GetTurnKind(m, controls, t) : kStandardTurn;
    ease(pw::kSharpTurn, grounded && turn_kind == kSharpTurn ? 1.0f : 0.0f);
    ease(pw::kSlideTurn, grounded && turn_kind == kSlideTurn ? 1.0f : 0.0f);
    bool const air_steering = air && spin_axis && !flip_axis && !roll_axis && either(AirSteerLeft, AirSteerRight);
    // Left is positive and right negative, and right wins when both are held: 0.6 to the right
    // gives -0.6.
    float const air_steer = slot(AirSteerRight) > 0.0f ? -slot(AirSteerRight) : slot(AirSteerLeft);
    ease(pw::kAirSteer, air_steering ? air_steer : 0.0f);
    float const spin_grab = IsSpinGrab(controls, z, h) ? slot(SpinGrab) : 0.0f;
    ease(pw::kSpinTrick, d * spin_grab);
    ease(pw::kSpinTrickFrw, d * spin_grab * std::clamp(spin, 0.0f, 1.0f));
    ease(pw::kSpinTrickBkw, d * spin_grab * std::clamp(-spin, 0.0f, 1.0f));
    bool const plain_grab = IsPlainGrab(controls, z, h);
    bool const flip_grab = IsFlipGrab(controls, z, h);
    ease(pw::kAirTrickIn, plain_grab ? slot(GrabIn) : 0.0f);
    ease(pw::kAirTrickOut, plain_grab ? slot(GrabOut) : 0.0f);
    ease(pw::kFrontflipTrick, flip_grab ? slot(FrontflipGrab) : 0.0f);
    ease(pw::kBackflipTrick, flip_grab ? slot(BackflipGrab) : 0.0f);
    // Very slow up and quick down: at 60 frames per second it gains about 0.7 % of the gap per
    // frame but loses about 27 %, so brief pauses between tricks barely show.
    ease(pw::kNoTrick, air && !any_trick_axis ? 1.0f : 0.0f, 0.005f, 0.2f);

    // The rotation weights read the direction sign as eased above.
    float const sign = p.weights_[pw::kDirectionSign].value_;
    // At most one of the two is nonzero. As the eased sign passes from 1 to -1 on a change of
    // stance, fwd fades to 0 before bwd rises, so the rotation weights do not jump; a sign of 0.4
    // gives fwd 0.4 and bwd 0.
    float const fwd = std::clamp(sign, 0.0f, 1.0f);
    float const bwd = std::clamp(-sign, 0.0f, 1.0f);
    // The combined spin-and-roll amount of two slots: the smaller while both axes are held in the air.
    auto const both = [&](EControl a, EControl b) {
        return combined && active(a) && active(b) ? std::min(slot(a), slot(b)) : 0.0f;
    };
    // In these four weights riding backwards mirrors both the spin and the roll side: spin right
    // with roll left forwards matches spin left with roll right backwards.
    ease(pw::kRodeoLeftFrw, std::max(both(SpinRight, RollLeft) * fwd, both(SpinLeft, RollRight) * bwd));
    ease(pw::kRodeoLeftBkw, std::max(both(SpinLeft, RollLeft) * fwd, both(SpinRight, RollRight) * bwd));
    ease(pw::kRodeoRightFrw, std::max(both(SpinLeft, RollRight) * fwd, both(SpinRight, RollLeft) * bwd));
    ease(pw::kRodeoRightBkw, std::max(both(SpinRight, RollRight) * fwd, both(SpinLeft, RollLeft) * bwd));
    // The board versions mirror only the spin side and keep the roll side when riding backwards.
    // Both sets are eased whatever the sport.
    ease(pw::kBoardRodeoLeftFrw, std::max(both(SpinRight, RollLeft) * fwd, both(SpinLeft, RollLeft) * bwd));
    ease(pw::kBoardRodeoLeftBkw, std::max(both(SpinLeft, RollLeft) * fwd, both(SpinRight, RollLeft) * bwd));
    ease(pw::kBoardRodeoRightFrw, std::max(both(SpinLeft, RollRight) * fwd, both(SpinRight, RollRight) * bwd));
    ease(pw::kBoardRodeoRightBkw, std::max(both(SpinRight, RollRight) * fwd, both(SpinLeft, RollRight) * bwd));
    bool const rolling = air && roll_axis;
    float const roll_left = rolling ? slot(RollLeft) : 0.0f;
    float const roll_right = rolling ? slot(RollRight) : 0.0f;
    ease(pw::kRollLeft, d * std::max(roll_left * fwd, roll_right * bwd));
    ease(pw::kRollRight, d * std::max(roll_right * fwd, roll_left * bwd));
    ease(pw::kVelocity, ratio);
    ease(pw::kPenaltyLanding, math::remap_clamped(age(EEvent::HardLanding).value_or(99.0f), 0.0f, 1.0f, 1.0f, 0.0f));
    ease(pw::kFlying, grounded ? 0.0f : 1.0f);
    math::Vec2<float> const waggle = WaggleVector(events, t);
    ease(pw::kWaggling, math::length(waggle));
    bool const pressing = events.IsNewerThanAll(EEvent::PressOn, {EEvent::PressOff});
    ease(pw::kPress, pressing ? 1.0f : 0.0f);
    // Sports 1 and 2 take the flip input as it is; for the others it is multiplied by the eased
    // direction sign, so front and back flips trade places when riding switch.
    float const flip = FlipInput(controls, m) * (m.sport_ == 1 || m.sport_ == 2 ? 1.0f : sign);
    ease(pw::kFrontflip, std::clamp(flip, 0.0f, 1.0f));
    ease(pw::kBackflip, std::clamp(-flip, 0.0f, 1.0f));
    float const push = SkatePushProgress(age(EEvent::SkatePushOn));
    // This weight follows the push progress unclamped, while the next keeps only its 0 to 1 part
    // and the two after it act as switches at 0.5 and just above 0.
    ease(pw::kStakingCurve, push);
    ease(pw::kStaking, std::clamp(push, 0.0f, 1.0f));
    ease(pw::kStakingPole, push > 0.5f ? 1.0f : 0.0f, 0.1f, 0.1f);
    ease(pw::kStakingActive, push > 0.0f ? 1.0f : 0.0f, 0.1f, 0.1f);
    bool const standing = grounded && m.speed_ * m.speed_ < 1.0f;
    // An idle animation plays only while the rider stands and for less than 3 s after its cue. The
    // first four payload bytes hold the animation's index; an index other than 0 or 1 drives
    // neither weight.
    auto const idle_cue = [&](std::uint32_t index) {
        auto const* cue = events.NewestPayload<EEvent::StandingIdle>();
        auto const a = age(EEvent::StandingIdle);
        if (!standing || !cue || !a || !(*a < 3.0f))
            return 0.0f;
        std::uint32_t got = 0;
        std::memcpy(&got, cue->bytes.data(), sizeof got);
        return got == index ? 1.0f : 0.0f;
    };
    ease(pw::kStandingAnimation0, idle_cue(0), 0.075f, 0.075f);
    ease(pw::kStandingAnimation1, idle_cue(1), 0.075f, 0.075f);
    ease(pw::kStanding, standing ? 1.0f : 0.0f, 0.1f, 0.1f);
    ease(pw::kBraking, on_snow && !m.switch_turn_ && active(Brake) ? slot(Brake) : 0.0f, 0.3f, 0.3f);
    // Nearly a switch: 0 up to a speed fraction of 0.7, 0.5 at 0.715 and 1 from 0.73 on.
    ease(pw::kVelocityTilt, grounded ? math::remap_clamped(ratio, 0.7f, 0.73f, 0.0f, 1.0f) : 0.0f);
    ease(pw::kLowSpeed, std::clamp(1.0f - 2.0f * ratio, 0.0f, 1.0f));
    ease(pw::kGrounded, grounded ? 1.0f : 0.0f);
    ease(pw::kWater, grounded && m.surface_.kind == kSurfaceWater ? 1.0f : 0.0f);
    ease(pw::kRail, grounded && m.surface_.kind == kSurfaceRail ? 1.0f : 0.0f);
    // Stays 0 off the snow. On it, a newest push with value 0 gives 1; any other value, or no push
    // yet, gives -1.
    float side = 0.0f;
    if (on_snow) {
        auto const* pushed = events.NewestPayload<EEvent::SkatePushOn>();
        side = pushed && pushed->value == 0 ? 1.0f : -1.0f;
    }
    ease(pw::kStakingSide, side, 0.1f, 0.1f);
    float fire = 0.0f;
    // Only the newest shot counts, and only if this rider fired it, so a later shot by someone
    // else drops the target to 0. The target starts at 0.5 and reaches 0 after 0.5 s; at an age of
    // 0.1 s it is 0.4.
    if (auto const* shot = events.NewestPayload<EEvent::BulletFired>(); shot && shot->id == participant_id)
        fire = std::clamp(0.5f - age(EEvent::BulletFired).value_or(99.0f), 0.0f, 1.0f);
    ease(pw::kFireWeapon, fire, 1.0f, 0.2f);
    ease(pw::kSteerSideFast, m.last_steer_side_ ? 1.0f : -1.0f, 1.0f, 1.0f);
    // Nose and tail swap while riding switch.
    EControl const nose = m.riding_switch_ ? TailPress : NosePress;
    EControl const tail = m.riding_switch_ ? NosePress : TailPress;
    auto const pressed = [&](bool state, EControl s) { return state && active(s) ? slot(s) : 0.0f; };
    bool const pressing_in_air = events.IsNewerThanAll(EEvent::PressInAirOn, {EEvent::PressInAirOff});
    ease(pw::kNosePress, pressed(pressing, nose));
    ease(pw::kTailPress, pressed(pressing, tail));
    ease(pw::kNosePressFlying, pressed(pressing_in_air, nose));
    ease(pw::kTailPressFlying, pressed(pressing_in_air, tail));

    // Both settings are static, so they are read on the first call and later edits of the file do
    // not reach them.
    static math::Vec2<float> const clip = misc::live_file::get_vec2("posture_common.compression_clip_min_max", {});
    static math::Vec2<float> const rates = misc::live_file::get_vec2("posture_common.compression_vel_up_down", {});
    // Five times the part of the velocity change that points along the body's up axis; the sign
    // tells a push up from a push down.
    float const c = 5.0f * math::dot(m.velocity_change_dir_ * m.velocity_change_, m.up_ * m.up_length_);
    ease(pw::kCompression, CompressionTarget(c, clip.x, clip.y), rates.x, rates.y);

    float skid = 0.0f;
    // Below 3 m/s, or in the air, the skid target stays 0.
    if (grounded && m.speed_ * m.speed_ >= 9.0f) {
        V3 const n = m.surface_.normal;
        // Projects a vector into the surface plane and normalises it. Dividing by the normal's
        // squared length allows a normal that is not unit; a zero normal leaves the vector
        // unprojected, and a vanishing result is returned as zero for the test below.
        auto const onto = [&](V3 v) {
            float const nn = math::length_sq(n);
            V3 const r = nn > 0.0f ? v - n * (math::dot(v, n) / nn) : v;
            return math::length_sq(r) <= math::zero_length_sq ? V3{} : r / math::length(r);
        };
        V3 const ride = onto(FacingDirection(m) * m.heading_length_);
        V3 const vel = onto(Velocity(m));
        if (math::length_sq(ride) > 0.0f && math::length_sq(vel) > 0.0f) {
            // The cosine is held within 0.999, so even perfect alignment yields about 0.045 rad, a
            // magnitude near 0.03. A skid of 45 degrees gives 0.5, and 90 degrees or more gives 1.
            float const a = std::acos(std::clamp(math::dot(ride, vel), -0.999f, 0.999f));
            float const mag = std::clamp(a / (3.14159265f / 2.0f), 0.0f, 1.0f);
            // Positive when the facing direction lies counter-clockwise of the velocity, seen from
            // above.
            skid = (vel.x * ride.y - vel.y * ride.x) > 0.0f ? mag : -mag;
        }
    }
    ease(pw::kSkidAngle, skid);

    bool const skier = p.sport_ == 1 || p.sport_ == 2;
    bool const boarder = p.sport_ == 3 || p.sport_ == 4;
    if (skier) {
        SolveSkierHip(p, m, terrain, BuildPostureParams(m, events, t), dt, t);  // seeds the tumbling body
    } else if (boarder) {
        SolveBoarderHip(p, m, terrain, BuildPostureParams(m, events, t), dt);  // seeds the tumbling body
    } else {
        // No pose solver for this sport yet: the rider stands upright on its feet.
        PoseUpright(p, m);
    }
    DeriveSegment(p, 19, 9, 11);
    DeriveSegment(p, 20, 10, 12);
    DeriveSegment(p, 17, 15, 13);
    DeriveSegment(p, 18, 16, 14);
    // Only the upright pose is seeded here. Seeding again after a solver that has already done so
    // would copy each node's new position into its previous one and lose the frame's movement.
    if (!skier && !boarder)
        SeedTumblingBody(p);
}

// Joints 28, 29 and 30 are the midpoints of the pairs 4 and 5, 6 and 7, and 8 and 9; the rest are
// looked up in kSegmentJoints. A number above 30 finds no row and gives the zero vector.
math::Vec3<float> ComputeCharacterJointPosition(PostureState const& p, int joint) {
    if (joint == 28)
        return (ComputeCharacterJointPosition(p, 4) + ComputeCharacterJointPosition(p, 5)) * 0.5f;
    if (joint == 29)
        return (ComputeCharacterJointPosition(p, 6) + ComputeCharacterJointPosition(p, 7)) * 0.5f;
    if (joint == 30)
        return (ComputeCharacterJointPosition(p, 8) + ComputeCharacterJointPosition(p, 9)) * 0.5f;
    for (int k = 0; k < static_cast<int>(kSegmentJoints.size()); ++k) {
        if (kSegmentJoints[k].start == joint)
            return Narrow(p.segments_[k].start_);
        if (kSegmentJoints[k].end == joint)
            return Narrow(p.segments_[k].end_);
    }
    return {};
}

// While tumbling, the positions come from the simulated nodes instead of the posed segments, with
// the same joint numbers and midpoints, so callers need not tell the two apart.
math::Vec3<float> GetCharacterJointPosition(PostureState const& p, int joint, bool tumbling) {
    if (!tumbling)
        return ComputeCharacterJointPosition(p, joint);
    auto const node = [&](int k) { return p.tumbling_nodes_[k].position; };
    if (joint == 28)
        return Narrow((node(4) + node(5)) * 0.5);
    if (joint == 29)
        return Narrow((node(6) + node(7)) * 0.5);
    if (joint == 30)
        return Narrow((node(8) + node(9)) * 0.5);
    // Must follow the midpoint cases, since it limits the number to what the node array can be
    // indexed with.
    if (joint < 0 || joint >= kTumblingNodes)
        return {};
    return Narrow(node(joint));
}

void SeedTumblingBody(PostureState& p) {
    p.tumbling_seeded_ = 1;
    for (int j = 0; j < 28; ++j) {
        TumblingNode& n = p.tumbling_nodes_[j];
        // The previous position becomes the one from the last seeding, so the difference between
        // the two carries the pose's latest movement into the tumble.
        n.previous = n.position;
        n.position = Wide(ComputeCharacterJointPosition(p, j));
        // Limits the upward movement per seeding to 0.1: a node going from 1.0 to 1.5 gets a
        // previous height of 1.4. Downward movement is left as it is.
        if (n.position.z - n.previous.z > 0.1)
            n.previous.z = n.position.z - 0.1;
    }
    for (int k = 0; k < kTumblingLinks; ++k) {
        link_row_t const& row = kLinks[k];
        TumblingLink& l = p.tumbling_links_[k];
        l.a = row.a;
        l.b = row.b;
        l.weight_a = row.wa;
        l.weight_b = row.wb;
        // Needs the node positions written by the loop above. The squared distances are taken from
        // the current pose at every seeding, so the links keep the body's proportions as they were
        // when the tumble began.
        l.rest_length_sq = math::length_sq(p.tumbling_nodes_[row.a].position - p.tumbling_nodes_[row.b].position);
    }
}

}  // namespace game
