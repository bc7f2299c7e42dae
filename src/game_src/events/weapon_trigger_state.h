#pragma once
// The weapons' two-button trigger, kept in the session state: the weapons handler and the play
// buttons read and advance it every frame. Worker thread, like the rest of the session state.

#include <optional>

namespace game {

struct WeaponTriggerState {
    float charge = 0.0f;  // in [0, 9] after every update; a shot spends 3
    // Game seconds at which a button was pressed and not yet consumed.
    std::optional<float> press_a;
    std::optional<float> press_b;
};

}  // namespace game
