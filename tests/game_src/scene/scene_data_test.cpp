/*
 * Tests the scene's store of ground blocks, occlusion images and shared vertex buffers. Blocks go
 * into a quadtree held as one node array: a leaf takes 36 entries, then hands them to four
 * children side by side, down to depth 32. One upload call sends occlusion images and block
 * buffers to the GPU and frees the images in main memory. The ground case follows a mesh from
 * generation through indexing to that upload. Cases that upload run in a fixture with a GL
 * context; the others need none.
 */
#include "game_src/scene/scene_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "etc2_writer.h"
#include "game_src/scene/ground_mesh.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_vertex_index.h"
#include "math_src/bounds.h"
#include "support/test_support.h"

namespace {

using V2 = math::Vec2<float>;

math::BoundingBox box_at(float x, float y, float half = 1.0f) {
    return math::box_from_min_max({x - half, y - half, 0}, {x + half, y + half, 2});
}

game::ns_ground::GroundBlock block(std::uint32_t tag) {
    game::ns_ground::GroundBlock b;
    b.value_a_ = tag;
    return b;
}

// Walks the subtree by index, as a split node's four children lie at first_child to first_child +
// 3. Entries left in split nodes would be counted too, so the total shows whether a block was lost
// or doubled.
std::size_t entries_below(game::SceneData const& d, std::uint64_t node) {
    game::block_tree_node_t const& n = d.block_tree_[node];
    std::size_t count = n.entries.size();
    if (n.split) {
        for (std::uint64_t c = 0; c < 4; ++c)
            count += entries_below(d, n.first_child + c);
    }
    return count;
}

TEST(SceneData, ResetGrowsTheBoundsFourfoldAboutTheirCentre) {
    struct case_t {
        float min_x, min_y, max_x, max_y;
        V2 want_min, want_max;
    };
    // Half extents are multiplied by four: 0..100 by 0..50 has centre (50, 25) and half size (50,
    // 25), so x runs over 50 -/+ 200 and y over 25 -/+ 100.
    case_t const cases[] = {
        {0, 0, 100, 50, {-150, -75}, {250, 125}},
        {10, 0, 0, 10, {-64000, -64000}, {64000, 64000}},  // min x above max x
    };
    for (case_t const& c : cases) {
        game::SceneData d;
        // Both maps get an entry first, so that the empty checks after Reset prove the clearing.
        d.blockhandlers_[static_cast<game::EGroundMaterial>(100)];
        d.keyed_lists_[7] = {1};
        d.Reset(c.min_x, c.min_y, c.max_x, c.max_y);
        ASSERT_EQ(d.block_tree_.size(), 1u);
        EXPECT_EQ(d.block_tree_[0].rect_min, c.want_min);
        EXPECT_EQ(d.block_tree_[0].rect_max, c.want_max);
        EXPECT_FALSE(d.block_tree_[0].parent.has_value());
        EXPECT_TRUE(math::is_empty_box(d.block_tree_[0].box));
        EXPECT_EQ(d.env_occlusion_.size(), (math::marray_size_t{64, 64}));
        EXPECT_TRUE(d.blockhandlers_.empty());
        EXPECT_TRUE(d.keyed_lists_.empty());
    }
    game::SceneData const fresh;
    EXPECT_EQ(fresh.block_tree_[0].rect_max, (V2{64000, 64000}));
    EXPECT_NE(fresh.generation_a_, fresh.generation_b_);
}

TEST(SceneData, TheThirtySeventhBlockSplitsALeaf) {
    game::SceneData d;
    d.ResetBlockTree({0, 0}, {100, 100});
    // The first 18 blocks have centres at x 10..20, y 10..14, the rest at x 70..80, y 16..20. All
    // lie below y = 50, so the split must put them in the first two children.
    for (std::uint32_t k = 0; k < 36; ++k)
        d.BlockTreeInsert(0, block(k),
                          box_at(10.0f + 2.0f * (k % 6) + (k < 18 ? 0 : 60), 10.0f + 2.0f * (k / 6)));
    ASSERT_EQ(d.block_tree_.size(), 1u);
    EXPECT_EQ(d.block_tree_[0].entries.size(), 36u);
    EXPECT_EQ(d.block_tree_[0].box.min.x, 9.0f);

    d.BlockTreeInsert(0, block(36), box_at(50, 50));  // exactly on the centre: the last child
    ASSERT_EQ(d.block_tree_.size(), 5u);
    game::block_tree_node_t const& root = d.block_tree_[0];
    EXPECT_TRUE(root.split);
    EXPECT_EQ(root.first_child, 1u);
    EXPECT_TRUE(root.entries.empty());
    EXPECT_EQ(entries_below(d, 0), 37u);
    // The last box spans 49 to 51 on both axes and touches all four quarters, yet it is stored in
    // one child only.
    EXPECT_EQ(d.block_tree_[4].entries.size(), 1u);
    EXPECT_EQ(d.block_tree_[4].entries[0].value_a_, 36u);
    EXPECT_EQ(d.block_tree_[4].rect_min, (V2{50, 50}));
    EXPECT_EQ(d.block_tree_[1].entries.size() + d.block_tree_[2].entries.size(), 36u);
    EXPECT_EQ(*d.block_tree_[1].parent, 0u);
    EXPECT_EQ(d.block_tree_[1].depth, 1u);
}

TEST(SceneData, BoxesGrowUpTheTreeButTheRootsIsLeftAlone) {
    game::SceneData d;
    d.ResetBlockTree({0, 0}, {100, 100});
    // These boxes make the root split but reach only y = 11, so a child maximum of 45 can only
    // come from the next box, 40 + 5.
    for (std::uint32_t k = 0; k < 37; ++k)
        d.BlockTreeInsert(0, block(k), box_at(10, 10));
    d.BlockTreeInsert(0, block(99), box_at(30, 40, 5));
    std::uint64_t const child = d.block_tree_[0].first_child;
    EXPECT_EQ(d.block_tree_[child].box.max.y, 45.0f);  // the quarter (0, 0)..(50, 50)
}

TEST(SceneData, NodesThirtyTwoDeepNeverSplit) {
    game::SceneData d;
    d.ResetBlockTree({0, 0}, {100, 100});
    // Blocks with one common centre fall into the same quarter at each split, so only the depth
    // limit ends the splitting. A node at depth 32 is 100 / 2^32 wide, about 2e-8, and must then
    // hold more than the usual 36 entries.
    for (std::uint32_t k = 0; k < 45; ++k)
        d.BlockTreeInsert(0, block(k), box_at(10, 10, 0.001f));
    std::uint64_t deepest = 0;  // the node holding the entries
    for (std::uint64_t n = 0; n < d.block_tree_.size(); ++n) {
        if (d.block_tree_[n].entries.size() > d.block_tree_[deepest].entries.size())
            deepest = n;
    }
    EXPECT_EQ(d.block_tree_[deepest].depth, 32u);
    EXPECT_FALSE(d.block_tree_[deepest].split);
    EXPECT_EQ(d.block_tree_[deepest].entries.size(), 45u);
}

TEST(SceneData, SharedObjectsAreFoundByName) {
    game::SceneData d;
    gl::GLVBOHolder vbo(std::vector<std::uint8_t>(24, 1), 2, {});
    // AddSharedObject takes the contents over: the caller's holder is left with no vertices and a
    // changed generation, while the stored object has the two vertices.
    std::int32_t const before = vbo.generation();
    game::SceneData::AddSharedObject(d, "cable_vbo_id", vbo);
    EXPECT_EQ(vbo.vertex_count(), 0u);
    EXPECT_NE(vbo.generation(), before);
    std::shared_ptr<gl::GLVBOHolder> const found = game::SceneData::FindSharedObject(d, "cable_vbo_id");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->vertex_count(), 2u);
    EXPECT_EQ(game::SceneData::FindSharedObject(d, "railway_vbo"), nullptr);
}

class SceneDataGL : public ::testing::Test {
protected:
    // context_ is a member, so it is built before SetUp and destroyed after TearDown; the global
    // state has a context for its whole life.
    void SetUp() override { gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL()); }
    void TearDown() override { gl::GLGlobalState::teardown(); }

    test::HeadlessGL context_{16, 16};
};

TEST_F(SceneDataGL, UploadPrefersTheCompressedTexturesAndReleasesEverything) {
    game::SceneData d;
    etc2::image_u8_t const image{
        .width = 8, .height = 8, .channels = 1, .texels = std::vector<std::uint8_t>(64, 200)};
    // The soft map gets both forms in different sizes, 8 x 8 and 4 x 4, so the resulting width
    // tells which was used. The hard map has only the plain form, 32 x 16, whose unequal sides
    // would show a swap.
    d.occlusion_soft_compressed_ = etc2::compress_with_mips(image);
    d.occlusion_soft_ = math::marray<unsigned char>({4, 4}, std::vector<unsigned char>(16, 9));
    d.occlusion_hard_ = math::marray<unsigned char>({32, 16}, std::vector<unsigned char>(512, 9));
    d.blockhandlers_[static_cast<game::EGroundMaterial>(100)].vbo_ =
        gl::GLVBOHolder(std::vector<std::uint8_t>(24, 1), 2, {});

    gl::GLTextureHolder soft;
    gl::GLTextureHolder hard;
    game::SceneData::UploadOcclusionTexturesGL(d, soft, hard);
    EXPECT_EQ(soft.width, 8);  // from the container, not the plain 4 x 4 image
    EXPECT_EQ(hard.width, 32);
    EXPECT_EQ(hard.height, 16);
    EXPECT_GT(hard.mip_count, 1);
    EXPECT_FALSE(d.occlusion_soft_compressed_.has_value());
    EXPECT_TRUE(d.occlusion_soft_.empty());
    EXPECT_EQ(d.occlusion_hard_.size(), (math::marray_size_t{0, 0}));
    EXPECT_TRUE(d.blockhandlers_.begin()->second.vbo_.uploaded());

    // Equal generations afterwards show that the repeated call left both textures alone, its
    // sources having been freed by the first.
    std::int32_t const soft_generation = soft.generation;
    std::int32_t const hard_generation = hard.generation;
    game::SceneData::UploadOcclusionTexturesGL(d, soft, hard);  // nothing left to do
    EXPECT_EQ(soft.generation, soft_generation);
    EXPECT_EQ(hard.generation, hard_generation);
    soft.erase();
    hard.erase();
    d.blockhandlers_.clear();
}

// Installed ground meshes keep their plain buffers for the loading thread's readers; the upload
// sends instead their indexed forms, whose indices give every former vertex back.
TEST_F(SceneDataGL, InstalledGroundIsUploadedAndSharedIndexed) {
    // Blocks of 4 x 4 cells of 16 m, each with coarser versions.
    math::marray<float> heights({17, 17}, std::vector<float>(17 * 17, 0.0f));
    for (std::int32_t j = 0; j < 17; ++j)
        for (std::int32_t i = 0; i < 17; ++i)
            heights(i, j) = 0.5f * static_cast<float>(i * i) + static_cast<float>(j);
    math::marray<unsigned char> const kinds({17, 17}, std::vector<unsigned char>(17 * 17, 100));
    game::ns_ground::ground_terrain_t const terrain{
        .world_min = {0, 0}, .world_max = {256, 256}, .heights = heights, .kinds = kinds};
    game::SceneData d;
    game::ns_ground::InstallGroundBlocks(d, game::ns_ground::MakeGroundHandlers(terrain, 1));
    ASSERT_EQ(d.blockhandlers_.size(), 1u);
    game::ns_ground::BlockHandler& snow = d.blockhandlers_.begin()->second;
    // Bytes and counts are copied before the upload, because it leaves vbo_ with the indexed
    // vertices, and its count then means distinct vertices.
    std::vector<std::uint8_t> const plain = snow.vbo_.raw_data();
    std::uint32_t const stride = snow.vbo_.stride();
    ASSERT_GT(snow.vbo_.vertex_count(), 0u);
    ASSERT_GT(snow.lod_vbo_.vertex_count(), 0u);
    std::uint32_t const lod_count = snow.lod_vbo_.vertex_count();
    // A strip repeats each inner grid point once per row it borders: far fewer distinct vertices.
    EXPECT_EQ(snow.indexed_.indices.vertex_count(), snow.vbo_.vertex_count());
    // Distinct vertices may be about half of the strip's at most, with 20 as slack: for 640 strip
    // vertices, 329 would pass and 330 would not.
    EXPECT_LT(2 * snow.indexed_.vertices.vertex_count(), snow.vbo_.vertex_count() + 20);
    EXPECT_EQ(snow.lod_indexed_.indices.vertex_count(), lod_count);
    EXPECT_LT(snow.lod_indexed_.vertices.vertex_count(), lod_count);
    std::vector<std::uint8_t> const distinct = snow.indexed_.vertices.raw_data();
    // Index k names vertex v, whose bytes must equal those of the former vertex k exactly.
    // Widening to size_t before multiplying keeps large offsets from wrapping at 32 bits.
    for (std::uint32_t k = 0; k < snow.vbo_.vertex_count(); ++k) {
        std::uint32_t const v = gl::IndexAt(snow.indexed_.indices, k);
        ASSERT_EQ(std::memcmp(distinct.data() + std::size_t{v} * stride, plain.data() + std::size_t{k} * stride,
                              stride),
                  0)
            << k;
    }
    std::uint32_t const distinct_count = snow.indexed_.vertices.vertex_count();

    gl::GLTextureHolder soft;
    gl::GLTextureHolder hard;
    game::SceneData::UploadOcclusionTexturesGL(d, soft, hard);
    EXPECT_TRUE(snow.vbo_.uploaded());
    EXPECT_EQ(snow.vbo_.vertex_count(), distinct_count);
    EXPECT_TRUE(snow.indexed_.indices.uploaded());
    EXPECT_TRUE(snow.lod_vbo_.uploaded());
    EXPECT_LT(snow.lod_vbo_.vertex_count(), lod_count);
    EXPECT_TRUE(snow.lod_indexed_.indices.uploaded());

    soft.erase();
    hard.erase();
    d.blockhandlers_.clear();
}

}  // namespace
