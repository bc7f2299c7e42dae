// A remote client's frames are applied in the order of its own clock, which is bounded by the local one.

#include "game_src/multiplayer/sender_clock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using game::ESenderTime;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct step_t {
    float sent;
    float now;  // local session time
    ESenderTime expected;
};

struct scenario_t {
    std::string what;
    std::vector<step_t> steps;
};

TEST(SenderClock, FramesAreJudgedByTheSendersClockWithinTheLocalOne) {
    using enum ESenderTime;
    std::vector<scenario_t> const scenarios = {
        {"frames a frame apart", {{100.0f, 10.0f, Newer}, {100.02f, 10.02f, Newer}, {100.04f, 10.05f, Newer}}},
        {"the first frame may carry any session time", {{5000.0f, 1.0f, Newer}}},
        {"an equal time and a late datagram are old",
         {{100.0f, 10.0f, Newer}, {100.0f, 10.1f, Old}, {99.5f, 10.2f, Old}, {100.1f, 10.3f, Newer}}},
        {"times that are no session time",
         {{kNaN, 1.0f, Invalid}, {kInf, 1.0f, Invalid}, {-kInf, 1.0f, Invalid}, {-1.0f, 1.0f, Invalid},
          {3.0e7f, 1.0f, Invalid}, {100.0f, 10.0f, Newer}, {kNaN, 10.1f, Invalid}, {100.1f, 10.2f, Newer}}},
        // One far-future time is refused and leaves the clock where it was, so the real frames go on.
        {"a lone far-future time",
         {{100.0f, 10.0f, Newer}, {1.0e6f, 10.02f, TooFarAhead}, {100.04f, 10.04f, Newer},
          {100.06f, 10.06f, Newer}}},
        // Several frames read in one update (no local time between them) are a few frames apart.
        {"a backlog read in one update",
         {{100.0f, 10.0f, Newer}, {100.5f, 10.0f, Newer}, {101.0f, 10.0f, Newer}, {101.9f, 10.0f, Newer}}},
        {"a lead up to the local time passed plus the margin",
         {{100.0f, 10.0f, Newer}, {111.9f, 20.0f, Newer}, {114.0f, 20.0f, TooFarAhead}}},
        // This game stood still (in the background) while the sender's clock ran on: the first frame
        // after it is refused, the next one bears the lead out.
        {"a lead borne out by the next frame",
         {{100.0f, 10.0f, Newer}, {160.0f, 10.1f, TooFarAhead}, {160.02f, 10.12f, Newer},
          {160.04f, 10.14f, Newer}}},
        {"a lead the next frame does not bear out",
         {{100.0f, 10.0f, Newer}, {160.0f, 10.1f, TooFarAhead}, {900.0f, 10.12f, TooFarAhead},
          {100.1f, 10.14f, Newer}}},
        // The client's session started again under the same uid: its clock starts from zero.
        {"a session restarted",
         {{100.0f, 10.0f, Newer}, {0.5f, 10.1f, Restarted}, {0.52f, 10.12f, Newer}, {99.0f, 10.2f, TooFarAhead}}},
        // Whatever a forged frame sets the clock to, the sender's next real frames are applied.
        {"a forged far-future first frame", {{1.0e6f, 1.0f, Newer}, {100.0f, 1.1f, Restarted}, {100.02f, 1.2f, Newer}}},
        {"two forged far-future frames in a row",
         {{100.0f, 10.0f, Newer}, {1.0e6f, 10.01f, TooFarAhead}, {1.0e6f + 1.0f, 10.02f, Newer},
          {100.04f, 10.04f, Restarted}, {100.06f, 10.06f, Newer}}},
        {"a restart within the gap waits until the new clock passes the old",
         {{2.0f, 10.0f, Newer}, {0.5f, 10.1f, Old}, {2.1f, 11.7f, Newer}}},
    };
    for (scenario_t const& s : scenarios) {
        game::sender_clock_t clock;
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            step_t const& step = s.steps[i];
            EXPECT_EQ(game::JudgeSenderTime(clock, step.sent, step.now), step.expected)
                << s.what << ", step " << i << " (sent " << step.sent << " at " << step.now << ")";
        }
    }
}

}  // namespace
