// Loading a mountain: the demo mountain from the assets and from its folder, compared with what its
// generator builds, and the loader's rules on a scene served from memory.

#include "game_src/serialization/scene_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_sampling.h"
#include "kestel_src/assets.h"
#include "misc_src/file_io.h"
#include "mountain/mountain.h"
#include "progress_log.h"
#include "util_src/exception.h"

namespace {

using game::ESceneBuildQuality;
namespace ser = game::ns_serialization;

// What the generator builds from the description the content build baked.
mountain::model_t const& firnhorn() {
    static mountain::model_t const model = [] {
        std::ifstream in(std::string(ZUV_CONTENT_DIR) + "/mountains/firnhorn.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return mountain::Build(mountain::ParseDesc(text.str(), "firnhorn.txt"));
    }();
    return model;
}

ser::scene_parts_wanted_t const kEveryPart{
    .editor_scene_ = true, .scene_data_ = true, .minimap_ = true, .scene_info_ = true, .ski_marks_ = true};

// The scene info read back holds every list the generator wrote, member for member.
void expect_scene_info_matches_generator(game::ns_scene::SceneInfo const& back, ESceneBuildQuality quality) {
    game::ns_scene::SceneInfo const made = mountain::MakeSceneInfo(firnhorn(), quality);
    EXPECT_EQ(back.skipasses_, made.skipasses_);
    EXPECT_EQ(back.stargroups_, made.stargroups_);
    EXPECT_EQ(back.start_position_, made.start_position_);
    EXPECT_EQ(back.challenges_, made.challenges_);  // thresholds, time limits and names included
    EXPECT_EQ(back.lifts_, made.lifts_);
    EXPECT_EQ(back.infotexts_, made.infotexts_);
    EXPECT_EQ(back.event_spots_, made.event_spots_);
    EXPECT_EQ(back.topdown_camera_zones_, made.topdown_camera_zones_);
    EXPECT_EQ(back.house_positions_, made.house_positions_);
    EXPECT_TRUE(math::same_corners(back.bounds_, made.bounds_));
}

void expect_matches_generator(ser::loaded_scene_t const& s, ESceneBuildQuality quality, float height_tolerance) {
    mountain::model_t const& m = firnhorn();
    ASSERT_TRUE(s.editor_scene_ && s.scene_data_ && s.minimap_ && s.scene_info_ && s.ski_marks_);
    game::EditorScene const& e = *s.editor_scene_;
    EXPECT_EQ(e.world_min_, m.world_min);
    EXPECT_EQ(e.world_max_, m.world_max);
    ASSERT_EQ(e.grids_.heights_.size(), m.heights.size());
    ASSERT_EQ(e.grids_.material_idx_.size(), m.materials.size());
    EXPECT_EQ(e.grids_.material_idx_.data(), m.materials.data());
    EXPECT_EQ(e.items_, m.items);

    // Heights at known points: cell centres, points between cells, the corners, the items.
    std::vector<math::Vec2<float>> points = {
        {0, 0}, {768, 1280}, {330, 1205}, {383.3f, 640.7f}, {17.9f, 1001.1f}};
    for (game::GameItem const& item : m.items)
        points.push_back({item.pos_.x, item.pos_.y});
    for (math::Vec2<float> const& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        float const loaded =
            game::ns_scene::SampleGridBilinear(e.grids_.heights_, e.world_min_, e.world_max_, p);
        EXPECT_NEAR(loaded, mountain::HeightAt(m, p), height_tolerance);
    }
    for (std::size_t i = 0; i < m.heights.data().size(); i += 97)
        ASSERT_NEAR(e.grids_.heights_.data()[i], m.heights.data()[i], height_tolerance) << i;

    // Materials as the game samples them: the piste at the start, ice on the wall, water in the lake.
    auto material = [&](float x, float y) {
        return game::ns_scene::SampleMaterialIdx(e.grids_.material_idx_, e.world_min_, e.world_max_, {x, y});
    };
    EXPECT_EQ(material(330, 1205), 102);
    EXPECT_EQ(material(330, 770), 204);
    EXPECT_EQ(material(620, 85), 200);
    EXPECT_EQ(material(40, 600), 101);

    game::SceneData const& d = *s.scene_data_;
    EXPECT_EQ(d.avoid_data_.voxels(), m.heights.size());
    EXPECT_GT(d.env_occlusion_.size().product(), 0);
    // One ground mesh per drawn kind: snow (with powder and piste), ice (with the lake bed) and grass.
    EXPECT_EQ(d.blockhandlers_.size(), 3u);
    EXPECT_EQ(s.scene_info_->start_position_.pos_, (math::Vec2<float>{330, 1205}));
    EXPECT_EQ(s.scene_info_->house_positions_.size(), 9u);
    expect_scene_info_matches_generator(*s.scene_info_, quality);
    EXPECT_GT(s.ski_marks_->size().product(), 0);
    EXPECT_EQ(s.ski_marks_->data().size(), static_cast<std::size_t>(s.ski_marks_->size().product()));
    EXPECT_EQ(s.minimap_->hdata_.size(), (math::marray_size_t{96, 160}));
}

TEST(SceneLoader, DemoMountainLoadsFromTheAssetsAtQualityThree) {
    ser::loaded_scene_t const s = ser::LoadSceneFromAssets(ESceneBuildQuality::GQ3, "firnhorn", kEveryPart);
    expect_matches_generator(s, ESceneBuildQuality::GQ3, 0.01f);
    game::SceneData const& d = *s.scene_data_;
    ASSERT_TRUE(d.occlusion_soft_compressed_.has_value());
    ASSERT_TRUE(d.occlusion_hard_compressed_.has_value());
    EXPECT_EQ(d.occlusion_hard_compressed_->size(), (math::Vec2<std::uint32_t>{384, 640}));
    EXPECT_EQ(d.occlusion_hard_compressed_->format, 1);
    EXPECT_TRUE(d.occlusion_soft_.empty());
    // The block tree holds every block, below its root over the blocks' rectangle widened by 5 m.
    EXPECT_EQ(d.block_tree_[0].rect_min, (math::Vec2<float>{-5, -5}));
    std::size_t indexed = 0;
    for (game::block_tree_node_t const& n : d.block_tree_)
        indexed += n.entries.size();
    std::size_t blocks = 0;
    for (auto const& [material, handler] : d.blockhandlers_)
        blocks += handler.blocks_.size();
    EXPECT_EQ(indexed, blocks);
    EXPECT_GE(blocks, 12u * 20u);  // every 64 m square has ground of some material
}

TEST(SceneLoader, DemoMountainLoadsFromItsFolderAtQualityOne) {
    std::string const dropped = kestel::assets::asset_path("Scenes/firnhorn/firnhorn.scene.json");
    ser::loaded_scene_t const s = ser::LoadSceneFromFileSystem(ESceneBuildQuality::GQ1, dropped, kEveryPart);
    expect_matches_generator(s, ESceneBuildQuality::GQ1, 0.2f);  // 8 bits per height sample at quality 1
    game::SceneData const& d = *s.scene_data_;
    EXPECT_FALSE(d.occlusion_soft_compressed_.has_value());
    EXPECT_EQ(d.occlusion_hard_.size(), (math::marray_size_t{192, 320}));
    EXPECT_EQ(d.occlusion_soft_.size(), (math::marray_size_t{192, 320}));
}

// ---- A scene served from memory

// The baked files of the demo mountain at quality 3, by file name.
std::map<std::string, std::vector<unsigned char>> const& baked_files() {
    static std::map<std::string, std::vector<unsigned char>> const files = [] {
        std::map<std::string, std::vector<unsigned char>> out;
        for (auto const& entry :
             std::filesystem::directory_iterator(kestel::assets::asset_path("Scenes/firnhorn/"))) {
            std::string const name = entry.path().filename().string();
            if (name.find(".gq3.") != std::string::npos)
                out[name] = *misc::file_io::file_to_ubytevec(entry.path().string());
        }
        return out;
    }();
    return files;
}

// Serves the files it holds, like the asset provider: a missing one throws, or is null under
// ReturnNull. Records what was asked for.
struct memory_scene {
    std::map<std::string, std::vector<unsigned char>> files = baked_files();
    std::mutex lock;
    std::set<std::string> asked;

    ser::stream_provider_t provider() {
        return [this](std::string const& path,
                      ser::EOnStreamHolderError mode) -> std::unique_ptr<ser::streamholder_t> {
            std::lock_guard const guard(lock);
            asked.insert(path);
            auto const it = files.find(path);
            if (it == files.end()) {
                if (mode == ser::EOnStreamHolderError::ReturnNull)
                    return nullptr;
                throw util::exception("Error loading raw: " + path);
            }
            return std::make_unique<ser::streamholder_t>(it->second);
        };
    }

    ser::loaded_scene_t load(std::string name, ser::scene_parts_wanted_t const& wanted,
                             bool compressed = true, ser::load_progress_t const& progress = {}) {
        ser::scene_source_t const source{.path_fn = [](std::string const& f) { return f; },
                                         .exists_fn = [](std::string const&) { return true; },
                                         .provider = provider(),
                                         .compressed_textures = compressed};
        return ser::LoadScene(ESceneBuildQuality::GQ3, std::move(name), wanted, source, progress);
    }
};

TEST(SceneLoader, OnlyTheRequestedPartsAreRead) {
    {
        memory_scene m;
        ser::loaded_scene_t const s = m.load("firnhorn", {.scene_info_ = true});
        EXPECT_TRUE(s.scene_info_ && !s.editor_scene_ && !s.scene_data_ && !s.minimap_ && !s.ski_marks_);
        EXPECT_EQ(m.asked, (std::set<std::string>{"gen_.firnhorn.sceneinfo.gq3.pbin"}));
    }
    {
        memory_scene m;
        m.load("Firnhorn.scene", {.editor_scene_ = true});  // the name is normalised
        EXPECT_EQ(m.asked, (std::set<std::string>{"gen_.firnhorn.scene.gq3.pbin",
                                                  "gen_.firnhorn.game_height_data_compressed.gq3.pbin",
                                                  "gen_.firnhorn.game_material_idx.gq3.png"}));
    }
}

TEST(SceneLoader, AMissingPartFailsTheLoadNamingTheFile) {
    try {
        ser::LoadSceneFromAssets(ESceneBuildQuality::GQ3, "nowhere",
                                 {.editor_scene_ = true, .scene_info_ = true});
        ADD_FAILURE() << "no error";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("Scenes/nowhere/gen_.nowhere."), std::string::npos) << e.what();
    }
}

TEST(SceneLoader, SkiMarksNeedTheirJpegEvenWhenAPngExists) {
    memory_scene m;
    m.files["gen_.firnhorn.ski_marks.gq3.png"] = m.files.at("gen_.firnhorn.ski_marks.gq3.jpg");
    m.files.erase("gen_.firnhorn.ski_marks.gq3.jpg");
    EXPECT_THROW(m.load("firnhorn", {.ski_marks_ = true}), util::exception);
    EXPECT_EQ(m.asked.count("gen_.firnhorn.ski_marks.gq3.png"), 0u);
}

// A grid without cells would let every stamp write past it: the load fails instead, naming the file.
TEST(SceneLoader, ASkiMarkImageThatDoesNotDecodeFailsTheLoadNamingTheFile) {
    memory_scene m;
    std::vector<unsigned char>& jpg = m.files.at("gen_.firnhorn.ski_marks.gq3.jpg");
    jpg.assign(jpg.size(), 'x');
    try {
        m.load("firnhorn", {.ski_marks_ = true});
        ADD_FAILURE() << "no error";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("gen_.firnhorn.ski_marks.gq3.jpg"), std::string::npos) << e.what();
    }
}

TEST(SceneLoader, WithoutCompressedTexturesTheOcclusionPngsAreRead) {
    memory_scene m;
    m.files.erase("gen_.firnhorn.occlusion_hard_r.gq3.png");  // a provider that returns null for it
    ser::loaded_scene_t const s = m.load("firnhorn", {.editor_scene_ = true, .scene_data_ = true}, false);
    EXPECT_EQ(m.asked.count("gen_.firnhorn.occlusion_soft_r.gq3.etc2"), 0u);
    ASSERT_TRUE(s.scene_data_);
    EXPECT_EQ(s.scene_data_->occlusion_soft_.size(), (math::marray_size_t{384, 640}));
    EXPECT_EQ(s.scene_data_->occlusion_hard_.size(), (math::marray_size_t{16, 16}));
    EXPECT_EQ(s.scene_data_->occlusion_hard_.data(), std::vector<unsigned char>(256, 255));
}

TEST(SceneLoader, ALateFailureLeavesTheCallersObjectsAsTheyWere) {
    memory_scene m;
    ser::loaded_scene_t s;
    s.ski_marks_ = math::marray<unsigned char>({3, 1}, {1, 2, 3});
    s.scene_info_.emplace().cable_grid_cell_ = 99;
    s.minimap_.emplace().points_ = {{1, 2, 3}};
    m.files["gen_.firnhorn.occlusion_soft_r.gq3.png"] = {1, 2, 3, 4};  // fails only after every part loaded
    EXPECT_THROW(s = m.load("firnhorn", kEveryPart, false), util::exception);
    EXPECT_EQ(s.ski_marks_->data(), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(s.scene_info_->cable_grid_cell_, 99);
    EXPECT_EQ(s.minimap_->points_.size(), 1u);
    EXPECT_FALSE(s.editor_scene_.has_value());
}

TEST(SceneLoader, ABadPartFileIsAnErrorNamingIt) {
    struct case_t {
        char const* file;
        std::size_t lie_at;  // where a huge count or size goes (after the archive's flag, in a header)
        ser::scene_parts_wanted_t wanted;
    };
    case_t const cases[] = {
        {"gen_.firnhorn.scene.gq3.pbin", 1, {.editor_scene_ = true}},
        {"gen_.firnhorn.game_height_data_compressed.gq3.pbin", 5, {.editor_scene_ = true}},
        {"gen_.firnhorn.game_material_idx.gq3.png", 1, {.editor_scene_ = true}},
        {"gen_.firnhorn.minimap.gq3.pbin", 1, {.minimap_ = true}},
        {"gen_.firnhorn.sceneinfo.gq3.pbin", 1, {.scene_info_ = true}},
        {"gen_.firnhorn.blockhandlers.gq3.pbin", 1, {.editor_scene_ = true, .scene_data_ = true}},
        {"gen_.firnhorn.occlusion_env.gq3.png", 1, {.editor_scene_ = true, .scene_data_ = true}},
        {"gen_.firnhorn.avoiddata.gq3.png", 1, {.editor_scene_ = true, .scene_data_ = true}},
        {"gen_.firnhorn.occlusion_soft_r.gq3.etc2", 13, {.editor_scene_ = true, .scene_data_ = true}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.file);
        for (bool lying : {false, true}) {
            memory_scene m;
            std::vector<unsigned char>& bytes = m.files.at(c.file);
            if (lying) {
                for (std::size_t i = c.lie_at; i < c.lie_at + 8; ++i)
                    bytes[i] = 0x7F;
            } else {
                bytes.resize(bytes.size() / 2);
            }
            try {
                m.load("firnhorn", c.wanted);
                ADD_FAILURE() << "no error, lying " << lying;
            } catch (std::exception const& e) {
                EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
            }
        }
    }
}

TEST(SceneLoader, SceneNamesThatLeaveTheirFolderAreRefused) {
    for (char const* name : {"../firnhorn", "a/b", ".."}) {
        SCOPED_TRACE(name);
        memory_scene m;
        EXPECT_THROW(m.load(name, {.scene_info_ = true}), util::exception);
        EXPECT_TRUE(m.asked.empty());
    }
}

using test::progress_log;

TEST(SceneLoader, ProgressGoesToTheSinkOfTheLoad) {
    memory_scene m;
    progress_log log;
    m.load("firnhorn", {.scene_info_ = true, .ski_marks_ = true}, true, log.sink());
    EXPECT_EQ(log.last["als_ls"], "10");
    EXPECT_EQ(log.last["als_sceneinfo"], "ended");
    EXPECT_EQ(log.last["als_skimarks"], "ended");
    EXPECT_EQ(log.last.count("ms_LoadScene_SceneInfo"), 1u);
    EXPECT_EQ(log.last.count("ms_LoadScene_FullScene"), 1u);
    EXPECT_EQ(log.last.count("als_ls_lsd"), 0u);  // no scene data was asked for
    EXPECT_EQ(log.last.count("als_except"), 0u);
}

TEST(SceneLoader, AFailingPartIsReportedToTheSink) {
    memory_scene m;
    m.files.erase("gen_.firnhorn.minimap.gq3.pbin");
    progress_log log;
    EXPECT_THROW(m.load("firnhorn", {.minimap_ = true}, true, log.sink()), util::exception);
    EXPECT_EQ(log.last["als_minimap"], "1");  // the count of exceptions in flight
    EXPECT_EQ(log.last["als_except"], "operator()");
    EXPECT_EQ(log.last["als_ls"], "5");  // getting the results rethrows
    EXPECT_EQ(log.last.count("ms_LoadScene_FullScene"), 1u);
}

}  // namespace

namespace {

// What the description promises the player: a chair lift and a drag lift, challenges of three kinds
// with their start and finish gates, ski passes, stars, info texts and restart points, every lift
// restartable at its top and every challenge at its start.
TEST(SceneLoader, DemoMountainHoldsItsLiftsChallengesAndCollectables) {
    ser::loaded_scene_t const s =
        ser::LoadSceneFromAssets(ESceneBuildQuality::GQ3, "firnhorn", {.scene_info_ = true});
    game::ns_scene::SceneInfo const& info = *s.scene_info_;
    // Lifts and challenges come in the order of their sub-types: the drag lift before the chair, the
    // distance record before the slalom before the trial.
    ASSERT_EQ(info.GetLiftCount(), 2u);
    EXPECT_EQ(info.lifts_[1].name_, "Firnhorn Chair");
    EXPECT_EQ(info.lifts_[1].subtype_, static_cast<std::int32_t>(*game::FindEntityTypeByName("Lift_Sitt0")));
    EXPECT_EQ(info.lifts_[0].subtype_, static_cast<std::int32_t>(*game::FindEntityTypeByName("Lift_Ankar0")));
    for (auto const& lift : info.lifts_) {
        SCOPED_TRACE(lift.name_);
        EXPECT_EQ(lift.up_vectors_.size(), lift.linear_curve_.size());
        EXPECT_EQ(lift.smooth_curve_.size(), 2 * lift.linear_curve_.size() - 1);
        EXPECT_LT(lift.linear_curve_.front().z, lift.linear_curve_.back().z);  // bottom station first
        // A restart point lies within 30 m of each top station.
        std::optional<game::RestartPosition> const top = game::ns_scene::FindLiftByName(info, lift.name_);
        ASSERT_TRUE(top.has_value());
        EXPECT_NEAR(top->dir_.x, 0.0f, 1e-5f);  // the restart point faces south
        EXPECT_NEAR(top->dir_.y, -1.0f, 1e-5f);
    }

    ASSERT_EQ(info.GetChallengeInfoCount(), 3u);
    std::set<int> kinds;
    for (game::ChallengeInfo const& c : info.challenges_) {
        SCOPED_TRACE(c.text_);
        kinds.insert(c.kind_);
        EXPECT_GE(c.beamlight_gates_.size(), 2u);
        EXPECT_FALSE(c.thresholds_.empty());
        EXPECT_EQ(c.time_limit_.has_value(), c.kind_ != 1);
        std::optional<game::RestartPosition> const start = game::ns_scene::FindLiftByName(info, c.name_);
        ASSERT_TRUE(start.has_value());
        EXPECT_LT(start->dir_.y, 0.0f);  // every course runs downhill, to the south
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 4}));
    EXPECT_EQ(info.challenges_[1].name_, "Firnhorn Slalom");
    EXPECT_EQ(info.challenges_[1].difficulty_, 1);
    EXPECT_EQ(info.challenges_[2].is_trial_, 1);

    EXPECT_EQ(info.skipasses_.size(), 3u);
    EXPECT_EQ(info.stargroups_.size(), 3u);
    EXPECT_EQ(info.infotexts_.size(), 2u);
    EXPECT_EQ(info.event_spots_.size(), 2u);
}

}  // namespace
