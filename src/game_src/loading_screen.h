#pragma once
// The screens the frame driver draws while the loading queue still has work: the loading screen
// with its status line, and the failure screen once loading failed or the platform collected
// errors. Main thread only; they use only GL, fonts and textures.
//
// So far the loading screen is a cleared screen with the loading queue's status and a spinner, and
// the failure screen lists its messages; the logo, the progress line, the player's name and the
// mountain names join them with the loading-screen textures.

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "kestel_src/basic_types.h"

namespace game {

class EventHistory;

class LoadingScreen {
public:
    // `expected_ms`: how long loading is expected to take, at least 2000 ms.
    explicit LoadingScreen(float expected_ms);

    float ExpectedMs() const { return expected_ms_; }
    std::chrono::steady_clock::time_point StartTime() const { return start_; }

    // The progress line's length in [0, 1]: full after half the expected time, never sooner than
    // after one second.
    static float Progress(std::int64_t elapsed_ms, float expected_ms);
    // The full loading screen is shown for the first scene (no LoadSceneFinished event yet) and
    // whenever a ShowLoadingScreen event was raised; later scene loads show the last frame instead.
    static bool UsesFullScreen(EventHistory const& history);
    // The status text and spinner: 16 strings of a run of three dots moving one place per second.
    static std::string_view Spinner(std::int64_t whole_seconds);
    // Text height of the failure screen: 25 for a resource failure, 13 for anything else.
    static int FailureTextHeight(std::exception_ptr const& stored);

    // Binds and clears the screen; with the font "oxygenmono" loaded, draws the status line.
    void DrawLoading(kestel::int2 size, std::string const& status);
    // With the font "oxygenmono" loaded: a dark blue screen with the failure message and every
    // error of the platform's list, one line each.
    void DrawFailure(kestel::int2 size, std::exception_ptr const& stored,
                     std::vector<std::string> const& errors);

private:
    float expected_ms_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace game
