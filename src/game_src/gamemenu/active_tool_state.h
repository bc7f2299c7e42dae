#pragma once
// The process-wide tool state of the game menu: which tool the player has switched on from the
// inventory page. The HUD reads it to hide what the tool's mode must not show (the new-mountain
// banner is hidden in zen mode).
//
//   game::ActiveToolState::Set(game::ActiveToolState::kZenMode);   // the inventory page
//   if (game::ActiveToolState::Get() == game::ActiveToolState::kZenMode) ...
//
// Any thread: written by the menu's update and read by the render-data job, both on the worker, and
// reset by the loading sequence on the main thread while the worker is idle.

#include <atomic>
#include <cstdint>

namespace game {

class ActiveToolState {
public:
    static constexpr std::uint8_t kNone = 0;
    static constexpr std::uint8_t kMultiplayer = 1;  // the room of the current mountain is joined
    static constexpr std::uint8_t kZenMode = 2;

    static std::uint8_t Get() { return state_.load(std::memory_order_relaxed); }
    static void Set(std::uint8_t state) { state_.store(state, std::memory_order_relaxed); }

private:
    static inline std::atomic<std::uint8_t> state_{kNone};
};

}  // namespace game
