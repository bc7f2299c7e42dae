// The coarser versions of the ground mesh's blocks: each covers exactly its block, facing up, with
// the block's own vertices, and keeps every grid point of the block's edges so that it meets any
// neighbour without a crack; blocks that share their square with another kind get none; the error
// is the largest height the coarse surface misses a grid point by.

#include "game_src/scene/ground_lod.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "mountain/mountain.h"

namespace {

using V3 = math::Vec3<float>;
using game::ns_ground::GroundBlockLod;

constexpr float kCell = 4.0f;  // metres: a 64 m block is 16 x 16 cells
constexpr int kCells = 32;     // 2 x 2 blocks

// Snow on the plane z = 0.3 x - 0.2 y + 10, plus `spike` metres at grid point `at`.
mountain::model_t model(std::pair<int, int> at = {-1, -1}, float spike = 0.0f) {
    mountain::model_t m;
    m.world_min = {0, 0};
    m.world_max = {kCell * kCells, kCell * kCells};
    std::vector<float> heights;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            heights.push_back(0.3f * kCell * static_cast<float>(i) - 0.2f * kCell * static_cast<float>(j) + 10.0f +
                              (std::pair{i, j} == at ? spike : 0.0f));
    m.heights = math::marray<float>({kCells + 1, kCells + 1}, std::move(heights));
    m.materials = math::marray<unsigned char>({kCells + 1, kCells + 1},
                                              std::vector<unsigned char>((kCells + 1) * (kCells + 1), 100));
    return m;
}

game::ns_ground::BlockHandler snow_with_lods(mountain::model_t const& m) {
    auto handlers = mountain::MakeGroundHandlers(m, 1);
    game::ns_ground::BlockHandler handler = std::move(handlers.at(static_cast<game::EGroundMaterial>(100)));
    game::ns_ground::AddGroundLods(handler);
    return handler;
}

V3 position(gl::GLVBOHolder const& vbo, std::size_t k) {
    V3 p;
    std::memcpy(&p, vbo.raw_data().data() + k * vbo.stride() + vbo.layout()[0].offset, sizeof p);
    return p;
}

using point_t = std::tuple<float, float, float>;
point_t key(V3 const& p) { return {p.x, p.y, p.z}; }

TEST(GroundLod, CoarseVersionsCoverTheBlockFacingUpAndKeepItsEdges) {
    game::ns_ground::BlockHandler const snow = snow_with_lods(model({5, 6}, 1.0f));
    ASSERT_EQ(snow.blocks_.size(), 4u);
    gl::GLVBOHolder const& lod = snow.lod_vbo_;
    EXPECT_EQ(lod.stride(), snow.vbo_.stride());
    EXPECT_EQ(lod.layout(), snow.vbo_.layout());
    for (auto const& block : snow.blocks_) {
        ASSERT_EQ(block.lods_.size(), game::ns_ground::kGroundLodFactors.size());
        // The block's own vertices (whole: position, normal and the rest) and its edge segments.
        std::set<std::vector<std::uint8_t>> own;
        std::set<point_t> own_points;
        for (std::size_t k = block.value_a_; k < block.value_a_ + block.value_b_; ++k) {
            auto const* v = snow.vbo_.raw_data().data() + k * snow.vbo_.stride();
            own.emplace(v, v + snow.vbo_.stride());
            own_points.insert(key(position(snow.vbo_, k)));
        }
        auto const on_edge = [&](V3 const& p) {
            return p.x == block.box_.min.x || p.x == block.box_.max.x || p.y == block.box_.min.y ||
                   p.y == block.box_.max.y;
        };
        std::set<std::pair<point_t, point_t>> fine_edge;  // consecutive grid points along the edges
        for (point_t const& a : own_points)
            for (point_t const& b : own_points) {
                V3 const pa{std::get<0>(a), std::get<1>(a), std::get<2>(a)};
                V3 const pb{std::get<0>(b), std::get<1>(b), std::get<2>(b)};
                bool const same_side = (pa.x == pb.x && (pa.x == block.box_.min.x || pa.x == block.box_.max.x)) ||
                                       (pa.y == pb.y && (pa.y == block.box_.min.y || pa.y == block.box_.max.y));
                if (same_side && std::fabs(pa.x - pb.x) + std::fabs(pa.y - pb.y) == kCell && a < b)
                    fine_edge.insert({a, b});
            }
        ASSERT_EQ(fine_edge.size(), 4u * 16u);

        for (std::size_t level = 0; level < block.lods_.size(); ++level) {
            SCOPED_TRACE(level);
            GroundBlockLod const& l = block.lods_[level];
            ASSERT_EQ(l.count % 3, 0u);
            ASSERT_LE(l.first + l.count, lod.vertex_count());
            float area = 0.0f;
            std::set<std::pair<point_t, point_t>> coarse_edge;
            for (std::size_t t = l.first; t < l.first + l.count; t += 3) {
                std::array<V3, 3> const c = {position(lod, t), position(lod, t + 1), position(lod, t + 2)};
                float const a = 0.5f * math::cross(c[1] - c[0], c[2] - c[0]).z;
                EXPECT_GT(a, 0.0f);  // counter-clockwise from above
                area += a;
                for (std::size_t k = 0; k < 3; ++k) {
                    auto const* v = lod.raw_data().data() + (t + k) * lod.stride();
                    EXPECT_TRUE(own.contains(std::vector<std::uint8_t>(v, v + lod.stride())));
                    V3 const p = c[k];
                    V3 const q = c[(k + 1) % 3];
                    bool const along_side = (p.x == q.x && (p.x == block.box_.min.x || p.x == block.box_.max.x)) ||
                                            (p.y == q.y && (p.y == block.box_.min.y || p.y == block.box_.max.y));
                    if (on_edge(p) && on_edge(q) && along_side)
                        coarse_edge.insert(key(p) < key(q) ? std::pair{key(p), key(q)} : std::pair{key(q), key(p)});
                }
            }
            EXPECT_NEAR(area, 64.0f * 64.0f, 0.05f);
            EXPECT_EQ(coarse_edge, fine_edge);  // no T-junction with a neighbour of any version
            EXPECT_LT(l.count, block.value_b_);
        }
        EXPECT_LT(block.lods_[1].count, block.lods_[0].count);
    }
    // One version's blocks follow each other, so neighbours of the same version draw as one range.
    for (std::size_t b = 1; b < snow.blocks_.size(); ++b)
        EXPECT_EQ(snow.blocks_[b].lods_[0].first, snow.blocks_[b - 1].lods_[0].first + snow.blocks_[b - 1].lods_[0].count);
}

TEST(GroundLod, TheErrorIsTheLargestHeightTheCoarseSurfaceMisses) {
    struct Case {
        std::pair<int, int> at;  // grid point of the spike (in the first block)
        float spike;
        std::array<float, 2> want;
    };
    Case const cases[] = {
        {{-1, -1}, 0.0f, {0.0f, 0.0f}},  // a plane: every version is exact
        {{6, 5}, 2.0f, {2.0f, 2.0f}},    // a point no version keeps
        {{8, 8}, 2.0f, {1.5f, 1.75f}},   // kept, but the slopes to it span 4 and 8 cells
        // On the block's edge, which every version keeps; the coarsest version's fan from the cell's
        // centre to it passes over grid point (1, 5) halfway.
        {{0, 5}, 2.0f, {0.0f, 1.0f}},
    };
    for (Case const& c : cases) {
        game::ns_ground::BlockHandler const snow = snow_with_lods(model(c.at, c.spike));
        auto const& lods = snow.blocks_[0].lods_;
        ASSERT_EQ(lods.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(lods[k].error, c.want[k], 1e-3f) << c.at.first << "," << c.at.second << " level " << k;
    }
}

TEST(GroundLod, BlocksSharedWithAnotherKindKeepOnlyTheirOwnMesh) {
    mountain::model_t m = model();
    m.materials(20, 3) = 204;  // one ice cell in the second block
    auto handlers = mountain::MakeGroundHandlers(m, 1);
    for (auto& [kind, handler] : handlers) {
        game::ns_ground::AddGroundLods(handler);
        for (auto const& block : handler.blocks_) {
            bool const shared = block.box_.min.x <= 80.0f && block.box_.max.x >= 80.0f && block.box_.min.y < 64.0f;
            EXPECT_EQ(block.lods_.empty(), shared) << static_cast<int>(kind) << " at " << block.box_.min.x << ","
                                                   << block.box_.min.y;
        }
    }
    // A buffer of separate triangles or of an unreadable layout gets no versions at all.
    game::ns_ground::BlockHandler bad = std::move(handlers.at(static_cast<game::EGroundMaterial>(100)));
    for (auto& block : bad.blocks_)
        block.value_c_ = 0;
    game::ns_ground::AddGroundLods(bad);
    EXPECT_EQ(bad.lod_vbo_.vertex_count(), 0u);
    for (auto const& block : bad.blocks_)
        EXPECT_TRUE(block.lods_.empty());
}

TEST(GroundLod, TheCoarsestVersionWithinTheErrorAllowedAtTheDistance) {
    std::vector<GroundBlockLod> const rising = {{.first = 0, .count = 3, .error = 0.1f},
                                                {.first = 3, .count = 3, .error = 0.5f}};
    std::vector<GroundBlockLod> const falling = {{.first = 0, .count = 3, .error = 0.5f},
                                                 {.first = 3, .count = 3, .error = 0.1f}};
    struct Case {
        std::vector<GroundBlockLod> const* lods;
        float distance;
        std::size_t want;
    };
    Case const cases[] = {
        {&rising, 0.0f, 0}, {&rising, 20.0f, 0}, {&rising, 25.0f, 1}, {&rising, 124.0f, 1},
        {&rising, 125.0f, 2}, {&falling, 25.0f, 2}, {&falling, 10.0f, 0},
    };
    for (Case const& c : cases)
        EXPECT_EQ(game::ns_ground::GroundLodLevel(*c.lods, c.distance, 0.004f), c.want) << c.distance;
    EXPECT_EQ(game::ns_ground::GroundLodLevel({}, 1000.0f, 0.004f), 0u);
}

}  // namespace
