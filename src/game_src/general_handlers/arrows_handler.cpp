/*
 * Turns lift bottoms, challenge start gates and two pins into on-screen icons and texts, in two
 * stages that share state_. The update works out the overall opacity, follows the map pin, then
 * projects the world points to screen fractions; lift, challenge and map pin positions are blended
 * with those of the previous update. The render stage reads that state, leaves early in views that
 * show no markers, and passes the rest to a painter built for that one call. The painter decides
 * size, opacity and layer and adds sprites and texts to the frame.
 */
#include "game_src/general_handlers/arrows_handler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/gamemenu/minimap_render_util.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/lift_ride_handler.h"
#include "game_src/general_handlers/playbuttons/screen_button.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/camera.h"
#include "math_src/fade_times.h"
#include "math_src/rect_plane.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using enum EEvent;

constexpr float kFadeSeconds = 0.25f;
constexpr float kRayStep = 40.0f;      // world units between the samples of the ray to an off-screen point
constexpr float kRayLength = 15000.0f;
// Twenty halvings shrink a 40-unit ray step to about 0.00004 world units, far below a pixel.
constexpr int kHalvings = 20;
// The share of the remaining gap closed per update, whatever the step time: a gap of 0.2 becomes
// 0.01 after one update and 0.0005 after two.
constexpr float kSmoothing = 0.95f;
constexpr float kTextSize = 0.046f;
constexpr float kLiftRaise = 10.0f;
constexpr float kGateRaise = 5.0f;
constexpr float kPinReach = 10.0f;       // world units: a map pin this close is reached
constexpr float kPinFadeSeconds = 1.0f;  // a reached pin's marker fades out over this
constexpr float kPinSize = 0.7f;         // times the largest marker scale
constexpr float kPinAlpha = 0.665f;

struct arrows_config_t {
    math::Vec3<float> text_colour;
    std::string font;
    math::Vec2<float> scale;  // smallest, largest
};
// The values are read on the first call and kept in a static, so later calls cost nothing and
// return the same settings.
arrows_config_t const& Config() {
    static arrows_config_t const config{
        .text_colour = misc::live_file::get_vec3("arrows.texts.color_", {}),
        .font = misc::live_file::get_string("arrows.texts.font_", ""),
        .scale = misc::live_file::get_vec2("arrows.scale_minmax", {}),
    };
    return config;
}

// The projection of `p` when it lies in front of the camera.
std::optional<math::Vec2<float>> InFront(math::Camera const& camera, math::Vec3<float> p) {
    // These four terms give the clip-space w of the point. At zero or below, the point is level
    // with or behind the camera, and dividing by w would fail or mirror it onto the screen.
    auto const& m = camera.view_projection.m;
    if (m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15] <= 0.0f)
        return std::nullopt;
    return camera.WorldToScreen(p);
}

// The borders count as inside. A NaN coordinate fails the comparisons and so counts as outside.
bool Inside(math::Vec2<float> s) { return s.x >= 0.0f && s.x <= 1.0f && s.y >= 0.0f && s.y <= 1.0f; }

std::optional<math::Vec2<float>> OnScreen(math::Camera const& camera, math::Vec3<float> p) {
    std::optional<math::Vec2<float>> s = InFront(camera, p);
    if (s && !Inside(*s))
        s.reset();
    return s;
}

float WindowFade(EventHistory const& h, event_types_t starts, event_types_t ends, float now) {
    event_window_t const w = h.WindowAfterLatest(starts, ends, 0.0f);
    return math::fade_envelope(math::FadeTimes{.start = w.start, .end = w.end, .now = now}, kFadeSeconds, kFadeSeconds);
}

// The first projection is taken as it is, so a new marker appears in place instead of sliding in.
// Resetting `screen` therefore also restarts the smoothing.
void Smooth(ArrowMarker& marker, math::Vec2<float> projected) {
    marker.screen = marker.screen ? *marker.screen + (projected - *marker.screen) * kSmoothing : projected;
}

// The row is the number of medal levels in view, at most 4, and the column the level reached:
// three thresholds with level 2 give "minimap_icon_2_of_3_star". A challenge without thresholds
// lands in the empty row 0 and gets no badge. With four levels, the first three cells use the
// three-star pictures.
std::string_view StarBadge(SceneAchievements const& a, ChallengeInfo const& c, bool all_levels) {
    static constexpr std::string_view kBadges[5][5] = {
        {"", "", "", "", ""},
        {"minimap_icon_0_of_1_star", "minimap_icon_1_of_1_star", "", "", ""},
        {"minimap_icon_0_of_2_star", "minimap_icon_1_of_2_star", "minimap_icon_2_of_2_star", "", ""},
        {"minimap_icon_0_of_3_star", "minimap_icon_1_of_3_star", "minimap_icon_2_of_3_star",
         "minimap_icon_3_of_3_star", ""},
        {"minimap_icon_0_of_3_star", "minimap_icon_1_of_3_star", "minimap_icon_2_of_3_star",
         "minimap_icon_3_of_4_star", "minimap_icon_4_of_4_star"},
    };
    ChallengeGoalView const view = ChallengeGoalView::Make(c, all_levels);
    std::size_t const levels = std::min<std::size_t>(view.thresholds.size(), 4);
    auto const results = a.cname_to_results_.find(c.name_);
    int level = 0;
    // The first stored result decides the level; without results it stays 0. The clamp below keeps
    // the level within the filled cells of its row, and negative levels become 0 before the
    // unsigned cast.
    if (results != a.cname_to_results_.end() && !results->second.empty())
        level = GetChallengeMedalLevel(view, results->second.front());
    return kBadges[levels][std::clamp<std::size_t>(static_cast<std::size_t>(std::max(level, 0)), 0, levels)];
}

// Modes 2 and 3 force the marker on and mode 1 forces it off; other modes leave it to the
// challenge's type.
bool ShownInMultiplayer(ChallengeInfo const& c) {
    std::uint8_t const mode = c.multiplayer_mode_;
    if (mode == 2 || mode == 3)
        return true;
    return mode != 1 && (IsTopToBottomChallenge(c) || c.kind_ == 1);
}

// What to write beside a marker. A non-zero `passes_needed` replaces the name with the unlock text
// and drops the icon; `hidden` drops the icon but leaves the text.
struct marker_text_t {
    std::u32string name;
    std::u32string second;
    std::uint32_t passes_needed = 0;
    bool hidden = false;
    math::Vec3<float> colour{1.0f, 1.0f, 1.0f};
};

// Draws the markers of one frame. It holds references to the session and the frame, so it must not
// outlive the call that builds it.
class MarkerPainter {
public:
    MarkerPainter(SessionInfo const& info, FrameInfo& frame, float alpha)
        : info_(info), frame_(frame), alpha_(alpha), aspect_(ScreenAspect(info)),
          player_(GetPlayerCenterPosition(info.players_[0])),
          player_screen_(ns_game_texts::ScreenFractionOf(info, player_)) {
        // After a new scene the icons stay invisible for one second and fade in over the next: at
        // 1.5 seconds the value is 0.5. With no such event on record they show fully.
        std::optional<float> const age = info.event_history_.TimeSinceLast(NewScene, info.time_);
        scene_fade_ = age ? std::clamp(*age - 1.0f, 0.0f, 1.0f) : 1.0f;
        std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
        font_ = std::string(ns_loc::font_for_language(language, Config().font));
    }

    void Draw(ArrowMarker const& m, marker_text_t const& t) {
        float const d = math::length(m.point - player_);
        // A marker without a screen position has no usable geometry, and its point and index may
        // be stale, so the check below also skips its texts.
        float c = MarkerOpacity(d, m.point.z - player_.z);
        if (c <= 0.0f || !m.screen)
            return;
        // Icons that would cover the player are dimmed: to 0.3 of their opacity within 0.03 of the
        // player's screen position, rising to the full value at 0.06.
        c *= math::remap_clamped(math::length(*m.screen - player_screen_), 0.03f, 0.06f, 0.3f, 1.0f);
        math::Vec2<float> const scale = Config().scale;
        // Size follows opacity but is already at its largest at 0.35. Clear of the player on
        // screen and at the same height, a marker 90 units away is full size, and one 105 units
        // away (0.175) is halfway between the two scales.
        float const s = math::remap_clamped(c, 0.0f, 0.35f, scale.x, scale.y);
        if (!t.hidden && t.passes_needed == 0) {
            // Squaring makes the fades start softly and caps the icon lower than MarkerOpacity
            // suggests: 0.7 becomes 0.49.
            float const a = std::min(1.0f, std::pow(std::min(scene_fade_, alpha_) * c, 2.0f));
            Quad(m.icon, *m.screen, 0.625f * s, a, 1);
            if (!m.badge.empty())
                Quad(m.badge, *m.screen, 1.25f * s, a, 2);
            if (m.is_new)
                Quad("minimap_icon_new", *m.screen, 1.25f * s, a, 2);
        }
        // Called even when the icon was left out, since locked and undiscovered entries still need
        // their text.
        Texts(m, t, d);
    }

    // A map pin at `at`, `z` x 0.1 of the screen height high.
    void Pin(math::Vec2<float> at, float z, float alpha) { Quad("mappin", at, z, std::min(alpha, 1.0f), 1); }

    // How far the icons have faded in after a new scene, capped by the overall opacity.
    float SceneFade() const { return std::min(scene_fade_, alpha_); }

private:
    // A square quad `z` x 0.1 of the screen height high, centred on `at` and kept wholly on screen.
    void Quad(std::string_view texture, math::Vec2<float> at, float z, float alpha, std::uint32_t layer) {
        if (texture.empty() || alpha <= 0.0f)
            return;
        // Dividing by the aspect makes the quad square in pixels: z = 0.7 on a screen twice as
        // wide as high gives h = 0.07 and w = 0.035, so cx stays within 0.0175 to 0.9825. Both h
        // and w must stay at or below 1, or the clamps get a lower bound above the upper one.
        float const h = 0.1f * z;
        float const w = h / aspect_;
        float const cx = std::clamp(at.x, 0.5f * w, 1.0f - 0.5f * w);
        float const cy = std::clamp(at.y, 0.5f * h, 1.0f - 0.5f * h);
        AddTextureSpriteToLayer(frame_, texture, {cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h},
                                {1.0f, 1.0f, 1.0f, alpha}, layer, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    }

    void Texts(ArrowMarker const& m, marker_text_t const& t, float d) {
        // The text uses the fresh projection, not the smoothed and edge-pinned m.screen, so it
        // stays with the real point and disappears when that leaves the screen.
        math::Vec2<float> const p = info_.camera_.WorldToScreen(m.point);
        auto const [e2, inside] = math::point_rect_edge_dist2({0.0f, 0.0f, 1.0f, 1.0f}, p);
        float const e = std::sqrt(e2);
        // Names show in full within 5 world units and are gone from 20 on; at 12.5 units the
        // factor is 0.5.
        float const near = math::remap_clamped(d, 5.0f, 20.0f, 1.0f, 0.0f);
        // Fades the text across the screen border without a jump. Both branches give 0.5 on the
        // border itself; inside it reaches 1 at a distance of 0.01, outside it reaches 0 at 0.005.
        float const edge = inside ? math::remap_clamped(e, 0.0f, 0.01f, 0.5f, 1.0f)
                                  : math::remap_clamped(e, 0.005f, 0.0f, 0.0f, 0.5f);
        // Behind the camera the projection mirrors: no text there.
        float const a = InFront(info_.camera_, m.point) ? alpha_ * near * edge : 0.0f;
        auto const placement = static_cast<std::uint8_t>(gfx::ETextOffsetSource::TopLeft);
        auto const centred = static_cast<std::uint8_t>(gfx::ETextCenterMode::Horizontal);
        if (a > 0.0f) {
            std::u32string text = t.name;
            if (t.passes_needed > 0) {
                // The number goes in after translation, so each language can place "{}" where it
                // needs it. A translation without the placeholder is shown unchanged.
                text = ns_game_texts::Translate(t.passes_needed > 1 ? "+{} ski passes to unlock"
                                                                    : "+{} ski pass to unlock");
                std::string const n = std::to_string(t.passes_needed);
                if (std::size_t const at = text.find(U"{}"); at != std::u32string::npos)
                    text.replace(at, 2, std::u32string(n.begin(), n.end()));
            }
            // Lifts the name as the player comes near, making room for the second line. Close up
            // the offset is -0.06, which puts the name's top 0.129 above the point and its lower
            // end at 0.083, just over the second line's top at 0.081.
            float const o = math::remap_clamped(1.0f - near, 1.0f, 0.0f, -0.012f, -0.06f);
            AddTextToLayer(frame_, text.data(), text.size(), font_, 1, placement, centred, p.x,
                           p.y - 1.5f * kTextSize + o, kTextSize, t.colour.x, t.colour.y, t.colour.z, a, {1, 1});
        }
        if (t.second.empty())
            return;
        // The second line comes in later than the name, from 15 units instead of 20, and its
        // border fade is half as wide.
        float const near2 = math::remap_clamped(d, 5.0f, 15.0f, 1.0f, 0.0f);
        float const edge2 = inside ? math::remap_clamped(e, 0.0f, 0.005f, 0.5f, 1.0f)
                                   : math::remap_clamped(e, 0.0025f, 0.0f, 0.0f, 0.5f);
        float const a2 = InFront(info_.camera_, m.point) ? alpha_ * near2 * edge2 : 0.0f;
        if (a2 > 0.0f)
            AddTextToLayer(frame_, t.second.data(), t.second.size(), font_, 1, placement, centred, p.x,
                           p.y - 1.5f * kTextSize - 0.012f, 0.75f * kTextSize, 1.0f, 1.0f, 1.0f, a2, {0, 0});
    }

    SessionInfo const& info_;
    FrameInfo& frame_;
    float alpha_;
    float aspect_;
    // Must stay declared before player_screen_, whose initialiser reads it: members are
    // initialised in declaration order.
    math::Vec3<float> player_;
    math::Vec2<float> player_screen_;
    float scene_fade_ = 1.0f;
    std::string font_;
};

}  // namespace

// Tries three ways in turn: the plain projection, a walk along the ray for the first sample on
// screen, and a search between `from` and a place beyond `point`. Whatever path is taken, the
// result lies within [0, 1] on both axes.
math::Vec2<float> ProjectToScreenOrEdge(math::Camera const& camera, math::Vec3<float> from, math::Vec3<float> point) {
    if (std::optional<math::Vec2<float>> const s = OnScreen(camera, point))
        return *s;
    math::Vec3<float> const to = point - from;
    float const length = math::length(to);
    // Guards the division when the point coincides with `from`; that case goes on to the fallback
    // search.
    if (length > 0.0f) {
        math::Vec3<float> const dir = to / length;
        // At most 375 samples. A stretch of the ray that is on screen for less than 40 units can
        // fall between two samples and be missed.
        for (float k = kRayStep; k <= kRayLength; k += kRayStep) {
            if (!OnScreen(camera, from + dir * k))
                continue;
            float lo = k - kRayStep;  // off screen, or the start
            float hi = k;             // on screen
            for (int i = 0; i < kHalvings; ++i) {
                float const mid = 0.5f * (lo + hi);
                (OnScreen(camera, from + dir * mid) ? hi : lo) = mid;
            }
            // `hi` moves only to places that projected on screen, so the optional holds a value
            // here; `lo` gives no such guarantee.
            return *OnScreen(camera, from + dir * hi);
        }
    }
    // Here the parameter is a multiple of the whole way to the point, so 5 lies four lengths
    // beyond it. The start value 0 is taken as on screen without a test.
    float lo = 0.0f;  // the last parameter known on screen
    float hi = 5.0f;
    for (int i = 0; i < kHalvings; ++i) {
        float const mid = 0.5f * (lo + hi);
        (OnScreen(camera, from + to * mid) ? lo : hi) = mid;
    }
    // InFront rather than OnScreen, because `lo` may still be 0 with `from` itself off screen. The
    // clamp then brings the result to the border, and a place behind the camera falls back to the
    // middle of the bottom edge.
    std::optional<math::Vec2<float>> const s = InFront(camera, from + to * lo);
    return s ? math::Vec2<float>{std::clamp(s->x, 0.0f, 1.0f), std::clamp(s->y, 0.0f, 1.0f)}
             : math::Vec2<float>{0.5f, 1.0f};
}

// The weaker of the two limits wins, so height alone can hide a near marker: 60 units away but 15
// above gives 0.35. Points below the player lose nothing for height.
float MarkerOpacity(float distance, float height) {
    return std::min(std::clamp(0.7f * (120.0f - distance) / 60.0f, 0.0f, 0.7f),
                    std::clamp(0.7f * (20.0f - height) / 10.0f, 0.0f, 0.7f));
}

template class GeneralHandler<ArrowsRenderData>;

Handler_Arrows::Handler_Arrows() : GeneralHandler("arw") {}

void Handler_Arrows::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                                 inputhandled_t&) {
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    // The menu window gives the opacity directly, while the popup and ride windows are taken from
    // 1; the smallest of the three applies. Restarts and scene changes also end the ride window,
    // so an interrupted ride does not keep the markers hidden.
    float const m = WindowFade(h, {MenuClosed}, {MenuOpened}, now);
    float const p = WindowFade(h, {PopupOpened}, {PopupClosed}, now);
    float const l = WindowFade(h, {LiftRideStarted}, {LiftRideEnded, Restart, LiftRideCancelled, LoadScene, NewScene}, now);
    // Before the first menu close (a game started without the menu) the markers show.
    state_.alpha = std::min({h.Newest(MenuClosed) || h.IsMenuOpen() ? m : 1.0f, 1.0f - p, 1.0f - l});

    math::Vec3<float> const from = GetPlayerCenterPosition(info.players_[0]);
    // Runs before the scene check, so the map pin is still followed and faded while there is no
    // scene.
    UpdateTarget(info, mutator, from);

    ns_scene::SceneInfo const* scene = info.scene_info_;
    if (!scene) {
        // Clearing also discards the smoothed positions, so markers made for the next scene do not
        // slide over from old places.
        state_.lift_markers.clear();
        state_.challenge_markers.clear();
        state_.goal_pin.reset();
        return;
    }
    UpdateGoalPin(info, *scene, from);
    SceneAchievements const& a = info.CurrentSceneAchievementsEntry();
    std::size_t const passes = a.stars_catched_.size();

    // Resizing keeps the existing entries, and slot i belongs to lift i; this is how Smooth finds
    // last update's position.
    state_.lift_markers.resize(scene->lifts_.size());
    for (std::size_t i = 0; i < scene->lifts_.size(); ++i) {
        auto const& lift = scene->lifts_[i];
        ArrowMarker& marker = state_.lift_markers[i];
        // Without a curve there is no bottom station and front() would be invalid. The reset makes
        // the painter skip this entry.
        if (lift.linear_curve_.empty()) {
            marker.screen.reset();
            continue;
        }
        marker.point = lift.linear_curve_.front() + math::Vec3<float>{0.0f, 0.0f, kLiftRaise};
        auto const rides = a.liftname_to_num_rides_.find(lift.name_);
        // A lift is new once it is unlocked and has no rides; a missing entry counts as none. The
        // max keeps a negative requirement from turning into a huge unsigned number.
        marker.is_new = passes >= static_cast<std::size_t>(std::max(lift.required_skipasses_, 0)) &&
                        (rides == a.liftname_to_num_rides_.end() || rides->second == 0);
        Smooth(marker, ProjectToScreenOrEdge(info.camera_, from, marker.point));
        marker.icon = ns_minimap::GetLiftIconName(static_cast<EGameItemSub>(lift.subtype_));
        marker.badge = {};
        marker.kind = 0;
        marker.index = i;
    }

    bool const all_levels = AllChallengeLevelsShown(a, *scene);
    state_.challenge_markers.resize(scene->challenges_.size());
    for (std::size_t j = 0; j < scene->challenges_.size(); ++j) {
        ChallengeInfo const& c = scene->challenges_[j];
        ArrowMarker& marker = state_.challenge_markers[j];
        if (c.gates_.empty()) {
            marker.screen.reset();
            continue;
        }
        // The middle between the two ends of the first gate, raised a little.
        marker.point = (c.gates_[0].first + c.gates_[0].second) * 0.5f + math::Vec3<float>{0.0f, 0.0f, kGateRaise};
        auto const tries = a.cname_to_num_starts_.find(c.name_);
        marker.is_new = passes >= static_cast<std::size_t>(std::max(c.required_skipasses_, 0)) &&
                        (tries == a.cname_to_num_starts_.end() || tries->second == 0);
        Smooth(marker, ProjectToScreenOrEdge(info.camera_, from, marker.point));
        marker.badge = StarBadge(a, c, all_levels);
        marker.icon = ns_minimap::GetChallengeIconName(c);
        marker.kind = c.kind_;
        marker.index = j;
    }
}

// Moves the map pin's marker through its stages: shown while the pin is on the map, fading once
// reached, dropped at once if the pin is removed earlier.
void Handler_Arrows::UpdateTarget(SessionInfo const& info, SessionMutator& mutator, math::Vec3<float> from) {
    ArrowTarget& t = state_.target;
    if (std::optional<math::Vec3<float>> const& pin = info.session_state_.map_pin_wpos_) {
        // A moved pin, or a new one set while the old marker fades, starts from a blank target.
        // This clears `reached` and the smoothed position, so the marker jumps to the new place.
        if (t.reached || !t.screen || t.point != *pin)
            t = ArrowTarget{.point = *pin};
        t.fade = 1.0f;
        if (math::length(*pin - from) < kPinReach) {
            // t.point keeps its own copy of the position, so the marker can fade where the pin
            // stood after it leaves the map. The next update then takes the `reached` branch.
            t.reached = true;
            mutator.session_state_.map_pin_wpos_.reset();
        }
    } else if (t.reached) {
        t.fade = std::max(0.0f, t.fade - info.step_ / kPinFadeSeconds);
    } else {
        t.fade = 0.0f;  // taken off the map before it was reached
    }
    // Emptying the target also clears `screen`, which is what CreateRenderData tests before
    // drawing the pin.
    if (t.fade <= 0.0f) {
        t = ArrowTarget{};
        return;
    }
    // Smooth works on an ArrowMarker, so a temporary one carries the position in and out.
    ArrowMarker smoothed{.screen = t.screen};
    Smooth(smoothed, ProjectToScreenOrEdge(info.camera_, from, t.point));
    t.screen = smoothed.screen;
}

void Handler_Arrows::UpdateGoalPin(SessionInfo const& info, ns_scene::SceneInfo const& scene, math::Vec3<float> from) {
    ns_events::challenge_started_t const* running = info.event_history_.ActiveChallengePayload();
    // The event's index is checked against the current scene's list before use. Every early exit
    // resets the pin so that an old goal does not linger.
    if (!running || running->challenge >= scene.challenges_.size()) {
        state_.goal_pin.reset();
        return;
    }
    ChallengeInfo const& c = scene.challenges_[running->challenge];
    if (!IsTopToBottomChallenge(c) || c.gates_.empty()) {
        state_.goal_pin.reset();
        return;
    }
    // The goal is the middle of the last gate. Unlike the other markers, this position is not
    // smoothed.
    math::Vec3<float> const goal = (c.gates_.back().first + c.gates_.back().second) * 0.5f;
    state_.goal_pin = ProjectToScreenOrEdge(info.camera_, from, goal);
}

void Handler_Arrows::CreateRenderData(SessionInfo const& info, FrameInfoMutator& mutator, ArrowsRenderData&) {
    EventHistory const& h = info.event_history_;
    // Nearly invisible frames are skipped whole, pins included.
    if (state_.alpha <= 0.01f)
        return;
    if (h.IsNewerThanAll(TelescopeOn, {TelescopeOff, NewScene, LiftRideStarted, LiftRideEnded, Restart, PlayerMoved,
                                       WentToBackground}))
        return;
    if (h.IsNewerThanAll(ReplayStarted, {ReplayEnded}) || ActiveToolState::Get() == ActiveToolState::kZenMode)
        return;
    MarkerPainter painter(info, mutator.frame, state_.alpha);
    float const pin_size = kPinSize * Config().scale.y;
    // The goal pin's opacity is squared, about 0.44 at most, and waits for the scene fade; the map
    // pin's is linear, up to 0.665, and does not.
    if (state_.goal_pin)
        painter.Pin(*state_.goal_pin, pin_size, std::pow(painter.SceneFade() * kPinAlpha, 2.0f));
    if (state_.target.screen)
        painter.Pin(*state_.target.screen, pin_size, state_.alpha * state_.target.fade * kPinAlpha);

    ns_scene::SceneInfo const* scene = info.scene_info_;
    // Comes after the pins on purpose: during a challenge the lift and start markers are left out,
    // but both pins stay.
    if (!scene || h.ActiveChallengePayload())
        return;
    SceneAchievements const& a = info.CurrentSceneAchievementsEntry();
    std::int64_t const passes = static_cast<std::int64_t>(a.stars_catched_.size());
    bool const alone = info.session_state_.multiplayer_ == nullptr;

    std::optional<std::size_t> const nearby = FindVisibleLiftNearby(info);
    for (ArrowMarker const& m : state_.lift_markers) {
        // The index was stored by an update, so it is checked against the list at hand. Skipped
        // entries may pass with index 0, but Draw stops at their missing screen position.
        if (m.index >= scene->lifts_.size())
            continue;
        auto const& lift = scene->lifts_[m.index];
        marker_text_t t{.name = lift.name_u32_};
        // Signed 64-bit arithmetic lets a surplus go negative and end at 0: 5 required with 3
        // caught gives 2, 3 required with 5 caught gives 0. In multiplayer the count stays 0, so
        // nothing appears locked.
        if (alone)
            t.passes_needed = static_cast<std::uint32_t>(std::max<std::int64_t>(lift.required_skipasses_ - passes, 0));
        if (nearby && *nearby == m.index)
            t.colour = {1.0f, 1.0f, 0.75f};
        painter.Draw(m, t);
    }
    for (ArrowMarker const& m : state_.challenge_markers) {
        if (m.index >= scene->challenges_.size())
            continue;
        ChallengeInfo const& c = scene->challenges_[m.index];
        if (!alone && !ShownInMultiplayer(c))
            continue;
        marker_text_t t{.colour = Config().text_colour};
        if (alone)
            t.passes_needed = static_cast<std::uint32_t>(std::max<std::int64_t>(c.required_skipasses_ - passes, 0));
        // An undiscovered trial shows a bare "?" without icon or difficulty. If passes are still
        // missing, Texts replaces the "?" with the unlock text.
        if (c.is_trial_ != 0 && !a.cname_to_discovered_.contains(c.name_)) {
            t.hidden = true;
            t.name = U"?";
        } else {
            t.name = c.name_u32_;
            t.second = GetChallengeDifficultyName(c.difficulty_);
        }
        painter.Draw(m, t);
    }
}

}  // namespace game
