// The frame callback against a real event queue (SDL's events subsystem) and an env whose callbacks
// record what they see.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application_src/entry.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

// Fixture that drives app::ShowFrameIOS one frame at a time. Every env callback appends to the
// single list calls_, so a test can compare the order across different callbacks as well as which
// ones ran. Each test starts with an active env and a 200 by 100 drawable.
class ShowFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        env_ = &kestel::env::create_if_missing();
        env_->drawable_size() = {200, 100};
        env_->active() = true;
        // The draw argument is recorded as its integer value, so expectations such as "draw 2"
        // depend on the enumerator values of edraw_info.
        env_->draw_cb() = [this](kestel::env&, kestel::edraw_info info) { calls_.push_back("draw " + std::to_string(int(info))); };
        env_->activate_cb() = [this](kestel::env&) { calls_.push_back("activate"); };
        env_->deactivate_cb() = [this](kestel::env&) { calls_.push_back("deactivate"); };
        env_->quit_cb() = [this](kestel::env&) { calls_.push_back("quit"); };
        env_->drop_files_cb() = [this](std::vector<std::string> const& files) { calls_.push_back("drop " + files.at(0)); };
        frame_.env = env_;
        frame_.is_alive_ = app::EAppleFrameAlive::Alive;
    }
    void TearDown() override {
        // Frames that terminate or quit have already destroyed the env, so it is destroyed here
        // only if it still exists; env_ dangles after such a frame.
        if (kestel::env::exists()) kestel::env::destroy();
        SDL_Quit();
    }

    static void Push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }

    void Frame() { app::ShowFrameIOS(&frame_); }

    kestel::env* env_ = nullptr;
    app::apple_frame_t frame_;
    std::vector<std::string> calls_;
};

// Frame one sees both foreground events while inactive: activate, then draw 1. Frame two sees only
// the first event while already active, so draw 0 comes without another activate. Frame three has
// no events and gives draw 2.
TEST_F(ShowFrame, DrawArgumentFollowsTheForegroundEventsOfThisFrame) {
    env_->active() = false;
    Push(SDL_APP_WILLENTERFOREGROUND);
    Push(SDL_APP_DIDENTERFOREGROUND);
    Frame();
    Push(SDL_APP_WILLENTERFOREGROUND);
    Frame();
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"activate", "draw 1", "draw 0", "draw 2"}));
}

TEST_F(ShowFrame, GoingToTheBackgroundTwiceDeactivatesOnce) {
    Push(SDL_APP_WILLENTERBACKGROUND);
    Push(SDL_APP_DIDENTERBACKGROUND);
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"deactivate"}));
    EXPECT_FALSE(env_->active());
}

// The job is queued before the drop event is pushed, yet the drop is expected first: a frame
// handles its events before its jobs.
TEST_F(ShowFrame, JobsAndDroppedFilesRunWhileInactiveButDrawDoesNot) {
    env_->active() = false;
    env_->add_main_thread_job([this](kestel::env&) { calls_.push_back("job"); });
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    // SDL's receiver releases the dropped name with SDL_free, so it has to be allocated by SDL and
    // cannot be a literal.
    drop.drop.file = SDL_strdup("mountain.scene.json");
    SDL_PushEvent(&drop);
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"drop mountain.scene.json", "job"}));
}

TEST_F(ShowFrame, JobAddedByAJobRunsInTheNextFrame) {
    env_->add_main_thread_job([this](kestel::env& env) {
        calls_.push_back("job 1");
        env.add_main_thread_job([this](kestel::env&) { calls_.push_back("job 2"); });
    });
    Frame();
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"job 1", "draw 2", "job 2", "draw 2"}));
}

// The first throw skips both the later job and the draw, and that job does not come back in the
// following frames. The thrown int has no message, so a fixed text is recorded for it. Only the
// third frame draws.
TEST_F(ShowFrame, ThrowingJobIsRecordedAndSkipsTheRestOfTheFrame) {
    test::LogCapture log;
    env_->add_main_thread_job([](kestel::env&) { throw std::runtime_error("job failed"); });
    env_->add_main_thread_job([this](kestel::env&) { calls_.push_back("later job"); });
    Frame();
    env_->add_main_thread_job([](kestel::env&) { throw 7; });
    Frame();
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"draw 2"}));
    EXPECT_EQ(env_->get_error_msgs(), (std::vector<std::string>{"job failed", "Unknown exception in env::on_draw"}));
}

TEST_F(ShowFrame, TouchesReachTheLiveInputStateInPixels) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 3;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    SDL_PushEvent(&e);
    Frame();
    ASSERT_EQ(env_->input().touches_px.size(), 1u);
    // SDL reports finger positions as fractions of the window: 0.25 of 200 and 0.5 of 100 both
    // come to 50 pixels.
    EXPECT_FLOAT_EQ(env_->input().touches_px[0].pos.x, 50.0f);
    EXPECT_FLOAT_EQ(env_->input().touches_px[0].pos.y, 50.0f);
    EXPECT_EQ(env_->input().touches_px[0].phase, kestel::einput_phase::began);
}

TEST_F(ShowFrame, TerminateDeactivatesQuitsAndTearsDownWithoutDrawing) {
    test::LogCapture log;
    Push(SDL_APP_TERMINATING);
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"deactivate", "quit"}));
    EXPECT_FALSE(kestel::env::exists());
    auto const text = log.text();
    auto const terminating = text.find("Terminating...");
    auto const killed = text.find("Killed kestel::env!");
    auto const quited = text.find("..quited");
    // npos is the largest size_t, so without these checks a missing last message would still pass
    // the less-than comparisons.
    ASSERT_NE(terminating, std::string::npos);
    ASSERT_NE(killed, std::string::npos);
    ASSERT_NE(quited, std::string::npos);
    EXPECT_LT(terminating, killed);
    EXPECT_LT(killed, quited);
}

// The env is still active here, so the absent "deactivate" shows that this path differs from
// SDL_APP_TERMINATING.
TEST_F(ShowFrame, QuitRequestedByTheGameEndsAtTheNextFrameWithoutDeactivate) {
    env_->quit_requested() = true;
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"quit"}));
    EXPECT_FALSE(kestel::env::exists());
}

TEST_F(ShowFrame, RejectsAFrameRecordThatIsNotAlive) {
    frame_.is_alive_ = app::EAppleFrameAlive::Filling;
    test::LogCapture log;
    EXPECT_THROW(Frame(), util::exception);
    EXPECT_THROW(app::ShowFrameIOS(nullptr), util::exception);
}

}  // namespace
