/*
 * Builds the vector overlay of the piste map as coloured polylines and filled shapes, and works
 * out star icons and ski pass counts for the rest of the map page. BuildMapOverlay gets its data
 * through one input struct and appends to the caller's two lists without clearing them, so the
 * position of an entry follows from the order of the steps. Highlighting is done through alpha
 * alone: HighlightAlpha turns one blend value into the strength of the chosen item and of the
 * others. The configured colours and the record palette are filled on first use and stay constant
 * afterwards.
 */
#include "game_src/gamemenu/minimap_render_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "game_src/gamemenu/minimap_render_util.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_info.h"
#include "math_src/polyline.h"
#include "misc_src/live_file.h"

namespace game::ns_gamemenu {
namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;

constexpr Vec4<float> kHouseColour{81.0f / 255.0f, 56.0f / 255.0f, 10.0f / 255.0f, 0.4f};
// The alpha given here and for the lifts is a placeholder, since WithAlpha replaces it before
// drawing; the arrow's alpha of 1 is kept only for the track.
constexpr Vec4<float> kCourseColour{1.0f, 0.25f, 0.0f, 1.0f};
constexpr Vec4<float> kLiftColour{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vec4<float> kArrowColour{1.0f, 1.0f, 0.0f, 1.0f};

Vec4<float> WithAlpha(Vec4<float> c, float a) { return {c.x, c.y, c.z, a}; }
// Scales the alpha instead of replacing it, so a colour configured as half transparent stays so in
// proportion while it fades.
Vec4<float> AlphaTimes(Vec4<float> c, float k) { return {c.x, c.y, c.z, c.w * k}; }

// Copies the points into the new entry, so callers may pass local arrays that end with their
// scope.
void AddLine(std::vector<MapLine>& lines, Vec4<float> colour, float width, std::span<Vec3<float> const> points) {
    MapLine& line = lines.emplace_back();
    line.colour_ = colour;
    line.width_ = width;
    line.points_.assign(points.begin(), points.end());
}

void AddFill(std::vector<MapFill>& fills, Vec4<float> colour, std::span<Vec3<float> const> outline) {
    MapFill& fill = fills.emplace_back();
    fill.colour_ = colour;
    ns_minimap::triangle_verts_t const verts = ns_minimap::strip_to_triangle_verts(outline);
    fill.vertices_.assign(verts.begin(), verts.end());
}

Vec3<float> Mid(gate_segment_t const& g) { return (g.first + g.second) * 0.5f; }

// The line lists the lifts are drawn through: the smooth curve, or the poles when it has none.
std::vector<Vec3<float>> const& LiftPoints(ns_sceneinfo_types::LiftInfo const& lift) {
    return lift.smooth_curve_.empty() ? lift.linear_curve_ : lift.smooth_curve_;
}

// The course strip of a highlighted gate challenge: gate midpoints, subdivided when short, smoothed.
// A course of one gate, or of two gates at one place, has no strip (empty): it is not drawn, rather
// than ending the frame.
std::vector<Vec3<float>> CourseStrip(ChallengeInfo const& c) {
    std::vector<Vec3<float>> strip;
    for (gate_segment_t const& g : c.gates_)
        strip.push_back(Mid(g));
    // Smoothing needs a real length to work on, so a lone midpoint or two identical ones return
    // early, and the caller skips an empty strip.
    if (strip.size() < 2 || (strip.size() == 2 && strip.front() == strip.back()))
        return {};
    if (strip.size() <= 4)
        strip = math::polyline_subdivide(strip, 4);
    return math::polyline_smooth(strip, 10.0f);
}

}  // namespace

overlay_colours_t const& ConfiguredOverlayColours() {
    // The values are copied into a static on the first call, so a later change of the
    // configuration does not reach the overlay.
    static overlay_colours_t const colours{
        .featurespot_edge = misc::live_file::get_vec4("minimap.featurespot_edge_color", {}),
        .featurespot_fill = misc::live_file::get_vec4("minimap.featurespot_fill_color", {}),
        .piste_groomed = misc::live_file::get_vec4("minimap.pistlines_groomed.color", {}),
        .piste_ungroomed = misc::live_file::get_vec4("minimap.pistlines_nongroomed.color", {}),
    };
    return colours;
}

float HighlightAlpha(bool highlighted, float blend) {
    // With a blend of 0.3 the highlighted item gets 0.3 and the others 0.7. Only the second value
    // is clamped; the blend itself is passed through as given.
    return highlighted ? blend : std::clamp(1.0f - blend, 0.0f, 1.0f);
}

std::array<Vec4<float>, 4> const& RecordColours() {
    static std::array<Vec4<float>, 4> const colours = [] {
        std::array<Vec4<float>, 4> c{Vec4<float>{1.0f, 0.75f, 0.0f, 1.0f}, Vec4<float>{1.0f, 0.0f, 0.5f, 1.0f},
                                     Vec4<float>{0.5f, 0.0f, 1.0f, 1.0f}, Vec4<float>{0.0f, 0.5f, 0.5f, 1.0f}};
        // Moves each channel 40 % of its distance to 1: the first colour (1, 0.75, 0) becomes (1,
        // 0.85, 0.4). Alpha is already 1 and stays there.
        for (Vec4<float>& v : c)
            v = v + (Vec4<float>{1.0f, 1.0f, 1.0f, 1.0f} - v) * 0.4f;
        return c;
    }();
    return colours;
}

std::vector<record_path_t> RecordPaths(SceneAchievements const& progress) {
    // Holds the path by reference to avoid a copy; the entries live only inside this call, while
    // the progress record is alive.
    struct source_t {
        float value;
        std::vector<Vec3<float>> const& path;
        float lift;
    };
    // The order is binding: the index picks the colour from RecordColours and decides below where
    // the label stands.
    std::array<source_t, 4> const sources{{
        {progress.max_flow_score_, progress.max_flow_score_positions_, 2.0f},
        {progress.max_drop_meters_, progress.max_drop_meters_positions_, 1.0f},
        {progress.max_airheight_meters_, progress.max_airheight_meters_positions_, 1.5f},
        {progress.max_airdist_meters_, progress.max_airdist_meters_positions_, 2.0f},
    }};
    std::vector<record_path_t> out;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        source_t const& s = sources[k];
        // Written as a negated comparison so that a NaN value is skipped too. Rejecting empty
        // paths here also keeps size() - 1 below from wrapping.
        if (s.path.empty() || !(s.value > 0.0f))
            continue;
        record_path_t& r = out.emplace_back();
        r.value = s.value;
        // Indexed by the source, not by the position in the result, so a skipped record does not
        // shift the colours of those after it.
        r.colour = RecordColours()[k];
        for (Vec3<float> const& p : s.path)
            r.points.push_back({p.x, p.y, p.z + s.lift});
        // Best flow is labelled at its middle, the jumps at their landing, the air distance at its take-off.
        r.label_index = k == 0 ? r.points.size() / 2 : k == 3 ? 0 : r.points.size() - 1;
    }
    return out;
}

void BuildMapOverlay(overlay_inputs_t const& in, std::vector<MapLine>& lines, std::vector<MapFill>& fills) {
    ns_scene::SceneInfo const& info = in.info;
    float const blend = in.highlight_blend;
    // Pistes cannot be highlighted themselves, so they take the alpha of the items that are not
    // chosen.
    float const rest = HighlightAlpha(false, blend);

    // The highlighted gate course.
    if (auto const c = in.highlight.get_cidx(info)) {
        ChallengeInfo const& challenge = info.challenges_[*c];
        if (challenge.kind_ == 1 || challenge.kind_ == 3) {
            std::vector<Vec3<float>> const strip = CourseStrip(challenge);
            if (!strip.empty())
                AddLine(lines, WithAlpha(kCourseColour, blend), 3.0f, strip);
        }
    }

    // Lifts.
    auto const lidx = in.highlight.get_lidx(info);
    // With no lift highlighted the index matches none of them, and all get the resting alpha.
    for (std::size_t i = 0; i < info.lifts_.size(); ++i)
        AddLine(lines, WithAlpha(kLiftColour, HighlightAlpha(lidx == i, blend)), 2.0f, LiftPoints(info.lifts_[i]));

    // Circles round the places of the best tricks.
    if (!in.multiplayer) {
        auto const fidx = in.highlight.get_fidx(in.top_tricks);
        for (std::size_t i = 0; i < in.top_tricks.size(); ++i) {
            Vec4<float> const& spot = in.top_tricks[i];
            std::array<Vec3<float>, 24> circle;
            for (std::size_t k = 0; k < circle.size(); ++k) {
                // Steps of 15 degrees: k = 6 lies at 90 degrees, 50 units along y from the spot,
                // and k = 23 at 345, so the first point is not repeated.
                float const a = static_cast<float>(k) * 15.0f * std::numbers::pi_v<float> / 180.0f;
                circle[k] = {spot.x + std::cos(a) * 50.0f, spot.y + std::sin(a) * 50.0f, spot.z + 10.0f};
            }
            float const alpha = HighlightAlpha(fidx == i, blend);
            AddLine(lines, AlphaTimes(in.colours.featurespot_edge, alpha), 1.0f, circle);
            AddFill(fills, AlphaTimes(in.colours.featurespot_fill, alpha), circle);
        }
    }

    // The mountain's records.
    if (in.unlocked)
        for (record_path_t const& r : RecordPaths(in.progress))
            if (r.points.size() >= 2)
                AddLine(lines, r.colour, 2.0f, r.points);

    // Pistes.
    for (auto const& path : info.groomed_centerlines_)
        AddLine(lines, AlphaTimes(in.colours.piste_groomed, rest), 4.0f, path);
    for (auto const& path : info.offpiste_paths_)
        AddLine(lines, AlphaTimes(in.colours.piste_ungroomed, rest), 4.0f, path);

    // The player's arrow and track.
    if (in.player) {
        Vec3<float> const p = in.player->position;
        Vec2<float> const d = in.player->direction;
        float const theta = std::atan2(d.y, d.x);
        // The arrow scales with the direction's length: at length 1 the tip is 35 units from the
        // player and the side corners 8.75. A zero direction collapses all points onto the
        // position.
        float const r = std::hypot(d.x, d.y) * 35.0f;
        float const quarter = std::numbers::pi_v<float> * 0.5f;
        auto at = [&](float angle, float length) {
            return Vec3<float>{p.x + std::cos(angle) * length, p.y + std::sin(angle) * length, p.z};
        };
        // Starts and ends at the player's position, the middle of the arrow's base, so the outline
        // is closed.
        std::array<Vec3<float>, 5> const outline{p, at(theta - quarter, r * 0.25f), at(theta, r),
                                                 at(theta + quarter, r * 0.25f), p};
        // A triangle wave with a period of 2 seconds: 0.2 at time 0, 0 at 1 and 0.2 again at 2.
        // The edge's alpha thus swings between 0.7 and 0.9, the fill's between 0.3 and 0.5.
        float const q = std::abs(std::fmod(in.time, 2.0f) - 1.0f) * 0.2f;
        AddLine(lines, WithAlpha(kArrowColour, 0.7f + q), 3.0f, outline);
        AddFill(fills, WithAlpha(kArrowColour, 0.3f + q), outline);
        AddLine(lines, kArrowColour, 3.0f, in.track);
    }

    // Houses: a square 10 m wide on each.
    for (Vec3<float> const& h : info.house_positions_) {
        // Corners run in order around the square, at the house's own height. Its colour is used
        // unchanged, so houses do not fade with the highlight.
        std::array<Vec3<float>, 4> const square{Vec3<float>{h.x - 5.0f, h.y - 5.0f, h.z},
                                                Vec3<float>{h.x + 5.0f, h.y - 5.0f, h.z},
                                                Vec3<float>{h.x + 5.0f, h.y + 5.0f, h.z},
                                                Vec3<float>{h.x - 5.0f, h.y + 5.0f, h.z}};
        AddFill(fills, kHouseColour, square);
    }
}

std::string_view ChallengeStarIconName(ChallengeResultsSummary const& summary) {
    std::size_t const n = summary.goal_.thresholds.size();
    // A challenge without a best result counts as level 0 and shows the empty stars.
    int const m = summary.best_ ? GetChallengeMedalLevel(summary.goal_, summary.best_->result_) : 0;
    static constexpr std::string_view kFallback = "minimap_icon_0_of_3_star";
    // Rows: level counts 1 to 4; columns: the level reached, 0 to 4.
    static constexpr std::array<std::array<std::string_view, 5>, 4> kTable{{
        {"minimap_icon_0_of_1_star", "minimap_icon_1_of_1_star", kFallback, kFallback, kFallback},
        {"minimap_icon_0_of_2_star", "minimap_icon_1_of_2_star", "minimap_icon_2_of_2_star", kFallback, kFallback},
        {"minimap_icon_0_of_3_star", "minimap_icon_1_of_3_star", "minimap_icon_2_of_3_star",
         "minimap_icon_3_of_3_star", kFallback},
        {"minimap_icon_0_of_3_star", "minimap_icon_1_of_3_star", "minimap_icon_2_of_3_star",
         "minimap_icon_3_of_4_star", "minimap_icon_4_of_4_star"},
    }};
    // Must come before the lookup, because n - 1 would wrap for a goal without thresholds.
    if (n < 1 || n > 4)
        return kFallback;
    // The clamp keeps the column inside the table: two thresholds with level 1 reached give
    // "minimap_icon_1_of_2_star". Levels above the goal's count land on fallback cells.
    return kTable[n - 1][static_cast<std::size_t>(std::clamp(m, 0, 4))];
}

std::uint32_t MissingSkiPassesForChallenge(std::uint64_t collected, std::span<ChallengeInfo const> challenges,
                                           std::string_view name) {
    auto const it = std::find_if(challenges.begin(), challenges.end(),
                                 [&](ChallengeInfo const& c) { return c.name_ == name; });
    // The requirement is tested for being positive before the cast, as a negative one would turn
    // into a huge unsigned number. Returning when enough are collected keeps the subtraction from
    // wrapping; 12 required and 9 collected give 3.
    if (it == challenges.end() || it->required_skipasses_ <= 0 ||
        collected >= static_cast<std::uint64_t>(it->required_skipasses_))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(it->required_skipasses_) - collected);
}

MinimapRenderData MakeEmptyMinimapRenderData() { return MinimapRenderData{}; }

}  // namespace game::ns_gamemenu

namespace game {

std::pair<std::uint64_t, std::uint64_t> CountItemsBetween(ns_scene::SceneInfo const& info, std::uint64_t a,
                                                          std::uint64_t b) {
    // Sorting the two counts makes the result the same for a gain and a loss. Between 5 and 8, a
    // requirement of 5 is not counted, as it was already met, but one of 8 is.
    std::uint64_t const lo = std::min(a, b);
    std::uint64_t const hi = std::max(a, b);
    auto within = [&](std::int32_t required) {
        // Items with a requirement of 0 or less need no passes and are never counted; testing this
        // first also keeps negatives out of the unsigned casts.
        return required > 0 && static_cast<std::uint64_t>(required) > lo && static_cast<std::uint64_t>(required) <= hi;
    };
    std::uint64_t lifts = 0;
    std::uint64_t challenges = 0;
    for (auto const& l : info.lifts_)
        lifts += within(l.required_skipasses_) ? 1 : 0;
    for (auto const& c : info.challenges_)
        challenges += within(c.required_skipasses_) ? 1 : 0;
    return {lifts, challenges};
}

}  // namespace game
