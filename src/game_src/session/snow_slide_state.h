#pragma once
// The session's snow slide: set off when the rider enters a snow-slide trigger during a challenge,
// eased towards the newest trigger's report by the "snowslide" handler and read by the player step
// (its push), the non-player characters (their push) and the ground renderer (the drift of the ski
// marks). A slide ends 120 s after it started or when the challenge or the run is reset.
//
// What a reader takes:
//   - the push on a rider or a character: `speed` (m/s; also the length of the slide vector) times
//     `amount` (the intensity, 0 without a slide), along (cos heading, sin heading);
//   - the ski marks: `drift_offset` (metres, (0, 0) without a slide), by which the snow has moved.
//
// Worker thread (the handler and the world update); the frame copies the drift offset.

#include <array>
#include <cstdint>
#include <vector>

#include "math_src/vec.h"

namespace game {

struct SnowSlideState {
    float start_time = 0.0f;     // game seconds
    std::uint8_t active = 0;     // 1 while a slide runs
    float speed = 0.0f;          // m/s, eased
    float heading = 0.0f;        // radians, eased the short way round
    float target_speed = 0.0f;   // of the newest report
    float target_heading = 0.0f;
    float amount = 0.0f;         // the intensity, eased towards target_amount
    float target_amount = 0.0f;  // the report's amount when above 1, else 0
    math::Vec2<float> drift_offset{0.0f, 0.0f};  // metres
    std::vector<std::uint32_t> ids;  // the trigger ids of the reports, in arrival order

    // The push handed to the player step and the characters: speed x amount, in m/s.
    float PushSpeed() const { return speed * amount; }
    bool HasFired(std::uint32_t trigger_id) const;
};

// The report a snow-slide trigger raises (the 16 bytes of its event): the slide's speed and
// heading, its amount and the trigger's id.
struct snow_slide_report_t {
    float speed = 0.0f;
    float heading = 0.0f;
    float amount = 0.0f;
    std::uint32_t id = 0;
    friend bool operator==(snow_slide_report_t const&, snow_slide_report_t const&) = default;
};

std::array<std::uint8_t, 16> PackSnowSlideReport(snow_slide_report_t const& report);
snow_slide_report_t UnpackSnowSlideReport(std::array<std::uint8_t, 16> const& bytes);

}  // namespace game
