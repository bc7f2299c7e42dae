// The scene-info builder's frame: defaults, item tables, the height range on a thread of its own, the
// stages in order, and the members that need no stage of their own (event spots, start positions,
// snowfall threshold, bounds). Also the helpers every stage shares.

#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>
#include <system_error>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_common.h"
#include "game_src/scene/scene_sampling.h"
#include "math_src/bounds.h"
#include "math_src/polyline.h"
#include "util_src/parallel.h"
#include "util_src/string_util.h"

namespace game::ns_scene {
namespace build {
namespace {

using height_range_t = std::pair<float, float>;  // lowest, highest (metres)

// An empty grid gives (0, 0), because minmax_element would return end iterators that must not be
// dereferenced.
height_range_t HeightRange(math::marray<float> const& heights) {
    std::vector<float> const& h = heights.data();
    if (h.empty())
        return {0.0f, 0.0f};
    auto const [lo, hi] = std::minmax_element(h.begin(), h.end());
    return {*lo, *hi};
}

RestartPosition PositionOfItem(GameItem const& item) {
    return {{item.pos_.x, item.pos_.y}, FacingFromRotation(item.rot_z_)};
}

}  // namespace

float TerrainHeight(EditorScene const& scene, math::Vec2<float> pos) {
    return SampleHeight(scene.grids_.heights_, scene.grids_.material_idx_, scene.world_min_, scene.world_max_,
                        pos);
}

// The returned sampler keeps a reference to the scene, which must outlive it. The grid spacing is
// worked out once here: 2000 m over a width of 1000 gives 2 m. A grid without width or height uses
// 1 m, which avoids dividing by zero.
ground_sampler_t MakeGroundSampler(EditorScene const& scene) {
    math::marray_size_t const n = scene.grids_.heights_.size();
    math::Vec2<float> const extent = scene.world_max_ - scene.world_min_;
    float const a = n.width > 0 ? extent.x / static_cast<float>(n.width) : 1.0f;
    float const b = n.height > 0 ? extent.y / static_cast<float>(n.height) : 1.0f;
    return [&scene, a, b](math::Vec2<float> p) {
        math::Vec3<float> const point{p.x, p.y, TerrainHeight(scene, p)};
        math::Vec3<float> const normal = SampleGroundNormal(scene.grids_.heights_, scene.grids_.material_idx_,
                                                            scene.world_min_, scene.world_max_, p.x, p.y, a, b);
        return std::pair{point, normal};
    };
}

std::size_t ground_key_hash_t::operator()(math::Vec2<float> const& p) const noexcept {
    // Adding 0 turns -0 into +0, so keys that compare equal hash equal.
    std::size_t const hx = std::hash<float>{}(p.x + 0.0f);
    std::size_t const hy = std::hash<float>{}(p.y + 0.0f);
    // The shifts apply to hx alone, so swapping x and y generally gives a different hash.
    return hx ^ (hy + 0x9e3779b9 + (hx << 6) + (hx >> 2));
}

// Keys are exact float positions, so a lookup must use the coordinates placed() returned. Of
// several items on one spot the first in the list stays, as try_emplace leaves an existing entry
// alone.
items_by_ground_t ItemsByGround(std::span<GameItem const* const> items) {
    items_by_ground_t map;
    for (GameItem const* item : items) {
        math::Vec3<float> const p = item->placed();
        map.try_emplace({p.x, p.y}, item);
    }
    return map;
}

items_by_ground_t NamedItemsByGround(std::span<GameItem const* const> items) {
    items_by_ground_t map;
    for (GameItem const* item : items) {
        // Skipped before the insertion, so an unnamed item cannot take the spot of a named one
        // that follows it.
        if (item->text_.empty())
            continue;
        math::Vec3<float> const p = item->placed();
        map.try_emplace({p.x, p.y}, item);
    }
    return map;
}

GameItem const* NamedCandidate(items_by_ground_t const& named, std::span<math::Vec3<float> const> points) {
    GameItem const* best = nullptr;
    for (math::Vec3<float> const& p : points) {
        auto const found = named.find({p.x, p.y});
        if (found == named.end())
            continue;
        // The highest named item wins, and on a tie the one met later: heights 10, 30, 30 give the
        // third. Without a match the result stays null.
        if (best == nullptr || found->second->placed().z >= best->placed().z)
            best = found->second;
    }
    return best;
}

std::vector<math::Vec3<float>> ChainOriented(std::span<math::Vec3<float> const> points, EOrientation orientation) {
    std::vector<math::Vec3<float>> chain = math::chain_points(points);
    if (chain.empty())
        return chain;
    // Only the two ends are compared, so heights in between may rise and fall. A downhill chain
    // running from 100 m to 300 m is reversed to start at 300 m; ends of equal height keep the
    // order chain_points gave.
    bool const reverse = orientation == EOrientation::Downhill ? chain.front().z < chain.back().z
                                                               : chain.front().z > chain.back().z;
    if (reverse)
        std::reverse(chain.begin(), chain.end());
    return chain;
}

// Facing is the rotation plus a quarter turn: 0 gives (0, 1) and a rotation of pi / 2 gives (-1,
// 0), up to rounding.
math::Vec2<float> FacingFromRotation(float rot_z) {
    float const c = std::cos(rot_z);
    float const s = std::sin(rot_z);
    float const a = std::atan2(s, c) + std::numbers::pi_v<float> / 2.0f;
    float const l = std::sqrt(c * c + s * s);
    return {l * std::cos(a), l * std::sin(a)};
}

std::string DisplayText(std::string const& name) {
    // The marker is replaced before trimming, so the trim sees line breaks rather than the
    // marker's text at either end.
    return util::trim_whitespace(util::ReplaceAllCopy(name, "_linebreak_", "\n"));
}

void BuildEventSpots(ItemTables const& tables, SceneInfo& info) {
    for (GameItem const* item : tables.of_subtype(EGameItemSub::Various_EventSpot0)) {
        math::Vec3<float> const p = item->placed();
        // The same quarter turn as in FacingFromRotation, stored as an angle;
        // FindNearestListedPoint takes its cosine and sine as the facing direction.
        info.event_spots_.push_back({p.x, p.y, p.z, item->rot_z_ + std::numbers::pi_v<float> / 2.0f});
    }
}

void BuildStartPositions(ItemTables const& tables, SceneInfo& info) {
    auto const starts = tables.of_subtype(EGameItemSub::Various_StartPosition);
    if (!starts.empty()) {
        // With several start items the last in item order counts.
        info.start_position_ = PositionOfItem(*starts.back());
    } else {
        EditorScene const& scene = tables.scene();
        // Middle of the world in x, 2% in from its low y edge: a world from (0, 0) to (1000, 2000)
        // starts the player at (500, 40).
        info.start_position_ = {{(scene.world_min_.x + scene.world_max_.x) / 2.0f,
                                 scene.world_min_.y + 0.02f * (scene.world_max_.y - scene.world_min_.y)},
                                {0.0f, 1.0f}};
    }
    for (GameItem const* item : tables.of_subtype(EGameItemSub::Various_StartPosition_RetailDemoMode))
        info.retail_start_positions_.push_back(PositionOfItem(*item));
}

}  // namespace build

// Stages that start threads (the height range here, the parallel loops of the water and ski-pass
// stages) report a thread that could not be started as std::system_error; the construction ends with
// it, and the partly built members go with the object.
SceneInfo::SceneInfo(EditorScene const& scene) : SceneInfo() {
    using namespace build;
    ItemTables const tables(scene);

    std::future<std::pair<float, float>> height_range;
    try {
        // The scan reads the height grid by reference while the stages run, and returns its result
        // instead of writing to this object, so it shares no member with them.
        height_range = util::par_async([&heights = scene.grids_.heights_] { return HeightRange(heights); });
    } catch (std::system_error const& e) {
        throw std::system_error(e.code(), "thread constructor failed");
    }

    try {
        BuildJumps(tables, *this);
        BuildEventSpots(tables, *this);
        BuildStartPositions(tables, *this);
        // Must precede the ski-pass stage, which needs these triangles; they are dropped at the
        // end of the block.
        WaterTriangles const water = BuildWaterAreas(tables, *this);
        BuildSkipasses(tables, *this, water);
        BuildGroundPaths(tables, *this);
        BuildStarGroups(tables, *this);
        BuildTrees(tables, *this);
        BuildTutorialTriggers(tables, *this);
        BuildLiftsAndPowerLines(tables, *this);
        BuildHalfpipes(tables, *this);
        BuildAvalanches(tables, *this);
        BuildLampPostsChimneysAndLights(tables, *this);
        BuildRollingTriggerZones(tables, *this);
        BuildCarLanes(tables, *this);
        BuildHousePositions(tables, *this);
        BuildInventorySpots(tables, *this);
        BuildChallenges(tables, *this);
        BuildInfoTexts(tables, *this);
        BuildTopdownCameraZones(tables, *this);
        BuildShaperPaths(tables, *this);
        BuildCentreLinesAndOffPistePaths(tables, *this);
        BuildCableGrid(tables, *this);
    } catch (std::system_error const& e) {
        // This code is the one the standard gives for a thread that could not be started. Other
        // system errors go on unchanged.
        if (e.code() == std::errc::resource_unavailable_try_again)
            throw std::system_error(e.code(), "thread constructor failed");
        throw;
    }

    auto const threshold = tables.of_subtype(EGameItemSub::Various_SnowFallThreshold);
    // Here the first item counts, and without one the threshold stays empty.
    if (!threshold.empty())
        snowfall_threshold_z_ = threshold.front()->placed().z;

    // Waits for the scan to finish; a future's result can be taken only once.
    auto const [lowest, highest] = height_range.get();
    // The z range comes from the height grid alone, so items standing above the ground do not
    // widen the box.
    bounds_ = math::box_from_min_max({scene.world_min_.x, scene.world_min_.y, lowest},
                                     {scene.world_max_.x, scene.world_max_.y, highest});
}

}  // namespace game::ns_scene
