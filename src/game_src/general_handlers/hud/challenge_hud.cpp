/*
 * Turns the running challenge into a few labelled texts and draws them over the frame.
 * ChallengeHudGroups collects the run's times and goal in a hud_run_t, then picks one builder by
 * the challenge's kind and trial flag, and the builder appends hud_group_t entries.
 * DrawChallengeHud looks up the screen points of each entry by its group number and draws label
 * and value there. Counts, scores and pop animations are worked out afresh from the event history
 * on each call, so no run state has to be reset between challenges; only the configured colours
 * and points are kept.
 */
#include "game_src/general_handlers/hud/challenge_hud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/hud/hud_draw.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/general_handlers/tricks/trick_score.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using enum EEvent;
using ns_game_texts::Translate;

// Aspect ratio below which HudPointX moves the points: 4:3 (1.33) falls under it, 16:9 (1.78) does
// not.
constexpr float kNarrowAspect = 1.55f;
constexpr float kTimeRunningOut = 5.0f;  // s left from which the time shows in the negative colour

// Everything the groups are made from, gathered once.
struct hud_run_t {
    // The references are borrowed from the session and its event history, so a hud_run_t must not
    // outlive the ChallengeHudGroups call that builds it.
    SessionInfo const& info;
    ChallengeInfo const& c;
    std::uint32_t index = 0;
    GameEvent const& start;
    float now = 0.0f;
    float played = 0.0f;     // s of play since the start
    float time_left = 0.0f;  // s, never negative
    bool record = false;     // the shown goal is the player's best, not a medal threshold
    float goal = 0.0f;       // the record or the target
};

// The unit is a translation key, so it may read differently in another language.
std::u32string WithUnit(std::u32string value, char const* unit) {
    return value + Translate(unit);
}

std::u32string RecordOrTarget(hud_run_t const& r) {
    return Translate(r.record ? "Record" : "Target");
}

hud_group_t TimeLeftGroup(hud_run_t const& r, unsigned decimals, bool unit) {
    std::u32string text = ns_texts::TimeToText(r.time_left, decimals, false);
    if (unit)
        text = WithUnit(std::move(text), "s");
    // The comparison is strict: exactly 5 s left is still neutral, 4.9 s is negative. A challenge
    // without a time limit has time_left 0 and so would show as negative.
    return {.group = 2,
            .label = Translate("Time"),
            .value = std::move(text),
            .style = r.time_left < kTimeRunningOut ? EHudStyle::Negative : EHudStyle::Neutral};
}

// Turns the time of an event into the age that HudValueSize animates by; without an event the age
// is kNoPop.
float SinceOr(float now, std::optional<float> t) {
    return t ? now - *t : kNoPop;
}

// The newest passed gate of this run, if any.
GameEvent const* NewestGate(hud_run_t const& r) {
    // Only the newest step in the whole history is looked at. If it is older than this run's start
    // or belongs to another challenge, the result is null and no earlier step is searched for.
    GameEvent const* e = r.info.event_history_.Newest(ChallengeStep);
    if (!e || e->time < r.start.time)
        return nullptr;
    auto const* step = e->PayloadIf<ChallengeStep>();
    return step && step->challenge == r.index ? e : nullptr;
}

// Shows the time played, the lead or lag at the newest gate, and the time to beat.
void TimedGates(hud_run_t const& r, hud_groups_t& out) {
    out.push_back({.group = 0,
                   .label = Translate("Time"),
                   .value = WithUnit(ns_texts::TimeToText(r.played, 2, false), "s")});
    hud_group_t gate{
        .group = 1, .label = Translate(IsHiddenTrackChallenge(r.c) ? "Checkpoint" : "Gate"), .value = U"-"};
    if (GameEvent const* e = NewestGate(r)) {
        gate.pop_age = r.now - e->time;
        auto const& step = *e->PayloadIf<ChallengeStep>();
        // The start gate (0) and gates without a reference time keep the "-", though the value
        // still pops. Otherwise the difference is own time minus reference: 12.4 s against 12.9 s
        // gives -0.5 s and the positive colour, while an equal time already counts as negative.
        if (step.gate != 0 && step.reference_time) {
            float const diff = step.play_time - *step.reference_time;
            gate.value = WithUnit(ns_texts::SignedTimeToText(diff), "s");
            gate.style = diff >= 0.0f ? EHudStyle::Negative : EHudStyle::Positive;
        }
    }
    out.push_back(std::move(gate));
    // The goal turns negative as soon as the time played reaches it, because from then on it can
    // no longer be beaten.
    out.push_back({.group = 2,
                   .label = RecordOrTarget(r),
                   .value = WithUnit(ns_texts::TimeToText(r.goal, 2, false), "s"),
                   .style = r.played >= r.goal ? EHudStyle::Negative : EHudStyle::Neutral});
}

// An untimed-goal layout: a top-to-bottom run shows a running clock, any other gate trial shows
// how many gates are passed.
void TrialGates(hud_run_t const& r, hud_groups_t& out) {
    bool const top_to_bottom = IsTopToBottomChallenge(r.c);
    out.push_back({.group = 0,
                   .label = Translate("Target"),
                   .value = Translate(top_to_bottom ? "Ski to goal" : "Clear the gates")});
    if (top_to_bottom) {
        // Counts from the start on the game clock, not in play time, and drops the fraction before
        // padding to two digits: 7.8 s reads "07" and 12.3 s reads "12".
        auto const seconds = static_cast<int>(std::max(0.0f, std::floor(r.now - r.start.time)));
        std::u32string text = util::to_u32string_number(0, 0, '.', static_cast<float>(seconds));
        if (seconds < 10)
            text.insert(text.begin(), U'0');
        out.push_back({.group = 2, .label = Translate("Time"), .value = WithUnit(std::move(text), "s")});
        return;
    }
    // Gate 0 is passed by the start itself: the count is of the gates after it.
    std::size_t passed = 0;
    // The search begins at the run's start time, so gates from earlier attempts do not count; the
    // challenge index is compared as well.
    for (GameEvent const& e : r.info.event_history_.LowerBoundByTime(ChallengeStep, r.start.time)) {
        auto const* step = e.PayloadIf<ChallengeStep>();
        if (step && step->passed() && step->challenge == r.index && step->gate != 0)
            ++passed;
    }
    GameEvent const* newest = NewestGate(r);
    out.push_back({.group = 2,
                   .label = Translate("Gate"),
                   .value = util::to_u32string_number(0, 0, '.', static_cast<float>(passed)) + U" / " +
                            util::to_u32string_number(0, 0, '.', static_cast<float>(r.c.gates_.size())),
                   .pop_age = newest ? r.now - newest->time : kNoPop});
}

// Collects the tricks between the run's start and now. The callers differ in two arguments: only
// TimedDrops sets include_open, and it also passes EndPoint instead of the rider's position.
trick_sequences_t RunTricks(hud_run_t const& r, bool include_open, math::Vec3<float> end) {
    trick_sequences_t tricks;
    EventHistory::TimedScoreWindows(tricks, r.info.event_history_, r.info.GetPlayerSport(), include_open,
                                    r.start.time, end, r.now);
    return tricks;
}

void TimedTricks(hud_run_t const& r, hud_groups_t& out) {
    total_trick_score_t const score = TotalTrickScore(RunTricks(r, false, PlayerCenter(r.info)));
    // For one second after a landing the score counts up from the sum before that trick. With 1000
    // before and 1600 in total, 0.25 s after landing it shows 1000 + 600 * 0.25 = 1150, and from 1
    // s on it shows 1600. A landing_time of 0 means there is nothing to animate, so the total is
    // used directly.
    float const counting =
        score.landing_time > 0.0f
            ? score.before_last + (score.total - score.before_last) *
                                      math::remap_clamped(r.now - score.landing_time, 0.0f, 1.0f, 0.0f, 1.0f)
            : score.total;
    float const changed = score.landing_time > 0.0f ? r.now - score.landing_time : kNoPop;
    // The goal is compared with the counting score, not with the final total, so it changes colour
    // at the moment the visible number reaches it.
    out.push_back({.group = 1,
                   .label = RecordOrTarget(r),
                   .value = WithUnit(ns_texts::PointsToText(r.goal, false), "p"),
                   .style = counting >= r.goal ? EHudStyle::Completed : EHudStyle::Neutral,
                   .pop_age = changed});
    out.push_back({.group = 0,
                   .label = Translate("Score"),
                   .value = WithUnit(ns_texts::PointsToText(counting, false), "p")});
    out.push_back(TimeLeftGroup(r, 2, true));
}

// A trick goal's value as its sub-kind reads, with the unit or without.
std::u32string TrickGoalValueText(std::uint8_t sub_kind, float v, bool in_target) {
    // Sub-kinds 3, 5 and 6 are lengths, 4 is a time and 7 is points; the rest are plain numbers. A
    // target time has one decimal and a record time two.
    switch (sub_kind) {
        case 3:
        case 5:
        case 6:
            return ns_texts::MetersToText(v, !in_target);
        case 4:
            return in_target ? ns_texts::TimeToText(v, 1, false) : ns_texts::TimeToText(v, 2, true);
        case 7:
            return ns_texts::PointsToText(v, true);
        default:
            return util::to_u32string_number(0, 0, '.', v);
    }
}

// The goal counts as reached when any trick of the run meets it, so a weaker trick afterwards does
// not take the completed colour away.
void TrialTricks(hud_run_t const& r, hud_groups_t& out) {
    std::uint8_t const s = r.c.param_;
    trick_sequences_t const tricks = RunTricks(r, false, PlayerCenter(r.info));
    bool const reached = AnyTrickReachesGoal(tricks, MakeChallengeGoal(s, r.goal));
    float pop = kNoPop;
    // The pop follows the landing of the last trick in the list, so a further landing after the
    // goal is reached pops again. back() needs the check for an empty list.
    if (reached && !tricks.empty())
        pop = r.now - trick_score::score_records(tricks.back()).landing_time;
    EHudStyle const style = reached ? EHudStyle::Completed : EHudStyle::Neutral;
    static constexpr std::array<char const*, 5> kRecord = {"{} rail", "{} air time", "{} jump", "{} drop",
                                                           "{}"};
    static constexpr std::array<char const*, 5> kTarget = {"Do a {} rail", "Get {} air time", "Do a {} jump",
                                                           "Do a {} drop", "Score a {} trick"};
    // The range check guards the table index s - 3: sub-kind 4 takes entry 1, "Get {} air time".
    // Other sub-kinds have no phrase and show only the current value and the time.
    if (s >= 3 && s <= 7) {
        char const* key = (r.record ? kRecord : kTarget)[s - 3];
        out.push_back({.group = 5,
                       .label = RecordOrTarget(r),
                       .value = FormatText(Translate(key), {TrickGoalValueText(s, r.goal, !r.record)}),
                       .style = style,
                       .pop_age = pop});
    }
    // Sub-kind 4 is handled apart so that the current air time has one decimal, like a target,
    // instead of the two that TrickGoalValueText gives a record.
    float const best = BestTrickGoalValue(tricks, s);
    std::u32string current = s == 4             ? ns_texts::TimeToText(best, 1, false)
                             : s >= 3 && s <= 7 ? TrickGoalValueText(s, best, false)
                                                : util::to_u32string_number(0, 0, '.', best);
    out.push_back({.group = 1,
                   .label = Translate("Current"),
                   .value = std::move(current),
                   .style = style,
                   .pop_age = pop});
    out.push_back(TimeLeftGroup(r, 1, false));
}

void TrialPush(hud_run_t const& r, hud_groups_t& out) {
    std::uint8_t const s = r.c.param_;
    // The rounded goal serves both the text and the completion test, so the two agree: a goal of
    // 2.6 reads as 3 and needs three pushes.
    float const rounded = std::round(r.goal);
    std::u32string const count_text = util::to_u32string_number(0, 0, '.', rounded);
    out.push_back(
        {.group = 3,
         .label = RecordOrTarget(r),
         .value = FormatText(Translate(s == 2 ? "Push {} bears" : "Push {} skiers"), {count_text})});
    ChallengeGoal const goal = MakeChallengeGoal(s, r.goal);
    // The span only points into goal.targets, so goal has to stay alive for both history queries
    // below.
    std::span<std::uint32_t const> const targets(goal.targets.data(), goal.targets.size());
    EventHistory const& h = r.info.event_history_;
    auto const pushes = static_cast<float>(h.CountNpcPushesSince(r.start.time, targets));
    std::optional<float> last = h.LastNpcPushTimeForIds(targets);
    // The last push is looked up without regard to the run, so one from before the start is
    // dropped here; otherwise it could make the count pop at the beginning.
    if (last && *last < r.start.time)
        last.reset();
    out.push_back({.group = 1,
                   .label = Translate("Count"),
                   .value = util::to_u32string_number(0, 0, '.', pushes) + U"/" + count_text,
                   .style = pushes >= rounded ? EHudStyle::Completed : EHudStyle::Neutral,
                   .pop_age = SinceOr(r.now, last)});
    out.push_back(TimeLeftGroup(r, 2, true));
}

// Where a distance or drop run ends: its finish, or the rider now.
math::Vec3<float> EndPoint(hud_run_t const& r) {
    // A result counts only if it is later than this run's start, which rules out the finish of an
    // earlier attempt. Once there is one, the distance stays fixed even if the rider moves on.
    GameEvent const* finish = r.info.event_history_.Newest(ChallengeResult);
    return finish && finish->time > r.start.time ? finish->position : PlayerCenter(r.info);
}

void TimedDistance(hud_run_t const& r, hud_groups_t& out) {
    math::Vec3<float> const end = EndPoint(r);
    // Straight-line distance in the horizontal plane: height is left out, so 30 m along x and 40 m
    // along y give 50 m however far the rider has descended.
    float const distance =
        math::length(math::Vec2<float>{end.x - r.start.position.x, end.y - r.start.position.y});
    out.push_back({.group = 0,
                   .label = Translate("Distance"),
                   .value = WithUnit(ns_texts::MetersToText(distance, false), "m")});
    out.push_back(TimeLeftGroup(r, 2, true));
    out.push_back({.group = 1,
                   .label = RecordOrTarget(r),
                   .value = WithUnit(ns_texts::MetersToText(r.goal, false), "m"),
                   .style = distance >= r.goal ? EHudStyle::Completed : EHudStyle::Neutral});
}

void TimedDrops(hud_run_t const& r, hud_groups_t& out) {
    // One drops value feeds the sum, the separate lengths and the pop, so the three always
    // describe the same drops.
    top_three_drops_t const drops = TopThreeDrops(RunTricks(r, true, EndPoint(r)));
    float const sum = drops.Sum();
    out.push_back({.group = 0,
                   .label = Translate("Total"),
                   .value = WithUnit(ns_texts::MetersToText(sum, false), "m"),
                   .pop_age = drops.landing_time > 0.0f ? r.now - drops.landing_time : kNoPop});
    std::u32string each;
    // Each slot is written, joined with " + "; the test for empty text only keeps the separator
    // away from the front.
    for (float d : drops.slots) {
        if (!each.empty())
            each += U" + ";
        each += WithUnit(ns_texts::MetersToText(d, false), "m");
    }
    // The empty label makes DrawChallengeHud skip the label and draw just this smaller line.
    out.push_back({.group = 4, .label = {}, .value = std::move(each), .style = EHudStyle::NeutralSmall});
    out.push_back(TimeLeftGroup(r, 2, true));
    out.push_back({.group = 1,
                   .label = RecordOrTarget(r),
                   .value = WithUnit(ns_texts::MetersToText(r.goal, false), "m"),
                   .style = sum >= r.goal ? EHudStyle::Completed : EHudStyle::Neutral});
}

// Whether `a` is a better result than `b` for this goal.
bool Better(ChallengeGoalView const& view, float a, float b) {
    // Strict on purpose of the record test: a result equal to the threshold is not better, so the
    // HUD goes on calling the goal a target.
    return view.lower_is_better ? a < b : a > b;
}

math::Vec3<float> ConfigColour(char const* key) {
    return misc::live_file::get_vec3(key, {0.0f, 0.0f, 0.0f});
}

math::Vec3<float> StyleColour(EHudStyle style) {
    // The four colours are read at the first call and then kept, so later changes to the
    // configuration do not show until the program restarts. CompletedSmall shares the colour of
    // Completed, and NeutralSmall falls through to neutral; the small styles differ in size only.
    static math::Vec3<float> const neutral = ConfigColour("challenge_hud.color_neutral");
    static math::Vec3<float> const completed = ConfigColour("challenge_hud.color_completed");
    static math::Vec3<float> const negative = ConfigColour("challenge_hud.color_negative");
    static math::Vec3<float> const positive = ConfigColour("challenge_hud.color_positive");
    switch (style) {
        case EHudStyle::Completed:
        case EHudStyle::CompletedSmall:
            return completed;
        case EHudStyle::Negative:
            return negative;
        case EHudStyle::Positive:
            return positive;
        default:
            return neutral;
    }
}

// Screen points indexed by group number, 0 to 5, with label and value placed separately.
struct group_points_t {
    std::array<math::Vec2<float>, 6> label;
    std::array<math::Vec2<float>, 6> value;
};

// Reads keys such as "challenge_hud.grp0_txt" and "challenge_hud.grp0_val" once, at the first
// call. The size 6 here, the arrays in group_points_t and the clamp in DrawChallengeHud must
// change together when a group is added.
group_points_t const& GroupPoints() {
    static group_points_t const points = [] {
        group_points_t p;
        for (std::size_t i = 0; i < 6; ++i) {
            std::string const n = "challenge_hud.grp" + std::to_string(i);
            p.label[i] = misc::live_file::get_vec2((n + "_txt").c_str(), {0.0f, 0.0f});
            p.value[i] = misc::live_file::get_vec2((n + "_val").c_str(), {0.0f, 0.0f});
        }
        return p;
    }();
    return points;
}

}  // namespace

// On narrow screens the points are stretched about x = 0.94, which stays put, by 0.64 / 0.44,
// about 1.45. A point at 0.5 moves to 0.94 - 0.44 * 1.45 = 0.30, giving the texts more room
// between them.
float HudPointX(float x, float aspect) {
    return aspect < kNarrowAspect ? 0.94f + (x - 0.94f) * 0.64f / 0.44f : x;
}

float HudValueSize(EHudStyle style, float pop_age) {
    // The factor u rises over the first 0.25 s and v falls over the next 0.25 s, so the size goes
    // from 0.07 to a peak of 0.082 at 0.25 s and is back at 0.5 s. The square root makes the
    // growth quick at first: at 0.125 s it is already about 0.0785. Both clamps keep the product
    // from going negative, and any age past 0.5 s gives the resting size.
    float const u = std::clamp(pop_age / 0.25f, 0.0f, 1.0f);
    float const v = std::clamp(1.0f - (pop_age - 0.25f) / 0.25f, 0.0f, 1.0f);
    float const size = 0.07f + 0.012f * std::sqrt(u * v);
    return style == EHudStyle::CompletedSmall || style == EHudStyle::NeutralSmall ? size * 0.6f : size;
}

hud_groups_t ChallengeHudGroups(SessionInfo const& info) {
    hud_groups_t out;
    EventHistory const& h = info.event_history_;
    auto const* run = h.ActiveChallengePayload();
    // An empty list means nothing is drawn. The index check comes before challenges is indexed, as
    // the running challenge's number is taken from an event and not from the scene.
    if (h.IsMenuOpen() || !run || !info.scene_info_ || run->challenge >= info.scene_info_->challenges_.size())
        return out;
    auto const& challenges = info.scene_info_->challenges_;
    ChallengeInfo const& c = challenges[run->challenge];
    SceneAchievements const& a = info.CurrentSceneAchievementsEntry();
    bool const extreme = a.BestOfChallenges(challenges) > 2;
    ChallengeResultsSummary const results = a.GetChallengeResults(c, extreme);
    ChallengeGoalView const& view = results.goal_;
    // Relies on a running challenge still having its ChallengeStarted event in the history.
    GameEvent const& start = *h.Newest(ChallengeStarted);

    hud_run_t r{.info = info, .c = c, .index = run->challenge, .start = start, .now = info.time_};
    r.played = h.PlayTimeBetween(start.time, info.time_);
    // Without a time limit this is 0, and after the limit it stays at 0 instead of going negative.
    r.time_left = std::max(view.time_limit.value_or(0.0f) - r.played, 0.0f);
    // The medal level of the best result picks the threshold to show: no result gives index 0,
    // level 1 gives index 1. The index stops at the last entry, so level 3 with three thresholds
    // shows index 2. Without thresholds the goal stays 0.
    if (!view.thresholds.empty()) {
        int const level = results.best_ ? GetChallengeMedalLevel(view, results.best_->result_) : 0;
        std::size_t const at = std::min(static_cast<std::size_t>(level), view.thresholds.size() - 1);
        r.goal = view.thresholds[at];
    }
    // Runs after the threshold is chosen because it compares against it. When lower is better and
    // the last threshold is 40, a best of 38 replaces it as the record, while a best of 45 leaves
    // 40 as the target.
    if (results.best_ && Better(view, results.best_->result_, r.goal)) {
        r.record = true;
        r.goal = results.best_->result_;
    }

    bool const trial = c.is_trial_ != 0;
    // Combinations without a builder leave the list empty and so show no HUD: kinds 3, 4 and 6
    // have only a timed form, kind 5 only a trial form. Kind 3 shares the score layout of kind 2.
    switch (c.kind_) {
        case 1:
            trial ? TrialGates(r, out) : TimedGates(r, out);
            break;
        case 2:
            if (trial)
                TrialTricks(r, out);
            else
                TimedTricks(r, out);
            break;
        case 3:
            if (!trial)
                TimedTricks(r, out);
            break;
        case 4:
            if (!trial)
                TimedDistance(r, out);
            break;
        case 5:
            if (trial)
                TrialPush(r, out);
            break;
        case 6:
            if (!trial)
                TimedDrops(r, out);
            break;
        default:
            break;
    }
    return out;
}

// Returns before any screen or configuration lookup when there is nothing to show.
void DrawChallengeHud(SessionInfo const& info, FrameInfoMutator& frame) {
    hud_groups_t const groups = ChallengeHudGroups(info);
    if (groups.empty())
        return;
    float const aspect = ScreenAspect(info, frame);
    // A drop shadow of about one pixel per 360 of height keeps white values readable on the snow.
    auto const d = static_cast<std::int32_t>(std::max(1.0f, std::round(HudScreen(info, frame).y / 360.0f)));
    // The same offset is used on both axes: a height of 1080 gives 3 pixels, and small screens
    // keep at least 1.
    math::Vec2<std::int32_t> const shadow{d, d};
    group_points_t const& points = GroupPoints();
    for (hud_group_t const& g : groups) {
        // Clamped so that a group number outside 0 to 5 cannot index past the point arrays.
        auto const i = static_cast<std::size_t>(std::clamp(g.group, 0, 5));
        if (!g.label.empty()) {
            math::Vec2<float> const p{HudPointX(points.label[i].x, aspect), points.label[i].y};
            AddHudText(info, frame, g.label, "staatliches", 1, 0, kCentred, p, 0.05f, {1.0f, 1.0f, 1.0f},
                       1.0f, shadow);
        }
        // The value has its own point, and its size and colour follow the group's style and pop
        // age, while the label stays white at a fixed size.
        math::Vec2<float> const p{HudPointX(points.value[i].x, aspect), points.value[i].y};
        AddHudText(info, frame, g.value, "contrailone", 1, 0, kCentred, p, HudValueSize(g.style, g.pop_age),
                   StyleColour(g.style), 1.0f, shadow);
    }
}

}  // namespace game
