// The frame driver over standalone globals, a headless GL context and an env whose present
// callback counts, with the platform clock on a fixed step.

#include "game_src/die_or_ski.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game_src/globals.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/environment/season_env.h"
#include "game_src/session/session_info.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/session_mutator.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "gl_src/gl_global_state.h"
#include "kestel_src/env.h"
#include "kestel_src/host_options.h"
#include "kestel_src/input_state.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "skimarks/texture_red.h"
#include "aawait_src/asyncawait.h"

namespace {

class FrameDriver : public ::testing::Test, public test::GameFixture {
public:
    FrameDriver()
        // A returning player: a first start opens the sport popup, which the scripted taps would close.
        : GameFixture({.prefs_name = "frame_driver",
                       .preferences = "is_sport_selected:1\nnum_session_starts:3\n",
                       .own_globals = true,
                       .env = {.width = kWidth,
                               .height = kHeight,
                               .fixed_step_ns = 16'666'667,
                               .present = [this](kestel::env&) {
                                   ++presents_;
                                   return true;
                               }}}) {}

    // A new, empty scene whose ski-mark grid is 16 x 16 cells of 200.
    void SetSkiMarkScene() {
        game::MiscImmortalData& immortal = g().Session(driver().WaitForWorker());
        auto scene = std::make_unique<game::EditorScene>();
        immortal.SetScene(scene, std::make_unique<game::SceneData>(), std::make_unique<game::ns_scene::SceneInfo>(),
                          now(),
                          game::ns_skimarkshandler::SkimarksHandler(
                              math::marray<unsigned char>({16, 16}, std::vector<unsigned char>(256, 200))));
    }
    // A ski mark along `line` (cells) into that grid; on the worker, inside an update.
    static void StampLine(game::SessionMutator& m, math::Line2<float> const& line) {
        game::SceneProxy proxy;
        proxy.skimarks_rect_ = {0.0f, 0.0f, 15.0f, 15.0f};
        game::ns_skimarkshandler::AddLineMark(m.skimarks_handler_, line, proxy, 0);
    }
    std::array<unsigned char, 4> Pixel(int x, int y) {
        auto const pixels = gl().read_pixels();
        std::size_t const i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    using rgb_t = std::array<unsigned char, 3>;
    rgb_t Rgb(int x, int y) {
        auto const p = Pixel(x, y);
        return {p[0], p[1], p[2]};
    }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    int presents_ = 0;
};

TEST_F(FrameDriver, TheFirstFrameOnlyStartsLoading) {
    Frame();
    EXPECT_TRUE(driver().Started());
    EXPECT_EQ(presents_, 0);
    EXPECT_GT(g().asyncawait_loading_->task_count(), 0);
    EXPECT_EQ(g().game_data_.update_count_, 0u);
}

TEST_F(FrameDriver, LoadingFramesPresentThenGameFramesRenderTheFinishedFrame) {
    Frame();
    // Loading frames: the queue works, the screen is presented, as long as steps remain (the start
    // mountain takes a few).
    int loading_frames = 0;
    while (g().asyncawait_loading_->task_count() != 0 && loading_frames < 1200) {
        Frame();
        ++loading_frames;
    }
    EXPECT_GE(loading_frames, 1);
    EXPECT_EQ(presents_, loading_frames);
    ASSERT_EQ(g().asyncawait_loading_->task_count(), 0);
    EXPECT_TRUE(history().IncomingHas(game::EEvent::LoadSceneFinished));

    Frame();  // the first game frame: nothing finished to show yet
    EXPECT_EQ(presents_, loading_frames);
    driver().WaitForWorker();
    EXPECT_EQ(g().game_data_.update_count_, 1u);
    // The second sees the start mountain's new-scene event, which the first update committed: the
    // frame built before it belongs to the previous scene generation and is dropped unrendered.
    Frame();
    EXPECT_EQ(presents_, loading_frames);
    Frame();
    EXPECT_EQ(presents_, loading_frames + 1);
    driver().WaitForWorker();
    // The handlers the loading step created, in update order.
    std::vector<std::string> names;
    for (auto const& handler : g().general_handlers_)
        names.push_back(handler->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "adhandler", "xp_handler", "playbuttons", "gamemenu", "metrics_texts",
                         "background_sphere", "arw", "snowslide", "fog_of_war", "audio_state", "audio_music",
                         "audio_sfx", "env_handler", "ingame_instructions", "post_process", "depth_blur",
                         "snowfall", "csp_handler", "firebase_handler", "lift_ride_handler", "challenge_handler",
                         "trick_event", "foghandler", "sceneunlocker", "ghosthandler", "flowhandler", "weapons",
                         "multiplayer"}));
    EXPECT_EQ(g().game_data_.update_count_, 3u);
    EXPECT_TRUE(history().Newest(game::EEvent::LoadSceneFinished) != nullptr);

    // The main thread drew the sky of the finished frame: blue over red.
    auto const sky = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_GT(sky[2], 150);
    EXPECT_GT(sky[2], sky[0]);
}

// The finger's marker is a debugging aid behind its render switch; with the switch on it shows where
// the input went, one frame after the touch.
TEST_F(FrameDriver, AFingerShowsAsAMarkerOneFrameLater) {
    ASSERT_TRUE(FinishLoadingDirectly());
    immortal().render_switches_.touch_markers = 1;
    kestel::touch_t touch;
    touch.pos = {0.25f, 0.5f};
    touch.phase = kestel::einput_phase::held;
    env().input().touches_rel.push_back(touch);
    Frame();
    Frame();
    EXPECT_EQ(Rgb(kWidth / 4, kHeight / 2), (rgb_t{255, 255, 255}));
}

TEST_F(FrameDriver, AnExitEventSetsTheQuitFlagInTheFrameThatPicksItUp) {
    ASSERT_TRUE(FinishLoadingDirectly());
    driver().WaitForWorker();
    history().PushEmpty(game::EEvent::ExitGame, now());
    Frame();  // the update moves it into the history
    EXPECT_FALSE(env().quit_requested());
    test::LogCapture log;
    Frame();
    EXPECT_TRUE(env().quit_requested());
    EXPECT_EQ(log.lines_with("Picked up General_ExitGame").size(), 1u);
}

TEST_F(FrameDriver, AFrameBuiltForThePreviousSceneIsDroppedUnrendered) {
    ASSERT_TRUE(FinishLoadingDirectly());
    Frame();
    std::uint32_t const before = immortal().scene_generation_;
    driver().WaitForWorker();
    history().PushEmpty(game::EEvent::NewScene, now());
    history().PushEmpty(game::EEvent::NewScene, now());
    immortal().sessionstate_->map_pin_wpos_ = math::Vec3<float>{9, 9, 9};
    int const presented = presents_;
    Frame();  // the update records both new-scene events; the frame shown is still current
    EXPECT_EQ(presents_, presented + 1);
    driver().WaitForWorker();
    EXPECT_FALSE(immortal().sessionstate_->map_pin_wpos_);  // the update started a fresh session state
    immortal().sessionstate_->map_pin_wpos_ = math::Vec3<float>{1, 2, 3};  // and wrote into it
    Frame();  // the driver sees the new scene: the finished frame is of the old generation
    EXPECT_EQ(presents_, presented + 1);
    std::uint32_t const after = immortal().scene_generation_;
    EXPECT_NE(after, before);
    driver().WaitForWorker();
    EXPECT_TRUE(immortal().sessionstate_->map_pin_wpos_);  // one fresh session state, not a second
    Frame();  // the same events again trigger nothing more
    EXPECT_EQ(immortal().scene_generation_, after);
    driver().WaitForWorker();
    EXPECT_TRUE(immortal().sessionstate_->map_pin_wpos_);
    EXPECT_EQ(presents_, presented + 2);
}

TEST_F(FrameDriver, AfterAForegroundTransitionTheScreenIsClearedToBlackAndPresented) {
    ASSERT_TRUE(FinishLoadingDirectly());
    Frame();
    int const presented = presents_;
    Frame(kestel::edraw_info::did_enter_foreground);
    EXPECT_EQ(presents_, presented + 1);
    EXPECT_EQ(Rgb(kWidth / 2, kHeight / 2), (rgb_t{0, 0, 0}));
}

TEST_F(FrameDriver, TheReducedFrameRateBuildsRenderDataEverySecondFrame) {
    ASSERT_TRUE(FinishLoadingDirectly());
    g().Preferences(driver().WaitForWorker()).SetString("gfx_fps", "0");
    Frame();
    int const presented = presents_;
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(presents_, presented + 3);
}

// The frame callback picks the controller while the worker runs: it reads the driver's copy, which
// follows the preferences at each wait.
TEST_F(FrameDriver, ThePreferredControllerCopyFollowsThePreferencesAtTheNextWait) {
    ASSERT_TRUE(FinishLoadingDirectly());
    EXPECT_EQ(driver().PreferredController(), "");
    AddHandler([](auto const&, game::SessionMutator& m, auto const&) {
        m.preferences_local_.SetString("game_controller", "pad one");
    });
    Frame();  // the update stores the preference on the worker
    EXPECT_EQ(driver().PreferredController(), "");
    Frame();
    EXPECT_EQ(driver().PreferredController(), "pad one");
}

// FNV-1a over what an update leaves behind: every recorded event, the store's time, the session
// state's lists and the clocks.
class SessionHash {
public:
    template <typename T>
    void Add(T const& value) {
        auto const bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
        for (unsigned char b : bytes)
            hash_ = (hash_ ^ b) * 1099511628211ull;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

constexpr std::uint32_t kScriptRendererIds = 1000;

std::uint64_t HashSession(game::GlobalsImpl& g) {
    SessionHash h;
    auto const& d = g.Session(g.die_or_ski_->WaitForWorker()).Data();
    for (std::uint16_t index = 0; index < game::kEventTypeCount; ++index) {
        for (game::GameEvent const& e : d.event_history_.OfType(game::EEvent{index})) {
            h.Add(game::EventIndex(e.type));
            h.Add(e.time);
            h.Add(e.position);
            h.Add(e.payload.index());
        }
    }
    h.Add(d.event_history_.Time());
    h.Add(d.event_history_.Incoming().size());
    h.Add(g.game_data_.update_count_);
    h.Add(g.frame_clock_.game_time_);
    h.Add(g.frame_clock_.frame_count_);
    if (d.sessionstate_) {
        for (game::SimpleRenderer const& r : d.sessionstate_->simple_renderers_) {
            // The script numbers its renderers from 1; the others take their ids from the process's
            // counter, which a second set of globals in the same process continues.
            h.Add(r.id_ < kScriptRendererIds ? r.id_ : 0u);
            h.Add(r.start_time_);
            h.Add(r.frame_counter_);
        }
        h.Add(d.sessionstate_->sound_requests_.size());
    }
    return h.value();
}

// A scripted session: a handler that opens popups on taps, adds timed renderers and plays sounds,
// with touches at fixed frames; the update's popup step closes the popups on later taps.
std::uint64_t RunScript(FrameDriver& f, bool inline_jobs, int tap_offset = 0) {
    f.driver().SetInlineJobs(inline_jobs);
    EXPECT_TRUE(f.FinishLoadingDirectly());
    f.driver().WaitForWorker();
    f.g().savedgameholder_loadinginfo_->que_local.wait();  // the save the loading asked for
    f.AddHandler([next_id = std::uint32_t{1}](game::SessionInfo const& info, game::SessionMutator& m,
                                              kestel::input_state const& in) mutable {
        if (in.primary_phase == kestel::einput_phase::began && !info.event_history_.IsPopupOpen()) {
            game::GameEvent popup;
            game::MakeEventPopup(popup, 1, 3, "scripted", info.time_);
            m.event_history_.PushEvent(std::move(popup));
            game::SimpleRenderer r;
            r.id_ = next_id++;
            r.has_duration_ = true;
            r.duration_ = 0.5f;
            m.AddSimpleRenderer(r, info.time_);
            m.PlayMenuClick(info.time_);
        }
        if (info.update_count_ % 7 == 0)
            m.event_history_.PushEmptyAt(game::EEvent::SnowSlideTriggered, {1, 2, 3}, info.time_);
    });
    for (int frame = 0; frame < 120; ++frame) {
        auto& input = f.env().input();
        int const phase = (frame + tap_offset) % 30;
        input.primary_phase = phase == 3    ? kestel::einput_phase::began
                              : phase == 5  ? kestel::einput_phase::ended
                              : phase == 17 ? kestel::einput_phase::began_ended
                                            : kestel::einput_phase::none;
        f.Frame();
        // The save notices follow the saved game's writer, a thread that keeps its own time: each
        // save an update asked for lands before the next update reads how it went.
        f.driver().WaitForWorker();
        f.g().savedgameholder_loadinginfo_->que_local.wait();
    }
    f.driver().WaitForWorker();
    return HashSession(f.g());
}

TEST_F(FrameDriver, InlineAndThreadedRunsOfOneScriptGiveTheSameSession) {
    std::uint64_t const threaded = RunScript(*this, false);
    EXPECT_GE(history().OfType(game::EEvent::PopupOpened).size(), 2u);
    EXPECT_GE(history().OfType(game::EEvent::PopupClosed).size(), 2u);

    // Each run starts from a data folder of its own, as the first did: a run that found the progress
    // the one before it saved would import it and differ for that reason alone.
    DestroyGlobals();
    test::ScopedPrefFolder inline_home("inline_run");
    RecreateGlobals();
    kestel::host_options().fixed_step_ns = 16'666'667;
    std::uint64_t const inlined = RunScript(*this, true);
    EXPECT_EQ(threaded, inlined);

    // The hash sees the script: the same run with the taps two frames later differs.
    DestroyGlobals();
    test::ScopedPrefFolder late_home("late_taps_run");
    RecreateGlobals();
    EXPECT_NE(RunScript(*this, false, 2), threaded);
}

TEST(FrameDriverPacing, ShortFramesArePaddedToTwentyEightMilliseconds) {
    using std::chrono::milliseconds;
    EXPECT_EQ(game::DieOrSki::PacingSleep(milliseconds(5)), milliseconds(23));
    EXPECT_EQ(game::DieOrSki::PacingSleep(milliseconds(0)), milliseconds(28));
    EXPECT_EQ(game::DieOrSki::PacingSleep(milliseconds(28)), milliseconds(0));
    EXPECT_EQ(game::DieOrSki::PacingSleep(milliseconds(40)), milliseconds(0));
}

TEST_F(FrameDriver, SeasonChangesReachTheRenderSideInOrderOneFrameLater) {
    ASSERT_TRUE(FinishLoadingDirectly());
    AddHandler([done = false](auto const&, game::SessionMutator& m, auto const&) mutable {
        if (done)
            return;
        done = true;
        m.SetSeasonEnv(game::SeasonEnv{.sky_colour_ = {1, 0, 0}});
        m.SetSeasonEnv(game::SeasonEnv{.sky_colour_ = {0, 1, 0}});
    });
    Frame();
    // The render side still shows the season the environment handler applied while loading.
    for (math::Vec3<float> const requested : {math::Vec3<float>{1, 0, 0}, math::Vec3<float>{0, 1, 0}})
        EXPECT_NE(g().render_thread_data_.season_env_.sky_colour_, requested);
    Frame();
    EXPECT_EQ(g().render_thread_data_.season_env_.sky_colour_, (math::Vec3<float>{0, 1, 0}));
}

TEST_F(FrameDriver, ASceneSkiMarksReachTheirTextureWholeThenTheStampedCells) {
    ASSERT_TRUE(FinishLoadingDirectly());
    SetSkiMarkScene();
    // The update stamps once, on the worker, into the session's grid.
    AddHandler([done = false](auto const&, game::SessionMutator& m, auto const&) mutable {
        if (done)
            return;
        done = true;
        StampLine(m, {{2.0f, 5.0f}, {9.0f, 5.0f}});
    });
    gl::GLTextureHolder const& texture = g().render_thread_data_.skimarks_texture_;
    Frame();  // the new scene's grid is uploaded whole; the update stamps, the render data takes the cells
    ASSERT_EQ(texture.width, 16);
    EXPECT_EQ(test::read_texture_red(texture), std::vector<std::uint8_t>(256, 200));
    // The new scene's event gives the scene a new generation: the frame with the stamped cells is
    // dropped unrendered, but its cells still reach the texture.
    Frame();
    std::vector<std::uint8_t> const stamped = immortal().skimarks_handler_.marks_;
    EXPECT_EQ(stamped[static_cast<std::size_t>(5 + 16 * 5)], 0);
    EXPECT_EQ(test::read_texture_red(texture), stamped);
    EXPECT_TRUE(immortal().skimarks_handler_.dirty_rects_.empty());
}

// The worker stamps into the session's grid while the main thread draws: the stamped cells travel in
// the frame info's staging area, and the render passes write them into the texture of a frame they
// draw, never reading the live grid.
TEST_F(FrameDriver, StampedCellsOfADrawnFrameReachTheTextureThroughTheFrameInfo) {
    ASSERT_TRUE(FinishLoadingDirectly());
    SetSkiMarkScene();
    bool stamp = false;
    AddHandler([&stamp](auto const&, game::SessionMutator& m, auto const&) {
        if (!std::exchange(stamp, false))
            return;
        StampLine(m, {{3.0f, 9.0f}, {11.0f, 9.0f}});
    });
    // The new scene settles: its grid goes up whole, its generation becomes the current one.
    for (int i = 0; i < 3; ++i)
        Frame();
    int const presented = presents_;
    driver().WaitForWorker();
    stamp = true;
    Frame();  // the update stamps; the frame built with it is drawn by the next frame
    Frame();
    Frame();
    EXPECT_GT(presents_, presented);
    gl::GLTextureHolder const& texture = g().render_thread_data_.skimarks_texture_;
    std::vector<std::uint8_t> const stamped = immortal().skimarks_handler_.marks_;
    ASSERT_EQ(stamped[static_cast<std::size_t>(6 + 16 * 9)], 0);
    EXPECT_EQ(test::read_texture_red(texture), stamped);
    EXPECT_TRUE(immortal().skimarks_handler_.dirty_rects_.empty());
}

TEST_F(FrameDriver, AJobExceptionIsRethrownByTheNextFrame) {
    for (bool const inline_jobs : {false, true}) {
        RecreateGlobals();
        driver().SetInlineJobs(inline_jobs);
        ASSERT_TRUE(FinishLoadingDirectly());
        AddHandler([thrown = false](auto const&, auto&, auto const&) mutable {
            if (!thrown) {
                thrown = true;
                throw std::runtime_error("handler failed");
            }
        });
        Frame();
        EXPECT_THROW(Frame(), std::runtime_error) << inline_jobs;
        EXPECT_NO_THROW(Frame()) << inline_jobs;
    }
}

// A failed job that nobody waited for any more must not leave the destructor.
TEST_F(FrameDriver, AJobExceptionStillHeldAtDestructionIsLoggedNotThrown) {
    for (bool const inline_jobs : {false, true}) {
        RecreateGlobals();
        driver().SetInlineJobs(inline_jobs);
        ASSERT_TRUE(FinishLoadingDirectly());
        AddHandler([](auto const&, auto&, auto const&) { throw std::runtime_error("late failure"); });
        Frame();
        test::LogCapture log;
        EXPECT_NO_THROW(DestroyGlobals()) << inline_jobs;
        EXPECT_FALSE(log.lines_with("late failure").empty()) << inline_jobs;
    }
}

TEST_F(FrameDriver, AFailedLoadingStepShowsTheFailureScreenWithoutThrowing) {
    Frame();
    g().asyncawait_loading_->add(
        "Broken step", [](aawait::queue_adder) { throw std::runtime_error("asset missing"); });
    // Loading frames until the broken step has run after the others, then a few failure frames.
    for (int i = 0; i < 1200 && env().get_error_msgs().empty(); ++i)
        EXPECT_NO_THROW(Frame());
    for (int i = 0; i < 5; ++i)
        EXPECT_NO_THROW(Frame());
    auto const errors = env().get_error_msgs();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "errmsg:asset missing");
    EXPECT_EQ(g().game_data_.update_count_, 0u);  // the game never starts
}

}  // namespace
