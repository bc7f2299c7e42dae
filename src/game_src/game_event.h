#pragma once
// A game event: something that happened in the session and that another part of the game must
// know about (a scene load requested, the menu opened, a popup shown, a trick landed). Producers
// never call each other; they push events into the event history (game_src/event_history.h), and
// readers ask the history which events happened and when.
//
//   game::GameEvent e;
//   game::MakeEventPopup(e, 1, 3, "Ski pass!", now);   // a modal popup of kind 3
//   history.PushEvent(std::move(e));
//
// The payload is a variant of 58 alternatives; an event's type id decides which one it carries.
// Readers test the type id first and then take that alternative. Included widely: keep it on
// standard headers and math.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "math_src/vec.h"

namespace game {

class EventHistory;

// The payload alternatives, by their index in the variant. Alternatives whose fields the game has
// not named are kept as opaque bytes of their exact size, so the producers that fill them later
// keep the field order and size.
namespace ns_events {

template <std::size_t Index>
struct empty_t {
    friend bool operator==(empty_t const&, empty_t const&) = default;
};

template <std::size_t Index, std::size_t Bytes>
struct bytes_t {
    std::array<std::uint8_t, Bytes> bytes{};
    friend bool operator==(bytes_t const&, bytes_t const&) = default;
};

template <std::size_t Index>
struct byte_t {
    std::uint8_t value = 0;
    friend bool operator==(byte_t const&, byte_t const&) = default;
};

template <std::size_t Index>
struct text_t {
    std::string text;
    friend bool operator==(text_t const&, text_t const&) = default;
};

// 3, type 10: the time of the newest menu-opened event (type 9) when the menu closed; 0 without one.
struct menu_closed_t {
    float menu_opened_time = 0.0f;
    friend bool operator==(menu_closed_t const&, menu_closed_t const&) = default;
};

// 4, type 7: a scene load request.
struct load_scene_t {
    std::uint64_t scene_index = 0;
    std::uint8_t flag = 0;
    std::optional<std::array<std::uint8_t, 16>> placement;
    friend bool operator==(load_scene_t const&, load_scene_t const&) = default;
};

// 6, type 15: warp the player to a target on the ground.
struct warp_t {
    float target_x = 0.0f;
    float target_y = 0.0f;
    float heading_x = 0.0f;
    float heading_y = 0.0f;
    std::optional<math::Vec3<float>> velocity;  // m/s
    std::uint32_t value = 0;
    friend bool operator==(warp_t const&, warp_t const&) = default;
};

// 7, type 75: a non-player character was slapped or hit.
struct npc_hit_t {
    std::uint32_t sub_type = 0;
    std::uint32_t id = 0;
    std::array<std::uint8_t, 4> flags{};
    friend bool operator==(npc_hit_t const&, npc_hit_t const&) = default;
};

// 9, type 81: a lift cabin passed its station; the lift's sub-type.
struct lift_station_t {
    std::uint32_t sub_type = 0;
    friend bool operator==(lift_station_t const&, lift_station_t const&) = default;
};

// 10, type 45: names a multiplayer participant.
struct participant_t {
    std::uint32_t value0 = 0;
    std::uint32_t value1 = 0;
    std::uint64_t participant_id = 0;
    std::uint32_t value2 = 0;
    friend bool operator==(participant_t const&, participant_t const&) = default;
};

// 11, type 46: a challenge started.
struct challenge_started_t {
    std::uint32_t challenge = 0;
    std::array<float, 3> values{};
    std::uint32_t value0 = 0;
    std::uint64_t value1 = 0;
    std::uint32_t value2 = 0;
    friend bool operator==(challenge_started_t const&, challenge_started_t const&) = default;
};

// 12, type 50: a challenge ended or was given up.
struct challenge_ended_t {
    std::uint32_t value0 = 0;
    std::uint32_t value1 = 0;
    std::uint8_t value2 = 0;
    std::uint64_t value3 = 0;
    friend bool operator==(challenge_ended_t const&, challenge_ended_t const&) = default;
};

// 13, type 47: a challenge result, 128 bytes of plain data.
struct challenge_result_t {
    std::uint32_t challenge_index = 0;
    std::uint8_t keep_menu_closed = 0;  // set: the menu does not open after the challenge
    std::array<std::uint8_t, 123> data{};
    friend bool operator==(challenge_result_t const&, challenge_result_t const&) = default;
};

// 14, type 17: a popup opened.
struct popup_t {
    std::uint8_t flags = 0;  // bit 0: modal
    std::uint8_t kind = 0;
    std::string text;
    friend bool operator==(popup_t const&, popup_t const&) = default;
};

// 17, type 42: a challenge step; kind 1 resets the player in place at half velocity.
struct challenge_step_t {
    std::uint32_t value0 = 0;
    std::uint32_t value1 = 0;
    float value2 = 0.0f;
    std::optional<float> value3;
    std::uint32_t kind = 0;
    friend bool operator==(challenge_step_t const&, challenge_step_t const&) = default;
};

// 21: a text and 8 bytes.
struct text_bytes_t {
    std::string text;
    std::array<std::uint8_t, 8> bytes{};
    friend bool operator==(text_bytes_t const&, text_bytes_t const&) = default;
};

// 23, types 134 and 135: a lift ride began or ended.
struct lift_ride_t {
    std::uint64_t lift_id = 0;
    std::array<float, 6> values{};
    bool keep_position = false;  // set: the end of the ride leaves the player where it is
    std::uint64_t value = 0;
    friend bool operator==(lift_ride_t const&, lift_ride_t const&) = default;
};

// 24, type 11: a menu page id (9 is the title page, 10 the minimap page).
struct menu_page_t {
    std::uint8_t page = 0;
    friend bool operator==(menu_page_t const&, menu_page_t const&) = default;
};

// 25, type 12: the scene the minimap page shows. The trailing 8 bytes read 256 when raised after a
// finished challenge, which is `flag` set to 1.
struct minimap_scene_t {
    std::uint64_t scene_index = 0;
    std::uint8_t value = 0;
    std::uint8_t flag = 0;
    std::array<std::uint8_t, 6> reserved{};
    friend bool operator==(minimap_scene_t const&, minimap_scene_t const&) = default;
};

// 26, type 140: a restart-point candidate.
struct restart_candidate_t {
    float heading_x = 0.0f;
    float heading_y = 0.0f;
    float value = 0.0f;
    math::Vec3<float> velocity;  // m/s
    std::uint8_t flag = 0;
    friend bool operator==(restart_candidate_t const&, restart_candidate_t const&) = default;
};

// 27, type 13: a player sample, the player's velocity in m/s.
struct player_sample_t {
    math::Vec3<float> velocity;
    friend bool operator==(player_sample_t const&, player_sample_t const&) = default;
};

// 34, type 96: a trick component.
struct trick_component_t {
    std::uint8_t first = 0;    // 1 marks the first component of a sequence
    std::uint8_t variant = 0;  // selects the variant of the component
    friend bool operator==(trick_component_t const&, trick_component_t const&) = default;
};

// 38, type 51: star-group progress.
struct star_group_t {
    std::uint64_t group_index = 0;
    std::uint8_t star_taken = 0;  // 1: a star was taken
    std::uint64_t star_index = 0;
    std::uint64_t reserved = 0;
    friend bool operator==(star_group_t const&, star_group_t const&) = default;
};

// 41, type 33: a haptic tap of the given strength, milliseconds.
struct haptic_t {
    std::uint32_t intensity_ms = 0;
    friend bool operator==(haptic_t const&, haptic_t const&) = default;
};

// 42, type 83: counted per id.
struct counted_id_t {
    std::uint32_t value = 0;
    std::uint32_t id = 0;
    friend bool operator==(counted_id_t const&, counted_id_t const&) = default;
};

// 44, type 23: a minimap selection.
struct minimap_selection_t {
    std::string text;
    std::uint32_t value = 0;
    std::uint8_t value2 = 0;
    friend bool operator==(minimap_selection_t const&, minimap_selection_t const&) = default;
};

// 45, type 92: the end of a trick sequence.
struct sequence_end_t {
    float score = 0.0f;
    std::uint8_t flags = 0;  // bit 0: the sequence was dropped
    friend bool operator==(sequence_end_t const&, sequence_end_t const&) = default;
};

// 46, type 141: a scored trick sequence's level.
struct trick_level_t {
    float level = 0.0f;  // 0..5
    std::uint32_t reserved = 0;
    friend bool operator==(trick_level_t const&, trick_level_t const&) = default;
};

// 48, type 63: a flow result.
struct flow_result_t {
    float distance = 0.0f;
    float score = 0.0f;
    std::uint8_t new_distance = 0;
    std::uint8_t new_score = 0;
    friend bool operator==(flow_result_t const&, flow_result_t const&) = default;
};

// 51: a value and up to five records of 24 bytes.
struct record_list_t {
    float value = 0.0f;
    std::array<std::array<std::uint8_t, 24>, 5> records{};
    std::uint8_t count = 0;  // 0..5
    friend bool operator==(record_list_t const&, record_list_t const&) = default;
};

// 52, type 70: weapon and multiplayer exchange.
struct event70_t {
    std::uint64_t id = 0;
    math::Vec3<float> vector;
    std::uint32_t value0 = 0;
    std::uint8_t value1 = 0;
    float value2 = 0.0f;
    std::uint32_t value3 = 0;
    std::uint8_t value3_flag = 0;
    friend bool operator==(event70_t const&, event70_t const&) = default;
};

// 53, type 71.
struct event71_t {
    std::uint64_t value0 = 0;
    std::uint64_t value1 = 0;
    math::Vec3<float> vector;
    std::uint32_t value2 = 0;
    friend bool operator==(event71_t const&, event71_t const&) = default;
};

// 54, type 72: six 32-bit words; the fifth names the client the event is meant for.
struct client_words_t {
    std::array<std::uint32_t, 6> words{};
    std::uint32_t target_client() const { return words[4]; }
    friend bool operator==(client_words_t const&, client_words_t const&) = default;
};

// 55, type 69.
struct event69_t {
    std::array<float, 6> values{};  // the first three are the event position
    std::uint64_t value0 = 0;
    std::uint8_t value1 = 0;
    std::uint32_t value2 = 0;
    friend bool operator==(event69_t const&, event69_t const&) = default;
};

// 56, type 66: a pole swing of a client.
struct pole_swing_t {
    std::uint32_t sender = 0;
    std::uint32_t swing_id = 0;
    math::Vec3<float> position;
    std::uint8_t value = 0;
    friend bool operator==(pole_swing_t const&, pole_swing_t const&) = default;
};

// 57, type 67: a client slapped by another's pole swing.
struct player_slapped_t {
    std::uint32_t swing_id = 0;
    std::uint32_t slap_id = 0;
    math::Vec3<float> position;  // the event position again
    std::uint32_t sender = 0;
    std::uint32_t target_client = 0;  // the client that was slapped
    friend bool operator==(player_slapped_t const&, player_slapped_t const&) = default;
};

using payload_variant_t =
    std::variant<empty_t<0>, text_t<1>, bytes_t<2, 24>, menu_closed_t, load_scene_t, bytes_t<5, 16>, warp_t,
                 npc_hit_t, bytes_t<8, 8>, lift_station_t, participant_t, challenge_started_t,
                 challenge_ended_t, challenge_result_t, popup_t, bytes_t<15, 8>, bytes_t<16, 16>,
                 challenge_step_t, bytes_t<18, 16>, bytes_t<19, 8>, text_t<20>, text_bytes_t, text_t<22>,
                 lift_ride_t, menu_page_t, minimap_scene_t, restart_candidate_t, player_sample_t,
                 bytes_t<28, 4>, byte_t<29>, bytes_t<30, 8>, byte_t<31>, byte_t<32>, byte_t<33>,
                 trick_component_t, bytes_t<35, 4>, byte_t<36>, bytes_t<37, 20>, star_group_t, byte_t<39>,
                 byte_t<40>, haptic_t, counted_id_t, bytes_t<43, 8>, minimap_selection_t, sequence_end_t,
                 trick_level_t, empty_t<47>, flow_result_t, text_t<49>, empty_t<50>, record_list_t, event70_t,
                 event71_t, client_words_t, event69_t, pole_swing_t, player_slapped_t>;

static_assert(std::variant_size_v<payload_variant_t> == 58);
static_assert(sizeof(challenge_result_t) == 128);

}  // namespace ns_events

// The payload of one event. Reading an alternative other than the one held throws
// std::bad_variant_access; `GetIf` answers null instead, for readers that must not fail.
struct GameEventPayload {
    ns_events::payload_variant_t value;

    std::size_t index() const { return value.index(); }

    template <std::size_t N>
    auto& Get() {
        return std::get<N>(value);
    }
    template <std::size_t N>
    auto const& Get() const {
        return std::get<N>(value);
    }
    template <std::size_t N>
    auto const* GetIf() const {
        return std::get_if<N>(&value);
    }

    ns_events::warp_t& GetAlt6() { return Get<6>(); }
    ns_events::participant_t& GetAlt10() { return Get<10>(); }
    ns_events::popup_t& GetAlt14() { return Get<14>(); }
    ns_events::challenge_step_t& GetAlt17() { return Get<17>(); }
    ns_events::lift_ride_t& GetAlt23() { return Get<23>(); }
    ns_events::counted_id_t& GetAlt42() { return Get<42>(); }
    ns_events::sequence_end_t& GetAlt45() { return Get<45>(); }
    ns_events::flow_result_t& GetAlt48() { return Get<48>(); }
    ns_events::client_words_t& GetAlt54() { return Get<54>(); }
    ns_events::pole_swing_t& GetAlt56() { return Get<56>(); }

    friend bool operator==(GameEventPayload const&, GameEventPayload const&) = default;
};

// Each coordinate at -1e6: the event has no position.
inline constexpr math::Vec3<float> kNoEventPosition{-1000000.0f, -1000000.0f, -1000000.0f};

// Type ids are below this; the history keeps one queue per id.
inline constexpr std::uint16_t kEventTypeCount = 200;

struct GameEvent {
    GameEventPayload payload;
    math::Vec3<float> position = kNoEventPosition;  // world metres
    float time = 0.0f;                              // game seconds, as the history stamped it
    std::uint16_t type = 0;                         // 0..199

    friend bool operator==(GameEvent const&, GameEvent const&) = default;
};

// The builders fill a caller's event in place: type, time, position (none unless stated) and one
// payload alternative, replacing whatever the event held.
void MakeEvent70(GameEvent& e, math::Vec3<float> position, math::Vec3<float> vector, std::uint64_t id,
                 std::uint32_t value0, std::uint8_t value1, std::uint32_t value3, std::uint8_t value3_flag,
                 float time, float value2);
void MakeEvent71(GameEvent& e, math::Vec3<float> position, math::Vec3<float> vector, std::uint64_t value0,
                 std::uint64_t value1, std::uint32_t value2, float time);
void MakeEventLoadScene(GameEvent& e, std::uint64_t scene_index, std::uint8_t flag,
                        std::optional<std::array<std::uint8_t, 16>> placement, float time);
// The payload is the time of the history's newest menu-opened event (type 9), 0 without one.
void MakeEventMenuClosed(GameEvent& e, EventHistory const& history, float time);
void MakeEventPopup(GameEvent& e, std::uint8_t flags, std::uint8_t kind, std::string text, float time);
void MakeEventLiftRide(GameEvent& e, std::uint64_t lift_id, std::uint64_t value, float time,
                       std::array<float, 6> const& values);
void MakeEvent42WithValue(GameEvent& e, std::uint32_t value0, std::uint32_t value1, float time, float value2);
void MakeEvent42(GameEvent& e, std::uint32_t value0, float time);
void MakeEventChallengeStarted(GameEvent& e, std::uint32_t challenge, std::uint32_t value0,
                               std::uint64_t value1, std::uint32_t value2, float time,
                               math::Vec3<float> position, std::array<float, 3> const& values);
void MakeEventChallengeEnded(GameEvent& e, std::uint32_t value0, std::uint32_t value1, std::uint8_t value2,
                             std::uint64_t value3, float time, math::Vec3<float> position);
void MakeEvent23(GameEvent& e, std::string text, std::uint32_t value, std::uint8_t value2, float time);
void MakeEventWarp(GameEvent& e, std::optional<math::Vec3<float>> velocity, std::uint32_t value, float time,
                   float target_x, float target_y, float heading_x, float heading_y);
void MakeEvent45(GameEvent& e, std::uint32_t value0, std::uint32_t value1, std::uint64_t participant_id,
                 std::uint32_t value2, float time, math::Vec3<float> position);
// The first three of the six floats are also the event position.
void MakeEvent69(GameEvent& e, std::uint64_t value0, std::uint8_t value1, std::uint32_t value2, float time,
                 std::array<float, 6> const& values);
void MakeEvent66(GameEvent& e, std::uint32_t sender, std::uint32_t swing_id, std::uint8_t value, float time,
                 math::Vec3<float> position, math::Vec3<float> swing_position);
void MakeEvent67(GameEvent& e, std::uint32_t swing_id, std::uint32_t slap_id, std::uint32_t sender,
                 std::uint32_t target_client, float time, math::Vec3<float> position);

}  // namespace game
