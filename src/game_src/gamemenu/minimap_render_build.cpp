// The map page's frame: the render data record, the markers and labels on the 2D layers, and the
// page's screen furniture (mountain list, left panel, buttons, snowflakes).

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/gamemenu/minimap_countries.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/gamemenu/minimap_projection.h"
#include "game_src/gamemenu/minimap_render_data.h"
#include "game_src/gamemenu/minimap_render_util.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/snow_fall_handler.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievement_stats.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/saves/scene_unlocker.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {
namespace {

using math::Rect;
using math::Vec2;
using math::Vec3;
using math::Vec4;

constexpr Rect<float> kWhole{0.0f, 0.0f, 1.0f, 1.0f};
constexpr std::uint64_t kLogPlayersEvery = 60;  // updates between the log lines of the players shown

// Where the map's markers land on the screen this frame.
struct placement_t {
    // Both are references: the camera and the function must outlive the placement, which is built
    // for one frame or one call.
    math::Camera const& camera;
    wpos_to_mappos_fn const& to_map;
    Vec2<int> screen_px;
    float s = 0.07f;  // the base marker size

    // The point goes to map space first, because the camera looks at the lifted and scaled
    // terrain, not at world heights.
    Vec2<float> At(Vec3<float> const& world) const { return camera.WorldToScreen(to_map(world)); }
    Rect<float> RectAt(Vec3<float> const& world, float height) const {
        return MarkerRect(At(world), height, screen_px);
    }
};

struct text_ctx_t {
    FrameInfo& frame;
    std::uint32_t language = 0;
};

// Draws one text at a screen fraction. The font name is only a wish: it is mapped to a font for
// the player's language first, so callers pass the same name for each language.
void Text(text_ctx_t const& t, std::u32string const& text, std::string_view font, std::uint32_t layer,
          std::uint8_t anchor, Vec2<float> at, float size, Vec3<float> colour, float alpha) {
    AddTextToLayer(t.frame, text.data(), text.size(), ns_loc::font_for_language(t.language, font), layer, 0, anchor,
                   at.x, at.y, size, colour.x, colour.y, colour.z, alpha, {0, 0});
}

// Fills the first "{}" of the translated text: "Max drop {}m" with 12.5 gives "Max drop 12.5m". A
// translation without the slot comes back unchanged, so the number is then left out.
std::u32string WithNumber(std::string_view key, std::u32string const& number) {
    std::u32string text = ns_game_texts::Translate(key);
    std::u32string const slot = U"{}";
    if (auto const at = text.find(slot); at != std::u32string::npos)
        text.replace(at, slot.size(), number);
    return text;
}

// "+n": the ski passes still needed, in the lower middle of the lock's rectangle.
void DrawLockLabel(text_ctx_t const& t, Rect<float> r, std::int64_t required, std::uint64_t collected, float alpha) {
    // Read on the first call and kept, so a later change of the configuration does not reach the
    // label.
    static Vec3<float> const colour = misc::live_file::get_vec3("minimap.lock_skipasses.color", {});
    // The subtraction is signed so that a surplus turns negative and is raised to 0 instead of
    // wrapping round: 20 required and 13 collected show "+7", 20 and 25 show "+0".
    std::int64_t const missing = std::max<std::int64_t>(0, required - static_cast<std::int64_t>(collected));
    std::string const digits = "+" + std::to_string(missing);
    // The digits are plain ASCII, so widening them one by one gives valid code points. Position
    // and size are shares of the lock's rectangle, so the label follows the marker when the map is
    // zoomed.
    Text(t, std::u32string(digits.begin(), digits.end()), "staatliches", 2, 2,
         {r.x0 + 0.51f * (r.x1 - r.x0), r.y0 + 0.75f * (r.y1 - r.y0)}, 0.48f * (r.y1 - r.y0), colour, alpha);
}

void DrawNewLabel(text_ctx_t const& t, Vec2<float> at, float time, float alpha) {
    // The sine is mapped to 0.9 to 1.1, so the size pulses between about 0.030 and 0.036 of the
    // screen height. The lift above the marker uses the same value, so the label rises a little as
    // it grows.
    float const z = ((std::sin(time) + 1.0f) * 0.2f * 0.5f + 0.9f) * 0.033f;
    Text(t, ns_game_texts::Translate("New"), "staatliches", 2, 2, {at.x, at.y - 1.5f * z}, z, {1, 1, 1}, alpha);
}

void DrawMapIcon(FrameInfo& frame, placement_t const& pl, Vec3<float> const& p, std::string_view texture, float alpha,
                 float size) {
    AddMapMarker(frame, texture, pl.RectAt(p, size), 1, 0.8f * alpha, 0.0f);
}

// Draws two textures on the same spot that turn in opposite directions and fade in and out a
// quarter period apart. When the first is at full alpha the second is at half, and the two are not
// invisible at the same moment, so the spot keeps twinkling without vanishing.
void DrawMapGlitter(FrameInfo& frame, placement_t const& pl, Vec3<float> const& p, std::string_view frame0,
                    std::string_view frame1, float time) {
    Rect<float> const r = pl.RectAt(p, 0.75f * pl.s);
    // The world x shifts the phase, so markers at different places twinkle out of step.
    float const phi = p.x + 2.0f * time;
    AddMapMarker(frame, frame0, r, 1, (std::sin(phi) + 1.0f) * 0.5f, 0.2f * time);
    AddMapMarker(frame, frame1, r, 1, (std::cos(phi + std::numbers::pi_v<float>) + 1.0f) * 0.5f, -0.2f * time);
}

Vec3<float> Mid(gate_segment_t const& g) { return (g.first + g.second) * 0.5f; }

// The smoothed curve is preferred and the straight one is the fallback. Both can be empty, so
// callers must test the result before they take a point from it.
std::vector<Vec3<float>> const& LiftPoints(ns_sceneinfo_types::LiftInfo const& lift) {
    return lift.smooth_curve_.empty() ? lift.linear_curve_ : lift.smooth_curve_;
}

// Decides whether a challenge gets its icon. A trial must have been discovered first. In
// multiplayer, modes 2 and 3 are shown and mode 1 is not, while mode 0 depends on the challenge:
// subtypes 351 to 354 pass, and so does anything of kind 1 that is not a trial. In single player
// only mode 2 is left out.
bool ChallengeShown(ChallengeInfo const& c, SceneAchievements const& progress, bool multiplayer) {
    bool const found = !c.is_trial_ || progress.cname_to_discovered_.contains(c.name_);
    // Multiplayer modes: 0 default, 1 single only, 2 multi only, 3 both.
    if (multiplayer)
        return found && (c.multiplayer_mode_ == 2 || c.multiplayer_mode_ == 3 ||
                         (c.multiplayer_mode_ == 0 &&
                          ((c.subtype_ >= 351 && c.subtype_ <= 354) || (!c.is_trial_ && c.kind_ == 1))));
    return found && c.multiplayer_mode_ != 2;
}

// Adds the markers in a fixed order: trick spots, challenges, lifts, then the collectables. Trick
// spots need no unlocked mountain but are left out in multiplayer; challenges and lifts need it
// unlocked; the collectables need it unlocked and single player.
void AddMarkers(text_ctx_t const& t, placement_t const& pl, map_marker_inputs_t const& in) {
    FrameInfo& frame = t.frame;
    ns_scene::SceneInfo const& info = in.info;
    float const s = pl.s;

    if (!in.multiplayer) {
        // The index refers to the same top_tricks list that is walked below, so the caller must
        // pass the list the selection was made from.
        auto const fidx = in.highlight.get_fidx(in.top_tricks);
        for (std::size_t i = 0; i < in.top_tricks.size(); ++i) {
            Vec4<float> const& spot = in.top_tricks[i];
            AddMapMarker(frame, "feature_spot", pl.RectAt({spot.x, spot.y, spot.z}, 0.95f * s), 1,
                         HighlightAlpha(fidx == i, in.blend), 0.0f);
        }
    }

    if (in.unlocked) {
        // An empty optional is unequal to each index, so without a selected challenge the
        // comparison below is false throughout.
        auto const cidx = in.highlight.get_cidx(info);
        for (std::size_t i = 0; i < info.challenges_.size(); ++i) {
            ChallengeInfo const& c = info.challenges_[i];
            // Skipped challenges still advance i, because the selection counts positions in the
            // whole list. The gate test also guards the front() below.
            if (c.gates_.empty() || !ChallengeShown(c, in.progress, in.multiplayer))
                continue;
            float const alpha = HighlightAlpha(cidx == i, in.blend);
            // The test for a positive requirement comes first, since a negative one cast to
            // unsigned would become huge and lock the challenge for good.
            bool const locked =
                c.required_skipasses_ > 0 && in.collected < static_cast<std::uint64_t>(c.required_skipasses_);
            float const shown = locked ? alpha * 0.5f : alpha;
            Vec3<float> const p = Mid(c.gates_.front());
            // The full-size rectangle carries the lock or the stars on layer 2, around the
            // half-size icon on layer 1.
            Rect<float> const big = pl.RectAt(p, s);
            AddMapMarker(frame, ns_minimap::GetChallengeIconName(c), pl.RectAt(p, 0.5f * s), 1, shown, 0.0f);
            // A locked challenge ends here: it gets neither stars nor the "New" label.
            if (locked) {
                AddMapMarker(frame, "minimap_icon_lock", big, 2, shown, 0.0f);
                DrawLockLabel(t, big, c.required_skipasses_, in.collected, shown);
                continue;
            }
            AddMapMarker(frame, ChallengeStarIconName(in.progress.GetChallengeResults(c, in.all_levels)), big, 2, alpha,
                         0.0f);
            // A challenge missing from the map of starts counts as 0 starts, so one that was not
            // yet tried is marked as new.
            if (SceneAchievements::GetUIntOrDefault(in.progress.cname_to_num_starts_, c.name_, 0) == 0)
                DrawNewLabel(t, pl.At(p), in.time, alpha);
        }

        auto const lidx = in.highlight.get_lidx(info);
        for (std::size_t i = 0; i < info.lifts_.size(); ++i) {
            auto const& lift = info.lifts_[i];
            auto const& points = LiftPoints(lift);
            // A lift without points has no place for its icon or its end dots, and the accesses
            // below need at least one point.
            if (points.empty())
                continue;
            float const alpha = HighlightAlpha(lidx == i, in.blend);
            bool const locked =
                lift.required_skipasses_ > 0 && in.collected < static_cast<std::uint64_t>(lift.required_skipasses_);
            float const shown = locked ? alpha * 0.5f : alpha;
            // The middle is taken by count, not by length: of five points it is the third. With
            // two points it is the second, so the icon then sits on the lift's far end.
            Vec3<float> const middle = points[points.size() / 2];
            Rect<float> const r = pl.RectAt(middle, s);
            AddMapMarker(frame, ns_minimap::GetLiftIconName(static_cast<EGameItemSub>(lift.subtype_)), r, 1, shown,
                         0.0f);
            // Small dots, a sixth of the marker size, show where the lift starts and ends.
            AddMapMarker(frame, "minimap_icon_dot", pl.RectAt(points.front(), s / 6.0f), 1, shown, 0.0f);
            AddMapMarker(frame, "minimap_icon_dot", pl.RectAt(points.back(), s / 6.0f), 1, shown, 0.0f);
            if (locked) {
                // The same halved alpha as the icon below it, so the lock fades together with its
                // lift when something else is selected.
                AddMapMarker(frame, "minimap_icon_lock", r, 2, alpha * 0.5f, 0.0f);
                DrawLockLabel(t, r, lift.required_skipasses_, in.collected, alpha * 0.5f);
            } else if (SceneAchievements::GetUIntOrDefault(in.progress.liftname_to_num_rides_, lift.name_, 0) == 0) {
                // Ride counts follow the lift's name, so lifts sharing a name lose this label
                // together after the first ride.
                DrawNewLabel(t, pl.At(middle), in.time, alpha);
            }
        }
    }

    if (!in.multiplayer && in.unlocked) {
        auto const kidx = in.highlight.get_skipass_idx(info);
        for (std::size_t k = 0; k < info.skipasses_.size(); ++k) {
            auto const& pass = info.skipasses_[k];
            bool const collected = in.progress.stars_catched_.contains(pass.name_);
            bool const highlighted = kidx == k;
            // A collected pass is a still icon and an uncollected one only glitters. A collected
            // pass that is selected gets both, which marks it out from the other collected ones.
            if (collected)
                DrawMapIcon(frame, pl, pass.pos_, "minimap_icon_skipass", HighlightAlpha(highlighted, in.blend),
                            0.4f * s);
            if (!collected || highlighted)
                DrawMapGlitter(frame, pl, pass.pos_, "minimap_icon_skipass_glitter0", "minimap_icon_skipass_glitter1",
                               in.time);
        }
        for (auto const& group : info.stargroups_) {
            if (group.stars_.empty())
                continue;
            // A group has one marker, at its first star, whatever the number of its stars.
            Vec3<float> const p{group.stars_.front().x, group.stars_.front().y, group.stars_.front().z};
            if (in.progress.stargroups_catched_.contains(group.name_))
                DrawMapIcon(frame, pl, p, "minimap_icon_ringgroup", 1.0f, 0.4f * s);
            else
                DrawMapGlitter(frame, pl, p, "minimap_icon_stargroup_glitter0", "minimap_icon_stargroup_glitter1",
                               in.time);
        }
        // The counterpart of the challenge loop above: trials not yet discovered have no icon
        // there and glitter here instead, at the middle of their first gate.
        for (ChallengeInfo const& c : info.challenges_) {
            if (!c.is_trial_ || in.progress.cname_to_discovered_.contains(c.name_) || c.gates_.empty())
                continue;
            ChallengeResultsSummary const summary = in.progress.GetChallengeResults(c, in.all_levels);
            // A trial that already earned a medal does not glitter, even when it is not listed as
            // discovered. The test for a best result must come first, as there may be none.
            if (summary.best_ && GetChallengeMedalLevel(summary.goal_, summary.best_->result_) != 0)
                continue;
            DrawMapGlitter(frame, pl, Mid(c.gates_.front()), "minimap_icon_trial_glitter0",
                           "minimap_icon_trial_glitter1", in.time);
        }
    }
}

// Writes one label for each record path, slightly above the path's labelled point. The path's
// colour tells which record it is, so the colour lookup and the key table must stay in step.
void AddRecordLabels(text_ctx_t const& t, placement_t const& pl, SceneAchievements const& progress) {
    // Must have the order of RecordColours(): the position found there picks the text here.
    static constexpr std::array<std::string_view, 4> kKeys{"Best flow {}p", "Max drop {}m", "Max air height {}m",
                                                            "Max air dist {}m"};
    // Record paths come in the order of the keys; a skipped record shifts nothing since each knows its colour.
    for (record_path_t const& r : RecordPaths(progress)) {
        auto const k = static_cast<std::size_t>(
            std::find(RecordColours().begin(), RecordColours().end(), r.colour) - RecordColours().begin());
        // Flow, the first entry, is shown as it is. The other three are halved first, so a stored
        // 25 is printed from 12.5.
        std::u32string const number = k == 0 ? util::to_u32string_number(4, 0, '.', r.value)
                                              : util::to_u32string_number(2, 1, '.', r.value * 0.5f);
        Vec2<float> const at = pl.At(r.points[r.label_index]);
        Text(t, WithNumber(kKeys[k], number), "staatliches", 2, 2, {at.x, at.y - 0.045f}, 0.03f,
             {r.colour.x, r.colour.y, r.colour.z}, 0.95f);
    }
}

// Draws the pin with the middle of its bottom edge on the marked point, so that its tip and not
// its centre shows the place. Near the screen's edge it pulses and turns slightly transparent, and
// while it is dragged its coordinates are written above it.
void AddMapPin(text_ctx_t const& t, placement_t const& pl, MinimapState const& state, Vec3<float> const& pin,
               float time) {
    Vec2<float> const at = pl.At(pin);
    float const w_over_h =
        static_cast<float>(std::max(pl.screen_px.x, 1)) / static_cast<float>(std::max(pl.screen_px.y, 1));
    // With a base size of 0.07 and a pin scale of 1 the height is 0.035. On a 2000 x 1000 screen
    // that is 35 pixels, and the width of 0.0175 is 35 pixels too.
    float const h = 0.5f * pl.s * state.pin_scale_;
    float const w = h / w_over_h;
    Rect<float> r{at.x - w * 0.5f, at.y - h, at.x + w * 0.5f, at.y};
    float alpha = 1.0f;
    if (state.pin_near_edge_) {
        // The sine is mapped to 0.85 to 1.15, about five pulses a second. The clamp has the same
        // bounds and only catches rounding.
        float const k = std::clamp((std::sin(30.0f * time) + 1.0f) * 0.3f * 0.5f + 0.85f, 0.85f, 1.15f);
        Vec2<float> const c{(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
        // Scales about the centre, so the tip moves a little off the point while the pin pulses.
        r = {c.x + (r.x0 - c.x) * k, c.y + (r.y0 - c.y) * k, c.x + (r.x1 - c.x) * k, c.y + (r.y1 - c.y) * k};
        alpha = 0.8f;
    }
    AddMapMarker(t.frame, "mappin", r, 2, alpha, 0.0f);
    if (state.pin_dragging_) {
        // Rounds before it looks at the sign, so -0.4 becomes 0 with the positive letter and not a
        // negative zero. A pin at (120.4, -35.6) reads "120N 36E": x gives N or S, y gives W or E.
        auto part = [](float v, char positive, char negative) {
            long const n = std::lround(v);
            std::string s = std::to_string(n < 0 ? -n : n);
            s += n < 0 ? negative : positive;
            return s;
        };
        std::string const text = part(pin.x, 'N', 'S') + " " + part(pin.y, 'W', 'E');
        // The position is held inside the screen, because the pin itself can be dragged to the
        // edge and the text stands well above it.
        Text(t, std::u32string(text.begin(), text.end()), "mplus", 2, 2,
             {std::clamp(at.x, 0.0f, 1.0f), std::clamp(at.y - 2.5f * pl.s, 0.0f, 1.0f)}, 0.025f, {1, 1, 1}, alpha);
    }
}

// The list of all mountains shown for three seconds after a mountain switch.
void AddMountainList(text_ctx_t const& t, SessionInfo const& info, MinimapState const& state,
                     std::uint64_t viewed_index, float now) {
    float const d = now - state.last_switch_time_;
    // Full strength for two seconds, then a fade to nothing over the third: 2.5 seconds after the
    // switch g is 0.5.
    float const g = d < 2.0f ? 1.0f : math::remap_clamped(d, 2.0f, 3.0f, 1.0f, 0.0f);
    if (g <= 0.01f)
        return;
    auto const& headers = info.GetAllSceneHeaders();
    Vec2<float> const screen = MenuScreenSize(info);
    // A right edge left of the left edge marks the box as empty. The first rectangle then replaces
    // it, so the corner at 0 does not stretch the backdrop to the screen's edge.
    Rect<float> box{0.0f, 0.0f, -1.0f, 0.0f};
    // Pads the rectangle by three pixels on each side and joins it to the box, which ends up
    // around all names and flags.
    auto grow = [&](Rect<float> r) {
        float const px = 3.0f / screen.x;
        float const py = 3.0f / screen.y;
        r = {r.x0 - px, r.y0 - py, r.x1 + px, r.y1 + py};
        box = box.x1 < box.x0 ? r : Rect<float>{std::min(box.x0, r.x0), std::min(box.y0, r.y0),
                                                  std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
    };
    for (std::size_t k = 0; k < headers.size(); ++k) {
        // Runs from the last mountain to the first, so the last one of the list is the top row.
        // With no mountains the loop body is not entered and the subtraction cannot wrap.
        std::size_t const idx = headers.size() - 1 - k;
        SceneHeader const& header = headers[idx];
        float const alpha = idx == viewed_index ? g : g * 0.5f;
        auto const unlocked = IsSceneUnlocked(info, header, info.context_.minimap_database_, false);
        // Reddish only when the mountain is known to be locked. An empty answer, where the state
        // is not known, is drawn white like an open mountain.
        Vec3<float> const colour = unlocked && !*unlocked ? Vec3<float>{1.0f, 0.5f, 0.5f} : Vec3<float>{1, 1, 1};
        // The returned item carries the measured bounds, and these place the flag and size the
        // backdrop, so the text has to be added first.
        gfx::TextDrawItem const& item =
            AddTextToLayer(t.frame, header.displayname_u32_.data(), header.displayname_u32_.size(),
                           ns_loc::font_for_language(t.language, "contrailone"), 3, 0, 0, 0.9f,
                           0.3f + 0.03f * static_cast<float>(k), 0.03f, colour.x, colour.y, colour.z, alpha, {0, 0});
        // The bounds are left, top, right and bottom in pixels, while the quads take screen
        // fractions.
        Rect<float> const text{item.bounds.x / screen.x, item.bounds.y / screen.y, item.bounds.z / screen.x,
                               item.bounds.w / screen.y};
        grow(text);
        // The country's flag left of the name, as high as the text size.
        float const fw = 0.03f * screen.y / screen.x;
        float const top = text.y0 - 1.0f / screen.y;
        // The flag ends 0.15 of its width before the name. On a 2000 x 1000 screen it is 0.015
        // wide and the gap is about 0.002, or 4.5 pixels.
        Rect<float> const flag{text.x0 - 1.15f * fw, top, text.x0 - 0.15f * fw, top + 0.03f};
        AddNamedQuadToLayer(t.frame, GetMountainFlagName(header.firstname_), flag, 3, alpha, 0.0f, kWhole);
        grow(flag);
    }
    // Drawn after the rows because its size is known only then; layer 2 still puts it behind their
    // layer 3. The box stays empty when there are no mountains.
    if (box.x1 >= box.x0) {
        gfx::SpriteItem sprite;
        sprite.texture = "white_square_r";
        sprite.source = kWhole;
        sprite.destination = box;
        sprite.color = {1.0f, 1.0f, 1.0f, g * 0.1f};
        AddSpriteItemToLayer(t.frame, sprite, 2);
    }
}

// The left panel: soft backdrops behind its rows, then its texts, flags and icons.
void AddLeftPanel(FrameInfo& frame, leftinfo_t const& panel, Vec2<float> screen) {
    // The three settings are read once, on the first call.
    static Vec2<float> const scale = misc::live_file::get_vec2("minimap.leftside_bkgs.scale", {});
    static Vec3<float> const rgb_mul = misc::live_file::get_vec3("minimap.leftside_bkgs.rgb_mul", {});
    static Vec2<float> const offset = misc::live_file::get_vec2("minimap.leftside_bkgs.offset", {});
    struct box_t {
        Rect<float> r;
        Vec4<float> colour;
    };
    std::vector<box_t> boxes;
    for (gfx::TextDrawItem const& text : panel.texts_)
        boxes.push_back({{text.bounds.x / screen.x, text.bounds.y / screen.y, text.bounds.z / screen.x,
                          text.bounds.w / screen.y},
                         {text.colour.x, text.colour.y, text.colour.z, text.alpha}});
    // Sorting by the top edge lets the next loop compare each box with the last kept one only.
    // Stability matters for texts with equal tops: the one listed first gives its row the colour.
    std::stable_sort(boxes.begin(), boxes.end(), [](box_t const& a, box_t const& b) { return a.r.y0 < b.r.y0; });
    std::vector<box_t> kept;
    // Keeps one box per row: a box whose top lies within the last kept box is dropped. Of 0.10 to
    // 0.14, 0.12 to 0.16 and 0.15 to 0.19 the second goes and the third stays, since it is
    // compared with the first.
    for (box_t const& b : boxes)
        if (kept.empty() || b.r.y0 < kept.back().r.y0 || b.r.y0 > kept.back().r.y1)
            kept.push_back(b);
    // Scaling follows the choice of rows, because enlarged boxes would overlap their neighbours
    // and rows would be lost.
    for (box_t& b : kept) {
        Vec2<float> const c{(b.r.x0 + b.r.x1) * 0.5f, (b.r.y0 + b.r.y1) * 0.5f};
        b.r = {c.x + (b.r.x0 - c.x) * scale.x, c.y + (b.r.y0 - c.y) * scale.y, c.x + (b.r.x1 - c.x) * scale.x,
               c.y + (b.r.y1 - c.y) * scale.y};
        b.colour = {b.colour.x * rgb_mul.x, b.colour.y * rgb_mul.y, b.colour.z * rgb_mul.z, b.colour.w};
    }
    // Closes small gaps and overlaps between neighbouring rows: a bottom at 0.20 and a top at 0.21
    // both move to 0.205, so the backdrops meet without a seam or a doubled strip. Edges 0.02 or
    // more apart stay. Writing i + 1 < size keeps an empty list from wrapping the unsigned count.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        box_t& a = kept[i];
        box_t& b = kept[i + 1];
        if (a.r.y0 < b.r.y0 && std::abs(a.r.y1 - b.r.y0) < 0.02f) {
            float const m = (a.r.y1 + b.r.y0) * 0.5f;
            a.r.y1 = m;
            b.r.y0 = m;
        }
    }
    // Only the height and colour of a box are used. Each backdrop runs from just outside the left
    // edge to the panel's width, however short its text, at a quarter of the text's alpha.
    for (box_t const& b : kept)
        AddTextureSpriteToLayer(frame, "glyph_gradient_square_variant5_r",
                                {-0.03f, b.r.y0 + offset.y, panel.width_, b.r.y1 + offset.y},
                                {b.colour.x, b.colour.y, b.colour.z, b.colour.w * 0.25f}, 3, 0.0f, kWhole);
    // The texts were laid out with the panel, so they are copied as they are, one layer above the
    // backdrops.
    for (gfx::TextDrawItem const& text : panel.texts_)
        AddTextItemCopyToLayer(frame, text, 4);
    // Flags in their own colours, not as a red-channel coverage like the icons.
    for (gfx::SpriteItem const& flag : panel.flags_)
        AddNamedQuadToLayer(frame, flag.texture.view(), flag.destination, 4, flag.color.w, flag.rotation, flag.source);
    for (gfx::SpriteItem const& icon : panel.icons_)
        AddSpriteItemToLayer(frame, icon, 4);
}

// The factors multiply the full width and height and the centre stays: a width of 0.2 with a
// factor of 1.5 becomes 0.3.
Rect<float> ScaledAbout(Rect<float> r, Vec2<float> k) {
    Vec2<float> const c{(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
    return {c.x + (r.x0 - c.x) * k.x, c.y + (r.y0 - c.y) * k.y, c.x + (r.x1 - c.x) * k.x, c.y + (r.y1 - c.y) * k.y};
}

// The laid-out text's pixel edges as screen fractions, for a backdrop that fits the words and not
// the button's rectangle.
Rect<float> BoxOf(gfx::TextDrawItem const& item, Vec2<float> screen) {
    return {item.bounds.x / screen.x, item.bounds.y / screen.y, item.bounds.z / screen.x, item.bounds.w / screen.y};
}

// The texture is the one whose aspect is closest to the rectangle's, so the rounded shape is
// stretched little. The screen size is needed because fractions alone do not give the aspect in
// pixels.
void Rounded(FrameInfo& frame, Rect<float> r, Vec4<float> colour, std::uint32_t layer, Vec2<float> screen) {
    std::string_view const texture = PickClosestAspectTexture(kRoundedBackgrounds.data(),
                                                              kRoundedBackgrounds.data() + kRoundedBackgrounds.size(),
                                                              r, screen.x, screen.y);
    AddTextureSpriteToLayer(frame, texture, r, colour, layer, 0.0f, kWhole);
}

// Draws the page's buttons from the list kept in the state. The id picks the style, and each style
// adds its text first where the backdrop is measured from it. A press only changes the look here;
// the button's action is not run.
void AddButtons(text_ctx_t const& t, SessionInfo const& info, MinimapState const& state, Vec2<float> screen) {
    static Vec2<float> const lower_scale = misc::live_file::get_vec2("minimap.center_lower_button.texscale", {});
    static Vec4<float> const change_colour = misc::live_file::get_vec4("minimap.change_mountain.bkg_color", {});
    static Vec2<float> const change_scale = misc::live_file::get_vec2("minimap.change_mountain.scale", {});
    static Vec2<float> const change_offset = misc::live_file::get_vec2("minimap.change_mountain.offset", {});
    static Vec4<float> const locked_text = misc::live_file::get_vec4("minimap.scene_locked_text.text_color", {});
    static Vec4<float> const locked_bkg = misc::live_file::get_vec4("minimap.scene_locked_text.bkg_color", {});
    static Vec2<float> const locked_scale = misc::live_file::get_vec2("minimap.scene_locked_text.bkg_scale", {});
    FrameInfo& frame = t.frame;
    float const o = GetPageSlideOffset(info, kPageMinimap);
    for (leftinfo_button_t const& b : state.frame_buttons_) {
        Rect<float> const& r = b.rect_;
        bool pressed = false;
        // Only a button with an action reacts, and only to a single finger, so a two-finger
        // gesture passing over a button does not make it look pressed.
        if (b.action_ && state.touches_.size() == 1) {
            // Touches are in pixels, the buttons in screen fractions.
            auto const& touch = state.touches_.front();
            Vec2<float> const at{touch.pos.x / screen.x, touch.pos.y / screen.y};
            pressed = touch.phase == kestel::einput_phase::held && at.x >= r.x0 && at.x <= r.x1 && at.y >= r.y0 &&
                      at.y <= r.y1;
        }
        // Comes before the test for an empty label, so a button of id 0 without a label still gets
        // this backdrop.
        if (b.id_ == 0 && b.alpha_ != 0.0f)
            Rounded(frame, r, {1.0f, 0.9f, 0.7f, b.alpha_ * 0.5f}, 2, screen);
        if (b.label_.empty() || b.alpha_ == 0.0f)
            continue;
        float const cy = (r.y0 + r.y1) * 0.5f;
        auto const font = [&](std::string_view f) { return ns_loc::font_for_language(t.language, f); };
        switch (b.id_) {
        case 0:
            AddTextToLayer(frame, b.label_.data(), b.label_.size(), font("contrailone"), 3, 0, 3,
                           pressed ? r.x0 - 0.03f : r.x0, cy, 0.05f, 1, 1, 1, b.alpha_, {0, 0});
            Rounded(frame, r, {0.0f, 0.0f, 1.0f, 0.9f}, 2, screen);
            break;
        case 1: {
            // A pressed label grows by 30 percent, and its backdrop with it, since that is sized
            // from the text.
            float const z = pressed ? 0.091f : 0.07f;
            gfx::TextDrawItem const& item =
                AddTextToLayer(frame, b.label_.data(), b.label_.size(), font("staatliches"), 3, 0, 2,
                               (r.x0 + r.x1) * 0.5f, pressed ? cy - 0.1f * z : cy, z, b.color_.x, b.color_.y,
                               b.color_.z, b.alpha_, {0, 0});
            // Halfway to white: a component of 0.4 becomes 0.7, which keeps the backdrop lighter
            // than the label.
            Vec4<float> const light = b.color_ + (Vec4<float>{1, 1, 1, 1} - b.color_) * 0.5f;
            Rounded(frame, ScaledAbout(BoxOf(item, screen), lower_scale), {light.x, light.y, light.z, b.alpha_ * 0.6f},
                    1, screen);
            break;
        }
        case 2: {
            // The item is held by a non-const reference because the text is moved after its
            // layout, once its width is known.
            gfx::TextDrawItem& item = AddTextToLayer(frame, b.label_.data(), b.label_.size(), font("contrailone"), 3,
                                                     0, 3, r.x0, pressed ? cy + 0.01f : cy, 0.05f, change_colour.x,
                                                     change_colour.y, change_colour.z, b.alpha_, {0, 0});
            float shift = o * screen.x;
            // A name that reaches past the right edge is pulled back by the excess: a right edge
            // at 1950 on a screen 1900 wide shifts it 50 pixels left. The test uses the position
            // before the page's slide, so sliding does not trigger it.
            if (item.bounds.z > screen.x)
                shift -= item.bounds.z - screen.x;
            // The glyphs and the bounds have to move by the same amount, as the backdrop is
            // measured from the bounds.
            for (auto& g : item.screen_rects)
                g.x += shift;
            item.bounds.x += shift;
            item.bounds.z += shift;
            Rect<float> bg = ScaledAbout(BoxOf(item, screen), change_scale);
            bg = {bg.x0 + change_offset.x + o, bg.y0 + change_offset.y, bg.x1 + change_offset.x + o,
                  bg.y1 + change_offset.y};
            AddTextureSpriteToLayer(frame, "glyph_gradient_square_r", bg, change_colour, 1, 0.0f, kWhole);
            break;
        }
        case 3: {
            // The notice has a fixed place on the screen: the button's rectangle is not used, and
            // the backdrop follows the measured text.
            gfx::TextDrawItem const& item =
                AddTextToLayer(frame, b.label_.data(), b.label_.size(), font("staatliches"), 3, 4, 3, 0.0f, -0.33f,
                               0.05f, locked_text.x, locked_text.y, locked_text.z, b.alpha_, {0, 0});
            AddTextureSpriteToLayer(frame, "glyph_gradient_square_r", ScaledAbout(BoxOf(item, screen), locked_scale),
                                    locked_bkg, 1, 0.0f, kWhole);
            break;
        }
        default:
            break;
        }
    }
}

// Built on the first call and then shared by each later frame, so the settings stay as first read.
snowflake_params_t const& MapSnowflakes() {
    static snowflake_params_t const params{
        .count = 100,
        .alpha = misc::live_file::get_vec2("minimap.snowflakes.minmax_alpha", {}),
        .size = misc::live_file::get_vec2("minimap.snowflakes.minmax_size", {}),
        .x_speed = misc::live_file::get_vec2("minimap.snowflakes.x_speed", {}),
        .y_speed = misc::live_file::get_vec2("minimap.snowflakes.y_speed", {}),
        .scale_pulse_speed = misc::live_file::get_vec2("minimap.snowflakes.xy_scale_speed", {}),
        .scale_pulse_amplitude = misc::live_file::get_vec2("minimap.snowflakes.xy_scale_amp", {}),
        .colour0 = misc::live_file::get_vec4("minimap.snowflakes.color0", {}),
        .colour1 = misc::live_file::get_vec4("minimap.snowflakes.color1", {}),
        .sway_frequency = 0.25f,
        .sway_amplitude = 0.3f,
        .alpha_pulse_speed = 5.0f,
        .colour_pulse_speed = 2.0f,
        .rotation_speed = misc::live_file::get_vec2("minimap.snowflakes.minmax_rotation_speed", {}),
    };
    return params;
}

}  // namespace

// Lists the other players. The local one is left out, because the map draws that player through
// the overlay, and so is anyone for whom no snapshot has arrived.
std::vector<map_participant_t> MapParticipants(MultiplayerSession const& session, std::uint32_t local_uid) {
    std::vector<map_participant_t> players;
    for (ParticipantFrame const& f : session.frames_)
        if (f.uid != local_uid && !f.snapshots.empty())
            players.push_back({f.uid, f.shown_position});
    return players;
}

void AddParticipantMarkers(FrameInfo& frame, math::Camera const& camera, wpos_to_mappos_fn const& to_map,
                           math::Vec2<int> screen_px, float alpha, std::span<map_participant_t const> players) {
    for (map_participant_t const& p : players) {
        Vec3<float> const c = ParticipantColor(p.uid);
        // Mixed halfway with white, so the marker is a lighter shade of the player's own colour.
        Vec3<float> const light = c + (Vec3<float>{1, 1, 1} - c) * 0.5f;
        Rect<float> const r = ParticipantMarkerRect(camera.WorldToScreen(to_map(p.position)), screen_px);
        // Added directly and not through AddMapMarker, so these markers have no shadow.
        AddTextureSpriteToLayer(frame, "multiplayer_participant_r", r, {light.x, light.y, light.z, alpha}, 3, 0.0f,
                                kWhole);
    }
}

// Gives other callers the same markers without a full page build. The records made here hold
// references to the arguments and last only for this call.
void AddMapMarkers(FrameInfo& frame, math::Camera const& camera, wpos_to_mappos_fn const& to_map,
                   math::Vec2<int> screen_px, float marker_size, std::uint32_t language,
                   map_marker_inputs_t const& in) {
    AddMarkers({frame, language}, {camera, to_map, screen_px, marker_size}, in);
}

// Fills the render data in stages: it clears what the last frame left, returns early when the page
// cannot be shown, then builds the overlay, the markers and the screen furniture. Each early
// return leaves the alpha at 0 and the line and fill lists empty, so a reader of the data finds
// nothing of the old map to show.
void BuildMinimapRenderData(SessionInfo const& info, FrameInfoMutator& mutator, MinimapState const& state,
                            MinimapRenderData& data) {
    FrameInfo& frame = mutator.frame;
    data.lines_.clear();
    data.fills_.clear();
    data.alpha_ = 0.0f;
    // Updated before the page tests, so the rectangle follows the loaded scene even while the map
    // is closed.
    if (info.scene_proxy_.scene_info_ != nullptr)
        data.skimarks_rect_ = info.scene_proxy_.skimarks_rect_;

    auto const& headers = info.GetAllSceneHeaders();
    // The index can lie outside the list, so it is tested before the header is taken.
    std::uint64_t const viewed_index = SessionInfo::CurrentMinimapScene(info.event_history_, info.CurrentSceneIndex());
    if (viewed_index >= headers.size())
        return;
    SceneHeader const& viewed = headers[viewed_index];
    std::uint64_t const current_index = info.CurrentSceneIndex();
    // True only when the viewed mountain is the loaded one and its scene exists. The player, the
    // other players, the pin and the running trial depend on it, since their positions belong to
    // the loaded world.
    bool const is_current = current_index < headers.size() && headers[current_index] == viewed &&
                            info.scene_info_ != nullptr;
    if (!SessionInfo::IsMenuOpen(info.event_history_) ||
        SessionInfo::CurrentMenuPage(info.event_history_) != kPageMinimap)
        return;

    data.bkg_x_offset_ = state.slide_;
    float const s = MarkerBaseSize(state.cam_current_.fov_);

    MinimapDatabase& db = info.context_.minimap_database_;
    // Asks without waiting, so the frame is not held up by loading. While there is no answer the
    // function returns below with alpha 0, and a later call asks again.
    auto const scene_info = db.get_sceneinfo(viewed, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
    auto const unlock = IsSceneUnlocked(info, viewed, db, false);
    if (!scene_info || !unlock)
        return;
    SceneAchievements const& progress = info.context_.saved_game_.GetSceneAchivements(viewed, *scene_info);
    bool const all_levels = progress.BestOfChallenges(scene_info->challenges_) > 2;
    SceneAchievements::spots_t const top_spots = progress.TopFiveTricks();
    // A view into the local list above, which must live until the overlay and the markers have
    // been built.
    std::span<Vec4<float> const> const top_tricks(top_spots.data(), top_spots.size());
    std::uint64_t const collected = progress.ChallengeMedalStats(*scene_info).skipasses_caught_;
    // Each marker and each overlay point goes through this function, and calling an empty
    // std::function throws.
    KESTEL_ASSERT_MSG(static_cast<bool>(state.wpos_to_mappos_), "wpos_to_mappos");

    data.viewed_is_current_ = is_current ? 1 : 0;
    data.viewed_unlocked_ = *unlock ? 1 : 0;
    data.viewed_visited_ = info.context_.saved_game_.HasLoadedScene(viewed) ? 1 : 0;
    data.height_scale_ = state.height_scale_;
    // Set only once the scene and its lock state are known; until then the 0 from the start
    // stands.
    data.alpha_ = PageAlpha(info.game_data_.menu_page_fades_, kPageMinimap);
    data.viewed_header_ = viewed;
    data.minimap_ = db.get_minimap(viewed, ESceneBuildQuality::GQ3, EReadPolicy::NoWait);
    data.fowholder_ = {state.fog_version_, state.fog_data_};
    data.min_corner_ = scene_info->bounds_.min;
    data.max_corner_ = scene_info->bounds_.max;
    Vec2<int> const screen_px{info.game_data_.screen_size_.x, info.game_data_.screen_size_.y};
    // Must be set before the placement below is made, which refers to this camera. The marker size
    // above comes from the same field of view, so both change together when zooming.
    data.camera_ = ns_minimap::MakeMinimapCamera(screen_px, state.cam_current_);
    data.highlight_blend_ = state.highlight_blend_;
    data.map_vec_a_ = state.map_vec_a_;
    data.map_vec_b_ = state.map_vec_b_;
    data.panel_right_ = state.leftinfo_.width_;

    bool const multiplayer = info.session_state_.multiplayer_ != nullptr;
    std::optional<map_player_t> player;
    // Stays empty on another mountain's map, and the overlay then gets no player to draw.
    if (is_current)
        player = map_player_t{GetPlayerCenterPosition(info.players_[0]), GetSkiDirectionXY(info.players_[0])};
    // The overlay is built in world space and converted further down, after the parts that take
    // their points in world space have been added.
    BuildMapOverlay({.info = *scene_info,
                     .progress = progress,
                     .top_tricks = top_tricks,
                     .highlight = state.highlight_,
                     .highlight_blend = state.highlight_blend_,
                     .unlocked = *unlock,
                     .multiplayer = multiplayer,
                     .player = player,
                     .track = state.track_points_,
                     .time = info.time_,
                     .colours = ConfiguredOverlayColours()},
                    data.lines_, data.fills_);

    text_ctx_t const t{frame, ns_loc::language_index_for_tag(info.game_data_.preferred_language_)};
    placement_t const pl{data.camera_, state.wpos_to_mappos_, screen_px, s};
    Vec2<float> const screen = MenuScreenSize(info);

    // The finish of the highlighted course and the records' labels belong with the overlay.
    if (auto const c = state.highlight_.get_cidx(*scene_info); c && *unlock) {
        ChallengeInfo const& challenge = scene_info->challenges_[*c];
        // Only kinds 1 and 3 get the star at their last gate, and the gate list is tested before
        // back() is used.
        if ((challenge.kind_ == 1 || challenge.kind_ == 3) && !challenge.gates_.empty())
            AddMapMarker(frame, "big_star", pl.RectAt(Mid(challenge.gates_.back()), 0.5f * s), 2, 1.0f, 0.0f);
    }
    if (*unlock)
        AddRecordLabels(t, pl, progress);
    AddMountainList(t, info, state, viewed_index, info.time_);

    // Converts the overlay in place, exactly once: with a factor of 0.6 a height of 50 becomes 36,
    // and a second pass would make it 27.6. The markers do not need this, as the placement
    // converts their points itself.
    for (MapLine& line : data.lines_)
        for (Vec3<float>& p : line.points_)
            p = state.wpos_to_mappos_(p);
    for (MapFill& fill : data.fills_)
        for (Vec3<float>& p : fill.vertices_)
            p = state.wpos_to_mappos_(p);

    AddMarkers(t, pl,
               {.info = *scene_info,
                .progress = progress,
                .top_tricks = top_tricks,
                .highlight = state.highlight_,
                .blend = state.highlight_blend_,
                .unlocked = *unlock,
                .multiplayer = multiplayer,
                .all_levels = all_levels,
                .collected = collected,
                .time = info.time_});
    // The other players ride the loaded mountain: another mountain's map does not show them.
    if (MultiplayerSession const* room = info.session_state_.multiplayer_.get(); room != nullptr && is_current) {
        // Copied into plain records first, so the markers and the log below use the same
        // positions.
        std::vector<map_participant_t> const players = MapParticipants(*room, info.game_data_.local_id_);
        AddParticipantMarkers(frame, data.camera_, state.wpos_to_mappos_, screen_px, data.alpha_, players);
        if (info.update_count_ % kLogPlayersEvery == 0)
            for (map_participant_t const& p : players) {
                Vec2<float> const at = pl.At(p.position);
                LOG_I << "Map shows player" << static_cast<unsigned long>(p.uid) << "at" << at.x << at.y;
            }
    }
    // The pin is a place in the loaded world, so another mountain's map does not show it.
    if (is_current && info.session_state_.map_pin_wpos_)
        AddMapPin(t, pl, state, *info.session_state_.map_pin_wpos_, info.time_);
    // The finish of a running top-to-bottom trial, pulsing.
    auto const* running = info.event_history_.ActiveChallengePayload();
    // The pointer is null when no challenge is running, and the index comes from an event, so it
    // is checked against this scene's list before use.
    if (running != nullptr && is_current && running->challenge < scene_info->challenges_.size()) {
        ChallengeInfo const& c = scene_info->challenges_[running->challenge];
        if (c.subtype_ >= 351 && c.subtype_ <= 354 && !c.gates_.empty()) {
            // The sine is mapped to 0.8 to 1.2, so the star swells and shrinks by a fifth about
            // its centre.
            float const k = (std::sin(5.0f * info.time_) + 1.0f) * 0.4f * 0.5f + 0.8f;
            AddMapMarker(frame, "big_star", ScaledAbout(pl.RectAt(Mid(c.gates_.back()), 0.5f * s), {k, k}), 2, 1.0f,
                         0.0f);
        }
    }

    // The panel and the buttons come after the map's markers; they are placed on the screen and do
    // not move with the camera.
    AddLeftPanel(frame, state.leftinfo_, screen);
    AddButtons(t, info, state, screen);

    // The flakes are moved out, updated and stored back, so each one carries on from the last
    // frame without the list being copied.
    data.snow_.sprites_ =
        UpdateSnowflakes(std::move(data.snow_.sprites_), 4321, screen, MapSnowflakes(), info.time_);
    // The old batch is moved aside first, so Build can read it while it writes the new one into
    // the same member. The flakes must be updated before this, or the batch would show the last
    // frame's positions.
    gfx::SpriteBatch previous = std::move(data.snow_.batch_);
    gfx::SpriteBatch::Build(data.snow_.batch_, data.snow_.sprites_, previous);
}

}  // namespace game::ns_gamemenu
