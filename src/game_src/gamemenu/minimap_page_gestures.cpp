/*
 * Turns one update's touches and controller input into changes of the minimap camera and the map
 * pin, with MinimapState carrying each gesture from update to update. Panning, pinching and
 * turning write cam_target_ and copy it into cam_current_, so the map follows the hand without
 * easing. PinLongPressAndSize has to run before PinDragAndPan, which relies on its handled mark
 * and on the drag flag it clears. TwoFingerGestures decides between pinch and turn, and
 * OrbitGestures reads that decision. Screen points become ground points through TerrainUnder on
 * the loaded mountain, or through the flat map plane elsewhere.
 */
#include "game_src/gamemenu/detail/minimap_page_detail.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game_src/gamemenu/minimap_page_rules.h"
#include "game_src/gamemenu/minimap_render_util.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "util_src/log.h"

namespace game::ns_gamemenu::detail {

using kestel::einput_phase;

// True just in the update in which the key's phase is ended, so a held key doesn't repeat its
// action.
bool Released(kestel::input_state const& input, std::uint8_t key) {
    return input.key_phase[key] == einput_phase::ended;
}

// Screen point of a world position through the projection and the camera.
Vec2<float> ToScreen(math::Camera const& camera, page_view_t const& v, Vec3<float> world) {
    return camera.WorldToScreen(v.to_map(world));
}

namespace {

// The terrain under the loaded mountain, for the pin picker.
std::optional<ns_minimap::terrain_sampler_t> LoadedTerrain(SessionInfo const& info) {
    // Without a loaded scene there are no heights to sample; TerrainUnder then returns nothing and
    // its callers leave the pin alone or use the map plane.
    if (info.scene_proxy_.editor_scene_ == nullptr)
        return std::nullopt;
    // The sampler is called after this function has returned, so the lambda captures this copy by
    // value; a reference to the local would dangle.
    SceneProxy const proxy = info.scene_proxy_;
    return ns_minimap::terrain_sampler_t{.height_at =
                                             [proxy](Vec2<float> p) {
                                                 return ns_scene::SampleGridNearest(
                                                     proxy.heights(), proxy.world_min_, proxy.world_max_, p);
                                             },
                                         .world_min = proxy.world_min_,
                                         .world_max = proxy.world_max_};
}

}  // namespace

// The caller chooses the camera: the pin code passes cam_target_, the orbit pivot cam_current_.
// The result is in world coordinates and needs v.to_map before it can be mixed with camera
// positions.
std::optional<Vec3<float>> TerrainUnder(SessionInfo const& info, page_view_t const& v,
                                        minimap_camera_t const& cam, Vec2<float> screen) {
    auto const terrain = LoadedTerrain(info);
    if (!terrain)
        return std::nullopt;
    return ns_minimap::PickTerrainPoint(*terrain, *v.info, ns_minimap::MakeMinimapCamera(v.screen_px, cam),
                                        v.to_map, screen);
}

void PlacePin(SessionMutator& mutator, MinimapState& s, Vec3<float> at, float time) {
    mutator.session_state_.map_pin_wpos_ = at;
    // The pin starts at four times its size; PinLongPressAndSize shrinks it back to 1 over the
    // next updates.
    s.pin_scale_ = 4.0f;
    mutator.PlayMenuSound(time, "menu_mappin_added", 1.0f);
}

void PinLongPressAndSize(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                         page_view_t const& v, MinimapState& s, inputhandled_t& handled) {
    // Raised again below in each update that still qualifies, so the near-edge state can't outlive
    // the drag.
    s.pin_near_edge_ = false;
    if (s.pin_dragging_) {
        pin_edge_t const edge = PinEdge(input.primary_touch_rel.pos);
        s.pin_near_edge_ = edge.near && input.primary_phase == einput_phase::held;
        // A dragged pin is removed at once when the finger reaches the outer edge, but in the
        // wider near band only when the finger lifts. At x = 0.95 it survives while held; at x =
        // 0.99 it is gone immediately.
        if (edge.near && (edge.at_edge || input.primary_phase == einput_phase::ended)) {
            // Clearing the flag here keeps PinDragAndPan from treating the same lift as a drop and
            // playing the added sound.
            s.pin_dragging_ = false;
            s.pin_near_edge_ = false;
            mutator.session_state_.map_pin_wpos_.reset();
            mutator.PlayMenuSound(info.time_, "menu_mappin_removed", 1.0f);
        }
    }
    if (v.here && handled.handled == 0 && !s.pin_dragging_ && input.touches_rel.size() == 1) {
        kestel::touch_t const& t = input.touches_rel.front();
        // The age is in nanoseconds; it is scaled in double before being narrowed to float
        // seconds.
        float const age = static_cast<float>(static_cast<double>(t.age) * 1e-9);
        if (IsPinLongPress(t.pos, t.start_pos, age)) {
            // A press that meets no terrain grabs nothing, and the touch stays unhandled for the
            // other gestures.
            if (auto const p = TerrainUnder(info, v, s.cam_target_, t.pos)) {
                mutator.session_state_.map_pin_wpos_ = *p;
                LOG_I << "Map pin grabbed at" << p->x << p->y;
                mutator.PlayMenuSound(info.time_, "menu_mappin_grabbed", 1.0f);
                s.pin_scale_ = 4.0f;
                s.pin_dragging_ = true;
                s.pin_drag_start_ = info.time_;
                // Marks the touch as taken, so PinDragAndPan neither moves the pin nor pans the
                // map in the update of the grab.
                handled.handled = 1;
            }
        }
    }
    // The size changes by 25 per second between 1 and 4, so a dropped pin takes 3 / 25 = 0.12 s to
    // return to normal. The clamp also absorbs a long step.
    s.pin_scale_ = std::clamp(s.pin_scale_ + (s.pin_dragging_ ? 25.0f : -25.0f) * info.step_, 1.0f, 4.0f);
}

void PinDragAndPan(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                   page_view_t const& v, page_input_t const& in, MinimapState& s,
                   inputhandled_t const& handled) {
    bool const held = input.primary_phase == einput_phase::held;
    bool const one_touch = input.touches_rel.size() == 1;
    if (v.here && s.pin_dragging_ && handled.handled == 0 && held && one_touch) {
        // When the pointer is off the terrain the pin stays at its last point. The comparison
        // avoids writing an unchanged position.
        if (auto const p = TerrainUnder(info, v, s.cam_target_, in.pointer);
            p && mutator.session_state_.map_pin_wpos_ != p)
            mutator.session_state_.map_pin_wpos_ = *p;
    } else if (s.pin_dragging_ && input.primary_phase == einput_phase::ended) {
        s.pin_dragging_ = false;
        // A drag of 0.1 s or less ends silently, since the grab sound has only just been played.
        if (info.time_ - s.pin_drag_start_ > 0.1f)
            mutator.PlayMenuSound(info.time_, "menu_mappin_added", 1.0f);
    }
    // Panning needs a single held finger that isn't dragging the pin, so one finger never moves
    // both.
    if (!s.pin_dragging_ && handled.handled == 0 && held && one_touch) {
        math::Camera const camera = ns_minimap::MakeMinimapCamera(v.screen_px, s.cam_current_);
        auto const a = ns_minimap::PickMapPlane(camera, in.pointer.x, in.pointer.y, 0.0f);
        Vec2<float> const moved = in.pointer + in.pointer_delta;
        auto const b = ns_minimap::PickMapPlane(camera, moved.x, moved.y, 0.0f);
        if (a && b) {
            // Shifting the camera by a - b brings map point a under the moved pointer, so the
            // ground seems stuck to the finger. If either ray misses the plane, the camera stays
            // put.
            s.cam_target_.pos_ = s.cam_target_.pos_ + Vec2<float>{a->x - b->x, a->y - b->y};
            s.cam_current_ = s.cam_target_;
        }
    }
}

namespace {

// A zoom keeps the map point that lay under `screen` when it began under it.
void StartAnchor(page_view_t const& v, MinimapState& s, Vec2<float> screen) {
    math::Camera const camera = ns_minimap::MakeMinimapCamera(v.screen_px, s.cam_current_);
    auto const hit = ns_minimap::PickMapPlane(camera, screen.x, screen.y, 0.0f);
    s.anchor_screen_ = screen;
    // A miss falls back to the map's origin. SettleAnchor uses the same fallback, so two misses
    // give no correction.
    s.anchor_map_ = hit ? Vec2<float>{hit->x, hit->y} : Vec2<float>{};
    s.anchor_valid_ = true;
}

// Moves the target camera until the anchored map point is under its screen point again. Each pass
// removes a fifth of the error, so after 50 passes about 0.8^50, or 0.000014, of it is left: 100
// units shrink to roughly 0.0014. The camera is rebuilt in each pass because the position has
// changed.
void SettleAnchor(page_view_t const& v, MinimapState& s) {
    for (int i = 0; i < 50; ++i) {
        math::Camera const camera = ns_minimap::MakeMinimapCamera(v.screen_px, s.cam_target_);
        auto const hit = ns_minimap::PickMapPlane(camera, s.anchor_screen_.x, s.anchor_screen_.y, 0.0f);
        Vec2<float> const at = hit ? Vec2<float>{hit->x, hit->y} : Vec2<float>{};
        s.cam_target_.pos_ = s.cam_target_.pos_ + (s.anchor_map_ - at) * 0.2f;
    }
}

}  // namespace

// Two fingers: the gesture is classified once both have moved; a pinch zooms about the fingers'
// centroid, the ground under it staying under it (spreading the fingers narrows the view).
void TwoFingerGestures(kestel::input_state const& input, page_view_t const& v, MinimapState& s,
                       inputhandled_t const& handled) {
    auto const& touches = input.touches_rel;
    // Any other number of fingers ends the gesture, so the next pair is classified and anchored
    // afresh.
    if (touches.size() != 2) {
        s.gesture_active_ = false;
        s.gesture_parallel_ = false;
        s.anchor_valid_ = false;
        return;
    }
    std::array<Vec2<float>, 2> const now{touches[0].pos, touches[1].pos};
    if (!s.gesture_active_) {
        // When either finger lands, both start points are taken anew, so movement of the first
        // finger before the second arrived doesn't count.
        if (touches[0].phase == einput_phase::began || touches[1].phase == einput_phase::began) {
            s.gesture_start_[0] = now[0];
            s.gesture_start_[1] = now[1];
        } else if (auto const parallel =
                       ClassifyTwoFingerGesture({s.gesture_start_[0], s.gesture_start_[1]}, now)) {
            // The decision holds until the number of fingers changes; a pinch can't turn into a
            // rotation halfway.
            s.gesture_parallel_ = *parallel;
            s.gesture_active_ = true;
        }
    }
    if (!s.gesture_active_ || s.gesture_parallel_ || handled.handled != 0)
        return;
    float const d = math::length(now[1] - now[0]);
    // Each pinch measures from its own start, so a new pinch never jumps by the last one's spread.
    if (!s.anchor_valid_) {
        // The first update of a pinch only records the anchor and the finger distance; zooming
        // begins with the next one.
        StartAnchor(v, s, (now[0] + now[1]) * 0.5f);
        s.pinch_distance_ = d;
        return;
    }
    Vec2<float> const range = MinimapLimits().fov_range;
    // Spreading the fingers from 0.30 to 0.35 changes fov_ by (0.30 - 0.35) x 80 = -4. The new
    // fov_ must be set before SettleAnchor, which corrects the shift it causes.
    s.cam_target_.fov_ = std::clamp(s.cam_target_.fov_ + (s.pinch_distance_ - d) * 80.0f, range.x, range.y);
    s.pinch_distance_ = d;
    SettleAnchor(v, s);
    s.cam_current_ = s.cam_target_;
}

namespace {

// Rescales the length from 0.2..1 to 0..1 and keeps the direction, so motion starts gently instead
// of jumping at the threshold: 0.2 gives 0, 0.6 gives 0.5 and 1 gives 1. The early zero also
// avoids dividing by a length of 0.
Vec2<float> StickDeadZone(Vec2<float> stick) {
    float const m = math::length(stick);
    return m < 0.2f ? Vec2<float>{} : stick * ((m - 0.2f) / (0.8f * m));
}

}  // namespace

// The controller: the left stick pans at the screen's edge, the right stick zooms, the top button
// places or removes the pin under the cursor.
void ControllerCamera(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                      page_view_t const& v, page_input_t const& in, MinimapState& s) {
    if (!in.controller)
        return;
    Vec2<float> const l = StickDeadZone({input.axes[kestel::axis::left_x], input.axes[kestel::axis::left_y]});
    Vec2<float> const r = StickDeadZone({input.axes[kestel::axis::right_x], input.axes[kestel::axis::right_y]});
    // Panning needs both the cursor at an edge and the stick pushed towards that edge.
    float const forward = l.y < 0.0f && in.cursor.y < 0.01f   ? 1.0f
                          : l.y > 0.0f && in.cursor.y > 0.99f ? -1.0f
                                                              : 0.0f;
    float const side = l.x < 0.0f && in.cursor.x < 0.01f   ? 1.0f
                       : l.x > 0.0f && in.cursor.x > 0.99f ? -1.0f
                                                           : 0.0f;
    if (float const m = std::hypot(forward, side); m > 0.0f) {
        // Forward follows the yaw and the left edge lies a quarter turn from it. One edge pans at
        // 1000 map units per second, a corner at about 1414 because m is then the square root of
        // 2.
        float const a = std::atan2(side, forward) + s.cam_target_.yaw_;
        s.cam_target_.pos_ =
            s.cam_target_.pos_ + Vec2<float>{std::cos(a), std::sin(a)} * (m * info.step_ * 1000.0f);
        s.cam_current_ = s.cam_target_;
    }
    // Only a mostly vertical tilt zooms; a mostly horizontal one turns the map in OrbitGestures.
    // No limit is applied here: EaseMinimapCamera clamps fov_ and eases the drawn camera towards
    // it.
    if (r.y != 0.0f && std::abs(r.x) < std::abs(r.y))
        s.cam_target_.fov_ += info.step_ * r.y * 80.0f;
    if (Released(input, kestel::keys::pad_y) && v.here) {
        math::Camera const camera = ns_minimap::MakeMinimapCamera(v.screen_px, s.cam_target_);
        auto const& pin = mutator.session_state_.map_pin_wpos_;
        // 0.0025 is 0.05 squared: a pin within 0.05 of the cursor on screen is removed, otherwise
        // one is placed there, replacing the pin elsewhere.
        if (pin && math::length_sq(ToScreen(camera, v, *pin) - in.cursor) < 0.0025f) {
            mutator.session_state_.map_pin_wpos_.reset();
            mutator.PlayMenuSound(info.time_, "menu_mappin_removed", 1.0f);
        } else if (auto const p = TerrainUnder(info, v, s.cam_target_, in.cursor)) {
            PlacePin(mutator, s, *p, info.time_);
        }
    }
}

void OrbitGestures(SessionInfo const& info, kestel::input_state const& input, page_view_t const& v,
                   MinimapState& s) {
    // With the controller inactive the stick counts as zero, so leftover axis values can't turn
    // the map.
    Vec2<float> const r = kestel::is_controller_active(input)
                              ? StickDeadZone({input.axes[kestel::axis::right_x], input.axes[kestel::axis::right_y]})
                              : Vec2<float>{};
    bool const stick = r.x != 0.0f && std::abs(r.y) < std::abs(r.x);
    bool const fingers = s.gesture_active_ && s.gesture_parallel_;
    // A two-finger turn keeps the pivot it started with, so the centre of rotation doesn't wander
    // as the view changes.
    if ((s.stick_rotating_ && !stick) || !fingers)
        s.orbit_pivot_valid_ = false;
    s.stick_rotating_ = stick;
    if (!stick && !fingers)
        return;
    if (!s.orbit_pivot_valid_) {
        Vec2<float> const centre{0.5f, 0.5f};
        std::optional<Vec3<float>> pivot;
        if (v.here) {
            // The terrain point is in world space, while the pivot and the camera are in map
            // space, hence to_map.
            if (auto const ground = TerrainUnder(info, v, s.cam_current_, centre))
                pivot = v.to_map(*ground);
        }
        // Another mountain, or no terrain under the centre: the map plane, raised into the mountain.
        if (!pivot) {
            math::Camera const camera = ns_minimap::MakeMinimapCamera(v.screen_px, s.cam_current_);
            // A fifth of the mountain's height: bounds 1000 tall raise the pivot by 200.
            float const raise = 0.2f * (v.info->bounds_.max.z - v.info->bounds_.min.z);
            auto const hit = ns_minimap::PickMapPlane(camera, centre.x, centre.y, 0.0f);
            pivot = hit ? Vec3<float>{hit->x, hit->y, hit->z + raise} : Vec3<float>{0.0f, 0.0f, raise};
        }
        s.orbit_pivot_ = *pivot;
        s.orbit_pivot_valid_ = true;
    }
    // Full tilt turns 5 radians per second.
    float angle = stick ? info.step_ * r.x * 5.0f : 0.0f;
    auto const& touches = input.touches_rel;
    // Adds -10 times the fingers' mean horizontal movement: both moving 0.1 to the right give -1
    // radian. A finger that has just landed contributes no movement yet.
    if (fingers && touches.size() == 2 && touches[0].phase != einput_phase::began &&
        touches[1].phase != einput_phase::began)
        angle += -10.0f * 0.5f * ((touches[0].pos.x - touches[0].prev_pos.x) + (touches[1].pos.x - touches[1].prev_pos.x));
    if (angle == 0.0f)
        return;
    minimap_camera_t const turned = OrbitCamera(s.cam_current_, s.orbit_pivot_, angle);
    // Copies just the fields OrbitCamera changes; fov_ keeps the target's value.
    s.cam_target_.pos_ = turned.pos_;
    s.cam_target_.height_ = turned.height_;
    s.cam_target_.radius_ = turned.radius_;
    s.cam_target_.yaw_ = turned.yaw_;
    s.cam_target_.polar_ = turned.polar_;
    s.cam_current_ = s.cam_target_;
}

}  // namespace game::ns_gamemenu::detail
