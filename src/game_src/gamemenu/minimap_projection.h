#pragma once
// The piste map's own space and how markers are placed on the screen through the map camera.
//
// Map space: x and y are the world's, z is the world height lifted by 10 and scaled by the page's
// height factor, z_map = (z_world + 10) * height_mul; the terrain shader gets the same factor, so the
// terrain and everything drawn over it stay in one space. Markers go world -> map space ->
// Camera::WorldToScreen -> a rectangle square in pixels.
//
//   auto const to_map = game::ns_gamemenu::make_wpos_to_mappos({min_z, max_z}, 0.6f);
//   math::Rect<float> const r = game::ns_gamemenu::MarkerRect(camera.WorldToScreen(to_map(p)),
//                                                             MarkerBaseSize(fov), screen_px);
//
// The map camera's limits come from the configuration ("minimap.near_far", "minimap.fov_range"),
// read and checked once per process; a degenerate pair is refused there, not divided by later.
// Any thread.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "math_src/vec.h"

namespace game {
struct FrameInfo;
}

namespace game::ns_gamemenu {

using wpos_to_mappos_fn = std::function<math::Vec3<float>(math::Vec3<float> const&)>;

// The world height that lands at map height 0.
inline constexpr float kMapHeightLift = 10.0f;

// p -> (p.x, p.y, (p.z + 10) * height_mul). `height_range` (the mountain's lowest and highest terrain
// height) is carried along but takes no part.
wpos_to_mappos_fn make_wpos_to_mappos(std::pair<float, float> const& height_range, float height_mul);
// The inverse: m -> (m.x, m.y, m.z / height_mul - 10). `height_mul` must not be 0 (the page's factor
// is 1.0 or 0.6).
wpos_to_mappos_fn make_mappos_to_wpos(std::pair<float, float> const& height_range, float height_mul);

// The map camera's near and far planes and the range its field of view is kept in (degrees).
struct minimap_limits_t {
    math::Vec2<float> near_far;   // 0 < near < far
    math::Vec2<float> fov_range;  // 0 < minimum <= maximum < 180
};

// The pair itself when it gives a sound projection; else throws util::exception naming the key
// and the values (near not below far, a near plane at or behind the eye, a zero or negative field
// of view, a range above 180 degrees or running backwards, a value that is not finite).
minimap_limits_t CheckMinimapLimits(math::Vec2<float> near_far, math::Vec2<float> fov_range);
// "minimap.near_far" and "minimap.fov_range" of the configuration (default (0, 0) each, which is
// refused), read and checked on the first call; a refused pair throws to every caller.
minimap_limits_t const& MinimapLimits();

// The base marker size, a fraction of the screen height, for the map camera's field of view
// (degrees): 0.09 at the range's minimum down to 0.05 at its maximum, clamped, so zooming in makes
// markers bigger.
float MarkerBaseSize(float fov_degrees, math::Vec2<float> fov_range);
float MarkerBaseSize(float fov_degrees);  // with MinimapLimits().fov_range

// The rectangle {x0, y0, x1, y1} (screen fractions) of a marker `height` of the screen height high,
// centred on `centre`, and square in pixels. A screen size of 0 counts as 1.
math::Rect<float> MarkerRect(math::Vec2<float> centre, float height, math::Vec2<int> screen_px);
// A participant's marker: 0.03 of the screen width square in pixels whatever the zoom.
math::Rect<float> ParticipantMarkerRect(math::Vec2<float> centre, math::Vec2<int> screen_px);

// A map marker as a textured quad of alpha `alpha` on `layer`, with its shadow first on layer 1: the
// same texture and rotation, 1.1 times as large about the same centre, black at half the alpha.
void AddMapMarker(FrameInfo& frame, std::string_view texture, math::Rect<float> rect, std::uint32_t layer, float alpha,
                  float rotation);

}  // namespace game::ns_gamemenu
