/*
 * Turns button presses into shots: a press is stored as its time, and a later update that finds
 * the button up spends charge and reports how long the press waited. FadeTimes reads the same
 * pending times without changing them.
 */
#include "game_src/events/weapon_trigger.h"

#include <algorithm>

namespace game {

std::optional<float> FadeTimes::Evaluate(WeaponTriggerState const& trigger, float now) {
    std::optional<float> wait;
    if (trigger.press_a)
        wait = std::min(now - *trigger.press_a, 1.0f);
    // The longer wait wins: 0.2 s for A and 0.6 s for B give 0.6.
    if (trigger.press_b)
        wait = std::max(wait.value_or(0.0f), std::min(now - *trigger.press_b, 1.0f));
    return wait;
}

std::pair<int, float> UpdateWeaponTriggerState(WeaponTriggerState& trigger, bool pressed_a, bool pressed_b,
                                               bool held_a, bool held_b, float now) {
    std::pair<int, float> shot{kWeaponShotNone, 0.0f};
    if (trigger.charge < kWeaponShotCharge) {
        trigger.press_a.reset();
        trigger.press_b.reset();
    } else {
        bool const a = trigger.press_a.has_value();
        bool const b = trigger.press_b.has_value();
        // Tested before this frame's presses are stored, so a button pressed and let go within one
        // update fires on the next.
        if (a && b && !(held_a && held_b))
            shot = {kWeaponShotBoth,
                    std::min(std::max(now - *trigger.press_a, now - *trigger.press_b), 1.0f)};
        else if (a && !b && !held_a && !held_b)
            shot = {kWeaponShotA, std::min(now - *trigger.press_a, 1.0f)};
        else if (b && !a && !held_a && !held_b)
            shot = {kWeaponShotB, std::min(now - *trigger.press_b, 1.0f)};

        if (shot.first != kWeaponShotNone) {
            // Both times go with the charge: 7 drops to 4, and another shot needs a new press.
            trigger.charge -= kWeaponShotCharge;
            trigger.press_a.reset();
            trigger.press_b.reset();
        } else {
            if (pressed_a && !trigger.press_a)
                trigger.press_a = now;
            if (pressed_b && !trigger.press_b)
                trigger.press_b = now;
        }
    }
    trigger.charge = std::clamp(trigger.charge, 0.0f, kWeaponMaxCharge);
    return shot;
}

}  // namespace game
