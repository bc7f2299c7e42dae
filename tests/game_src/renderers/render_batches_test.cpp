#include "game_src/renderers/render_batches.h"

#include <gtest/gtest.h>

#include "math_src/camera.h"

namespace {

math::ModelMatrices Matrices(float x) {
    math::Mat4 m = math::mat4_identity();
    m.m[3] = x;
    math::ModelMatrices block;
    math::make_model_matrices(block, m);
    return block;
}

TEST(RenderBatches, OcclusionLevelsRoundToWholePercents) {
    math::Camera sun;
    sun.SetOrthographic({512, 512}, {1, 200}, {0, 0, 100}, {0, 0, 0}, {0, 1, 0}, 120, 120);
    game::occlusion_batches_t batches;
    int const mesh = 0;
    for (float alpha : {1.0f, 0.996f, 0.994f})
        game::AddOcclusionInstance(batches, sun, &mesh, math::mat4_identity(), alpha);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].first.level, 99u);
    EXPECT_EQ(batches[0].second.size(), 1u);
    EXPECT_EQ(batches[1].first.level, 100u);  // 1.0 and 0.996 share an entry
    EXPECT_EQ(batches[1].second.size(), 2u);
    EXPECT_EQ(batches[1].second[0], math::mat4_transpose(sun.view_projection));
}

TEST(RenderBatches, AKeyKeepsItsEntryWhenItsListsAreEmptied) {
    game::material_batches_t batches;
    int const mesh_a = 0, mesh_b = 0;
    game::MaterialBatchKey const a{.mesh = &mesh_a};
    game::MaterialBatchKey const b{.mesh = &mesh_b};
    game::AddMaterialInstance(batches, b, Matrices(1));
    game::AddMaterialInstance(batches, a, Matrices(2));
    game::AddMaterialInstance(batches, b, Matrices(3));
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_TRUE(batches[0].first < batches[1].first);
    game::ClearInstanceLists(batches);
    game::AddMaterialInstance(batches, b, Matrices(4));
    EXPECT_EQ(batches.size(), 2u);
    std::size_t total = 0;
    for (auto const& entry : batches)
        total += entry.second.size();
    EXPECT_EQ(total, 1u);
}

TEST(RenderBatches, NamedBatchesSortByBytesWithAPrefixFirst) {
    game::named_quad_batches_t batches;
    game::LightQuad const quad{};
    for (char const* name : {"lights_fade_r", "lights", "glow", "lights"})
        game::AddQuadToNamedBatch(batches, name, quad);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].texture, "glow");
    EXPECT_EQ(batches[1].texture, "lights");
    EXPECT_EQ(batches[1].quads.size(), 2u);
    EXPECT_EQ(batches[2].texture, "lights_fade_r");
}

TEST(RenderBatches, AtlasQuadrantsAndBeamsAlongTheView) {
    EXPECT_EQ(game::AtlasQuadrantRect(0), game::AtlasQuadrantRect(7));
    EXPECT_EQ(game::AtlasQuadrantRect(0), (math::Vec4<float>{0, 0, 0.5f, 0.5f}));
    EXPECT_EQ(game::AtlasQuadrantRect(3), (math::Vec4<float>{0.5f, 0.5f, 1, 1}));

    math::Camera camera;
    camera.SetPerspective({100, 100}, {1, 100}, {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 60);
    // Along the viewing direction the side vector falls back to (0, 1, 0).
    game::LightQuad const q =
        game::MakeBeamQuad({{5, 0, 0}, {8, 0, 0}}, camera, {1, 0.5f, 0.25f, 1}, {0, 0, 1, 1}, std::nullopt, {2, 4});
    EXPECT_EQ(q.corners[0], (math::Vec3<float>{5, 1, 0}));
    EXPECT_EQ(q.corners[3], (math::Vec3<float>{8, -2, 0}));
    EXPECT_EQ(q.colour_secondary, (math::Vec3<float>{1, 0.5f, 0.25f}));
}

TEST(RenderBatches, LightQuadsOutOfViewAreCulledAndTheRestPackedFarthestFirst) {
    math::Camera camera;
    camera.SetPerspective({100, 100}, {1, 100}, {0, 0, 0}, {0, 10, 0}, {0, 0, 1}, 60);
    auto at = [](float y, float alpha) {
        math::Mat4 m = math::mat4_identity();
        m.m[7] = y;
        return game::MakeMatrixQuad(m, {1, 1, 1, alpha}, {0, 0, 1, 1}, std::nullopt);
    };
    game::NamedQuadBatch batch;
    batch.quads = {at(10, 0.5f), at(-30, 1.0f), at(40, 1.0f)};  // the second is behind the camera
    game::CullSortPackQuadBatch(batch, camera, 0.5f);
    EXPECT_TRUE(batch.quads.empty());
    EXPECT_TRUE(batch.packed);
    ASSERT_EQ(batch.positions.size(), 2u);
    EXPECT_EQ(batch.positions[0].m[1], 39.0f);  // y of the far quad's first corner: drawn first
    EXPECT_EQ(batch.primary_colours[1].w, 0.25f);
    EXPECT_EQ(batch.positions[0].m[3], 0.0f);  // u min completes the first row
    EXPECT_EQ(batch.positions[0].m[11], 1.0f);  // u max the third
}

}  // namespace
