/*
 * Converts points between world and map space, checks the map camera's configured limits, and
 * turns screen positions into marker rectangles. A marker's path runs from a world point through
 * the function of make_wpos_to_mappos and the camera to a screen fraction, then through MarkerRect
 * or ParticipantMarkerRect into AddMapMarker, which puts quads into the frame's layers. The limits
 * are the one shared state: they are read and checked once, and the one-argument MarkerBaseSize
 * depends on them.
 */
#include "game_src/gamemenu/minimap_projection.h"

#include <cmath>
#include <string>

#include "game_src/frame/frame_layers.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"

namespace game::ns_gamemenu {
namespace {

std::string Pair(math::Vec2<float> v) {
    return std::to_string(v.x) + " " + std::to_string(v.y);
}

// A side of 0 or less counts as one pixel, so the aspect ratios below do not divide by zero.
float ScreenSide(int px) {
    return px > 0 ? static_cast<float>(px) : 1.0f;
}

}  // namespace

wpos_to_mappos_fn make_wpos_to_mappos(std::pair<float, float> const& height_range, float height_mul) {
    return [height_mul, height_range](math::Vec3<float> const& p) {
        (void)height_range;
        return math::Vec3<float>{p.x, p.y, (p.z + kMapHeightLift) * height_mul};
    };
}

// Undoes the two steps in reverse order: with a factor of 0.6 a world height of 50 becomes 36, and
// 36 / 0.6 - 10 gives 50 again.
wpos_to_mappos_fn make_mappos_to_wpos(std::pair<float, float> const& height_range, float height_mul) {
    return [height_mul, height_range](math::Vec3<float> const& m) {
        (void)height_range;
        return math::Vec3<float>{m.x, m.y, m.z / height_mul - kMapHeightLift};
    };
}

minimap_limits_t CheckMinimapLimits(math::Vec2<float> near_far, math::Vec2<float> fov_range) {
    // Written so that a NaN fails every comparison and is refused with the rest.
    if (!std::isfinite(near_far.y) || !(near_far.x > 0.0f) || !(near_far.y > near_far.x))
        throw util::exception("configuration key minimap.near_far must be a near plane above 0 and a far plane "
                                "beyond it, not " + Pair(near_far));
    if (!(fov_range.x > 0.0f) || !(fov_range.y >= fov_range.x) || !(fov_range.y < 180.0f))
        throw util::exception("configuration key minimap.fov_range must be a field of view above 0 and a "
                                "maximum not below it and under 180 degrees, not " + Pair(fov_range));
    return {.near_far = near_far, .fov_range = fov_range};
}

minimap_limits_t const& MinimapLimits() {
    // When the check throws, the static stays uninitialised, so the next call reads the
    // configuration and checks it again.
    static minimap_limits_t const limits = CheckMinimapLimits(misc::live_file::get_vec2("minimap.near_far", {0, 0}),
                                                              misc::live_file::get_vec2("minimap.fov_range", {0, 0}));
    return limits;
}

float MarkerBaseSize(float fov_degrees, math::Vec2<float> fov_range) {
    return math::remap_clamped(fov_degrees, fov_range.x, fov_range.y, 0.09f, 0.05f);
}

float MarkerBaseSize(float fov_degrees) {
    return MarkerBaseSize(fov_degrees, MinimapLimits().fov_range);
}

math::Rect<float> MarkerRect(math::Vec2<float> centre, float height, math::Vec2<int> screen_px) {
    // On a 2000 x 1000 screen a height of 0.1 is 100 pixels, and the width becomes 0.05, also 100
    // pixels.
    float const w = ScreenSide(screen_px.y) / ScreenSide(screen_px.x) * height;
    return {centre.x - w * 0.5f, centre.y - height * 0.5f, centre.x + w * 0.5f, centre.y + height * 0.5f};
}

math::Rect<float> ParticipantMarkerRect(math::Vec2<float> centre, math::Vec2<int> screen_px) {
    // The width is the fixed side here: on 2000 x 1000 it is 60 pixels, so the height becomes
    // 0.06.
    float const h = 0.03f * ScreenSide(screen_px.x) / ScreenSide(screen_px.y);
    return {centre.x - 0.015f, centre.y - h * 0.5f, centre.x + 0.015f, centre.y + h * 0.5f};
}

void AddMapMarker(FrameInfo& frame, std::string_view texture, math::Rect<float> rect, std::uint32_t layer, float alpha,
                  float rotation) {
    float const cx = (rect.x0 + rect.x1) * 0.5f;
    float const cy = (rect.y0 + rect.y1) * 0.5f;
    // Half of 1.1 times the side, measured from the centre, so the shadow sticks out evenly around
    // the marker.
    float const hw = (rect.x1 - rect.x0) * 0.55f;
    float const hh = (rect.y1 - rect.y0) * 0.55f;
    math::Rect<float> const whole{0.0f, 0.0f, 1.0f, 1.0f};
    AddTextureSpriteToLayer(frame, texture, {cx - hw, cy - hh, cx + hw, cy + hh}, {0.0f, 0.0f, 0.0f, alpha * 0.5f}, 1,
                            rotation, whole);
    AddNamedQuadToLayer(frame, texture, rect, layer, alpha, rotation, whole);
}

}  // namespace game::ns_gamemenu
