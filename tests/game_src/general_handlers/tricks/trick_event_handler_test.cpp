// Landed tricks registered, feature spots claimed, and the HUD lines of the trick handler.

#include <gtest/gtest.h>

#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_info.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/general_handlers/tricks/trick_event_handler.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/handler_fixture.h"
#include "game_src/session/session_state.h"
#include "game_src/events/sound_request.h"
#include "kestel_src/input_state.h"

namespace {

using game::EEvent;
using game::feature_spot_t;
using V3 = math::Vec3<float>;

// Keeps the low byte of each character, which is correct for ASCII only; the texts compared here
// contain nothing else.
std::string Narrow(std::u32string const& s) {
    std::string out;
    for (char32_t c : s)
        out.push_back(static_cast<char>(c));
    return out;
}

TEST(FeatureSpots, OnlyTricksOfAThousandClaimAndTheyBeatTheWeakestOfFive) {
    std::vector<feature_spot_t> spots;
    // The spots lie 1000 apart along x and are worth 1200 to 1600 points; w holds the points.
    for (int i = 0; i < 5; ++i)
        spots.push_back({.trick = "t" + std::to_string(i), .spot = {1000.0f * i, 0, 0, 1200.0f + 100.0f * i}});

    std::vector<feature_spot_t> const before = spots;
    // 999 falls short of the required 1000. The next claim, 1150, passes that but does not beat
    // the weakest of the five, which has 1200.
    EXPECT_FALSE(game::ClaimFeatureSpot(spots, "small", 999.0f, {500, 500, 0}).claimed);
    EXPECT_FALSE(game::ClaimFeatureSpot(spots, "weak", 1150.0f, {500, 500, 0}).claimed);
    EXPECT_EQ(spots.size(), before.size());

    // The take-off is about 707 from the closest spot, too far to count as near. So the 1200 spot
    // is dropped and the new one appended, keeping the list at five, and no replaced value is
    // reported.
    game::feature_claim_t const far = game::ClaimFeatureSpot(spots, "big", 1500.0f, {500, 500, 7});
    EXPECT_TRUE(far.claimed);
    EXPECT_FALSE(far.replaced_value);
    ASSERT_EQ(spots.size(), 5u);
    EXPECT_TRUE(std::none_of(spots.begin(), spots.end(), [](feature_spot_t const& s) { return s.spot.w == 1200.0f; }));
    EXPECT_EQ(spots.back().spot, (math::Vec4<float>{500, 500, 7, 1500}));  // at the take-off
}

TEST(FeatureSpots, ANearSpotIsBeatenInPlace) {
    std::vector<feature_spot_t> spots = {{.trick = "a", .spot = {0, 0, 3, 1100.0f}}};
    // The take-off is about 14 from the existing spot and counts as near. A trick of 1050 then has
    // to beat that spot's 1100, even though the list has room for four more.
    game::feature_claim_t const lower = game::ClaimFeatureSpot(spots, "b", 1050.0f, {10, 10, 0});
    EXPECT_FALSE(lower.claimed);
    game::feature_claim_t const claim = game::ClaimFeatureSpot(spots, "b", 1300.0f, {10, 10, 0});
    EXPECT_TRUE(claim.claimed);
    // An assertion that stops the test, because the optional is dereferenced next.
    ASSERT_TRUE(claim.replaced_value);
    EXPECT_EQ(*claim.replaced_value, 1100.0f);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0].trick, "b");
    // Only the name and the points change; the old position stays, not the new take-off at (10,
    // 10, 0).
    EXPECT_EQ(spots[0].spot, (math::Vec4<float>{0, 0, 3, 1300.0f}));  // the only near spot's place
}

TEST(TrickEventTexts, JumpStatistics) {
    // The arguments are distance, height and drop. Here the drop is shown alone and the 8 m of
    // distance are left out.
    EXPECT_EQ(Narrow(game::JumpStatisticsText(8.0f, 0.5f, 15.0f)), "Drop: 15.0m ");  // down a cliff
    EXPECT_EQ(Narrow(game::JumpStatisticsText(20.0f, 1.0f, 2.0f)), "Distance: 20.0m ");
    // Each part ends in a space, and a height of one digit is padded with another in front. The
    // last case stays below the limits and gives an empty text.
    EXPECT_EQ(Narrow(game::JumpStatisticsText(30.0f, 5.0f, 1.0f)), "Distance: 30.0m Height:  5.0m ");
    EXPECT_EQ(Narrow(game::JumpStatisticsText(5.0f, 1.0f, 1.0f)), "");
}

TEST(TrickEventTexts, SoundsAndPruning) {
    EXPECT_STREQ(game::TrickSoundName(599.0f), "trick_0");
    EXPECT_STREQ(game::TrickSoundName(1200.0f), "trick_2");
    EXPECT_STREQ(game::TrickSoundName(3000.0f), "trick_4");

    // start_time is 0 for each line and only push_time differs, so the age can only be measured
    // from push_time.
    game::trick_lines_t lines;
    for (int i = 0; i < 11; ++i)
        lines.push_back({.start_time = 0, .push_time = 10.0f + 0.1f * i});
    // No line is older than 1 second yet, so this call shows the limit of ten by itself.
    game::PruneTrickLines(lines, 11.0f);
    ASSERT_EQ(lines.size(), 10u);  // the oldest of eleven goes
    EXPECT_FLOAT_EQ(lines.front().push_time, 10.1f);
    // 13.25 - 3 = 10.25 is the cut-off; the lines from 10.3 to 11.0 remain, eight of them.
    game::PruneTrickLines(lines, 13.25f);  // older than 3 s: 10.1 and 10.2
    EXPECT_EQ(lines.size(), 8u);
}

// Plays whole trick sequences through the event history and reads back what the handler
// registered, played, wrote and saved.
class TrickSession : public ::testing::Test {
public:
    void SetUp() override {
        // The scene name becomes part of the saved game's keys, as the string lookup below shows.
        s.context().immortal_.SetCurrentScene("testberg");
        s.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();  // the saved game reads it
    }

    // A sequence at `t`: a jump taken off at (0, 0, 10), `spins` 45-degree spin steps, landed at
    // (0, reach, 0); or, without spins, a nose press. The handler updates as the sequence closes.
    void Trick(float t, int spins, float reach = 20.0f) {
        // The times rise in the order of a real sequence: opened, take-off, spins, landed, closed.
        // Even nine spin steps end at t + 0.26, well before the landing at t + 0.9.
        auto& history = s.history();
        history.PushEmptyAt(EEvent::TrickSequenceOpened, {0, 0, 10}, t);
        if (spins > 0) {
            game::GameEvent take_off;
            game::FillEvent<EEvent::TakeOff>(take_off, t + 0.05f, {0, 0, 10}, game::ns_events::byte_t<32>{0});
            history.PushEvent(std::move(take_off));
            for (int i = 0; i < spins; ++i)
                history.PushEmptyAt(EEvent::SpinPos, {0, 5, 9}, t + 0.1f + 0.02f * i);
            history.PushEmptyAt(EEvent::Landed, {0, 20, 0}, t + 0.9f);
        } else {
            game::GameEvent press;
            game::FillEvent<EEvent::PressOn>(press, t + 0.05f, {0, 0, 10}, game::ns_events::trick_component_t{});
            history.PushEvent(std::move(press));
            history.PushEmptyAt(EEvent::PressOff, {0, 8, 10}, t + 0.9f);
        }
        game::GameEvent closed;
        // Only this position carries reach; the Landed event above stays at (0, 20, 0) whatever
        // distance is asked for.
        game::FillEvent<EEvent::TrickSequenceClosed>(closed, t + 1.0f, {0, reach, 0}, game::ns_events::sequence_end_t{});
        history.PushEvent(std::move(closed));
        // Emptied just before the update so that Sounds() and Texts() show the result of this
        // trick alone.
        s.state().sound_requests_.clear();
        s.state().simple_renderers_.clear();
        h.Update(t + 1.0f);
    }
    // Looks in the incoming events, where what the handler raised during Update can be found.
    std::size_t Registered() {
        auto const& in = s.history().Incoming();
        return static_cast<std::size_t>(
            std::count_if(in.begin(), in.end(), [](game::GameEvent const& e) { return e.type == EEvent::TrickRegistered; }));
    }
    std::vector<std::string> Sounds() { return h.Sounds(); }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (std::u32string const& text : h.Texts())
            out.push_back(Narrow(text));
        return out;
    }
    // Needs the current scene and the scene info from SetUp, since both pointers are dereferenced
    // here.
    game::SceneAchievements const& Achievements() {
        return s.context().saved_game_.GetSceneAchivements(*s.immortal().current_scene_, *s.immortal().scene_info_);
    }

    // Must be declared before s, which is bound to this fixture's session; members are initialised
    // in the order of declaration.
    test::HandlerFixture<game::TrickEventHandler> h;
    test::SessionFixture& s = h.session();
};

TEST_F(TrickSession, ALandedSpinIsRegisteredAndItsBetterRepeatShowsTheBest) {
    // Eight steps of 45 degrees make one full turn. The tricks of this test are 4 seconds apart,
    // longer than the 3 seconds for which PruneTrickLines keeps a line.
    Trick(1.0f, 8);  // a 360
    EXPECT_EQ(Registered(), 1u);
    ASSERT_EQ(Sounds().size(), 1u);
    // rfind with position 0 tests for a prefix; the number after it depends on the score, which
    // does not matter here.
    EXPECT_EQ(Sounds()[0].rfind("trick_", 0), 0u);
    EXPECT_TRUE(Texts().empty()) << (Texts().empty() ? "" : Texts()[0]);  // the first time shows no best
    EXPECT_EQ(Achievements().trickid_to_numtimes_performed_.at("t0ptype2_t0lspin2_"), 1u);
    ASSERT_EQ(Achievements().trickid_to_perform_positions_.at("t0ptype2_t0lspin2_").size(), 1u);
    // The count is kept as text as well, under a key built from the scene name, the field name and
    // the trick id.
    EXPECT_EQ(s.context().saved_game_.Strings().at(
                  "scene_achievements.testberg.trickid_to_numtimes_performed_.t0ptype2_t0lspin2_"),
              "1");

    Trick(5.0f, 8, 10.0f);  // the same trick jumped shorter: not better
    EXPECT_TRUE(Texts().empty()) << (Texts().empty() ? "" : Texts()[0]);
    // Nine steps are 405 degrees, which still count as one whole turn, so the trick id is the same
    // and the earlier best applies.
    Trick(9.0f, 9, 40.0f);  // the same whole turn, jumped 20 farther: 30 points better
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "Best 360 Spin with 786 p");
    // The shorter repeat was counted too, although it showed no text.
    EXPECT_EQ(Achievements().trickid_to_numtimes_performed_.at("t0ptype2_t0lspin2_"), 3u);
}

TEST_F(TrickSession, APressOnlyTrickIsNotRegistered) {
    // With no spins the sequence holds a press on and off but no take-off or landing.
    Trick(1.0f, 0);
    EXPECT_EQ(Registered(), 0u);
    EXPECT_TRUE(Sounds().empty());
}

}  // namespace
