/*
 * Lays out the map's left panel for a selected challenge and carries out the actions of its
 * buttons. ChallengeSection writes downward from the builder's cursor: title and goal, then the
 * ranked list from ChallengeResultList, then rewards, hints and replay rows. The list merges medal
 * limits, the player's own results and the leaderboard, and SortAndCutChallengeList brings it to
 * at most eight rows. Button actions run later against the session, where they push events for
 * warping, closing the menu or starting a replay. Texts, units and leaderboard scaling all branch
 * on the challenge's kind_ and param_, so a new combination has to be handled in each of them.
 */
#include "game_src/gamemenu/minimap_challenge_panel.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/detail/minimap_leftinfo_detail.h"
#include "game_src/gamemenu/minimap_leftinfo.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/ghost/ghost_store.h"
#include "game_src/loading/travel_to_world_place.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/saves/starting_inventory.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "loc_src/languages.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {
namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;
using namespace leftinfo_detail;

// The first matching test wins, so the order matters where kind and param point to different
// formats: kind 1 with param 3 is written as metres, not as a time.
std::u32string ChallengeValueText(ChallengeInfo const& ch, float value) {
    std::uint8_t const k = ch.kind_, s = ch.param_;
    if (k == 4 || s == 3 || s == 5 || k == 6 || s == 6)
        return ns_texts::MetersToText(value, false);
    if (k == 1 || s == 4)
        return ns_texts::TimeToText(value, 2, false);
    if (s == 7 || k == 3 || (k == 2 && s == 0))
        return ns_texts::PointsToText(value, false);
    if (k == 5 && (s == 1 || s == 2)) {
        // Clamping at 0 before the cast matters, since converting a negative float to an unsigned
        // integer is undefined. A count of 0 takes the singular noun, as does 1.
        float const n = std::max(0.0f, RoundHalfAway(value));
        std::string_view const unit =
            s == 1 ? (n > 1.0f ? "Skiers" : "Skier") : (n > 1.0f ? "Bears" : "Bear");
        return Num(static_cast<std::uint64_t>(n)) + U" " + Tr(unit);
    }
    return Tr("Unknown");
}

// Counts get no unit because their text already ends in a noun, and times get none either. The
// caller also leaves out the separating space when the unit is empty.
std::u32string ChallengeUnit(ChallengeInfo const& ch) {
    std::uint8_t const k = ch.kind_, s = ch.param_;
    if (s == 1 || s == 2 || s == 4 || k == 1)
        return {};
    if (k == 4 || k == 6 || s == 3 || s == 5 || s == 6)
        return Tr("m");
    return Tr("p");
}

// An empty name tells the caller to draw no icon. List entries without a known sport carry 0 and
// end up there.
std::string_view SportIcon(std::uint8_t sport) {
    switch (sport) {
        case 1:
            return "icon_skis_one_tip_r";
        case 2:
            return "icon_skis_two_tip_r";
        case 3:
            return "icon_snowboard_one_tip_r";
        case 4:
            return "icon_snowboard_two_tip_r";
        default:
            return {};
    }
}

float RowWobble(challenge_entry_t const& e, std::u32string_view text, float time) {
    if (e.kind != challenge_entry_t::NewResult && e.kind != challenge_entry_t::NewHighscore)
        return 0.0f;
    // The phase comes from the text, so a row keeps its rhythm from frame to frame, while its
    // value and its label, being different texts, sway separately.
    return FreshEntryWobble(time, TextWobblePhase(text));
}

// What the fresh result earned, each row wobbling with its own entry of the random float table.
void RewardRows(builder_t& b, challenge_rewards_t const& r, challenge_result_state_t const& fresh,
                float time) {
    // Rows that have nothing to report are left out and take no space, because the cursor moves
    // down inside the row helper.
    constexpr Vec3<float> kGrey{0.5f, 0.5f, 0.5f};
    auto row = [&](std::u32string const& text, Vec3<float> colour, std::uint64_t entry) {
        float const dx = FreshEntryWobble(time, RandomFloatAt(entry));
        AddPanelText(b.layout, text, {b.cursor.x + dx, b.cursor.y}, Config().list.font, colour, false, 0.05f,
                     1.0f);
        b.cursor.y += 0.05f;
    };
    if (r.skipasses != 0)
        row(Fmt("+{} ski passes", {Num(r.skipasses)}), kWhite, 40);
    // The same threshold as in ChallengeRewards, so this row cannot announce zero: level 5 shows
    // +2.
    if (fresh.level_after > 3)
        row(Fmt("+{} double diamonds", {Num(r.double_diamonds)}), kGrey, 40);
    if (r.challenges != 0)
        row(Fmt("+{} challenges unlocked", {Num(r.challenges)}), kWhite, 42);
    if (r.lifts != 0)
        row(Fmt("+{} lifts unlocked", {Num(r.lifts)}), kWhite, 44);
}

// A tappable row whose button covers the laid-out text's height widened 1.1 times about its centre.
void ReplayRow(builder_t& b, std::u32string const& text, leftinfo_button_t::action_fn action) {
    // The count taken before the layout shows afterwards whether a text was really added. Without
    // that check back() could read an earlier row's bounds, or an empty vector.
    std::size_t const before = b.out.texts_.size();
    AddPanelText(b.layout, text, b.cursor, Config().list.font, kAccent, false, 0.05f, 1.0f);
    float top = b.cursor.y, bottom = b.cursor.y + 0.05f;
    if (b.out.texts_.size() > before) {
        math::Vec4<float> const& px = b.out.texts_.back().bounds;  // x0, y0, x1, y1 in pixels
        // Pixel bounds become screen fractions here. On a screen 1000 pixels high, a text from 500
        // to 540 has its centre at 0.52 and a half height of 0.022, so the button spans 0.498 to
        // 0.542.
        float const centre = 0.5f * (px.y + px.w) / b.layout.screen.y;
        float const half = 0.55f * (px.w - px.y) / b.layout.screen.y;
        top = centre - half;
        bottom = centre + half;
    }
    // The button starts at the screen's left edge rather than at the text, which makes the whole
    // row width tappable.
    b.out.buttons_.push_back(leftinfo_button_t{.id_ = 0,
                                               .rect_ = {0.0f, top, kRowButtonRight, bottom},
                                               .alpha_ = 1.0f,
                                               .action_ = std::move(action)});
    b.cursor.y += 0.05f;
}

enum class EReplayOf : std::uint8_t { Best = 1, Last = 2 };  // the replay request's ghost list

// Closes the menu, then asks for the replay of the chosen run; the replay clock starts at 0 and
// ends with the run.
void WatchReplay(SessionInfo const& info, SessionMutator& mutator, std::uint32_t challenge, EReplayOf which) {
    // The closing goes into the history before the replay start, so the replay event is the newer
    // of the two.
    GameEvent closed;
    MakeEventMenuClosed(closed, info.event_history_, info.time_);
    mutator.event_history_.PushEvent(std::move(closed));
    auto const& headers = info.GetAllSceneHeaders();
    std::size_t const loaded = info.CurrentSceneIndex();
    // An index outside the headers gives an empty scene name instead of reading past the end.
    std::string scene = loaded < headers.size() ? headers[loaded].firstname_ : std::string();
    GameEvent replay;
    MakeEventReplayStarted(replay, std::move(scene), challenge, static_cast<std::uint8_t>(which), info.time_);
    mutator.event_history_.PushEvent(std::move(replay));
    ghost_store_t const& store =
        which == EReplayOf::Best ? info.session_state_.ghost_best_ : info.session_state_.ghost_last_;
    auto const run = store.find(challenge);
    replay_view_t& clock = mutator.session_state_.replay_;
    clock.time = 0.0f;
    // A challenge without a stored run, or with one that ReplayEndTime rejects, gets length 0. The
    // replay event has been pushed by then regardless.
    clock.length = ReplayEndTime(run == store.end() ? nullptr : &run->second).value_or(0.0f);
    LOG_I << "Replay from the map:"
          << fmt::format("challenge {} {} run, {:.2f} s", challenge,
                         which == EReplayOf::Best ? "best" : "last", clock.length);
}

}  // namespace

namespace leftinfo_detail {

// Needs scene_info, viewed and achievements to be set and index to lie within the scene's
// challenges, as none of these is checked. Each block leaves the cursor at the top of the next, so
// moving a block shifts everything below it.
void ChallengeSection(builder_t& b, leftinfo_input_t const& in, std::uint32_t index,
                      SceneProgressStats const& stats, bool double_diamond) {
    panel_config_t const& c = Config();
    ChallengeInfo const& ch = in.scene_info->challenges_[index];
    std::u32string title = in.viewed->displayname_u32_;
    if (std::u32string const difficulty = GetChallengeDifficultyName(ch.difficulty_); !difficulty.empty())
        title += U" - " + difficulty;
    b.Text(title, c.row0, false, c.row0.size);
    b.cursor.y += 0.03f;
    // The plain name, widened, stands in when the challenge has no UTF-32 name.
    b.Text(ch.name_u32_.empty() ? Widen(ch.name_) : ch.name_u32_, c.row1, true, c.row1.size);
    b.cursor.y += 0.07f + 0.01f;
    std::optional<challenge_result_state_t> const& fresh = in.fresh_result;
    // The goal gives way to the result right after a run, which leaves room for the reward rows
    // further down.
    if (!fresh) {
        std::u32string const goal = util::word_wrap_join_u32(GetChallengeDescription(ch), 30,
                                                             ns_loc::is_language_japanese(b.layout.language));
        b.Text(goal, c.row3, false, c.row3.size);
        // The height follows the wrapped line count: two line breaks mean three lines, so 3 *
        // 0.035 + 0.03 = 0.135.
        b.cursor.y += 0.035f * static_cast<float>(1 + std::count(goal.begin(), goal.end(), U'\n')) + 0.03f;
    }

    if (in.global_loading) {
        // Blinks once a second while the leaderboard loads.
        float const grey = in.time - std::floor(in.time) > 0.5f ? 1.0f : 0.5f;
        AddPanelText(b.layout, Tr("Loading global highscore..."), b.cursor, c.list.font, {grey, grey, grey},
                     false, 0.7f * 0.05f, 1.0f);
        b.cursor.y += 2.0f * 0.05f;
    }
    auto const [list, best] = ChallengeResultList(in, ch, double_diamond);
    bool const lower = ch.kind_ == 1;
    std::u32string const unit = ChallengeUnit(ch);
    float const list_y = b.cursor.y;
    float values_right = b.cursor.x;
    // The list is drawn in two passes. This one draws the values and finds how far right the
    // widest reaches; the next starts its labels from that common edge, so it has to begin again
    // at list_y and step by the same 0.05.
    for (challenge_entry_t const& e : list) {
        Vec4<float> const colour = ChallengeListColor(best, lower, e);
        // The trailing space is part of the measured text and forms the gap before the label.
        std::u32string const text =
            ChallengeValueText(ch, e.value) + (unit.empty() ? U"" : U" " + unit) + U" ";
        Vec2<float> const at{b.cursor.x + RowWobble(e, text, in.time), b.cursor.y};
        values_right = std::max(
            values_right, AddMonospacedText(b.layout, text, at, c.list.font, colour, 0.05f, 1.0f).first);
        b.cursor.y += 0.05f;
    }
    b.cursor.y = list_y;
    Vec2<float> const icon_offset = c.sport_icon_offset;
    Vec4<float> const icon_colour = c.sport_icon_colour;
    for (challenge_entry_t const& e : list) {
        Vec4<float> const colour = ChallengeListColor(best, lower, e);
        AddPanelText(b.layout, e.label, {values_right + RowWobble(e, e.label, in.time), b.cursor.y},
                     c.list.font, {colour.x, colour.y, colour.z}, false, 0.05f, colour.w);
        if (std::string_view const icon = SportIcon(e.sport); !icon.empty()) {
            // Scaling by height over width makes the box square in pixels: 0.028 widths by 0.05
            // heights on 1920 x 1080. The box ends at start_x, so before the configured offset it
            // sits just left of the values.
            float const w = 0.05f * in.screen.y / in.screen.x;
            math::Rect<float> box{b.start_x - w + icon_offset.x, b.cursor.y + icon_offset.y,
                                  b.start_x + icon_offset.x, b.cursor.y + 0.05f + icon_offset.y};
            // An inset of 15 percent on each side leaves the picture 70 percent of the box.
            float const dx = 0.15f * (box.x1 - box.x0), dy = 0.15f * (box.y1 - box.y0);
            b.out.icons_.push_back(
                gfx::SpriteItem{.texture = icon,
                                .source = {0.0f, 0.0f, 1.0f, 1.0f},
                                .destination = {box.x0 + dx, box.y0 + dy, box.x1 - dx, box.y1 - dy},
                                .color = icon_colour,
                                .rotation = 0.0f});
        }
        b.cursor.y += 0.05f;
    }
    b.cursor.x = b.start_x;

    // The rewards are differences between the levels and ski passes before and after the run, so
    // they are shown just when the result marks its levels as valid.
    if (fresh && fresh->levels_valid) {
        RewardRows(b, ChallengeRewards(*fresh, *in.scene_info), *fresh, in.time);
        b.cursor.y += 0.05f;
        b.ActionRow(Tr("Restart challenge"), RestartChallengeAction{});
    }
    if (!fresh) {
        // A negative requirement is raised to 0 before the cast, otherwise it would become a huge
        // unsigned number and lock the challenge. Inside the branch the requirement exceeds the
        // earned total, so the subtraction cannot wrap: 10 required and 7 earned shows +3.
        if (stats.earned_total_ < static_cast<std::uint64_t>(std::max(ch.required_skipasses_, 0))) {
            b.ListRow(Fmt("+{} ski passes to unlock",
                          {Num(static_cast<std::uint64_t>(ch.required_skipasses_) - stats.earned_total_)}));
        } else if (SceneAchievements::GetUIntOrDefault(in.achievements->cname_to_num_starts_, ch.name_, 0) ==
                       0 &&
                   in.viewing_loaded) {
            b.ListRow(Tr("Visit for fast travel"));
        }
    }
    // Replays are offered for the loaded scene, outside a running challenge and outside
    // multiplayer. The rows then appear separately, depending on which of the two runs has an end
    // time.
    if (in.has_replay_cam && !in.challenge_active && in.viewing_loaded && !in.multiplayer) {
        b.cursor.y += 0.1f * 0.05f;
        if (in.best_replay_end)
            ReplayRow(b, Tr("Watch best replay"), WatchBestReplayAction{.challenge = index});
        if (in.last_replay_end)
            ReplayRow(b, Tr("Watch last replay"), WatchLastReplayAction{.challenge = index});
    }
}

}  // namespace leftinfo_detail

void SortAndCutChallengeList(std::vector<challenge_entry_t>& list, bool lower_is_better,
                             bool leaderboard_loaded, int personal_best_level) {
    // The sort is stable, so equal values keep the order in which ChallengeResultList added them:
    // a medal limit stays above a result that exactly meets it.
    std::stable_sort(list.begin(), list.end(),
                     [lower_is_better](challenge_entry_t const& a, challenge_entry_t const& b) {
                         return lower_is_better ? a.value < b.value : a.value > b.value;
                     });
    constexpr std::size_t kMaxRows = 8;
    // A list that already fits is returned sorted but otherwise whole, even with the leaderboard
    // loaded.
    if (list.size() <= kMaxRows)
        return;
    // Searches from the bottom of the sorted list, so the worst-placed match goes first. Returns
    // false when nothing matches, which is what ends the loop further down.
    auto remove_last_of = [&list](auto pred) {
        auto const it = std::find_if(list.rbegin(), list.rend(), pred);
        if (it == list.rend())
            return false;
        // A reverse iterator's base() points one element past the one it refers to, so it is
        // advanced once before the conversion to erase the matched element itself.
        list.erase(std::next(it).base());
        return true;
    };
    if (leaderboard_loaded) {
        // Leaderboard rows take precedence over the player's other results, which all go, even if
        // that leaves fewer than eight rows.
        std::erase_if(list,
                      [](challenge_entry_t const& e) { return e.kind == challenge_entry_t::OtherResult; });
        bool const has_best = std::any_of(list.begin(), list.end(), [](challenge_entry_t const& e) {
            return e.kind == challenge_entry_t::PersonalBest;
        });
        // A player above level 1 loses the worst-placed limit row. Four limits, a personal best at
        // level 3 and ten leaderboard rows make 15; this step leaves 14, and the loop below then
        // drops six leaderboard rows to reach 8.
        if (has_best && personal_best_level > 1)
            remove_last_of(
                [](challenge_entry_t const& e) { return e.kind <= challenge_entry_t::DoubleDiamondLimit; });
    }
    while (list.size() > kMaxRows &&
           remove_last_of([](challenge_entry_t const& e) { return e.kind == challenge_entry_t::Global; })) {
    }
    // Reached with too many rows when no leaderboard rows are left to drop; the tail of the sorted
    // list is cut, whatever its kind.
    if (list.size() > kMaxRows)
        list.resize(kMaxRows);
}

// The first score is used when present, the second otherwise, and each has its own divisor. For a
// time, 83450 in the first and 8345 in the second both mean 83.45. The division is done in double,
// so large integers are not rounded before scaling.
float GlobalResultValue(ChallengeInfo const& ch, std::optional<std::int64_t> u,
                        std::optional<std::int64_t> v) {
    std::uint8_t const k = ch.kind_, s = ch.param_;
    auto scaled = [&](double u_div, double v_div, float neither) {
        if (u)
            return static_cast<float>(static_cast<double>(*u) / u_div);
        if (v)
            return static_cast<float>(static_cast<double>(*v) / v_div);
        return neither;
    };
    // An entry without either score gets 1000 here, a long time that sorts toward the bottom where
    // lower is better. The other formats use 0 for the same effect.
    if (k == 1 || s == 4)
        return scaled(1000.0, 100.0, 1000.0f);
    if (k == 4 || k == 6 || s == 3 || s == 5 || s == 6 || s == 7 || k == 3 || (k == 2 && s == 0))
        return scaled(1000.0, 1000.0, 0.0f);
    if (k == 5 && (s == 1 || s == 2))
        return scaled(1.0, 1.0, 0.0f);  // whole numbers already
    return -1.0f;
}

math::Vec4<float> ChallengeListColor(std::optional<float> best, bool lower_is_better,
                                     challenge_entry_t const& e) {
    auto const& colours = Config().clist_colours;
    // The kind doubles as the index into the configured colours, so that table has to follow the
    // order of the entry kinds. A kind beyond its end falls back to a default colour.
    Vec3<float> const rgb = e.kind < colours.size() ? colours[e.kind] : Vec3<float>{};
    float alpha = 1.0f;
    // Dims the rows the best result has already reached, equality included. With lower better, a
    // best of 61.2 puts a limit of 65 at half alpha and leaves one of 60 at full.
    if (e.kind <= challenge_entry_t::LastResult && best &&
        (lower_is_better ? *best <= e.value : *best >= e.value))
        alpha = 0.5f;
    return {rgb.x, rgb.y, rgb.z, alpha};
}

// Entries are added from limits to own results to leaderboard, and later steps look at earlier
// ones to avoid showing a run twice. Reordering them would change both the duplicates and the
// order of ties.
challenge_list_t ChallengeResultList(leftinfo_input_t const& in, ChallengeInfo const& ch,
                                     bool double_diamond) {
    static constexpr std::string_view kMedals[] = {"Bronze", "Silver", "Gold", "Double Diamond"};
    SceneAchievements const& a = *in.achievements;
    ChallengeGoalView const goal = ChallengeGoalView::Make(ch, double_diamond);
    std::vector<challenge_entry_t> list;
    std::optional<float> best;
    // A timed challenge with a single threshold has a time limit rather than medals, so its row is
    // named accordingly.
    if (goal.thresholds.size() == 1 && ch.kind_ == 1) {
        list.push_back({Tr("Max time"), goal.thresholds[0], challenge_entry_t::MedalLimit, 0});
    } else {
        // The index picks the medal name, so there may be at most four thresholds, ordered from
        // Bronze upward.
        for (std::size_t i = 0; i < goal.thresholds.size(); ++i)
            list.push_back({Tr(kMedals[i]), goal.thresholds[i],
                            i == 3 ? challenge_entry_t::DoubleDiamondLimit : challenge_entry_t::MedalLimit,
                            0});
    }
    ChallengeResultsSummary const results = a.GetChallengeResults(ch, true);
    if (results.best_)
        best = results.best_->result_;
    std::optional<challenge_result_state_t> const& fresh = in.fresh_result;
    // The fresh result, stored by now: a new highscore when it is the best and a result came before it.
    std::optional<float> const fresh_value = fresh ? fresh->result : std::nullopt;
    if (fresh_value) {
        // The optionals are compared whole, and fresh_value is known to be set, so the test fails
        // when no best exists.
        bool const highscore = fresh->previous_last && best == fresh_value;
        list.push_back({Tr(highscore ? "New highscore!" : "New result"), *fresh_value,
                        highscore ? challenge_entry_t::NewHighscore : challenge_entry_t::NewResult,
                        fresh->sport});
    }
    // When the fresh result is itself the best, its own row already shows that value.
    if (results.best_ && best != fresh_value)
        list.push_back({Tr("Personal best"), results.best_->result_, challenge_entry_t::PersonalBest,
                        static_cast<std::uint8_t>(results.best_->sport_)});
    std::optional<float> last;
    // The stored last result is the fresh run by now, so the one before it has to come from the
    // fresh state. If there was none, last stays empty and no row is added.
    if (fresh)
        last = fresh->previous_last;
    else if (auto it = a.cname_to_last_result_.find(ch.name_); it != a.cname_to_last_result_.end())
        last = it->second;
    if (last && last != fresh_value && last != best)
        list.push_back({Tr("Last result"), *last, challenge_entry_t::LastResult,
                        fresh ? fresh->sport : std::uint8_t{0}});
    std::u32string const player = in.player_label.empty() ? Tr("You") : in.player_label;
    if (auto it = a.cname_to_results_.find(ch.name_); it != a.cname_to_results_.end()) {
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            float const v = it->second[i];
            // Compares exact floats, so a stored result equal to a row already listed under one of
            // these kinds is skipped. Leaderboard rows are added later and take no part.
            bool const listed = std::any_of(list.begin(), list.end(), [v](challenge_entry_t const& e) {
                return e.kind >= challenge_entry_t::Global && e.value == v;
            });
            if (!listed)
                list.push_back({player, v, challenge_entry_t::OtherResult,
                                static_cast<std::uint8_t>(a.GetResultSport(ch.name_, i))});
        }
    }
    // Added after the player's own results, so on equal values the player's row stands above the
    // leaderboard's. A sport outside 1 to 4 becomes 0 and gets no icon.
    if (in.global_results)
        for (global_result_t const& g : *in.global_results)
            list.push_back({g.name, GlobalResultValue(ch, g.score, g.extra_score), challenge_entry_t::Global,
                            g.sport >= 1 && g.sport <= 4 ? g.sport : std::uint8_t{0}});
    // Level 0 without a best result keeps the cut from dropping a limit row on the level's
    // account.
    int const best_level = best ? GetChallengeMedalLevel(goal, *best) : 0;
    SortAndCutChallengeList(list, goal.lower_is_better != 0, in.global_results.has_value(), best_level);
    // The best value is returned separately because its row may have been cut, while the colours
    // still depend on it.
    return {.entries = std::move(list), .best = best};
}

challenge_rewards_t ChallengeRewards(challenge_result_state_t const& fresh, ns_scene::SceneInfo const& info) {
    // Levels count toward ski passes up to 3, and what lies above counts as double diamonds. Going
    // from level 1 to 4 earns 3 - 1 = 2 ski passes and 1 double diamond.
    auto const capped = [](std::uint64_t level) { return std::min<std::uint64_t>(level, 3); };
    challenge_rewards_t r;
    // The comparison guards the unsigned subtraction, which would wrap if the level had dropped.
    if (capped(fresh.level_after) > capped(fresh.level_before))
        r.skipasses = capped(fresh.level_after) - capped(fresh.level_before);
    r.double_diamonds = fresh.level_after > 3 ? fresh.level_after - 3 : 0;
    // True when the requirement lies between the two totals: from 9 to 11 ski passes, requirements
    // of 10 and 11 unlock, while 9 was already met. The comparison is signed, so a negative
    // requirement counts as met on both sides.
    auto const unlocked_by_run = [&](std::int32_t required) {
        auto const r64 = static_cast<std::int64_t>(required);
        return (static_cast<std::int64_t>(fresh.skipasses_after) < r64) !=
               (static_cast<std::int64_t>(fresh.skipasses_before) < r64);
    };
    for (ChallengeInfo const& c : info.challenges_)
        r.challenges += unlocked_by_run(c.required_skipasses_) ? 1 : 0;
    for (auto const& lift : info.lifts_)
        r.lifts += unlocked_by_run(lift.required_skipasses_) ? 1 : 0;
    return r;
}

float FreshEntryWobble(float time, float phase) {
    constexpr float kTwoPi = 6.2831853f;
    // The sine term runs from 0 to 0.005 and is shifted down, so a row moves left by at most 0.005
    // and not right of its place. The clamp removes rounding beyond that range. A phase of 1 is a
    // full turn, and a cycle lasts about 3.14 s.
    return std::clamp((std::sin(2.0f * time + phase * kTwoPi) + 1.0f) * 0.0025f - 0.005f, -0.005f, 0.0f);
}

float TextWobblePhase(std::u32string_view text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a over the characters
    for (char32_t ch : text) {
        hash ^= static_cast<std::uint32_t>(ch);
        // Unsigned multiplication wraps modulo 2 to the 32nd, which the hash relies on.
        hash *= 16777619u;
    }
    // The low 16 bits choose the entry of the random table, so equal texts share a phase.
    return RandomFloatAt(hash & 0xffffu);
}

std::u32string VerificationText(challenge_result_state_t const& fresh, ChallengeInfo const& ch) {
    float value = fresh.result.value_or(0.0f);
    // Values of the distance formats are halved before they go into the text, so 120 is written as
    // 60; others go in unchanged. Anything that reads this text back has to know the same rule.
    if (ch.kind_ == 4 || ch.kind_ == 6 || ch.param_ == 3 || ch.param_ == 5 || ch.param_ == 6)
        value *= 0.5f;
    return Widen(fmt::format("{}-{}-{}", kBuildNumber, static_cast<unsigned>(fresh.verification), value));
}

std::optional<float> ReplayEndTime(GhostRecorder const* run) {
    // The emptiness test comes before back(), which is undefined on an empty vector. A missing run
    // may be passed as null.
    if (run == nullptr || !run->valid || run->track.times.empty())
        return std::nullopt;
    return run->track.times.back();
}

void RestartChallengeAction::operator()(SessionInfo const& info, SessionMutator& mutator,
                                        MinimapState& io_minimapstate, std::optional<highlight_t>&) const {
    KESTEL_ASSERT(io_minimapstate.highlight_.has_value());
    KESTEL_ASSERT(info.scene_info_ != nullptr);
    ns_scene::SceneInfo const& viewed_sceneinfo = *info.scene_info_;
    // The highlight is resolved to a challenge first and to a lift just when it is no challenge,
    // so at most one of the two indices is set. Both are read here, before the highlight is
    // cleared at the end.
    std::optional<std::uint32_t> const challenge = io_minimapstate.highlight_.get_cidx(viewed_sceneinfo);
    std::optional<std::size_t> const lift =
        challenge ? std::nullopt : io_minimapstate.highlight_.get_lidx(viewed_sceneinfo);
    KESTEL_ASSERT(challenge || lift);
    std::optional<std::size_t> const challenge_index =
        challenge ? std::optional<std::size_t>(*challenge) : std::nullopt;
    // Without a known position no warp is pushed, but the menu still closes and the map state is
    // still reset.
    if (std::optional<RestartPosition> const place =
            WorldPlacePosition(viewed_sceneinfo, challenge_index, lift, std::nullopt)) {
        GameEvent warp;
        MakeEventWarp(warp, std::nullopt, 0, info.time_, place->pos_.x, place->pos_.y, place->dir_.x,
                      place->dir_.y);
        mutator.event_history_.PushEvent(std::move(warp));
    }
    GameEvent closed;
    MakeEventMenuClosed(closed, info.event_history_, info.time_);
    mutator.event_history_.PushEvent(std::move(closed));
    io_minimapstate.highlight_ = {};
    // Returns the map camera to its saved target, since the highlight it may have been aimed at is
    // gone.
    io_minimapstate.cam_target_ = io_minimapstate.cam_saved_;
}

// The challenge index was stored in the action when its row was built, so a later change of the
// highlight does not affect which run is replayed. The map state stays untouched.
void WatchBestReplayAction::operator()(SessionInfo const& info, SessionMutator& mutator, MinimapState&,
                                       std::optional<highlight_t>&) const {
    WatchReplay(info, mutator, challenge, EReplayOf::Best);
}

void WatchLastReplayAction::operator()(SessionInfo const& info, SessionMutator& mutator, MinimapState&,
                                       std::optional<highlight_t>&) const {
    WatchReplay(info, mutator, challenge, EReplayOf::Last);
}

}  // namespace game::ns_gamemenu
