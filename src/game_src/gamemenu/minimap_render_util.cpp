/*
 * Turns a map camera record into a GL camera and uses that camera both ways: a screen point goes
 * back to a ray, and a world point goes forward to a screen fraction. PickTerrainPoint joins the
 * two: rays meeting horizontal planes give starting centres, then grids of terrain points are
 * projected and compared with the screen point. zoom_to_points_by_fov also goes forward, testing
 * one trial camera after another. The icon lookups, the outline fan and the batched line drawing
 * stand apart from the camera. The one state kept between calls is the colour buffer of
 * DrawLineStripBatched.
 */
#include "game_src/gamemenu/minimap_render_util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "game_src/scene/scene_info.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_use.h"
#include "math_src/segment.h"
#include "util_src/exception.h"

namespace game::ns_minimap {
namespace {

using math::Vec2;
using math::Vec3;

constexpr std::uint64_t kLinePositions = gl::name_hash("uVertices");
constexpr std::uint64_t kLineColours = gl::name_hash("uColors");

// Pick and frame tests keep a screen point inside this band.
constexpr float kFrameLow = 0.05f;
constexpr float kFrameHigh = 0.95f;
// Both ends of the range are tried, so 60 steps leave 59 gaps.
constexpr int kFovSteps = 60;

// A zero or negative side counts as 1, so the aspect ratio made from two sides has no zero
// divisor.
float ScreenSide(int px) {
    return px > 0 ? static_cast<float>(px) : 1.0f;
}

// The point `m` (rows) maps (x, y, z, 1) to, divided by w; none when w is 0.
std::optional<Vec3<float>> Transform(math::Mat4 const& m, Vec3<float> const& p) {
    auto const& e = m.m;
    float const x = e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3];
    float const y = e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7];
    float const z = e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11];
    float const w = e[12] * p.x + e[13] * p.y + e[14] * p.z + e[15];
    if (w == 0.0f)
        return std::nullopt;
    return Vec3<float>{x / w, y / w, z / w};
}

// Measured in screen fractions rather than pixels, after the world point has gone through to_map.
// The square is enough because the results are only compared with each other.
float ScreenDistanceSq(math::Camera const& camera, ns_gamemenu::wpos_to_mappos_fn const& to_map, Vec3<float> const& world,
                       Vec2<float> screen) {
    Vec2<float> const s = camera.WorldToScreen(to_map(world));
    float const dx = s.x - screen.x;
    float const dy = s.y - screen.y;
    return dx * dx + dy * dy;
}

struct best_t {
    Vec3<float> world;
    // Infinity means that no candidate has been taken yet; PickTerrainPoint tests for it after the
    // coarse searches.
    float distance_sq = std::numeric_limits<float>::infinity();
};

// A 30 x 30 grid of world points from centre - half to centre + half on both axes, clamped to the
// terrain's rectangle, each at its terrain height; the first closest on the screen wins.
void SearchGrid(terrain_sampler_t const& terrain, math::Camera const& camera, ns_gamemenu::wpos_to_mappos_fn const& to_map,
                Vec2<float> screen, Vec2<float> centre, float half, best_t& best) {
    constexpr int kCells = 30;
    // Thirty points span 29 gaps: a half of 1600 gives steps of about 110, a half of 160 steps of
    // about 11.
    float const step = 2.0f * half / static_cast<float>(kCells - 1);
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            // Near the border several grid points clamp to the same place. The repeats cost time
            // but change nothing, since an equal distance does not replace the best.
            Vec2<float> const p{std::clamp(centre.x - half + step * static_cast<float>(i), terrain.world_min.x,
                                           terrain.world_max.x),
                                std::clamp(centre.y - half + step * static_cast<float>(j), terrain.world_min.y,
                                           terrain.world_max.y)};
            Vec3<float> const world{p.x, p.y, terrain.height_at(p)};
            float const d = ScreenDistanceSq(camera, to_map, world, screen);
            // The best is carried over from earlier calls, so a further search can improve the
            // result but not worsen it. A NaN distance fails this test and is passed over.
            if (d < best.distance_sq)
                best = {.world = world, .distance_sq = d};
        }
    }
}

// The limits themselves count as inside. A NaN coordinate fails the comparisons and so counts as
// outside.
bool InFrame(Vec2<float> s) {
    return s.x >= kFrameLow && s.x <= kFrameHigh && s.y >= kFrameLow && s.y <= kFrameHigh;
}

}  // namespace

std::string_view GetLiftIconName(EGameItemSub lift) {
    using enum EGameItemSub;
    switch (lift) {
        case Lift_CableCar0:
        case Lift_CableCar1:
        case Lift_CableCar2:
        case Lift_CableCar3:
        case Lift_CableCar4:
        case Lift_Luftballong0:
        case Lift_Luftballong1:
        case Lift_Transport0:
            return "minimap_icon_lift_cablecar";
        case Lift_Egg0:
        case Lift_Egg1:
        case Lift_Egg2:
            return "minimap_icon_lift_egg";
        case Lift_Knapp0:
        case Lift_Knapp1:
            return "minimap_icon_lift_knapp";
        case Lift_Sitt0:
        case Lift_Sitt1:
        case Lift_Sitt2:
        case Lift_Sitt3:
            return "minimap_icon_lift_sitt";
        default:
            return "minimap_icon_lift_ankar";
    }
}

// The trial flag is looked at first, and the id matters only for trials. With id 352 and kind 4, a
// trial gets the top-to-bottom icon and a non-trial the distance icon; a trial with id 10 and kind
// 4 falls through to the gate time icon.
std::string_view GetChallengeIconName(ChallengeInfo const& challenge) {
    std::int32_t const id = challenge.subtype_;
    int const kind = challenge.kind_;
    if (challenge.is_trial_ != 0) {
        if (id >= 351 && id <= 354)
            return "challenge_toptobottom_trial";
        if (kind == 1 || kind == 2 || kind == 3 || kind == 5)
            return "challenge_trial";
        return "challenge_gatetime";
    }
    switch (kind) {
        case 2:
            return "challenge_timetrick";
        case 3:
            return "challenge_gatetrick";
        case 4:
            return "challenge_distance";
        case 6:
            return "challenge_drop";
        default:
            return "challenge_gatetime";
    }
}

triangle_verts_t strip_to_triangle_verts(std::span<Vec3<float> const> strip) {
    // An empty strip would make the centroid's division below a division by zero.
    KESTEL_ASSERT(strip.size() > 1);
    Vec3<float> sum{};
    for (Vec3<float> const& p : strip)
        sum = sum + p;
    Vec3<float> const centroid = sum * (1.0f / static_cast<float>(strip.size()));
    triangle_verts_t verts;
    // Three vertices per point: up to 6 points (18 vertices) fit the 20 inline places of
    // triangle_verts_t, and 7 points (21) need the heap.
    verts.reserve(strip.size() * 3);
    for (std::size_t i = 0; i < strip.size(); ++i) {
        verts.push_back(strip[i]);
        // The modulo closes the outline: with 4 points, the last triangle joins point 3 to point
        // 0.
        verts.push_back(strip[(i + 1) % strip.size()]);
        verts.push_back(centroid);
    }
    return verts;
}

// Full draws advance by 117 points, not 118, because of the shared point. For 300 points the draws
// are 0..117, 117..234 and 234..299, with counts 118, 118 and 66. For 119 points the second draw
// holds points 117 and 118, so a continued strip does not end in a one-point draw.
std::vector<line_batch_t> LineStripBatches(std::size_t points) {
    std::vector<line_batch_t> batches;
    if (points == 0)
        return batches;
    std::size_t first = 0;
    for (;;) {
        std::size_t const count = std::min(kLineStripBatch, points - first);
        batches.push_back({.first = first, .count = count});
        if (first + count >= points)
            return batches;
        first += count - 1;  // the next draw repeats this one's last point
    }
}

void DrawLineStripBatched(gl::ShaderUse& use, Vec3<float> const* begin, Vec3<float> const* end,
                          math::Vec4<float> const& colour) {
    // One colour per point; kept for the process so drawing allocates only when a longer strip comes.
    static std::vector<math::Vec4<float>> colours;
    std::size_t const n = static_cast<std::size_t>(end - begin);
    if (colours.size() < kLineStripBatch)
        colours.resize(kLineStripBatch);
    // The first draw is the longest, so its count is all that needs the new colour. Older colours
    // may remain behind it, but they are not passed on.
    std::fill_n(colours.begin(), std::min(n, kLineStripBatch), colour);
    for (line_batch_t const& b : LineStripBatches(n)) {
        auto const count = static_cast<GLsizei>(b.count);
        use.SetVec3ArrayByHash(kLinePositions, count, begin + b.first);
        use.SetVec4ArrayByHash(kLineColours, count, colours.data());
        // Starts at vertex 0 because the batch's offset was already applied to the pointer given
        // to the position array.
        gl::DrawArrays(GL_LINE_STRIP, 0, count, false);
    }
}

// The polar angle is measured from the +z axis: 0 looks straight up, a quarter turn is level and a
// half turn looks straight down.
Vec3<float> MinimapViewDirection(float yaw, float polar) {
    return {std::sin(polar) * std::cos(yaw), std::sin(polar) * std::sin(yaw), std::cos(polar)};
}

math::Camera MakeMinimapCamera(Vec2<int> screen_px, ns_gamemenu::minimap_camera_t const& record) {
    Vec3<float> const eye{record.pos_.x, record.pos_.y, record.height_};
    Vec3<float> const target = eye + MinimapViewDirection(record.yaw_, record.polar_) * record.radius_;
    // Taking a quarter turn off the polar angle keeps up perpendicular to the view even when
    // looking straight down: polar pi gives the level vector (cos yaw, sin yaw, 0), where a fixed
    // +z would be parallel to the view.
    Vec3<float> const up = MinimapViewDirection(record.yaw_, record.polar_ - std::numbers::pi_v<float> * 0.5f);
    math::Camera camera;
    camera.SetPerspective({ScreenSide(screen_px.x), ScreenSide(screen_px.y)}, record.near_far_, eye, target, up,
                          record.fov_);
    return camera;
}

std::optional<math::Line3<float>> CameraPickSegment(math::Camera const& camera, float screen_x, float screen_y) {
    // Screen fractions become GL clip coordinates, with y flipped because fractions count from the
    // top: (0, 0) becomes (-1, 1) and (0.5, 0.5) becomes (0, 0). Depths -1 and 1 are the near and
    // far planes.
    float const nx = 2.0f * screen_x - 1.0f;
    float const ny = 1.0f - 2.0f * screen_y;
    auto const near_point = Transform(camera.inverse_view_projection, {nx, ny, -1.0f});
    auto const far_point = Transform(camera.inverse_view_projection, {nx, ny, 1.0f});
    if (!near_point || !far_point)
        return std::nullopt;
    return math::Line3<float>{.start = *near_point, .end = *far_point};
}

std::optional<Vec3<float>> PickMapPlane(math::Camera const& camera, float screen_x, float screen_y, float plane_z) {
    auto const segment = CameraPickSegment(camera, screen_x, screen_y);
    if (!segment)
        return std::nullopt;
    // The lengthening reaches 3.5 original lengths past either end, so a plane outside the near
    // and far range can still be met.
    math::Line3<float> const s = math::segment_set_length3(*segment, 8.0f * math::length(segment->end - segment->start));
    float const dz = s.end.z - s.start.z;
    if (dz == 0.0f)
        return std::nullopt;
    float const t = (plane_z - s.start.z) / dz;
    // Written as a negated range so that a NaN is rejected along with values off the segment.
    if (!(t >= 0.0f && t <= 1.0f))
        return std::nullopt;
    Vec3<float> const hit = s.start + (s.end - s.start) * t;
    // Returns plane_z itself, free of the rounding in the interpolated z.
    return Vec3<float>{hit.x, hit.y, plane_z};
}

std::optional<Vec3<float>> PickTerrainPoint(terrain_sampler_t const& terrain, ns_scene::SceneInfo const& info,
                                            math::Camera const& camera, ns_gamemenu::wpos_to_mappos_fn const& to_map,
                                            Vec2<float> screen) {
    float const low = info.bounds_.min.z;
    float const high = info.bounds_.max.z;
    best_t best;
    // For bounds from 200 to 1000 the planes lie at 200, 600 and 1000. A plane the ray misses is
    // skipped, and the three searches share one best.
    for (float const h : {low, (low + high) * 0.5f, high}) {
        auto const hit = PickMapPlane(camera, screen.x, screen.y, h);
        if (hit)
            SearchGrid(terrain, camera, to_map, screen, {hit->x, hit->y}, 1600.0f, best);
    }
    if (!std::isfinite(best.distance_sq))
        return std::nullopt;
    // The fine grid reaches 160 each way, more than the coarse step of about 110, so it covers the
    // gaps around the coarse winner. The centre is copied before the call, so updating best does
    // not shift the grid during the search.
    SearchGrid(terrain, camera, to_map, screen, {best.world.x, best.world.y}, 160.0f, best);
    return best.world;
}

ns_gamemenu::minimap_camera_t zoom_to_points_by_fov(Vec2<int> screen_px, ns_gamemenu::minimap_camera_t const& record,
                                                   Vec2<float> fov_range, std::span<Vec3<float> const> world_points,
                                                   ns_gamemenu::wpos_to_mappos_fn const& to_map) {
    KESTEL_ASSERT_MSG(!world_points.empty(), "!wpoints.empty()");
    // Starting from the first point is why the list must not be empty.
    Vec2<float> lo{world_points[0].x, world_points[0].y};
    Vec2<float> hi = lo;
    for (Vec3<float> const& p : world_points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // The middle of the bounding rectangle, not the mean, so a cluster of points does not pull the
    // view to its side.
    Vec2<float> pos{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
    // Walk back from the centre against the view until the eye is as high as the record's. A view
    // that does not look down never gets there: the eye then stays above the centre.
    float const rise = -10.0f * record.radius_ * std::cos(record.polar_);
    Vec2<float> const across = Vec2<float>{std::cos(record.yaw_), std::sin(record.yaw_)} *
                               (-10.0f * record.radius_ * std::sin(record.polar_));
    // The loop ends only because rise is positive. One step goes back ten radii: with radius 10
    // and polar 3/4 pi it rises about 70.7, so a height of 200 takes three steps, and the eye
    // lands about 212 behind the centre. The climb is counted from z = 0, whatever the heights of
    // the points.
    if (record.height_ > 0.0f && rise > 0.0f)
        for (float height = 0.0f; height < record.height_; height += rise)
            pos = pos + across;

    ns_gamemenu::minimap_camera_t framed = record;
    framed.pos_ = pos;
    for (int i = 0; i < kFovSteps; ++i) {
        // Runs from fov_range.x to fov_range.y, so the first fit is the smallest only if x is not
        // above y. A range of 10 to 69 is tried in steps of 1.
        framed.fov_ = fov_range.x + (fov_range.y - fov_range.x) / static_cast<float>(kFovSteps - 1) * static_cast<float>(i);
        math::Camera const camera = MakeMinimapCamera(screen_px, framed);
        bool const fits = std::all_of(world_points.begin(), world_points.end(), [&](Vec3<float> const& p) {
            return InFrame(camera.WorldToScreen(to_map(p)));
        });
        if (fits)
            return framed;
    }
    // Set from the range directly, so the fallback is the exact maximum and not the rounded value
    // of the last step.
    framed.fov_ = fov_range.y;
    return framed;
}

}  // namespace game::ns_minimap
