#include "game_src/events/game_event.h"

#include <utility>

#include "game_src/events/event_history.h"

namespace game {

void MakeEvent70(GameEvent& e, math::Vec3<float> position, math::Vec3<float> vector, std::uint64_t id,
                 std::uint32_t value0, std::uint8_t value1, std::uint32_t value3, std::uint8_t value3_flag,
                 float time, float value2) {
    FillEvent<EEvent::BulletFired>(e, time, position,
                                   ns_events::bullet_fired_t{.id = id,
                                                             .vector = vector,
                                                             .value0 = value0,
                                                             .value1 = value1,
                                                             .value2 = value2,
                                                             .value3 = value3,
                                                             .value3_flag = value3_flag});
}

void MakeEvent71(GameEvent& e, math::Vec3<float> position, math::Vec3<float> vector, std::uint64_t value0,
                 std::uint64_t value1, std::uint32_t value2, float time) {
    FillEvent<EEvent::BulletSentBack>(
        e, time, position,
        ns_events::bullet_sent_back_t{
            .value0 = value0, .value1 = value1, .vector = vector, .value2 = value2});
}

void MakeEventLoadScene(GameEvent& e, std::uint64_t scene_index, std::uint8_t flag,
                        std::optional<std::array<std::uint8_t, 16>> placement, float time) {
    FillEvent<EEvent::LoadScene>(
        e, time, kNoEventPosition,
        ns_events::load_scene_t{.scene_index = scene_index, .flag = flag, .placement = placement});
}

void MakeEventMenuClosed(GameEvent& e, EventHistory const& history, float time) {
    float const opened = history.LastTime(EEvent::MenuOpened).value_or(0.0f);
    FillEvent<EEvent::MenuClosed>(e, time, kNoEventPosition,
                                  ns_events::menu_closed_t{.menu_opened_time = opened});
}

void MakeEventPopup(GameEvent& e, std::uint8_t flags, std::uint8_t kind, std::string text, float time) {
    FillEvent<EEvent::PopupOpened>(e, time, kNoEventPosition,
                                   ns_events::popup_t{.flags = flags, .kind = kind, .text = std::move(text)});
}

void MakeEventLiftRide(GameEvent& e, std::uint64_t lift_id, std::uint64_t value, float time,
                       std::array<float, 6> const& values) {
    FillEvent<EEvent::LiftRideStarted>(
        e, time, kNoEventPosition,
        ns_events::lift_ride_t{.lift_id = lift_id, .values = values, .keep_position = false, .value = value});
}

void MakeEvent42WithValue(GameEvent& e, std::uint32_t value0, std::uint32_t value1, float time,
                          float value2) {
    FillEvent<EEvent::ChallengeStep>(
        e, time, kNoEventPosition,
        ns_events::challenge_step_t{
            .value0 = value0, .value1 = value1, .value2 = value2, .value3 = std::nullopt, .kind = 1});
}

void MakeEvent42(GameEvent& e, std::uint32_t value0, float time) {
    FillEvent<EEvent::ChallengeStep>(e, time, kNoEventPosition,
                                     ns_events::challenge_step_t{.value0 = value0});
}

void MakeEventChallengeStarted(GameEvent& e, std::uint32_t challenge, std::uint32_t value0,
                               std::uint64_t value1, std::uint32_t value2, float time,
                               math::Vec3<float> position, std::array<float, 3> const& values) {
    FillEvent<EEvent::ChallengeStarted>(
        e, time, position,
        ns_events::challenge_started_t{
            .challenge = challenge, .values = values, .value0 = value0, .value1 = value1, .value2 = value2});
}

void MakeEventChallengeEnded(GameEvent& e, std::uint32_t value0, std::uint32_t value1, std::uint8_t value2,
                             std::uint64_t value3, float time, math::Vec3<float> position) {
    FillEvent<EEvent::ChallengeEnded>(
        e, time, position,
        ns_events::challenge_ended_t{.value0 = value0, .value1 = value1, .value2 = value2, .value3 = value3});
}

void MakeEvent23(GameEvent& e, std::string text, std::uint32_t value, std::uint8_t value2, float time) {
    FillEvent<EEvent::ReplayStarted>(
        e, time, kNoEventPosition,
        ns_events::minimap_selection_t{.text = std::move(text), .value = value, .value2 = value2});
}

void MakeEventWarp(GameEvent& e, std::optional<math::Vec3<float>> velocity, std::uint32_t value, float time,
                   float target_x, float target_y, float heading_x, float heading_y) {
    FillEvent<EEvent::Warp>(e, time, kNoEventPosition,
                            ns_events::warp_t{.target_x = target_x,
                                              .target_y = target_y,
                                              .heading_x = heading_x,
                                              .heading_y = heading_y,
                                              .velocity = velocity,
                                              .value = value});
}

void MakeEvent45(GameEvent& e, std::uint32_t value0, std::uint32_t value1, std::uint64_t participant_id,
                 std::uint32_t value2, float time, math::Vec3<float> position) {
    FillEvent<EEvent::Participant>(
        e, time, position,
        ns_events::participant_t{
            .value0 = value0, .value1 = value1, .participant_id = participant_id, .value2 = value2});
}

void MakeEvent69(GameEvent& e, std::uint64_t value0, std::uint8_t value1, std::uint32_t value2, float time,
                 std::array<float, 6> const& values) {
    FillEvent<EEvent::ObstaclePlaced>(
        e, time, math::Vec3<float>{values[0], values[1], values[2]},
        ns_events::obstacle_t{.values = values, .value0 = value0, .value1 = value1, .value2 = value2});
}

void MakeEvent66(GameEvent& e, std::uint32_t sender, std::uint32_t swing_id, std::uint8_t value, float time,
                 math::Vec3<float> position, math::Vec3<float> swing_position) {
    FillEvent<EEvent::PoleSwingAnnounced>(
        e, time, position,
        ns_events::pole_swing_t{
            .sender = sender, .swing_id = swing_id, .position = swing_position, .value = value});
}

void MakeEvent67(GameEvent& e, std::uint32_t swing_id, std::uint32_t slap_id, std::uint32_t sender,
                 std::uint32_t target_client, float time, math::Vec3<float> position) {
    FillEvent<EEvent::PlayerSlapped>(e, time, position,
                                     ns_events::player_slapped_t{.swing_id = swing_id,
                                                                 .slap_id = slap_id,
                                                                 .position = position,
                                                                 .sender = sender,
                                                                 .target_client = target_client});
}

}  // namespace game
