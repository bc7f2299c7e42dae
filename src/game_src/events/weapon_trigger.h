#pragma once
// The rules of the weapons' two-button trigger (its state lives in the session state, see
// weapon_trigger_state.h). A press waits while its button is held; releasing a lone press fires a
// shot of that button; pressing the other button while the first is held turns both into one
// combined shot that fires as soon as either is released.
//
//   auto const [phase, ramp] = game::UpdateWeaponTriggerState(trigger, pressed_a, pressed_b, held_a, held_b,
//   now); if (phase == game::kWeaponShotBoth) ...   // drop an obstacle; phases 1 and 2 throw a snowball
//
// Worker thread, like the session state.

#include <optional>
#include <utility>

#include "game_src/events/weapon_trigger_state.h"

namespace game {

inline constexpr float kWeaponShotCharge = 3.0f;  // charge a shot spends
inline constexpr float kWeaponMaxCharge = 9.0f;   // three shots can be stored

inline constexpr int kWeaponShotNone = 0;
inline constexpr int kWeaponShotA = 1;     // button A (left) released alone
inline constexpr int kWeaponShotB = 2;     // button B (right) released alone
inline constexpr int kWeaponShotBoth = 3;  // both pressed, one of them released

struct FadeTimes {
    // How long the pending presses have been waiting (s, at most 1): the earlier press counts. None
    // while no press is pending.
    static std::optional<float> Evaluate(WeaponTriggerState const& trigger, float now);
};

// Advances the trigger by one update with this frame's buttons: `pressed_*` began this frame,
// `held_*` are down. Returns the shot fired (one of kWeaponShot*) and its ramp: how long its press
// waited, in [0, 1] s. Below one shot's charge nothing is recorded and pending presses are dropped.
// The charge is clamped to [0, kWeaponMaxCharge] afterwards.
std::pair<int, float> UpdateWeaponTriggerState(WeaponTriggerState& trigger, bool pressed_a, bool pressed_b,
                                               bool held_a, bool held_b, float now);

}  // namespace game
