/*
 * Turns each avalanche record into a sorted list of sprites and draws that list twice, shadows
 * first and clouds second. For each record DrawAvalancheGroup gathers the sprites, samples the
 * ground under them, then draws; sampling has to come before drawing, because the tilt of both
 * passes and the lowest height of the shadow depend on it. Program, texture and quad are bound
 * once for all records. The gathering, sampling, placing and animation functions make no GL calls,
 * and the requested GL state is copied before the changes and put back at the end.
 */
#include "game_src/render_passes/avalanche_group.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/particle_renderer.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/random_sequences.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/sorted_names.h"
#include "math_src/model_matrix.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

constexpr std::string_view kProgram = "AvalancheParticlesAnim";
constexpr std::string_view kTexture = "avalanche4_anim16f_r";
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegenerateSq = 4.7683716e-7f;  // 2^-21
constexpr float kLift = 1.5f;                   // m: the cloud's centre above its point
constexpr float kShadowAway = 2.0f;             // m the shadow is moved away from the sun
constexpr float kShadowAboveGround = 0.5f;      // m: the shadow never sinks into the snow

// The fallback covers vectors too short to divide by their length, which would give infinite or
// NaN components.
V3 UnitOr(V3 const& v, V3 const& fallback) {
    float const len_sq = math::length_sq(v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

bool HasHeights(SceneProxy const& terrain) {
    return terrain.editor_scene_ != nullptr && !terrain.heights().empty();
}

float HeightAt(SceneProxy const& terrain, float x, float y) {
    return ns_scene::SampleGridBilinear(terrain.heights(), terrain.world_min_, terrain.world_max_, {x, y});
}

V3 TriangleNormal(SceneProxy const& terrain, std::array<math::Vec2<float>, 3> const& xy) {
    std::array<V3, 3> p;
    for (std::size_t i = 0; i < 3; ++i)
        p[i] = {xy[i].x, xy[i].y, HeightAt(terrain, xy[i].x, xy[i].y)};
    // The length is twice the triangle's area, so a tiny or collapsed triangle falls under the
    // limit and counts as level ground.
    V3 const n = math::cross(p[1] - p[0], p[2] - p[0]);
    float const len_sq = math::length_sq(n);
    return len_sq <= kDegenerateSq ? V3{0.0f, 0.0f, 1.0f} : n / std::sqrt(len_sq);
}

math::Vec2<float> AtlasCell(float frame) {
    auto const cell = static_cast<std::int64_t>(frame);
    // The remainder of a negative number is negative in C++, so 16 is added before the second one:
    // -3 becomes 13. Cell 13 is column 1, row 3, at offset (0.25, 0.75).
    auto const i = static_cast<int>(((cell % 16) + 16) % 16);
    return {static_cast<float>(i % 4) * 0.25f, static_cast<float>(i / 4) * 0.25f};
}

struct sprite_draw_t {
    V3 camera_dir;  // unit, from the camera's target to its eye
    V3 sun_dir;     // unit, towards the sun
    float now = 0.0f;
};

void DrawSprites(gl::ShaderUse& use, std::span<avalanche_sprite_t const> sprites, sprite_draw_t const& d,
                 bool shadow) {
    use.SetInt("uIsShadow", shadow ? 1 : 0);
    std::span<float const> const random = RandomFloatSequence();
    for (avalanche_sprite_t const& s : sprites) {
        V3 const position = AvalancheCloudCentre(s, d.sun_dir, shadow);
        // The shadow lies nearly flat on the snow; the cloud mostly faces the camera.
        float const lean = shadow ? 0.9f : 0.2f;
        // The camera direction keeps 80% of the weight for a cloud and 10% for a shadow; the
        // ground normal has the rest.
        V3 const up = UnitOr(d.camera_dir + (s.ground_normal - d.camera_dir) * lean, {0.0f, 0.0f, 1.0f});
        // The turn depends on the front point's index alone, so a point and its trail share it and
        // it does not flicker between frames. Index 3 reads entry 87.
        float const spin = random.empty() ? 0.0f : random[(s.index * 29) % random.size()] * kTwoPi;
        // Read from right to left: spin the square about its own z axis, tilt that axis onto up,
        // then move it into place.
        math::Mat4 const model = math::mat4_mul(math::mat4_mul(math::mat4_translation(position),
                                                               math::rotation_between({0.0f, 0.0f, 1.0f}, up)),
                                                math::mat4_rotation_z(spin));
        gl::ModelTransform transform;
        math::make_model_matrices(transform, model);
        use.SetModelMatrix(transform);
        atlas_frames_t const frames = AvalancheAtlasFrames(AvalancheAnimation(s, d.now));
        use.SetVec2("uCorner0", frames.corner0);
        use.SetVec2("uCorner1", frames.corner1);
        use.SetFloat("uAnimationT", frames.t);
        use.SetFloat("uStartTimeParticle", s.time);
        use.SetFloat("uStartTimeTrail", s.start);
        use.SetFloat("uKillTime", s.kill);
        // Exact comparison works here because GatherAvalancheSprites copies the same frame time
        // into a front point's sprite.
        use.SetInt("uIsFirst", s.time == d.now ? 1 : 0);
        use.DrawFan();
    }
}

}  // namespace

void GatherAvalancheSprites(ns_framedata::AvalancheRenderRecord const& avalanche, float now,
                            std::vector<avalanche_sprite_t>& out) {
    out.clear();
    // The four lists run in parallel by front point; the shortest one bounds the loop, so uneven
    // lists are not read past their end.
    std::size_t const n = std::min({avalanche.positions.size(), avalanche.started.size(), avalanche.stopped.size(),
                                    avalanche.trails.size()});
    for (std::size_t i = 0; i < n; ++i) {
        // For a point still running, now - kill is far below zero, so the age test lets it
        // through.
        float const kill = avalanche.stopped[i].value_or(kNeverStopped);
        if (now - kill > kAvalancheSpriteLife || !avalanche.started[i])
            continue;
        float const start = *avalanche.started[i];
        for (ns_entitydata::avalanche_trail_sample_t const& t : avalanche.trails[i]) {
            // The sprite pushed after this loop already stands for the present moment; a sample
            // with the same time would draw the point twice.
            if (t.time == now || now - t.time > kAvalancheSpriteLife)
                continue;
            out.push_back({.time = t.time, .start = start, .kill = kill, .position = t.position, .index = i});
        }
        // A stopped point still gets this sprite, stamped with now, until its two seconds are
        // over; its stop time travels along as kill.
        out.push_back({.time = now, .start = start, .kill = kill, .position = avalanche.positions[i], .index = i});
    }
    // Blending depends on drawing order, so the order is fixed here; being stable, the sort leaves
    // equal times in the order they were pushed.
    std::stable_sort(out.begin(), out.end(), [](avalanche_sprite_t const& a, avalanche_sprite_t const& b) {
        return a.index != b.index ? a.index < b.index : a.time < b.time;
    });
}

void SampleAvalancheGround(SceneProxy const& terrain, std::span<avalanche_sprite_t> sprites) {
    if (!HasHeights(terrain)) {
        for (avalanche_sprite_t& s : sprites) {
            // Matches the lower bound in AvalancheCloudCentre: a point at z 10 gets ground 9.5, so
            // its shadow may go down to 10, the point's own height.
            s.ground_height = s.position.z - kShadowAboveGround;
            s.ground_normal = {0.0f, 0.0f, 1.0f};
        }
        return;
    }
    // The smaller cell side sets the reach: cells of 2 m by 3 m give d = 1.6 and h = 0.8.
    float const d = 0.8f * std::min(terrain.cell_size_.x, terrain.cell_size_.y);
    float const h = d / 2.0f;
    for (avalanche_sprite_t& s : sprites) {
        float const x = s.position.x;
        float const y = s.position.y;
        s.ground_height = HeightAt(terrain, x, y);
        // The second triangle is the first one turned half round about the point, so the slope is
        // taken evenly from both sides. Both are wound counter-clockwise seen from above;
        // reversing one would make the normals work against each other in the sum.
        V3 const a = TriangleNormal(terrain, {{{x - d, y - h}, {x + d, y - h}, {x, y + d}}});
        V3 const b = TriangleNormal(terrain, {{{x + d, y + h}, {x - d, y + h}, {x, y - d}}});
        s.ground_normal = UnitOr(a + b, {0.0f, 0.0f, 1.0f});
    }
}

atlas_frames_t AvalancheAtlasFrames(float a) {
    // For a = 5.25 the cells are 5 at (0.25, 0.25) and 6 at (0.5, 0.25), with t = 0.25. From 15.5
    // the second cell wraps to 0, and a whole number gives the same cell twice with t = 0.
    return {.corner0 = AtlasCell(std::floor(a)), .corner1 = AtlasCell(std::ceil(a)), .t = a - std::trunc(a)};
}

V3 AvalancheCloudCentre(avalanche_sprite_t const& s, V3 sun_dir, bool shadow) {
    if (!shadow)
        return s.position + V3{0.0f, 0.0f, kLift};
    // With the sun overhead, a point at z 10 on ground at 10 gives 10 + 1.5 - 2 = 9.5, which the
    // bound raises to 10.5.
    return {s.position.x - kShadowAway * sun_dir.x, s.position.y - kShadowAway * sun_dir.y,
            std::max(s.position.z + kLift - kShadowAway * sun_dir.z, s.ground_height + kShadowAboveGround)};
}

float AvalancheAnimation(avalanche_sprite_t const& s, float now) {
    // A front point has age zero and runs at 35 frames a second; a trail point runs at 2 a second
    // from its own time. Index 2 adds 82.246, which starts it in cell 2 of 16.
    return (s.time == now ? now * 35.0f : 0.0f) + (now - s.time) * 2.0f + static_cast<float>(s.index) * 41.123f;
}

void DrawAvalancheGroup(MaterialPassInput const& input) {
    FrameInfo const& frame = input.frame;
    auto const* data = ParticleRenderer::RenderDataIn(frame, EGameItemBaseType::Particles);
    if (data == nullptr || data->avalanches.empty() || input.context.render_loop_data == nullptr ||
        input.context.textures == nullptr)
        return;
    gfx::RenderLoopData const& loop = *input.context.render_loop_data;
    // The search needs the pool's names in sorted order, and the index it finds must fit the
    // texture list as well.
    auto const texture = gl::BinarySearchByName(input.context.textures->names(), kTexture);
    if (!texture.found)
        return;

    // Only the render side touches this list; it keeps its storage from frame to frame.
    static std::vector<avalanche_sprite_t> sprites;

    auto& gls = gl::GLGlobalState::instance();
    // Taken after the last early return, so no exit leaves the changed state behind.
    gl::RenderState const saved = gls.requested();
    gl::RenderState& r = gls.requested();
    // Depth is tested but not written: clouds vanish behind the scene, yet do not cut holes into
    // one another.
    r.mask = "rgb";
    r.blend = true;
    r.blend_src = GL_SRC_ALPHA;
    r.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    r.cull = false;
    r.depth_test = true;
    gls.mark_out_of_sync();

    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(gfx::FixedProgramName(kProgram, frame.gfx_quality_[0]));
    use.SetCamera(frame.camera_);
    gfx::SetLightUniforms(frame.light_, use);
    use.SetSampler("uTexture", input.context.textures->textures()[texture.index]);
    use.EnableAttribute("aVertex", loop.postprocess_quad, 0);
    use.DisableUnusedAttributes();
    sprite_draw_t const d{
        .camera_dir = UnitOr(frame.camera_.eye - frame.camera_.target, {0.0f, 1.0f, 0.0f}),
        .sun_dir = frame.height_query_.sun_dir_,
        .now = frame.time_,
    };
    use.SetVec3("uPlayerPosition", frame.player_centre_);
    use.SetVec3("uLOM_SunDirection", d.sun_dir);
    use.SetFloat("uNow", d.now);
    use.SetFloat("uTime", d.now);

    for (ns_framedata::AvalancheRenderRecord const& avalanche : data->avalanches) {
        GatherAvalancheSprites(avalanche, d.now, sprites);
        SampleAvalancheGround(frame.height_query_, sprites);
        // All shadows of an avalanche go before its clouds, so they cannot darken them. The order
        // holds within one avalanche; the next one's shadows come after this one's clouds.
        DrawSprites(use, sprites, d, true);
        DrawSprites(use, sprites, d, false);
    }
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

}  // namespace game
