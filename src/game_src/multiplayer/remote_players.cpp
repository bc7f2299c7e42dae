/*
 * Keeps a remote rider moving smoothly between the frames that arrive for it. ApplyPlayerFrame
 * stores the received state as a target, and UpdateParticipantFrame moves the shown position and
 * pose part of the way there. The new snapshot, collision segment and box are then built from that
 * moved state, so the order of the steps matters. TrackSnapshots reads the last two snapshots.
 */
#include "game_src/multiplayer/remote_players.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

constexpr float kMaxPrediction = 5.0f;     // seconds of travel a silent rider is carried ahead
constexpr float kAboveGround = 0.7f;       // the lowest a rider's centre is shown above the ground
constexpr float kSmoothing = 0.5f;         // share of the way to the prediction made each update
constexpr float kPoseBlend = 0.8f;         // share of the way to the received pose made each update
constexpr std::size_t kKeptSnapshots = 3;  // before this update's is appended
constexpr float kSegmentRadius = 0.9f;
constexpr float kBoxHalf = 2.0f;

// The mean of the midpoints of the parts of `kind`, or none.
std::optional<math::Vec3<float>> mean_midpoint(CharacterParts const& parts, std::uint8_t kind) {
    math::Vec3<float> sum;
    int n = 0;
    for (CharacterPart const& p : parts)
        if (p.kind == kind) {
            sum += (p.from + p.to) * 0.5f;
            ++n;
        }
    if (n == 0)
        return std::nullopt;
    return sum / static_cast<float>(n);
}

}  // namespace

// `receive_time` is on the local clock and is what the prediction's age is measured from;
// `sender_time` is only stored here. The shown pose is left alone, so the next update blends
// toward the new one.
void ApplyPlayerFrame(ParticipantFrame& frame, PlayerFrameMessage const& message, float now) {
    frame.sender_time = message.sender_time;
    frame.receive_time = now;
    frame.sport = message.sport;
    frame.parts = DecodePoseParts(message);
    frame.position = message.position;
    frame.velocity = message.velocity;
    frame.model = message.model;
    // A rider not shown yet appears where it is, rather than gliding in from the world's origin.
    if (frame.snapshots.empty())
        frame.shown_position = message.position;
}

void UpdateParticipantFrame(ParticipantFrame& f, float now, ground_height_fn const& ground, world_rect_t const& world) {
    // Leaves at most two, so the one appended below makes three and stays within the
    // static_vector's capacity of 4.
    while (f.snapshots.size() >= kKeptSnapshots)
        f.snapshots.erase(f.snapshots.begin());

    // Received at 10 s with velocity (10, 0, 0), a rider is 20 m ahead at 12 s and stays 50 m
    // ahead from 15 s on.
    float const age = std::min(now - f.receive_time, kMaxPrediction);
    math::Vec3<float> predicted = f.position + f.velocity * age;
    // x and y are clamped first because the ground height is sampled at the clamped point.
    predicted.x = std::clamp(predicted.x, world.min.x, world.max.x);
    predicted.y = std::clamp(predicted.y, world.min.y, world.max.y);
    predicted.z = std::max(predicted.z, ground(predicted.x, predicted.y) + kAboveGround);
    // The share is per update, not per second: with a fixed prediction, a gap of 8 m shrinks to 4,
    // 2, then 1.
    f.shown_position += (predicted - f.shown_position) * kSmoothing;

    CharacterParts blended;
    LerpCharacterParts(blended, f.shown_parts, f.parts, kPoseBlend);
    f.shown_parts = blended;
    f.shown_sport = f.sport;

    ParticipantFrame::snapshot_t& snapshot = f.snapshots.emplace_back();
    snapshot.sport = f.shown_sport;
    OffsetCharacterParts(snapshot.parts, f.shown_parts, f.shown_position);

    static std::uint8_t const head = CharacterPartKind("head");
    static std::uint8_t const leg = CharacterPartKind("leglower");
    math::Vec3<float> const top = mean_midpoint(snapshot.parts, head).value_or(f.shown_position);
    math::Vec3<float> bottom = mean_midpoint(snapshot.parts, leg).value_or(f.shown_position);
    // With neither head nor lower legs found, both ends are `shown_position`; moving one up by 0.5
    // keeps the segment from having zero length.
    if (bottom == top)
        bottom = top + math::Vec3<float>{0.0f, 0.0f, 0.5f};
    f.segment = {top, bottom, kSegmentRadius, 1};

    f.speed = math::length(f.velocity);
    // A rider at rest has no direction to normalise, so it faces +y instead of dividing by zero.
    f.direction = math::length_sq(f.velocity) > math::zero_length_sq ? f.velocity / f.speed
                                                                       : math::Vec3<float>{0.0f, 1.0f, 0.0f};

    math::Vec3<float> const half{kBoxHalf, kBoxHalf, kBoxHalf};
    f.box.min = f.shown_position - half;
    f.box.max = f.shown_position + half;
    f.box.centre = (f.box.min + f.box.max) * 0.5f;
    // Half the diagonal of a cube 4 m a side: sqrt(48) / 2, about 3.46 m.
    f.box.radius = math::length(f.box.max - f.box.min) * 0.5f;
}

// The pointers refer into `f.snapshots` and must not be kept past the next UpdateParticipantFrame,
// which erases and appends there.
std::optional<std::pair<ParticipantFrame::snapshot_t const*, ParticipantFrame::snapshot_t const*>> TrackSnapshots(
    ParticipantFrame const& f, world_rect_t const& world) {
    if (f.snapshots.size() < 2)
        return std::nullopt;
    ParticipantFrame::snapshot_t const& previous = f.snapshots[f.snapshots.size() - 2];
    ParticipantFrame::snapshot_t const& newest = f.snapshots.back();
    if (previous.sport != newest.sport)
        return std::nullopt;
    auto const inside = [&world](math::Vec3<float> p) {
        // `world` has no z range, so being finite is the only demand on z.
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.x >= world.min.x &&
               p.x <= world.max.x && p.y >= world.min.y && p.y <= world.max.y;
    };
    for (ParticipantFrame::snapshot_t const* s : {&previous, &newest})
        for (CharacterPart const& part : s->parts)
            if (!inside(part.from) || !inside(part.to))
                return std::nullopt;
    return std::pair{&previous, &newest};
}

}  // namespace game
