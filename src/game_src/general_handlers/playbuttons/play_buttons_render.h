#pragma once
// The play buttons' sprites and texts in the frame's 2D layers: the steering markers, every button of
// the list (with its controller glyph while a controller is in use), the lift-ride prompt with its
// rounded box and the sport question. The white markers and buttons cast dark shadows, so they read
// on snow.
//
// Worker thread, in the render-data job after the same frame's update.

#include <optional>
#include <string_view>

#include "game_src/events/weapon_trigger_state.h"
#include "math_src/vec.h"

namespace game {

struct FrameInfoMutator;
struct PlayButtonsState;
struct SessionInfo;

void DrawPlayButtons(SessionInfo const& info, FrameInfoMutator& frame, PlayButtonsState const& state);

// The glyph drawn under a button with this texture while a controller is in use; none for buttons
// that no controller key reaches.
std::optional<std::string_view> ControllerGlyphFor(std::string_view button_texture);

// The fade factor of the steering markers by the number of sessions started: 1 at 0, 0.4 from 5 on.
float MarkerStartsAlpha(unsigned num_session_starts);

// How the two weapon buttons look: below the energy of a shot (3) both shrink with the energy in the
// no-energy colour; above it a charging button grows from 1.05 to 1.3 of `size` and blends from the
// min-power to the max-power colour as its hold eases in over 1 s (both together when both are
// held), an idle one keeps `size` in the has-energy colour.
struct weapon_colours_t {
    math::Vec4<float> no_energy;
    math::Vec4<float> has_energy;
    math::Vec4<float> min_power;
    math::Vec4<float> max_power;
};
struct weapon_button_look_t {
    bool active = false;  // charging: it spins
    float size = 0.0f;    // of the screen height
    math::Vec4<float> colour;
};
struct weapon_button_looks_t {
    weapon_button_look_t left;
    weapon_button_look_t right;
};
weapon_button_looks_t WeaponButtonLooks(WeaponTriggerState const& trigger, float now, float size,
                                        weapon_colours_t const& colours);

// Energy pip `pip` (1 to 3, each one shot of 3 energy): its size as a share of the pip square, its
// alpha factor, and whether it spins (a shot charges while the energy lies in its range).
struct energy_pip_t {
    float scale = 0.0f;
    float alpha_factor = 1.0f;
    bool spinning = false;
};
energy_pip_t EnergyPip(WeaponTriggerState const& trigger, float now, int pip);

}  // namespace game
