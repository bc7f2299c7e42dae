#pragma once
// The general handler "trick_event": turns the player's jumps and tricks into what the player sees
// and keeps.
//   - Three HUD line lists: A, a running challenge's trick value; B, the free-ride trick in the air
//     (its points and name); C, the distance, height and drop of the current jump.
//   - Landed tricks with a rotation or a rail are registered in the mountain's trick statistics
//     (times performed, best value, where) and raise TrickRegistered; the best ones claim feature
//     spots (at most five per mountain), which raises FeatureSpotClaimed and shows the top-trick
//     texts. Others show "Best ..." or a milestone count below the rider and play a trick sound.
// The tricks themselves come from the history's trick sequences (TrickSequenceOpened to
// TrickSequenceClosed), scored by trick_score.h and named by trick_names.h.
//
// Worker thread: impl_update in the game update, impl_create_render_data in the render-data job
// (it draws the lists straight into the frame's 2D layers).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace game {

// One HUD line: up to three texts (first the largest), pushed at a game time.
struct trick_line_t {
    float start_time = 0.0f;  // the take-off of the jump it describes
    float push_time = 0.0f;   // game seconds
    std::uint64_t push_frame = 0;
    std::u32string texts[3];
};
using trick_lines_t = std::vector<trick_line_t>;

// Drops lines older than 3 s and, when more than `kMaxTrickLines` remain, the oldest.
inline constexpr std::size_t kMaxTrickLines = 10;
void PruneTrickLines(trick_lines_t& lines, float now);

// A feature spot: a place on the mountain that holds one of its best tricks.
struct feature_spot_t {
    std::string trick;
    math::Vec4<float> spot;  // x, y, z, value
};
// The result of offering a trick of `value` taken off at `at` to the mountain's feature spots.
struct feature_claim_t {
    bool claimed = false;
    std::optional<float> replaced_value;  // the value of the near spot it beat
    math::Vec3<float> position;           // where the new spot is
};
// Claims for values of 1000 or more: the nearest spot within 50 units when it holds less (the new
// spot takes its place when it was the only one near), else, with no spot near, a free place of
// the five or the weakest of them when it holds less. `spots` is changed accordingly.
feature_claim_t ClaimFeatureSpot(std::vector<feature_spot_t>& spots, std::string const& trick, float value,
                                 math::Vec3<float> at);

// The jump statistics text of list C: distance, height above and drop below the take-off
// (metres), or empty.
std::u32string JumpStatisticsText(float distance_m, float height_m, float drop_m);

// The trick sound for a value: "trick_0" below 600 up to "trick_4" from 3000.
char const* TrickSoundName(float value);

struct trickeventhandler_renderdata_t {};

class TrickEventHandler final : public GeneralHandler<trickeventhandler_renderdata_t> {
public:
    TrickEventHandler();
    ~TrickEventHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                     inputhandled_t&) override;
    // The three lists as they stand (tests and the HUD).
    trick_lines_t const& ChallengeLines() const;
    trick_lines_t const& TrickLines() const;
    trick_lines_t const& JumpLines() const;

private:
    // The trick lines into the frame's 2D layers, nothing while the menu is open.
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          trickeventhandler_renderdata_t&) override;

    struct ImplTrickEventHandler;
    std::unique_ptr<ImplTrickEventHandler> impl_;
};

}  // namespace game
