#pragma once
// The general handler "flowhandler": measures flow runs, stretches of fast, uninterrupted riding. A run
// starts above 70 km/h on the ground (5 s after the last one ended) and ends below 70 km/h on the ground,
// at a rewind or when the rider stops roaming freely. During a run the flow rate (0..1) follows what the
// rider does: a landed trick lifts it towards 1, steering towards 0.6, flying or sliding a rail towards
// 0.7, gliding lets it sink to 0.1. The score grows by rate x 100 per second, the distance with the
// ground covered. A finished run is offered to the mountain's flow records; the HUD shows the score, the
// distance and the flowometer bar. Everything is off unless the player owns the flowometer and has
// switched it on (preference "flowometer_visible"), and in a multiplayer room.
//
// Worker thread (the game update and the render-data job).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace game {

// A flow rate from `threshold` on (0..1) shows in `colour` (RGBA, 0..1), up to the next step's threshold.
struct flow_colour_step_t {
    float threshold = 0.0f;
    math::Vec4<float> colour;
};

// When the rate's influences began and the rate at that moment (game seconds).
struct flow_anchors_t {
    std::optional<float> trick_time;  // the newest registered trick with a positive value
    float trick_value = 0.0f;
    float steer_start[2] = {0.0f, 0.0f};
    float steer_rate[2] = {0.0f, 0.0f};
    float air_rate = 0.0f;   // at the newest take-off
    float rail_rate = 0.0f;  // at the newest rail contact
    float glide_start = 0.0f;
    float glide_rate = 0.0f;
};
// What the rider does in this update.
struct flow_activity_t {
    bool steer[2] = {false, false};  // steering with control 0 (right) and 1 (left)
    std::optional<float> airborne_since;  // the newest take-off, while in the air
    std::optional<float> rail_since;      // the newest rail contact, while on it
};
// The new rate: the first rule that applies, each a clamped linear remap from the rate at its start.
float FlowRate(flow_anchors_t const& anchors, flow_activity_t const& activity, float now);

// A run starts: more than 5 s after the last one ended, above 70 km/h, on the ground.
bool FlowRunStarts(float now, float last_end, float speed_kmh, bool in_air);
// A running run ends: at a rewind; below 70 km/h on the ground; or when roaming freely stops.
bool FlowRunEnds(bool restarted, float speed_kmh, bool in_air, bool free_roaming);

struct flow_handler_renderdata_t {};

class FlowHandler final : public GeneralHandler<flow_handler_renderdata_t> {
public:
    FlowHandler();
    ~FlowHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    // Ascending by threshold: 0.4 orange, 0.6 yellow, 0.8 green.
    std::span<flow_colour_step_t const> ColourScale() const;

    bool Running() const;
    float Rate() const;
    float Score() const;
    float Distance() const;  // world units

protected:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, flow_handler_renderdata_t& data) override;

private:
    struct ImplFlowHandler;
    std::unique_ptr<ImplFlowHandler> impl_;
};

}  // namespace game
