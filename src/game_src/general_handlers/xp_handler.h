#pragma once
// The general handler "xp_handler": awards experience points (XP) while the rider roams freely and counts
// the shown XP up towards the saved total ("xp_total"). A push of a skier earns 50, a fox 100, a bear or
// a wolf 300, times a combo of one more for each recent push (the newest less than 0.5 s old, the second
// newest less than 1 s, ... the fifth less than 2.5 s); a landed trick earns its value, rounded up. It
// draws nothing itself.
//
//   XP of five skier pushes 0.3 s apart: 50, 100, 150, 200, 250.
//
// Worker thread (the game update).

#include <cstdint>
#include <span>
#include <vector>

#include "game_src/general_handlers/general_handler.h"

namespace game {

// The combo of a push at `now` after the earlier pushes `push_times` (oldest first): 1, plus one for
// each of the newest five whose age is below 0.5 s times its rank (1 for the newest).
std::uint32_t PushCombo(std::span<float const> push_times, float now);
// The XP of pushing an item of this sub-type, before the combo.
std::uint32_t PushXP(std::uint32_t sub_type);
// The XP of a landed trick: max(points, 0) x max(multiplier, 1), rounded up.
std::uint32_t TrickXP(float points, float multiplier);

struct xp_handler_renderdata_t {};

class XPHandler final : public GeneralHandler<xp_handler_renderdata_t> {
public:
    // The combo reads no further back than this many pushes; older ones are dropped.
    static constexpr std::size_t kComboPushes = 5;
    // The shown value climbs by this much per update.
    static constexpr std::uint64_t kShownStep = 203;

    XPHandler();

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    // The value a display shows: counts up towards the total while roaming, equals it otherwise.
    std::uint64_t ShownXP() const { return shown_; }
    std::uint64_t TotalXP() const { return total_; }
    std::span<float const> PushTimes() const { return push_times_; }

private:
    std::vector<float> push_times_;  // game seconds, oldest first; at most kComboPushes
    std::uint64_t shown_ = 0;
    std::uint64_t total_ = 0;
    float last_step_time_ = 0.0f;
};

}  // namespace game
