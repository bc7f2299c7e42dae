/*
 * Builds the text panel of the piste map: a summary of the viewed mountain, or details of what is
 * selected on it. get_leftinfo_trds gathers session state into one input record, BuildLeftInfo
 * chooses the sections to draw from it, and FinalPass then fits the width and the buttons to the
 * finished texts. The sections share one builder, whose cursor moves down as rows are added, so
 * the order of the calls is the order on screen. Layout is done in fractions of the screen; texts
 * are stored in pixels, buttons and sprites in fractions.
 */
#include "game_src/gamemenu/minimap_leftinfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "game_src/cloud_service/csp_data.h"
#include "game_src/events/event_history.h"
#include "game_src/gamemenu/detail/minimap_leftinfo_detail.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/gamemenu/minimap_countries.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/tricks/trick_id.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_unlocker.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "loc_src/languages.h"
#include "math_src/polyline.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {
namespace leftinfo_detail {

namespace {

// Only the font and the colour are looked up in the live file; the size, a fraction of the screen
// height, and the gap are fixed by the caller.
row_style_t Style(std::string_view font_key, float size, std::string_view colour_key, float gap) {
    using namespace misc::live_file;
    return {get_string(font_key, ""), size, get_vec3(colour_key, {}), gap};
}

}  // namespace

panel_config_t const& Config() {
    using namespace misc::live_file;
    // Filled on the first call and kept for the rest of the run, so a live-file value changed
    // after that does not reach the panel. Several sections repeat these sizes and gaps as plain
    // numbers when they move the cursor: 0.07f + 0.01f is row1's size plus its gap, 0.04f + 0.03f
    // is row2's. Change both places together, or the rows overlap or drift apart.
    static panel_config_t const c{
        .scene_name = Style("minimap.scenename_font", 0.1f, "minimap.scenename_color", 0.0f),
        .row0 = Style("minimap.row0_font", 0.03f, "minimap.row0_color", 0.0f),
        .row1 = Style("minimap.row1_font", 0.07f, "minimap.row1_color", 0.01f),
        .row2 = Style("minimap.row2_font", 0.04f, "minimap.row2_color", 0.03f),
        .row3 = Style("minimap.row3_font", 0.035f, "minimap.row3_color", 0.03f),
        .list = Style("minimap.list_font", 0.05f, "minimap.list_color", 0.0f),
        .start_cursor = get_vec2("minimap.leftside.start_cursor01", {}),
        .double_diamond_colour = get_vec3("minimap.double_diamond_color", {}),
        .clist_colours = {get_vec3("minimap.clist.color_skipasslimit", {}),
                          get_vec3("minimap.clist.color_doublediamondlimit", {}),
                          get_vec3("minimap.clist.color_global", {}),
                          get_vec3("minimap.clist.color_local", {}),
                          get_vec3("minimap.clist.color_locallast", {}),
                          get_vec3("minimap.clist.color_localbest", {}),
                          get_vec3("minimap.clist.color_localnew", {}),
                          get_vec3("minimap.clist.color_localnewbest", {})},
        .skipass_header_font = get_string("minimap.leftside.skipasses.header_font", ""),
        .skipass_list_font = get_string("minimap.leftside.skipasses.list_font", ""),
        .skipass_header_colour = get_vec4("minimap.leftside.skipasses.header_color", {}),
        .skipass_highlight = get_vec4("minimap.leftside.skipasses.list_color_highlight", {}),
        .skipass_caught = get_vec4("minimap.leftside.skipasses.list_color_caught", {}),
        .skipass_uncaught = get_vec4("minimap.leftside.skipasses.list_color_uncaught", {}),
        .sport_icon_offset = get_vec2("minimap.sport_icon.offset", {}),
        .sport_icon_colour = get_vec4("minimap.sport_icon.color", {}),
        .verification_pos = get_vec2("minimap.leftside.verificationstr_pos", {}),
    };
    return c;
}

std::u32string Tr(std::string_view key) {
    return ns_game_texts::Translate(key);
}

std::u32string Num(std::uint64_t n) {
    return util::to_u32string_u64(n);
}

// The pattern is translated first and filled in afterwards, so the key has to be the whole pattern
// with its placeholders. The arguments are views, mostly of temporaries from Num, which live just
// until the calling expression ends.
std::u32string Fmt(std::string_view key, std::initializer_list<std::u32string_view> args) {
    return FormatText(Tr(key), args);
}

// Makes one code point out of each byte and decodes nothing, which is enough for the ASCII digits
// that format_number gives.
std::u32string Widen(std::string_view s) {
    return {s.begin(), s.end()};
}

// Halves move away from zero whatever the current rounding mode: 2.5 gives 3 and -2.5 gives -3.
float RoundHalfAway(float v) {
    return std::round(v);
}

}  // namespace leftinfo_detail

namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;
using namespace leftinfo_detail;

constexpr std::uint64_t kLogTableEvery = 60;  // updates between the log lines of the room's table

std::u32string TrickName(std::string_view id) {
    trick_records_t const records = ParseTrickId(id);
    return MakeTrickNameOrEmpty({records.data(), records.size()});
}

// --- The mountain overview

// While a room is active: "Multiplayer", then the players' names and beside them their wins, in two
// columns; the local player's row lighter.
void MultiplayerTable(builder_t& b, std::span<multiplayer_row_t const> rows) {
    constexpr float kHeading = 0.03f;
    constexpr float kRow = 0.8f * 0.05f;
    panel_config_t const& c = Config();
    b.cursor.y += kHeading;
    b.Text(Tr("Multiplayer"), c.list, false, kHeading);
    b.cursor.y += kHeading;
    // Three tenths of the way from the list colour to white, so a channel of 0.5 becomes 0.65.
    Vec3<float> const local = c.list.colour + (kWhite - c.list.colour) * 0.3f;
    auto colour = [&](multiplayer_row_t const& r) { return r.local ? local : c.list.colour; };
    // Draws one cell and answers its right edge as a fraction of the screen width. Row 0 holds the
    // column headings, which is why the players start at row i + 1.
    auto cell = [&](std::u32string_view text, float x, std::size_t row, Vec3<float> rgb) {
        return AddPanelText(b.layout, text, {x, b.cursor.y + kRow * static_cast<float>(row)}, "contrailone", rgb,
                            false, kRow, 1.0f);
    };
    // Despite its name this is an x position, the furthest right edge in the first column, and the
    // second column starts from it. All names therefore have to be laid out before the first count
    // is drawn.
    float width = cell(Tr("Players"), b.cursor.x, 0, c.list.colour);
    for (std::size_t i = 0; i < rows.size(); ++i)
        width = std::max(width, cell(util::to_u32string(rows[i].name), b.cursor.x, i + 1, colour(rows[i])));
    // A laid-out text ends at its last glyph, so the blanks that pad the names leave no room: half a
    // row's height keeps the counts clear of the longest name.
    width += 0.5f * kRow * b.layout.screen.y / b.layout.screen.x;
    cell(Tr("Wins"), width, 0, c.list.colour);
    for (std::size_t i = 0; i < rows.size(); ++i)
        cell(Widen(util::format_number(4, 0, '.', static_cast<float>(rows[i].wins))), width, i + 1, colour(rows[i]));
    // The cells were placed relative to an unmoved cursor, so the whole table is stepped over
    // here: three players and the heading row take 4 * 0.04 = 0.16 of the height.
    b.cursor.y += kRow * static_cast<float>(rows.size() + 1);
}

// Writes the mountain's name, country and flag, then exactly one of three bodies: "Locked", the
// room's table, or the progress rows. The lock is tested first, so a locked mountain shows no
// table even while a room is active.
void OverviewSection(builder_t& b, leftinfo_input_t const& in, SceneProgressStats const& stats,
                     bool double_diamond) {
    panel_config_t const& c = Config();
    ns_scene::SceneInfo const& si = *in.scene_info;
    b.Text(in.viewed->displayname_u32_, c.scene_name, true, c.scene_name.size);
    b.cursor.y += 0.1f;
    std::string_view const id = in.viewed->firstname_;
    float const country_right = b.Text(GetCountryDisplayName(id), c.row0, false, c.row0.size);
    // The side is a fraction of the height. Multiplying it by height over width below keeps the
    // flag square: on a 2000 x 1000 screen 0.033 high becomes 0.0165 wide.
    float const side = 1.1f * 0.03f;
    float const x0 = country_right + 0.005f;
    b.out.flags_.push_back(gfx::SpriteItem{
        .texture = GetMountainFlagName(id),
        .source = {0.0f, 0.0f, 1.0f, 1.0f},
        .destination = {x0, b.cursor.y, x0 + side * in.screen.y / in.screen.x, b.cursor.y + side},
        .color = {1.0f, 1.0f, 1.0f, 0.8f * b.layout.alpha},
        .rotation = 0.0f});
    b.cursor.y += 0.03f;
    float const base = 0.75f * 0.05f;
    if (!in.unlocked) {
        b.Text(Tr("Locked"), c.list, false, base);
        b.cursor.y += base;
        return;
    }
    if (in.multiplayer) {
        MultiplayerTable(b, in.players);
        return;
    }
    // Each row moves the cursor by its own size, so the smaller Double Diamonds row takes up less
    // height than its neighbours.
    auto row = [&](std::u32string const& text, float size, Vec3<float> colour) {
        AddPanelText(b.layout, text, b.cursor, c.list.font, colour, false, size, 1.0f);
        b.cursor.y += size;
    };
    row(Fmt("Ski passes {} / {}", {Num(stats.earned_total_), Num(stats.possible_total_)}), base,
        c.list.colour);
    if (double_diamond) {
        // The brightness follows the fraction of the time: it is 0.9 at a whole number, rises to
        // 1.0 halfway to the next and falls back, so the pulse has no jump where the fraction
        // wraps around.
        float const frac = in.time - std::floor(in.time);
        float const pulse = 1.0f - 0.2f * std::abs(0.5f - frac);
        row(Fmt("Double Diamonds {} / {}", {Num(stats.level4_reached_), Num(stats.level4_available_)}),
            0.7f * base, c.double_diamond_colour * pulse);
    }
    // One entry per challenge, including those without a result, whose best stays empty and counts
    // as nothing. The thresholds are views into the scene info, so the list must not outlive it.
    std::vector<score_challenge_t> terms;
    terms.reserve(si.challenges_.size());
    for (ChallengeInfo const& ch : si.challenges_) {
        ChallengeResultsSummary const r = in.achievements->GetChallengeResults(ch, true);
        terms.push_back({.lower_is_better = ch.kind_ == 1,
                         .sub_kind = ch.param_,
                         .reached_only = ch.is_trial_ != 0,
                         .thresholds = {ch.thresholds_.data(), ch.thresholds_.size()},
                         .best = r.best_ ? std::optional<float>(r.best_->result_) : std::nullopt});
    }
    std::uint64_t const score =
        MountainScore(terms, stats.skipasses_caught_, stats.stargroups_caught_, stats.possible_total_);
    row(Fmt("Mountain Score {}p", {Num(score)}), base, c.list.colour);
    std::uint64_t ridden = 0;
    for (auto const& lift : si.lifts_)
        if (SceneAchievements::GetUIntOrDefault(in.achievements->liftname_to_num_rides_, lift.name_, 0) > 0)
            ++ridden;
    row(Fmt("Unlocked lifts {} / {}", {Num(ridden), Num(si.lifts_.size())}), base, c.list.colour);
    // Clamped before the cast below, because converting a negative float to an unsigned integer is
    // undefined.
    float const tricks = std::max(0.0f, RoundHalfAway(in.achievements->TopFiveTrickScoreSum()));
    row(Fmt("Top five tricks score {}p", {Num(static_cast<std::uint64_t>(tricks))}), base, c.list.colour);
}

// --- Lift, top tricks, player, ski passes

void LiftSection(builder_t& b, leftinfo_input_t const& in, std::size_t index,
                 SceneProgressStats const& stats) {
    panel_config_t const& c = Config();
    ns_scene::SceneInfo const& si = *in.scene_info;
    // BuildLeftInfo passes an index that get_lidx has already checked against the same list. The
    // curve needs two points or more to have a length.
    KESTEL_ASSERT(index < si.GetLiftCount());
    auto const& lift = si.lifts_[index];
    KESTEL_ASSERT(lift.linear_curve_.size() > 1);
    b.Text(lift.name_u32_.empty() ? Widen(lift.name_) : lift.name_u32_, c.row1, true, c.row1.size);
    b.cursor.y += 0.07f + 0.01f;
    auto const& names = GetEntityTypeNames();
    // A subtype outside the table of names becomes an empty name, for which LiftTypeText gives its
    // "UnknownLiftType" text.
    std::string_view const subtype =
        lift.subtype_ >= 0 && static_cast<std::size_t>(lift.subtype_) < names.size()
            ? std::string_view(names[static_cast<std::size_t>(lift.subtype_)])
            : std::string_view();
    // Halved to get metres, the same scale ValueWithUnitText applies to its "m" values: a curve
    // 840 units long is shown as 420.
    float const length = math::polyline_length(std::span<Vec3<float> const>(lift.linear_curve_)) * 0.5f;
    std::u32string const type_row =
        LiftTypeText(subtype) + U" " + Widen(util::format_number(3, 0, '.', length)) + Tr("m");
    b.Text(type_row, c.row2, false, c.row2.size);
    b.cursor.y += 0.04f + 0.03f;
    // A negative requirement counts as none; cast directly, it would wrap to a huge number and the
    // lift would look locked for good.
    std::uint64_t const required = static_cast<std::uint64_t>(std::max(lift.required_skipasses_, 0));
    std::uint32_t const rides =
        SceneAchievements::GetUIntOrDefault(in.achievements->liftname_to_num_rides_, lift.name_, 0);
    // The comparison also keeps the unsigned subtraction from wrapping: 12 earned of 15 required
    // shows "+3". With enough passes, a lift on a mountain other than the loaded one is listed as
    // unlocked even with no rides, and the hint to visit it appears just for an unridden lift on
    // the loaded mountain.
    if (stats.earned_total_ < required) {
        b.ListRow(Fmt("+{} ski passes to unlock", {Num(required - stats.earned_total_)}), 0.0f);
    } else if (rides > 0 || !in.viewing_loaded) {
        b.ListRow(Tr("Lift unlocked"));
        b.ListRow(Fmt("Num rides {}", {Num(rides)}), 0.0f);
    } else {
        b.ListRow(Tr("Visit for fast travel"), 0.0f);
    }
    b.cursor.y += 0.05f;
}

// A two-column table: left texts in the list font, right texts monospaced, at the left column's right edge.
struct table_row_t {
    std::u32string left, right;
    Vec3<float> colour{1.0f, 1.0f, 1.0f};
    std::optional<std::size_t> action;  // a top-trick spot to select
};

// Works in two passes, since the right column can start only once the widest left text is known.
// The first pass draws the left texts, adds the buttons and moves the cursor below the table; the
// second goes back to the saved top with its own y. Both must step by the same row height, or the
// two columns lose their alignment.
void DrawTable(builder_t& b, std::vector<table_row_t> const& rows) {
    panel_config_t const& c = Config();
    float const top = b.cursor.y;
    float right = b.cursor.x;
    for (table_row_t const& r : rows) {
        right = std::max(right, AddPanelText(b.layout, r.left + U"   ", b.cursor, c.list.font, r.colour,
                                             false, 0.05f, 1.0f));
        if (r.action) {
            std::size_t const spot = *r.action;
            // The right edge is provisional: FinalPass stretches the button to the panel's final
            // width. The action holds the spot by value because it runs after this table is gone,
            // and it replaces the whole selection with that one spot.
            b.out.buttons_.push_back(leftinfo_button_t{
                .rect_ = {0.0f, b.cursor.y, kRowButtonRight, b.cursor.y + 0.05f},
                .alpha_ = 1.0f,
                .action_ = [spot](SessionInfo const&, SessionMutator&, MinimapState&,
                                  std::optional<highlight_t>& next) { next = highlight_t{.fidx_ = spot}; }});
        }
        b.cursor.y += 0.05f;
    }
    float y = top;
    for (table_row_t const& r : rows) {
        AddMonospacedText(b.layout, r.right, {right, y}, c.list.font,
                          {r.colour.x, r.colour.y, r.colour.z, 1.0f}, 0.05f, 1.0f);
        y += 0.05f;
    }
}

void TopTrickSection(builder_t& b, leftinfo_input_t const& in, std::size_t spot) {
    panel_config_t const& c = Config();
    SceneAchievements const& a = *in.achievements;
    b.Text(Fmt("Top tricks {}/{}", {Num(spot + 1), Num(5)}), c.row1, false, c.row1.size);
    b.cursor.y += 0.07f + 0.01f;
    std::u32string const about =
        util::word_wrap_join_u32(Tr("The five best tricks landed around the mountain."), 30,
                                 ns_loc::is_language_japanese(b.layout.language));
    b.Text(about, c.row3, false, c.row3.size);
    // The wrapped text has one line more than it has line breaks: two breaks give 3 * 0.035 + 0.03
    // = 0.135.
    b.cursor.y += 0.035f * static_cast<float>(1 + std::count(about.begin(), about.end(), U'\n')) + 0.03f;
    std::vector<table_row_t> rows;
    float total = 0.0f;
    SceneAchievements::spots_t const spots = a.TopFiveTricks();
    for (std::size_t i = 0; i < spots.size(); ++i) {
        Vec4<float> const s = spots[i];
        std::u32string name;
        // A spot carries no trick id, so the id is found by searching the lists of all tricks for
        // an equal vector, score included. The first list that holds it decides the name; a spot
        // found in none falls back to the name made from no records.
        for (auto const& [id, positions] : a.trickid_to_feature_spots_)
            if (std::find(positions.begin(), positions.end(), s) != positions.end()) {
                name = TrickName(id);
                break;
            }
        if (name.empty())
            name = MakeTrickNameOrEmpty({});
        total += s.w;
        rows.push_back({name, PointsColumnText(s.w), i == spot ? kAccent : kWhite, i});
    }
    // Without an action the total gets no button, so just the spots above it can be selected.
    rows.push_back({Tr("Total"), PointsColumnText(total), kWhite, std::nullopt});
    DrawTable(b, rows);
}

// Derives the colour from the row number alone, so a row keeps its colour from one update to the
// next. Each channel is moved 70% of the way to white to stay readable: 0.5 becomes 0.85. Row 2
// squares to 4 and reads the random values at 12385, 6805 and 140.
Vec3<float> AchievementRowColour(std::uint32_t i) {
    std::uint32_t const sq = i * i;
    auto channel = [](std::uint64_t index) {
        float const v = RandomFloatAt(index % 65536);
        return v + (1.0f - v) * 0.7f;
    };
    return {channel(10ull * sq + 12345), channel(20ull * sq + 6765),
            channel(((30ull * sq + 20) % 65536) & ~1ull)};
}

// Collects all rows as plain text pairs first and colours them by their final position at the end.
// A row that is left out therefore shifts the colours of those below it.
void PlayerSection(builder_t& b, leftinfo_input_t const& in) {
    panel_config_t const& c = Config();
    SceneAchievements const& a = *in.achievements;
    b.Text(Fmt("Position {}", {ns_texts::CoordinatesToText(in.player_position.x, in.player_position.y)}),
           c.row0, false, c.row0.size);
    b.cursor.y += 0.03f;
    b.Text(Tr("Achievements"), c.row1, false, c.row1.size);
    b.cursor.y += 0.07f + 0.01f;
    std::vector<std::pair<std::u32string, std::u32string>> rows;
    auto add = [&](std::string_view label, std::u32string value) {
        rows.emplace_back(Tr(label), std::move(value));
    };
    add("Best flow score:", ValueWithUnitText(a.max_flow_score_, "p"));
    add("Longest flow distance:", ValueWithUnitText(a.max_flow_distance_meters_, "m"));
    add("Height skied:", ValueWithUnitText(a.total_height_meters_, "m"));
    add("Distance skied:", ValueWithUnitText(a.total_ski_distance_meters_, "m"));
    add("Num lift rides:", Widen(util::format_number(6, 0, '.', static_cast<float>(a.TotalLiftRides()))));
    // This and the next three rows appear only for results worth showing. The limits apply to the
    // stored values, while the "m" rows print half of them: a stored drop of 12 passes the limit
    // of 10 and reads as 6 metres.
    if (a.max_drop_meters_ > 10.0f)
        add("Highest drop:", ValueWithUnitText(a.max_drop_meters_, "m"));
    if (a.max_airtime_sec_ > 5.0f)
        add("Best airtime:", ValueWithUnitText(a.max_airtime_sec_, "s"));
    if (a.max_airdist_meters_ > 15.0f)
        add("Longest jump:", ValueWithUnitText(a.max_airdist_meters_, "m"));
    if (a.max_airheight_meters_ > 15.0f)
        add("Highest air:", ValueWithUnitText(a.max_airheight_meters_, "m"));
    std::vector<std::pair<std::u32string, float>> tricks;
    for (std::string const& id : a.trickids_performed_) {
        // A trick performed without a recorded score is still listed as a candidate, with 0
        // points.
        auto const it = a.trickid_to_max_score_.find(id);
        tricks.emplace_back(TrickName(id), it == a.trickid_to_max_score_.end() ? 0.0f : it->second);
    }
    // Stable, so tricks with equal scores keep the order in which trickids_performed_ gives them
    // and do not swap places between updates. The cut to six has to come after the sort to keep
    // the best ones.
    std::stable_sort(tricks.begin(), tricks.end(),
                     [](auto const& x, auto const& y) { return x.second > y.second; });
    if (tricks.size() > 6)
        tricks.resize(6);
    for (auto const& [name, score] : tricks)
        rows.emplace_back(Fmt("Best {}:", {name}), ValueWithUnitText(score, "p"));
    std::vector<table_row_t> table;
    for (std::size_t i = 0; i < rows.size(); ++i)
        table.push_back(
            {rows[i].first, rows[i].second, AchievementRowColour(static_cast<std::uint32_t>(i)), {}});
    DrawTable(b, table);
}

void SkipassSection(builder_t& b, leftinfo_input_t const& in, std::size_t highlighted,
                    SceneProgressStats const& stats) {
    panel_config_t const& c = Config();
    Vec4<float> const h = c.skipass_header_colour;
    // Kept for FinalPass, which makes sure the panel reaches a little beyond this heading.
    b.skipass_header_right = AddPanelText(b.layout, Tr("Secret skipasses"), b.cursor, c.skipass_header_font,
                                          {h.x, h.y, h.z}, false, 0.07f, h.w);
    b.cursor.y += 0.0735f;
    Vec4<float> const caught = c.skipass_caught;
    // Three quarters of the way from the caught colour to white; the opacity stays that of the
    // caught colour.
    Vec3<float> const found_colour{caught.x + (1.0f - caught.x) * 0.75f, caught.y + (1.0f - caught.y) * 0.75f,
                                   caught.z + (1.0f - caught.z) * 0.75f};
    AddPanelText(b.layout,
                 Tr("Found:") + U" " + Num(stats.skipasses_caught_) + U" / " + Num(stats.skipasses_total_),
                 b.cursor, "contrailone", found_colour, false, 0.033f, caught.w);
    b.cursor.y += 0.04125f;
    auto const& passes = in.scene_info->skipasses_;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        // The selected pass is tested first, so it takes the highlight colour whether or not it
        // has been caught.
        Vec4<float> const colour =
            i == highlighted ? c.skipass_highlight
            : SceneAchievements::ContainsName(in.achievements->stars_catched_, passes[i].name_)
                ? c.skipass_caught
                : c.skipass_uncaught;
        AddPanelText(b.layout, Widen(passes[i].name_), b.cursor, c.skipass_list_font,
                     {colour.x, colour.y, colour.z}, false, 0.033f, colour.w);
        b.cursor.y += 0.03465f;
    }
}

// Has to run after all sections, since it measures the finished texts and then moves everything
// that was drawn. The order inside matters too: the width is taken before the notch shift, which
// is added once at the end.
void FinalPass(builder_t& b, bool has_notch) {
    float width = 0.0f;
    // The bounds are in pixels with the right edge in z. On a screen 2000 wide, a text ending at
    // 600 gives 0.30, or 0.33 with the margin; a ski pass heading ending at 0.35 asks for 0.357
    // and wins.
    for (gfx::TextDrawItem const& t : b.out.texts_)
        width = std::max(width, t.bounds.z / b.layout.screen.x);
    width += 0.03f;
    if (b.skipass_header_right)
        width = std::max(width, *b.skipass_header_right * 1.02f);
    for (leftinfo_button_t& button : b.out.buttons_)
        button.rect_.x1 = width;
    if (!has_notch) {
        b.out.width_ = width;
        return;
    }
    // Texts are stored in pixels and take the shift times the screen width, while buttons and
    // sprites are in fractions and take it unscaled. Using one for the other would tear the rows
    // away from their buttons.
    float const px = kNotchShift * b.layout.screen.x;
    for (gfx::TextDrawItem& t : b.out.texts_) {
        for (Vec4<float>& r : t.screen_rects)
            r.x += px;
        t.bounds.x += px;
        t.bounds.z += px;
    }
    for (leftinfo_button_t& button : b.out.buttons_) {
        button.rect_.x0 += kNotchShift;
        button.rect_.x1 += kNotchShift;
    }
    for (auto* list : {&b.out.flags_, &b.out.icons_})
        for (gfx::SpriteItem& s : *list) {
            s.destination.x0 += kNotchShift;
            s.destination.x1 += kNotchShift;
        }
    b.out.width_ = width + kNotchShift;
}

}  // namespace

// Lays out one text at a cursor given in fractions of the screen and answers its right edge, again
// as a fraction, so callers can place the next column. When there is nothing to draw or no list to
// draw into, the answer is the cursor's own x, which leaves a caller's running maximum unchanged.
// The font is swapped for the language's own unless `keep_font` is set, as it is for the
// mountain's name.
float AddPanelText(panel_layout_t const& layout, std::u32string_view text, Vec2<float> cursor,
                   std::string_view font, Vec3<float> colour, bool keep_font, float size, float alpha) {
    if (text.empty() || size == 0.0f || layout.texts == nullptr)
        return cursor.x;
    std::string_view const used = keep_font ? font : ns_loc::font_for_language(layout.language, font);
    gfx::TextDrawItem item;
    gfx::LayoutText(item, text.data(), text.size(), used,
                    {cursor.x * layout.screen.x, cursor.y * layout.screen.y},
                    static_cast<std::int32_t>(layout.screen.x), static_cast<std::int32_t>(layout.screen.y),
                    colour, size * layout.screen.y, layout.alpha * alpha, 0);
    // Read before the item is moved into the list, after which its contents can no longer be
    // relied on.
    float const right = item.bounds.z / layout.screen.x;
    layout.texts->push_back(std::move(item));
    return right;
}

// Gives every character a cell of equal width and lays each glyph out as its own item, centred in
// its cell, so digits line up between rows. Answers the x after the last cell and the number of
// characters, blanks included. Without a list nothing is drawn, but the answer is the same.
std::pair<float, std::size_t> AddMonospacedText(panel_layout_t const& layout, std::u32string_view text,
                                                Vec2<float> cursor, std::string_view font, Vec4<float> colour,
                                                float size, float alpha) {
    // A third of the text height, converted to a fraction of the width: size 0.05 on a 2000 x 1000
    // screen gives about 0.0083.
    float const cell = size / 3.0f * layout.screen.y / layout.screen.x;
    std::size_t const first = layout.texts ? layout.texts->size() : 0;
    std::string_view const used = ns_loc::font_for_language(layout.language, font);
    for (std::size_t i = 0; i < text.size() && layout.texts; ++i) {
        // A blank adds no item but still uses up its cell, because positions come from i and not
        // from the number of glyphs drawn.
        if (text[i] == U' ')
            continue;
        gfx::TextDrawItem item;
        Vec2<float> const centre{(cursor.x + (static_cast<float>(i) + 0.5f) * cell) * layout.screen.x,
                                 cursor.y * layout.screen.y};
        gfx::LayoutText(
            item, &text[i], 1, used, centre, static_cast<std::int32_t>(layout.screen.x),
            static_cast<std::int32_t>(layout.screen.y), {colour.x, colour.y, colour.z},
            size * layout.screen.y, layout.alpha * alpha * colour.w,
            gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::Horizontal));
        layout.texts->push_back(std::move(item));
    }
    if (layout.texts)
        std::reverse(layout.texts->begin() + static_cast<std::ptrdiff_t>(first), layout.texts->end());
    return {cursor.x + static_cast<float>(text.size()) * cell, text.size()};
}

// Rates a best result against the last threshold on a logarithmic scale, where meeting the goal
// exactly gives 1. With a goal of 60 and lower being better, a best of 30 gives 2 * log10(2) + 1 =
// 1.60 and a best of 120 gives 0.40. With higher being better and factor 1, twice the goal gives
// 1.30 and a tenth of it gives 0.
float MountainScoreTerm(score_challenge_t const& c) {
    // Written as a negated comparison so that a NaN result is also turned away, along with zero
    // and negative ones.
    if (!c.best || !(*c.best > 0.0f) || c.thresholds.empty())
        return 0.0f;
    float const last = c.thresholds.back();
    float const factor = c.lower_is_better || c.sub_kind == 4 ? 2.0f : 1.0f;
    float ratio = 0.0f;
    // Here any positive result counts as the goal met, however it compares with the threshold.
    if (c.lower_is_better && c.reached_only)
        ratio = 1.0f;
    else if (!(last > 0.0f))
        return c.lower_is_better ? 0.0f : 1.0f;  // no ratio to a zero goal: reached or never reached
    else
        ratio = c.lower_is_better ? last / *c.best : *c.best / last;
    if (ratio == 1.0f)
        return 1.0f;
    // The logarithm falls below -1 for results far from the goal; the clamp keeps such a challenge
    // from taking points away from the others.
    return std::max(0.0f, std::log10(ratio) * factor + 1.0f);
}

// Weights each challenge by its number of thresholds, adds one for each ski pass and star group
// caught, and scales the sum to thousandths of `total`. Two challenges of three thresholds, both
// exactly at their goal, plus four passes make 10; with a total of 20 the score is 500. Terms can
// exceed 1, so 1000 is not an upper limit.
std::uint64_t MountainScore(std::span<score_challenge_t const> challenges, std::uint64_t skipasses_caught,
                            std::uint64_t stargroups_caught, std::uint64_t total) {
    // Avoids a division by zero on a mountain with nothing to earn.
    if (total == 0)
        return 0;
    double sum = 0.0;
    for (score_challenge_t const& c : challenges)
        sum += static_cast<double>(MountainScoreTerm(c)) * static_cast<double>(c.thresholds.size());
    double const score = (sum + static_cast<double>(skipasses_caught + stargroups_caught)) * 1000.0 /
                         static_cast<double>(total);
    return score > 0.0 ? static_cast<std::uint64_t>(std::round(score)) : 0;
}

// Rebuilds the panel inside the one from the update before: the lists are emptied but keep their
// memory, so a steady panel needs few new allocations. If the header, scene info or achievements
// are missing, the result is an empty panel of width 0.
leftinfo_t BuildLeftInfo(leftinfo_input_t const& in, highlight_t const& highlight, float blend,
                         leftinfo_t&& previous) {
    builder_t b;
    b.out = std::move(previous);
    b.out.texts_.clear();
    b.out.buttons_.clear();
    b.out.flags_.clear();
    b.out.icons_.clear();
    b.out.width_ = 0.0f;
    if (!in.viewed || !in.scene_info || !in.achievements)
        return std::move(b.out);
    ns_scene::SceneInfo const& si = *in.scene_info;
    SceneAchievements const& a = *in.achievements;
    SceneProgressStats const stats = ChallengeMedalStats(a, si);
    bool const double_diamond = a.BestOfChallenges(si.challenges_) > 2;

    panel_config_t const& c = Config();
    bool const any = highlight.has_value();
    // `blend` runs from the overview at 0 to the selection at 1, and the panel fades and slides
    // with it. At 0.25 the overview is shown at 0.75 of its opacity and start offset, a selection
    // at 0.25.
    float const shown = std::clamp(any ? blend : 1.0f - blend, 0.0f, 1.0f);
    b.start_x = shown * c.start_cursor.x;
    b.cursor = {b.start_x, c.start_cursor.y};
    // The layout points at the list inside `b.out`, so that list must stay where it is until the
    // sections are done. The screen is at least 1 x 1 because sizes are divided by it, and a
    // mountain other than the loaded one is drawn at half opacity.
    b.layout = {.texts = &b.out.texts_,
                .screen = {std::max(in.screen.x, 1.0f), std::max(in.screen.y, 1.0f)},
                .alpha = (in.viewing_loaded ? 1.0f : 0.5f) * shown,
                .language = in.language};

    // Depends on whether something is selected, not on whether it can be shown: with only an
    // out-of-range index set, neither the overview nor a section is drawn.
    if (!any)
        OverviewSection(b, in, stats, double_diamond);
    if (auto const ci = highlight.get_cidx(si))
        ChallengeSection(b, in, *ci, stats, double_diamond);
    if (auto const li = highlight.get_lidx(si))
        LiftSection(b, in, *li, stats);
    // Copied into a vector so that get_fidx can view the spots as one contiguous span.
    SceneAchievements::spots_t const spots = a.TopFiveTricks();
    std::vector<Vec4<float>> const spot_list(spots.begin(), spots.end());
    if (auto const fi = highlight.get_fidx(spot_list))
        TopTrickSection(b, in, *fi);
    if (highlight.player_)
        PlayerSection(b, in);
    if (auto const pi = highlight.get_skipass_idx(si))
        SkipassSection(b, in, *pi, stats);
    FinalPass(b, in.has_notch);
    // The move is spelled out because a member of a local object is not moved implicitly on
    // return; without it the lists would be copied.
    return std::move(b.out);
}

namespace {

// The challenge's global leaderboard as far as Game Center has it: the rows of other players, their
// names once known. Nothing without a sign-in or a leaderboard; the fetch the first request starts
// runs in the background, so the rows come in a later update.
void ReadGlobalResults(SessionInfo const& info, SceneHeader const& viewed, ChallengeInfo const& ch,
                       leftinfo_input_t& in) {
    // The environment is tested before it is fetched below. Each early return leaves the global
    // results in `in` untouched, so the panel is built without them.
    if (!kestel::env::exists() || info.context_.csp_data_ == nullptr)
        return;
    std::shared_ptr<kestel::kestel_ios_gamecenter> const gc = kestel::env::the().gamecenter();
    if (!gc || !gc->is_init() || !gc->is_signedin())
        return;
    std::string const& id = CSPData::FindLeaderboard(info.context_.csp_data_->table_, viewed, ch.text_);
    if (id.empty())
        return;
    std::shared_ptr<std::vector<kestel::leaderboard_entry_t> const> const rows = gc->update_leaderboard(id);
    // No list at all means the fetch is still under way and is reported as loading; an empty list
    // is a finished answer and gives empty results.
    if (!rows) {
        in.global_loading = true;
        return;
    }
    std::string const me = gc->get_player_id();
    std::vector<global_result_t> results;
    for (kestel::leaderboard_entry_t const& row : *rows) {
        // The local player's own entry is left out, so these results hold other players only.
        if (row.player_id == me)
            continue;
        // A name not known yet is shown as a placeholder while the score is already listed; the
        // row gets its name in a later update. A sport outside 1 to 4 is stored as 0.
        std::shared_ptr<std::string const> const name = gc->playerid_to_playername(row.player_id);
        results.push_back({.name = name ? Widen(*name) : Tr("Loading..."),
                           .score = row.score,
                           .extra_score = row.extra_score,
                           .sport = static_cast<std::uint8_t>(row.sport >= 1 && row.sport <= 4 ? row.sport : 0)});
    }
    in.global_results = std::move(results);
}

// The highlighted challenge's run just finished, when the map opened on it, and its recorded runs.
void ReadChallengeState(SessionInfo const& info, highlight_t const& highlight, std::uint32_t challenge,
                        leftinfo_input_t& in) {
    SessionState const& state = info.session_state_;
    if (highlight.from_finish_) {
        if (state.state_stack_.empty())
            LOG_E << "The map opened on a finished run of challenge " << challenge << " but the session holds none";
        else if (state.state_stack_.back().challenge_index == challenge)
            in.fresh_result = state.state_stack_.back();
    }
    in.has_replay_cam = info.context_.saved_game_.HasInventoryItem("replay_cam");
    in.challenge_active = info.event_history_.ActiveChallengePayload() != nullptr;
    // A challenge without a recorded run hands ReplayEndTime a null pointer, so that function
    // decides what "no replay" means for both the best and the last run.
    auto const end_of = [challenge](ghost_store_t const& store) {
        auto const run = store.find(challenge);
        return ReplayEndTime(run == store.end() ? nullptr : &run->second);
    };
    in.best_replay_end = end_of(state.ghost_best_);
    in.last_replay_end = end_of(state.ghost_last_);
}

}  // namespace

// One row per client in the room, most wins first, with ties kept in the order of `clients_`.
// Names are brought to exactly ten bytes: "Ann" gets seven blanks, and a longer name is cut. A
// client without a placement entry has 0 wins.
std::vector<multiplayer_row_t> MultiplayerTableRows(MultiplayerSession const& session) {
    constexpr std::size_t kNameBytes = 10;
    SceneParticipants const& p = session.participants_;
    std::vector<multiplayer_row_t> rows;
    rows.reserve(p.clients_.size());
    for (client_uid_t const id : p.clients_) {
        std::string name = p.get_name(id).substr(0, kNameBytes);
        name.resize(kNameBytes, ' ');
        auto const placed = session.placements_.find(id);
        rows.push_back({.name = std::move(name),
                        .wins = placed == session.placements_.end() ? 0u : placed->second.first,
                        .local = id == p.local_id_});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](multiplayer_row_t const& a, multiplayer_row_t const& b) { return a.wins > b.wins; });
    return rows;
}

// Gathers everything the panel needs and leaves the drawing to BuildLeftInfo, which works from the
// input record instead of the session. The second number is not used.
leftinfo_t get_leftinfo_trds(SessionInfo const& info, SessionMutator& mutator, highlight_t const& highlight,
                             float blend, float, leftinfo_t&& previous) {
    leftinfo_input_t in;
    auto const& headers = info.GetAllSceneHeaders();
    std::uint64_t const viewed =
        SessionInfo::CurrentMinimapScene(info.event_history_, info.CurrentSceneIndex());
    // An index beyond the known mountains leaves `viewed` unset, and then the scene info as well.
    // The read does not wait, so the scene info can also be missing for a while; the panel then
    // stays empty and a later update tries again.
    if (viewed < headers.size()) {
        in.viewed = &headers[viewed];
        in.scene_info = info.context_.minimap_database_.get_sceneinfo(*in.viewed, ESceneBuildQuality::GQ3,
                                                                      EReadPolicy::NoWait);
    }
    if (in.scene_info) {
        // These depend on the scene info and are filled only with it. When it cannot yet be told
        // whether the mountain is unlocked, it is shown as locked.
        in.achievements = &info.context_.saved_game_.GetSceneAchivements(*in.viewed, *in.scene_info);
        in.viewing_loaded = viewed == info.CurrentSceneIndex();
        in.unlocked =
            IsSceneUnlocked(info, *in.viewed, info.context_.minimap_database_, false).value_or(false);
    }
    if (MultiplayerSession const* room = info.session_state_.multiplayer_.get()) {
        in.multiplayer = true;
        in.players = MultiplayerTableRows(*room);
    }
    in.has_notch = info.context_.preferences_.GetHasNotch();
    in.player_position = GetPlayerCenterPosition(info.players_[0]);
    in.time = info.time_;
    in.screen = MenuScreenSize(info);
    in.language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    in.player_label = Widen(info.context_.preferences_.GetLocalPlayerName());
    std::optional<std::uint32_t> const c = in.scene_info ? highlight.get_cidx(*in.scene_info) : std::nullopt;
    // A challenge index exists only when the scene info does, and that only when the header does,
    // so both can be dereferenced here.
    if (c) {
        ReadGlobalResults(info, *in.viewed, in.scene_info->challenges_[*c], in);
        ReadChallengeState(info, highlight, *c, in);
    }
    // Logged only when the overview would show the table, and then on every 60th update instead of
    // each one.
    if (in.multiplayer && in.unlocked && !highlight.has_value() && info.update_count_ % kLogTableEvery == 0) {
        std::string rows;
        for (multiplayer_row_t const& r : in.players)
            rows += (rows.empty() ? "[" : ", [") + r.name + "] " + std::to_string(r.wins) + (r.local ? " local" : "");
        LOG_I << "Map lists the room's players:" << rows;
    }
    leftinfo_t panel = BuildLeftInfo(in, highlight, blend, std::move(previous));
    if (c && in.fresh_result) {
        // Renewed with every update while the panel shows the fresh result; not part of the panel.
        Vec2<float> const at = Config().verification_pos;
        ns_game_texts::AddCenteredText(info, mutator, VerificationText(*in.fresh_result, in.scene_info->challenges_[*c]),
                                       200, "mplus", {}, at.x, at.y, 0.01f, {1.0f, 1.0f, 1.0f});
    }
    return panel;
}

std::u32string PointsColumnText(float value) {
    return Widen(util::format_number(6, 0, '.', value)) + U" " + Tr("p");
}

// Converts a stored value to the unit shown. Lengths are halved, so 250 gives 125 "m"; "kmh"
// multiplies by 3.6 and the same half, so 20 gives 36; seconds and points are not scaled. Points
// have no decimals, the others one. A unit not handled here gives an empty text without the
// number.
std::u32string ValueWithUnitText(float value, std::string_view unit) {
    float v = value;
    unsigned decimals = 1;
    if (unit == "m")
        v = value * 0.5f;
    else if (unit == "p")
        decimals = 0;
    else if (unit == "kmh")
        v = value * 3.6f * 0.5f;
    else if (unit != "s")
        return {};
    return Widen(util::format_number(6, decimals, '.', v)) + U" " + Tr(unit);
}

// Looks for a known word anywhere in the lowercased name and takes the first match in table order,
// so "Sittlift" gives "Chairlift". A name without a match, the empty one included, gives a fixed
// text that is not translated.
std::u32string LiftTypeText(std::string_view subtype_name) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {{"ankar", "T-Bar lift"},
                                                                               {"cablecar", "Cable car"},
                                                                               {"egg", "Gondola lift"},
                                                                               {"knapp", "Platter lift"},
                                                                               {"sitt", "Chairlift"}};
    std::string lower(subtype_name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (auto const& [word, text] : kTypes)
        if (lower.find(word) != std::string::npos)
            return Tr(text);
    return U"UnknownLiftType";
}

}  // namespace game::ns_gamemenu
