/*
 * Shows short texts about the current run beside the rider and draws the larger overlays of the
 * HUD. The update reads this frame's events and the event history and adds texts for gates passed,
 * skiers pushed, distance against the record, missing ski passes and skiing uphill. It also works
 * out the next mountain's row, which it leaves in the handler's state for the drawing step. Timers
 * and the uphill watch live in that same state, so they carry over from one update to the next.
 */
#include "game_src/general_handlers/metric_texts_handler.h"

#include <algorithm>
#include <span>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/hud/challenge_hud.h"
#include "game_src/general_handlers/hud/game_over_text.h"
#include "game_src/general_handlers/hud/hud_notices.h"
#include "game_src/general_handlers/hud/multiplayer_results.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using enum EEvent;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using ns_game_texts::Translate;

constexpr float kDistanceFirstAfter = 2.0f;  // s after the start
constexpr float kDistanceEvery = 4.0f;       // s between comparisons
constexpr float kPushRecent = 0.8f;          // s a skate push keeps the uphill watch going
constexpr float kUphillAfter = 3.0f;         // s of watching before the notice
constexpr float kUphillRise = 2.0f;          // world units above the watch's start
constexpr float kUphillRepeat = 0.8f;        // s between notices

struct colours_t {
    V3 completed;
    V3 positive;
    V3 neutral;
    V3 negative;
};

// The colours are read on the first call and kept for the rest of the run, so a later change of
// the values has no effect until a restart.
colours_t const& Colours() {
    static colours_t const c{
        .completed = misc::live_file::get_vec3("challenge_hud.color_completed", {0.0f, 0.0f, 0.0f}),
        .positive = misc::live_file::get_vec3("challenge_hud.color_positive", {0.0f, 0.0f, 0.0f}),
        .neutral = misc::live_file::get_vec3("challenge_hud.color_neutral", {0.0f, 0.0f, 0.0f}),
        .negative = misc::live_file::get_vec3("challenge_hud.color_negative", {0.0f, 0.0f, 0.0f}),
    };
    return c;
}

// Where the texts beside the rider go with the camera behind the rider or not.
struct placement_t {
    int line = 0;
    V2 offset;
    V2 end_offset;
};

// A preference that was never stored counts as 1. Only 0 gives the plain placement, with no line
// shift and no offsets.
placement_t Placement(SessionInfo const& info) {
    if (info.context_.preferences_.GetUInt("perspective", 1) == 0)
        return {};
    return {.line = -1, .offset = {0.1f, 0.0f}, .end_offset = {0.0f, -0.05f}};
}

void Say(SessionInfo const& info, SessionMutator& mutator, std::u32string text, V3 colour,
         placement_t const& at, float scale = 0.8f, int duration_ms = 1000) {
    ns_game_texts::AddWorldText(info, mutator, std::move(text), duration_ms, at.line, {}, colour, scale,
                                at.offset, at.end_offset);
}

// Decimal digits are plain ASCII, so widening each char gives the right UTF-32 text.
std::u32string Number(std::size_t n) {
    std::string const s = std::to_string(n);
    return {s.begin(), s.end()};
}

void GateTexts(SessionInfo const& info, SessionMutator& mutator, ChallengeInfo const& c, std::uint32_t index,
               placement_t const& at) {
    // Only the newest step of this frame is looked at. Steps that were not passed or belong to
    // another challenge than the running one are ignored.
    auto const* step = info.frame_events_.FindLast<ChallengeStep>();
    if (!step || !step->passed() || step->challenge != index)
        return;
    std::size_t const g = step->gate;
    std::size_t const n = c.gates_.size();
    if (c.is_trial_ != 0) {
        // Gates count from 0. With 5 gates, passing gate 1 shows "2 / 5" and gate 3 shows "4 / 5",
        // while the first and the last show nothing.
        if (g != 0 && g + 1 != n)
            Say(info, mutator, Number(g + 1) + U" / " + Number(n), Colours().completed, at);
        return;
    }
    if (g == 0)
        return;
    // With a reference of 42.0 s, a play time of 41.5 s gives -0.5 in the positive colour. A tie
    // counts as positive too. Without a reference the plain time is shown in white.
    if (step->reference_time) {
        float const diff = step->play_time - *step->reference_time;
        Say(info, mutator, ns_texts::SignedTimeToText(diff),
            diff <= 0.0f ? Colours().positive : Colours().negative, at);
    } else {
        Say(info, mutator, ns_texts::TimeToText(step->play_time, 2, false), {1.0f, 1.0f, 1.0f}, at);
    }
}

void PushText(SessionInfo const& info, SessionMutator& mutator, ChallengeInfo const& c,
              placement_t const& at) {
    auto const* push = info.frame_events_.FindLast<NpcPushed>();
    if (!push)
        return;
    // The threshold of the next medal level.
    SceneAchievements const& a = info.CurrentSceneAchievementsEntry();
    ChallengeResultsSummary const results = a.GetChallengeResults(c, true);
    float threshold = 0.0f;
    if (!results.goal_.thresholds.empty()) {
        // The level serves as the index of the next threshold: level 1 picks the second entry. At
        // the top level the index is held at the last entry, and without a best result it is 0. An
        // empty list leaves the threshold at 0.
        int const level = results.best_ ? GetChallengeMedalLevel(results.goal_, results.best_->result_) : 0;
        threshold = results.goal_.thresholds[std::min<std::size_t>(static_cast<std::size_t>(level),
                                                                   results.goal_.thresholds.size() - 1)];
    }
    // The goal is built only for its list of targets; pushing a skier outside that list shows
    // nothing.
    ChallengeGoal const goal = MakeChallengeGoal(c.param_, threshold);
    if (std::find(goal.targets.begin(), goal.targets.end(), push->id) == goal.targets.end())
        return;
    // Takes the sideways offset but leaves the line and end offset at zero, so this text is placed
    // differently from the gate and distance texts.
    Say(info, mutator, Translate("Pow!"), Colours().completed, {.line = 0, .offset = at.offset});
}

}  // namespace

template class GeneralHandler<metric_texts_renderdata_t>;

Handler_MetricTexts::Handler_MetricTexts()
    : GeneralHandler("metrics_texts"), state_(std::make_unique<MetricTextsState>()) {}

Handler_MetricTexts::~Handler_MetricTexts() = default;

// The uphill watch comes last because it leaves the function early in most states. A text added
// below it would be skipped whenever the player is not pushing uphill.
void Handler_MetricTexts::impl_update(SessionInfo const& info, SessionMutator& mutator,
                                      kestel::input_state const&, inputhandled_t&) {
    MetricTextsState& s = *state_;
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    placement_t const at = Placement(info);
    bool const room = InMultiplayerRoom(info);

    std::optional<popup_notice_t> const notice = NewestPopupNotice(h);
    // Worked out anew in each update, so the row goes away as soon as the popup closes or a newer
    // notice of another kind replaces it.
    s.next_mountain = notice && notice->kind == ns_popup::kSkiPasses && !notice->closed
                          ? NextMountainRow(info, mutator.minimap_database_)
                          : std::nullopt;

    auto const* run = h.ActiveChallengePayload();
    ChallengeInfo const* c = nullptr;
    // The pointer is set only when the index fits the scene's list, so the challenge texts are
    // skipped when no scene is loaded or the index is out of range.
    if (run && info.scene_info_ && run->challenge < info.scene_info_->challenges_.size())
        c = &info.scene_info_->challenges_[run->challenge];
    if (c) {
        // Relies on the history still holding the start event of a challenge that is active.
        GameEvent const& start = *h.Newest(ChallengeStarted);
        if (c->kind_ == 1 && !room)
            GateTexts(info, mutator, *c, run->challenge, at);
        if (c->kind_ == 5 && c->is_trial_ != 0)
            PushText(info, mutator, *c, at);
        // After a start at 100 s the first comparison comes just past 102 s and the next just past
        // 106 s. The time of the last comparison is not reset between challenges, so one made
        // shortly before the start delays the first.
        if (c->kind_ == 4 && !room && now - start.time > kDistanceFirstAfter &&
            now - s.last_distance_compare_time > kDistanceEvery) {
            // Stamped before the record is looked up, so a run without a record also waits four
            // seconds before it asks again.
            s.last_distance_compare_time = now;
            // The record is asked for the distance reached after the same amount of play time, not
            // clock time, so both runs are compared at the same point.
            float const played = h.PlayTimeBetween(start.time, now);
            if (auto const record =
                    info.CurrentSceneAchievementsEntry().SecondsToDistanceAt(c->name_, played)) {
                V3 const p = PlayerCenter(info);
                // Straight-line distance from the start, without height. At 120 m against a record
                // of 112.5 m the text gives +7.5 in the positive colour.
                float const d = math::length(V2{p.x - start.position.x, p.y - start.position.y}) - *record;
                Say(info, mutator, ns_texts::SignedMetersToText(d) + Translate("m"),
                    d >= 0.0f ? Colours().positive : Colours().negative, at);
            }
        }
    }

    for (EEvent const lacking : {SkiPassesLackingToo, SkiPassesLacking})
        if (info.frame_events_.Contains(lacking))
            Say(info, mutator, Translate("Need more ski passes to unlock!"), {1.0f, 1.0f, 1.0f}, {}, 1.0f,
                3000);

    std::optional<float> const push_age = h.TimeSinceLast(SkatePushOn, now);
    // Any of these ends the watch, so the next push starts again from a new time and height and a
    // lift ride is not taken for climbing.
    if (!push_age || *push_age >= kPushRecent || h.ActiveLiftRidePayload() || h.CrashTimeIfActive()) {
        s.uphill_tracking = false;
        return;
    }
    float const height = PlayerCenter(info).z;
    if (!s.uphill_tracking) {
        s.uphill_tracking = true;
        s.uphill_start_time = now;
        s.uphill_start_height = height;
        return;
    }
    // A watch begun at 50 s and height 100 gives its notice once the time is past 53 s and the
    // height above 102. The start values stay, so the notice repeats every 0.8 s while this holds.
    // A running challenge silences it without ending the watch.
    if (now - s.uphill_start_time > kUphillAfter && height > s.uphill_start_height + kUphillRise && !run &&
        now - s.uphill_notice_time > kUphillRepeat) {
        s.uphill_notice_time = now;
        ns_game_texts::AddUpperLeftText(info, mutator, Translate("You are going upwards"), 1000);
    }
}

void Handler_MetricTexts::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                           metric_texts_renderdata_t&) {
    // The row comes from the state because finding it needs the minimap database, which the update
    // reaches through its mutator and this method is not given.
    DrawHudNotices(info, frame, state_->next_mountain);
    DrawMultiplayerResults(info, frame);
    DrawChallengeHud(info, frame);
    DrawGameOverText(info, frame);
}

}  // namespace game
