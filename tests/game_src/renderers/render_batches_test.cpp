/*
 * Checks how render instances are grouped into batches and how quads and object matrices are built
 * for them. The Add functions find or create the entry for a key and append to its list, keeping
 * the entries sorted whatever the order of the calls. Light quads go one step further: they are
 * collected in a named batch, then culled, sorted and packed into per-instance arrays. The last
 * test covers the placement of scene objects and the world bounds of their meshes.
 */
#include "game_src/renderers/render_batches.h"

#include <gtest/gtest.h>

#include "gfx_src/multi_obj_vbo.h"
#include "math_src/camera.h"

namespace {

// Matrices are stored row by row, so element 3 is the x translation; a different x gives each
// instance a matrix block of its own.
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
    // Alpha times 100 is rounded: 99.6 becomes level 100 and 99.4 becomes 99. The lower level
    // comes first although it was added last.
    for (float alpha : {1.0f, 0.996f, 0.994f})
        game::AddOcclusionInstance(batches, sun, &mesh, math::mat4_identity(), alpha);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].first.level, 99u);
    EXPECT_EQ(batches[0].second.size(), 1u);
    EXPECT_EQ(batches[1].first.level, 100u);  // 1.0 and 0.996 share an entry
    EXPECT_EQ(batches[1].second.size(), 2u);
    // The instance sits at the identity, so its matrix is just the sun's view-projection, stored
    // transposed.
    EXPECT_EQ(batches[1].second[0], math::mat4_transpose(sun.view_projection));
}

TEST(RenderBatches, AKeyKeepsItsEntryWhenItsListsAreEmptied) {
    game::material_batches_t batches;
    // The two ints stand in for meshes, as only their addresses enter the key. Which address is
    // lower is not known, so the test checks that the entries are in order, not which mesh comes
    // first.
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
    // Both entries survive the clear but only b has been refilled, so a loop over the batches must
    // expect empty lists.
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
    // An index past the last quadrant falls back to the first one and does not wrap: 7 modulo 4
    // would give quadrant 3.
    EXPECT_EQ(game::AtlasQuadrantRect(0), game::AtlasQuadrantRect(7));
    EXPECT_EQ(game::AtlasQuadrantRect(0), (math::Vec4<float>{0, 0, 0.5f, 0.5f}));
    EXPECT_EQ(game::AtlasQuadrantRect(3), (math::Vec4<float>{0.5f, 0.5f, 1, 1}));

    math::Camera camera;
    camera.SetPerspective({100, 100}, {1, 100}, {0, 0, 0}, {10, 0, 0}, {0, 0, 1}, 60);
    // Along the viewing direction the side vector falls back to (0, 1, 0).
    game::LightQuad const q =
        game::MakeBeamQuad({{5, 0, 0}, {8, 0, 0}}, camera, {1, 0.5f, 0.25f, 1}, {0, 0, 1, 1}, std::nullopt, {2, 4});
    // The widths are full widths, 2 at the start and 4 at the end, so the corners lie 1 and 2 to
    // either side of the beam.
    EXPECT_EQ(q.corners[0], (math::Vec3<float>{5, 1, 0}));
    EXPECT_EQ(q.corners[3], (math::Vec3<float>{8, -2, 0}));
    // Without a secondary colour the quad takes the rgb of its primary one.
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
    // All three quads face the same way and differ in y, which is the distance along the view
    // since the camera looks down +y from the origin.
    batch.quads = {at(10, 0.5f), at(-30, 1.0f), at(40, 1.0f)};  // the second is behind the camera
    game::CullSortPackQuadBatch(batch, camera, 0.5f);
    // Packing empties the quad list; from here on the data is in the packed arrays.
    EXPECT_TRUE(batch.quads.empty());
    EXPECT_TRUE(batch.packed);
    ASSERT_EQ(batch.positions.size(), 2u);
    EXPECT_EQ(batch.positions[0].m[1], 39.0f);  // y of the far quad's first corner: drawn first
    // The near quad is packed second, and its alpha of 0.5 is multiplied by the 0.5 passed to the
    // call.
    EXPECT_EQ(batch.primary_colours[1].w, 0.25f);
    EXPECT_EQ(batch.positions[0].m[3], 0.0f);  // u min completes the first row
    EXPECT_EQ(batch.positions[0].m[11], 1.0f);  // u max the third
}

// A placed object: turned by its base matrix (a quarter turn about z), tilted by its second (a
// quarter turn about x), scaled, then moved by its offset; a base matrix with a translation of its
// own keeps it unscaled.
TEST(SceneObjectHelpers, WorldMatrixAxisAndMeshBounds) {
    game::scene_object_pose_t pose;
    pose.base = {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};    // x -> y
    pose.second = {{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};  // y -> z, z -> -y
    pose.offset = {10, 20, 30};
    pose.scale = 2.0f;
    struct row_t {
        math::Vec3<float> local, world;
    };
    math::Mat4 const w = game::SceneObjectWorldMatrix(pose);
    // The second matrix applies before the base. Local z tilts to -y, which the base turns to +x,
    // and the scale of 2 gives 12. In the other order local x would end up along z instead of y.
    for (row_t const& r : {row_t{{0, 0, 0}, {10, 20, 30}}, row_t{{1, 0, 0}, {10, 22, 30}},
                           row_t{{0, 1, 0}, {10, 20, 32}}, row_t{{0, 0, 1}, {12, 20, 30}}}) {
        math::Vec3<float> const p = math::transform_point(w, r.local);
        EXPECT_NEAR(math::length(p - r.world), 0.0f, 1e-5f) << r.local.x << r.local.y << r.local.z;
    }
    // The axis is one local unit along z taken through the same matrix, so it starts at the offset
    // and is 2 long at this scale.
    math::Line3<float> const axis = game::SceneObjectAxisSegment(pose);
    EXPECT_EQ(axis.start, (math::Vec3<float>{10, 20, 30}));
    EXPECT_NEAR(math::length(axis.end - math::Vec3<float>{12, 20, 30}), 0.0f, 1e-5f);

    game::scene_object_pose_t moved;
    moved.base = math::mat4_identity();
    moved.base.m[3] = 1.0f;  // its own translation is not scaled
    moved.scale = 3.0f;
    EXPECT_EQ(math::transform_point(game::SceneObjectWorldMatrix(moved), {0, 0, 0}), (math::Vec3<float>{1, 0, 0}));

    gfx::SubObjVBO mesh;
    mesh.parts.resize(2);
    mesh.parts[0].positions = {{-1, -1, 0}, {1, 1, 0}};
    mesh.parts[1].positions = {{0, 0, 5}};
    // The bounds span all parts: local z from 0 to 5 becomes world x from 10 to 20, and local x
    // and y from -1 to 1 become 18 to 22 and 28 to 32.
    math::BoundingBox const box = game::TransformedMeshBounds(w, mesh);
    EXPECT_NEAR(box.min.x, 10.0f, 1e-5f);
    EXPECT_NEAR(box.max.x, 20.0f, 1e-5f);  // the top, 5 m up the tilted axis, twice the size
    EXPECT_NEAR(box.min.y, 18.0f, 1e-5f);
    EXPECT_NEAR(box.max.y, 22.0f, 1e-5f);
    EXPECT_NEAR(box.min.z, 28.0f, 1e-5f);
    EXPECT_NEAR(box.max.z, 32.0f, 1e-5f);
    // The radius is half the diagonal of the 10 by 4 by 4 world box, about 5.74.
    EXPECT_NEAR(box.radius, 0.5f * std::sqrt(100.0f + 16.0f + 16.0f), 1e-4f);
    EXPECT_TRUE(math::is_empty_box(game::TransformedMeshBounds(w, gfx::SubObjVBO{})));
}

}  // namespace
