#include "game_src/loading_screen.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game_src/event_history.h"
#include "util_src/exception.h"

namespace {

TEST(LoadingScreen, ExpectedTimeIsAtLeastTwoSeconds) {
    EXPECT_EQ(game::LoadingScreen(500.0f).ExpectedMs(), 2000.0f);
    EXPECT_EQ(game::LoadingScreen(6000.0f).ExpectedMs(), 6000.0f);
    EXPECT_EQ(game::LoadingScreen(10000.0f).ExpectedMs(), 10000.0f);
}

TEST(LoadingScreen, ProgressIsFullAfterHalfTheExpectedTimeButNotBeforeOneSecond) {
    struct case_t {
        std::int64_t elapsed_ms;
        float expected_ms;
        float progress;
    };
    case_t const cases[] = {{0, 2000, 0.0f},    {500, 2000, 0.5f}, {1000, 2000, 1.0f}, {1500, 6000, 0.5f},
                            {3000, 6000, 1.0f}, {500, 1200, 0.5f}, {-5, 2000, 0.0f},   {99999, 2000, 1.0f}};
    for (auto const& c : cases)
        EXPECT_FLOAT_EQ(game::LoadingScreen::Progress(c.elapsed_ms, c.expected_ms), c.progress)
            << c.elapsed_ms << " of " << c.expected_ms;
}

TEST(LoadingScreen, SpinnerMovesThreeDotsOnePlacePerSecond) {
    EXPECT_EQ(game::LoadingScreen::Spinner(0), "..             .");
    EXPECT_EQ(game::LoadingScreen::Spinner(1), "...             ");
    EXPECT_EQ(game::LoadingScreen::Spinner(2), " ...            ");
    EXPECT_EQ(game::LoadingScreen::Spinner(15), ".             ..");
    EXPECT_EQ(game::LoadingScreen::Spinner(17), game::LoadingScreen::Spinner(1));
}

TEST(LoadingScreen, FailureTextHeightFollowsTheKindOfFailure) {
    EXPECT_EQ(game::LoadingScreen::FailureTextHeight(nullptr), 13);
    EXPECT_EQ(game::LoadingScreen::FailureTextHeight(std::make_exception_ptr(std::runtime_error("x"))), 13);
    EXPECT_EQ(game::LoadingScreen::FailureTextHeight(std::make_exception_ptr(kestel::obb_exception("x"))),
              25);
}

TEST(LoadingScreen, TheFullScreenIsForTheFirstSceneOnly) {
    game::EventHistory history;
    history.AdvanceFrame(1.0f);
    EXPECT_TRUE(game::LoadingScreen::UsesFullScreen(history));
    history.PushEmpty(game::EEvent::LoadSceneFinished, 1.0f);
    history.AdvanceFrame(2.0f);
    EXPECT_FALSE(game::LoadingScreen::UsesFullScreen(history));
    history.PushEmpty(game::EEvent::ShowLoadingScreen, 2.0f);
    EXPECT_TRUE(game::LoadingScreen::UsesFullScreen(history));  // waiting in the incoming queue counts
}

}  // namespace
