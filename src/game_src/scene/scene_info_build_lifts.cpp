// Lifts and power lines from their pole items, the top-down camera zones around lift bottom
// stations, and the grid of lift cables.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "game_src/session/random_sequences.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/lift_geometry.h"
#include "game_src/scene/scene_info_build.h"
#include "game_src/scene/scene_info_build_common.h"
#include "math_src/polyline.h"
#include "util_src/object_id.h"
#include "util_src/string_util.h"

namespace game::ns_scene::build {
namespace {

using V3 = math::Vec3<float>;

// Decides which list a finished lift joins. The camera zones and the cable grid read only lifts_,
// so a subtype accepted here gets neither.
bool IsPowerLine(EGameItemSub subtype) {
    return subtype == EGameItemSub::Lift_ElLedning0 || subtype == EGameItemSub::Lift_ElLedning1;
}

// -0.0f equals 0.0f but has a different bit pattern, so zero is handled apart to give both the
// same hash. The additions wrap in unsigned arithmetic.
std::uint32_t CoordinateHash(float v) {
    return v == 0.0f ? 0x9E3779B9u : std::bit_cast<std::uint32_t>(v) + 0x9E3779B9u;
}

// How far a pole leans from the ground normal towards the vertical, in [0.25, 0.75): picked from
// the random table by the pole's ground position, so every load gives the same lean.
float UprightFraction(float x, float y) {
    std::uint32_t const a = CoordinateHash(x);
    // The mix is not symmetric, so poles at (x, y) and (y, x) generally get different hashes.
    std::uint32_t const h = a ^ ((a >> 2) + (a << 6) + CoordinateHash(y));
    // The low 16 bits choose the table entry; an entry of 0.5 gives a fraction of 0.5.
    return RandomFloatAt(h & 0xFFFFu) * 0.5f + 0.25f;
}

// Returns one vector per pole in the same order, so index i belongs to poles[i].
std::vector<V3> UpVectors(std::vector<V3> const& poles, ground_sampler_t const& ground) {
    V3 const up{0.0f, 0.0f, 1.0f};
    std::vector<V3> ups;
    for (V3 const& p : poles) {
        V3 const n = ground({p.x, p.y}).second;
        // Fraction 0 would keep the normal and 1 would give the vertical. With normal (0.6, 0,
        // 0.8) and fraction 0.5, v is (0.3, 0, 0.9), about (0.316, 0, 0.949) once normalised.
        V3 const v = n + (up - n) * UprightFraction(p.x, p.y);
        ups.push_back(v / math::length(v));
    }
    if (!ups.empty()) {
        // The stations stand nearly upright.
        ups.front() = ups.front() + (up - ups.front()) * 0.95f;
        // Only 5% of the sideways part remains, so 0.316 becomes about 0.016. This blend comes
        // after normalising, so an end vector can be slightly shorter than 1.
        ups.back() = ups.back() + (up - ups.back()) * 0.95f;
    }
    return ups;
}

ns_sceneinfo_types::LiftInfo MakeLift(EGameItemSub subtype, std::vector<V3> cluster, items_by_ground_t const& named,
                                      ground_sampler_t const& ground) {
    // A lone pole still has to yield a line, so two rising points are added: (10, 10, 5) is
    // followed by (12, 12, 7) and (14, 14, 9).
    if (cluster.size() == 1) {
        V3 const p = cluster.front();
        cluster.push_back(p + V3{2, 2, 2});
        cluster.push_back(p + V3{4, 4, 4});
    }
    ns_sceneinfo_types::LiftInfo lift;
    // Set first, because the smoothing, the up vectors and the name lookup below all work from
    // this ordered line.
    lift.linear_curve_ = ChainOriented(cluster, EOrientation::Uphill);
    std::vector<V3> const once = math::polyline_smooth3(lift.linear_curve_);
    lift.smooth_curve_ = math::polyline_smooth3(math::polyline_subdivide(once, 1));
    // These match the points of linear_curve_, not those of smooth_curve_.
    lift.up_vectors_ = UpVectors(lift.linear_curve_, ground);

    GameItem const* const name_item = NamedCandidate(named, lift.linear_curve_);
    // An object id is drawn only when no name item is found, which keeps unnamed lifts apart from
    // each other.
    std::string const name = util::capitalize_words(
        name_item != nullptr ? name_item->text_ : "unnamed_lift_" + std::to_string(util::next_object_id()));
    lift.required_skipasses_ = name_item != nullptr ? name_item->ints_[0] : 0;
    lift.subtype_ = static_cast<std::int32_t>(subtype);
    lift.name_u32_ = util::to_u32string(name);
    lift.name_ = name;
    lift.text_ = DisplayText(name);
    return lift;
}

// The cable polylines of a lift as the lift renderer lays them out: the moving loop's parts, then
// those of every fixed loop. The strips the builder makes for drawing are not needed here.
std::vector<std::vector<V3>> LiftCablePolylines(ns_sceneinfo_types::LiftInfo const& lift,
                                                ground_sampler_t const& ground) {
    std::vector<std::vector<V3>> polylines;
    if (lift.linear_curve_.empty())
        return polylines;
    ns_liftutil::cable_vertex_buffer_t strips;
    // The call needs a strip buffer to write to; it is dropped on return, and the points are moved
    // out of the local data.
    ns_liftutil::LiftEntityData data = ns_liftutil::MakeLiftEntityData(lift, ground, strips);
    for (ns_liftutil::LiftCablePart& part : data.moving_cable)
        polylines.push_back(std::move(part.points));
    for (ns_liftutil::LiftCablePart& part : data.fixed_cables)
        polylines.push_back(std::move(part.points));
    return polylines;
}

// round(v) (halves away from zero) divided by the cell size, truncated; cell size 0 gives 0. Values
// beyond the 32-bit range land in the outermost cell.
std::int32_t CableCell(float v, std::int32_t cell) {
    // Guards the division below against zero, and the integer conversion against NaN, which
    // clamping would let through.
    if (cell == 0 || std::isnan(v))
        return 0;
    // Done in double because float cannot hold the largest 32-bit integer exactly.
    double const r = std::clamp(std::round(static_cast<double>(v)),
                                static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    // Division truncates towards zero, so with cell size 50 both -49.4 and 49.4 land in cell 0,
    // while -49.6 rounds to -50 and lands in -1. Lookups must use the same rule to find the
    // cables.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(r) / cell);
}

}  // namespace

// The linking distance used to gather poles into one lift. An unlisted subtype gets 0, so a new
// lift kind needs its own case here.
float LiftStationDistance(EGameItemSub subtype) {
    switch (subtype) {
    case EGameItemSub::Lift_Ankar0:
    case EGameItemSub::Lift_Ankar1:
    case EGameItemSub::Lift_Egg0:
    case EGameItemSub::Lift_Egg1:
    case EGameItemSub::Lift_Egg2:
    case EGameItemSub::Lift_ElLedning0:
    case EGameItemSub::Lift_ElLedning1:
    case EGameItemSub::Lift_Knapp0:
    case EGameItemSub::Lift_Knapp1:
    case EGameItemSub::Lift_Sitt0:
    case EGameItemSub::Lift_Sitt1:
    case EGameItemSub::Lift_Sitt2:
    case EGameItemSub::Lift_Sitt3:
        return 100.0f;
    case EGameItemSub::Lift_CableCar0:
    case EGameItemSub::Lift_CableCar1:
    case EGameItemSub::Lift_CableCar2:
    case EGameItemSub::Lift_CableCar3:
    case EGameItemSub::Lift_CableCar4:
    case EGameItemSub::Lift_Transport0:
        return 200.0f;
    case EGameItemSub::Lift_Luftballong0:
    case EGameItemSub::Lift_Luftballong1:
        return 800.0f;
    default:
        return 0.0f;
    }
}

// Appends to lifts_ and powerlines_ without clearing them. It has to run before the camera zones
// and the cable grid, which read lifts_.
void BuildLiftsAndPowerLines(ItemTables const& tables, SceneInfo& info) {
    EditorScene const& scene = tables.scene();
    ground_sampler_t const ground = MakeGroundSampler(scene);
    std::vector<GameItem const*> texted;
    for (GameItem const& item : scene.items_)
        texted.push_back(&item);
    items_by_ground_t const named = NamedItemsByGround(texted);

    for (std::uint32_t s = 0; s < kGameItemSubCount; ++s) {
        auto const subtype = static_cast<EGameItemSub>(s);
        if (GetBaseTypeOfEntityType(subtype) != EGameItemBaseType::Lift)
            continue;
        auto const items = tables.of_subtype(subtype);
        if (items.empty())
            continue;
        std::vector<V3> points;
        for (GameItem const* item : items)
            points.push_back(item->placed());
        // Clustering runs within one subtype, so poles of different subtypes never join, however
        // close they stand.
        for (std::vector<V3>& cluster : math::cluster_points(std::move(points), LiftStationDistance(subtype))) {
            ns_sceneinfo_types::LiftInfo lift = MakeLift(subtype, std::move(cluster), named, ground);
            (IsPowerLine(subtype) ? info.powerlines_ : info.lifts_).push_back(std::move(lift));
        }
    }
}

void BuildTopdownCameraZones(ItemTables const& tables, SceneInfo& info) {
    for (GameItem const* item : tables.of_subtype(EGameItemSub::Various_CameraTopDown)) {
        V3 const p = item->placed();
        info.topdown_camera_zones_.push_back({p.x, p.y, p.z, mean_scale(*item)});
    }
    // Lifts are seen from above around their bottom station.
    for (ns_sceneinfo_types::LiftInfo const& lift : info.lifts_) {
        if (lift.linear_curve_.empty())
            continue;
        V3 const bottom = lift.linear_curve_.front();
        info.topdown_camera_zones_.push_back({bottom.x, bottom.y, bottom.z, 20.0f});
    }
}

void AddCablePolylineToGrid(std::vector<V3> const& polyline, SceneInfo& info) {
    std::size_t const n = polyline.size();
    // Without this, n - 1 would wrap around and the first sample would read past the end.
    if (n == 0)
        return;
    // Eight spread indices, both ends included: 15 points give 0, 2, 4, 6, 8, 10, 12, 14, and 3
    // points give 0, 0, 0, 1, 1, 2, 2, 2. A cell crossed between two samples does not get the
    // polyline.
    std::size_t const samples[] = {0, n / 7, 2 * n / 7, 3 * n / 7, 4 * n / 7, 5 * n / 7, 6 * n / 7, n - 1};
    for (std::size_t i : samples) {
        V3 const& p = polyline[i];
        ns_sceneinfo_types::cable_cell_t const cell{CableCell(p.x, info.cable_grid_cell_),
                                                    CableCell(p.y, info.cable_grid_cell_)};
        ns_sceneinfo_types::cable_polylines_t& list = info.cable_grid_[cell];
        // Several samples often share a cell; comparing whole polylines keeps each one there once.
        if (std::find(list.begin(), list.end(), polyline) != list.end())
            continue;
        list.push_back(polyline);
        // Counts stored copies, so a polyline listed in three cells adds three.
        ++info.cable_grid_count_;
    }
}

void BuildCableGrid(ItemTables const& tables, SceneInfo& info) {
    // Clearing first makes a repeated run replace the grid instead of adding to it. lifts_ and
    // cable_grid_cell_ must already be set.
    info.cable_grid_.clear();
    info.cable_grid_count_ = 0;
    ground_sampler_t const ground = MakeGroundSampler(tables.scene());
    for (ns_sceneinfo_types::LiftInfo const& lift : info.lifts_) {
        for (std::vector<V3> const& polyline : LiftCablePolylines(lift, ground))
            AddCablePolylineToGrid(polyline, info);
    }
}

}  // namespace game::ns_scene::build
