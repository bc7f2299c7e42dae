// The particle renderer's frame rules: which draw group a system's particles join, how opaque and
// how turned their quads are, the colours the material pass draws them with, and its copy of the
// running avalanches.

#include "game_src/renderers/particle_renderer.h"

#include <gtest/gtest.h>
#include <boost/any.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "game_src/frame/frame_info.h"
#include "game_src/render_passes/particle_group.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/snow_slide_data.h"
#include "math_src/bounds.h"
#include "math_src/camera.h"
#include "math_src/mat4.h"
#include "game_src/session_fixture.h"

namespace {

using game::ns_framedata::ParticleDrawGroup;
using game::ns_particles::ParticleSystem;
using V3 = math::Vec3<float>;

ParticleSystem Styled(std::uint64_t texture, V3 color, float unlit_mix) {
    ParticleSystem s(nullptr, nullptr);
    s.texture_index = texture;
    s.color = color;
    s.unlit_mix = unlit_mix;
    return s;
}

TEST(ParticleRenderer, SystemsOfOneLookShareADrawGroup) {
    std::vector<ParticleDrawGroup> groups;
    ParticleDrawGroup& a = game::FindParticleGroup(groups, Styled(36, {1, 1, 1}, 0.0f));
    a.alphas_a.push_back(1.0f);
    ParticleDrawGroup& b = game::FindParticleGroup(groups, Styled(36, {1, 1, 1}, 0.0f));
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(groups.size(), 1u);
    // Another colour: a group of its own.
    game::FindParticleGroup(groups, Styled(36, {0.6f, 0.6f, 1}, 0.0f));
    EXPECT_EQ(groups.size(), 2u);
    // A group freed in an earlier frame is taken before one is appended.
    groups[0] = ParticleDrawGroup{};
    ParticleDrawGroup& c = game::FindParticleGroup(groups, Styled(34, {0.6f, 0.6f, 0.6f}, 1.0f));
    EXPECT_EQ(&c, &groups[0]);
    EXPECT_EQ(c.texture_index, 34u);
    EXPECT_EQ(c.unlit_mix, 1.0f);
    EXPECT_EQ(groups.size(), 2u);
}

TEST(ParticleRenderer, ShadeQuartersTheOpacityBeforeItIsSmoothed) {
    struct case_t {
        float alpha, light, expected;
    };
    case_t const cases[] = {
        {1.0f, 1.0f, 1.0f},
        {1.0f, 0.49f, 0.15625f},  // 0.25 smoothed
        {0.5f, 0.5f, 0.5f},       // the middle stays
        {3.0f, 1.0f, 1.0f},       // clamped
        {-1.0f, 1.0f, 0.0f},
    };
    for (case_t const& c : cases)
        EXPECT_FLOAT_EQ(game::ParticleOpacity(c.alpha, c.light), c.expected) << c.alpha << " " << c.light;
}

TEST(ParticleRenderer, AQuadFacesTheCameraLeaningOntoTheGround) {
    V3 const pos{10, 20, 5};
    // The camera 10 m to the south, level with the particle; flat ground.
    math::Mat4 const m = game::ParticleQuadMatrix(pos, 2.0f, {10, 10, 5}, {0, 0, 1}, {0, 0, 1});
    EXPECT_EQ(math::transform_point(m, {0, 0, 0}), pos);
    // The quad's normal (its y axis) leans 80 % of the way from the camera toward the ground normal.
    V3 const facing = math::transform_point(m, {0, 1, 0}) - pos;
    V3 const expected = V3{0, -0.2f, 0.8f} / std::sqrt(0.68f) * 2.0f;
    EXPECT_NEAR(facing.x, expected.x, 1e-5f);
    EXPECT_NEAR(facing.y, expected.y, 1e-5f);
    EXPECT_NEAR(facing.z, expected.z, 1e-5f);
    // Its side runs level, across the view, `size` from the centre to the edge.
    V3 const side = math::transform_point(m, {1, 0, 0}) - pos;
    EXPECT_NEAR(math::length(side), 2.0f, 1e-5f);
    EXPECT_NEAR(math::dot(side, facing), 0.0f, 1e-5f);
    // Seen from straight above, facing and camera up are parallel: the side falls back to the facing.
    math::Mat4 const above = game::ParticleQuadMatrix(pos, 1.0f, {10, 20, 50}, {0, 0, 1}, {0, 0, 1});
    for (float v : above.m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ParticleRenderer, TheUnlitMixPullsOnlyTheQuadsAtTheParticlesTowardTheirColour) {
    V3 const tint{1, 1, 1}, sun{1, 1, 1}, sky{0.5f, 0.5f, 0.5f}, grey{0.6f, 0.6f, 0.6f};
    game::particle_colours_t const rim = game::ParticleDrawColours(tint, sun, sky, grey, 1.0f, false);
    EXPECT_NEAR(rim.lit.x, 0.3f, 1e-6f);  // sky light only
    EXPECT_NEAR(rim.occluded.x, 0.15f, 1e-6f);
    game::particle_colours_t const own = game::ParticleDrawColours(tint, sun, sky, grey, 1.0f, true);
    EXPECT_NEAR(own.lit.x, 0.6f, 1e-6f);  // fully unlit: its own grey
    EXPECT_NEAR(own.occluded.x, 0.9f, 1e-6f);
    game::particle_colours_t const lit = game::ParticleDrawColours(tint, sun, sky, grey, 0.0f, true);
    EXPECT_NEAR(lit.lit.x, 1.5f, 1e-6f);  // sky and twice the sun
}

TEST(ParticleRenderer, TheCopyOfAnAvalancheHoldsOneEntryPerPositionInEveryList) {
    game::ns_entitydata::AvalancheData a;
    a.state = game::ns_entitydata::AvalancheData::kRunning;
    a.front = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    a.sources = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};  // longer: cut
    a.trails = {{{.time = 1.0f, .position = {1, 2, 3}}}};          // shorter: filled with empty trails
    a.velocities = {{.direction = {1, 0, 0}, .speed = 9.0f}};
    a.started = {1.0f, 1.2f};
    a.stopped = {};
    game::ns_framedata::AvalancheRenderRecord const r = game::CopyAvalanche(a);
    EXPECT_EQ(r.positions, a.front);
    for (std::size_t n : {r.trails.size(), r.sources.size(), r.velocities.size(), r.started.size(), r.stopped.size()})
        EXPECT_EQ(n, 3u);
    EXPECT_EQ(r.trails[0].size(), 1u);
    EXPECT_TRUE(r.trails[2].empty());
    EXPECT_EQ(r.sources[2], (V3{7, 8, 9}));
    EXPECT_EQ(r.velocities[0].speed, 9.0f);
    EXPECT_EQ(r.velocities[1].speed, 0.0f);
    EXPECT_EQ(r.started[1], 1.2f);
    EXPECT_FALSE(r.started[2].has_value());
    EXPECT_FALSE(r.stopped[0].has_value());
}

TEST(ParticleRenderer, OnlyAvalanchesThatLeftTheirArmedStateAreCopiedEachFrame) {
    test::SessionFixture session;
    game::EntityTree& tree = *session.immortal().entity_tree_;
    auto add = [&](std::uint8_t state, V3 at) {
        auto d = std::make_unique<game::ns_entitydata::AvalancheData>();
        d->sources = d->front = {at, at + V3{5, 0, 0}};
        d->state = state;
        std::uint32_t const id =
            tree.AddBody(game::EGameItemSub::Particles_AvalancheProxy0, math::make_bounds_sphere(d->sources));
        tree.entity(id).data_ = std::move(d);
    };
    add(game::ns_entitydata::AvalancheData::kArmed, {0, 0, 0});
    add(game::ns_entitydata::AvalancheData::kRunning, {50, 0, 0});
    add(7, {100, 0, 0});  // resting

    game::ParticleRenderer renderer;
    boost::any data = renderer.doConstructRenderData();
    auto frame = session.Frame(1.0f);
    auto draw = [&] {
        std::vector<std::uint32_t> const none;
        math::Camera const camera;
        game::material_batches_t materials;
        game::coloured_batches_t coloured;
        game::occlusion_batches_t occlusion;
        game::named_quad_batches_t quads, beams;
        game::layers_t layers;
        game::meshid_batches_t meshids;
        game::GameItemRendererParams_CreateRenderData params{.visible = none,
                                                             .occlusion_only = none,
                                                             .sessioninfo = frame->info,
                                                             .occlusion_camera = camera,
                                                             .renderdata = data,
                                                             .material_batches = materials,
                                                             .coloured_batches = coloured,
                                                             .occlusion_batches = occlusion,
                                                             .quad_batches = quads,
                                                             .beam_batches = beams,
                                                             .layers = layers,
                                                             .meshid_batches = meshids,
                                                             .entities = tree.entities()};
        renderer.doCreateRenderData(params);
        return boost::any_cast<game::ns_framedata::ParticleRenderData const&>(data).avalanches;
    };
    std::vector<game::ns_framedata::AvalancheRenderRecord> const first = draw();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].positions[0], (V3{50, 0, 0}));
    EXPECT_EQ(first[1].positions[0], (V3{100, 0, 0}));
    EXPECT_EQ(first[0].started.size(), 2u);  // sized to the positions though the world left them empty
    // Rebuilt, not appended to, the next frame.
    EXPECT_EQ(draw().size(), 2u);
}

}  // namespace
