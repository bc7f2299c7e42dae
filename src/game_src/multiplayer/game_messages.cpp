/*
 * Converts the room messages to bytes and back and judges received frames. One body template per
 * message serves both directions, with Archive::is_loading choosing the branch where they differ,
 * so the order of the calls is the wire format and a change to it affects sender and receiver
 * alike. A sender fills the pose with EncodePoseParts before PackPlayerFrame. A receiver unpacks,
 * then asks PlayerFrameIsSane, and only then decodes the pose, because unpacking does not judge
 * the values.
 */
#include "game_src/multiplayer/game_messages.h"

#include <algorithm>
#include <cmath>

#include "math_src/remap.h"
#include "network_src/msg_packer_impl.h"

namespace game {

namespace {

template <class Archive>
void vec_field(Archive& ar, math::Vec3<float>& v) {
    ar(v.x, v.y, v.z);
}

// On loading, any non-zero presence byte means that a value follows. Zero clears the target, so a
// reused message keeps nothing from before.
template <class Archive, class T>
void optional_field(Archive& ar, std::optional<T>& value) {
    if constexpr (Archive::is_loading::value) {
        std::uint8_t present = 0;
        ar(present);
        if (present != 0) {
            T v{};
            ar(v);
            value = v;
        } else {
            value.reset();
        }
    } else {
        std::uint8_t present = value.has_value() ? 1 : 0;
        ar(present);
        if (value) {
            T v = *value;
            ar(v);
        }
    }
}

// The element overloads fix the field order of each event. A field added to one must also be added
// to its kMinElementBytes sum below.
template <class Archive>
void element(Archive& ar, bullet_fired_t& e) {
    ar(e.bullet_id, e.time);
    vec_field(ar, e.position);
    vec_field(ar, e.velocity);
    ar(e.kind, e.value);
    optional_field(ar, e.extra);
}
template <class Archive>
void element(Archive& ar, bullet_slapped_t& e) {
    ar(e.bullet_id, e.slap_id, e.time);
    vec_field(ar, e.position);
    vec_field(ar, e.push);
}
template <class Archive>
void element(Archive& ar, bullet_hit_player_t& e) {
    ar(e.bullet_id, e.hit_id, e.time);
    vec_field(ar, e.position);
}
template <class Archive>
void element(Archive& ar, obstacle_placed_t& e) {
    ar(e.obstacle_id, e.time);
    vec_field(ar, e.position);
    vec_field(ar, e.second);
    ar(e.kind);
}
template <class Archive>
void element(Archive& ar, pole_swing_t& e) {
    ar(e.time);
    vec_field(ar, e.position);
    ar(e.swing_id, e.flag);
}
template <class Archive>
void element(Archive& ar, player_slapped_t& e) {
    ar(e.time);
    vec_field(ar, e.position);
    ar(e.swing_id, e.slap_id, e.swinger, e.slapped);
}

// The fewest bytes an element of each list takes on the wire.
template <class T>
constexpr std::size_t kMinElementBytes = 0;
// The last 1 is the presence byte of extra alone: the minimum is 42 bytes, and 46 with extra
// present. Counting the optional value here would make valid lists look too long for their bytes.
template <>
constexpr std::size_t kMinElementBytes<bullet_fired_t> = 8 + 4 + 12 + 12 + 1 + 4 + 1;
template <>
constexpr std::size_t kMinElementBytes<bullet_slapped_t> = 8 + 8 + 4 + 12 + 12;
template <>
constexpr std::size_t kMinElementBytes<bullet_hit_player_t> = 8 + 8 + 4 + 12;
template <>
constexpr std::size_t kMinElementBytes<obstacle_placed_t> = 8 + 4 + 12 + 12 + 1;
template <>
constexpr std::size_t kMinElementBytes<pole_swing_t> = 4 + 12 + 4 + 1;
// The 16 covers the two ids and the two uids at 4 bytes each.
template <>
constexpr std::size_t kMinElementBytes<player_slapped_t> = 4 + 12 + 16;

template <class Archive, class T>
void list_field(Archive& ar, event_list_t<T>& list) {
    if constexpr (Archive::is_loading::value) {
        // The count is checked before the reserve, so memory is sized only by what the datagram
        // can hold: 420 bytes left allow at most 10 fired bullets.
        std::uint64_t const count = ::ns_network::list_count(ar, kMinElementBytes<T>);
        list.clear();
        list.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i)
            element(ar, list.emplace_back());
    } else {
        std::uint64_t count = list.size();
        ar(count);
        for (T const& e : list) {
            // element takes a mutable reference because it also loads, so a const entry has to be
            // copied for saving.
            T copy = e;
            element(ar, copy);
        }
    }
}

// Rounds to the nearest of 256 steps. Zero over -1..1 maps to 127.5 and becomes 128, which
// from_byte returns as about 0.004, so zero does not survive exactly.
std::uint8_t to_byte(float v, float lo, float hi) {
    return static_cast<std::uint8_t>(std::lround(math::remap_clamped(v, lo, hi, 0.0f, 255.0f)));
}

float from_byte(std::uint8_t b, float lo, float hi) { return lo + (hi - lo) * static_cast<float>(b) / 255.0f; }

bool finite(math::Vec3<float> const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The limit applies to each axis on its own: a box, not a sphere.
bool within(math::Vec3<float> const& v, float extent) {
    return finite(v) && std::abs(v.x) <= extent && std::abs(v.y) <= extent && std::abs(v.z) <= extent;
}

}  // namespace

template <class Archive>
void UsernameMessage::body(Archive& ar) {
    ar(client_uid);
    ::ns_network::text_field(ar, name, kMaxUsernameBytes);
}

template <class Archive>
void PlayerFrameMessage::body(Archive& ar) {
    ar(client_uid, sender_time);
    if constexpr (Archive::is_loading::value) {
        // Each part takes 10 bytes. All counted parts are read even when only some are kept, since
        // the unread bytes would otherwise be taken for part_range and the fields after it. Of 30
        // parts, 300 bytes are consumed and 24 parts stored.
        parts_sent = ::ns_network::list_count(ar, 10);
        parts.clear();
        for (std::uint64_t i = 0; i < parts_sent; ++i) {
            pose_part_bytes_t p{};
            for (std::uint8_t& b : p)
                ar(b);
            if (parts.size() < kMaxPoseParts)
                parts.push_back(p);
        }
    } else {
        // The count written is the number of stored parts; parts_sent plays no role in sending.
        std::uint64_t count = parts.size();
        ar(count);
        for (pose_part_bytes_t p : parts)
            for (std::uint8_t& b : p)
                ar(b);
    }
    ar(part_range);
    vec_field(ar, position);
    vec_field(ar, velocity);
    ar(sport, model, info.kind);
    optional_field(ar, info.challenge_id);
    optional_field(ar, info.result);
    optional_field(ar, info.challenge_index);
    optional_field(ar, info.fail_reason);
    ar(info.mode);
    list_field(ar, bullets_fired);
    list_field(ar, bullets_slapped);
    list_field(ar, bullets_hit_player);
    list_field(ar, obstacles);
    list_field(ar, pole_swings);
    list_field(ar, players_slapped);
}

// Runs over the parts twice, because the shared range must be final before the first byte is
// scaled. One range serves both points and all axes, so a single far point coarsens the whole
// pose: a range of 1.2 gives steps of about 0.0094.
void EncodePoseParts(CharacterParts const& parts, PlayerFrameMessage& out) {
    std::size_t const n = std::min(parts.size(), kMaxPoseParts);
    float range = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        for (math::Vec3<float> const& p : {parts[i].from, parts[i].to})
            range = std::max({range, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    out.part_range = range;
    out.parts.clear();
    for (std::size_t i = 0; i < n; ++i) {
        CharacterPart const& part = parts[i];
        pose_part_bytes_t b{};
        // With a range of 1.2, an x of 0.6 becomes byte 191 and decodes to about 0.598.
        b[0] = to_byte(part.from.x, -range, range);
        b[1] = to_byte(part.from.y, -range, range);
        b[2] = to_byte(part.from.z, -range, range);
        b[3] = to_byte(part.to.x, -range, range);
        b[4] = to_byte(part.to.y, -range, range);
        b[5] = to_byte(part.to.z, -range, range);
        b[6] = to_byte(part.up.x, -1.0f, 1.0f);
        b[7] = to_byte(part.up.y, -1.0f, 1.0f);
        b[8] = to_byte(part.up.z, -1.0f, 1.0f);
        b[9] = part.kind;
        // The two points never coincide on the wire.
        if (b[0] == b[3] && b[1] == b[4] && b[2] == b[5])
            b[4] = b[4] == 255 ? 254 : static_cast<std::uint8_t>(b[4] + 1);
        // Points closer than a step can round to the same bytes, which is why y was moved by one
        // above. At 255 it moves down, since adding 1 would wrap to 0.
        out.parts.push_back(b);
    }
    out.parts_sent = out.parts.size();
}

// For a received frame PlayerFrameIsSane must have passed, so that the range is finite and the
// kind is a known index. The up vector is not normalised again, so its length may be slightly off
// 1.
CharacterParts DecodePoseParts(PlayerFrameMessage const& frame) {
    float const r = frame.part_range;
    CharacterParts parts;
    for (pose_part_bytes_t const& b : frame.parts) {
        CharacterPart p;
        p.from = {from_byte(b[0], -r, r), from_byte(b[1], -r, r), from_byte(b[2], -r, r)};
        p.to = {from_byte(b[3], -r, r), from_byte(b[4], -r, r), from_byte(b[5], -r, r)};
        p.up = {from_byte(b[6], -1, 1), from_byte(b[7], -1, 1), from_byte(b[8], -1, 1)};
        p.kind = b[9];
        parts.push_back(p);
    }
    return parts;
}

std::string PackUsername(UsernameMessage const& message) { return ::ns_network::pack_message(message); }

std::optional<UsernameMessage> UnpackUsername(std::string_view datagram) {
    return ::ns_network::unpack_message<UsernameMessage>(datagram);
}

// Trims a copy, so the caller's lists stay whole. Six full lists take at most 48 * (46 + 44 + 32 +
// 37 + 21 + 32) = 10176 bytes and the pose parts 240, well within kPlayerFrameBuffer.
std::size_t PackPlayerFrame(PlayerFrameMessage const& frame, std::span<char> buffer) {
    PlayerFrameMessage capped = frame;
    // Drops entries from the front, so it relies on lists being filled oldest first: of 60 events
    // the first 12 go.
    auto const keep_newest = [](auto& list) {
        if (list.size() > kMaxEventsPerList)
            list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kMaxEventsPerList));
    };
    keep_newest(capped.bullets_fired);
    keep_newest(capped.bullets_slapped);
    keep_newest(capped.bullets_hit_player);
    keep_newest(capped.obstacles);
    keep_newest(capped.pole_swings);
    keep_newest(capped.players_slapped);
    return ::ns_network::pack_message(capped, buffer.data(), buffer.size());
}

std::optional<PlayerFrameMessage> UnpackPlayerFrame(std::string_view datagram) {
    return ::ns_network::unpack_message<PlayerFrameMessage>(datagram);
}

bool PlayerFrameIsSane(PlayerFrameMessage const& f, float world_extent, std::size_t model_count) {
    constexpr float kMaxSpeed = 200.0f;
    // NaN fails no ordinary comparison with a limit, hence the explicit isfinite tests.
    // sender_time must be checked here, before timely compares against it.
    if (!std::isfinite(f.sender_time) || !std::isfinite(f.part_range) || f.part_range < 0.0f || f.part_range > 10.0f)
        return false;
    if (!within(f.position, world_extent) || !within(f.velocity, kMaxSpeed))
        return false;
    if (f.sport < 1 || f.sport > 4 || f.model >= model_count)
        return false;
    // The kind arrives as a raw byte, so values above the last enumerator are possible. A missing
    // result is fine.
    if (f.info.kind > ClientGeneralInfo::Failed || (f.info.result && !std::isfinite(*f.info.result)))
        return false;
    // The kind byte must be a valid index into kCharacterPartNames.
    for (pose_part_bytes_t const& p : f.parts)
        if (p[9] >= kCharacterPartNames.size())
            return false;
    // Event times are compared with the sender's own clock, not the local one; an event at exactly
    // sender_time passes.
    auto const timely = [&f](float t) { return std::isfinite(t) && t <= f.sender_time; };
    for (auto const& e : f.bullets_fired)
        if (!timely(e.time) || !within(e.position, world_extent) || !within(e.velocity, kMaxSpeed) ||
            !std::isfinite(e.value))
            return false;
    for (auto const& e : f.bullets_slapped)
        if (!timely(e.time) || !within(e.position, world_extent) || !within(e.push, kMaxSpeed))
            return false;
    for (auto const& e : f.bullets_hit_player)
        if (!timely(e.time) || !within(e.position, world_extent))
            return false;
    // The second vector is held to the world extent like a position, while a bullet's push is held
    // to the speed limit.
    for (auto const& e : f.obstacles)
        if (!timely(e.time) || !within(e.position, world_extent) || !within(e.second, world_extent))
            return false;
    for (auto const& e : f.pole_swings)
        if (!timely(e.time) || !within(e.position, world_extent))
            return false;
    for (auto const& e : f.players_slapped)
        if (!timely(e.time) || !within(e.position, world_extent))
            return false;
    return true;
}

}  // namespace game
