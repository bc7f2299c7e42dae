/*
 * Queues proxy entities when the world is edited and turns their particles into instance lists for
 * drawing. doLoadGL makes the shared quad, so it has to run before CreateRenderData hands that
 * quad on. For a frame, CreateRenderData empties the groups, finds the group matching a proxy's
 * key, lets the system's render function fill a scratch list, and appends two quads for a particle
 * that passes the culling. A group's five lists grow together, so one index means the same
 * particle in all of them.
 */
#include "game_src/renderers/particle_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/particles/particle_proxy_data.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_info.h"
#include "game_src/world/snow_slide_data.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/bounds.h"
#include "math_src/frustum.h"

namespace game {

template class GameItemRenderer<ns_framedata::ParticleRenderData>;

namespace {

using V3 = math::Vec3<float>;
using ns_framedata::ParticleDrawGroup;
using ns_framedata::ParticleRenderData;

// Vectors too short to normalise give the fallback, which is returned as it stands and so should
// already have unit length. This keeps a division by zero out of the quad matrices.
V3 UnitOr(V3 const& v, V3 const& fallback) {
    float const len_sq = math::length_sq(v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

// True when the point lies more than 2 m outside one of the view's planes.
bool FarOutside(math::Frustum const& view, V3 const& p) {
    // The plane normals point into the view, so a negative sum lies outside. The margin keeps
    // particles whose centre is just out of view while their quad still reaches in.
    return std::any_of(view.planes_.begin(), view.planes_.end(), [&](math::Vec4<float> const& plane) {
        return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < -2.0f;
    });
}

// Clearing keeps the vectors' capacity for the next frame, and restoring the key to the free
// marker lets FindParticleGroup give the group to a different key.
void ResetGroups(std::vector<ParticleDrawGroup>& groups) {
    for (ParticleDrawGroup& g : groups) {
        g.instances_a.clear();
        g.instances_b.clear();
        g.alphas_a.clear();
        g.alphas_b.clear();
        g.atlas.clear();
        g.texture_index = 0;
        g.color = {};
        g.unlit_mix = -1.0f;
    }
}

pending_entity_t ProxyEntity(ns_particles::ParticleSystem system, std::optional<std::uint32_t> target,
                             std::optional<EGameItemSub> target_sub_type, math::BoundingBox const& box) {
    auto data = std::make_unique<ns_entitydata::ParticleProxyData>(std::move(system));
    data->target_id = target;
    data->target_sub_type = target_sub_type;
    return pending_entity_t{.subtype_ = EGameItemSub::Particles_ParticlesProxy0, .box_ = box, .data_ = std::move(data)};
}

}  // namespace

ParticleRenderer::ParticleRenderer() : GameItemRenderer(EGameItemBaseType::Particles) {}
ParticleRenderer::~ParticleRenderer() = default;

void ParticleRenderer::doLoadGL(GameItemRendererParams_Load&) {
    // The quad lies in the plane y = 0, which fits ParticleQuadMatrix: x runs along its side
    // column and z along its up column. The corner (-1, 0, -1) gets uv (0, 0) and (1, 0, 1) gets
    // (1, 1).
    std::array<V3, 4> const positions{{{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}};
    std::array<math::Vec2<float>, 4> uvs{};
    for (std::size_t i = 0; i < positions.size(); ++i)
        uvs[i] = {(positions[i].x + 1.0f) / 2.0f, (positions[i].z + 1.0f) / 2.0f};
    gl::VertexData data{.vertex_count = 4, .streams = {}};
    data.streams.push_back({positions.data(), 12, 3, GL_FLOAT, 4});
    data.streams.push_back({uvs.data(), 8, 2, GL_FLOAT, 4});
    quad_ = std::make_shared<gl::GLVBOHolder>(data);
    quad_->flush_raw_dataGL_();
}

void ParticleRenderer::doEdited(GameItemRendererParams_Edited& params) {
    EntityTree const& tree = params.entity_tree;
    for (std::uint32_t const id : tree.subtype_list(EGameItemSub::Character_PlayerProxy))
        params.new_entities.push_back(ProxyEntity(ns_particles::MakeParticleSystem_Player(), id,
                                                  EGameItemSub::Character_PlayerProxy, tree.entity(id).box_));
    for (std::uint32_t const id : tree.CollectByBaseType(EGameItemBaseType::NPC)) {
        Entity const& npc = tree.entity(id);
        params.new_entities.push_back(ProxyEntity(ns_particles::MakeParticleSystem_NPC(), id, npc.subtype_, npc.box_));
    }
    // Without scene info only the trails above are queued; snow slides and chimneys both need it.
    if (params.sceneinfo == nullptr)
        return;
    for (pending_entity_t& e : MakeSnowSlideEntities(params.gameitems, params.sceneinfo))
        params.new_entities.push_back(std::move(e));
    // Smoke has no target whose box it could take, so the box is built around the chimney: a top
    // at z = 10 gives a box from z = -20 to z = 40.
    V3 const reach{15.0f, 15.0f, 30.0f};
    for (V3 const& chimney : params.sceneinfo->chimneys_)
        params.new_entities.push_back(ProxyEntity(ns_particles::MakeParticleSystem_Chimney(chimney), std::nullopt,
                                                  std::nullopt, math::box_from_min_max(chimney - reach, chimney + reach)));
}

void ParticleRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, ParticleRenderData& data) {
    data.quad = quad_;
    // Must come before the first FindParticleGroup, or last frame's instances would be drawn
    // again.
    ResetGroups(data.groups);
    SessionInfo const& info = params.sessioninfo;
    math::Camera const& camera = info.camera_;
    SceneProxy const& scene = info.scene_proxy_;
    bool const has_ground = scene.editor_scene_ != nullptr && !scene.heights().empty();
    for (std::uint32_t const id : info.entity_tree_.subtype_list(EGameItemSub::Particles_ParticlesProxy0)) {
        // The ids come from the session's entity tree but index the entity list in params, so an
        // id beyond that list is skipped.
        if (id >= params.entities.size())
            continue;
        auto const* proxy = dynamic_cast<ns_entitydata::ParticleProxyData const*>(params.entities[id].data_.get());
        if (proxy == nullptr)
            continue;
        ns_particles::ParticleSystem const& system = proxy->system;
        // The reference is good only until the next FindParticleGroup call, which may grow the
        // vector and move the groups; that is why it is fetched anew for each proxy.
        ParticleDrawGroup& group = FindParticleGroup(data.groups, system);
        if (!system.render_fn)
            continue;
        // Old entries from the previous proxy survive the resize, so a render function has to
        // write every field of every output.
        data.scratch.resize(system.particles.size());
        system.render_fn(system.particles, info, data.scratch);
        for (ns_particles::render_particle_t const& r : data.scratch) {
            // A particle is dropped only when both its quads are out of view. If one is visible
            // both are appended, which keeps the A and B lists the same length.
            if (r.size < 0.01f || (FarOutside(camera.frustum, r.pos) && FarOutside(camera.frustum, r.offset_pos)))
                continue;
            V3 const ground = has_ground ? scene.GetNormal(r.pos.x, r.pos.y) : V3{0.0f, 0.0f, 1.0f};
            // Both quads share this opacity and differ only by the system's scale. Chimney smoke
            // with alpha 0.3 in full light gives 0.216, so with scales 0.3 and 0.4 the quads get
            // about 0.065 and 0.086.
            float const o = ParticleOpacity(r.alpha, r.light);
            group.alphas_a.push_back(o * system.alpha_scale.x);
            group.alphas_b.push_back(o * system.alpha_scale.y);
            // ParticleQuadMatrix stores its values row by row; the transpose puts each column into
            // consecutive floats.
            group.instances_a.push_back(
                math::mat4_transpose(ParticleQuadMatrix(r.pos, r.size, camera.eye, ground, camera.up)));
            group.instances_b.push_back(
                math::mat4_transpose(ParticleQuadMatrix(r.offset_pos, r.size, camera.eye, ground, camera.up)));
            group.atlas.push_back(r.frame_uv);
        }
    }
    data.avalanches.clear();
    for (std::uint32_t const id : info.entity_tree_.subtype_list(EGameItemSub::Particles_AvalancheProxy0)) {
        if (id >= params.entities.size())
            continue;
        auto const* a = dynamic_cast<ns_entitydata::AvalancheData const*>(params.entities[id].data_.get());
        if (a != nullptr && a->state != ns_entitydata::AvalancheData::kArmed)
            data.avalanches.push_back(CopyAvalanche(*a));
    }
}

// Works on copies, so the avalanche itself is unchanged. Lists longer than the positions are cut
// and shorter ones padded with empty values: with 5 positions and 3 start times, the last two
// start times are empty optionals.
ns_framedata::AvalancheRenderRecord CopyAvalanche(ns_entitydata::AvalancheData const& avalanche) {
    ns_framedata::AvalancheRenderRecord r{.trails = avalanche.trails,
                                          .sources = avalanche.sources,
                                          .positions = avalanche.front,
                                          .velocities = avalanche.velocities,
                                          .started = avalanche.started,
                                          .stopped = avalanche.stopped};
    std::size_t const n = r.positions.size();
    r.trails.resize(n);
    r.sources.resize(n);
    r.velocities.resize(n);
    r.started.resize(n);
    r.stopped.resize(n);
    return r;
}

// Looks for an equal key before a free group, since taking a free one first could split one key
// over two groups. Keys are compared exactly, which works because systems from one maker get
// identical values.
ParticleDrawGroup& FindParticleGroup(std::vector<ParticleDrawGroup>& groups, ns_particles::ParticleSystem const& system) {
    ParticleDrawGroup key;
    key.texture_index = system.texture_index;
    key.color = system.color;
    key.unlit_mix = system.unlit_mix;
    auto const same = std::find_if(groups.begin(), groups.end(), [&](ParticleDrawGroup const& g) { return g.SameKey(key); });
    if (same != groups.end())
        return *same;
    auto const free = std::find_if(groups.begin(), groups.end(), [](ParticleDrawGroup const& g) { return g.IsFree(); });
    ParticleDrawGroup& group = free != groups.end() ? *free : groups.emplace_back();
    group.texture_index = key.texture_index;
    group.color = key.color;
    group.unlit_mix = key.unlit_mix;
    return group;
}

// The clamp has to precede the smoothing, whose curve leaves [0, 1] for inputs outside that range.
// Alpha 0.8 at light 0.3 becomes 0.2 and then 0.104; at light 0.5 or more it gives 0.896.
float ParticleOpacity(float alpha, float light) {
    float const o = std::clamp(alpha * (light < 0.5f ? 0.25f : 1.0f), 0.0f, 1.0f);
    return o * o * (3.0f - 2.0f * o);
}

math::Mat4 ParticleQuadMatrix(V3 pos, float size, V3 eye, V3 ground, V3 camera_up) {
    V3 const to_camera = UnitOr(eye - pos, {0.0f, 1.0f, 0.0f});
    // The direction is one fifth camera and four fifths ground normal. With the camera along +y
    // over flat ground the sum is (0, 0.2, 0.8), about (0, 0.24, 0.97) once normalised. The
    // fallback covers two directions that cancel out.
    V3 const facing = UnitOr(to_camera + (ground - to_camera) * 0.8f, {0.0f, 0.0f, 1.0f});
    // When the facing direction is parallel to the camera's up, the cross product vanishes and the
    // fallback keeps NaN out of the matrix. The up vector is used as given, so it should have unit
    // length.
    V3 const side = UnitOr(math::cross(facing, camera_up), facing);
    math::Mat4 m;
    auto const column = [&](int c, V3 const& v) {
        m.m[0 + c] = v.x;
        m.m[4 + c] = v.y;
        m.m[8 + c] = v.z;
    };
    column(0, side * size);
    column(1, facing * size);
    column(2, camera_up * size);
    column(3, pos);
    m.m[15] = 1.0f;
    return m;
}

}  // namespace game
