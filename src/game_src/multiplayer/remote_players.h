#pragma once
// The other players of the room as the local world shows them. Their frames arrive a few times a
// second or less, late or not at all; each remote client's ParticipantFrame keeps the last one applied
// and turns it into a smooth rider every update: the position predicted along the received velocity
// (at most 5 s ahead, never below the ground) and halved towards each update, the pose blended, the
// last few world-space poses kept for drawing and ski tracks, and a collision segment and box.
//
// Worker thread, as part of the multiplayer update.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include <boost/container/static_vector.hpp>

#include "game_src/character/character_models.h"
#include "game_src/multiplayer/game_messages.h"
#include "game_src/multiplayer/sender_clock.h"
#include "math_src/vec.h"

namespace game {

struct ParticipantFrame {
    struct box_t {
        math::Vec3<float> min;
        math::Vec3<float> max{-1.0f, 0.0f, 0.0f};  // an empty box until the first update
        math::Vec3<float> centre;
        float radius = 0.0f;
    };
    struct segment_t {
        math::Vec3<float> a;
        math::Vec3<float> b;
        float radius = 0.0f;
        std::uint8_t enabled = 0;
    };
    struct snapshot_t {
        std::uint8_t sport = 0;
        CharacterParts parts;  // world metres
    };

    client_uid_t uid = 0;
    // As last received.
    float sender_time = 0.0f;
    float receive_time = 0.0f;  // local session seconds
    sender_clock_t clock;       // which of its frames are newer
    std::uint8_t sport = 0;
    CharacterParts parts;  // relative to the player's centre
    math::Vec3<float> position;
    math::Vec3<float> velocity;
    std::uint8_t model = 0;
    // As shown this update.
    math::Vec3<float> shown_position;
    std::uint8_t shown_sport = 0;
    CharacterParts shown_parts;  // relative to shown_position
    box_t box;
    segment_t segment;
    math::Vec3<float> direction{0.0f, 1.0f, 0.0f};
    float speed = 0.0f;
    boost::container::static_vector<snapshot_t, 4> snapshots;  // oldest first
    std::uint64_t tracks_laid = 0;  // updates whose ski tracks were stamped (the log reports it)
};

// The ground height at (x, y), metres.
using ground_height_fn = std::function<float(float x, float y)>;

// Takes over what a received frame carries; the next update shows it.
void ApplyPlayerFrame(ParticipantFrame& frame, PlayerFrameMessage const& message, float now);

// The mountain's ground rectangle (x and y, metres). A remote rider is predicted only within it, so
// that no prediction reaches the height sampling, the entity index or the snow outside the mountain.
struct world_rect_t {
    math::Vec2<float> min{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    math::Vec2<float> max{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
};

// One update of the shown rider at session time `now`.
void UpdateParticipantFrame(ParticipantFrame& frame, float now, ground_height_fn const& ground,
                            world_rect_t const& world = {});

// The previous and the newest snapshot, which the rider's ski tracks are stamped between: none with
// fewer than two snapshots, when their sports differ, or when a point of either is not finite or
// lies outside `world`.
std::optional<std::pair<ParticipantFrame::snapshot_t const*, ParticipantFrame::snapshot_t const*>> TrackSnapshots(
    ParticipantFrame const& frame, world_rect_t const& world);

}  // namespace game
