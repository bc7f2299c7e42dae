/*
 * Works out the view camera for one update of the game. UpdateCamera collects the session values
 * into a camera_input_t, then runs either the follow camera or the chase camera, depending on the
 * "perspective" preference. Both derive a goal view from the rider's motion and the terrain
 * heights, then ease the pose kept in camera_state_t towards it, so the caller has to pass the
 * same state on every update. A new scene or a warp cuts instead of easing. The telescope is
 * blended over the result, and an active replay replaces it. Tuning values are looked up on first
 * use and kept in function statics.
 */
#include "game_src/camera/camera_update.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "game_src/character/character_models.h"
#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/ghost/ghost_recorder.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "math_src/angle.h"
#include "math_src/camera_math.h"
#include "math_src/mat4.h"
#include "math_src/remap.h"
#include "math_src/segment.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

using math::kPi;
constexpr float kDegree = kPi / 180.0f;
constexpr float kFov = 60.0f;  // degrees, vertical
constexpr std::uint8_t kDistanceLesson = 7;  // the tutorial control that teaches the camera distance

// Easing weights of the form rate * dt go through this, so a long step lands on the goal instead
// of overshooting it: rate 10 with dt 0.5 gives 5, which is capped to 1.
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A vector too short to have a usable direction yields the fallback exactly as passed in, so
// callers should pass a unit vector. This avoids a division by zero.
V2 Normalised2(V2 v, V2 fallback) {
    float const len_sq = math::dot(v, v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

V3 Normalised3(V3 v, V3 fallback) {
    float const len_sq = math::dot(v, v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

// The unit vector in the vertical plane of `v` that is perpendicular to it and points up.
V3 PerpendicularUp(V3 v) {
    // A zero vector counts as pointing along +y, so the result is then straight up.
    V3 const d = Normalised3(v, {0.0f, 1.0f, 0.0f});
    // Taking away the part of +z that lies along d leaves the perpendicular rest. When v is
    // vertical nothing remains, and +y serves as up.
    return Normalised3(V3{0.0f, 0.0f, 1.0f} - d * d.z, {0.0f, 1.0f, 0.0f});
}

// The horizontal unit direction `u` tilted up by `radians`.
V3 TiltUp(V2 u, float radians) {
    return {u.x * std::cos(radians), u.y * std::cos(radians), std::sin(radians)};
}

// What the update reads of the session, gathered once.
struct camera_input_t {
    // A reference, so this struct must not outlive the update it was built for.
    SessionInfo const& info;
    float dt = 0.0f;
    // UpdateFollow subtracts the same 37 from the base, so at this value the follow distance is
    // the framing distance alone.
    float base = 37.0f;
    V2 viewport{1000.0f, 1000.0f};
    math::Vec2<float> near_far;
    std::uint32_t perspective = 1;
    V3 position;  // the rider's feet
    V3 centre;
    V3 velocity;
    V2 ski_direction{0.0f, 1.0f};
    V2 forward{0.0f, 1.0f};  // the ski direction, reversed while riding switch

    // Terrain height at (x, y); the rider's feet level without a terrain.
    float Height(V2 p) const {
        SceneProxy const& proxy = info.scene_proxy_;
        if (proxy.editor_scene_ == nullptr)
            return centre.z - 1.0f;
        return proxy.GetGroundPoint(p).z;
    }
    // A square viewport counts as portrait.
    bool Portrait() const { return viewport.x <= viewport.y; }
    // An event that has not happened reports a million seconds, so "within the last second" tests
    // fail and timed ramps sit at their end value without a special case.
    float TimeSince(EEvent type) const {
        return info.event_history_.TimeSinceLast(type, info.time_).value_or(1.0e6f);
    }
};

// The setting is used as an index into the factors; a value past the end of the table leaves the
// distance unscaled.
float ZoomFactor(ECameraDistance setting, std::array<float, 4> const& factors) {
    auto const k = static_cast<std::size_t>(setting);
    return k < factors.size() ? factors[k] : 1.0f;
}

// During a lift ride, the heading (radians) from the ridden lift's last point to its first, turned
// round when `reverse`; empty otherwise.
std::optional<float> LiftLineHeading(SessionInfo const& info, bool reverse) {
    // The lift id comes from the event payload, so it is checked against the current scene's lifts
    // before it is used as an index.
    ns_events::lift_ride_t const* ride = info.event_history_.ActiveLiftRidePayload();
    if (ride == nullptr || info.scene_info_ == nullptr || ride->lift_id >= info.scene_info_->lifts_.size())
        return std::nullopt;
    std::vector<V3> const& line = info.scene_info_->lifts_[ride->lift_id].linear_curve_;
    if (line.empty())
        return std::nullopt;
    float const heading = std::atan2(line.front().y - line.back().y, line.front().x - line.back().x);
    // The sum may lie beyond pi. The chase camera takes sines and cosines of it and compares
    // headings through shortest_turn, so it need not be wrapped here.
    return reverse ? heading + kPi : heading;
}

math::Camera Perspective(camera_input_t const& in, V3 eye, V3 target, V3 up) {
    math::Camera camera;
    camera.SetPerspective(in.viewport, in.near_far, eye, target, up, kFov);
    return camera;
}

// The scene's start (2D position and direction), or the newest warp's target, when this update
// teleports the player.
struct teleport_t {
    V2 position;
    V2 direction{0.0f, 1.0f};
};

// A new scene takes precedence over a warp in the same update. Only the follow camera asks this;
// it cuts to the returned place instead of gliding there.
std::optional<teleport_t> FindFrameTeleportTarget(SessionInfo const& info) {
    if (info.frame_events_.Contains(EEvent::NewScene) && info.scene_info_ != nullptr)
        return teleport_t{.position = info.scene_info_->start_position_.pos_,
                          .direction = info.scene_info_->start_position_.dir_};
    if (auto const* warp = info.frame_events_.FindLast<EEvent::Warp>())
        return teleport_t{.position = {warp->target_x, warp->target_y},
                          .direction = Normalised2({warp->heading_x, warp->heading_y}, {0.0f, 1.0f})};
    return std::nullopt;
}

// --- 1. The restart snap: in front of the scene's start, looking back at it.

math::Camera SnapToStart(camera_input_t const& in, camera_state_t& state) {
    // Needs a scene; UpdateCamera has already returned when scene_info_ is null.
    RestartPosition const start = in.info.scene_info_->start_position_;
    float const h = in.Height(start.pos_);
    // The start direction is where the rider will go; the chase camera waits down there, raised by
    // 45 degrees for a unit direction.
    V2 const v = start.dir_;
    // The length of (v.x, v.y, 1), so the eye ends up exactly one base distance from the target.
    // For a unit direction and base 37, n is 1.414 and the eye stands 26.2 m ahead of the start
    // and 26.2 m above it.
    float const n = std::sqrt(math::dot(v, v) + 1.0f);
    V3 const eye{start.pos_.x + v.x / n * in.base, start.pos_.y + v.y / n * in.base, h + in.base / n};
    V3 const target{start.pos_.x, start.pos_.y, h};
    V3 const up = PerpendicularUp(target - eye);
    // Slope, tilt blend and path latch go back to their defaults, so nothing from the previous
    // scene leaks into the new one. Setting placed makes the next UpdateChase ease on from this
    // pose instead of jumping to its own goal.
    state.chase = camera_chase_state_t{};
    state.path = camera_path_follow_state_t{};
    state.chase.placed = true;
    state.chase.yaw = std::atan2(v.y, v.x);
    state.chase.heading = state.chase.yaw;
    state.chase.eye = eye;
    state.chase.target = target;
    state.chase.up = up;
    return Perspective(in, eye, target, up);
}

// The chase camera's landing bump: the newest landing of the last 3 s shakes the eye along its up
// vector, unless the rider took off again within the last second.
float ChaseBump(camera_input_t const& in) {
    EventHistory const& history = in.info.event_history_;
    GameEvent const* landed = history.Newest(EEvent::Landed);
    if (landed == nullptr)
        return 0.0f;
    // A negative age, from a landing stamped later than the current time, gives no bump either.
    float const age = in.info.time_ - landed->time;
    // This may also be the take-off that led to the landing: after a 0.4 s hop the offset stays 0
    // until 0.6 s after touchdown.
    std::optional<float> const since_take_off = history.TimeSinceLast(EEvent::TakeOff, in.info.time_);
    if (age > 3.0f || age < 0.0f || (since_take_off && *since_take_off < 1.0f))
        return 0.0f;
    // Strength 0 still gives a bump factor of 0.25, strength 0.5 gives 1.125, and from strength 1
    // on the factor is held at 2.
    float const s = std::clamp(1.75f * LandingStrength(*landed) + 0.25f, 0.25f, 2.0f);
    return BumpOffset(s, age);
}

// Translates the event history into the plain values ChaseDistance works on, which keeps that
// function free of the session. The first two numbers of ratio_zoom are a range of height over
// width, the last two the distance factors at its ends.
chase_distance_input_t ChaseDistanceInput(camera_input_t const& in, math::Vec4<float> const& ratio_zoom) {
    SessionInfo const& info = in.info;
    EventHistory const& history = info.event_history_;
    chase_distance_input_t d{
        .base = in.base,
        .camera_distance = static_cast<std::uint8_t>(info.game_data_.camera_distance_),
        .far_camera = info.context_.immortal_.Data().render_switches_.far_camera != 0,
        .portrait = in.Portrait(),
        .screen_ratio_factor = math::remap_clamped(in.viewport.y / std::max(in.viewport.x, 1.0f), ratio_zoom.x,
                                                   ratio_zoom.y, ratio_zoom.z, ratio_zoom.w)};
    // On the update that brings a new scene an open menu is ignored, so the distance starts
    // without the menu's extra metres.
    if (history.IsMenuOpen() && !info.frame_events_.Contains(EEvent::NewScene))
        d.menu_open_for = in.TimeSince(EEvent::MenuOpened);
    d.riding = history.ActiveLiftRidePayload() != nullptr;
    // One field serves both directions: seconds since boarding while on the lift, seconds since
    // leaving it otherwise. ChaseDistance reads riding to tell which ramp to run.
    d.lift_time = history.TimeSinceLast(d.riding ? EEvent::LiftRideStarted : EEvent::LiftRideEnded, info.time_);
    if (auto const* challenge = history.ActiveChallengePayload();
        challenge != nullptr && info.scene_info_ != nullptr && challenge->challenge < info.scene_info_->challenges_.size()) {
        // Relies on the TopToBottom trial subtypes being consecutive in the enum; a subtype
        // inserted between the first and the last would count as top to bottom too.
        auto const sub = static_cast<std::int32_t>(info.scene_info_->challenges_[challenge->challenge].subtype_);
        d.top_to_bottom = sub >= static_cast<std::int32_t>(EGameItemSub::SlalomPole_TopToBottom_Trial0) &&
                          sub <= static_cast<std::int32_t>(EGameItemSub::SlalomPole_TopToBottom_Trial3);
    }
    // Until a first popup has opened, popup_time stays empty and ChaseDistance applies no popup
    // factor.
    if (history.Newest(EEvent::PopupOpened) != nullptr) {
        d.popup_open = history.IsPopupOpen();
        d.popup_time = history.TimeSinceLast(d.popup_open ? EEvent::PopupOpened : EEvent::PopupClosed, info.time_);
    }
    // The play time is set only while the distance lesson is still pending, so the closer tutorial
    // framing goes away once that lesson is done.
    auto const& pending = info.pending_tutorial_controls_;
    if (std::find(pending.begin(), pending.end(), kDistanceLesson) != pending.end())
        d.tutorial_play_time = history.PlayTimeBetween(0.0f, info.time_);
    return d;
}

// --- 2. The chase camera.

bool ClearView(camera_input_t const& in, V3 eye) {
    // The eye has to be more than 20 m above the terrain directly below it and at four points 10 m
    // away on each axis, so that a nearby ridge also rules the position out.
    for (V2 const d : {V2{0, 0}, V2{10, 10}, V2{-10, 10}, V2{10, -10}, V2{-10, -10}})
        if (eye.z - in.Height({eye.x + d.x, eye.y + d.y}) <= 20.0f)
            return false;
    V3 const rider = in.centre + V3{0.0f, 0.0f, 1.0f};
    // Ten samples from 0.1 to 0.9 of the way between the eye and a point 1 m above the rider's
    // centre. The ends are left out: the eye was tested above, and ground right beside the rider
    // should not count as blocking.
    for (int k = 0; k < 10; ++k) {
        float const f = 0.1f + 0.8f / 9.0f * static_cast<float>(k);
        V3 const p = eye + (rider - eye) * f;
        if (in.Height({p.x, p.y}) > p.z)
            return false;
    }
    return true;
}

// Runs in stages that depend on each other: distance, heading, yaw eased to the heading, tilt
// chosen against the terrain, a possible override by the path view, and finally easing of the
// stored pose. The yaw vector u points from the rider towards the camera, which therefore stands
// ahead of the rider and looks back.
math::Camera UpdateChase(camera_input_t const& in, camera_state_t& state) {
    static V2 const degree_range = misc::live_file::get_vec2("camera.degree_range", {});
    static math::Vec4<float> const ratio_zoom = misc::live_file::get_vec4("camera.screen_ratio_zoom", {});
    camera_chase_state_t& s = state.chase;
    EventHistory const& history = in.info.event_history_;

    // Distance.
    float const c = ChaseDistance(ChaseDistanceInput(in, ratio_zoom));

    // Slope under the rider: steep slopes bring the look point in.
    V3 const normal = in.info.scene_proxy_.editor_scene_ != nullptr
                          ? in.info.scene_proxy_.GetNormal(in.centre.x, in.centre.y)
                          : V3{0.0f, 0.0f, 1.0f};
    // The angle of the surface normal above the horizon: about 1.53 on flat ground, where the
    // clamp takes effect, and 0.79 on a 45 degree slope.
    float const slope = kPi / 2.0f - std::acos(std::clamp(normal.z / std::max(math::length(normal), 1e-6f), -0.999f, 0.999f));
    s.slope += (slope - s.slope) * 0.03f;
    // Scales how far the look point lies from the rider. At 1.0 rad and above the factor is 0.01,
    // which puts it almost on the rider; a 45 degree slope at 0.79 gives about 0.08.
    float const slope_factor = math::remap_clamped(s.slope, -0.2f, 1.0f, 0.4f, 0.01f);

    // Airborne: the camera draws in.
    float const airborne = history.IsAirborne()
                               ? Clamp01(in.TimeSince(EEvent::TakeOff) / 2.0f)
                               : Clamp01(1.0f - in.TimeSince(EEvent::Landed) / 2.0f) *
                                     (history.Newest(EEvent::TakeOff) != nullptr ? 1.0f : 0.0f);

    // Heading: where the rider goes (its skis, or its velocity when moving), which the camera
    // stands along and looks back from.
    float const ski_heading = std::atan2(in.forward.y, in.forward.x);
    float wanted = ski_heading;
    // Compared as a square: above a horizontal speed of about 1.11 the velocity sets the heading,
    // below it the skis do.
    if (in.velocity.x * in.velocity.x + in.velocity.y * in.velocity.y >= 1.234568f)
        wanted = std::atan2(in.velocity.y, in.velocity.x);
    if (!s.heading)
        s.heading = wanted;
    float const off = math::shortest_turn(*s.heading, wanted);
    // Within 30 degrees the heading follows at once, since the yaw easing below still smooths it.
    // Beyond that it closes 3 % of the gap per update, so 60 degrees off moves it by 1.8 degrees.
    s.heading = std::abs(off) <= 30.0f * kDegree ? wanted : *s.heading + 0.03f * off;
    if (history.IsMenuOpen())
        *s.heading -= 0.07f * in.dt;  // the menu's slow turn around the rider
    if (history.ActiveChallengePayload() == nullptr && in.info.scene_info_ != nullptr) {
        // Just over a challenge's start line: the view turns down the course.
        if (std::optional<float> const course = ChallengeStartHeading(in.info.scene_info_->challenges_,
                                                                      {in.centre.x, in.centre.y}, wanted))
            *s.heading += 0.05f * math::shortest_turn(*s.heading, *course);
    }
    // The order of these rules matters, as later ones overwrite earlier ones. On a lift the camera
    // stands towards the line's first point and looks along it to the last; for a second after a
    // restart or new scene the ski heading wins over everything.
    if (std::optional<float> const lift = LiftLineHeading(in.info, in.perspective != 0))
        s.heading = *lift;
    if (in.TimeSince(EEvent::Restart) <= 1.0f || in.TimeSince(EEvent::NewScene) <= 1.0f)
        s.heading = ski_heading;
    if (!s.placed)
        s.yaw = *s.heading;

    // Yaw eased towards the heading, faster the further off it is.
    float const d = math::shortest_turn(s.yaw, *s.heading);
    // During a crash the yaw is frozen, so a tumbling rider does not swing the view. Otherwise, at
    // 90 degrees off and dt 0.016, the weight is 2 * 0.016 * 2 = 0.064, a turn of about 5.8
    // degrees.
    if (!history.CrashTimeIfActive())
        s.yaw += Clamp01(2.0f * in.dt * ChaseYawRate(std::abs(d) / kDegree)) * d;

    // Placement: the lowest tilt from which the terrain lets the camera see the rider.
    V2 const u{std::cos(s.yaw), std::sin(s.yaw)};
    // Full airborne weight shortens the distance to 70 %.
    float const reach = c * (1.0f - 0.3f * airborne);
    float q = (in.Portrait() ? 1.5f : 1.0f) * 0.999f;
    // An open popup pulls the look point in to a tenth of its offset within 0.3 s, which centres
    // the rider; closing it runs the same ramp backwards.
    if (history.Newest(EEvent::PopupOpened) != nullptr)
        q *= history.IsPopupOpen() ? math::remap_clamped(in.TimeSince(EEvent::PopupOpened), 0.0f, 0.3f, 1.0f, 0.1f)
                                   : math::remap_clamped(in.TimeSince(EEvent::PopupClosed), 0.0f, 0.3f, 0.1f, 1.0f);
    float const p = in.info.scene_info_ != nullptr
                        ? CameraZoneProximity({in.centre.x, in.centre.y}, in.info.scene_info_->topdown_camera_zones_)
                        : 0.0f;
    // The look point lies on the camera's side of the rider, in the direction of travel. Being
    // inside a top-down zone, p = 1, shrinks the offset to 0.6.
    V3 const look = in.centre + V3{u.x, u.y, 0.0f} * (reach * q * slope_factor * (1.0f - 0.15f * airborne) *
                                                      std::max(0.6f, 1.0f - 0.4f * p));
    V3 const low = TiltUp(u, degree_range.x * kDegree);
    V3 const high = TiltUp(u, degree_range.y * kDegree);
    // One parameter t drives the whole placement. From 0 to 1 the direction goes from the low tilt
    // to the high one, the distance grows by a third, and the target slides a fifth of the way
    // back to the rider horizontally.
    auto const place = [&](float t, V3& eye, V3& target) {
        V3 const dir = Normalised3(low + (high - low) * t, {0.0f, 0.0f, 1.0f});
        float const len = reach + (1.33f * reach - reach) * t;
        target = look + V3{in.centre.x - look.x, in.centre.y - look.y, 0.0f} * (0.2f * t);
        eye = target + dir * len;
    };
    // Stays at the highest tilt when none of the tried positions has a clear view.
    float wanted_blend = 1.0f;
    // Goes from low to high in 20 even steps and stops at the first clear one, so each update
    // costs terrain lookups for at most 20 candidates.
    for (int i = 0; i < 20; ++i) {
        float const t = static_cast<float>(i) / 19.0f;
        V3 eye, target;
        place(t, eye, target);
        if (ClearView(in, eye)) {
            wanted_blend = t;
            break;
        }
    }
    // Near a top-down zone the blend is held up to at least 0.99 * p, even if a lower tilt has a
    // clear view. Easing means the blend in use can lag behind the one that was tested, which is
    // one reason for the height floor further down.
    s.pitch_blend += (std::max(wanted_blend, 0.99f * p) - s.pitch_blend) * Clamp01(2.0f * in.dt);
    V3 eye, target;
    place(s.pitch_blend, eye, target);
    if (in.info.scene_info_ != nullptr) {
        // The eye passed on is the eased one from the last update, not the goal just computed,
        // because the path camera has to judge where the view really is.
        path_follow_input_t const path{.position = {in.position.x, in.position.y},
                                       .centre_height = in.centre.z,
                                       .ski_direction = in.ski_direction,
                                       .eye = {s.eye.x, s.eye.y},
                                       .airborne = history.IsAirborne()};
        // Called on every update with a scene, even far from a path, because it also switches its
        // own latch off when the rider leaves.
        if (std::optional<path_follow_view_t> const view = UpdatePathFollow(
                in.info.scene_info_->halfpipes_, path, state.path, [&](V2 p) { return in.Height(p); })) {
            eye = view->eye;
            target = view->target;
        }
    }
    V3 const up = PerpendicularUp(target - eye);

    // Eased from the last camera; never below 20 m over the terrain under the eye.
    if (!s.placed) {
        // On first placement the stored pose equals the goal, which turns the easing below into a
        // no-op.
        s.eye = eye;
        s.target = target;
        s.up = up;
        s.placed = true;
    }
    float const k = Clamp01(10.0f * in.dt);
    s.eye = s.eye + (eye - s.eye) * k;
    s.target = s.target + (target - s.target) * k;
    s.up = Normalised3(s.up + (up - s.up) * k, {0.0f, 0.0f, 1.0f});
    // The floor comes after the easing, since a blend between two valid positions can cut through
    // a ridge. The view target is computed afterwards, so the raised eye still looks at the eased
    // target.
    s.eye.z = std::max(s.eye.z, in.Height({s.eye.x, s.eye.y}) + 20.0f);
    V3 const view_target = s.eye + Normalised3(s.target - s.eye, {0.0f, 1.0f, 0.0f}) * reach;
    // The bump goes into the returned camera and not into s.eye; stored, it would feed into the
    // next update's easing and add up.
    return Perspective(in, s.eye + s.up * ChaseBump(in), view_target, s.up);
}

// The follow camera's landing bump: one bump is played for 3 s; a landing this update starts the
// next one when the rider had been in the air for at least a second.
math::Camera FollowBump(camera_input_t const& in, camera_follow_state_t& f) {
    EventHistory const& history = in.info.event_history_;
    float const now = in.info.time_;
    // While a bump plays, further landings are ignored, so it runs its full 3 s without
    // restarting.
    bool const playing = f.bump_time && now - *f.bump_time < 3.0f;
    if (!playing) {
        GameEvent const* landed = in.info.frame_events_.FindLast(EEvent::Landed);
        std::optional<float> const since_take_off = history.TimeSinceLast(EEvent::TakeOff, now);
        if (landed != nullptr && since_take_off && *since_take_off >= 1.0f) {
            f.bump_time = now;
            f.bump_strength = LandingStrength(*landed);
        }
    }
    if (!f.bump_time || now - *f.bump_time > 3.0f)
        return Perspective(in, f.eye, f.target, f.up);
    // Strength 0.2 or less gives no bump, 0.35 gives a factor of 1, and 0.5 or more gives the full
    // 2.
    float const s = std::clamp((f.bump_strength - 0.2f) * 2.0f / 0.3f, 0.0f, 2.0f);
    V3 const eye = f.eye + f.up * BumpOffset(s, now - *f.bump_time);
    // The target moves along with the eye, so the bump shifts the picture without tilting it,
    // unlike the chase camera's bump.
    V3 const target = eye + Normalised3(f.target - f.eye, {0.0f, 1.0f, 0.0f});
    return Perspective(in, eye, target, f.up);
}

// --- 3. The follow camera.

// How the follow camera frames the rider: the "camera.follow" keys of the camera table. The rider is
// some 2.8 m tall from skis to helmet; the shipped values keep it at about a tenth of the picture's
// height while riding, with the slope ahead and the horizon above it in view.
struct follow_framing_t {
    float distance = 28.0f;   // metres from the eye to the look point at the normal distance setting
    float look_ahead = 6.0f;  // metres from the rider's centre along the view to the look point
    float pitch = 25.0f;      // degrees below the horizon, on ground that does not fall away ahead
    // On ground falling away ahead: a slope of x0 .. x1 degrees gives a pitch of y0 .. y1 degrees.
    math::Vec4<float> slope_pitch{0.0f, 35.0f, 25.0f, 50.0f};
    float clearance = 8.0f;  // metres: with the eye lower over the terrain the pitch climbs
};

// Reads the table once, on the first call; each key falls back to the struct's default. The pitch
// limits of 2 and 88 degrees are the same as in UpdateFollow and keep the view off the vertical,
// where no up vector can be derived from it.
follow_framing_t const& FollowFraming() {
    static follow_framing_t const framing = [] {
        follow_framing_t f;
        f.distance = std::max(misc::live_file::get_float("camera.follow.distance", f.distance), 1.0f);
        f.look_ahead = misc::live_file::get_float("camera.follow.look_ahead", f.look_ahead);
        f.pitch = std::clamp(misc::live_file::get_float("camera.follow.pitch", f.pitch), 2.0f, 88.0f);
        f.slope_pitch = misc::live_file::get_vec4("camera.follow.slope_pitch", f.slope_pitch);
        f.clearance = misc::live_file::get_float("camera.follow.clearance", f.clearance);
        return f;
    }();
    return framing;
}

// Keeps the camera behind the rider. Direction, focus, pitch, distance and final pose are each
// eased at their own rate, so the order below counts: each goal is built from values already eased
// in this update.
math::Camera UpdateFollow(camera_input_t const& in, camera_state_t& state) {
    camera_follow_state_t& f = state.follow;
    EventHistory const& history = in.info.event_history_;
    follow_framing_t const& framing = FollowFraming();
    // The caller's base distance acts as an offset from 37: with framing distance 28, factor 1.25
    // and base 40, the goal is 35 + 3 = 38 m.
    float const wanted_distance =
        framing.distance * ZoomFactor(in.info.game_data_.camera_distance_, {0.8f, 1.0f, 1.25f, 1.4f}) + in.base -
        37.0f;
    std::optional<teleport_t> const teleport = FindFrameTeleportTarget(in.info);
    if (!f.initialised || teleport) {
        V3 const focus = teleport ? V3{teleport->position.x, teleport->position.y, in.Height(teleport->position)}
                                  : in.centre;
        V2 const u = teleport ? teleport->direction : in.ski_direction;
        // Starting from a fresh state also drops a bump in progress, so a landing before the
        // teleport does not shake the new view.
        f = camera_follow_state_t{};
        f.initialised = true;
        f.ski_direction = u;
        f.direction = u;
        f.focus = focus;
        // A fixed opening pose, 30 m behind and 20 m up whatever the framing says; the following
        // updates ease from here to the configured view.
        f.eye = focus - V3{u.x, u.y, 0.0f} * 30.0f + V3{0.0f, 0.0f, 20.0f};
        f.target = focus;
        f.up = PerpendicularUp(f.target - f.eye);
        f.pitch = framing.pitch;
        f.distance = wanted_distance;
        return Perspective(in, f.eye, f.target, f.up);
    }

    // When old and new direction cancel out in the blend, as opposite ones do at weight 0.5, the
    // previous direction is kept.
    f.ski_direction = Normalised2(f.ski_direction + (in.ski_direction - f.ski_direction) * Clamp01(5.0f * in.dt),
                                  f.ski_direction);
    float const off = math::shortest_turn(std::atan2(f.direction.y, f.direction.x),
                                          std::atan2(f.ski_direction.y, f.ski_direction.x));
    // Turns of up to 35 degrees leave the view where it is, so carving from side to side does not
    // swing it. In the air it does not turn at all, which keeps spins from dragging the camera
    // round.
    if (!history.IsAirborne() && std::abs(off) > 35.0f * kDegree)
        f.direction = f.direction + (f.ski_direction - f.direction) * Clamp01(in.dt);
    f.direction = Normalised2(f.direction, {0.0f, 1.0f});

    // The focus trails the rider at rate 1, while the look point below uses the rider's real
    // centre. The trailing point fixes the plane the eye is put on later.
    f.focus = f.focus + (in.centre - f.focus) * Clamp01(in.dt);
    V3 const look = in.centre + V3{f.direction.x, f.direction.y, 0.0f} * framing.look_ahead;

    // Steeper on a steep slope that falls away ahead, where a flat view would look into the snow.
    V2 const here{in.centre.x, in.centre.y};
    float const h0 = in.Height(here);
    float wanted_pitch = framing.pitch;
    // The ground must be lower at 2, 4 and 6 m ahead, all three, so a small bump or dip does not
    // steepen the view. Without terrain all heights are equal and the test fails.
    bool const falls_away = h0 > in.Height(here + in.ski_direction * 2.0f) &&
                            h0 > in.Height(here + in.ski_direction * 4.0f) &&
                            h0 > in.Height(here + in.ski_direction * 6.0f);
    if (falls_away && in.info.scene_proxy_.editor_scene_ != nullptr) {
        V3 const n = in.info.scene_proxy_.GetNormal(here.x, here.y);
        float const slope_deg = std::acos(std::clamp(n.z / std::max(math::length(n), 1e-6f), -1.0f, 1.0f)) / kDegree;
        math::Vec4<float> const& sp = framing.slope_pitch;
        // With the default table a 17.5 degree slope lies halfway between 0 and 35 and gives a
        // pitch of 37.5 degrees.
        wanted_pitch = math::remap_clamped(slope_deg, sp.x, sp.y, sp.z, sp.w);
    }
    // Measured at the eye of the last update, because the new one depends on the pitch being
    // chosen here.
    float const clearance = f.eye.z - in.Height({f.eye.x, f.eye.y});
    bool const blocked = in.info.scene_proxy_.editor_scene_ != nullptr &&
                         in.info.scene_proxy_.IsLineOccluded(f.eye, in.centre);
    // The first matching case wins. A hidden rider or low eye climbs up to 4 degrees per update, a
    // lift ride settles at 25 degrees, and a jump longer than 0.3 s tends towards 75. With less
    // than 5 m of clearance every case here is skipped, so NextFollowPitch makes its faster climb.
    if (clearance >= 5.0f && (blocked || clearance < framing.clearance))
        f.pitch = std::clamp(f.pitch + 4.0f * Clamp01(4.0f * in.dt), 2.0f, 88.0f);
    else if (clearance >= 5.0f && history.ActiveLiftRidePayload() != nullptr)
        f.pitch = std::clamp(f.pitch + Clamp01(2.0f * in.dt) * (25.0f - f.pitch), 2.0f, 88.0f);
    else if (clearance >= 5.0f && history.IsAirborne() && in.TimeSince(EEvent::TakeOff) > 0.3f)
        f.pitch = std::clamp(f.pitch + Clamp01(0.5f * in.dt) * (75.0f - f.pitch), 2.0f, 88.0f);
    else
        f.pitch = NextFollowPitch(f.pitch, wanted_pitch, clearance, in.dt);

    float const distance_goal = wanted_distance * (history.ActiveLiftRidePayload() != nullptr ? 1.25f : 1.0f);
    f.distance += (distance_goal - f.distance) * Clamp01(4.0f * in.dt);

    float const pitch = f.pitch * kDegree;
    // Steps back from the look point along the pitched view: at 28 m and 25 degrees the eye is
    // 25.4 m behind and 11.8 m above it.
    V3 eye = look - V3{f.direction.x, f.direction.y, 0.0f} * (f.distance * std::cos(pitch)) +
             V3{0.0f, 0.0f, f.distance * std::sin(pitch)};
    // Onto the vertical plane through the focus along the direction.
    V2 const side{-f.direction.y, f.direction.x};
    // The eye's sideways distance from the line through the focus. Removing it makes the eye swing
    // out slowly with the trailing focus instead of copying each sideways move of the rider.
    float const across = (eye.x - f.focus.x) * side.x + (eye.y - f.focus.y) * side.y;
    eye.x -= side.x * across;
    eye.y -= side.y * across;
    float const k = Clamp01(5.0f * in.dt);
    f.eye = f.eye + (eye - f.eye) * k;
    f.target = f.target + (look - f.target) * k;
    // The goal for up comes from the unsmoothed eye and look point; it is then eased with the same
    // weight as both, so the three stay in step.
    f.up = Normalised3(f.up + (PerpendicularUp(look - eye) - f.up) * k, {0.0f, 0.0f, 1.0f});
    return FollowBump(in, f);
}

// --- 4. The telescope.

V3 ViewDirection(float heading, float polar) {
    // The polar angle is measured from straight up: 0 looks at the sky, pi / 2 at the horizon.
    return {std::sin(polar) * std::cos(heading), std::sin(polar) * std::sin(heading), std::cos(polar)};
}

}  // namespace

std::optional<math::Vec3<float>> ReplayFocus(SessionInfo const& info) {
    std::optional<replay_selection_t> const selection = info.event_history_.ActiveReplay();
    if (!selection)
        return std::nullopt;
    character_parts_track_t const* track =
        FindGhostTrack(info.session_state_, selection->ghost_list, selection->challenge);
    if (track == nullptr)
        return std::nullopt;
    // Replay time past the end holds the last pose. This relies on the track having at least one
    // time entry.
    float const t = std::clamp(info.session_state_.replay_.time, 0.0f, track->times.back());
    CharacterParts const parts = SampleCharacterPartsTrack(*track, t);
    if (parts.empty())
        return std::nullopt;
    // The midpoint of the first sampled part stands for the whole figure.
    return (parts.front().from + parts.front().to) * 0.5f;
}

// Returns the heading to the nearest gate ahead for the first challenge whose start the rider has
// just crossed. That means within 20 m of the start gate's middle, beyond its line, and heading
// within 45 degrees of the direction from the first gate to the second.
std::optional<float> ChallengeStartHeading(std::span<ChallengeInfo const> challenges, V2 point, float rider_heading) {
    auto const middle = [](gate_segment_t const& gate) {
        return V2{(gate.first.x + gate.second.x) * 0.5f, (gate.first.y + gate.second.y) * 0.5f};
    };
    for (ChallengeInfo const& challenge : challenges) {
        if (challenge.gates_.size() < 2)
            continue;
        V2 const start = middle(challenge.gates_[0]);
        V2 const from_start = point - start;
        if (math::dot(from_start, from_start) > 20.0f * 20.0f)
            continue;
        V2 const course = Normalised2(middle(challenge.gates_[1]) - start, {0.0f, 1.0f});
        bool const crossed = math::dot(from_start, course) > 0.0f;
        bool const along =
            std::abs(math::shortest_turn(std::atan2(course.y, course.x), rider_heading)) <= 45.0f * kDegree;
        if (!crossed || !along)
            continue;
        std::optional<V2> nearest;
        for (std::size_t g = 1; g < challenge.gates_.size(); ++g) {
            V2 const to_gate = middle(challenge.gates_[g]) - point;
            // Ahead is judged along the opening course direction, so on a bending course a gate
            // that lies back across that direction is left out. Distances are compared squared,
            // which gives the same order.
            if (math::dot(to_gate, course) > 0.0f && (!nearest || math::dot(to_gate, to_gate) < math::dot(*nearest, *nearest)))
                nearest = to_gate;
        }
        // With no gate ahead the search goes on to the next challenge.
        if (nearest)
            return std::atan2(nearest->y, nearest->x);
    }
    return std::nullopt;
}

// Zones are tried in order and the first match wins where they overlap. The bounding rectangle is
// a cheap first test with its edges included; a zone with fewer than two points cannot match.
std::optional<std::size_t> FindPathZone(std::span<ns_sceneinfo_types::HalfpipeInfo const> zones, V2 point) {
    for (std::size_t k = 0; k < zones.size(); ++k) {
        ns_sceneinfo_types::HalfpipeInfo const& z = zones[k];
        if (point.x < z.rect_min_.x || point.x > z.rect_max_.x || point.y < z.rect_min_.y ||
            point.y > z.rect_max_.y)
            continue;
        for (std::size_t i = 1; i < z.points_.size(); ++i) {
            auto const& [a, ra] = z.points_[i - 1];
            auto const& [b, rb] = z.points_[i];
            // The wider of the two end radii applies along the whole segment, so a piece from
            // radius 5 to radius 8 accepts points up to 8 m away throughout.
            float const r = std::max(ra, rb);
            if (math::point_segment_dist2_2d({a, b}, point) <= r * r)
                return k;
        }
    }
    return std::nullopt;
}

// A latch decides whether the path view is shown: state.on is set once the entry conditions hold
// and stays set until the rider is outside all zones. Without it the view would flip back and
// forth as the conditions change during the ride.
std::optional<path_follow_view_t> UpdatePathFollow(std::span<ns_sceneinfo_types::HalfpipeInfo const> zones,
                                                   path_follow_input_t const& in,
                                                   camera_path_follow_state_t& state,
                                                   std::function<float(math::Vec2<float>)> const& height) {
    std::optional<std::size_t> const zone = FindPathZone(zones, in.position);
    if (!zone) {
        state.on = false;
        return std::nullopt;
    }
    // Not updated in the air, so the direction from take-off is kept and spinning does not move
    // the eye.
    if (!in.airborne)
        state.direction = in.ski_direction;
    auto const& segments = zones[*zone].segments_;
    if (segments.empty())
        return std::nullopt;
    // The nearest segment of the centre line; the first of equally near ones.
    std::size_t nearest = 0;
    V2 closest;
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < segments.size(); ++k) {
        V2 const p = math::closest_point_on_segment2({segments[k].first, segments[k].second}, in.position);
        float const d = math::dot(p - in.position, p - in.position);
        // A strict comparison keeps the first of equal distances. The list is not empty here, so
        // closest gets a value before it is used.
        if (d < best) {
            best = d;
            nearest = k;
            closest = p;
        }
    }
    if (!state.on) {
        V2 const end = segments.back().second;
        // Entry needs the rider on the ground, not yet on the last segment, and at least as far
        // from the path's end as the camera, so that the camera is already ahead and need not fly
        // over the rider.
        state.on = !in.airborne && nearest + 1 != segments.size() &&
                   math::length(in.position - end) >= math::length(in.eye - end);
    }
    if (!state.on)
        return std::nullopt;
    auto const& [a, b] = segments[nearest];
    V2 const w = Normalised2(b - a, {0.0f, 1.0f});
    // Ahead of the rider by 50 m along the segment plus 10 m along the skis' direction, from where
    // the view looks back.
    V2 const eye = in.position + w * 50.0f + state.direction * 10.0f;
    float const run = math::length(b - a);
    // Rise over horizontal run; a segment of almost no length counts as level to avoid dividing by
    // zero.
    float const slope = run > 1e-3f ? (height(b) - height(a)) / run : 0.0f;
    V2 const target = closest + w * 3.0f;
    // The eye stays 30 m above the rider and at least 4 m above the ground below it, whichever is
    // higher. The target lies 3 m further along the centre line, with its height carried on at the
    // segment's slope.
    return path_follow_view_t{.eye = {eye.x, eye.y, std::max(in.centre_height + 30.0f, height(eye) + 4.0f)},
                              .target = {target.x, target.y, height(closest) + 3.0f * slope}};
}

float ChaseDistance(chase_distance_input_t const& in) {
    // The menu's metres are added before the factors and so are scaled by them. Base 37 at setting
    // 1, in portrait, with the menu open for 1.5 s gives (37 + 5) * 1.5 = 63, before the screen
    // ratio factor.
    float c = in.base * ZoomFactor(static_cast<ECameraDistance>(in.camera_distance), {0.75f, 1.0f, 1.3f, 2.0f});
    if (in.menu_open_for)
        c += math::remap_clamped(*in.menu_open_for, 0.0f, 3.0f, 0.0f, 10.0f);
    if (in.far_camera)
        c *= 2.0f;
    if (in.portrait)
        c *= 1.5f;
    // Settings 2 and 3 already stand far back, so the lift and top-to-bottom widening is left out
    // for them.
    if (in.camera_distance != 2 && in.camera_distance != 3) {
        if (in.lift_time)
            c *= in.riding ? math::remap_clamped(*in.lift_time, 0.0f, 1.0f, 1.0f, 1.5f)
                           : math::remap_clamped(*in.lift_time, 0.0f, 1.0f, 1.5f, 1.0f);
        if (in.top_to_bottom)
            c *= 1.25f;
    }
    if (in.popup_time)
        c *= in.popup_open ? math::remap_clamped(*in.popup_time, 0.0f, 0.3f, 1.0f, 0.8f)
                           : math::remap_clamped(*in.popup_time, 0.0f, 0.3f, 0.8f, 1.0f);
    // Starts at three quarters of the distance and reaches the full one after 80 s of play.
    if (in.tutorial_play_time)
        c *= math::remap_clamped(*in.tutorial_play_time, 0.0f, 80.0f, 0.75f, 1.0f);
    return c * in.screen_ratio_factor;
}

// Reads x and y as the zone's centre and w as its radius, and returns the strongest effect of all
// zones. It is 1 up to 10 m outside the edge and 0 from 20 m on: with radius 30, a point 45 m from
// the centre gives 0.5. No zones give 0.
float CameraZoneProximity(math::Vec2<float> point, std::span<math::Vec4<float> const> zones) {
    float p = 0.0f;
    for (math::Vec4<float> const& z : zones) {
        float const to_edge = math::length(point - V2{z.x, z.y}) - z.w;
        p = std::max(p, math::remap_clamped(to_edge, 10.0f, 20.0f, 1.0f, 0.0f));
    }
    return p;
}

// A damped swing of the form sin(x) / x. It starts at 98 % of its peak at age 0, crosses zero
// after about 0.15 s, and by 3 s has shrunk to about a hundredth of a metre per unit of strength,
// so stopping there is not visible.
float BumpOffset(float strength_factor, float age) {
    float const x = ((8.0f * age + 1.0f) * 0.9f - 1.0f) * kPi;
    // Near x = 0 the quotient would become 0 / 0; its limit there is 1.
    float const sinc = std::abs(x) < 1e-4f ? 1.0f : std::sin(x) / x;
    return 0.7f * strength_factor * sinc;
}

math::Camera BlendTelescope(math::Camera const& camera, telescope_pose_t const& pose, math::Vec2<float> near_far_mul) {
    float const k = Clamp01(pose.blend);
    // At blend 0 the camera goes back untouched, without being rebuilt from its parts.
    if (k <= 0.0f)
        return camera;
    V3 const view = Normalised3(camera.target - camera.eye, {0.0f, 1.0f, 0.0f});
    float const heading = std::atan2(view.y, view.x);
    float const polar = std::acos(std::clamp(view.z, -1.0f, 1.0f));
    // Heading and polar angle are blended separately, the heading along the shorter way round.
    // Blending the direction vectors themselves could pass through zero for opposite views.
    float const blended_heading = heading + k * math::shortest_turn(heading, pose.yaw);
    float const blended_polar = polar + k * (pose.pitch - polar);
    V3 const dir = ViewDirection(blended_heading, blended_polar);
    V3 const eye = camera.eye + (pose.eye - camera.eye) * k;
    V3 const up = Normalised3(camera.up + (PerpendicularUp(dir) - camera.up) * k, {0.0f, 0.0f, 1.0f});
    // The multipliers are faded in as well: a multiplier of 3 at blend 0.5 doubles the plane
    // distance.
    math::Vec2<float> const planes{camera.near_far.x * (1.0f + k * (near_far_mul.x - 1.0f)),
                                   camera.near_far.y * (1.0f + k * (near_far_mul.y - 1.0f))};
    float const fov = camera.fov + k * (pose.fov - camera.fov);
    math::Camera out;
    // The target is one unit in front of the eye, so after a blend it gives a direction but no
    // distance to the subject.
    out.SetPerspective(camera.viewport, planes, eye, eye + dir, up, fov);
    return out;
}

namespace detail {

// Returns eye, target and up for an orbit around the focus. Pitch is counted in degrees from
// straight above, so 0 looks down on the rider and 90 is level with it.
std::array<math::Vec3<float>, 3> ReplayView(replay_pose_t const& pose, math::Vec2<float> dist_focus_range) {
    float const yaw = pose.yaw * kDegree;
    float const pitch = pose.pitch * kDegree;
    V3 const f = pose.focus;
    V3 const q = f + V3{std::cos(yaw), std::sin(yaw), 0.0f} * (pose.distance * std::sin(pitch)) +
                 V3{0.0f, 0.0f, pose.distance * std::cos(pitch)};
    V3 const v = Normalised3(f - q, {0.0f, 1.0f, 0.0f});
    V3 const u = PerpendicularUp(v);
    float const span = dist_focus_range.y - dist_focus_range.x;
    // A range of zero width would divide by zero, so it acts as a switch at its single distance.
    float h = span != 0.0f ? Clamp01((pose.distance - dist_focus_range.x) / span)
                           : (pose.distance >= dist_focus_range.x ? 1.0f : 0.0f);
    // Smoothstep: flat at both ends, so the aim does not jerk at the limits of the range; 0.25
    // becomes about 0.16.
    h = h * h * (3.0f - 2.0f * h);
    V3 const near_aim = f - u * 10.0f;
    V3 const far_aim = f - u * 20.0f;
    // The eye is shifted 20 m against up, while the aim moves from 10 m to 20 m below the focus as
    // the distance grows. At the far end both shifts match and the view runs parallel to the line
    // from the orbit point to the focus.
    return {q - u * 20.0f, near_aim + (far_aim - near_aim) * h, u};
}

}  // namespace detail

math::Camera MakePerspectiveCamera(float fov_degrees, float width, float height, float near_plane, float far_plane,
                             math::Vec3<float> eye, math::Vec3<float> target, math::Vec3<float> up) {
    math::Camera camera;
    camera.SetPerspective({width, height}, {near_plane, far_plane}, eye, target, up, fov_degrees);
    return camera;
}

std::array<math::Vec3<float>, 8> CameraFrustumCorners(math::Camera const& camera) {
    std::array<math::Vec3<float>, 8> corners{};
    // UnProject gets the whole view-projection in its projection slot with an identity model view,
    // and needs it column by column, hence the transpose.
    math::Mat4 const column_major = math::mat4_transpose(camera.view_projection);
    for (int k = 0; k < 8; ++k) {
        // Clip-space corner: x from bit 2, y from bit 1, z from bit 0; window coordinates over a
        // 2 x 2 viewport map -1..1 to 0..2 and depth -1..1 to 0..1.
        float const x = (k & 4) ? 1.0f : -1.0f;
        float const y = (k & 2) ? 1.0f : -1.0f;
        float const z = (k & 1) ? 1.0f : -1.0f;
        // Corners that cannot be unprojected, as with a singular matrix, collapse to the eye, so
        // all eight entries hold a defined point.
        math::Vec3<float> p = camera.eye;
        if (!math::UnProject(math::mat4_identity(), column_major, {0, 0, 2, 2}, p.x, p.y, p.z, x + 1.0f,
                             y + 1.0f, (z + 1.0f) * 0.5f))
            p = camera.eye;
        corners[static_cast<std::size_t>(k)] = p;
    }
    return corners;
}

// The additions stack: planes of 1 and 100 with perspective on and view distance 1 become 6 and
// 210. View distance values other than 1 add nothing.
math::Vec2<float> GetCameraNearFar(math::Vec2<float> configured, std::uint32_t perspective,
                                   std::uint32_t view_distance) {
    math::Vec2<float> nf = configured;
    if (perspective != 0)
        nf = nf + math::Vec2<float>{5.0f, 20.0f};
    if (view_distance == 1)
        nf.y += 90.0f;
    return nf;
}

// Interpolates linearly between table rows of degrees and rate; 30 degrees lies halfway between
// 0.01 and 0.5 and gives 0.255. The rate stays above zero even at 0 degrees, so small offsets
// still close, only very slowly.
float ChaseYawRate(float degrees) {
    static constexpr std::array<std::pair<float, float>, 7> kTable = {
        {{0.0f, 0.005f}, {15.0f, 0.01f}, {45.0f, 0.5f}, {90.0f, 2.0f}, {135.0f, 4.0f}, {180.0f, 8.0f}, {360.0f, 16.0f}}};
    degrees = std::clamp(degrees, 0.0f, 360.0f);
    for (std::size_t k = 1; k < kTable.size(); ++k)
        if (degrees <= kTable[k].first) {
            auto const [x0, y0] = kTable[k - 1];
            auto const [x1, y1] = kTable[k];
            return y0 + (y1 - y0) * (degrees - x0) / (x1 - x0);
        }
    // Clamped input meets the last row at the latest, so only a NaN gets here.
    return kTable.back().second;
}

float NextFollowPitch(float pitch, float wanted, float eye_clearance, float dt) {
    // Too close to the ground the pitch jumps 10 degrees per call regardless of dt, to get the eye
    // out of the terrain within a few updates; otherwise it eases at rate 1.
    if (eye_clearance < 5.0f)
        return std::clamp(pitch + 10.0f, 2.0f, 88.0f);
    return std::clamp(pitch + Clamp01(dt) * (wanted - pitch), 2.0f, 88.0f);
}

math::Camera UpdateCamera(float base_distance, math::Camera const& previous, SessionInfo const& info, camera_state_t& state) {
    // Before a mountain is installed there is no rider to follow: the camera stays.
    if (info.scene_info_ == nullptr || info.editor_scene_ == nullptr)
        return previous;
    static math::Vec2<float> const near_far = misc::live_file::get_vec2("camera.near_far.gq3", {});
    PlayerState const& player = info.players_[0];
    // The step is held between 0.001 and 0.9 s, so a pause or a zero step cannot stall or upset
    // the easing.
    camera_input_t in{
        .info = info,
        .dt = std::clamp(info.step_, 0.001f, 0.9f),
        .base = base_distance,
        .viewport = info.game_data_.drawable_size_,
        .near_far = {},
        .perspective = info.context_.preferences_.GetUInt("perspective", 1),
        .position = player.motion_.position_,
        .centre = GetPlayerCenterPosition(player),
        .velocity = GetPlayerVelocity(player),
        .ski_direction = Normalised2({player.motion_.heading_.x, player.motion_.heading_.y}, {0.0f, 1.0f})};
    in.forward = player.motion_.riding_switch_ == 1 ? -in.ski_direction : in.ski_direction;
    // Filled in after the initialiser because the planes depend on the perspective value read
    // there.
    in.near_far = GetCameraNearFar(near_far, in.perspective, info.context_.preferences_.GetUInt("view_distance", 0));
    // A window without area would break the aspect ratio, so a square stands in for it.
    if (in.viewport.x <= 0.0f || in.viewport.y <= 0.0f)
        in.viewport = {1000.0f, 1000.0f};

    // A new scene resets the chase camera whatever the mode; the follow camera snaps by its own rule.
    math::Camera camera;
    // With the follow camera the snap's picture is replaced at once, but its reset of the chase
    // state remains, ready for a later switch. With the chase camera the snap is the picture for
    // this update and UpdateChase waits for the next one.
    bool const snapped = info.frame_events_.Contains(EEvent::NewScene);
    if (snapped)
        camera = SnapToStart(in, state);
    if (in.perspective != 0)
        camera = UpdateFollow(in, state);
    else if (!snapped)
        camera = UpdateChase(in, state);

    // The telescope: the play buttons ease its blend in and out.
    telescope_view_t const& telescope = info.session_state_.telescope_;
    if (telescope.blend > 0.0f) {
        static math::Vec2<float> const telescope_mul = misc::live_file::get_vec2("cam.telescope.nearfar_mul", {});
        camera = BlendTelescope(camera,
                                {.blend = telescope.blend,
                                 .yaw = telescope.yaw,
                                 .pitch = telescope.pitch,
                                 .fov = telescope.fov,
                                 .eye = telescope.eye},
                                telescope_mul);
    }
    // A replay of a recorded run: the orbit camera around the replayed rider.
    if (std::optional<math::Vec3<float>> const focus = ReplayFocus(info)) {
        static math::Vec2<float> const focus_range =
            misc::live_file::get_vec2("camera.replaycam.dist_focus_range", {});
        static math::Vec2<float> const replay_mul =
            misc::live_file::get_vec2("camera.replaycam.nearfar_mul", {});
        // Comes last and overwrites the result, so a replay wins over the telescope as well. The
        // modes above have still run, which keeps their state following the rider for when the
        // replay ends.
        replay_view_t const& replay = info.session_state_.replay_;
        camera = ReplayCamera(
            {.focus = *focus, .yaw = replay.yaw, .pitch = replay.pitch, .distance = replay.distance},
            [&](V2 p) { return in.Height(p); }, focus_range,
            {in.near_far.x * replay_mul.x, in.near_far.y * replay_mul.y}, in.viewport);
    }
    return camera;
}

}  // namespace game
