#pragma once
// What the piste map's update and drawing share: the icon textures of lifts and challenges, filling a
// closed outline, drawing long line strips through the line program's uniform arrays, the map camera
// made from its record, picking screen points on a horizontal plane or on the terrain, and framing a
// set of points by the field of view.
//
//   Camera const camera = game::ns_minimap::MakeMinimapCamera(screen_px, state.cam_current_);
//   if (auto const p = game::ns_minimap::PickMapPlane(camera, 0.5f, 0.5f, 0.0f)) ...
//
// Positions are in map space (world space passed through the page's wpos_to_mappos_) unless called
// world positions; screen points are fractions, x from the left, y from the top. Everything is a pure
// function of its arguments (any thread) except DrawLineStripBatched (GL thread: it keeps one
// reusable colour buffer).

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/gamemenu/minimap_projection.h"
#include "game_src/gamemenu/minimap_state.h"
#include "game_src/scene/entity_subtypes.h"
#include "math_src/camera.h"
#include "math_src/vec.h"

namespace gl {
class ShaderUse;
}

namespace game {
struct ChallengeInfo;
namespace ns_scene {
struct SceneInfo;
}
}  // namespace game

namespace game::ns_minimap {

// "minimap_icon_lift_cablecar", "_egg", "_knapp", "_sitt", or "minimap_icon_lift_ankar" for every
// other sub-type.
std::string_view GetLiftIconName(EGameItemSub lift);
// From the challenge's trial flag, its id (sub-type of its poles, 351..354 the top-to-bottom trials)
// and its kind.
std::string_view GetChallengeIconName(ChallengeInfo const& challenge);

using triangle_verts_t = boost::container::small_vector<math::Vec3<float>, 20>;
// The closed outline as a fan around its centroid (the mean of its points): for each point i, point
// i, point i + 1 (point 0 after the last) and the centroid. At least two points ("strip.size() > 1").
triangle_verts_t strip_to_triangle_verts(std::span<math::Vec3<float> const> strip);

// The line program takes a strip in draws of at most this many points.
inline constexpr std::size_t kLineStripBatch = 118;
// One draw of a long strip: points first .. first + count - 1.
struct line_batch_t {
    std::size_t first = 0;
    std::size_t count = 0;
    friend bool operator==(line_batch_t const&, line_batch_t const&) = default;
};
// The draws of a strip of `points` points: each draw after the first starts at the last point of the
// one before, so the strip has no gap, and no draw holds more than kLineStripBatch points (the
// program's arrays hold no more). One point gives one one-point draw; none gives no draw.
std::vector<line_batch_t> LineStripBatches(std::size_t points);
// Draws the points as one GL line strip of one colour with the line program in use (its position
// and colour arrays), batch by batch. GL thread.
void DrawLineStripBatched(gl::ShaderUse& use, math::Vec3<float> const* begin, math::Vec3<float> const* end,
                          math::Vec4<float> const& colour);

// The unit direction of the view: (sin polar cos yaw, sin polar sin yaw, cos polar).
math::Vec3<float> MinimapViewDirection(float yaw, float polar);
// The GL camera of the record: eye (pos_, height_), looking radius_ along the view direction, up the
// unit vector of the same heading tilted a quarter turn up, perspective with fov_ and near_far_ at the
// screen's aspect (a zero size counts as 1).
math::Camera MakeMinimapCamera(math::Vec2<int> screen_px, ns_gamemenu::minimap_camera_t const& record);

// The near and far points of the ray through a screen point; none when the camera has no inverse.
std::optional<math::Line3<float>> CameraPickSegment(math::Camera const& camera, float screen_x, float screen_y);
// Where the screen point's ray, its pick segment lengthened eight-fold about its midpoint, meets the
// plane z = plane_z: (x, y, plane_z), or none when it is parallel to the plane or misses it.
std::optional<math::Vec3<float>> PickMapPlane(math::Camera const& camera, float screen_x, float screen_y, float plane_z);

// The terrain the picker samples: heights (metres) at world points, clamped to the world rectangle.
struct terrain_sampler_t {
    std::function<float(math::Vec2<float>)> height_at;
    math::Vec2<float> world_min;
    math::Vec2<float> world_max;
};
// The world point of the terrain shown under the screen point, by a coarse and a fine grid search
// around where the ray meets the lowest, middle and highest terrain height of the scene info's
// bounds; none when the ray meets none of the three planes.
std::optional<math::Vec3<float>> PickTerrainPoint(terrain_sampler_t const& terrain, ns_scene::SceneInfo const& info,
                                                  math::Camera const& camera, ns_gamemenu::wpos_to_mappos_fn const& to_map,
                                                  math::Vec2<float> screen);

// The record moved so that it looks at the centre of the points from its own height and angles, with
// the smallest of 60 fields of view over `fov_range` that shows every point within 0.05 .. 0.95 of the
// screen (the range's maximum when none does). `world_points` must not be empty ("!wpoints.empty()").
ns_gamemenu::minimap_camera_t zoom_to_points_by_fov(math::Vec2<int> screen_px,
                                                   ns_gamemenu::minimap_camera_t const& record,
                                                   math::Vec2<float> fov_range,
                                                   std::span<math::Vec3<float> const> world_points,
                                                   ns_gamemenu::wpos_to_mappos_fn const& to_map);

}  // namespace game::ns_minimap
