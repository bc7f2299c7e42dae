/*
 * Turns the frame's push and landing events into XP added to the saved game, and lets the shown
 * value follow the saved total. The update reads the total first, then moves the shown value, then
 * awards, so a gain reaches the shown value in a later update at the earliest. The scoring
 * functions keep no state; the handler's list of push times carries a combo from one update to the
 * next.
 */
#include "game_src/general_handlers/xp_handler.h"

#include <algorithm>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/tricks/trick_score.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"

namespace game {
namespace {

using enum EEvent;

constexpr float kComboWindow = 0.5f;  // s per rank of an earlier push

// The trick landed by this update's TrickSequenceClosed: from the newest take-off to the landing.
std::uint32_t LandedTrickXP(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    GameEvent const* opened = h.Newest(TrickSequenceOpened);
    if (!opened)
        return 0;
    trick_sequences_t tricks;
    EventHistory::TimedScoreWindows(tricks, h, info.GetPlayerSport(), false, opened->time,
                                    GetPlayerCenterPosition(info.players_[0]), info.time_);
    if (tricks.empty())
        return 0;
    // Only the last entry found since the take-off is scored, so one landing pays once.
    trick_score_t const score = trick_score::score_records(tricks.back());
    return TrickXP(score.points, score.multiplier);
}

}  // namespace

std::uint32_t PushCombo(std::span<float const> push_times, float now) {
    std::uint32_t combo = 1;
    std::size_t const n = std::min(push_times.size(), XPHandler::kComboPushes);
    // Each rank is tested by itself, so a miss does not end the count: ages of 0.7 and 0.8 s fail
    // 0.5 but pass 1.0, giving a combo of 2.
    for (std::size_t rank = 1; rank <= n; ++rank)
        if (now - push_times[push_times.size() - rank] < kComboWindow * static_cast<float>(rank))
            ++combo;
    return combo;
}

std::uint32_t PushXP(std::uint32_t sub_type) {
    if (sub_type == to_index(EGameItemSub::NPC_AnimatedBear0) || sub_type == to_index(EGameItemSub::NPC_AnimatedWolf0))
        return 300;
    if (sub_type == to_index(EGameItemSub::NPC_AnimatedFox0))
        return 100;
    return 50;
}

std::uint32_t TrickXP(float points, float multiplier) {
    // 120.5 points at 1.5 give 180.75, hence 181. A NaN score passes through std::max and becomes
    // 0 below.
    double const value = std::ceil(double{std::max(points, 0.0f)} * double{std::max(multiplier, 1.0f)});
    // A corrupt score must not wrap; the saved game caps a single gain far below this anyway.
    return std::isfinite(value) ? static_cast<std::uint32_t>(std::min(value, 4.0e9)) : 0u;
}

template class GeneralHandler<xp_handler_renderdata_t>;

XPHandler::XPHandler() : GeneralHandler("xp_handler") {}

void XPHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                            inputhandled_t&) {
    total_ = info.context_.saved_game_.GetPrefUInt("xp_total").value_or(0);
    if (!info.event_history_.IsFreeRoaming()) {
        shown_ = total_;
        return;
    }
    float const now = info.time_;
    if (shown_ < total_) {
        // The min stops the climb at the total: from 0 towards 500 it shows 203, 406, 500.
        shown_ = std::min(shown_ + kShownStep, total_);
        last_step_time_ = now;
    }
    if (auto const* pushed = info.frame_events_.FindLast<NpcPushed>()) {
        // The combo is taken before this push is stored; otherwise the push, at age 0, would count
        // itself.
        std::uint32_t const combo = PushCombo(push_times_, now);
        push_times_.push_back(now);
        if (push_times_.size() > kComboPushes)
            push_times_.erase(push_times_.begin(), push_times_.end() - kComboPushes);
        mutator.saved_game_.AddXP(combo * PushXP(pushed->value));
    }
    if (info.frame_events_.Contains(TrickSequenceClosed))
        if (std::uint32_t const xp = LandedTrickXP(info); xp > 0)
            mutator.saved_game_.AddXP(xp);
}

}  // namespace game
