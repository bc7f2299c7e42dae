#pragma once
// The two messages the players of a room exchange on the game port: the username message (a uid and
// its display name) and the player frame (pose, position, velocity, sport and model, the challenge
// state, and the weapon and contact events of the last 3 s). Their records, the pose's 10-byte parts,
// and the checks a received frame must pass before anything of it reaches the world.
//
//   std::size_t const n = game::PackPlayerFrame(frame, send_buffer);      // at most its capacity
//   if (auto frame = game::UnpackPlayerFrame(datagram)) ...               // empty for a bad datagram
//
// Wire layout: a little-endian portable binary archive (network_src/messages.h); a float is an IEEE
// single, a Vec3 three floats x, y, z; an optional value a presence byte and the value when it is 1;
// a list a 64-bit count and its elements. Counts are checked against the bytes left before anything
// is sized by them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/container/small_vector.hpp>
#include <boost/container/static_vector.hpp>

#include "game_src/character/character_models.h"
#include "math_src/vec.h"
#include "network_src/messages.h"

namespace game {

using ::ns_network::client_uid_t;

inline constexpr std::size_t kMaxPoseParts = 24;       // parts used of a frame; more are read and dropped
inline constexpr std::size_t kMaxUsernameBytes = 64;   // longer names are refused
inline constexpr std::size_t kMaxEventsPerList = 48;   // the newest are sent; the frame fits its buffer
inline constexpr std::size_t kPlayerFrameBuffer = 16384;

// A character part in 10 bytes: A.xyz and B.xyz over -range..range, D.xyz over -1..1, each to 0..255,
// and the kind.
using pose_part_bytes_t = std::array<std::uint8_t, 10>;

// What a client reports of its challenge.
struct ClientGeneralInfo {
    enum Kind : std::uint8_t { None = 0, Starting = 1, Running = 2, Finished = 3, Failed = 4 };
    std::uint8_t kind = None;
    std::optional<std::uint64_t> challenge_id;
    std::optional<float> result;
    std::optional<std::uint32_t> challenge_index;
    std::optional<std::uint8_t> fail_reason;
    std::uint8_t mode = 0;  // the starter's shared-challenge mode (1 or 2), else 0
    friend bool operator==(ClientGeneralInfo const&, ClientGeneralInfo const&) = default;
};

struct bullet_fired_t {
    std::uint64_t bullet_id = 0;
    float time = 0.0f;
    math::Vec3<float> position;
    math::Vec3<float> velocity;
    std::uint8_t kind = 0;
    float value = 0.0f;
    std::optional<std::uint32_t> extra;
    friend bool operator==(bullet_fired_t const&, bullet_fired_t const&) = default;
};
struct bullet_slapped_t {
    std::uint64_t bullet_id = 0;
    std::uint64_t slap_id = 0;
    float time = 0.0f;
    math::Vec3<float> position;
    math::Vec3<float> push;
    friend bool operator==(bullet_slapped_t const&, bullet_slapped_t const&) = default;
};
struct bullet_hit_player_t {
    std::uint64_t bullet_id = 0;
    std::uint64_t hit_id = 0;
    float time = 0.0f;
    math::Vec3<float> position;
    friend bool operator==(bullet_hit_player_t const&, bullet_hit_player_t const&) = default;
};
struct obstacle_placed_t {
    std::uint64_t obstacle_id = 0;
    float time = 0.0f;
    math::Vec3<float> position;
    math::Vec3<float> second;
    std::uint8_t kind = 0;
    friend bool operator==(obstacle_placed_t const&, obstacle_placed_t const&) = default;
};
struct pole_swing_t {
    float time = 0.0f;
    math::Vec3<float> position;  // what the swing reached for
    std::uint32_t swing_id = 0;
    std::uint8_t flag = 0;
    friend bool operator==(pole_swing_t const&, pole_swing_t const&) = default;
};
struct player_slapped_t {
    float time = 0.0f;
    math::Vec3<float> position;  // where the swing met the rider
    std::uint32_t swing_id = 0;
    std::uint32_t slap_id = 0;
    client_uid_t swinger = 0;
    client_uid_t slapped = 0;
    friend bool operator==(player_slapped_t const&, player_slapped_t const&) = default;
};

template <class T>
using event_list_t = boost::container::small_vector<T, 4>;

struct UsernameMessage {
    static constexpr ::ns_network::msg_type_t kType = ::ns_network::kMsgUsername;
    ::ns_network::msg_type_t msg_type = kType;
    client_uid_t client_uid = 0;
    std::string name;

    template <class Archive>
    void body(Archive& ar);
};

struct PlayerFrameMessage {
    static constexpr ::ns_network::msg_type_t kType = ::ns_network::kMsgPlayerFrame;
    ::ns_network::msg_type_t msg_type = kType;
    client_uid_t client_uid = 0;
    float sender_time = 0.0f;
    boost::container::static_vector<pose_part_bytes_t, kMaxPoseParts> parts;
    std::uint64_t parts_sent = 0;  // as the message counted them; only the first kMaxPoseParts are kept
    float part_range = 0.0f;
    math::Vec3<float> position;
    math::Vec3<float> velocity;
    std::uint8_t sport = 0;
    std::uint8_t model = 0;
    ClientGeneralInfo info;
    event_list_t<bullet_fired_t> bullets_fired;
    event_list_t<bullet_slapped_t> bullets_slapped;
    event_list_t<bullet_hit_player_t> bullets_hit_player;
    event_list_t<obstacle_placed_t> obstacles;
    event_list_t<pole_swing_t> pole_swings;
    event_list_t<player_slapped_t> players_slapped;

    template <class Archive>
    void body(Archive& ar);
};

// The parts (relative to the player's centre) as bytes, and the range they were scaled by: the largest
// absolute point coordinate. Parts beyond kMaxPoseParts are dropped.
void EncodePoseParts(CharacterParts const& parts, PlayerFrameMessage& out);
// Back to parts relative to the centre.
CharacterParts DecodePoseParts(PlayerFrameMessage const& frame);

std::string PackUsername(UsernameMessage const& message);
std::optional<UsernameMessage> UnpackUsername(std::string_view datagram);
// Writes the frame into `buffer`; the event lists are cut to their newest kMaxEventsPerList first,
// so the frame always fits a kPlayerFrameBuffer buffer. Returns the bytes written.
std::size_t PackPlayerFrame(PlayerFrameMessage const& frame, std::span<char> buffer);
std::optional<PlayerFrameMessage> UnpackPlayerFrame(std::string_view datagram);

// What a frame must satisfy before any of it reaches the world: every float finite, positions within
// `world_extent` metres, velocities within 200 m/s, the part range below 10 m, the
// sport a known sport, the model below `model_count`, the part kinds known, and event times not later
// than the sender's time. A frame failing any of these is dropped whole.
bool PlayerFrameIsSane(PlayerFrameMessage const& frame, float world_extent, std::size_t model_count);

}  // namespace game
