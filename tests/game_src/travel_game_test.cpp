// The whole game travelling from the piste map: from Kaltsee to the start of Firnhorn's slalom, which
// is open, and back to Kaltsee, which its ski passes still lock. Then the developer's way there: an
// editor scene dropped on the window, after a path that names nothing and a scene whose parts are
// missing, neither of which touches the mountain in play; then the other files a developer drops:
// bad terrain files that change nothing, a ski-mark image, a model, height maps that become new
// mountains and a material map; last a height map large enough to ski, whose ground is built from
// its heights and drawn, and heights of its size that replace them, which the ground follows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aawait_src/asyncawait.h"
#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/globals.h"
#include "kestel_src/assets.h"
#include "game_src/loading/travel_to_world_place.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/simple_renderer.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_paths.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "support/game_run.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"
#include "support/test_support.h"

namespace {

using game::EEvent;

struct travel_request_t {
    std::size_t header = 0;
    std::optional<std::size_t> challenge;
};

class Travel : public ::testing::Test, public test::GameFixture {
public:
    Travel()
        : GameFixture({.prefs_name = "travel_game",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\nplayer_sport:1\n"
                                      "start_location:kaltsee\n",
                       .env = {.width = 480, .height = 270, .fixed_step_ns = 16'666'667}}) {}

    std::size_t IndexOf(std::string const& name) {
        auto const& headers = *immortal().scene_headers_;
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (headers[i].firstname_ == name)
                return i;
        ADD_FAILURE() << name << " is not in the scene list";
        return headers.size();
    }
    // The travel asked for in the next update, from inside it as the map page asks.
    void Request(travel_request_t request) {
        (void)driver().WaitForWorker();
        request_ = request;
        Frame();
        (void)driver().WaitForWorker();
    }
    std::size_t LoadEventsSince(float t) {
        std::size_t n = 0;
        for (game::GameEvent const& e : history().OfType(EEvent::LoadScene))
            n += e.time >= t ? 1 : 0;
        return n;
    }
    static std::vector<std::string> StepNames(test::LogCapture const& log) {
        std::vector<std::string> names;
        for (std::string const& line : log.lines_with("Loading step:")) {
            std::size_t const at = line.find("Loading step:") + std::string("Loading step: ").size();
            std::size_t const end = line.find("  [");
            names.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        }
        return names;
    }

    std::optional<travel_request_t> request_;  // the worker's while it runs
};

TEST_F(Travel, AnOpenMountainIsLoadedAtThePlaceAndALockedOneOnlySaysWhy) {
    ASSERT_TRUE(FinishLoadingDirectly());
    AddHandler([this](game::SessionInfo const& info, game::SessionMutator& m) {
        if (auto const r = std::exchange(request_, std::nullopt))
            game::TravelToWorldPlace(game::ESceneBuildQuality::GQ3, info, m, r->header, r->challenge, std::nullopt,
                                     std::nullopt);
    });
    ASSERT_EQ(immortal().current_scene_->firstname_, "kaltsee");
    std::size_t const firnhorn = IndexOf("firnhorn");
    std::size_t const kaltsee = IndexOf("kaltsee");

    // Open: one load request carrying the place, and the four steps of the reload in order.
    test::LogCapture log;
    float const asked = now();
    Request({.header = firnhorn, .challenge = 0});
    EXPECT_EQ(g().asyncawait_loading_->task_count(), 4);
    ASSERT_TRUE(FinishLoadingDirectly());
    EXPECT_EQ(StepNames(log), (std::vector<std::string>{"Remove events", "Load Scene", "Flush GL", "Exit Menu"}))
        << log.text();
    EXPECT_EQ(LoadEventsSince(asked), 1u);
    ASSERT_EQ(immortal().current_scene_->firstname_, "firnhorn");
    EXPECT_FALSE(history().IsMenuOpen());

    // The ride starts at the slalom's start.
    Frames(4);
    auto const start = game::ns_scene::ChallengeStartPose(immortal().scene_info_->challenges_.at(0));
    ASSERT_TRUE(start.has_value());
    math::Vec3<float> const at = immortal().players_[0].center_;
    EXPECT_LT(math::length(math::Vec2<float>{at.x, at.y} - start->pos_), 3.0f)
        << at.x << ", " << at.y << " instead of " << start->pos_.x << ", " << start->pos_.y;

    // Locked: the reason shown, nothing loaded.
    std::size_t const steps = StepNames(log).size();
    float const refused = now();
    Request({.header = kaltsee});
    EXPECT_EQ(g().asyncawait_loading_->task_count(), 0);
    Frames(30);
    EXPECT_EQ(LoadEventsSince(refused), 0u);
    EXPECT_EQ(StepNames(log).size(), steps);
    EXPECT_EQ(immortal().current_scene_->firstname_, "firnhorn");
    std::vector<std::u32string> texts;
    for (auto const& r : immortal().sessionstate_->simple_renderers_)
        if (r.text_)
            texts.push_back(r.text_->text);
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](std::u32string const& t) {
                               return t.starts_with(U"Kaltsee locked\n\nYou need +") &&
                                      t.ends_with(U" ski passes on Firnhorn to unlock");
                           }),
              texts.end());
    gl().write_png("travel_locked_kaltsee");

    // Dropped on the window: a path that names nothing queues nothing; a scene file without its parts
    // fails to load and leaves Firnhorn whole; Kaltsee's editor scene beside its parts is loaded.
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / "dropped_scene";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "broken");
    std::filesystem::path const parts = kestel::assets::asset_path("Scenes/kaltsee/gen_.kaltsee.scene.gq1.pbin");
    for (auto const& entry : std::filesystem::directory_iterator(parts.parent_path()))
        std::filesystem::create_symlink(entry.path(), dir / entry.path().filename());
    std::ofstream(dir / "kaltsee.scene.json") << "{}";
    std::ofstream(dir / "broken" / "kaltsee.scene.json") << "{}";
    game::EditorScene const* const firnhorn_scene = immortal().editor_scene_.get();

    env().drop_files_cb()({(dir / "missing.scene.json").string()});
    EXPECT_EQ(g().asyncawait_loading_->task_count(), 0);
    EXPECT_EQ(log.lines_with("Dropped file refused: no such file").size(), 1u) << log.text();
    env().drop_files_cb()({(dir / "broken" / "kaltsee.scene.json").string()});
    ASSERT_TRUE(FinishLoadingDirectly());
    EXPECT_EQ(log.lines_with("Dropped scene not loaded:").size(), 1u);
    EXPECT_EQ(immortal().current_scene_->firstname_, "firnhorn");
    EXPECT_EQ(immortal().editor_scene_.get(), firnhorn_scene);
    Frames(2);

    std::uint32_t const generation = immortal().scene_generation_;
    env().drop_files_cb()({(dir / "kaltsee.scene.json").string(), (dir / "broken" / "kaltsee.scene.json").string()});
    ASSERT_TRUE(FinishLoadingDirectly());
    EXPECT_EQ(immortal().current_scene_->firstname_, "kaltsee");
    EXPECT_EQ(log.lines_with("Installed dropped scene kaltsee").size(), 1u);
    EXPECT_NE(immortal().scene_generation_, generation);
    ASSERT_NE(immortal().scene_info_, nullptr);
    Frames(4);
    gl().write_png("travel_dropped_kaltsee");

    // The other kinds, from the fixtures. Bad files are logged and keep Kaltsee whole.
    auto const drop = [&](char const* name) {
        env().drop_files_cb()({std::string(ZUV_DROPPED_FIXTURES) + "/" + name});
        return FinishLoadingDirectly();
    };
    game::EditorScene const* const kaltsee_scene = immortal().editor_scene_.get();
    std::vector<float> const kaltsee_heights = kaltsee_scene->grids_.heights_.data();
    ASSERT_TRUE(drop("broken_mapbox.png"));
    ASSERT_TRUE(drop("short_x8_y4.r32"));
    ASSERT_TRUE(drop("area_material_th250.png"));  // 8 x 8 is not Kaltsee's material grid
    EXPECT_EQ(log.lines_with("Dropped file not loaded:").size(), 3u) << log.text();
    EXPECT_EQ(log.lines_with("Could not parse size").size(), 1u);
    EXPECT_EQ(log.lines_with("Wrong dimensions").size(), 1u);
    EXPECT_EQ(immortal().editor_scene_.get(), kaltsee_scene);
    EXPECT_EQ(kaltsee_scene->grids_.heights_.data(), kaltsee_heights);
    // The good files below log no error.
    std::size_t const errors = log.lines_with(" (E) ").size();

    // A ski-mark image over Kaltsee's marks: the live grid keeps its size and takes the tiles.
    game::ns_skimarkshandler::SkimarksHandler const& marks = immortal().skimarks_handler_;
    math::marray_size_t const marks_size = marks.size_;
    std::int32_t const marks_id = marks.grid_id_;
    ASSERT_TRUE(drop("snow.jpg"));
    EXPECT_EQ(log.lines_with("Dropped ski-mark image installed").size(), 1u) << log.text();
    EXPECT_EQ(marks.size_, marks_size);
    EXPECT_LT(marks.marks_[0], 80);  // the checker's dark corner
    EXPECT_NE(marks.grid_id_, marks_id);  // uploaded whole

    // A model lands on the terrain under the pointer.
    std::size_t const items = kaltsee_scene->items_.size();
    ASSERT_TRUE(drop("rock.blend"));
    ASSERT_EQ(kaltsee_scene->items_.size(), items + 1);
    game::GameItem const& rock = kaltsee_scene->items_.back();
    EXPECT_EQ(rock.subtype_, game::EGameItemSub::Custom_Custom);
    EXPECT_NE(rock.properties_.at("blend_path").find("rock.blend"), std::string::npos);

    // A raw height map of another size becomes a mountain of bare terrain, 4 m x 2 m; a Terrain-RGB
    // map of another size again replaces it; its material map then fits.
    ASSERT_TRUE(drop("terrain_x8_y4_z40.r32"));
    ASSERT_NE(immortal().editor_scene_.get(), nullptr);
    EXPECT_EQ(immortal().editor_scene_->grids_.heights_.size(), (math::marray_size_t{8, 4}));
    EXPECT_EQ(immortal().editor_scene_->world_max_, (math::Vec2<float>{2.0f, 1.0f}));
    EXPECT_EQ(marks.size_, (math::marray_size_t{32, 16}));
    ASSERT_TRUE(drop("hills_mapbox.png"));
    EXPECT_EQ(immortal().editor_scene_->grids_.heights_.size(), (math::marray_size_t{8, 8}));
    ASSERT_TRUE(drop("area_material_th250.png"));
    EXPECT_EQ(immortal().editor_scene_->grids_.material_idx_(0, 0), 200);
    EXPECT_EQ(immortal().editor_scene_->grids_.material_idx_(7, 0), 100);
    ASSERT_TRUE(drop("overlay_paths.png"));
    EXPECT_EQ(log.lines_with("not imported: overlay import is not available").size(), 1u);
    Frames(4);
    gl().write_png("travel_dropped_heightmap");
    EXPECT_EQ(log.lines_with(" (E) ").size(), errors) << log.text();

    // A height map large enough to ski, written here: 129 x 129 points over 1024 m, falling 300 m from
    // the start near the world's low y edge, with rolls across it. A single row of heights first, which
    // no ground can be made of: refused, the mountain in play kept.
    std::filesystem::path const maps = std::filesystem::path(test::output_dir()) / "droppedmaps";
    std::filesystem::create_directories(maps);
    auto const drop_map = [&](std::string const& name, math::marray_size_t size, auto const& height) {
        std::vector<float> values;
        for (int j = 0; j < size.height; ++j)
            for (int i = 0; i < size.width; ++i)
                values.push_back(height(static_cast<float>(i), static_cast<float>(j)));
        std::ofstream(maps / name, std::ios::binary)
            .write(reinterpret_cast<char const*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
        env().drop_files_cb()({(maps / name).string()});
        return FinishLoadingDirectly();
    };
    game::EditorScene const* const hills_scene = immortal().editor_scene_.get();
    ASSERT_TRUE(drop_map("row_x16_y1.r32", {16, 1}, [](float i, float) { return i; }));
    EXPECT_EQ(log.lines_with("Dropped file not loaded:").size(), 4u) << log.text();
    EXPECT_EQ(immortal().editor_scene_.get(), hills_scene);

    ASSERT_TRUE(drop_map("slope_x129_y129_z300_w1024_h1024.r32", {129, 129}, [](float i, float j) {
        return -j + 4.0f * std::sin(0.15f * i) + 3.0f * std::cos(0.21f * j);
    }));
    EXPECT_EQ(immortal().editor_scene_->world_max_, (math::Vec2<float>{512.0f, 512.0f}));
    // The ground covers the new world at its heights.
    auto const ground_box = [&] {
        math::BoundingBox all;
        for (auto const& [kind, handler] : immortal().scene_data_->blockhandlers_)
            for (game::ns_ground::GroundBlock const& block : handler.blocks_)
                all = math::box_union(all, block.box_);
        return all;
    };
    math::BoundingBox const slope_box = ground_box();
    EXPECT_EQ(slope_box.min.x, -512.0f);
    EXPECT_EQ(slope_box.max.y, 512.0f);
    EXPECT_NEAR(slope_box.min.z, 0.0f, 1e-3f);
    EXPECT_NEAR(slope_box.max.z, 300.0f, 1e-3f);
    // Drawn: the share of the frame's lower half that changes when the render side's ground meshes
    // are set aside for two frames (the sky and the fog stay; the ground goes).
    auto const ground_share = [&] {
        std::vector<unsigned char> const with = gl().read_pixels();  // bottom row first
        auto& meshes = g().render_thread_data_.ground_meshes_;
        auto kept = std::exchange(meshes, {});
        Frames(2);
        std::vector<unsigned char> const without = gl().read_pixels();
        meshes = std::move(kept);
        std::size_t const half = static_cast<std::size_t>(gl().width()) * static_cast<std::size_t>(gl().height() / 2);
        std::size_t changed = 0;
        for (std::size_t k = 0; k < half * 4; k += 4)
            changed += std::abs(with[k] - without[k]) + std::abs(with[k + 1] - without[k + 1]) +
                               std::abs(with[k + 2] - without[k + 2]) > 24
                           ? 1
                           : 0;
        return static_cast<float>(changed) / static_cast<float>(half);
    };
    Frames(30);
    gl().write_png("travel_dropped_slope");
    EXPECT_GT(ground_share(), 0.5f);
    gl().write_png("travel_dropped_slope_without_ground");

    // Heights of the same size again replace those of the mountain in play; its ground follows them.
    game::EditorScene const* const slope_scene = immortal().editor_scene_.get();
    ASSERT_TRUE(drop_map("bumps_x129_y129_z30.r32", {129, 129}, [](float i, float j) {
        return std::sin(0.2f * i) * std::cos(0.2f * j) - 0.02f * j;
    }));
    EXPECT_EQ(immortal().editor_scene_.get(), slope_scene);
    EXPECT_EQ(log.lines_with("Dropped height map replaced the heights and their ground").size(), 1u) << log.text();
    math::BoundingBox const bumps_box = ground_box();
    EXPECT_EQ(bumps_box.min.x, -512.0f);
    EXPECT_NEAR(bumps_box.max.z, 30.0f, 1e-3f);
    Frames(30);
    gl().write_png("travel_dropped_slope_replaced");
    EXPECT_GT(ground_share(), 0.5f);
    EXPECT_EQ(log.lines_with(" (E) ").size(), errors) << log.text();
}

}  // namespace
