/*
 * Builds the railways, trains and road vehicles of a scene as bodies in the entity tree, and draws
 * them every frame. Models have to be loaded before the edit pass, because body bounds and the
 * length of a train car are taken from them. The edit pass turns groups of markers into a smoothed
 * chain, samples it at even steps, and derives rails, sleepers and wagons from those samples; road
 * vehicles are snapped to the nearest lane. The rails of all railways share one vertex buffer,
 * kept in the scene data under a fixed name, which the flush pass uploads and the frame pass looks
 * up again. Each railway remembers its own vertex range in that buffer, so a frame can pick out
 * just the railways in view.
 */
#include "game_src/renderers/train_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_vbo.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "kestel_src/assets.h"
#include "math_src/direction.h"
#include "math_src/model_matrix.h"
#include "math_src/segment.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using S = EGameItemSub;
using ns_entitydata::car_position_t;
using ns_entitydata::car_positions_t;
using ns_entitydata::Railway;
using ns_entitydata::Train_Car;
using ns_entitydata::vehicle_model_t;
using ns_entitydata::Wagon;
using ns_framedata::TrainRenderData;

constexpr float kClusterRadius = 200.0f;
// Also the spacing of the sleepers, since AddRailways places one per sample.
constexpr float kSampleSpacing = 2.0f;
// The sides lie 1.4 to the left and right of the centre line, so the track is 2.8 wide from outer
// edge to outer edge.
constexpr float kHalfTrack = 1.4f;
// With kEndSpacing this lengthens a railway by 10 * 10 = 100 units at either end.
constexpr int kEndPoints = 10;
constexpr float kEndSpacing = 10.0f;
// A rail is a ridge in cross-section: both edges are 0.2 above the ground and the middle line is
// 0.4 above it.
constexpr float kRailLow = 0.2f;
constexpr float kRailHigh = 0.4f;
constexpr int kCarsPerTrain = 4;
// doEdited stores the mesh under this key, and doFlushGL and CreateRenderData find it by the same
// key.
constexpr char const* kRailMeshName = "railway_vbo";
constexpr char const* kBeamBatch = "lights_fade_r";

// Without a scene or material grid the ground counts as flat at height 0, so bodies can be built
// with no terrain at all.
float Height(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return 0.0f;
    return terrain.GetGroundPoint({x, y}).z;
}

// Has the same guard as Height, with straight up as the normal of the flat ground.
V3 Normal(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, x, y, terrain.cell_size_.x, terrain.cell_size_.y);
}

V3 OnTerrain(SceneProxy const& terrain, V3 p) { return {p.x, p.y, Height(terrain, p.x, p.y)}; }

// The corners and the capsule stay in the mesh's own space; no placement or scale is applied here.
vehicle_model_t VehicleModel(gfx::SubObjVBO const& mesh) {
    vehicle_model_t m;
    m.corners = math::box_corners(mesh.bounds);
    m.capsule = mesh.capsule;
    return m;
}

// Relies on the enum order: every value from Train_Car0 to Train_CarSnowGroomer1 counts as a
// vehicle. A sub-type inserted between them also needs an entry in VehicleMeshSubType, whose
// result AddRoadVehicles dereferences without a check.
bool IsVehicle(S sub) {
    return to_index(sub) >= to_index(S::Train_Car0) && to_index(sub) <= to_index(S::Train_CarSnowGroomer1);
}

bool IsGroomer(S sub) { return sub == S::Train_CarSnowGroomer0 || sub == S::Train_CarSnowGroomer1; }

// The frame points from the back end to the front end, or along +y when the two coincide.
// AddRailways and CreateRenderData both use it, which keeps a wagon's body and its picture in the
// same place.
math::Mat4 WagonTransform(Wagon const& w) {
    V3 const forward = math::direction_or_default({w.back, w.front}, {0.0f, 1.0f, 0.0f});
    return math::transform_segment_frame(forward, w.up, w.centre, 1.0f);
}

struct car_light_config_t {
    math::Vec4<float> color_fwd, color_bkw;
    V2 widths_fwd, widths_bkw, yrange_fwd, yrange_bkw;
};

car_light_config_t const& CarLights() {
    // Being static, the values are read once, on the first call, and stay fixed for the rest of
    // the run.
    static car_light_config_t const c{
        .color_fwd = misc::live_file::get_vec4("renderer.train.car.light.color_fwd", {}),
        .color_bkw = misc::live_file::get_vec4("renderer.train.car.light.color_bkw", {}),
        .widths_fwd = misc::live_file::get_vec2("renderer.train.car.light.widths_fwd", {}),
        .widths_bkw = misc::live_file::get_vec2("renderer.train.car.light.widths_bkw", {}),
        .yrange_fwd = misc::live_file::get_vec2("renderer.train.car.light.yrange_fwd", {}),
        .yrange_bkw = misc::live_file::get_vec2("renderer.train.car.light.yrange_bkw", {}),
    };
    return c;
}

// Maps -1..1 onto the full 16-bit range: -1 gives -32768, 1 gives 32767, and 0 gives -0.5, which
// rounds to -1. The clamp matters for normals slightly longer than 1, whose value would not fit
// the integer.
std::int16_t PackNormalComponent(float v) {
    float const x = std::clamp(-32768.0f + (v + 1.0f) * 0.5f * 65535.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(std::round(x));
}

}  // namespace

// Sorts the parts by name prefix into windows, glow and body. Parts named "id_light..." fall into
// the body, where CreateRenderData looks for them to place the wagon lights.
train_mesh_set_t SplitTrainMesh(gfx::SubObjVBO const& mesh) {
    train_mesh_set_t set{.whole = mesh, .body = mesh, .windows = mesh, .glow = mesh};
    // Only the part lists are emptied. Each copy keeps the bounds of the whole mesh, and
    // CreateRenderData reads the body's bounds to place the car lights.
    set.body.parts.clear();
    set.windows.parts.clear();
    set.glow.parts.clear();
    for (gfx::ObjGroup const& part : mesh.parts) {
        if (part.name.starts_with("window"))
            set.windows.parts.push_back(part);
        else if (part.name.starts_with("glow"))
            set.glow.parts.push_back(part);
        else
            set.body.parts.push_back(part);
    }
    return set;
}

// Road vehicles are drawn with the models of standing props. Sub-types without such a model, like
// the railway markers, give nullopt, which the loading code uses to skip them.
std::optional<EGameItemSub> VehicleMeshSubType(EGameItemSub vehicle) {
    switch (vehicle) {
    case S::Train_Car0: return S::Standing_Car0;
    case S::Train_Car1: return S::Standing_Car1;
    case S::Train_Car2: return S::Standing_Car2;
    case S::Train_Car3: return S::Standing_Car3;
    case S::Train_CarBuss0: return S::Standing_CarBuss0;
    case S::Train_CarBuss1: return S::Standing_CarBuss1;
    case S::Train_CarBuss2: return S::Standing_CarBuss2;
    case S::Train_CarSnowGroomer0: return S::Standing_SnowGroomer0;
    case S::Train_CarSnowGroomer1: return S::Standing_SnowGroomer1;
    default: return std::nullopt;
    }
}

// Orders and smooths the markers, adds a straight run at both ends and lays everything on the
// terrain. No markers give an empty chain.
std::vector<V3> RailwayChain(std::span<V3 const> markers, SceneProxy const& terrain) {
    std::vector<V3> const ordered = math::chain_points(markers);
    std::vector<V3> chain = math::polyline_subdivide_hermite(ordered, 2, false);
    if (chain.empty())
        return chain;
    // Step of one end point, directed away from the chain and flat in z. If the last two points
    // coincide in plan there is no direction to divide by, so +y is used.
    auto const outward = [](V3 end, V3 inner) {
        V2 const d{end.x - inner.x, end.y - inner.y};
        float const l = math::length(d);
        return l * l > math::zero_length_sq ? d / l * kEndSpacing : V2{0.0f, kEndSpacing};
    };
    std::size_t const n = chain.size();
    // A chain of a single point has no direction either. Its head then runs towards -y and its
    // tail towards +y, so the two runs don't lie on top of each other.
    V2 const head = n > 1 ? outward(chain[0], chain[1]) : V2{0.0f, -kEndSpacing};
    V2 const tail = n > 1 ? outward(chain[n - 1], chain[n - 2]) : V2{0.0f, kEndSpacing};
    std::vector<V3> out;
    out.reserve(n + 2 * kEndPoints);
    // Goes from the farthest point inwards, 100 units out down to 10, so that the finished list
    // runs in one direction from end to end.
    for (int k = kEndPoints; k >= 1; --k)
        out.push_back(chain.front() + V3{head.x, head.y, 0.0f} * static_cast<float>(k));
    out.insert(out.end(), chain.begin(), chain.end());
    for (int k = 1; k <= kEndPoints; ++k)
        out.push_back(chain.back() + V3{tail.x, tail.y, 0.0f} * static_cast<float>(k));
    // The added points have only carried the height of the chain's end so far. Every height, the
    // markers' included, is replaced by the ground's.
    for (V3& p : out)
        p = OnTerrain(terrain, p);
    return out;
}

// Walks the chain in plan at even steps. The centre, side and direction lists grow together, so an
// index means the same sample in all three.
railway_samples_t SampleRailway(std::span<V3 const> chain, SceneProxy const& terrain) {
    railway_samples_t s;
    std::vector<V2> flat;
    flat.reserve(chain.size());
    for (V3 const& p : chain)
        flat.push_back({p.x, p.y});
    float const length = math::polyline_length2d(flat);
    // Written as a negation so that a NaN length is turned away along with the short ones.
    if (!(length >= 1.0f))
        return s;
    // The step is a fraction of the length. For a length of 101 it is 2 / 101, about 0.0198, which
    // gives 51 samples, the last at 100 units. Below a length of 2 only the first sample remains,
    // and AddRailways drops the railway.
    float const step = kSampleSpacing / length;
    for (float f = 0.0f; f <= 1.0f; f += step) {
        V2 const c = math::polyline_point_at_fraction2d(flat, f);
        float const g = std::clamp(f, 0.0f, 1.0f);
        // The direction comes from two points 1% of the length before and after the sample, so for
        // 1000 units it is taken over 20. At the ends the clamp leaves only the half that lies on
        // the chain.
        V2 const a = math::polyline_point_at_fraction2d(flat, std::clamp(g - 0.01f, 0.0f, 1.0f));
        V2 const b = math::polyline_point_at_fraction2d(flat, std::clamp(g + 0.01f, 0.0f, 1.0f));
        V2 const d = b - a;
        float const l2 = math::dot(d, d);
        V2 const along = l2 > math::zero_length_sq ? d / std::sqrt(l2) : V2{1.0f, 0.0f};
        // The direction turned a quarter left: (0, 1) gives (-1.4, 0). The fallback for a zero
        // direction matches it, as (1, 0) turned left is (0, 1).
        V2 const side = l2 > math::zero_length_sq ? V2{-along.y, along.x} * kHalfTrack : V2{0.0f, kHalfTrack};
        V3 const centre{c.x, c.y, Height(terrain, c.x, c.y)};
        s.centre.push_back(centre);
        // Left side first, then right. Their height stays 0 because AppendRailTriangles reads the
        // ground anew at each vertex.
        s.sides.push_back({V3{c.x + side.x, c.y + side.y, 0.0f}, V3{c.x - side.x, c.y - side.y, 0.0f}});
        s.along.push_back(along);
    }
    return s;
}

// Adds two rails of four triangles between every two neighbouring samples, which is 24 vertices a
// pair: 51 samples give 50 * 24 = 1200. It appends, so several railways can follow each other in
// one buffer.
void AppendRailTriangles(railway_samples_t const& samples, SceneProxy const& terrain, std::vector<V3>& out) {
    // `t` runs across the track from the left side at 0 to the right side at 1. The ground is read
    // at the point itself, so the rails also follow a slope across the track.
    auto const at = [&](std::size_t k, float t, float lift) {
        auto const& [l, r] = samples.sides[k];
        V3 const p = l + (r - l) * t;
        return V3{p.x, p.y, Height(terrain, p.x, p.y) + lift};
    };
    // `k + 1 < size` rather than `k < size - 1`, which would wrap around for an empty list.
    for (std::size_t k = 0; k + 1 < samples.sides.size(); ++k) {
        // The left rail covers 0 to 0.2 of the width and the right one 0.8 to 1. Of 2.8 that is
        // 0.56 each, with the ridge in the middle.
        for (float const t0 : {0.0f, 0.8f}) {
            V3 const o0 = at(k, t0, kRailLow), m0 = at(k, t0 + 0.1f, kRailHigh), i0 = at(k, t0 + 0.2f, kRailLow);
            V3 const o1 = at(k + 1, t0, kRailLow), m1 = at(k + 1, t0 + 0.1f, kRailHigh);
            V3 const i1 = at(k + 1, t0 + 0.2f, kRailLow);
            // Two triangles for the slope up to the ridge and two for the slope down, all
            // counter-clockwise seen from above. BuildRailMesh derives the normals from this
            // order.
            out.insert(out.end(), {o0, m0, m1, o0, m1, o1, m0, i0, i1, m0, i1, m1});
        }
    }
}

// Makes one railway per group of markers, handling the two marker sub-types apart so that tracks
// of different sub-types never join, however close they are. For each one the sleepers are added
// first, then the wagons, then the railway body that holds the wagons' ids.
railways_built_t AddRailways(std::span<GameItem const> items, SceneProxy const& terrain, train_models_t const& models,
                             EntityTree& tree) {
    railways_built_t built;
    // The wagon's extent along y, its driving direction. The locomotive is given the same length
    // of track.
    float const car_length = models.wagon.whole.bounds.max.y - models.wagon.whole.bounds.min.y;
    V3 const piece = models.footbridge_scale;
    for (S const sub : {S::Train_RailwayPoint0, S::Train_RailwayPoint1}) {
        std::vector<V3> markers;
        for (GameItem const& item : items)
            if (item.subtype_ == sub)
                markers.push_back(item.placed());
        for (std::vector<V3> const& group : math::cluster_points(std::move(markers), kClusterRadius)) {
            // One or two markers make no railway.
            if (group.size() <= 2)
                continue;
            std::vector<V3> const chain = RailwayChain(group, terrain);
            railway_samples_t const samples = SampleRailway(chain, terrain);
            if (samples.centre.size() < 2)
                continue;
            auto data = std::make_unique<Railway>();
            std::uint64_t const first = built.rail_vertices.size();
            AppendRailTriangles(samples, terrain, built.rail_vertices);
            // Holds the first vertex and the count, not the first and the end; MergeRailRanges
            // relies on this.
            data->vertex_range = {first, built.rail_vertices.size() - first};
            data->points = samples.centre;
            data->measure = math::measure_polyline(data->points);
            data->length = data->measure.total_length;

            // Sleepers: one per sample, across the track.
            float const reach = 0.625f * (piece.x + piece.y);
            for (std::size_t k = 0; k < samples.centre.size(); ++k) {
                V3 const c = samples.centre[k];
                V3 const forward{samples.along[k].x, samples.along[k].y, 0.0f};
                math::Mat4 const frame = math::transform_segment_frame(forward, Normal(terrain, c.x, c.y), c, 1.0f);
                // The scale is applied before the frame turns the piece, so it works along the
                // model's own axes.
                math::Mat4 const m = math::mat4_mul(frame, math::mat4_scaling(piece));
                // The box reaches equally far in x and y, so it doesn't depend on which way the
                // track runs. A scale of (2, 0.4, 0.2) gives 0.625 * 2.4 = 1.5 sideways and 0.25
                // up and down.
                math::BoundingBox const box = math::box_from_min_max(c - V3{reach, reach, 1.25f * piece.z},
                                                                     c + V3{reach, reach, 1.25f * piece.z});
                tree.AddBody(S::Train_Proxy_Footbridge, box, std::nullopt, m);
            }

            float const c_len = data->length;
            for (int y = 0; y < 2; ++y) {
                ns_entitydata::railway_train_t train;
                // The first train starts at a quarter of the length and the second at half: 100
                // and 200 on a track of 400. The distance is that of the front of the locomotive.
                train.distance = std::clamp(0.25f * c_len + 0.25f * c_len * static_cast<float>(y), 0.25f * c_len,
                                            0.75f * c_len);
                train.car_length = car_length;
                train.car_count = kCarsPerTrain;
                for (int i = 0; i < kCarsPerTrain; ++i) {
                    auto wagon = std::make_unique<Wagon>();
                    wagon->index = static_cast<std::uint32_t>(i);
                    wagon->model = i == 0 ? "train_locomotive0" : "train_wagon0";
                    // Each car starts where the one ahead ends. With a car length of 12 and a
                    // train at 100, the locomotive takes 100 to 88 and the first wagon 88 to 76.
                    float const d0 = train.distance - static_cast<float>(i) * car_length;
                    wagon->front = math::polyline_point_at_fraction(data->points, data->measure, d0 / c_len);
                    wagon->back = math::polyline_point_at_fraction(data->points, data->measure,
                                                                   (d0 - car_length) / c_len);
                    // Both ends lie on the track and the centre is halfway between them on a
                    // straight line, so in a bend the wagon cuts the corner slightly.
                    wagon->centre = (wagon->front + wagon->back) * 0.5f;
                    wagon->up = Normal(terrain, wagon->centre.x, wagon->centre.y);
                    gfx::SubObjVBO const& mesh = i == 0 ? models.locomotive.whole : models.wagon.whole;
                    wagon->shape = VehicleModel(mesh);
                    math::Mat4 const m = WagonTransform(*wagon);
                    std::uint32_t const id = tree.AddBody(S::Train_Proxy_LocomotiveOrWagon,
                                                          TransformedModelBounds(mesh, m), std::nullopt, m);
                    // The id exists only once the body is added, and the transform above still
                    // needed the wagon, so the payload is moved in last.
                    tree.entity(id).data_ = std::move(wagon);
                    train.car_ids.push_back(id);
                }
                data->trains.push_back(train);
            }
            // The sphere covers every sample. By now `data` holds the car ids of both trains, the
            // locomotive first in each.
            std::uint32_t const id = tree.AddBody(S::Train_Proxy_Railway, math::make_bounds_sphere(samples.centre));
            tree.entity(id).data_ = std::move(data);
            built.railways.push_back(id);
        }
    }
    return built;
}

// Puts every vehicle on the nearest point of the nearest lane, facing along that segment.
// `models.cars` must have a mesh for each vehicle sub-type among the items, as `at` throws
// otherwise. The ids come back in item order.
std::vector<std::uint32_t> AddRoadVehicles(std::span<GameItem const> items, std::vector<std::vector<V3>> const& lanes,
                                           SceneProxy const& terrain, train_models_t const& models, EntityTree& tree) {
    std::vector<std::uint32_t> ids;
    // One table for all vehicles of this call. Each payload shares ownership of it, so it lives as
    // long as the last of them and lets a vehicle find the others.
    auto const positions = std::make_shared<car_positions_t>();
    for (GameItem const& item : items) {
        if (!IsVehicle(item.subtype_))
            continue;
        train_mesh_set_t const& mesh = models.cars.at(item.subtype_);
        V3 const p = item.placed();
        std::uint64_t best_lane = 0, best_segment = 0;
        V3 closest = p;
        V3 direction{0.0f, 1.0f, 0.0f};
        float best = std::numeric_limits<float>::infinity();
        bool found = false;
        for (std::size_t r = 0; r < lanes.size(); ++r) {
            std::vector<V3> const& lane = lanes[r];
            for (std::size_t k = 0; k < lane.size(); ++k) {
                // Lanes are closed loops: in a lane of 4 points, segment 3 runs from point 3 back
                // to point 0. An empty lane never gets here, so the modulo has no zero divisor.
                math::Line3<float> const seg{lane[k], lane[(k + 1) % lane.size()]};
                float const d = math::PointSegmentDistanceSq(p, seg);
                // At equal distance the earlier segment is kept.
                if (!(d < best))
                    continue;
                best = d;
                found = true;
                best_lane = r;
                best_segment = k;
                closest = math::closest_point_on_segment3(p, seg);
                direction = math::direction_or_default(seg, {0.0f, 1.0f, 0.0f});
            }
        }
        auto data = std::make_unique<Train_Car>();
        data->lane = best_lane;
        data->segment = best_segment;
        // With no lane to snap to, the vehicle stays where it was placed and faces +y; its lane
        // and segment are then 0 without standing for a real lane.
        data->position = found ? closest : p;
        data->forward = direction;
        data->up = Normal(terrain, data->position.x, data->position.y);
        data->groomer = IsGroomer(item.subtype_);
        // Speed and target are equal from the start, so a vehicle begins at full pace.
        data->speed = data->target_speed = data->groomer ? ns_entitydata::kGroomerSpeed : ns_entitydata::kCarSpeed;
        data->mesh_subtype = *VehicleMeshSubType(item.subtype_);
        // The frame takes a single factor, so the three scales are averaged: (1, 1, 1.6) becomes
        // 1.2.
        data->scale = (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f;
        data->shape = VehicleModel(mesh.whole);
        data->track.min_distance_sq = 1.0f;
        data->track.min_interval = 0.1f;
        data->positions = positions;
        math::Mat4 const m = math::transform_segment_frame(data->forward, data->up, data->position, data->scale);
        std::uint32_t const id = tree.AddBody(item.subtype_, TransformedModelBounds(mesh.whole, m), std::nullopt, m);
        // Needs the id from AddBody and reads `data`, so it has to stand between that call and the
        // move below.
        positions->push_back({.lane = best_lane, .segment = best_segment, .position = data->position, .entity = id});
        tree.entity(id).data_ = std::move(data);
        ids.push_back(id);
    }
    return ids;
}

// Sorts the ranges of first vertex and count, drops the empty ones and joins those that touch: {0,
// 1200}, {1200, 600}, {2400, 240} become {0, 1800}, {2400, 240}. Overlapping ranges are not
// joined, so a railway should be listed once.
void MergeRailRanges(std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    for (auto const& r : ranges) {
        if (r.second == 0)
            continue;
        if (!merged.empty() && merged.back().first + merged.back().second == r.first)
            merged.back().second += r.second;
        else
            merged.push_back(r);
    }
    ranges = std::move(merged);
}

// Gives all three corners of a triangle the same normal, so the edge of the ridge stays sharp.
// This works because the triangles share no vertices.
void BuildRailMesh(std::span<V3 const> vertices, gl::GLVBOHolder& out) {
    std::vector<gfx::packed_normal_t> normals(vertices.size());
    for (std::size_t t = 0; t + 2 < vertices.size(); t += 3) {
        V3 const n = math::triangle_normal(vertices[t], vertices[t + 1], vertices[t + 2]);
        gfx::packed_normal_t const packed{PackNormalComponent(n.x), PackNormalComponent(n.y),
                                          PackNormalComponent(n.z)};
        normals[t] = normals[t + 1] = normals[t + 2] = packed;
    }
    std::vector<gfx::packed_occlusion_t> const occlusion(vertices.size(), gfx::packed_occlusion_t{64, 64});
    gfx::ObjVBO model;
    gfx::BuildPartsVBO(model, vertices, normals, occlusion);
    out = std::move(model.vertex_buffer);
}

template class GameItemRenderer<TrainRenderData>;

// Has to name the same files as doLoadGL asks for, so a model added there belongs here too.
std::vector<model_file_t> TrainRenderer::ModelFiles() {
    std::vector<std::string> names{"train_wagon0", "train_locomotive0", "train_footbridge"};
    // A vehicle drawn with a standing prop's model finds it in the buffer: the standing renderer,
    // loaded before this one, read it.
    std::vector<S> const standing = GetEntityTypesOfBaseType(EGameItemBaseType::Standing);
    for (S const sub : GetEntityTypesOfBaseType(EGameItemBaseType::Train))
        if (std::optional<S> const mesh_sub = VehicleMeshSubType(sub);
            mesh_sub && std::find(standing.begin(), standing.end(), *mesh_sub) == standing.end())
            names.push_back(GetEntityTypeNames()[to_index(*mesh_sub)]);
    // A vehicle model that several kinds share is read once.
    std::vector<model_file_t> files;
    // Keeps a name only at its first place: the search covers the names before it, and reaching
    // the end of that stretch means it is new. Names without a file are left out.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) ==
                names.begin() + static_cast<std::ptrdiff_t>(i) &&
            kestel::assets::can_find_vpath(names[i] + ".obj"))
            files.push_back({.file = names[i] + ".obj"});
    return files;
}

void TrainRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    gfx::MultiObjVBO& vnf = params.mesh_caches.GetOrInsert("vnf");
    // Looks in the shared cache first, so a mesh that another renderer has read is reused. Returns
    // null when there is neither a cached mesh nor a file, and the model in question then stays
    // empty.
    auto const load = [&vnf, &params](std::string const& name) -> gfx::SubObjVBO const* {
        std::string const file = name + ".obj";
        if (gfx::SubObjVBO const* found = vnf.Find(name))
            return found;
        if (!kestel::assets::can_find_vpath(file))
            return nullptr;
        return &vnf.GetOrCreate(
            name, [&params, &file] { return ReadModelFile(params.models_ahead, {.file = file}); });
    };
    if (auto const* m = load("train_wagon0"))
        models_.wagon = SplitTrainMesh(*m);
    if (auto const* m = load("train_locomotive0"))
        models_.locomotive = SplitTrainMesh(*m);
    if (auto const* m = load("train_footbridge"))
        models_.footbridge = *m;
    for (S const sub : GetEntityTypesOfBaseType(EGameItemBaseType::Train)) {
        std::optional<S> const mesh_sub = VehicleMeshSubType(sub);
        if (!mesh_sub)
            continue;
        std::string const& name = GetEntityTypeNames()[to_index(*mesh_sub)];
        // Stored under the vehicle's own sub-type, not that of the borrowed model, because
        // AddRoadVehicles and CreateRenderData look it up by the entity's sub-type.
        if (auto const* m = load(name))
            models_.cars[sub] = SplitTrainMesh(*m);
    }
    // AddRailways bakes this scale into the sleepers' transforms, so a new value shows only after
    // another load and edit pass.
    models_.footbridge_scale = misc::live_file::get_vec3("renderer.train.foot_bridge_scale", {});
}

void TrainRenderer::doEdited(GameItemRendererParams_Edited& params) {
    railways_built_t const built = AddRailways(params.gameitems, params.height_query, models_, params.entity_tree);
    // A named empty list lets the conditional below pick between two references instead of copying
    // the lanes.
    static std::vector<std::vector<V3>> const no_lanes;
    AddRoadVehicles(params.gameitems, params.sceneinfo != nullptr ? params.sceneinfo->car_lanes_ : no_lanes,
                    params.height_query, models_, params.entity_tree);
    // The bodies are made even without scene data; only the mesh has nowhere to go.
    if (params.scenedata == nullptr)
        return;
    gl::GLVBOHolder buffer;
    if (!built.rail_vertices.empty())
        BuildRailMesh(built.rail_vertices, buffer);
    // Handed over even when there are no rails; doFlushGL skips a buffer without vertices.
    SceneData::AddSharedObject(*params.scenedata, kRailMeshName, buffer);
}

// Uploads the rail mesh once; the flushed check makes further calls do nothing until doEdited
// supplies a new buffer.
void TrainRenderer::doFlushGL(GameItemRendererParams_FlushGL& params) {
    std::shared_ptr<gl::GLVBOHolder> const mesh = SceneData::FindSharedObject(params.scenedata, kRailMeshName);
    if (mesh && !mesh->flushed() && mesh->vertex_count() > 0)
        mesh->flush_raw_dataGL_();
}

// Sleepers, wagons and vehicles come from the list of visible ids, while the rails are chosen
// separately at the end by testing each railway's points against the view.
void TrainRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, TrainRenderData& data) {
    SessionInfo const& info = params.sessioninfo;
    immortal_data_t const& immortal = info.context_.immortal_.Data();
    SeasonEnv const& season = immortal.season_env_;
    EnvMaterial const car_material = season.MaterialOrBase("CarMaterial");
    EnvMaterial const sleeper_material = season.MaterialOrBase("TrainFootbridgeMaterial");
    EnvMaterial const wagon_material = season.MaterialOrBase("TrainWagonMaterial");
    EnvMaterial const light = season.base_material_emissive_;
    car_light_config_t const& lights = CarLights();

    // MergeRailRanges does not remove duplicates, so ranges left from an earlier frame would be
    // drawn again.
    data.rail_ranges.clear();
    data.rail_mesh = immortal.scene_data_ ? SceneData::FindSharedObject(*immortal.scene_data_, kRailMeshName)
                                          : std::shared_ptr<gl::GLVBOHolder>{};

    // The mesh's address is part of the key, which gathers instances of the same model in one
    // batch. The addresses point into `models_`, so the models must stay in place while the
    // batches are in use.
    auto const key = [](std::uint8_t opaque, void const* mesh, EnvMaterial const& m) {
        return MaterialBatchKey{.first_group = opaque, .opaque = opaque, .mesh = mesh, .fixed_param = 1,
                                .material = m, .part_colours = 1};
    };
    // Windows take the body's material but go into the non-opaque group; glow parts are opaque and
    // use the emissive material.
    auto const add_set = [&](train_mesh_set_t const& set, EnvMaterial const& body, math::ModelMatrices const& block) {
        if (!set.windows.parts.empty())
            AddMaterialInstance(params.material_batches, key(0, &set.windows, body), block);
        if (!set.glow.parts.empty())
            AddMaterialInstance(params.material_batches, key(1, &set.glow, light), block);
        AddMaterialInstance(params.material_batches, key(1, &set.body, body), block);
    };
    auto const beam = [&](V3 from, V3 to, math::Vec4<float> colour, math::Vec4<float> rect, V2 widths) {
        AddBeamToNamedBatch(params.beam_batches, kBeamBatch,
                            MakeBeamQuad({from, to}, info.camera_, colour, rect, std::nullopt, widths));
    };

    for (std::uint32_t const id : params.visible) {
        if (id >= params.entities.size())
            continue;
        Entity const& e = params.entities[id];
        // Entities listed here are added to the occlusion batches but not drawn, which is why each
        // branch below calls AddOcclusionInstance before it checks `hidden`.
        bool const hidden = ContainsSortedIndex(params.occlusion_only, id);
        if (e.subtype_ == S::Train_Proxy_Footbridge) {
            math::Mat4 const m = e.transform_ ? *e.transform_ : math::mat4_identity();
            AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &models_.footbridge, m, 1.0f);
            if (hidden)
                continue;
            math::ModelMatrices block;
            // Sleepers carry a different scale on each axis, unlike wagons and vehicles, so their
            // normals can't simply be turned with the model matrix.
            math::make_model_matrices_inverse(block, m);
            AddMaterialInstance(params.material_batches, key(1, &models_.footbridge, sleeper_material), block);
        } else if (e.subtype_ == S::Train_Proxy_LocomotiveOrWagon) {
            auto const* w = dynamic_cast<Wagon const*>(e.data_.get());
            // With the ends less than one unit apart the wagon has no reliable direction, so it is
            // left out.
            if (w == nullptr || math::length_sq(w->front - w->back) < 1.0f)
                continue;
            train_mesh_set_t const& set = w->index == 0 ? models_.locomotive : models_.wagon;
            // Computed from the wagon's current ends rather than taken from the entity's stored
            // transform.
            math::Mat4 const m = WagonTransform(*w);
            AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &set.body, m, 1.0f);
            if (hidden)
                continue;
            math::ModelMatrices block;
            math::make_model_matrices(block, m);
            add_set(set, wagon_material, block);
            for (gfx::ObjGroup const& part : set.body.parts) {
                if (!part.name.starts_with("id_light"))
                    continue;
                // Every triangle of a light part sends out one beam from its centre, so the model
                // decides how many there are.
                for (math::Face const& f : part.faces) {
                    V3 const c = (part.positions[f.a] + part.positions[f.b] + part.positions[f.c]) / 3.0f;
                    // Lights in the front half shine forward and those in the rear half backward:
                    // a centre at y = 6 aims at 18, one at y = -6 at -18.
                    float const sign = c.y < 0.0f ? -1.0f : 1.0f;
                    beam(math::transform_point(m, c), math::transform_point(m, c + V3{0.0f, 12.0f * sign, 0.0f}),
                         {1.0f, 0.8f, 0.6f, 0.2f}, {0.5f, 0.0f, 1.0f, 0.5f}, {2.0f, 4.0f});
                }
            }
        } else if (IsVehicle(e.subtype_)) {
            auto const* car = dynamic_cast<Train_Car const*>(e.data_.get());
            auto const set = models_.cars.find(e.subtype_);
            // In any state but 1 a vehicle is neither drawn nor added to the occlusion batches.
            if (car == nullptr || car->state != 1 || set == models_.cars.end())
                continue;
            math::Mat4 const m = math::transform_segment_frame(car->forward, car->up, car->position, car->scale);
            AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &set->second.whole, m, 1.0f);
            if (hidden)
                continue;
            math::ModelMatrices block;
            math::make_model_matrices(block, m);
            add_set(set->second, car_material, block);
            math::BoundingBox const& b = set->second.body.bounds;
            math::Vec4<float> const rect{0.0f, 0.0f, 0.5f, 0.5f};
            // Two beams ahead of the car, set in a little from its sides: bounds of -1 to 1 in x
            // put them at -0.8 and 0.8. They start and end at the two offsets beyond the front and
            // drop from 1.0 to 0.9 in model height.
            for (float const x : {0.8f * b.min.x, 0.8f * b.max.x})
                beam(math::transform_point(m, {x, b.max.y + lights.yrange_fwd.x, 1.0f}),
                     math::transform_point(m, {x, b.max.y + lights.yrange_fwd.y, 0.9f}), lights.color_fwd, rect,
                     lights.widths_fwd);
            // The offsets are subtracted here, so positive values lead away from the car at the
            // rear as well.
            for (float const x : {0.7f * b.min.x, 0.7f * b.max.x})
                beam(math::transform_point(m, {x, b.min.y - lights.yrange_bkw.x, 1.0f}),
                     math::transform_point(m, {x, b.min.y - lights.yrange_bkw.y, 0.9f}), lights.color_bkw, rect,
                     lights.widths_bkw);
        }
    }

    // Goes through all railways, not just the visible ids. A long track's bounding sphere takes in
    // much empty ground, so the points are a closer test.
    for (std::uint32_t const id : info.entity_tree_.subtype_list(S::Train_Proxy_Railway)) {
        auto const* railway = dynamic_cast<Railway const*>(info.entity_tree_.entity(id).data_.get());
        if (railway == nullptr)
            continue;
        for (V3 const& p : railway->points) {
            bool inside = true;
            // A point is outside as soon as it lies on the negative side of one plane; a point
            // exactly on a plane still counts as inside.
            for (math::Vec4<float> const& plane : info.view_volume_.planes_)
                inside = inside && !(plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0f);
            if (inside) {
                // One point in view is enough, since the railway's whole range is drawn at once.
                data.rail_ranges.push_back({railway->vertex_range[0], railway->vertex_range[1]});
                break;
            }
        }
    }
    // Railways built one after another have touching ranges, so neighbours in view shrink to a
    // single range.
    MergeRailRanges(data.rail_ranges);
}

}  // namespace game
