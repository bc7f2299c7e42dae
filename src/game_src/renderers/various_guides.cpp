/*
 * Turns the session's state into light beams, trick rings and score labels that lead the player
 * around the mountain, appended to the frame's beam batches and text layer. One entry point marks
 * the best trick places during free roaming, one lights the reward at a trial's last gate, and one
 * aims beams at a finish, map pin, challenge start or lift. They don't depend on each other's
 * order; each checks the event history first and returns early when its guide does not apply. The
 * ring cache handed in and the beam styles read on first use carry over between frames.
 */
#include "game_src/renderers/various_guides.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/general_handlers/lift_ride_handler.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/guide_beams.h"
#include "game_src/renderers/trick_rings.h"
#include "game_src/renderers/various_renderer.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/texts/text_dictionary.h"
#include "game_src/update_context.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/camera.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using math::Vec3;
using math::Vec4;
using S = EGameItemSub;

constexpr char const* kBeamBatch = "lights_fade_r";
constexpr Vec4<float> kSpotRect{0.5f, 0.5f, 1.0f, 1.0f};
constexpr float kMenuFade = 0.5f;    // seconds the trick spots take to fade in or out with the menu
constexpr float kRewardFade = 4.0f;  // seconds the finish's ski pass takes to come and go
// Squared, so it compares directly with ChallengeStartDistanceSq: 99 m gives 9801 and passes, 100
// m gives 10000 and does not.
constexpr float kStartBeamRangeSq = 100.0f * 100.0f;
constexpr Vec4<float> kFinishBeamColour{0.6117647f, 0.41568628f, 0.7019608f, 0.5f};

struct beam_style_t {
    Vec4<float> colour;
    math::Vec2<float> widths;
};

// The name becomes part of the settings key: "beam_mappin" reads
// renderer.various.beam_mappin.color and renderer.various.beam_mappin.widths.
beam_style_t BeamStyle(std::string const& name) {
    return {misc::live_file::get_vec4("renderer.various." + name + ".color", {}),
            misc::live_file::get_vec2("renderer.various." + name + ".widths", {})};
}

// The local static is filled on the first call, so the settings are read when the beam is first
// needed and not at program start. A later change of the settings does not reach the style. The
// two functions below work the same way.
beam_style_t const& MapPinBeam() {
    static beam_style_t const style = BeamStyle("beam_mappin");
    return style;
}
beam_style_t const& ChallengeStartBeam() {
    static beam_style_t const style = BeamStyle("beam_cstart");
    return style;
}
beam_style_t const& LiftStartBeam() {
    static beam_style_t const style = BeamStyle("beam_lstart");
    return style;
}

// While this holds, DrawTrickSpots draws nothing and DrawGuideBeams stops after the finish and map
// pin beams.
bool ZenMode() {
    return ActiveToolState::Get() == ActiveToolState::kZenMode;
}

Vec3<float> Middle(gate_segment_t const& gate) {
    return (gate.first + gate.second) * 0.5f;
}

// The terrain of the frame's scene; empty before a scene is installed.
std::optional<SceneProxy> Terrain(SessionInfo const& info) {
    // The result is a proxy held by value; the height lambdas of the callers capture that local by
    // reference, so they must not outlive the calling function.
    if (info.scene_proxy_.editor_scene_ == nullptr)
        return std::nullopt;
    return info.scene_proxy_;
}

// The ski passes caught on this mountain: what a lift's or challenge's required level is compared with.
std::int64_t UnlockLevel(SessionInfo const& info) {
    return static_cast<std::int64_t>(info.CurrentSceneAchievementsEntry().stars_catched_.size());
}

// The 2D layers' canvas; a platform that reports no screen (headless) draws into the drawable.
math::Vec2<std::int32_t> ScreenSize(SessionInfo const& info) {
    math::Vec2<std::int32_t> screen = info.game_data_.screen_size_;
    if (screen.x <= 0 || screen.y <= 0)
        screen = {static_cast<std::int32_t>(info.game_data_.drawable_size_.x),
                  static_cast<std::int32_t>(info.game_data_.drawable_size_.y)};
    return screen;
}

// Writes the trick's score, carried in trick.w, 3 m above its place. The projected position is
// multiplied by the canvas size, so (0.5, 0.5) on a 1920 x 1080 canvas lands at (960, 540), and
// the text size follows the height: 0.04 * 1080 = 43.2.
void PushScoreLabel(GameItemRendererParams_CreateRenderData& params, Vec4<float> const& trick,
                    Vec3<float> colour, float opacity) {
    SessionInfo const& info = params.sessioninfo;
    math::Vec2<std::int32_t> const screen = ScreenSize(info);
    // Written as a negated comparison so that a NaN opacity is dropped along with zero and
    // negative ones.
    if (screen.x <= 0 || screen.y <= 0 || gfx::Fonts::loaded_count() == 0 || !(opacity > 0.0f))
        return;
    std::u32string const score = [&] {
        // to_string yields only ASCII digits and perhaps a minus sign, so widening char by char
        // gives valid UTF-32. A score of 1234.5 rounds to 1235.
        std::string const digits = std::to_string(static_cast<long long>(std::lround(trick.w)));
        return std::u32string(digits.begin(), digits.end());
    }();
    std::u32string const text = FormatText(TranslateKey("Score: {}"), {score});
    math::Vec2<float> const at = info.camera_.WorldToScreen({trick.x, trick.y, trick.z + 3.0f});
    float const w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    gfx::TextDrawItem item;
    gfx::LayoutText(item, text.data(), text.size(),
                    ns_loc::font_for_language(BoundDisplayLanguage().value_or(0), "staatliches"),
                    {at.x * w, at.y * h}, screen.x, screen.y, colour, 0.04f * h, opacity,
                    gfx::TextPlacement(gfx::ETextOffsetSource::TopLeft, gfx::ETextCenterMode::Both));
    params.layers[1].texts.push_back(std::move(item));
}

void DrawTrickRing(GameItemRendererParams_CreateRenderData& params, trick_ring_t const& ring,
                   Vec4<float> colour) {
    math::Camera const& camera = params.sessioninfo.camera_;
    // The modulo closes the ring: the beam for k = 71 runs from points[71] back to points[0].
    for (std::size_t k = 0; k < ring.points.size(); ++k)
        AddBeamToNamedBatch(params.beam_batches, kBeamBatch,
                            MakeBeamQuad({ring.points[k], ring.points[(k + 1) % ring.points.size()]}, camera,
                                         colour, kSpotRect, std::nullopt, {0.5f, 0.5f}));
}

// Three beams turning about the trick place, leaning out to 5 m at 18 m up.
void DrawTurningBeams(GameItemRendererParams_CreateRenderData& params, Vec3<float> const& p,
                      Vec3<float> colour, float t) {
    for (int m = 0; m < 3; ++m) {
        // The angle grows by 2 degrees per second, a full turn in 180 s. With the beams 120
        // degrees apart, the figure looks the same again every 60 s.
        float const b = (2.0f * t + 120.0f * static_cast<float>(m)) * std::numbers::pi_v<float> / 180.0f;
        Vec3<float> const top{p.x + 5.0f * std::cos(b), p.y + 5.0f * std::sin(b), p.z + 18.0f};
        AddBeamToNamedBatch(
            params.beam_batches, kBeamBatch,
            MakeBeamQuad({p, top}, params.sessioninfo.camera_, {colour.x, colour.y, colour.z, 0.1f},
                         kSpotRect, std::nullopt, {1.0f, 5.0f}));
    }
}

// The lift the lift-start beam leads to and the radius within which it shows.
struct lift_target_t {
    // Index into the scene's lifts_.
    std::size_t lift = 0;
    // Metres from the player to the lift's bottom.
    float radius = 0.0f;
};

// Prefers a lift the player may use but has not ridden, and only when exactly one such lift
// exists. It then shows from 100 m, or from 150 m once any lift has a recorded ride. With none or
// several candidates the choice falls to FindNearestPointToPlayer and a 30 m radius, and without a
// nearest point there is no target.
std::optional<lift_target_t> LiftBeamTarget(SessionInfo const& info, ns_scene::SceneInfo const& scene,
                                            SceneAchievements const& achievements, std::int64_t level) {
    std::vector<std::size_t> unridden;
    // A lift missing from the ride table counts as ridden 0 times. The level test is inclusive: a
    // lift requiring 3 passes qualifies at level 3.
    for (std::size_t i = 0; i < scene.lifts_.size(); ++i)
        if (SceneAchievements::GetUIntOrDefault(achievements.liftname_to_num_rides_, scene.lifts_[i].name_,
                                                0) == 0 &&
            level >= scene.lifts_[i].required_skipasses_)
            unridden.push_back(i);
    if (unridden.size() == 1) {
        bool const rode_any = std::any_of(achievements.liftname_to_num_rides_.begin(),
                                          achievements.liftname_to_num_rides_.end(),
                                          [](auto const& entry) { return entry.second != 0; });
        return lift_target_t{.lift = unridden.front(), .radius = rode_any ? 150.0f : 100.0f};
    }
    if (std::optional<std::size_t> const nearest = FindNearestPointToPlayer(info))
        return lift_target_t{.lift = *nearest, .radius = 30.0f};
    return std::nullopt;
}

}  // namespace

// Defined here because default_delete needs TrickRingCache to be a complete type; code that merely
// holds the pointer can do with a forward declaration.
void TrickRingCacheDeleter::operator()(TrickRingCache* cache) const {
    std::default_delete<TrickRingCache>{}(cache);
}

trick_ring_cache_ptr_t MakeTrickRingCache() {
    return trick_ring_cache_ptr_t(new TrickRingCache);
}

// The cache must live on between frames: building one ring takes up to 27 height samples for each
// of its 72 points, 1944 in all.
void DrawTrickSpots(GameItemRendererParams_CreateRenderData& params, TrickRingCache& cache) {
    SessionInfo const& info = params.sessioninfo;
    EventHistory const& history = info.event_history_;
    if (!history.IsFreeRoaming() || history.ActiveReplay().has_value() || ZenMode())
        return;
    // The spots belong to the time between the latest closing of the menu and its next opening.
    // The envelope fades them in after the first event and out after the second, so they are still
    // drawn briefly once the menu is open.
    event_window_t const window = history.WindowAfterLatest({EEvent::MenuClosed}, {EEvent::MenuOpened}, 0.0f);
    float const t = info.time_;
    float const f =
        math::fade_envelope({.start = window.start, .end = window.end, .now = t}, kMenuFade, kMenuFade);
    std::optional<SceneProxy> const terrain = Terrain(info);
    // Leaving here when fully faded out also avoids sampling the terrain and filling the cache.
    if (!(f > 0.0f) || !terrain)
        return;
    Vec3<float> const player = GetPlayerCenterPosition(info.players_[0]);
    SceneAchievements const& achievements = info.CurrentSceneAchievementsEntry();

    SceneAchievements::spots_t const near = achievements.TopTricksNear(player);
    // Only the first spot of the list gets a beam from the player.
    if (!near.empty()) {
        Vec3<float> const p{near.front().x, near.front().y, near.front().z};
        Vec3<float> const c = TrickColour(p);
        AddBeamToNamedBatch(params.beam_batches, kBeamBatch,
                            MakeBeamQuad({player, p}, info.camera_, {c.x, c.y, c.z, 0.2f * f}, kSpotRect,
                                         std::nullopt, {0.5f, 0.5f}));
    }

    SceneHeader const* scene = info.context_.immortal_.Data().current_scene_.get();
    // The hash keeps the rings of different scenes apart; without a scene header they are filed
    // under key 0.
    std::uint64_t const scene_key = scene != nullptr ? scene->hash_ : 0;
    // Called only while FindOrBuild builds a missing ring and not stored by the cache, so
    // capturing the local terrain by reference is enough.
    height_at_fn const height_at = [&terrain](float x, float y) {
        return ns_scene::SampleGridNearest(terrain->heights(), terrain->world_min_, terrain->world_max_,
                                           {x, y});
    };
    for (Vec4<float> const& trick : achievements.TopFiveTricks()) {
        Vec3<float> const p{trick.x, trick.y, trick.z};
        // Used up within this iteration, since the next lookup may insert a ring and move this
        // one.
        trick_ring_t const& ring = cache.FindOrBuild(scene_key, p, height_at);
        // The test covers the ring's points alone, yet it decides for the turning beams and the
        // label too. A ring out of view has already been built and cached by now.
        if (!info.view_volume_.test_rect(ring.bounds))
            continue;
        Vec3<float> const c = TrickColour(p);
        DrawTrickRing(params, ring, {c.x, c.y, c.z, 0.2f * f});
        DrawTurningBeams(params, p, c, t);
        // The label keeps its full opacity up to 100 m and is gone from 200 m on: with f = 1 it
        // has 0.8 at 100 m and 0.4 at 150 m.
        PushScoreLabel(params, trick, c,
                       math::remap_clamped(math::length(p - player), 100.0f, 200.0f, 0.8f * f, 0.0f));
    }
}

// Shows the ski pass at the finish of a trial. The challenge comes from the event history as an
// index, which is checked against the current scene's list before it is used.
void DrawChallengeReward(star_drawer_t const& drawer) {
    SessionInfo const& info = drawer.params.sessioninfo;
    EventHistory const& history = info.event_history_;
    ns_events::challenge_started_t const* started = history.ChallengeIfNotReset();
    if (started == nullptr || info.scene_info_ == nullptr ||
        started->challenge >= info.scene_info_->challenges_.size())
        return;
    // Whichever of the listed events comes first after the start closes the window. The envelope
    // then runs on for kRewardFade, so the pass goes out over 4 s instead of vanishing with the
    // result.
    event_window_t const window =
        history.WindowAfterLatest({EEvent::ChallengeStarted},
                                  {EEvent::ChallengeResult, EEvent::ChallengeEnded, EEvent::WentToBackground,
                                   EEvent::LoadScene, EEvent::NewScene},
                                  0.0f);
    if (!(math::fade_envelope({.start = window.start, .end = window.end, .now = info.time_}, kRewardFade,
                              kRewardFade) > 0.0f))
        return;
    ChallengeInfo const& challenge = info.scene_info_->challenges_[started->challenge];
    // The gate check is what makes the back() call below valid.
    if (challenge.kind_ != 1 || challenge.is_trial_ == 0 || challenge.gates_.empty())
        return;
    auto const results = info.CurrentSceneAchievementsEntry().cname_to_results_.find(challenge.name_);
    // An entry whose result list is empty counts as not caught, the same as no entry.
    bool const caught =
        results != info.CurrentSceneAchievementsEntry().cname_to_results_.end() && !results->second.empty();
    VariousRenderer::MakeStarLights(drawer, window.end, caught, false,
                                    Middle(challenge.gates_.back()) + Vec3<float>{0.0f, 0.0f, 1.0f});
}

// The order of the early returns decides what shows: the finish beam needs a running challenge,
// everything after it needs free roaming, and the challenge start and lift beams also need zen
// mode to be off.
void DrawGuideBeams(GameItemRendererParams_CreateRenderData& params) {
    SessionInfo const& info = params.sessioninfo;
    EventHistory const& history = info.event_history_;
    std::optional<SceneProxy> const terrain = Terrain(info);
    if (!terrain || info.scene_info_ == nullptr)
        return;
    ns_scene::SceneInfo const& scene = *info.scene_info_;
    height_at_fn const height_at = [&terrain](float x, float y) { return terrain->GetGroundPoint({x, y}).z; };
    Vec3<float> const player = GetPlayerCenterPosition(info.players_[0]);
    float const t = info.time_;
    auto const draw = [&](math::Line3<float> const& beam, std::optional<Vec3<float>> end_colour,
                          beam_style_t const& style, float speed) {
        DrawGuideBeam(params.beam_batches, info.camera_, t, height_at, beam, end_colour, style.colour,
                      style.widths, speed);
    };

    if (ns_events::challenge_started_t const* running = history.ActiveChallengePayload();
        running != nullptr && running->challenge < scene.challenges_.size()) {
        ChallengeInfo const& c = scene.challenges_[running->challenge];
        auto const sub = static_cast<S>(c.subtype_);
        // The range test relies on Trial0 to Trial3 being adjacent in EGameItemSub; a value
        // inserted between them would get the finish beam too.
        if (sub >= S::SlalomPole_TopToBottom_Trial0 && sub <= S::SlalomPole_TopToBottom_Trial3 &&
            !c.gates_.empty())
            draw(AimGuideBeam(player, Middle(c.gates_.back()), 0.9f), std::nullopt,
                 {.colour = kFinishBeamColour, .widths = {3.0f, 0.1f}}, 1.0f);
    }
    if (!history.IsFreeRoaming())
        return;

    // Drawn ahead of the zen mode test, so the player's own pin keeps its beam there.
    if (std::optional<Vec3<float>> const& pin = info.session_state_.map_pin_wpos_)
        draw(AimGuideBeam(player, *pin, 0.4f), std::nullopt, MapPinBeam(), 1.5f);
    if (ZenMode())
        return;

    SceneAchievements const& achievements = info.CurrentSceneAchievementsEntry();
    std::int64_t const level = UnlockLevel(info);
    float best = std::numeric_limits<float>::max();
    ChallengeInfo const* start = nullptr;
    for (ChallengeInfo const& c : scene.challenges_) {
        float const d = ChallengeStartDistanceSq(player, level, achievements, c);
        // The strict comparison keeps the earlier of two equally near challenges, and one whose
        // distance is the float maximum can never be chosen.
        if (d < best) {
            best = d;
            start = &c;
        }
    }
    // Taking gates_.front() relies on ChallengeStartDistanceSq giving no distance within range for
    // a challenge without gates.
    if (start != nullptr && best < kStartBeamRangeSq)
        draw(AimGuideBeam(player, Middle(start->gates_.front()), 0.2f), std::nullopt, ChallengeStartBeam(),
             1.5f);

    // Both the index and the curve are checked first, because the bottom station is read as the
    // curve's first point.
    if (std::optional<lift_target_t> const target = LiftBeamTarget(info, scene, achievements, level);
        target && target->lift < scene.lifts_.size() && !scene.lifts_[target->lift].linear_curve_.empty()) {
        Vec3<float> const bottom = scene.lifts_[target->lift].linear_curve_.front();
        if (math::length_sq(bottom - player) <= target->radius * target->radius) {
            Vec3<float> const mid = (player + bottom) * 0.5f;
            // Pulls both ends in towards the middle by a tenth of the half length: on a 100 m line
            // the beam starts 5 m from the player and ends 5 m short of the lift.
            Vec3<float> const from = mid + (player - mid) * 0.9f, to = mid + (bottom - mid) * 0.9f;
            draw(AimGuideBeam(from, to, 0.2f), Vec3<float>{1.0f, 0.0f, 0.0f}, LiftStartBeam(), 1.5f);
        }
    }
}

}  // namespace game
