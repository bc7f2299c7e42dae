// The ground renderer: which blocks of the ground mesh a camera draws, and how their vertex ranges
// are joined into few draw calls.

#include "game_src/renderers/ground_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_proxy.h"
#include "math_src/camera.h"

namespace {

using game::ns_framedata::GroundPatchDraw;
using game::ns_framedata::GroundRenderData;
using V3 = math::Vec3<float>;

GroundPatchDraw Range(std::uint64_t first, std::uint64_t count, std::uint64_t join) {
    return GroundPatchDraw{.first = first, .count = count, .join = join};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Ranges(std::vector<GroundPatchDraw> const& patches) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (GroundPatchDraw const& p : patches)
        out.emplace_back(p.first, p.count);
    return out;
}

TEST(GroundRenderer, QualityIsOneOnlyForTheLowestSetting) {
    for (auto const [pref, want] : {std::pair{0u, 3}, {1u, 1}, {2u, 3}, {3u, 3}, {5u, 3}, {7u, 3}, {99u, 3}})
        EXPECT_EQ(game::GroundQuality(pref), want) << pref;
}

TEST(GroundRenderer, EveryKindHasAnEmptyEntryEveryFrame) {
    GroundRenderData data;
    data.materials.push_back({.material = 7, .patches = {Range(0, 3, 0)}});  // a kind of no list
    game::ResetGroundKinds(data);
    data.materials[4].patches.push_back(Range(0, 30, 0));
    game::ResetGroundKinds(data);
    ASSERT_EQ(data.materials.size(), game::kGroundKinds.size() + 1);
    EXPECT_EQ(data.materials[0].material, 7);
    for (std::size_t k = 0; k < game::kGroundKinds.size(); ++k) {
        EXPECT_EQ(data.materials[k + 1].material, game::kGroundKinds[k]);
        EXPECT_TRUE(data.materials[k + 1].patches.empty());
    }
    EXPECT_TRUE(data.materials[0].patches.empty());
}

TEST(GroundRenderer, AdjacentRangesJoin) {
    struct Case {
        std::vector<GroundPatchDraw> in;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> want;
    };
    Case const cases[] = {
        // Separate triangles: ranges that touch join, the others stay.
        {{Range(0, 30, 0), Range(30, 30, 0), Range(90, 30, 0)}, {{0, 60}, {90, 30}}},
        // Found in any order.
        {{Range(90, 30, 0), Range(30, 30, 0), Range(0, 30, 0)}, {{0, 60}, {90, 30}}},
        {{Range(0, 30, 0), Range(60, 30, 0)}, {{0, 30}, {60, 30}}},
        // Strips: each joined range sheds its leading linking vertex and join - 1 trailing ones.
        {{Range(0, 10, 2), Range(10, 10, 2), Range(30, 10, 2)}, {{1, 18}, {31, 8}}},
        {{Range(0, 10, 2), Range(10, 10, 3)}, {{1, 17}}},
        // A range too short for its links draws nothing.
        {{Range(0, 1, 2), Range(5, 4, 2)}, {{6, 2}}},
        {{}, {}},
    };
    for (Case const& c : cases) {
        std::vector<GroundPatchDraw> patches = c.in;
        game::MergeGroundPatches(patches);
        EXPECT_EQ(Ranges(patches), c.want) << c.in.size();
    }
}

// A flat 512 m square of 64 m blocks, one vertex range of 10 per block in row order, and a ridge
// 120 m high across y = 300..340. The camera stands in the middle looking north (+y).
class GroundCollect : public ::testing::Test {
protected:
    static constexpr float kSize = 512.0f;

    GroundCollect() {
        game::SceneGrids grids(513, 513);
        for (std::int32_t j = 0; j < 513; ++j)
            for (std::int32_t i = 0; i < 513; ++i)
                grids.heights_(i, j) = (j >= 300 && j <= 340) ? 120.0f : 0.0f;
        editor_ = game::EditorScene({}, {0, 0}, {kSize, kSize}, std::move(grids), {1, 1});
        proxy_ = game::MakeSceneProxy(editor_, nullptr);
        scene_.ResetBlockTree({-5, -5}, {kSize + 5, kSize + 5});
        for (int by = 0; by < 8; ++by)
            for (int bx = 0; bx < 8; ++bx) {
                game::ns_ground::GroundBlock block;
                block.value_a_ = static_cast<std::uint32_t>((by * 8 + bx) * 10);
                block.value_b_ = 10;
                block.value_c_ = 0;
                block.byte_ = 100;
                float const x = 64.0f * bx;
                float const y = 64.0f * by;
                block.box_ = math::make_bounds_sphere(std::vector<V3>{{x, y, 0}, {x + 64, y + 64, 1}});
                block.points_ = {{x, y, 1.3f}, {x + 64, y, 1.3f}, {x + 64, y + 64, 1.3f}, {x, y + 64, 1.3f},
                                 {x + 32, y + 32, 1.3f + block.box_.radius}};
                scene_.BlockTreeInsert(0, block, block.box_);
            }
        camera_.SetPerspective({640, 400}, {1, 2000}, {256, 250, 30}, {256, 512, 0}, {0, 0, 1}, 60);
    }

    // The blocks (bx, by) the patches of kind 100 cover.
    std::set<std::pair<int, int>> Covered(GroundRenderData const& data) const {
        std::set<std::pair<int, int>> out;
        for (auto const& entry : data.materials)
            if (entry.material == 100)
                for (GroundPatchDraw const& p : entry.patches)
                    for (std::uint64_t v = p.first; v < p.first + p.count; v += 10)
                        out.insert({static_cast<int>(v / 10 % 8), static_cast<int>(v / 80)});
        return out;
    }

    game::EditorScene editor_;
    game::SceneProxy proxy_;
    game::SceneData scene_;
    math::Camera camera_;
};

TEST_F(GroundCollect, DrawsTheBlocksInViewJoinedAndNearestFirst) {
    GroundRenderData data;
    game::CollectGroundPatches(scene_, camera_, nullptr, data);
    std::set<std::pair<int, int>> const covered = Covered(data);
    for (auto const& [bx, by] : covered)
        EXPECT_GE(by, 3) << bx << "," << by;  // nothing behind the eye (y < 192)
    for (int by = 4; by < 8; ++by)
        EXPECT_TRUE(covered.contains({4, by})) << by;  // straight ahead
    EXPECT_FALSE(covered.contains({0, 4}));            // far off to the side, close by
    auto const& snow = *std::find_if(data.materials.begin(), data.materials.end(),
                                     [](auto const& e) { return e.material == 100; });
    EXPECT_LT(snow.patches.size(), covered.size());  // rows of blocks joined
    for (std::size_t k = 1; k < snow.patches.size(); ++k)
        EXPECT_LE(snow.patches[k - 1].distance2, snow.patches[k].distance2);
}

TEST_F(GroundCollect, BlocksTheTerrainHidesAreLeftOutUnlessOneProbeIsSeen) {
    GroundRenderData data;
    game::CollectGroundPatches(scene_, camera_, &proxy_, data);
    std::set<std::pair<int, int>> const covered = Covered(data);
    EXPECT_TRUE(covered.contains({4, 4}));   // in front of the ridge
    EXPECT_FALSE(covered.contains({4, 6}));  // behind it
    EXPECT_FALSE(covered.contains({4, 7}));

    // One probe of block (4, 7) high above the ridge: the block stays.
    for (auto& node : scene_.block_tree_)
        for (auto& block : node.entries)
            if (block.value_a_ == (7 * 8 + 4) * 10)
                block.points_[2].z = 600.0f;
    game::CollectGroundPatches(scene_, camera_, &proxy_, data);
    EXPECT_TRUE(Covered(data).contains({4, 7}));
    EXPECT_FALSE(Covered(data).contains({4, 6}));
}

// Ranges of the blocks' coarser versions (another buffer, separate triangles) join only each other.
TEST(GroundRenderer, RangesJoinOnlyWithinTheirVersion) {
    auto const at = [](std::uint8_t level, std::uint64_t first, std::uint64_t count, std::uint64_t join) {
        GroundPatchDraw p = Range(first, count, join);
        p.level = level;
        return p;
    };
    struct Case {
        std::vector<GroundPatchDraw> in;
        std::vector<std::tuple<int, std::uint64_t, std::uint64_t>> want;  // level, first, count
    };
    Case const cases[] = {
        {{at(1, 30, 30, 0), at(1, 0, 30, 0), at(2, 60, 30, 0)}, {{1, 0, 60}, {2, 60, 30}}},
        // A strip of the own mesh sheds its links; the coarse range right after it in numbers stays apart.
        {{at(1, 10, 30, 0), at(0, 0, 10, 2), at(0, 10, 10, 2)}, {{0, 1, 18}, {1, 10, 30}}},
        {{at(2, 0, 30, 0), at(0, 0, 10, 2)}, {{0, 1, 8}, {2, 0, 30}}},
    };
    for (Case const& c : cases) {
        std::vector<GroundPatchDraw> patches = c.in;
        game::MergeGroundPatches(patches);
        std::vector<std::tuple<int, std::uint64_t, std::uint64_t>> got;
        for (GroundPatchDraw const& p : patches)
            got.emplace_back(p.level, p.first, p.count);
        EXPECT_EQ(got, c.want) << c.in.size();
    }
}

// Every block has one coarser version, 0.4 m off: it is drawn from 100 m on (0.004 per metre), the
// nearer blocks in their own mesh.
TEST_F(GroundCollect, FarBlocksAreDrawnInTheirCoarserVersion) {
    ASSERT_FLOAT_EQ(game::kGroundLodErrorPerMetre, 0.004f);
    for (auto& node : scene_.block_tree_)
        for (auto& block : node.entries)
            block.lods_ = {{.first = block.value_a_ / 10 * 3, .count = 3, .error = 0.4f}};
    GroundRenderData data;
    game::CollectGroundPatches(scene_, camera_, nullptr, data);
    auto const& snow = *std::find_if(data.materials.begin(), data.materials.end(),
                                     [](auto const& e) { return e.material == 100; });
    // Metres from the eye to the nearest point of block (bx, by).
    auto const nearest = [&](std::uint64_t index) {
        float const x = 64.0f * static_cast<float>(index % 8);
        float const y = 64.0f * static_cast<float>(index / 8);
        V3 const e = camera_.eye;
        V3 const d{std::max({x - e.x, 0.0f, e.x - x - 64.0f}), std::max({y - e.y, 0.0f, e.y - y - 64.0f}),
                   std::max({0.0f - e.z, 0.0f, e.z - 1.0f})};
        return math::length(d);
    };
    std::set<int> levels;
    for (GroundPatchDraw const& p : snow.patches) {
        levels.insert(p.level);
        if (p.level == 0) {
            EXPECT_EQ(p.join, 0u);
            for (std::uint64_t v = p.first; v < p.first + p.count; v += 10)
                EXPECT_LT(nearest(v / 10), 100.0f) << v / 10;
        } else {
            EXPECT_EQ(p.level, 1);
            EXPECT_EQ(p.join, 0u);
            for (std::uint64_t v = p.first; v < p.first + p.count; v += 3)
                EXPECT_GE(nearest(v / 3), 100.0f) << v / 3;
        }
    }
    EXPECT_EQ(levels, (std::set<int>{0, 1}));
}

}  // namespace
