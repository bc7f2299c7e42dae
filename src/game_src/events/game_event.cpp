/*
 * Builds ready-to-push events from plain arguments and reads two values back out of finished ones.
 * Each builder packs its arguments into the payload struct of one event type and hands it to
 * FillEvent, which rejects a mismatched struct at compile time and overwrites the caller's event.
 * The builders push nothing and read no clock: the caller supplies the time and passes the event
 * on to the history. The readers answer with an empty or zero result when an event does not hold
 * what they look for.
 */
#include "game_src/events/game_event.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "game_src/events/event_history.h"

namespace game {

std::optional<std::string_view> GameEventPayload::Text() const {
    // A variant loses its value when constructing a new alternative throws, and std::visit would
    // then throw as well. This check turns that state into an empty answer.
    if (value.valueless_by_exception())
        return std::nullopt;
    return std::visit(
        [](auto const& p) -> std::optional<std::string_view> {
            // The choice is made at compile time for each alternative, so a new payload struct
            // with a string member named `text` is picked up without a change here. The view
            // points into the payload's own string and dangles once the event is refilled or
            // destroyed.
            if constexpr (requires { std::string_view(p.text); })
                return std::string_view(p.text);
            else
                return std::nullopt;
        },
        value);
}

void MakeEventBulletFired(GameEvent& e, math::Vec3<float> position, math::Vec3<float> velocity,
                          std::uint64_t id, std::uint32_t owner, std::uint8_t kind, std::uint32_t target,
                          std::uint8_t has_target, float time, float charge) {
    // `target` is stored even when `has_target` is 0, so readers must test the flag before using
    // it.
    FillEvent<EEvent::BulletFired>(e, time, position,
                                   ns_events::bullet_fired_t{.id = id,
                                                             .vector = velocity,
                                                             .owner = owner,
                                                             .kind = kind,
                                                             .charge = charge,
                                                             .target = target,
                                                             .has_target = has_target});
}

// The two ids are neighbouring 64-bit arguments, so the compiler cannot catch a swap: the bullet
// comes first, then the deflection.
void MakeEventBulletSentBack(GameEvent& e, math::Vec3<float> position, math::Vec3<float> velocity,
                             std::uint64_t bullet_id, std::uint64_t slap_id, std::uint32_t owner,
                             float time) {
    FillEvent<EEvent::BulletSentBack>(
        e, time, position,
        ns_events::bullet_sent_back_t{
            .bullet_id = bullet_id, .slap_id = slap_id, .vector = velocity, .owner = owner});
}

void MakeEventLoadScene(GameEvent& e, std::uint64_t scene_index, std::uint8_t flag,
                        std::optional<std::array<std::uint8_t, 16>> placement, float time) {
    FillEvent<EEvent::LoadScene>(
        e, time, kNoEventPosition,
        ns_events::load_scene_t{.scene_index = scene_index, .flag = flag, .placement = placement});
}

void MakeEventMenuClosed(GameEvent& e, EventHistory const& history, float time) {
    // The history is read now, not when the event is pushed, so the matching MenuOpened must
    // already be in it. A menu opened at 12.5 and closed at 15 gives an event at 15 that carries
    // 12.5.
    float const opened = history.LastTime(EEvent::MenuOpened).value_or(0.0f);
    FillEvent<EEvent::MenuClosed>(e, time, kNoEventPosition,
                                  ns_events::menu_closed_t{.menu_opened_time = opened});
}

// Taking the text by value lets a caller move it in. It also keeps the text alive when it was
// copied from `e` itself, whose old payload is destroyed before the new one is built.
void MakeEventPopup(GameEvent& e, std::uint8_t flags, std::uint8_t kind, std::string text, float time) {
    FillEvent<EEvent::PopupOpened>(e, time, kNoEventPosition,
                                   ns_events::popup_t{.flags = flags, .kind = kind, .text = std::move(text)});
}

void MakeEventLiftRide(GameEvent& e, std::uint64_t lift_id, std::uint64_t value, float time,
                       std::array<float, 6> const& values) {
    // LiftRideEnded carries the same payload struct, so `keep_position`, which concerns the end of
    // a ride, is simply false here.
    FillEvent<EEvent::LiftRideStarted>(
        e, time, kNoEventPosition,
        ns_events::lift_ride_t{.lift_id = lift_id, .values = values, .keep_position = false, .value = value});
}

void MakeEventChallengeGateMissed(GameEvent& e, std::uint32_t challenge, std::uint32_t gate, float time,
                                  float play_time) {
    // Missed and passed gates share the ChallengeStep type, so readers must look at `kind`. A miss
    // has no split to compare with, hence the empty reference time.
    FillEvent<EEvent::ChallengeStep>(
        e, time, kNoEventPosition,
        ns_events::challenge_step_t{.challenge = challenge,
                                    .gate = gate,
                                    .play_time = play_time,
                                    .reference_time = std::nullopt,
                                    .kind = ns_events::challenge_step_t::kMissed});
}

void MakeEventChallengeStep(GameEvent& e, std::uint32_t challenge, float time) {
    // Gate 0, play time 0 and kind kPassed all come from the struct's default member values;
    // changing those defaults would change this event.
    FillEvent<EEvent::ChallengeStep>(e, time, kNoEventPosition,
                                     ns_events::challenge_step_t{.challenge = challenge});
}

void MakeEventChallengeStarted(GameEvent& e, std::uint32_t challenge, std::uint32_t mode,
                               std::uint64_t run_id, std::uint32_t participant_id, float time,
                               math::Vec3<float> position, std::array<float, 3> const& velocity) {
    // The start velocity ends up in the field named `values`, while the position goes to the event
    // itself.
    FillEvent<EEvent::ChallengeStarted>(e, time, position,
                                        ns_events::challenge_started_t{.challenge = challenge,
                                                                       .values = velocity,
                                                                       .mode = mode,
                                                                       .run_id = run_id,
                                                                       .participant_id = participant_id});
}

void MakeEventChallengeEnded(GameEvent& e, std::uint32_t challenge, std::uint32_t mode, std::uint8_t reason,
                             std::uint64_t run_id, float time, math::Vec3<float> position) {
    // Once pushed, this closes the challenge for ActiveChallengePayload by its type and time
    // alone; the run id is not compared there.
    FillEvent<EEvent::ChallengeEnded>(
        e, time, position,
        ns_events::challenge_ended_t{
            .challenge = challenge, .mode = mode, .reason = reason, .run_id = run_id});
}

void MakeEventReplayStarted(GameEvent& e, std::string text, std::uint32_t challenge, std::uint8_t ghost_list,
                            float time) {
    // ActiveReplay reports this selection until a ReplayEnded with the same or a later time is in
    // the history.
    FillEvent<EEvent::ReplayStarted>(
        e, time, kNoEventPosition,
        ns_events::minimap_selection_t{
            .text = std::move(text), .challenge = challenge, .ghost_list = ghost_list});
}

void MakeEventWarp(GameEvent& e, std::optional<math::Vec3<float>> velocity, std::uint32_t value, float time,
                   float target_x, float target_y, float heading_x, float heading_y) {
    // The target travels only in the payload and the event position stays unset, so code that
    // looks up events by position will not find the destination there.
    FillEvent<EEvent::Warp>(e, time, kNoEventPosition,
                            ns_events::warp_t{.target_x = target_x,
                                              .target_y = target_y,
                                              .heading_x = heading_x,
                                              .heading_y = heading_y,
                                              .velocity = velocity,
                                              .value = value});
}

// `participant_id` comes before `run_id` here, the reverse of MakeEventChallengeStarted. Both are
// 64-bit, so swapped arguments compile, and DuelCountdownTime would then look up the wrong run.
void MakeEventParticipant(GameEvent& e, std::uint32_t challenge, std::uint32_t mode,
                          std::uint64_t participant_id, std::uint64_t run_id, float time,
                          math::Vec3<float> position) {
    FillEvent<EEvent::Participant>(
        e, time, position,
        ns_events::participant_t{
            .challenge = challenge, .mode = mode, .participant_id = participant_id, .run_id = run_id});
}

void MakeEventObstaclePlaced(GameEvent& e, std::uint64_t id, std::uint8_t kind, std::uint32_t owner,
                             float time, std::array<float, 6> const& values) {
    // For values {10, 20, 3, 0, 1, 0.5} the event position is (10, 20, 3); the direction (0, 1)
    // and charge 0.5 are in the payload only.
    FillEvent<EEvent::ObstaclePlaced>(
        e, time, math::Vec3<float>{values[0], values[1], values[2]},
        ns_events::obstacle_t{.values = values, .id = id, .kind = kind, .owner = owner});
}

void MakeEventPoleSwingAnnounced(GameEvent& e, std::uint32_t sender, std::uint32_t swing_id,
                                 std::uint8_t value, float time, math::Vec3<float> position,
                                 math::Vec3<float> swing_position) {
    // Two positions are kept: `position` on the event and `swing_position` in the payload. They
    // are separate arguments and may differ.
    FillEvent<EEvent::PoleSwingAnnounced>(
        e, time, position,
        ns_events::pole_swing_t{
            .sender = sender, .swing_id = swing_id, .position = swing_position, .value = value});
}

void MakeEventPlayerSlapped(GameEvent& e, std::uint32_t swing_id, std::uint32_t slap_id, std::uint32_t sender,
                            std::uint32_t target_client, float time, math::Vec3<float> position) {
    // The one position is written to both the event and the payload, so the two agree when the
    // event is built.
    FillEvent<EEvent::PlayerSlapped>(e, time, position,
                                     ns_events::player_slapped_t{.swing_id = swing_id,
                                                                 .slap_id = slap_id,
                                                                 .position = position,
                                                                 .sender = sender,
                                                                 .target_client = target_client});
}

float LandingStrength(GameEvent const& landed) {
    auto const* bytes = landed.PayloadIf<EEvent::Landed>();
    if (bytes == nullptr)
        return 0.0f;
    float strength = 0.0f;
    // The payload is 8 raw bytes, so the float at offset 4 fills bytes 4 to 7 exactly. A byte
    // array has no float alignment guarantee, which is why the value is copied out and not read
    // through a cast pointer.
    std::memcpy(&strength, bytes->bytes.data() + 4, sizeof strength);
    // NaN and infinities become 0, but finite values are not clamped: a stored 1.5 comes back as
    // 1.5.
    return std::isfinite(strength) ? strength : 0.0f;
}

}  // namespace game
