/*
 * Turns a challenge's kind, sub kind and trial flag into its description, its measured result, its
 * medal level and its display text. At the end of a run make_challenge_finished_event_data finds
 * the start event, has EvaluateChallengeResult measure the run from the event history, and grades
 * it with GetChallengeMedalLevel against the stored best. ToResultPayload and FromResultPayload
 * carry that data through an event as plain bytes, and MakeChallengeResultState prepares it for
 * showing. The trick functions in between reduce trick sequences to the single number a goal is
 * compared with. A result of -1 means that the challenge has no measure here.
 */
#include "game_src/general_handlers/challenges/challenge_goals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/session/session_info.h"
#include "game_src/general_handlers/tricks/trick_score.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using ns_game_texts::Translate;

// Both ends are included, so it relies on the enum keeping the subtypes of one group next to each
// other. A negative subtype belongs to no group.
bool SubTypeIn(ChallengeInfo const& c, EGameItemSub first, EGameItemSub last) {
    auto const s = static_cast<std::uint32_t>(c.subtype_);
    return c.subtype_ >= 0 && s >= to_index(first) && s <= to_index(last);
}

// Sub kind 7 means points under any kind, and kind 3 under any sub kind, but kind 2 only with sub
// kind 0.
bool IsPointsResult(std::uint8_t kind, std::uint8_t sub_kind) {
    return sub_kind == 7 || kind == 3 || (kind == 2 && sub_kind == 0);
}

bool IsDistanceResult(std::uint8_t kind, std::uint8_t sub_kind) {
    return (kind == 4 && sub_kind == 5) || sub_kind == 3;
}

// The plain bytes of the finished event after its index and menu byte.
class byte_writer_t {
public:
    // Borrows the buffer, which has to outlive the writer. Values are laid end to end without
    // padding or tags, so the reader must ask for the same types in the same order.
    explicit byte_writer_t(std::span<std::uint8_t> out) : out_(out) {}
    template <typename T>
    void Put(T const& v) {
        // Copied as bytes because the running offset is often not aligned for the type. The space
        // left is not tested here; kFinishedBytes is what ties the total to the payload.
        std::memcpy(out_.data() + at_, &v, sizeof v);
        at_ += sizeof v;
    }
    // Takes five bytes whether or not there is a value, so the fields after it keep their places.
    // An empty one is written as 0 with a presence byte of 0, which keeps it distinct from a real
    // 0.
    void PutOptional(std::optional<float> const& v) {
        Put(v.value_or(0.0f));
        Put(static_cast<std::uint8_t>(v.has_value()));
    }

private:
    std::span<std::uint8_t> out_;
    std::size_t at_ = 0;
};

class byte_reader_t {
public:
    explicit byte_reader_t(std::span<std::uint8_t const> in) : in_(in) {}
    template <typename T>
    void Get(T& v) {
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
    }
    // Both parts are read even when the value is absent, to move past its five bytes.
    std::optional<float> GetOptional() {
        float v = 0.0f;
        std::uint8_t present = 0;
        Get(v);
        Get(present);
        return present != 0 ? std::optional<float>(v) : std::nullopt;
    }

private:
    std::span<std::uint8_t const> in_;
    std::size_t at_ = 0;
};

// 8 x 4 + 3 x 5 + 1 + 1 + 4 + 8 + 1 bytes.
constexpr std::size_t kFinishedBytes = 62;
// The sum above is kept by hand: a field added to ToResultPayload has to be added there too, or
// this check compares an outdated size.
static_assert(kFinishedBytes <= std::tuple_size_v<decltype(ns_events::challenge_result_t::data)>);

}  // namespace

bool IsTopToBottomChallenge(ChallengeInfo const& c) {
    return SubTypeIn(c, EGameItemSub::SlalomPole_TopToBottom_Trial0, EGameItemSub::SlalomPole_TopToBottom_Trial3);
}

bool IsHiddenTrackChallenge(ChallengeInfo const& c) {
    return SubTypeIn(c, EGameItemSub::SlalomPole_Invincible_Hiscore0, EGameItemSub::SlalomPole_Invincible_Trial3);
}

// Kind 1 is measured in play time, so a smaller result wins. This reverses both the medal test and
// the test for an improved best.
bool IsLowerBetter(ChallengeInfo const& c) {
    return c.kind_ == 1;
}

// Difficulties count from 1: 1 gives "Easy" and 4 gives "Expert". Other numbers give an empty
// text.
std::u32string GetChallengeDifficultyName(int difficulty) {
    static char const* const names[] = {"Easy", "Intermediate", "Hard", "Expert"};
    if (difficulty < 1 || difficulty > 4)
        return {};
    return Translate(names[difficulty - 1]);
}

std::u32string GetChallengeDescription(ChallengeInfo const& c) {
    // Tested before the kind, so these challenges get this text whatever their kind and sub kind
    // say.
    if (IsTopToBottomChallenge(c))
        return Translate("Ski to the goal.");
    bool const trial = c.is_trial_ != 0;
    std::uint8_t const s = c.param_;
    char const* key = nullptr;
    switch (c.kind_) {
    case 1:
        if (s == 0)
            key = trial ? "Clear the gates" : "Clear the gates as fast as possible";
        break;
    case 2:
        if (!trial && s == 0)
            key = "Perform tricks to score as many points as possible before the time is up";
        else if (trial && s == 3)
            key = "Rail as long as possible before time is up";
        else if (trial && s == 4)
            key = "Land the jump with the longest air time before time is up";
        else if (trial && s == 5)
            key = "Land the longest jump before time is up";
        else if (trial && s == 6)
            key = "Land the highest drop before time is up";
        else if (trial && s == 7)
            key = "Score the best trick before time is up";
        break;
    case 3:
        if (s == 0)
            key = "Clear the gates and try to score as many points as possible";
        break;
    case 4:
        if (!trial && s == 0)
            key = "Ski as far as possible before time is up";
        break;
    case 5:
        if (trial && s == 1)
            key = "Push as many skiers as possible before time is up. Double-tap on left or right pole to push.";
        else if (trial && s == 2)
            key = "Push as many bears and wolves as possible before time is up. Double-tap on left or right pole "
                  "to push.";
        break;
    case 6:
        if (!trial && s == 0)
            key = "Drop as high as possible before time is up. Top three drops are counted.";
        break;
    default: break;
    }
    // A combination without a text above leaves the key null and gives an empty string, not an
    // error.
    return key ? Translate(key) : std::u32string();
}

ChallengeGoalView ChallengeGoalView::Make(ChallengeInfo const& c, bool all_levels) {
    ChallengeGoalView view{.lower_is_better = static_cast<std::uint8_t>(IsLowerBetter(c) ? 1 : 0),
                           .trial = c.is_trial_,
                           .unlock_requirement = static_cast<std::uint32_t>(std::max(c.required_skipasses_, 0)),
                           .thresholds = c.thresholds_,
                           .time_limit = c.time_limit_};
    // Hides the levels above the third by dropping their thresholds, so a result graded with this
    // view cannot get more than level 3.
    if (!all_levels && view.thresholds.size() > 3)
        view.thresholds.resize(3);
    return view;
}

// Searches from the last threshold down and returns the first one reached, so they must run from
// easiest to hardest. Points of 250 against 100, 200, 300 give level 2. A time has to be strictly
// under its threshold: 50 against 60, 50, 40 gives level 1, while points equal to a threshold do
// reach it. Without thresholds the level is 0.
int GetChallengeMedalLevel(ChallengeGoalView const& view, float result) {
    auto const reaches = [&](float t) { return view.lower_is_better != 0 ? result < t : result >= t; };
    for (std::size_t n = view.thresholds.size(); n > 0; --n)
        if (reaches(view.thresholds[n - 1]))
            return static_cast<int>(n);
    return 0;
}

// True once each challenge that is not a trial has a best result of level 3. Trials are passed
// over, so a scene with nothing but trials gives true. The view is made with three levels because
// the answer decides whether further ones are shown.
bool AllChallengeLevelsShown(SceneAchievements const& achievements, ns_scene::SceneInfo const& info) {
    for (ChallengeInfo const& c : info.challenges_) {
        if (c.is_trial_ != 0)
            continue;
        auto const best = achievements.GetChallengeResults(c, false).best_;
        if (!best || GetChallengeMedalLevel(ChallengeGoalView::Make(c, false), best->result_) < 3)
            return false;
    }
    return true;
}

ChallengeGoal MakeChallengeGoal(std::uint8_t sub_kind, float value) {
    ChallengeGoal goal{.sub_kind = sub_kind, .value = value, .targets = {}};
    // Only the two pushing goals have targets, the subtypes whose pushes count; for other sub
    // kinds the list stays empty.
    if (sub_kind == 1) {
        for (EGameItemSub s : {EGameItemSub::NPC_Kid, EGameItemSub::NPC_Skier0, EGameItemSub::NPC_Skier1,
                               EGameItemSub::NPC_Sledge0, EGameItemSub::NPC_Snowboarder0})
            goal.targets.push_back(to_index(s));
    } else if (sub_kind == 2) {
        // "bears and wolves", as the goal's text says.
        goal.targets.push_back(to_index(EGameItemSub::NPC_AnimatedBear0));
        goal.targets.push_back(to_index(EGameItemSub::NPC_AnimatedWolf0));
    }
    return goal;
}

// Keeps the total as it stood before the last sequence, so a caller can tell what that one added.
// Values of 50, 0 and 30 give a total of 80 and a before_last of 50.
total_trick_score_t TotalTrickScore(trick_sequences_t const& tricks) {
    total_trick_score_t out;
    for (trick_sequence_t const& trick : tricks) {
        trick_score_t const s = trick_score::score_records(trick);
        float const value = trick_score::TrickValue(s);
        out.before_last = out.total;
        out.total += value;
        // A sequence worth nothing leaves the landing time of the last one that scored.
        if (value > 0.0f)
            out.landing_time = s.landing_time;
    }
    return out;
}

float TrickGoalValue(trick_sequence_t const& trick, std::uint8_t sub_kind) {
    trick_score::records_span_t const raw = trick_score::Span(trick.records);
    switch (sub_kind) {
    case 3: {
        float sum = 0.0f;
        // One sequence can hold several parts of kind 23, and their values are added up, so a goal
        // can be met by several of them together.
        for (trick_record_t const& part : trick_score::parse_records(raw))
            if (part.kind == 23)
                sum += part.value;
        return sum;
    }
    case 4: return trick_score::air_time(raw);
    case 5: return trick_score::air_distance(raw);
    case 6: return trick_score::drop_height(raw);
    case 7: return trick_score::TrickValue(trick_score::score_records(trick));
    // Below any goal of 0 or more, so a sub kind that tricks do not measure cannot meet one.
    default: return -1.0f;
    }
}

bool AnyTrickReachesGoal(trick_sequences_t const& tricks, ChallengeGoal const& goal) {
    // Keeps the -1 for unknown sub kinds out of the comparison, where a negative goal value would
    // accept it.
    if (goal.sub_kind < 3 || goal.sub_kind > 7)
        return false;
    return std::any_of(tricks.begin(), tricks.end(),
                       [&](trick_sequence_t const& t) { return TrickGoalValue(t, goal.sub_kind) >= goal.value; });
}

float BestTrickGoalValue(trick_sequences_t const& tricks, std::uint8_t sub_kind) {
    // Starting from 0 gives 0 for no tricks and hides the -1 of an unmeasured sub kind.
    float best = 0.0f;
    for (trick_sequence_t const& t : tricks)
        best = std::max(best, TrickGoalValue(t, sub_kind));
    return best;
}

top_three_drops_t TopThreeDrops(trick_sequences_t const& tricks) {
    top_three_drops_t out;
    for (trick_sequence_t const& trick : tricks) {
        // Taken before each trick, also one that changes nothing, so afterwards it holds the slots
        // as they were before the last trick.
        out.before_last = out.slots;
        float const drop = trick_score::drop_height(trick_score::Span(trick.records));
        auto const smallest = std::min_element(out.slots.begin(), out.slots.end());  // the first of equals
        // Only a drop higher than the smallest one held gets in. With 5, 8 and 3 held, a drop of 6
        // replaces the 3 and the sum goes from 16 to 19; another drop of 5 then changes nothing.
        if (drop <= *smallest)
            continue;
        float const before = out.Sum();
        *smallest = drop;
        // A drop so small that the float sum does not grow leaves the landing time alone.
        // Otherwise the time comes from the first record of kind 2, or is 0 if the trick has none.
        if (out.Sum() > before) {
            auto const landing = std::find_if(trick.records.begin(), trick.records.end(),
                                              [](trick_record_t const& r) { return r.kind == 2; });
            out.landing_time = landing != trick.records.end() ? landing->time : 0.0f;
        }
    }
    return out;
}

namespace ns_texts {

std::u32string MetersToText(float units, bool with_unit) {
    // Two world units make a metre, so 35 units are written as 17.5.
    std::u32string text = util::to_u32string_number(0, 1, '.', units * 0.5f);
    if (with_unit)
        text += U" m";
    return text;
}

std::u32string SignedMetersToText(float units) {
    std::u32string text = util::to_u32string_number(0, 1, '.', units * 0.5f);
    // Zero gets no plus here, unlike in SignedTimeToText.
    if (units > 0.0f)
        text.insert(text.begin(), U'+');
    return text;
}

std::u32string PointsToText(float points, bool with_unit) {
    // Negative points are written as 0, which also covers the -1 of a challenge without a measure.
    std::u32string text = util::to_u32string_number(0, 0, '.', std::max(points, 0.0f));
    if (with_unit)
        text += U" p";
    return text;
}

std::u32string TimeToText(float seconds, unsigned decimals, bool with_unit) {
    std::u32string text = util::to_u32string_number(2, decimals, ':', seconds);
    if (with_unit)
        text += U" s";
    return text;
}

std::u32string SignedTimeToText(float seconds) {
    std::u32string text = TimeToText(seconds, 2, false);
    if (seconds >= 0.0f)
        text.insert(text.begin(), U'+');
    return text;
}

std::u32string CoordinatesToText(float a, float b) {
    auto const whole = [](float v) { return util::to_u32string_number(0, 0, '.', std::fabs(v)); };
    // The letters carry the signs, so the numbers are written without them: an a of -12 begins the
    // text with "S12". Zero counts as N and W.
    return (a < 0.0f ? U"S" : U"N") + whole(a) + U" " + (b < 0.0f ? U"E" : U"W") + whole(b);
}

std::u32string ChallengeValueToText(std::uint8_t kind, std::uint8_t sub_kind, int width, unsigned decimals,
                                    float value) {
    // The tests overlap, so their order matters: kind 3 with sub kind 6 would also pass as points
    // but is written in metres. The width and decimals given by the caller apply only to the plain
    // number at the end.
    if (IsDistanceResult(kind, sub_kind) || kind == 6 || sub_kind == 6)
        return MetersToText(value);
    if (IsPointsResult(kind, sub_kind))
        return PointsToText(value);
    if (kind == 1 || sub_kind == 4)
        return TimeToText(value, 2);
    if (kind == 5 && (sub_kind == 1 || sub_kind == 2))
        return util::to_u32string_number(0, 0, '.', value);
    return util::to_u32string_number(width, decimals, '.', value);
}

}  // namespace ns_texts

float EvaluateChallengeResult(ChallengeInfo const& c, EventHistory const& history, challenge_run_t const& run) {
    std::uint8_t const k = c.kind_;
    std::uint8_t const s = c.param_;
    float const play_time = history.PlayTimeBetween(run.start_time, run.now);
    // A lambda, so the history is searched for trick windows only in the branches that score
    // tricks.
    auto const tricks = [&] {
        trick_sequences_t out;
        EventHistory::TimedScoreWindows(out, history, run.sport, false, run.start_time, run.rider, run.now);
        return out;
    };
    if (c.is_trial_ == 0) {
        if (k == 1 || s == 4)
            return play_time;
        // The straight line on the ground from the start to the rider, not the path skied: from
        // (0, 0) to (30, 40) is 50 units.
        if (k == 4 || IsDistanceResult(k, s))
            return math::length(math::Vec2<float>{run.rider.x, run.rider.y} - run.start);
        if (IsPointsResult(k, s))
            return TotalTrickScore(tricks()).total;
        if (k == 6 || s == 6)
            return TopThreeDrops(tricks()).Sum();
        return -1.0f;
    }
    // Has to come before the tests on the sub kind alone. A kind 2 trial with sub kind 4 is about
    // the air time of its best trick, and with sub kind 7 about its best single trick, not the
    // play time or the total score.
    if (k == 2)
        return BestTrickGoalValue(tricks(), s);
    if (k == 5) {
        // Made only for its list of targets; the goal value of 0 is not used.
        ChallengeGoal const goal = MakeChallengeGoal(s, 0.0f);
        return static_cast<float>(history.CountNpcPushesSince(
            run.start_time, std::span<std::uint32_t const>(goal.targets.data(), goal.targets.size())));
    }
    if (s == 7 || k == 3)
        return TotalTrickScore(tricks()).total;
    if (k == 1 || s == 4)
        return play_time;
    return -1.0f;
}

// FromResultPayload has to read these fields in exactly this order, since the bytes carry no
// names. The challenge index travels in its own field of the payload, outside the bytes.
ns_events::challenge_result_t ToResultPayload(ChallengeFinishedData const& d) {
    ns_events::challenge_result_t out{.challenge_index = d.challenge_index, .keep_menu_closed = 0, .data = {}};
    byte_writer_t w(out.data);
    w.Put(d.scene_total_before);
    w.Put(d.scene_total_after);
    w.Put(d.old_level);
    w.Put(d.new_level);
    w.PutOptional(d.result);
    w.Put(d.improved);
    w.PutOptional(d.previous_best);
    w.PutOptional(d.previous_last);
    w.Put(d.sport);
    w.Put(d.mode);
    w.Put(d.run_id);
    w.Put(d.game_flag);
    return out;
}

ChallengeFinishedData FromResultPayload(ns_events::challenge_result_t const& payload) {
    ChallengeFinishedData d{.challenge_index = payload.challenge_index};
    byte_reader_t r(payload.data);
    r.Get(d.scene_total_before);
    r.Get(d.scene_total_after);
    r.Get(d.old_level);
    r.Get(d.new_level);
    d.result = r.GetOptional();
    r.Get(d.improved);
    d.previous_best = r.GetOptional();
    d.previous_last = r.GetOptional();
    r.Get(d.sport);
    r.Get(d.mode);
    r.Get(d.run_id);
    r.Get(d.game_flag);
    return d;
}

// Makes the state fit for showing: neither the total nor the level goes down after a weaker run.
// With an old level of 2 and a new one of 1, level_after is 2. A negative result becomes an empty
// one, so the -1 is not shown as a score.
challenge_result_state_t MakeChallengeResultState(ChallengeFinishedData const& data) {
    return {.challenge_index = data.challenge_index,
            .skipasses_before = data.scene_total_before,
            .skipasses_after = std::max(data.scene_total_after, data.scene_total_before),
            .level_before = data.old_level,
            .level_after = std::max(data.old_level, data.new_level),
            .levels_valid = true,
            .result = data.result && *data.result >= 0.0f ? data.result : std::nullopt,
            .previous_last = data.previous_last,
            .sport = data.sport,
            .verification = data.game_flag};
}

// Measures the run that began at the newest start event, up to the current time of the session. It
// compares with the stored achievements and does not change them, so it has to run before this
// result is stored; afterwards the run would be compared with itself. Returns nothing without a
// start event, a scene, or a challenge at the event's index.
std::optional<ChallengeFinishedData> make_challenge_finished_event_data(SessionInfo const& info) {
    GameEvent const* start = info.event_history_.Newest(EEvent::ChallengeStarted);
    auto const* started = start ? start->PayloadIf<EEvent::ChallengeStarted>() : nullptr;
    if (!started || !info.scene_info_ || started->challenge >= info.scene_info_->challenges_.size())
        return std::nullopt;
    ChallengeInfo const& c = info.scene_info_->challenges_[started->challenge];
    SceneAchievements const& achievements = info.CurrentSceneAchievementsEntry();
    // The same view grades the old best and the new result, so the two levels rest on the same
    // thresholds.
    ChallengeGoalView const view = ChallengeGoalView::Make(c, AllChallengeLevelsShown(achievements, *info.scene_info_));

    ChallengeFinishedData d{.challenge_index = started->challenge};
    // Without an earlier best the old level keeps its initial value and previous_best stays empty,
    // which makes the run count as improved below.
    if (auto const best = achievements.GetChallengeResults(c, true).best_) {
        d.previous_best = best->result_;
        d.old_level = static_cast<std::uint64_t>(GetChallengeMedalLevel(view, best->result_));
    }
    if (auto const last = achievements.cname_to_last_result_.find(c.name_); last != achievements.cname_to_last_result_.end())
        d.previous_last = last->second;
    d.sport = info.GetPlayerSport();
    float const result = EvaluateChallengeResult(
        c, info.event_history_,
        {.start_time = start->time,
         .start = {start->position.x, start->position.y},
         .rider = GetPlayerCenterPosition(info.players_[0]),
         .sport = d.sport,
         .now = info.time_});
    d.result = result;
    d.new_level = static_cast<std::uint64_t>(GetChallengeMedalLevel(view, result));
    // Strict in both directions, so equalling the best is no improvement.
    d.improved = d.previous_best ? static_cast<std::uint8_t>(view.lower_is_better != 0 ? result < *d.previous_best
                                                                                        : result > *d.previous_best)
                                 : 1;
    d.scene_total_before =
        info.scene_info_ ? ChallengeMedalStats(achievements, *info.scene_info_).earned_total_ : 0;
    // Only levels gained are added: from level 1 to 3 a total of 10 becomes 12, and from 3 to 1 it
    // stays 10. The comparison comes first because the levels are unsigned and the difference
    // would wrap round.
    d.scene_total_after = d.scene_total_before + (d.new_level > d.old_level ? d.new_level - d.old_level : 0);
    d.mode = started->mode;
    d.run_id = started->run_id;
    return d;
}

}  // namespace game
