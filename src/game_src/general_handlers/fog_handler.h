#pragma once
// The general handler "foghandler": where the distance fog should be in the current situation, and
// the session's fog record (SessionState::fog_) moved a step towards it every update. The
// post-processing draws the fog from a copy of that record.
//
// Situations, the first that holds wins:
//   1. just loaded (a scene load this update, or under 2 s since loading finished): the
//      environment's fog around the eye at the far planes, at once;
//   2. the telescope: the environment's fog, closing in from 0.6 of the normal start;
//   3. a hidden-track challenge: black fog ahead of the rider ("fogchallenge.range_");
//   4. the multiplayer start countdown: dark fog around the rider, its distances running along the
//      line through "foghandler.challenge_countdown.r0" / ".r1" (values at 0 s and 3 s);
//   5. normal play (no popup, no menu page): the environment's fog at the far planes;
//   6. a popup or a menu page over the game: dark fog ("fogdark.color_", "fogdark.range_") halfway
//      between the rider and the eye.
// A lift ride eases four times as fast; a warp or a challenge start snaps the fog to its target.
//
// impl_update: worker thread.

#include <optional>

#include "game_src/environment/fog_state.h"
#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace game {

// What the fog's target depends on, gathered from the session.
struct fog_situation_t {
    math::Vec3<float> env_colour;  // the environment's fog colour (EnvironmentFogColour, season_env.h)
    math::Vec3<float> eye;
    math::Vec3<float> player;  // the rider's centre
    float far_plane = 0.0f;    // metres
    bool perspective = true;   // the "perspective" preference is not 0
    bool loading = false;
    bool telescope = false;
    // On a hidden-track challenge: the ground point ahead of the rider the fog is centred on.
    std::optional<math::Vec3<float>> hidden_track_ahead;
    std::optional<float> countdown;  // seconds into the multiplayer start countdown
    bool popup = false;
    bool menu_page = false;  // the game menu is open on a page other than the title and the map
    bool lift_ride = false;
};

// The configured fog of the situations that do not follow the environment.
struct fog_config_t {
    math::Vec2<float> dark_range;       // "fogdark.range_"
    math::Vec3<float> dark_colour;      // "fogdark.color_"
    math::Vec2<float> challenge_range;  // "fogchallenge.range_"
    math::Vec2<float> countdown_start;  // "foghandler.challenge_countdown.r0": start distance at 0 s, 3 s
    math::Vec2<float> countdown_end;    // "foghandler.challenge_countdown.r1": end distance at 0 s, 3 s
};

struct fog_target_t {
    FogState fog;
    float rate = 0.0f;  // of the way per second
    bool jump = false;  // the record takes the target at once
};

// The normal fog's start and end distances for a far plane: 0.92 and 1.05 of it with the
// perspective preference on, 1.0 and 1.1 with it off.
math::Vec2<float> NormalFogRange(float far_plane, bool perspective);

// The target and rate of the first situation that holds (see above). Pure.
fog_target_t ChooseFogTarget(fog_situation_t const& s, fog_config_t const& config);

// How far one update of `step` seconds moves the record: all the way when the target jumps or
// `snap` (a warp or a challenge start this update), else step x rate, at most 1.
float FogStepFactor(fog_target_t const& target, bool snap, float step);

// Every field of `fog` moved by k of the way to `target`.
void StepFog(FogState& fog, FogState const& target, float k);

// The configuration's values, read once per process (zeros for missing keys).
fog_config_t const& ConfiguredFog();

// The render data of the handler: nothing.
struct dummy_fog_handler_renderdata_t {};

class FogHandler final : public GeneralHandler<dummy_fog_handler_renderdata_t> {
public:
    FogHandler();
    ~FogHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                     inputhandled_t&) override;

    // Uses `config` instead of the configuration's values.
    void SetConfig(fog_config_t const& config);

private:
    std::optional<fog_config_t> config_;
};

}  // namespace game
