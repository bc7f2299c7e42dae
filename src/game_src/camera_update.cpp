/*
 * Works out the frame's camera from the rider's place, velocity and ski direction and from the
 * terrain height around them. UpdateCamera gathers these into a camera_input_t and hands it to
 * UpdateFollow or, with "perspective" 0, to UpdateChase, or to SnapBehindStart on a new scene. The
 * two modes share the helpers at the top but keep separate parts of camera_state_t. They compute a
 * goal pose and ease the stored pose towards it by a share that grows with the step time, so the
 * result depends on the updates before it. The previous camera matters only while no scene is
 * installed.
 */
#include "game_src/camera_update.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/event_history.h"
#include "game_src/game_data.h"
#include "game_src/player/player_state.h"
#include "game_src/preferences_local.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session_info.h"
#include "game_src/update_context.h"
#include "math_src/camera_math.h"
#include "math_src/mat4.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = kPi / 180.0f;
constexpr float kFov = 60.0f;  // degrees, vertical

// Mostly wraps rate x dt in the easing steps: at rate 10 and dt 0.9 the share would be 9 and
// overshoot the goal, while clamped to 1 it lands on it.
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The fallback comes back as given, so it must already have the length the caller needs.
V2 Normalised2(V2 v, V2 fallback) {
    float const len_sq = math::dot(v, v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

V3 Normalised3(V3 v, V3 fallback) {
    float const len_sq = math::dot(v, v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

// The shortest signed angle from `from` to `to`, radians in (-pi, pi].
float ShortestAngle(float from, float to) {
    // fmod keeps the sign of the difference and a size below 2 pi, so one correction is enough.
    // From 170 to -170 degrees the difference is -340, which becomes +20.
    float d = std::fmod(to - from, 2.0f * kPi);
    if (d > kPi)
        d -= 2.0f * kPi;
    // With <= an exact half turn comes out as +pi from either side.
    if (d <= -kPi)
        d += 2.0f * kPi;
    return d;
}

// The unit vector in the vertical plane of `v` that is perpendicular to it and points up.
V3 PerpendicularUp(V3 v) {
    V3 const d = Normalised3(v, {0.0f, 1.0f, 0.0f});
    // Takes from world up its share along the view. A vertical view leaves nothing, and +y then
    // serves as up.
    return Normalised3(V3{0.0f, 0.0f, 1.0f} - d * d.z, {0.0f, 1.0f, 0.0f});
}

// The horizontal unit direction `u` tilted up by `radians`.
V3 TiltUp(V2 u, float radians) {
    return {u.x * std::cos(radians), u.y * std::cos(radians), std::sin(radians)};
}

// What the update reads of the session, gathered once.
struct camera_input_t {
    // A reference: the input must not outlive the session info it was built from.
    SessionInfo const& info;
    float dt = 0.0f;
    float base = 37.0f;
    V2 viewport{1000.0f, 1000.0f};
    math::Vec2<float> near_far;
    std::uint32_t perspective = 1;
    V3 centre;
    V3 velocity;
    V2 ski_direction{0.0f, 1.0f};

    // Terrain height at (x, y); the rider's feet level without a terrain.
    float Height(V2 p) const {
        SceneProxy const& proxy = info.scene_proxy_;
        if (proxy.editor_scene_ == nullptr)
            return centre.z - 1.0f;
        return proxy.GetGroundPoint(p).z;
    }
    // A square view counts as portrait, including the 1000 x 1000 stand-by size.
    bool Portrait() const { return viewport.x <= viewport.y; }
    float TimeSince(EEvent type) const {
        // An event that has not happened reads as long past, so the ramps fed with it sit at their
        // far end.
        return info.event_history_.TimeSinceLast(type, info.time_).value_or(1.0e6f);
    }
};

float ZoomFactor(ECameraDistance setting, std::array<float, 4> const& factors) {
    auto const k = static_cast<std::size_t>(setting);
    // A setting beyond the table leaves the distance unscaled.
    return k < factors.size() ? factors[k] : 1.0f;
}

Camera Perspective(camera_input_t const& in, V3 eye, V3 target, V3 up) {
    Camera camera;
    camera.SetPerspective(in.viewport, in.near_far, eye, target, up, kFov);
    return camera;
}

// The scene's start (2D position and direction), or the newest warp's target, when this update
// teleports the player.
struct teleport_t {
    V2 position;
    V2 direction{0.0f, 1.0f};
};

// A new scene takes precedence over a warp in the same update, and of several warps the last one
// counts.
std::optional<teleport_t> FindFrameTeleportTarget(SessionInfo const& info) {
    if (info.frame_events_.Contains(EEvent::NewScene) && info.scene_info_ != nullptr)
        return teleport_t{.position = info.scene_info_->start_position_.pos_,
                          .direction = info.scene_info_->start_position_.dir_};
    if (auto const* warp = info.frame_events_.FindLast<EEvent::Warp>())
        return teleport_t{.position = {warp->target_x, warp->target_y},
                          .direction = Normalised2({warp->heading_x, warp->heading_y}, {0.0f, 1.0f})};
    return std::nullopt;
}

// --- 1. The restart snap: behind the scene's start, looking at it.

Camera SnapBehindStart(camera_input_t const& in, camera_state_t& state) {
    // The caller must have checked that scene_info_ is set.
    RestartPosition const start = in.info.scene_info_->start_position_;
    float const h = in.Height(start.pos_);
    // The start direction is where the rider will go; the camera stands behind, up the slope.
    V2 const v = -Normalised2(start.dir_, {0.0f, 1.0f});
    // v has length 1, so n is the square root of 2 and the eye stands at 45 degrees, `base` metres
    // from the start: for 37, about 26.2 m back and 26.2 m up.
    float const n = std::sqrt(math::dot(v, v) + 1.0f);
    V3 const eye{start.pos_.x + v.x / n * in.base, start.pos_.y + v.y / n * in.base, h + in.base / n};
    V3 const target{start.pos_.x, start.pos_.y, h};
    V3 const up = PerpendicularUp(target - eye);
    // The reset drops everything eased in the old scene. With `placed` set, the next UpdateChase
    // eases on from this pose instead of jumping to its own.
    state.chase = camera_chase_state_t{};
    state.chase.placed = true;
    // The yaw is the direction of travel, opposite to v, because UpdateChase puts the eye on the
    // -u side of it.
    state.chase.yaw = std::atan2(-v.y, -v.x);
    state.chase.heading = state.chase.yaw;
    state.chase.eye = eye;
    state.chase.target = target;
    state.chase.up = up;
    return Perspective(in, eye, target, up);
}

// --- 2. The chase camera.

bool ClearView(camera_input_t const& in, V3 eye) {
    // The eye needs more than 20 m of air at its own place and at four points 10 m off in x and y,
    // so a ridge close beside it also rules it out.
    for (V2 const d : {V2{0, 0}, V2{10, 10}, V2{-10, 10}, V2{10, -10}, V2{-10, -10}})
        if (eye.z - in.Height({eye.x + d.x, eye.y + d.y}) <= 20.0f)
            return false;
    V3 const rider = in.centre + V3{0.0f, 0.0f, 1.0f};
    for (int k = 0; k < 10; ++k) {
        // Ten samples from 0.1 to 0.9 of the way to a point 1 m above the rider's centre; the
        // stretches next to both ends are left out.
        float const f = 0.1f + 0.8f / 9.0f * static_cast<float>(k);
        V3 const p = eye + (rider - eye) * f;
        if (in.Height({p.x, p.y}) > p.z)
            return false;
    }
    return true;
}

Camera UpdateChase(camera_input_t const& in, camera_state_t& state) {
    // Both settings are read on the first call and kept, so later calls use the same values.
    static V2 const degree_range = util::live_file::get_vec2("camera.degree_range", {});
    static math::Vec4<float> const ratio_zoom = util::live_file::get_vec4("camera.screen_ratio_zoom", {});
    camera_chase_state_t& s = state.chase;
    EventHistory const& history = in.info.event_history_;

    // Distance.
    float c = in.base * ZoomFactor(in.info.game_data_.camera_distance_, {0.75f, 1.0f, 1.3f, 2.0f});
    // Added before the factors below, so these scale the menu's metres too. Base 37 at setting 2
    // gives 48.1, an open menu after 3 s makes it 58.1, and a portrait screen 87.15.
    if (history.IsMenuOpen())
        c += util::remap_clamped(in.TimeSince(EEvent::MenuOpened), 0.0f, 3.0f, 0.0f, 10.0f);
    if (in.Portrait())
        c *= 1.5f;
    c *= util::remap_clamped(in.viewport.y / std::max(in.viewport.x, 1.0f), ratio_zoom.x, ratio_zoom.y, ratio_zoom.z,
                             ratio_zoom.w);

    // Slope under the rider: steep slopes bring the look point in.
    V3 const normal = in.info.scene_proxy_.editor_scene_ != nullptr
                          ? in.info.scene_proxy_.GetNormal(in.centre.x, in.centre.y)
                          : V3{0.0f, 0.0f, 1.0f};
    // The angle of the normal above the horizontal, in radians: about 1.53 on flat ground (held
    // there by the 0.999 limit) and 0.79 on a 45 degree slope.
    float const slope = kPi / 2.0f - std::acos(std::clamp(normal.z / std::max(math::length(normal), 1e-6f), -0.999f, 0.999f));
    // A fixed 3 % of the gap per update, whatever dt is: half the gap is gone after about 23
    // updates.
    s.slope += (slope - s.slope) * 0.03f;
    // Flat ground gives 0.01 and a 45 degree slope about 0.08; the factor sets how far ahead of
    // the rider `look` lies.
    float const slope_factor = util::remap_clamped(s.slope, -0.2f, 1.0f, 0.4f, 0.01f);

    // Airborne: the camera draws in.
    float const airborne = history.IsType99Active()
                               ? Clamp01(in.TimeSince(EEvent::TakeOff) / 2.0f)
                               : Clamp01(1.0f - in.TimeSince(EEvent::Landed) / 2.0f) *
                                     (history.Newest(EEvent::TakeOff) != nullptr ? 1.0f : 0.0f);

    // Heading: the ski direction, or the velocity when moving.
    float wanted = std::atan2(in.ski_direction.y, in.ski_direction.x);
    // Below a speed of about 1.11 the velocity says little about where the rider is going, so the
    // ski direction stands.
    if (in.velocity.x * in.velocity.x + in.velocity.y * in.velocity.y >= 1.234568f)
        wanted = std::atan2(in.velocity.y, in.velocity.x);
    if (!s.heading)
        s.heading = wanted;
    float const off = ShortestAngle(*s.heading, wanted);
    // Up to 30 degrees off, the heading is taken over at once and the yaw easing below smooths it.
    // Further off it moves 3 % of the gap per update, so a sudden reversal does not whip the
    // camera round.
    s.heading = std::abs(off) <= 30.0f * kDegree ? wanted : *s.heading + 0.03f * off;
    if (!s.placed)
        s.yaw = *s.heading;

    // Yaw eased towards the heading, faster the further off it is.
    float const d = ShortestAngle(s.yaw, *s.heading);
    // The yaw holds still while type 130 is active. Otherwise, 90 degrees off with dt 0.02 gives 2
    // x 0.02 x 2 = 0.08 of the gap, or 7.2 degrees.
    if (!history.LastType130TimeIfActive())
        s.yaw += Clamp01(2.0f * in.dt * ChaseYawRate(std::abs(d) / kDegree)) * d;

    // Placement: the lowest tilt from which the terrain lets the camera see the rider.
    V2 const u{std::cos(s.yaw), std::sin(s.yaw)};
    float const reach = c * (1.0f - 0.3f * airborne);
    float const q = (in.Portrait() ? 1.5f : 1.0f) * 0.999f;
    V3 const look = in.centre + V3{u.x, u.y, 0.0f} * (reach * q * slope_factor * (1.0f - 0.15f * airborne));
    V3 const low = TiltUp(-u, degree_range.x * kDegree);
    V3 const high = TiltUp(-u, degree_range.y * kDegree);
    // Pose for a tilt t from 0 (low) to 1 (high): as the tilt grows, the eye moves out to 1.33 x
    // reach and the target slides up to a fifth of the way back from `look` to the rider. The
    // mixed direction is shorter than 1 and must be normalised before it is scaled by `len`.
    auto const place = [&](float t, V3& eye, V3& target) {
        V3 const dir = Normalised3(low + (high - low) * t, {0.0f, 0.0f, 1.0f});
        float const len = reach + (1.33f * reach - reach) * t;
        target = look + V3{in.centre.x - look.x, in.centre.y - look.y, 0.0f} * (0.2f * t);
        eye = target + dir * len;
    };
    // Stays 1, the highest tilt, when none of the 20 tilts has a clear view.
    float wanted_blend = 1.0f;
    for (int i = 0; i < 20; ++i) {
        float const t = static_cast<float>(i) / 19.0f;
        V3 eye, target;
        place(t, eye, target);
        if (ClearView(in, eye)) {
            wanted_blend = t;
            break;
        }
    }
    // The eased blend, not the one just found, places the camera, so a change of tilt is spread
    // over several updates.
    s.pitch_blend += (wanted_blend - s.pitch_blend) * Clamp01(2.0f * in.dt);
    V3 eye, target;
    place(s.pitch_blend, eye, target);
    V3 const up = PerpendicularUp(target - eye);

    // Eased from the last camera; never below 20 m over the terrain under the eye.
    if (!s.placed) {
        // On the first placement the stored pose is the goal itself, which leaves the easing below
        // nothing to cover.
        s.eye = eye;
        s.target = target;
        s.up = up;
        s.placed = true;
    }
    float const k = Clamp01(10.0f * in.dt);
    s.eye = s.eye + (eye - s.eye) * k;
    s.target = s.target + (target - s.target) * k;
    s.up = Normalised3(s.up + (up - s.up) * k, {0.0f, 0.0f, 1.0f});
    // The raised height goes back into the state, so the next update eases from there. This must
    // follow the easing, which could pull the eye below the limit again.
    s.eye.z = std::max(s.eye.z, in.Height({s.eye.x, s.eye.y}) + 20.0f);
    // Keeps the line of sight from the raised eye to the eased target but puts the target `reach`
    // metres away.
    V3 const view_target = s.eye + Normalised3(s.target - s.eye, {0.0f, 1.0f, 0.0f}) * reach;
    return Perspective(in, s.eye, view_target, s.up);
}

// --- 3. The follow camera.

Camera UpdateFollow(camera_input_t const& in, camera_state_t& state) {
    camera_follow_state_t& f = state.follow;
    EventHistory const& history = in.info.event_history_;
    // The base shifts the distance in metres instead of scaling it: at 37 the settings give 48,
    // 60, 75 and 84 m, at 40 each is 3 m more.
    float const wanted_distance =
        60.0f * ZoomFactor(in.info.game_data_.camera_distance_, {0.8f, 1.0f, 1.25f, 1.4f}) + in.base - 37.0f;
    std::optional<teleport_t> const teleport = FindFrameTeleportTarget(in.info);
    if (!f.initialised || teleport) {
        V3 const focus = teleport ? V3{teleport->position.x, teleport->position.y, in.Height(teleport->position)}
                                  : in.centre;
        V2 const u = teleport ? teleport->direction : in.ski_direction;
        // Clears all easing, including pitch, so nothing from the old place pulls on the new view.
        f = camera_follow_state_t{};
        f.initialised = true;
        f.ski_direction = u;
        f.direction = u;
        f.focus = focus;
        // A fixed starting pose, 30 m back and 20 m up; later updates ease from it to the orbit
        // given by pitch and distance.
        f.eye = focus - V3{u.x, u.y, 0.0f} * 30.0f + V3{0.0f, 0.0f, 20.0f};
        f.target = focus;
        f.up = PerpendicularUp(f.target - f.eye);
        f.distance = wanted_distance;
        return Perspective(in, f.eye, f.target, f.up);
    }

    // If the old and new directions cancel out, the mix has no length and the previous direction
    // is kept.
    f.ski_direction = Normalised2(f.ski_direction + (in.ski_direction - f.ski_direction) * Clamp01(5.0f * in.dt),
                                  f.ski_direction);
    float const off = ShortestAngle(std::atan2(f.direction.y, f.direction.x),
                                    std::atan2(f.ski_direction.y, f.ski_direction.x));
    // A dead zone: turns within 35 degrees of the camera's direction do not swing it, and neither
    // does anything while type 99 is active.
    if (!history.IsType99Active() && std::abs(off) > 35.0f * kDegree)
        f.direction = f.direction + (f.ski_direction - f.direction) * Clamp01(in.dt);
    f.direction = Normalised2(f.direction, {0.0f, 1.0f});

    // Trails the rider slowly; its one use is to fix the vertical plane the eye is moved onto
    // below.
    f.focus = f.focus + (in.centre - f.focus) * Clamp01(in.dt);
    V3 const look = in.centre + V3{f.direction.x, f.direction.y, 0.0f} * 13.0f;

    // Steeper on a steep slope that falls away ahead, where a flat view would look into the snow.
    V2 const here{in.centre.x, in.centre.y};
    float const h0 = in.Height(here);
    float wanted_pitch = 52.0f;
    bool const falls_away = h0 > in.Height(here + in.ski_direction * 2.0f) &&
                            h0 > in.Height(here + in.ski_direction * 4.0f) &&
                            h0 > in.Height(here + in.ski_direction * 6.0f);
    if (falls_away && in.info.scene_proxy_.editor_scene_ != nullptr) {
        V3 const n = in.info.scene_proxy_.GetNormal(here.x, here.y);
        float const slope_deg = std::acos(std::clamp(n.z / std::max(math::length(n), 1e-6f), -1.0f, 1.0f)) / kDegree;
        // From 35 to 52 degrees of slope the pitch goes from 50 to 77, so 43.5 degrees gives 63.5.
        wanted_pitch = util::remap_clamped(slope_deg, 35.0f, 52.0f, 50.0f, 77.0f);
    }
    // Measured at the eye of the last update, before this one moves it.
    float const clearance = f.eye.z - in.Height({f.eye.x, f.eye.y});
    bool const blocked = in.info.scene_proxy_.editor_scene_ != nullptr &&
                         in.info.scene_proxy_.IsLineOccluded(f.eye, in.centre);
    // The order sets the priority: a hidden rider or a low eye comes before the lift, and the lift
    // before the jump. The pitch climbs by 4 degrees per update at most, 0.32 at dt 0.02. With
    // less than 5 m of clearance all three branches are skipped and NextFollowPitch makes its 10
    // degree jump.
    if (clearance >= 5.0f && (blocked || clearance < 30.0f))
        f.pitch = std::clamp(f.pitch + 4.0f * Clamp01(4.0f * in.dt), 2.0f, 88.0f);
    else if (clearance >= 5.0f && history.ActiveLiftRidePayload() != nullptr)
        f.pitch = std::clamp(f.pitch + Clamp01(2.0f * in.dt) * (25.0f - f.pitch), 2.0f, 88.0f);
    else if (clearance >= 5.0f && history.IsType99Active() && in.TimeSince(EEvent::TakeOff) > 0.3f)
        f.pitch = std::clamp(f.pitch + Clamp01(0.5f * in.dt) * (75.0f - f.pitch), 2.0f, 88.0f);
    else
        f.pitch = NextFollowPitch(f.pitch, wanted_pitch, clearance, in.dt);

    float const distance_goal = wanted_distance * (history.ActiveLiftRidePayload() != nullptr ? 1.25f : 1.0f);
    f.distance += (distance_goal - f.distance) * Clamp01(4.0f * in.dt);

    float const pitch = f.pitch * kDegree;
    // Pitch is measured up from the horizontal around `look`, which lies 13 m ahead of the rider.
    // At 52 degrees and 60 m the eye is 36.9 m behind `look`, so 23.9 m behind the rider, and 47.3
    // m up.
    V3 eye = look - V3{f.direction.x, f.direction.y, 0.0f} * (f.distance * std::cos(pitch)) +
             V3{0.0f, 0.0f, f.distance * std::sin(pitch)};
    // Onto the vertical plane through the focus along the direction.
    V2 const side{-f.direction.y, f.direction.x};
    // The signed sideways distance from the plane. Since the focus trails the rider, quick
    // side-to-side movement hardly shifts the eye.
    float const across = (eye.x - f.focus.x) * side.x + (eye.y - f.focus.y) * side.y;
    eye.x -= side.x * across;
    eye.y -= side.y * across;
    float const k = Clamp01(5.0f * in.dt);
    f.eye = f.eye + (eye - f.eye) * k;
    f.target = f.target + (look - f.target) * k;
    f.up = Normalised3(f.up + (PerpendicularUp(look - eye) - f.up) * k, {0.0f, 0.0f, 1.0f});
    return Perspective(in, f.eye, f.target, f.up);
}

}  // namespace

Camera MakePerspectiveCamera(float fov_degrees, float width, float height, float near_plane, float far_plane,
                             math::Vec3<float> eye, math::Vec3<float> target, math::Vec3<float> up) {
    Camera camera;
    camera.SetPerspective({width, height}, {near_plane, far_plane}, eye, target, up, fov_degrees);
    return camera;
}

std::array<math::Vec3<float>, 8> CameraFrustumCorners(Camera const& camera) {
    std::array<math::Vec3<float>, 8> corners{};
    // UnProject takes model-view and projection separately; the combined matrix goes in as the
    // projection, with an identity for the other.
    math::Mat4 const column_major = math::mat4_transpose(camera.view_projection);
    for (int k = 0; k < 8; ++k) {
        // Clip-space corner: x from bit 2, y from bit 1, z from bit 0; window coordinates over a
        // 2 x 2 viewport map -1..1 to 0..2 and depth -1..1 to 0..1.
        float const x = (k & 4) ? 1.0f : -1.0f;
        float const y = (k & 2) ? 1.0f : -1.0f;
        float const z = (k & 1) ? 1.0f : -1.0f;
        math::Vec3<float> p = camera.eye;
        if (!math::UnProject(math::mat4_identity(), column_major, {0, 0, 2, 2}, p.x, p.y, p.z, x + 1.0f,
                             y + 1.0f, (z + 1.0f) * 0.5f))
            p = camera.eye;
        corners[static_cast<std::size_t>(k)] = p;
    }
    return corners;
}

math::Vec2<float> GetCameraNearFar(math::Vec2<float> configured, std::uint32_t perspective,
                                   std::uint32_t view_distance) {
    math::Vec2<float> nf = configured;
    // Both additions can apply: a configured (1, 500) becomes (6, 610) with "view_distance" 1.
    if (perspective != 0)
        nf = nf + math::Vec2<float>{5.0f, 20.0f};
    if (view_distance == 1)
        nf.y += 90.0f;
    return nf;
}

float ChaseYawRate(float degrees) {
    static constexpr std::array<std::pair<float, float>, 7> kTable = {
        {{0.0f, 0.005f}, {15.0f, 0.01f}, {45.0f, 0.5f}, {90.0f, 2.0f}, {135.0f, 4.0f}, {180.0f, 8.0f}, {360.0f, 16.0f}}};
    degrees = std::clamp(degrees, 0.0f, 360.0f);
    // Finds the first row whose end reaches `degrees` and interpolates from the row before: 30
    // degrees gives 0.01 + 0.49 x 15 / 30 = 0.255.
    for (std::size_t k = 1; k < kTable.size(); ++k)
        if (degrees <= kTable[k].first) {
            auto const [x0, y0] = kTable[k - 1];
            auto const [x1, y1] = kTable[k];
            return y0 + (y1 - y0) * (degrees - x0) / (x1 - x0);
        }
    return kTable.back().second;
}

float NextFollowPitch(float pitch, float wanted, float eye_clearance, float dt) {
    // The jump is per update and not scaled by dt, so a low eye climbs within a few updates. The
    // normal case is gradual: from 52 towards 77 with dt 0.02 gives 52.5.
    if (eye_clearance < 5.0f)
        return std::clamp(pitch + 10.0f, 2.0f, 88.0f);
    return std::clamp(pitch + Clamp01(dt) * (wanted - pitch), 2.0f, 88.0f);
}

Camera UpdateCamera(float base_distance, Camera const& previous, SessionInfo const& info, camera_state_t& state) {
    // Before a mountain is installed there is no rider to follow: the camera stays.
    if (info.scene_info_ == nullptr || info.editor_scene_ == nullptr)
        return previous;
    static math::Vec2<float> const near_far = util::live_file::get_vec2("camera.near_far.gq3", {});
    PlayerState const& player = info.players_[0];
    camera_input_t in{.info = info,
                      .dt = std::clamp(info.step_, 0.001f, 0.9f),
                      .base = base_distance,
                      .viewport = info.game_data_.drawable_size_,
                      .near_far = {},
                      .perspective = info.context_.preferences_.GetUInt("perspective", 1),
                      .centre = GetPlayerCenterPosition(player),
                      .velocity = GetPlayerVelocity(player),
                      .ski_direction = Normalised2({player.motion_.heading_.x, player.motion_.heading_.y}, {0.0f, 1.0f})};
    // Filled in after the initialiser because it depends on the perspective read there.
    in.near_far = GetCameraNearFar(near_far, in.perspective, info.context_.preferences_.GetUInt("view_distance", 0));
    // Replaces an empty drawable size, which would leave the view without a usable aspect.
    if (in.viewport.x <= 0.0f || in.viewport.y <= 0.0f)
        in.viewport = {1000.0f, 1000.0f};

    // The follow mode deals with new scenes and warps itself, so it is chosen before the chase
    // camera's scene check.
    if (in.perspective != 0)
        return UpdateFollow(in, state);
    if (info.frame_events_.Contains(EEvent::NewScene) && info.scene_info_ != nullptr)
        return SnapBehindStart(in, state);
    return UpdateChase(in, state);
}

}  // namespace game
