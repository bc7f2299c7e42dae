#pragma once
// The general handler "metrics_texts": the short texts beside the rider during play, and every frame
// the full-screen notices, the challenge HUD and the crash's game-over text, all through the frame's
// 2D layers.
//
// Update (worker thread), texts beside the rider (ns_game_texts::AddWorldText):
//   - a running gate course: the trial's gate count ("3 / 8"), or the timed run's split against the
//     record ("-0:42", in the positive colour when ahead) or its time without one;
//   - a push trial: "Pow!" for a push that counts;
//   - a distance run: every 4 s at most (from 2 s after its start) the distance ahead of or behind
//     the record run at the same time of play;
//   - "Need more ski passes to unlock!" when a locked thing was touched;
//   - at the top left "You are going upwards" when skate pushes carried the rider more than 2 m up
//     in over 3 s, outside challenges, lifts and crashes.
// The gate and distance texts are left out in a multiplayer room. With the camera behind the rider
// (the preference "perspective") they sit one line higher and further right.
//
// Render data (worker thread, inside the render-data job), in this order: the notices of an open
// popup (hud_notices.h), the challenge HUD (challenge_hud.h), the game-over text (game_over_text.h).

#include <memory>
#include <optional>

#include "game_src/general_handlers/general_handler.h"
#include "game_src/general_handlers/hud/hud_notices.h"

namespace game {

struct metric_texts_renderdata_t {};

// What the update carries from frame to frame.
struct MetricTextsState {
    bool uphill_tracking = false;
    float uphill_start_time = 0.0f;    // game s
    float uphill_start_height = 0.0f;  // world units, the rider's centre
    float uphill_notice_time = 0.0f;   // game s of the last notice
    // Game s of the last distance comparison. One handler lives for the whole process, so this
    // spaces the comparisons over every run and scene.
    float last_distance_compare_time = 0.0f;
    // While the ski-pass notice is open: its row for the next mountain (hud_notices.h).
    std::optional<next_mountain_row_t> next_mountain;
};

class Handler_MetricTexts final : public GeneralHandler<metric_texts_renderdata_t> {
public:
    Handler_MetricTexts();
    ~Handler_MetricTexts() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

private:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          metric_texts_renderdata_t&) override;

    std::unique_ptr<MetricTextsState> state_;
};

}  // namespace game
