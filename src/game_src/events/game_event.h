#pragma once
// A game event: something that happened in the session and that another part of the game must
// know about (a scene load requested, the menu opened, a popup shown, a trick landed). Producers
// never call each other; they push events into the event history (game_src/event_history.h), and
// readers ask the history which events happened and when.
//
//   game::GameEvent e;
//   game::MakeEventPopup(e, game::ns_popup::kModal, game::ns_popup::kSkiPasses, "Ski pass!", now);
//   history.PushEvent(std::move(e));
//
// The payload is a variant of 58 alternatives; an event's type decides which one it carries
// (`event_payload` below). Readers ask for the payload of the type they expect:
//
//   if (auto const* popup = history.NewestPayload<EEvent::PopupOpened>())   // null without one
//       Show(popup->text);
//
// Included widely: keep it on standard headers and math.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "game_src/events/event_ids.h"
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

// 1: a text raised by menu code (the jukebox's song choice among others).
using menu_text_t = text_t<1>;

// 3, MenuClosed: the time of the newest MenuOpened event when the menu closed; 0 without one.
struct menu_closed_t {
    float menu_opened_time = 0.0f;
    friend bool operator==(menu_closed_t const&, menu_closed_t const&) = default;
};

// 4, LoadScene: a scene load request.
struct load_scene_t {
    std::uint64_t scene_index = 0;
    std::uint8_t flag = 0;
    std::optional<std::array<std::uint8_t, 16>> placement;
    friend bool operator==(load_scene_t const&, load_scene_t const&) = default;
};

// 6, Warp: warp the player to a target on the ground.
struct warp_t {
    float target_x = 0.0f;
    float target_y = 0.0f;
    float heading_x = 0.0f;
    float heading_y = 0.0f;
    std::optional<math::Vec3<float>> velocity;  // m/s
    std::uint32_t value = 0;
    friend bool operator==(warp_t const&, warp_t const&) = default;
};

// 7, NpcHit: a non-player character was slapped or hit.
struct npc_hit_t {
    std::uint32_t sub_type = 0;
    std::uint32_t id = 0;
    std::array<std::uint8_t, 4> flags{};
    friend bool operator==(npc_hit_t const&, npc_hit_t const&) = default;
};

// 9, LiftStationPassed: a lift cabin passed its station; the lift's sub-type.
struct lift_station_t {
    std::uint32_t sub_type = 0;
    friend bool operator==(lift_station_t const&, lift_station_t const&) = default;
};

// 10, Participant: a duel proposed or joined; names the participant that proposed it.
struct participant_t {
    std::uint32_t challenge = 0;  // the challenge index
    std::uint32_t mode = 0;       // the run's mode, as challenge_started_t
    std::uint64_t participant_id = 0;
    std::uint64_t run_id = 0;  // the shared challenge's id (a peer's is 64-bit); spreads the riders on the start line
    friend bool operator==(participant_t const&, participant_t const&) = default;
};

// 11, ChallengeStarted: a challenge started.
struct challenge_started_t {
    std::uint32_t challenge = 0;    // the challenge index
    std::array<float, 3> values{};  // the start velocity, m/s
    std::uint32_t mode = 0;         // 0 alone; 1 and 2 a duel
    std::uint64_t run_id = 0;
    std::uint32_t participant_id = 0;  // the client that started the run
    friend bool operator==(challenge_started_t const&, challenge_started_t const&) = default;
};

// 12, ChallengeEnded: a challenge ended or was given up; the challenge, mode and run id of its start.
struct challenge_ended_t {
    std::uint32_t challenge = 0;
    std::uint32_t mode = 0;
    std::uint8_t reason = 0;  // an EChallengeAbort (challenge_handler.h); a rewind in a room gives up as 1
    std::uint64_t run_id = 0;
    friend bool operator==(challenge_ended_t const&, challenge_ended_t const&) = default;
};

// 13, ChallengeResult: a challenge result, 128 bytes of plain data.
struct challenge_result_t {
    std::uint32_t challenge_index = 0;
    std::uint8_t keep_menu_closed = 0;  // set: the menu does not open after the challenge
    std::array<std::uint8_t, 123> data{};
    friend bool operator==(challenge_result_t const&, challenge_result_t const&) = default;
};

// 14, PopupOpened: a popup opened.
struct popup_t {
    std::uint8_t flags = 0;  // ns_popup::kModal
    std::uint8_t kind = 0;   // an ns_popup kind (game_src/events/popup_kinds.h)
    std::string text;
    friend bool operator==(popup_t const&, popup_t const&) = default;
};

// 17, ChallengeStep: a gate of a running challenge passed (kind 0) or missed (kind 1, which resets
// the player in place at half velocity).
struct challenge_step_t {
    std::uint32_t challenge = 0;          // the challenge index
    std::uint32_t gate = 0;               // the gate's index in the course
    float play_time = 0.0f;               // seconds of play since the run started
    std::optional<float> reference_time;  // a passed gate's split to compare with, seconds
    std::uint32_t kind = 0;               // kPassed or kMissed
    static constexpr std::uint32_t kPassed = 0;
    static constexpr std::uint32_t kMissed = 1;
    bool passed() const { return kind == kPassed; }
    bool missed() const { return kind == kMissed; }
    friend bool operator==(challenge_step_t const&, challenge_step_t const&) = default;
};

// 21: a text and 8 bytes.
struct text_bytes_t {
    std::string text;
    std::array<std::uint8_t, 8> bytes{};
    friend bool operator==(text_bytes_t const&, text_bytes_t const&) = default;
};

// 23, LiftRideStarted and LiftRideEnded: a lift ride began or ended.
struct lift_ride_t {
    std::uint64_t lift_id = 0;
    std::array<float, 6> values{};
    bool keep_position = false;  // set: the end of the ride leaves the player where it is
    std::uint64_t value = 0;
    friend bool operator==(lift_ride_t const&, lift_ride_t const&) = default;
};

// 24, MenuPage: a menu page id (9 is the title page, 10 the minimap page).
struct menu_page_t {
    std::uint8_t page = 0;
    std::uint8_t flag = 0;  // 0 softens the frame's popup fade
    friend bool operator==(menu_page_t const&, menu_page_t const&) = default;
};

// 25, MinimapScene: the scene the minimap page shows. The trailing 8 bytes read 256 when raised after a
// finished challenge, which is `flag` set to 1.
struct minimap_scene_t {
    std::uint64_t scene_index = 0;
    std::uint8_t value = 0;
    std::uint8_t flag = 0;
    std::array<std::uint8_t, 6> reserved{};
    friend bool operator==(minimap_scene_t const&, minimap_scene_t const&) = default;
};

// 26, RestartCandidate: a restart-point candidate.
struct restart_candidate_t {
    float heading_x = 0.0f;
    float heading_y = 0.0f;
    float value = 0.0f;
    math::Vec3<float> velocity;  // m/s
    std::uint8_t flag = 0;
    friend bool operator==(restart_candidate_t const&, restart_candidate_t const&) = default;
};

// 27, PlayerSample: a player sample, the player's velocity in m/s.
struct player_sample_t {
    math::Vec3<float> velocity;
    friend bool operator==(player_sample_t const&, player_sample_t const&) = default;
};

// 34, PressOn: a trick component.
struct trick_component_t {
    std::uint8_t first = 0;    // 1 marks the first component of a sequence
    std::uint8_t variant = 0;  // selects the variant of the component
    friend bool operator==(trick_component_t const&, trick_component_t const&) = default;
};

// 38, StarGroupProgress: star-group progress.
struct star_group_t {
    std::uint64_t group_index = 0;
    std::uint8_t star_taken = 0;  // 1: a star was taken
    std::uint64_t star_index = 0;
    std::uint64_t reserved = 0;
    friend bool operator==(star_group_t const&, star_group_t const&) = default;
};

// 41, Haptic: a haptic tap of the given strength, milliseconds.
struct haptic_t {
    std::uint32_t intensity_ms = 0;
    friend bool operator==(haptic_t const&, haptic_t const&) = default;
};

// 42, NpcPushed: counted per id.
struct counted_id_t {
    std::uint32_t value = 0;
    std::uint32_t id = 0;
    friend bool operator==(counted_id_t const&, counted_id_t const&) = default;
};

// 44, ReplayStarted: the recorded run or challenge chosen in the map panel.
struct minimap_selection_t {
    std::string text;
    std::uint32_t challenge = 0;  // the challenge index whose ghost is replayed
    std::uint8_t ghost_list = 0;  // which ghost store first: 1 the best runs, 2 the last
    friend bool operator==(minimap_selection_t const&, minimap_selection_t const&) = default;
};

// 45, TrickSequenceClosed: the end of a trick sequence.
struct sequence_end_t {
    float score = 0.0f;
    std::uint8_t flags = 0;  // bit 0: the sequence was dropped
    friend bool operator==(sequence_end_t const&, sequence_end_t const&) = default;
};

// 46, TrickLevel: a scored trick sequence's level, which the player step takes as a boost: the level
// raises the top speed's bonus and the speed (m/s), the limit boost the air rotation limits' bonuses
// (rad/s), and a kind 1..4 (spin, flip, roll, spin and roll) starts that rotation at its limit.
struct trick_level_t {
    float level = 0.0f;  // 0..5
    float limit_boost = 0.0f;
    std::int32_t kind = 0;
    friend bool operator==(trick_level_t const&, trick_level_t const&) = default;
};

// 48, FlowResult: a flow result.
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

// 52, BulletFired: weapon and multiplayer exchange; the event position is where the bullet starts.
struct bullet_fired_t {
    std::uint64_t id = 0;
    math::Vec3<float> vector;  // the bullet's velocity
    std::uint32_t owner = 0;   // the client that fired it
    std::uint8_t kind = 0;
    float charge = 0.0f;
    std::uint32_t target = 0;  // the client aimed at, when has_target is set
    std::uint8_t has_target = 0;
    friend bool operator==(bullet_fired_t const&, bullet_fired_t const&) = default;
};

// 53, BulletSentBack: a bullet deflected by a pole swing, at the event position.
struct bullet_sent_back_t {
    std::uint64_t bullet_id = 0;  // the bullet's entity id
    std::uint64_t slap_id = 0;    // a fresh random id of this deflection
    math::Vec3<float> vector;     // the bullet's new velocity
    std::uint32_t owner = 0;      // the client whose pole swing sent it back
    friend bool operator==(bullet_sent_back_t const&, bullet_sent_back_t const&) = default;
};

// 54, BulletHit: six 32-bit words; the fifth names the client the event is meant for.
struct client_words_t {
    std::array<std::uint32_t, 6> words{};
    std::uint32_t target_client() const { return words[4]; }
    friend bool operator==(client_words_t const&, client_words_t const&) = default;
};

// 55, ObstaclePlaced: a weapon obstacle.
struct obstacle_t {
    std::array<float, 6> values{};  // the position (also the event position), direction x and y, charge
    std::uint64_t id = 0;
    std::uint8_t kind = 0;
    std::uint32_t owner = 0;  // the client that placed it
    friend bool operator==(obstacle_t const&, obstacle_t const&) = default;
};

// 56, PoleSwingAnnounced: a pole swing of a client.
struct pole_swing_t {
    std::uint32_t sender = 0;
    std::uint32_t swing_id = 0;
    math::Vec3<float> position;
    std::uint8_t value = 0;
    friend bool operator==(pole_swing_t const&, pole_swing_t const&) = default;
};

// 57, PlayerSlapped: a client slapped by another's pole swing.
struct player_slapped_t {
    std::uint32_t swing_id = 0;
    std::uint32_t slap_id = 0;
    math::Vec3<float> position;  // the event position again
    std::uint32_t sender = 0;
    std::uint32_t target_client = 0;  // the client that was slapped
    friend bool operator==(player_slapped_t const&, player_slapped_t const&) = default;
};

using payload_variant_t = std::variant<
    empty_t<0>, text_t<1>, bytes_t<2, 24>, menu_closed_t, load_scene_t, bytes_t<5, 16>, warp_t, npc_hit_t,
    bytes_t<8, 8>, lift_station_t, participant_t, challenge_started_t, challenge_ended_t, challenge_result_t,
    popup_t, bytes_t<15, 8>, bytes_t<16, 16>, challenge_step_t, bytes_t<18, 16>, bytes_t<19, 8>, text_t<20>,
    text_bytes_t, text_t<22>, lift_ride_t, menu_page_t, minimap_scene_t, restart_candidate_t, player_sample_t,
    bytes_t<28, 4>, byte_t<29>, bytes_t<30, 8>, byte_t<31>, byte_t<32>, byte_t<33>, trick_component_t,
    bytes_t<35, 4>, byte_t<36>, bytes_t<37, 20>, star_group_t, byte_t<39>, byte_t<40>, haptic_t, counted_id_t,
    bytes_t<43, 8>, minimap_selection_t, sequence_end_t, trick_level_t, empty_t<47>, flow_result_t,
    text_t<49>, empty_t<50>, record_list_t, bullet_fired_t, bullet_sent_back_t, client_words_t, obstacle_t,
    pole_swing_t, player_slapped_t>;

static_assert(std::variant_size_v<payload_variant_t> == 58);
static_assert(sizeof(challenge_result_t) == 128);

}  // namespace ns_events

// Which payload alternative an event type carries. Types raised without data carry the empty
// alternative. A type whose producers have not fixed one alternative names `void`: read it with a
// checked accessor of its own (the song name's text is read from any text alternative).
template <EEvent E>
struct event_payload {
    using type = ns_events::empty_t<0>;
};
template <EEvent E>
using event_payload_t = typename event_payload<E>::type;

#define ZUV_EVENT_PAYLOAD(id, ...)     \
    template <>                        \
    struct event_payload<EEvent::id> { \
        using type = __VA_ARGS__;      \
    }
ZUV_EVENT_PAYLOAD(UserGroupChosen, ns_events::bytes_t<43, 8>);
ZUV_EVENT_PAYLOAD(NewScene, ns_events::bytes_t<5, 16>);
ZUV_EVENT_PAYLOAD(LoadScene, ns_events::load_scene_t);
ZUV_EVENT_PAYLOAD(MenuClosed, ns_events::menu_closed_t);
ZUV_EVENT_PAYLOAD(MenuPage, ns_events::menu_page_t);
ZUV_EVENT_PAYLOAD(MinimapScene, ns_events::minimap_scene_t);
ZUV_EVENT_PAYLOAD(PlayerSample, ns_events::player_sample_t);
ZUV_EVENT_PAYLOAD(Warp, ns_events::warp_t);
ZUV_EVENT_PAYLOAD(PopupOpened, ns_events::popup_t);
ZUV_EVENT_PAYLOAD(AnalyticsValue, ns_events::bytes_t<2, 24>);
ZUV_EVENT_PAYLOAD(ReplayStarted, ns_events::minimap_selection_t);
ZUV_EVENT_PAYLOAD(SongChosen, void);
ZUV_EVENT_PAYLOAD(Haptic, ns_events::haptic_t);
ZUV_EVENT_PAYLOAD(TelescopeOn, ns_events::empty_t<50>);
ZUV_EVENT_PAYLOAD(Restart, ns_events::byte_t<31>);
ZUV_EVENT_PAYLOAD(ChallengeStep, ns_events::challenge_step_t);
ZUV_EVENT_PAYLOAD(ChallengeDistanceTick, ns_events::bytes_t<18, 16>);
ZUV_EVENT_PAYLOAD(Participant, ns_events::participant_t);
ZUV_EVENT_PAYLOAD(ChallengeStarted, ns_events::challenge_started_t);
ZUV_EVENT_PAYLOAD(ChallengeResult, ns_events::challenge_result_t);
ZUV_EVENT_PAYLOAD(ChallengeEnded, ns_events::challenge_ended_t);
ZUV_EVENT_PAYLOAD(StarGroupProgress, ns_events::star_group_t);
ZUV_EVENT_PAYLOAD(InventoryItemCollected, ns_events::text_t<49>);
ZUV_EVENT_PAYLOAD(SkiPassCollected, ns_events::text_t<20>);
ZUV_EVENT_PAYLOAD(SkiPassesAwarded, void);
ZUV_EVENT_PAYLOAD(StarGroupCompleted, ns_events::text_t<22>);
ZUV_EVENT_PAYLOAD(InstructionShown, void);
ZUV_EVENT_PAYLOAD(InstructionCompleted, void);
ZUV_EVENT_PAYLOAD(FlowResult, ns_events::flow_result_t);
ZUV_EVENT_PAYLOAD(SnowSlideTriggered, ns_events::bytes_t<16, 16>);
ZUV_EVENT_PAYLOAD(PoleSwingAnnounced, ns_events::pole_swing_t);
ZUV_EVENT_PAYLOAD(PlayerSlapped, ns_events::player_slapped_t);
ZUV_EVENT_PAYLOAD(ObstaclePlaced, ns_events::obstacle_t);
ZUV_EVENT_PAYLOAD(BulletFired, ns_events::bullet_fired_t);
ZUV_EVENT_PAYLOAD(BulletSentBack, ns_events::bullet_sent_back_t);
ZUV_EVENT_PAYLOAD(BulletHit, ns_events::client_words_t);
ZUV_EVENT_PAYLOAD(Collision, ns_events::bytes_t<28, 4>);
ZUV_EVENT_PAYLOAD(NpcHit, ns_events::npc_hit_t);
ZUV_EVENT_PAYLOAD(LiftStationPassed, ns_events::lift_station_t);
ZUV_EVENT_PAYLOAD(NpcPushed, ns_events::counted_id_t);
ZUV_EVENT_PAYLOAD(TrickSequenceClosed, ns_events::sequence_end_t);
ZUV_EVENT_PAYLOAD(TrickRegistered, void);
ZUV_EVENT_PAYLOAD(PressOn, ns_events::trick_component_t);
ZUV_EVENT_PAYLOAD(TakeOff, ns_events::byte_t<32>);
ZUV_EVENT_PAYLOAD(Landed, ns_events::bytes_t<19, 8>);
ZUV_EVENT_PAYLOAD(SkatePushOn, ns_events::byte_t<36>);
ZUV_EVENT_PAYLOAD(PoleSwing, ns_events::bytes_t<37, 20>);
ZUV_EVENT_PAYLOAD(StandingIdle, ns_events::bytes_t<35, 4>);
ZUV_EVENT_PAYLOAD(Crash, ns_events::byte_t<29>);
ZUV_EVENT_PAYLOAD(RailOn, ns_events::byte_t<33>);
ZUV_EVENT_PAYLOAD(LiftRideStarted, ns_events::lift_ride_t);
ZUV_EVENT_PAYLOAD(LiftRideEnded, ns_events::lift_ride_t);
ZUV_EVENT_PAYLOAD(Impulse, ns_events::bytes_t<30, 8>);
ZUV_EVENT_PAYLOAD(RestartCandidate, ns_events::restart_candidate_t);
ZUV_EVENT_PAYLOAD(TrickLevel, ns_events::trick_level_t);
#undef ZUV_EVENT_PAYLOAD

namespace ns_events {

// Whether T is exactly one alternative of the payload variant.
template <typename T, typename Variant>
struct is_alternative_of;
template <typename T, typename... Ts>
struct is_alternative_of<T, std::variant<Ts...>>
    : std::bool_constant<(static_cast<int>(std::is_same_v<T, Ts>) + ...) == 1> {};
template <typename T>
inline constexpr bool is_alternative_v = is_alternative_of<T, payload_variant_t>::value;

}  // namespace ns_events

// The payload alternative that E carries, checked at compile time.
template <EEvent E>
consteval void CheckEventPayload() {
    static_assert(!std::is_void_v<event_payload_t<E>>,
                  "this event type has no single payload alternative; read it with its own accessor");
    static_assert(ns_events::is_alternative_v<event_payload_t<E>>,
                  "an event type's payload must be exactly one alternative of the payload variant");
}

// The payload of one event. Reading an alternative other than the one held throws
// std::bad_variant_access; `GetIf` answers null instead, for readers that must not fail.
struct GameEventPayload {
    ns_events::payload_variant_t value;

    std::size_t index() const { return value.index(); }

    template <typename T>
    T& Get() {
        return std::get<T>(value);
    }
    template <typename T>
    T const& Get() const {
        return std::get<T>(value);
    }
    template <typename T>
    T const* GetIf() const {
        return std::get_if<T>(&value);
    }

    // The text of whichever alternative owns one (a song choice carries its name in the text
    // alternative its producer filled); none for the others.
    std::optional<std::string_view> Text() const;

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
    EEvent type{};                                  // its id is below kEventTypeCount

    // The alternative that E carries; throws std::bad_variant_access when the payload holds another.
    template <EEvent E>
    event_payload_t<E>& Payload() {
        CheckEventPayload<E>();
        return payload.Get<event_payload_t<E>>();
    }
    template <EEvent E>
    event_payload_t<E> const& Payload() const {
        CheckEventPayload<E>();
        return payload.Get<event_payload_t<E>>();
    }
    // Null unless the event is of type E and holds the alternative E carries.
    template <EEvent E>
    event_payload_t<E> const* PayloadIf() const {
        CheckEventPayload<E>();
        return type == E ? payload.GetIf<event_payload_t<E>>() : nullptr;
    }

    friend bool operator==(GameEvent const&, GameEvent const&) = default;
};

// Fills a caller's event in place with type E and its payload, replacing whatever the event held
// (a text payload gives its string back first). A payload of another alternative does not compile.
template <EEvent E, typename Payload>
void FillEvent(GameEvent& e, float time, math::Vec3<float> position, Payload&& payload) {
    CheckEventPayload<E>();
    static_assert(std::is_same_v<std::remove_cvref_t<Payload>, event_payload_t<E>>,
                  "the payload is not the alternative this event type carries");
    e.position = position;
    e.time = time;
    e.type = E;
    e.payload.value.template emplace<event_payload_t<E>>(std::forward<Payload>(payload));
}

// The builders fill a caller's event in place through `FillEvent`: type, time, position (none unless
// stated) and one payload alternative, replacing whatever the event held.
void MakeEventBulletFired(GameEvent& e, math::Vec3<float> position, math::Vec3<float> velocity,
                          std::uint64_t id, std::uint32_t owner, std::uint8_t kind, std::uint32_t target,
                          std::uint8_t has_target, float time, float charge);
void MakeEventBulletSentBack(GameEvent& e, math::Vec3<float> position, math::Vec3<float> velocity,
                             std::uint64_t bullet_id, std::uint64_t slap_id, std::uint32_t owner, float time);
void MakeEventLoadScene(GameEvent& e, std::uint64_t scene_index, std::uint8_t flag,
                        std::optional<std::array<std::uint8_t, 16>> placement, float time);
// The payload is the time of the history's newest MenuOpened event, 0 without one.
void MakeEventMenuClosed(GameEvent& e, EventHistory const& history, float time);
void MakeEventPopup(GameEvent& e, std::uint8_t flags, std::uint8_t kind, std::string text, float time);
void MakeEventLiftRide(GameEvent& e, std::uint64_t lift_id, std::uint64_t value, float time,
                       std::array<float, 6> const& values);
// A gate of the running challenge missed (kind 1: the player is reset in place).
void MakeEventChallengeGateMissed(GameEvent& e, std::uint32_t challenge, std::uint32_t gate, float time,
                                  float play_time);
// The run's first gate (gate 0) passed, raised as the run starts.
void MakeEventChallengeStep(GameEvent& e, std::uint32_t challenge, float time);
void MakeEventChallengeStarted(GameEvent& e, std::uint32_t challenge, std::uint32_t mode,
                               std::uint64_t run_id, std::uint32_t participant_id, float time,
                               math::Vec3<float> position, std::array<float, 3> const& velocity);
void MakeEventChallengeEnded(GameEvent& e, std::uint32_t challenge, std::uint32_t mode, std::uint8_t reason,
                             std::uint64_t run_id, float time, math::Vec3<float> position);
// Starts the replay of `challenge`'s kept run from `ghost_list` (1 the best, 2 the last). Whatever
// chooses a replay (the piste map's panel) pushes it; the play buttons then play the run from its
// start with the orbit camera around it (UpdateReplayView).
void MakeEventReplayStarted(GameEvent& e, std::string text, std::uint32_t challenge, std::uint8_t ghost_list,
                            float time);
void MakeEventWarp(GameEvent& e, std::optional<math::Vec3<float>> velocity, std::uint32_t value, float time,
                   float target_x, float target_y, float heading_x, float heading_y);
void MakeEventParticipant(GameEvent& e, std::uint32_t challenge, std::uint32_t mode,
                          std::uint64_t participant_id, std::uint64_t run_id, float time,
                          math::Vec3<float> position);
// The first three of the six floats are also the event position.
void MakeEventObstaclePlaced(GameEvent& e, std::uint64_t id, std::uint8_t kind, std::uint32_t owner,
                             float time, std::array<float, 6> const& values);
void MakeEventPoleSwingAnnounced(GameEvent& e, std::uint32_t sender, std::uint32_t swing_id,
                                 std::uint8_t value, float time, math::Vec3<float> position,
                                 math::Vec3<float> swing_position);
void MakeEventPlayerSlapped(GameEvent& e, std::uint32_t swing_id, std::uint32_t slap_id, std::uint32_t sender,
                            std::uint32_t target_client, float time, math::Vec3<float> position);

// The landing strength a Landed event carries (its second float, 0..1); 0 for any other event and
// for a value that is not finite.
float LandingStrength(GameEvent const& landed);

}  // namespace game
