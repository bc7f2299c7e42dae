/*
 * Turns water markers placed in a scene into lakes and hands the visible ones to drawing. On a
 * scene load, doEdited groups the markers of each water subtype by distance, triangulates each
 * group into a surface, and derives its outline, shore points, bounds and flow. AddLakeBodies then
 * stores the results as entity bodies with a vertex buffer and collision triangles. Each frame,
 * CreateRenderData reads those bodies back, lists their meshes and flows, and adds pulsing light
 * quads at the shore points. Nothing geometric is recomputed per frame, so doEdited must have
 * filled the tree first.
 */
#include "game_src/renderers/water_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include <tsl/hopscotch_set.h>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/net_builders.h"
#include "game_src/scene/game_item.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/basic_mesh.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/face_mesh.h"
#include "math_src/mat4.h"
#include "math_src/polyline.h"
#include "math_src/triangle_strip_generator.h"
#include "math_src/triangulator.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using S = EGameItemSub;
using ns_entitydata::WaterData;
using ns_framedata::WaterRenderData;

// BuildLakes walks the subtypes in this order, so it also fixes the order in which lake bodies are
// added to the tree.
constexpr std::array<S, 5> kWaterOrder = {S::Water_Water0, S::Water_Water1, S::Water_Water2, S::Water_Water3,
                                          S::Water_Water4};

// The flow turns the markers' rotation by three quarters of a turn.
constexpr float kFlowTurn = 4.712389f;
// The bounds reach this far above and below the surface (metres).
constexpr float kBoundsSlack = 0.1f;
// Shore points: three places along each outline edge, each marched inwards in this many samples.
constexpr std::array<float, 3> kShoreFractions = {0.2f, 0.5f, 0.8f};
// The samples include both ends: sample j sits at j / 39 of the way, so j = 0 is on the edge and j
// = 39 at the full inward offset.
constexpr int kShoreSamples = 40;
// The light quads at the shore: 10 m squares in "lights_fade_r", faintly pulsing.
constexpr char const* kShoreTexture = "lights_fade_r";
constexpr float kShoreHalfSize = 5.0f;
constexpr math::Vec4<float> kShoreRect{0.0f, 0.0f, 0.5f, 0.5f};
constexpr char const* kWaterMaterial = "Water_Water";

bool IsWaterSub(S sub) { return std::find(kWaterOrder.begin(), kWaterOrder.end(), sub) != kWaterOrder.end(); }

// What the markers of one lake say about its flow; both values stay 0 when no marker supplies
// them.
struct flow_source_t {
    float rotation = 0.0f;
    float largest_mean_scale = 0.0f;
};

// The rotation of the last marker with one, and the largest mean scale, over the markers at the
// lake's points (the first marker at each point).
flow_source_t FlowSource(std::vector<V3> const& lake, std::vector<GameItem const*> const& markers) {
    flow_source_t out;
    for (V3 const& p : lake) {
        // This is an exact float comparison, so the lake's points must still equal the markers'
        // placed positions bit for bit, apart from signed zeros. A point that was altered on the
        // way would contribute no flow.
        auto const found =
            std::find_if(markers.begin(), markers.end(), [&p](GameItem const* m) { return m->placed() == p; });
        if (found == markers.end())
            continue;
        GameItem const& m = **found;
        // Zero counts as "no rotation given" and leaves an earlier one standing: rotations 0, 1.2,
        // 0 give 1.2.
        if (m.rot_z_ != 0.0f)
            out.rotation = m.rot_z_;
        out.largest_mean_scale = std::max(out.largest_mean_scale, (m.scale_.x + m.scale_.y + m.scale_.z) / 3.0f);
    }
    return out;
}

// The lake's outline: its border loops, as directed edges of the border (each the reverse of an
// edge of a face).
std::vector<std::vector<math::FaceEdge>> OutlineRings(math::FaceMesh const& mesh) {
    math::face_edge_set_t open;
    // Only border edges go in; an edge shared by two triangles lies inside the lake and would
    // break the loops.
    for (math::FaceEdge const& e : mesh.edges())
        if (mesh.edge_is_open(e))
            open.insert(e);
    return mesh.GetBorderRings(open);
}

// Where the surface meets the terrain near one outline edge: from three points along the edge
// towards the centroid of its face, the first sample the terrain does not rise above.
void AppendShorePoints(SceneProxy const& proxy, V3 v1, V3 v2, V3 centroid, std::vector<V3>& out) {
    // The offset runs from the edge's midpoint to the centroid and is reused for all three starts,
    // so the marches are parallel and only the middle one ends at the centroid.
    V3 const inward = centroid - (v1 + v2) * 0.5f;
    for (float const f : kShoreFractions) {
        V3 const start = v1 + (v2 - v1) * f;
        for (int j = 0; j < kShoreSamples; ++j) {
            V3 const p = start + inward * (static_cast<float>(j) / static_cast<float>(kShoreSamples - 1));
            // Stopping at the first hit gives at most one point per start. If the terrain is above
            // the water at all 40 samples, that start adds none.
            if (net_renderer_util::TerrainHeight(proxy, p.x, p.y) <= p.z) {
                out.push_back(p);
                break;
            }
        }
    }
}

// Builds one lake from the points of one cluster, or nothing when they span no triangle, as with
// points on a line. `markers` holds every marker of the subtype, not just this cluster's;
// FlowSource picks the matching ones by position.
std::optional<lake_t> BuildLake(SceneProxy const& proxy, S sub, std::vector<V3> const& points,
                                std::vector<GameItem const*> const& markers) {
    std::vector<math::Triangle3<float>> const surface = math::triangulate_delau(points);
    if (surface.empty())
        return std::nullopt;
    std::vector<V3> corners;
    std::vector<math::Face> soup;
    corners.reserve(surface.size() * 3);
    for (math::Triangle3<float> const& t : surface) {
        auto const i = static_cast<std::uint32_t>(corners.size());
        corners.insert(corners.end(), {t.p0, t.p1, t.p2});
        soup.push_back({i, i + 1, i + 2});
    }
    // The triangles arrive with three corners of their own each. Without welding no two would
    // share an edge, and every edge would count as outline: a square of two triangles has six
    // corners here and four vertices after it.
    gfx::BasicMeshF const mesh = gfx::WeldVerticesFloat(corners, soup);
    math::FaceMesh const faces = math::FaceMesh::Make(mesh.faces);

    lake_t lake;
    lake.subtype = sub;
    std::vector<bool> on_outline(mesh.vertices.size(), false);
    for (std::vector<math::FaceEdge> const& ring : OutlineRings(faces)) {
        for (math::FaceEdge const& e : ring) {
            on_outline[e.from] = true;
            on_outline[e.to] = true;
            // Ring edges run against the edges of their faces, so the edge is reversed to find the
            // face it borders.
            std::optional<math::Face> const face = faces.edge_face(mesh.faces, math::reversed(e));
            if (!face)
                continue;
            V3 const centroid = (mesh.vertices[face->a] + mesh.vertices[face->b] + mesh.vertices[face->c]) / 3.0f;
            AppendShorePoints(proxy, mesh.vertices[e.from], mesh.vertices[e.to], centroid, lake.shore_points);
        }
    }

    int builder = -1;
    // A vertex is repeated for each strip index that uses it, so the strip draws without an index
    // buffer. Positions and outline values are pushed in pairs and must stay equally long.
    for (std::uint32_t const index : math::FacesToTriangleStrip(mesh.faces, &builder)) {
        lake.strip_positions.push_back(mesh.vertices[index]);
        lake.strip_outline.push_back(on_outline[index] ? kLakeOutlineValue : kLakeInsideValue);
    }

    for (math::Face const& f : mesh.faces) {
        lake.triangles.push_back({mesh.vertices[f.a], mesh.vertices[f.b], mesh.vertices[f.c]});
        for (std::uint32_t const v : {f.a, f.b, f.c}) {
            // A level lake would otherwise have bounds of no height.
            lake.bounds = math::merge_bounds(lake.bounds, mesh.vertices[v] + V3{0.0f, 0.0f, kBoundsSlack});
            lake.bounds = math::merge_bounds(lake.bounds, mesh.vertices[v] - V3{0.0f, 0.0f, kBoundsSlack});
        }
    }

    flow_source_t const source = FlowSource(points, markers);
    lake.flow = LakeFlow(source.rotation, source.largest_mean_scale);
    return lake;
}

// Uploads the strip as two streams, three floats of position and one outline value per vertex; the
// vertex count comes from the positions alone.
std::shared_ptr<gl::GLVBOHolder> MakeLakeMesh(lake_t const& lake) {
    gl::VertexData data{.vertex_count = static_cast<std::uint32_t>(lake.strip_positions.size()), .streams = {}};
    data.streams.push_back({lake.strip_positions.data(), 12, 3, GL_FLOAT, 4});
    data.streams.push_back({lake.strip_outline.data(), 4, 1, GL_FLOAT, 4});
    return std::make_shared<gl::GLVBOHolder>(data);
}

}  // namespace

// The template's member definitions come from the impl header; instantiating here emits them for
// this render data type.
template class GameItemRenderer<WaterRenderData>;

math::Vec2<float> LakeFlow(float rotation, float largest_mean_scale) {
    // Below a mean scale of 1.1 the water is still; from there strength starts at 0.01 and grows
    // by 0.1 per unit. Scale 3 with rotation 0 gives strength 0.2 and a flow of about (0, -0.2).
    float const strength = largest_mean_scale < 1.1f ? 0.0f : (largest_mean_scale - 1.0f) / 10.0f;
    float const angle = rotation + kFlowTurn;
    return math::Vec2<float>{std::cos(angle), std::sin(angle)} * strength;
}

// Clusters each subtype separately, so neighbouring markers of different subtypes never join into
// one lake. The marker pointers refer into `items` and are used only during this call.
std::vector<lake_t> BuildLakes(SceneProxy const& proxy, std::vector<GameItem> const& items) {
    std::vector<lake_t> lakes;
    for (S const sub : kWaterOrder) {
        std::vector<GameItem const*> markers;
        std::vector<V3> points;
        for (GameItem const& item : items)
            if (item.subtype_ == sub) {
                markers.push_back(&item);
                points.push_back(item.placed());
            }
        for (std::vector<V3> const& lake_points : math::cluster_points(std::move(points), kLakeMarkerRadius)) {
            // Fewer than three points cannot form a triangle, so stray markers make no lake.
            if (lake_points.size() < 3)
                continue;
            if (std::optional<lake_t> lake = BuildLake(proxy, sub, lake_points, markers))
                lakes.push_back(std::move(*lake));
        }
    }
    return lakes;
}

void AddLakeBodies(std::vector<lake_t> const& lakes, EntityTree& tree) {
    for (lake_t const& lake : lakes) {
        std::uint32_t const id = tree.AddBody(lake.subtype, lake.bounds);
        Entity& e = tree.entity(id);
        auto data = std::make_unique<WaterData>();
        data->mesh = MakeLakeMesh(lake);
        data->shore_points = lake.shore_points;
        data->flow = lake.flow;
        e.data_ = std::move(data);
        // The body's shapes are replaced by the surface triangles, one shape each.
        e.shapes_.clear();
        for (std::array<V3, 3> const& t : lake.triangles)
            e.shapes_.push_back({.geometry = t, .direction = {0.0f, 1.0f, 0.0f}, .speed = 0.0f});
    }
}

void WaterRenderer::doEdited(GameItemRendererParams_Edited& params) {
    AddLakeBodies(BuildLakes(params.height_query, params.gameitems), params.entity_tree);
}

void WaterRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, WaterRenderData& data) {
    // Meshes and flows are refilled each frame as parallel lists: entry i of both belongs to the
    // same lake.
    data.meshes.clear();
    data.flows.clear();
    SessionInfo const& info = params.sessioninfo;
    EnvMaterial const& water = info.context_.immortal_.Data().season_env_.MaterialOrBase(kWaterMaterial);
    // The colour is multiplied by the material's alpha here, because the quads carry their own
    // pulsing alpha instead.
    math::Vec3<float> const colour{water.color_.x * water.color_.w, water.color_.y * water.color_.w,
                                   water.color_.z * water.color_.w};
    for (std::uint32_t const id : params.visible) {
        // Ids beyond the entity list are skipped, as are bodies listed as occlusion-only, which
        // get neither mesh nor shore lights.
        if (id >= params.entities.size() || ContainsSortedIndex(params.occlusion_only, id))
            continue;
        Entity const& e = params.entities[id];
        if (!IsWaterSub(e.subtype_))
            continue;
        auto const* lake = dynamic_cast<WaterData const*>(e.data_.get());
        if (lake == nullptr)
            continue;
        data.meshes.push_back(lake->mesh);
        data.flows.push_back(lake->flow);
        for (V3 const& p : lake->shore_points) {
            // Alpha swings between 0.15 and 0.20. Adding p.x shifts the phase, so shore points at
            // different x do not all pulse in step.
            float const alpha = 0.15f + 0.025f * (std::sin(info.time_ + p.x) + 1.0f);
            math::Mat4 const place = math::mat4_mul(math::mat4_translation(p),
                                                    math::mat4_scaling({kShoreHalfSize, kShoreHalfSize, 1.0f}));
            AddQuadToNamedBatch(params.quad_batches, kShoreTexture,
                                MakeMatrixQuad(place, {colour.x, colour.y, colour.z, alpha}, kShoreRect, std::nullopt));
        }
    }
}

}  // namespace game
