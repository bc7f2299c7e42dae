// Stages of the scene-info builder that turn rows of ground markers into lines: water outlines,
// ski-mark and piste paths with widths, car lanes, snow-shaper paths, groomed centre lines and
// off-piste runs. Authors drop a marker every few metres; markers of one sub-type that lie together
// form one line.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_common.h"
#include "game_src/scene/scene_info_build_lookup.h"
#include "math_src/polyline.h"
#include "math_src/triangulator.h"
#include "util_src/parallel.h"

namespace game::ns_scene::build {
namespace {

using math::Vec2;
using math::Vec3;
using math::Vec4;
using path4_t = std::vector<Vec4<float>>;

// Linking distances (metres) of the marker rows.
constexpr float kWaterRadius = 20.0f;
constexpr float kGroundPathRadius = 40.0f;
constexpr float kOffPisteRadius = 50.0f;
constexpr float kShaperRadius = 60.0f;
constexpr float kCarLaneRadius = 70.0f;

// The indices where a marker line is cut into downhill pieces: both ends, and every inner index
// where the smoothed height z(i - 1) + z(i + 1) has a strict local maximum or minimum (a crest or a
// hollow). Lines of fewer than five points are never cut.
std::vector<std::size_t> SplitIndices(path4_t const& line) {
    std::size_t const n = line.size();
    auto const s = [&line](std::size_t j) { return line[j - 1].z + line[j + 1].z; };
    std::vector<std::size_t> out{0};
    for (std::size_t i = 2; i + 3 <= n; ++i) {
        float const here = s(i);
        float const before = s(i - 1);
        float const after = s(i + 1);
        if ((here > before && here > after) || (here < before && here < after))
            out.push_back(i);
    }
    out.push_back(n - 1);
    return out;
}

// The downhill paths of one ground-marker sub-type, each point (x, y, z, width).
std::vector<path4_t> GroundPathsOf(std::span<GameItem const* const> items) {
    std::vector<path4_t> paths;
    for (std::vector<Vec3<float>> const& cluster :
         math::cluster_points(detail::PlacedPositions(items), kGroundPathRadius)) {
        path4_t line;
        for (Vec3<float> const& p : math::chain_points(cluster)) {
            GameItem const* item = detail::FindItemAt(items, p);
            line.push_back({p.x, p.y, p.z, item != nullptr ? mean_scale(*item) : 0.0f});
        }
        detail::MergeEqualNeighbours(line);
        if (line.size() < 2)
            continue;
        std::vector<std::size_t> const cuts = SplitIndices(line);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            path4_t piece(line.begin() + static_cast<std::ptrdiff_t>(cuts[k]),
                          line.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1]) + 1);
            if (piece.back().z > piece.front().z)
                std::reverse(piece.begin(), piece.end());
            paths.push_back(std::move(piece));
        }
    }
    return paths;
}

std::vector<Vec3<float>> WithoutWidths(path4_t const& path) {
    std::vector<Vec3<float>> out;
    out.reserve(path.size());
    for (Vec4<float> const& p : path)
        out.push_back({p.x, p.y, p.z});
    return out;
}

// Subdivided once per segment, then smoothed over three points: the rounded form of a marker line.
std::vector<Vec3<float>> RoundedLine(std::span<Vec3<float> const> points) {
    return math::polyline_smooth3(math::polyline_subdivide(points, 1));
}

// The (width, angle) pairs of a shaper path resampled along its Catmull-Rom curve with `samples`
// samples per segment at t = 0, 1/samples, ..., then the last pair; the pairs ride in x and y.
std::vector<Vec3<float>> ResamplePairs(std::vector<Vec3<float>> pairs, int samples) {
    std::size_t const n = pairs.size();
    std::vector<Vec3<float>> const e = math::extend_polyline_ends(pairs);
    std::vector<Vec3<float>> out;
    for (std::size_t k = 1; k < n; ++k) {
        for (int i = 0; i < samples; ++i) {
            float const t = static_cast<float>(i) / static_cast<float>(samples);
            out.push_back(math::catmull_rom_point(e[k - 1], e[k], e[k + 1], e[k + 2], t));
        }
    }
    out.push_back(pairs.back());
    return out;
}

// The left side of the ground direction from a to b: (-dy, dx) normalised, (0, 1) for no direction.
Vec2<float> LeftOf(Vec3<float> const& a, Vec3<float> const& b) {
    Vec2<float> const d{b.x - a.x, b.y - a.y};
    float const len_sq = math::length_sq(d);
    if (len_sq <= math::zero_length_sq)
        return {0.0f, 1.0f};
    return Vec2<float>{-d.y, d.x} * (1.0f / std::sqrt(len_sq));
}

// One car lane beside a road of car-point markers, in driving order.
std::vector<Vec3<float>> CarLane(EditorScene const& scene, std::vector<GameItem const*> const& road) {
    std::size_t const n = road.size();
    std::vector<Vec3<float>> lane;
    lane.reserve(n);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        Vec3<float> const p = road[k]->pos_;
        Vec2<float> const side = LeftOf(p, road[k + 1]->pos_) * (0.4f * mean_scale(*road[k]));
        Vec2<float> const at{p.x + side.x, p.y + side.y};
        lane.push_back({at.x, at.y, TerrainHeight(scene, at)});
    }
    lane.push_back(road.back()->pos_);

    std::reverse(lane.begin(), lane.end());
    detail::MergeEqualNeighbours(lane);
    lane = math::polyline_smooth3(math::polyline_subdivide(lane, 2));
    detail::MergeEqualNeighbours(lane);
    for (Vec3<float>& p : lane)
        p.z = TerrainHeight(scene, {p.x, p.y});
    return lane;
}

struct ground_category_t {
    std::vector<path4_t> ns_scene::SceneInfo::*member;
    std::array<EGameItemSub, 4> subtypes;
    std::size_t count;
};

}  // namespace

WaterTriangles BuildWaterAreas(ItemTables const& tables, SceneInfo& info) {
    for (EGameItemSub const sub :
         {EGameItemSub::Water_Water0, EGameItemSub::Water_Water1, EGameItemSub::Water_Water2,
          EGameItemSub::Water_Water3, EGameItemSub::Water_Water4}) {
        for (std::vector<Vec3<float>>& area :
             math::cluster_points(detail::PlacedPositions(tables.of_subtype(sub)), kWaterRadius))
            info.water_polygons_.push_back(std::move(area));
    }
    std::erase_if(info.water_polygons_, [](std::vector<Vec3<float>> const& area) { return area.size() < 3; });

    std::vector<std::vector<math::Triangle3<float>>> per_area(info.water_polygons_.size());
    util::par_transform(info.water_polygons_.begin(), info.water_polygons_.end(), per_area.begin(),
                        [](std::vector<Vec3<float>> const& area) { return math::triangulate_delau(area); });
    WaterTriangles triangles;
    for (std::vector<math::Triangle3<float>> const& area : per_area) {
        for (math::Triangle3<float> const& t : area)
            triangles.push_back({t.p0, t.p1, t.p2});
    }
    return triangles;
}

void BuildGroundPaths(ItemTables const& tables, SceneInfo& info) {
    using S = EGameItemSub;
    using I = ns_scene::SceneInfo;
    std::array<ground_category_t, 6> const categories{{
        {&I::groomed_paths_,
         {S::Ground_GroomedPist0, S::Ground_GroomedPist1, S::Ground_GroomedPist2, S::Ground_GroomedPist3},
         4},
        {&I::hardpressed_paths_, {S::Ground_HardPressed0, S::Ground_HardPressed1}, 2},
        {&I::skimarks_single_paths_,
         {S::Ground_SkiMarks_Single0, S::Ground_SkiMarks_Single1, S::Ground_SkiMarks_Single2},
         3},
        {&I::footmarks_paths_,
         {S::Ground_FootMarks_Single0, S::Ground_FootMarks_Single1, S::Ground_FootMarks_Single2},
         3},
        {&I::skimarks_few_paths_,
         {S::Ground_SkiMarks_Few0, S::Ground_SkiMarks_Few1, S::Ground_SkiMarks_Few2},
         3},
        {&I::skimarks_many_paths_,
         {S::Ground_SkiMarks_Many0, S::Ground_SkiMarks_Many1, S::Ground_SkiMarks_Many2},
         3},
    }};
    for (ground_category_t const& category : categories) {
        std::vector<path4_t>& member = info.*category.member;
        for (std::size_t k = 0; k < category.count; ++k) {
            std::span<GameItem const* const> const items = tables.of_subtype(category.subtypes[k]);
            if (items.empty())
                continue;
            for (path4_t& path : GroundPathsOf(items))
                member.push_back(std::move(path));
            // The whole member as it now stands: the renderer of all paths takes every sub-type's
            // state, so a member fed by several sub-types lists its earlier paths again.
            info.all_ground_paths_.insert(info.all_ground_paths_.end(), member.begin(), member.end());
        }
    }
}

void BuildCarLanes(ItemTables const& tables, SceneInfo& info) {
    EditorScene const& scene = tables.scene();
    for (EGameItemSub const sub : {EGameItemSub::Train_CarPoint0, EGameItemSub::Train_CarPoint1}) {
        std::span<GameItem const* const> const items = tables.of_subtype(sub);
        for (std::vector<Vec3<float>> const& cluster :
             math::cluster_points(detail::PlacedPositions(items), kCarLaneRadius)) {
            std::vector<Vec3<float>> const chain = math::chain_points(cluster);
            if (chain.size() < 2)
                continue;
            std::vector<GameItem const*> road;
            road.reserve(chain.size());
            for (Vec3<float> const& p : chain)  // the first item of equal positions stands for all
                road.push_back(detail::FindItemAt(items, p));
            info.car_lanes_.push_back(CarLane(scene, road));
        }
    }
}

void BuildShaperPaths(ItemTables const& tables, SceneInfo& info) {
    constexpr int kSamplesPerSegment = 8;
    std::span<GameItem const* const> const items = tables.of_subtype(EGameItemSub::Ground_Shaper0);
    for (std::vector<Vec3<float>> const& cluster :
         math::cluster_points(detail::PlacedPositions(items), kShaperRadius)) {
        if (cluster.size() < 2)
            continue;
        std::vector<Vec3<float>> const chain = math::chain_points(cluster);
        std::vector<Vec3<float>> pairs;  // (mean scale, rot_x_) of each chain point's item
        pairs.reserve(chain.size());
        for (Vec3<float> const& p : chain) {
            GameItem const* item = detail::FindItemAt(items, p);
            pairs.push_back({mean_scale(*item), item->rot_x_, 0.0f});
        }
        std::vector<Vec3<float>> const points =
            math::polyline_subdivide_hermite(chain, kSamplesPerSegment, false);
        std::vector<Vec3<float>> const widths = ResamplePairs(std::move(pairs), kSamplesPerSegment);
        // Both have samples * segments + 1 entries, unless markers sharing a position made the
        // points merge; then the path ends with the shorter list.
        std::size_t const count = std::min(points.size(), widths.size());
        std::vector<ns_sceneinfo_types::ShaperPoint>& path = info.shaper_paths_.emplace_back();
        path.reserve(count);
        for (std::size_t k = 0; k < count; ++k)
            path.push_back({.pos_ = points[k], .width_ = widths[k].x, .angle_ = widths[k].y});
    }
}

void BuildCentreLinesAndOffPistePaths(ItemTables const& tables, SceneInfo& info) {
    for (path4_t const& path : info.groomed_paths_)
        info.groomed_centerlines_.push_back(RoundedLine(WithoutWidths(path)));

    for (EGameItemSub const sub :
         {EGameItemSub::Ground_NonGroomedPist0, EGameItemSub::Ground_NonGroomedPist1,
          EGameItemSub::Ground_NonGroomedPist2, EGameItemSub::Ground_NonGroomedPist3}) {
        std::span<GameItem const* const> const items = tables.of_subtype(sub);
        for (std::vector<std::size_t> const& group :
             detail::ClusterItemsInGroundPlane(items, kOffPisteRadius)) {
            if (group.size() < 2)
                continue;
            std::vector<Vec3<float>> points;
            points.reserve(group.size());
            for (std::size_t const i : group)
                points.push_back(items[i]->placed());
            info.offpiste_paths_.push_back(RoundedLine(math::chain_points(points)));
        }
    }
}

}  // namespace game::ns_scene::build
