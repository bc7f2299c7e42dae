// The game's lifecycle callbacks (load_game.h) over the process's globals while the frame driver's
// worker still runs a job: a headless GL context, an env with the game's callbacks, and the platform
// clock on a fixed step of 1/15 s (the game clock's largest), so that a leave grows old quickly.

#include "game_src/loading/load_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/globals.h"
#include "game_src/loading/load_ahead.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/renderers/item_renderer_list.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/loading/start_scene_steps.h"
#include "gfx_src/fonts.h"
#include "gfx_src/render_loop_data.h"
#include "loc_src/localizator.h"
#include "kestel_src/admob.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using namespace std::chrono_literals;

// Long enough that a routine which does not wait returns well before the job ends.
constexpr auto kSlowJob = 200ms;

using update_fn = std::function<void(game::SessionInfo const&, game::SessionMutator&)>;

class GameCallbacks : public ::testing::Test, public test::GameFixture {
public:
    // A handler whose update, once `slow_` is set, sleeps kSlowJob before running `fn` and counting
    // the slow job done.
    void AddSlowHandler(update_fn fn) {
        AddHandler([this, fn = std::move(fn)](game::SessionInfo const& info, game::SessionMutator& m) {
            if (!slow_.exchange(false))
                return;
            std::this_thread::sleep_for(kSlowJob);
            fn(info, m);
            ++slow_jobs_done_;
        });
    }
    // The next update runs slowly; the frame returns while it still runs.
    void FrameWithSlowJob() {
        slow_ = true;
        Frame();
    }

    kestel::env* env_ = &env();
    std::atomic<bool> slow_{false};
    std::atomic<int> slow_jobs_done_{0};
};

TEST_F(GameCallbacks, ThePauseRoutineWaitsForARunningJobBeforeItReadsTheHistory) {
    ASSERT_TRUE(FinishLoading());
    AddSlowHandler([](game::SessionInfo const& info, game::SessionMutator& m) {
        if (!info.event_history_.IncomingHas(game::EEvent::AnalyticsValue) && info.event_history_.OfType(game::EEvent::AnalyticsValue).empty())
            m.event_history_.PushEmpty(game::EEvent::AnalyticsValue, info.time_);  // the player leaves, on the worker
    });

    // A leave too fresh to count: the routine does nothing, but only once the job has finished (a
    // routine that read the history first would return while the job still ran).
    FrameWithSlowJob();
    env_->pause_cb()(*env_);
    EXPECT_EQ(slow_jobs_done_.load(), 1);
    EXPECT_FALSE(g().Events(driver().WaitForWorker()).IncomingHas(game::EEvent::WentToBackground));

    // Over five seconds later the leave is old enough: the routine ends the round.
    for (int i = 0; i < 80; ++i)
        Frame();
    FrameWithSlowJob();
    env_->pause_cb()(*env_);
    EXPECT_EQ(slow_jobs_done_.load(), 2);
    EXPECT_TRUE(g().Events(driver().WaitForWorker()).IncomingHas(game::EEvent::WentToBackground));
}

// The quit path saves through the same routine: a change the running job makes is saved, never
// raced with or lost.
TEST_F(GameCallbacks, SavingOnTheWayOutWaitsForTheRunningJobsChanges) {
    ASSERT_TRUE(FinishLoading());
    AddSlowHandler([](game::SessionInfo const&, game::SessionMutator& m) { m.saved_game_.NoteChange(true); });
    FrameWithSlowJob();
    test::LogCapture log;
    game::Globals::Instance().SaveOnTheWayOut();
    EXPECT_EQ(slow_jobs_done_.load(), 1);
    EXPECT_GE(log.lines_with("Saved game stored").size(), 1u) << log.text();
    EXPECT_EQ(g().SavedGame(driver().WaitForWorker()).ImportantChanges(), 0u);

    // The save request of the platform is the same routine.
    FrameWithSlowJob();
    env_->save_cb()(*env_);
    EXPECT_EQ(slow_jobs_done_.load(), 2);
    EXPECT_EQ(g().SavedGame(driver().WaitForWorker()).ImportantChanges(), 0u);
}

// Going to the background may be the end of the process: what changed is saved, without waiting for
// the write.
TEST_F(GameCallbacks, GoingToTheBackgroundSavesWhatChanged) {
    ASSERT_TRUE(FinishLoading());
    Frame();
    g().savedgameholder_loadinginfo_->que_local.wait();
    g().SavedGame(driver().WaitForWorker()).SetPrefString("went_to_background", "1");
    test::LogCapture log;
    env_->deactivate_cb()(*env_);
    g().savedgameholder_loadinginfo_->que_local.wait();
    EXPECT_EQ(log.lines_with("Saving game").size(), 1u) << log.text();
    EXPECT_EQ(log.lines_with("Saved game stored").size(), 1u) << log.text();
}

// The loading steps bring in the start mountain and make it the session's scene.
TEST_F(GameCallbacks, LoadingInstallsTheStartMountainAsTheSessionsScene) {
    ASSERT_TRUE(FinishLoading());
    game::immortal_data_t const& d = g().Session(driver().WaitForWorker()).Data();
    ASSERT_TRUE(d.scene_headers_.has_value());
    EXPECT_FALSE(d.scene_headers_->empty());
    ASSERT_NE(d.current_scene_, nullptr);
    EXPECT_EQ(d.current_scene_->firstname_, "firnhorn");
    ASSERT_NE(d.editor_scene_, nullptr);
    EXPECT_FALSE(d.editor_scene_->items_.empty());
    ASSERT_NE(d.scene_info_, nullptr);
    EXPECT_EQ(d.scene_info_->GetLiftCount(), 2u);
    EXPECT_NE(d.scene_data_, nullptr);
    EXPECT_NE(d.event_history_.Newest(game::EEvent::NewScene), nullptr);
    EXPECT_NE(d.event_history_.Newest(game::EEvent::LoadSceneFinished), nullptr);
}

// The whole frame loop on the demo mountain: the start placement puts the player beside the
// mountain's start, a warp carries it to a lift's exit and a restart brings it back there after it
// has moved on, and the history holds these events in that order.
TEST_F(GameCallbacks, OnTheDemoMountainThePlayerStartsBesideTheStartThenWarpsAndRestarts) {
    ASSERT_TRUE(FinishLoading());
    for (int i = 0; i < 5; ++i)
        Frame();
    auto player = [&]() -> game::PlayerState& { return g().Session(driver().WaitForWorker()).Data().players_[0]; };
    auto where = [&] { return math::Vec2<float>{player().center_.x, player().center_.y}; };
    auto newest_time = [&] {
        game::EventHistory const& h = g().Events(driver().WaitForWorker());
        float t = 0.0f;
        for (game::EEvent type : {game::EEvent::NewScene, game::EEvent::Warp, game::EEvent::Restart})
            t = std::max(t, h.LastTime(type).value_or(0.0f));
        return t;
    };
    game::ns_scene::SceneInfo const& scene = *g().Session(driver().WaitForWorker()).Data().scene_info_;

    // Start placement: within half a metre to a metre and a half of the start, one warp.
    float const from_start = math::length(where() - scene.start_position_.pos_);
    EXPECT_GE(from_start, 0.5f);
    EXPECT_LT(from_start, 1.5f);
    ASSERT_EQ(g().Events(driver().WaitForWorker()).OfType(game::EEvent::Warp).size(), 1u);

    // A warp to the first lift's exit.
    std::optional<game::RestartPosition> const exit = game::ns_scene::FindLiftByName(scene, scene.lifts_[0].name_);
    ASSERT_TRUE(exit);
    game::GameEvent warp;
    game::MakeEventWarp(warp, std::nullopt, 0, newest_time() + 0.01f, exit->pos_.x, exit->pos_.y, exit->dir_.x,
                        exit->dir_.y);
    g().Events(driver().WaitForWorker()).PushEvent(std::move(warp));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_LT(math::length(where() - exit->pos_), 0.15f);  // the body's centre, from the pose

    // The player moves on; a restart takes it back to the warp's target, the newest fixed point.
    player().center_ += math::Vec3<float>{30.0f, -40.0f, 0.0f};
    g().Events(driver().WaitForWorker()).PushEmpty(game::EEvent::Restart, newest_time() + 0.01f);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_LT(math::length(where() - exit->pos_), 0.15f);  // the body's centre, from the pose

    std::vector<std::pair<float, game::EEvent>> order;
    game::EventHistory const& h = g().Events(driver().WaitForWorker());
    for (game::EEvent type : {game::EEvent::NewScene, game::EEvent::Warp, game::EEvent::Restart,
                              game::EEvent::RestartDone})
        for (game::GameEvent const& e : h.OfType(type))
            order.emplace_back(e.time, type);
    std::stable_sort(order.begin(), order.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<game::EEvent> types;
    for (auto const& [time, type] : order)
        if (time > 0.0f)  // after the start-up restart request
            types.push_back(type);
    EXPECT_EQ(types, (std::vector<game::EEvent>{game::EEvent::NewScene, game::EEvent::Warp, game::EEvent::Warp,
                                                 game::EEvent::Restart, game::EEvent::RestartDone}));
}

// The item renderers exist in dispatch order, each loaded once by its own task.
TEST_F(GameCallbacks, LoadingCreatesAndLoadsTheSixteenItemRenderersInDispatchOrder) {
    ASSERT_TRUE(FinishLoading());
    game::item_renderers_t const& renderers = g().Session(driver().WaitForWorker()).Data().item_renderers_;
    ASSERT_EQ(renderers.size(), game::kItemRendererOrder.size());
    std::vector<game::EGameItemBaseType> bases;
    std::vector<int> dynamic;
    game::IGameItemRenderer const* house = nullptr;
    for (auto const& r : renderers) {
        bases.push_back(r->BaseType());
        if (r->IsDynamic())
            dynamic.push_back(static_cast<int>(r->BaseType()));
        if (r->BaseType() == game::EGameItemBaseType::House)
            house = r.get();
        EXPECT_TRUE(r->IsLoaded()) << static_cast<int>(r->BaseType());
    }
    EXPECT_EQ(bases, std::vector<game::EGameItemBaseType>(game::kItemRendererOrder.begin(), game::kItemRendererOrder.end()));
    EXPECT_EQ(dynamic, (std::vector<int>{6, 8, 4, 9}));
    // The house collision meshes reach the house renderer of this list.
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(game::PublishedHouseRenderer(), house);
}

// What the loading sequence leaves behind: each measured stage in whole milliseconds, how far the
// scene load got, the dictionary and the shared GL resources.
TEST_F(GameCallbacks, LoadingLeavesItsMeasuresAndMarksInTheEnvInfo) {
    ASSERT_TRUE(FinishLoading());
    std::map<std::string, std::string> const info = env_->get_info();
    auto const whole_ms = [](std::string const& v) {
        return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
    };
    for (char const* key : {"ms_Localization", "ms_Set language", "ms_Fonts", "ms_Shaders",
                            "ms_initialize_cloud_service", "ms_init_admob", "ms_Textures", "ms_CSPData",
                            "ms_ObjectPool", "ms_GameItemRenderers", "ms_InitGeneralHandlers",
                            "ms_LoadExtraRenderers", "ms_UploadMultiVBO", "ms_LoadScene", "ms_UploadSkimarks",
                            "ms_All", "max_tex_size"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(info.contains(key));
        EXPECT_TRUE(whole_ms(info.at(key))) << info.at(key);
    }
    EXPECT_EQ(info.at("KESTEL_DEBUG"), "0");
    EXPECT_EQ(info.at("als_start"), "1");
    EXPECT_EQ(info.at("als_lsfsh"), "5");
    game::immortal_data_t const& d = g().Session(driver().WaitForWorker()).Data();
    EXPECT_EQ(info.at("als_num_headers"), std::to_string(d.scene_headers_->size()));
    // The preferred mountain's index, or -1 when no header is named by "start_location".
    int const idx = std::stoi(info.at("als_idx"));
    EXPECT_GE(idx, -1);
    EXPECT_LT(idx, static_cast<int>(d.scene_headers_->size()));
    EXPECT_TRUE(g().localizator_->dict_holder_.is_loaded());
    EXPECT_TRUE(g().render_loop_data_->loaded);
    EXPECT_EQ(g().game_data_.loading_flag_, 1u);
    // The start mountain is the current scene at its place in the list.
    ASSERT_TRUE(d.current_scene_index_.has_value());
    EXPECT_EQ((*d.scene_headers_)[*d.current_scene_index_].firstname_, d.current_scene_->firstname_);
    // The target sizes of the 64 x 48 window at the normal resolution, kept by the globals.
    EXPECT_EQ(g().game_data_.target_sizes_.drawable, (math::Vec2<std::int32_t>{64, 48}));
    EXPECT_EQ(g().game_data_.target_sizes_.render, (math::Vec2<std::int32_t>{32, 24}));
}

// The loading starts the env's ad service, which then answers by the mock's rule; a second start of
// the same service is refused.
TEST_F(GameCallbacks, LoadingStartsTheAdServiceOnce) {
    auto const& ads = env_->ad_handler();
    ASSERT_NE(ads, nullptr);
    EXPECT_FALSE(ads->is_init());
    ASSERT_TRUE(FinishLoading());
    EXPECT_TRUE(ads->is_init());
    EXPECT_TRUE(ads->is_ad_ready());  // nothing requested yet
    ads->request_ad();
    EXPECT_FALSE(ads->is_ad_ready());  // ready five seconds after the request
    try {
        ads->init(*env_);
        ADD_FAILURE() << "a second start was accepted";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("!is_init_"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(ads->is_init());
}

// The start mountain read at process start, before the session exists, is installed only when the
// loading chooses that same mountain; a preference changed in between wins.
TEST(LoadingAhead, TheMountainReadAheadIsInstalledOnlyWhenTheLoadingChoosesIt) {
    struct case_t {
        char const* stored;     // "start_location" in the file when the work begins ahead
        char const* at_choice;  // ... in the session's preferences when the loading chooses
    };
    for (case_t const c : {case_t{"kaltsee", "kaltsee"}, case_t{"kaltsee", "firnhorn"}}) {
        SCOPED_TRACE(std::string(c.stored) + " then " + c.at_choice);
        test::ScopedPrefFolder prefs{"loading_ahead", std::string("start_location:") + c.stored + "\n"};
        test::HeadlessGL gl{64, 48};
        gfx::Fonts::Clear();  // as quitting does: the registry outlives the games before this one
        test::ProcessGame game;
        game::StartLoadingAhead();
        game::GlobalsImpl& g = game.g();
        g.Preferences(g.die_or_ski_->WaitForWorker()).SetString("start_location", c.at_choice);
        ASSERT_TRUE(test::FinishLoadingInFrames(g));
        game::immortal_data_t const& d = g.Session(g.die_or_ski_->WaitForWorker()).Data();
        ASSERT_NE(d.current_scene_, nullptr);
        EXPECT_EQ(d.current_scene_->firstname_, c.at_choice);
        EXPECT_TRUE(gfx::Fonts::Has("mplus"));
        game::DropLoadingAhead();
    }
}

TEST(StartScene, ThePreferredMountainIsFoundByItsExactFirstName) {
    std::vector<game::SceneHeader> const headers = {game::SceneHeader("Saint Luvette"),
                                                    game::SceneHeader("firnhorn")};
    struct case_t {
        char const* start_location;
        std::optional<std::size_t> index;
    };
    case_t const cases[] = {{"firnhorn", 1},
                            {"saint_luvette", 0},
                            {"Saint Luvette", std::nullopt},
                            {"", std::nullopt},
                            {"firn", std::nullopt}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.start_location);
        EXPECT_EQ(game::StartSceneIndex(headers, c.start_location), c.index);
    }
    EXPECT_EQ(game::StartSceneIndex({}, "firnhorn"), std::nullopt);
}

}  // namespace
