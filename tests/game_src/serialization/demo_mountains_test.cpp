// Every demo mountain the build bakes loads as the game loads it, and what it loads is the mountain
// its generator builds: the terrain, the ground meshes on it, the minimap, and what it holds for play.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/serialization/scene_loader.h"
#include "kestel_src/assets.h"
#include "mountain/mountain.h"
#include "progress_log.h"

namespace {

using game::ESceneBuildQuality;
namespace ser = game::ns_serialization;

char const* const kMountains[] = {"firnhorn", "kaltsee"};

ser::scene_parts_wanted_t const kEveryPart{
    .editor_scene_ = true, .scene_data_ = true, .minimap_ = true, .scene_info_ = true, .ski_marks_ = true};

mountain::model_t const& model(std::string const& name) {
    static std::mutex lock;
    static std::map<std::string, mountain::model_t> models;
    std::lock_guard const guard(lock);
    auto it = models.find(name);
    if (it == models.end()) {
        std::ifstream in(std::string(ZUV_CONTENT_DIR) + "/mountains/" + name + ".txt");
        std::ostringstream text;
        text << in.rdbuf();
        it = models.emplace(name, mountain::Build(mountain::ParseDesc(text.str(), name + ".txt"))).first;
    }
    return it->second;
}

// The grid's height under a ground vertex (every vertex sits on a grid point).
void expect_ground_on_terrain(mountain::model_t const& m, game::EditorScene const& e, game::SceneData const& d,
                              float tolerance) {
    std::set<unsigned char> keys;
    for (auto const& [material, handler] : d.blockhandlers_) {
        SCOPED_TRACE(static_cast<int>(material));
        keys.insert(static_cast<unsigned char>(material));
        gl::GLVBOHolder const& vbo = handler.vbo_;
        ASSERT_GT(vbo.vertex_count(), 0u);
        ASSERT_EQ(vbo.raw_data().size(), std::size_t{vbo.vertex_count()} * vbo.stride());
        std::uint32_t next = 0;
        for (game::ns_ground::GroundBlock const& block : handler.blocks_) {
            EXPECT_EQ(block.value_a_, next);
            next += block.value_b_;
        }
        EXPECT_EQ(next, vbo.vertex_count());
        for (std::size_t k = 0; k < vbo.vertex_count(); k += 101) {
            math::Vec3<float> p;
            std::memcpy(&p, vbo.raw_data().data() + k * vbo.stride(), sizeof p);
            float const ground =
                game::ns_scene::SampleGridBilinear(e.grids_.heights_, e.world_min_, e.world_max_, {p.x, p.y});
            ASSERT_NEAR(p.z, ground, tolerance) << k;
        }
    }
    // A mesh for every kind the ground's materials are drawn with (the last row and column are no
    // cells' corners).
    std::set<unsigned char> materials;
    math::marray_size_t const n = e.grids_.material_idx_.size();
    for (std::int32_t j = 0; j + 1 < n.height; ++j) {
        for (std::int32_t i = 0; i + 1 < n.width; ++i)
            materials.insert(mountain::GroundMeshKind(m, e.grids_.material_idx_(i, j)));
    }
    EXPECT_EQ(keys, materials);
}

using test::progress_log;

TEST(DemoMountains, EachLoadsFromTheAssetsAtQualityThreeAsItsGeneratorBuiltIt) {
    for (char const* name : kMountains) {
        SCOPED_TRACE(name);
        mountain::model_t const& m = model(name);
        progress_log log;
        ser::loaded_scene_t const s =
            ser::LoadSceneFromAssets(ESceneBuildQuality::GQ3, name, kEveryPart, log.sink());
        EXPECT_EQ(log.last["als_ls"], "10");
        ASSERT_TRUE(s.editor_scene_ && s.scene_data_ && s.minimap_ && s.scene_info_ && s.ski_marks_);

        game::EditorScene const& e = *s.editor_scene_;
        EXPECT_EQ(e.items_, m.items);
        EXPECT_EQ(e.grids_.material_idx_.data(), m.materials.data());
        ASSERT_EQ(e.grids_.heights_.size(), m.heights.size());
        expect_ground_on_terrain(m, e, *s.scene_data_, 0.01f);

        // What the mountain holds for play: at least two lifts and a power line, challenges of three
        // kinds, ski passes and star groups, as its description lists them.
        game::ns_scene::SceneInfo const& info = *s.scene_info_;
        EXPECT_EQ(info.lifts_.size() + info.powerlines_.size(), m.play.lifts.size());
        EXPECT_GE(info.lifts_.size(), 2u);
        EXPECT_EQ(info.powerlines_.size(), 1u);
        std::set<std::uint8_t> kinds;
        for (game::ChallengeInfo const& c : info.challenges_)
            kinds.insert(c.kind_);
        EXPECT_GE(kinds.size(), 3u);
        EXPECT_EQ(info.skipasses_.size(), m.play.skipasses.size());
        EXPECT_FALSE(info.skipasses_.empty());
        EXPECT_EQ(info.stargroups_.size(), m.play.stargroups.size());
        EXPECT_FALSE(info.stargroups_.empty());

        EXPECT_GT(s.ski_marks_->size().product(), 0);

        // The minimap: three grids of one size, a terrain strip on the terrain, and its light.
        game::MiniMap const& map = *s.minimap_;
        EXPECT_GT(map.hdata_.size().product(), 0);
        EXPECT_EQ(map.gnormals_.size(), map.hdata_.size());
        EXPECT_EQ(map.mdata_.size(), map.hdata_.size());
        math::marray_size_t const grid = map.hdata_.size();
        EXPECT_EQ(map.points_.size(), static_cast<std::size_t>((grid.height - 1) * (2 * grid.width + 2) - 2));
        for (std::size_t k = 0; k < map.points_.size(); k += 37) {
            math::Vec3<float> const p = map.points_[k];
            ASSERT_NEAR(p.z, mountain::HeightAt(m, {p.x, p.y}), 0.01f) << k;
        }
        EXPECT_NEAR(math::length(map.first_point_), 1.0f, 1e-5f);
        EXPECT_GT(map.first_point_.z, 0.0f);
    }
}

TEST(DemoMountains, EachLoadsFromItsFolderAtQualityOne) {
    for (char const* name : kMountains) {
        SCOPED_TRACE(name);
        std::string const dropped =
            kestel::assets::asset_path(std::string("Scenes/") + name + "/" + name + ".scene.json");
        ser::loaded_scene_t const s =
            ser::LoadSceneFromFileSystem(ESceneBuildQuality::GQ1, dropped, kEveryPart);
        ASSERT_TRUE(s.editor_scene_ && s.scene_data_ && s.minimap_ && s.scene_info_ && s.ski_marks_);
        expect_ground_on_terrain(model(name), *s.editor_scene_, *s.scene_data_, 0.2f);  // 8-bit heights at quality 1
        EXPECT_EQ(s.editor_scene_->items_, model(name).items);
    }
}

// Kaltsee's own ground: its run ends on a frozen lake, ice where Firnhorn's lake is water.
TEST(DemoMountains, KaltseesLakeIsFrozen) {
    mountain::model_t const& m = model("kaltsee");
    auto material = [&](float x, float y) {
        return game::ns_scene::SampleMaterialIdx(m.materials, m.world_min, m.world_max, {x, y});
    };
    EXPECT_EQ(material(590, 95), 204);
    EXPECT_EQ(material(640, 60), 204);
    EXPECT_EQ(material(450, 600), 102);  // the piste
    // Level: the ice is flat across the lake.
    EXPECT_NEAR(mountain::HeightAt(m, {560, 95}), mountain::HeightAt(m, {620, 95}), 0.05f);
    EXPECT_EQ(std::count(m.materials.data().begin(), m.materials.data().end(), 200), 0);
}

}  // namespace
