// The ghost handler over a session of its own and a preference folder of its own: a challenge run is
// recorded, saved as the challenge's last run (and best, by its result) to ghost files that the next
// mountain load reads back one per update; runs that are dropped or give up are kept apart.

#include "game_src/general_handlers/ghost_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/ghost/ghost_recorder.h"
#include "game_src/handler_fixture.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "kestel_src/storage.h"
#include "support/test_support.h"
#include "util_src/log.h"

namespace {

using game::EEvent;
using game::GhostRecorder;

game::ChallengeInfo Challenge(std::string name, std::uint8_t kind) {
    game::ChallengeInfo c;
    c.name_ = std::move(name);
    c.kind_ = kind;
    return c;
}

std::optional<GhostRecorder> ReadGhost(std::string const& file) {
    auto const bytes = kestel::storage::read(file);
    if (!bytes)
        return std::nullopt;
    return game::make_from_floats(game::GhostBytesToFloats(*bytes));
}

// The preference folder comes before the session, so nothing the session reads or writes leaves it.
struct PrefFolder {
    test::ScopedPrefFolder prefs_{"ghost_handler"};
};

// "testberg" with three challenges: 0 a gate course (times, lower is better), 1 and 2 high scores.
class GhostSession : public ::testing::Test, public PrefFolder, public test::HandlerFixture<game::GhostHandler> {
protected:
    GhostSession() {
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        info->challenges_ = {Challenge("Gates", 1), Challenge("Jump", 2), Challenge("Tricks", 3)};
        immortal().scene_info_ = std::move(info);
        context().immortal_.SetCurrentScene("testberg");
        history().PushEmpty(EEvent::MenuClosed, 0.0f);
        Update(t_);
    }

    std::string File(char const* challenge, char const* kind) {
        return game::GhostFileName("testberg", challenge, kind);
    }
    // Updates every 1/60 s for `seconds`.
    void Ride(float seconds) {
        for (float end = t_ + seconds; t_ < end;)
            Update(t_ += kStep);
    }
    void Push(EEvent type) { history().PushEmpty(type, t_); }
    void Start(std::uint32_t challenge) {
        game::GameEvent e;
        game::MakeEventChallengeStarted(e, challenge, 0, 1, 0, t_, {}, {});
        history().PushEvent(std::move(e));
    }
    void Finish(std::uint32_t challenge, float result) {
        game::GameEvent e;
        game::ChallengeFinishedData data{.challenge_index = challenge, .result = result};
        game::FillEvent<EEvent::ChallengeResult>(e, t_, {}, game::ToResultPayload(data));
        history().PushEvent(std::move(e));
    }
    // A run of `challenge` for one second that ends with `result`, saved 5 s later.
    void FinishedRun(std::uint32_t challenge, float result) {
        Start(challenge);
        Ride(1.0f);
        Finish(challenge, result);
        Ride(5.2f);
        handler().WaitForWrites();
    }

    float t_ = 0.5f;
};

TEST_F(GhostSession, AFinishedRunIsSavedAsTheLastAndTheBestRun) {
    Start(0);
    Ride(1.0f);
    EXPECT_TRUE(handler().IsRecording());
    Finish(0, 31.5f);
    Ride(4.9f);
    EXPECT_TRUE(handler().IsRecording()) << "saved before 5 s had passed since the end";
    Ride(0.3f);
    EXPECT_FALSE(handler().IsRecording());
    handler().WaitForWrites();

    for (char const* kind : {"last", "best"}) {
        std::optional<GhostRecorder> const ghost = ReadGhost(File("Gates", kind));
        ASSERT_TRUE(ghost.has_value()) << kind;
        EXPECT_EQ(ghost->result, 31.5f) << kind;
        EXPECT_EQ(ghost->sport, 1) << kind;
        // Samples more than 0.07 s apart from the start on, going on after the end.
        ASSERT_GE(ghost->track.times.size(), 40u) << kind;
        EXPECT_LT(ghost->track.times.front(), 0.1f) << kind;
        EXPECT_GT(ghost->track.times.back(), 5.0f) << kind;
        for (std::size_t i = 1; i < ghost->track.times.size(); ++i)
            EXPECT_GT(ghost->track.times[i] - ghost->track.times[i - 1], 0.07f) << kind << " sample " << i;
        EXPECT_EQ(ghost->track.parts.front().size(), 16u) << "a skier's parts";
    }
    EXPECT_EQ(state().ghost_best_.at(0).result, 31.5f);
    EXPECT_EQ(state().ghost_last_.at(0).track.times.size(), state().ghost_best_.at(0).track.times.size());
}

TEST_F(GhostSession, OnlyABetterOrEqualResultReplacesTheBestRun) {
    FinishedRun(0, 40.0f);
    FinishedRun(0, 45.0f);  // slower: the last run only
    EXPECT_EQ(ReadGhost(File("Gates", "best"))->result, 40.0f);
    EXPECT_EQ(ReadGhost(File("Gates", "last"))->result, 45.0f);
    FinishedRun(0, 40.0f);  // as fast: replaces and rewrites the best
    EXPECT_EQ(state().ghost_best_.at(0).track.times.size(), state().ghost_last_.at(0).track.times.size());
    FinishedRun(1, 12.0f);  // a high score
    FinishedRun(1, 10.0f);
    EXPECT_EQ(ReadGhost(File("Jump", "best"))->result, 12.0f);
    EXPECT_EQ(state().ghost_best_.at(1).result, 12.0f);
}

TEST(GhostReplacesBest, TheGoalsDirectionDecides) {
    struct Case {
        std::optional<float> stored;
        float result;
        bool lower_is_better;
        bool replaces;
    };
    Case const cases[] = {
        {std::nullopt, 50.0f, true, true}, {40.0f, 39.0f, true, true},   {40.0f, 40.0f, true, true},
        {40.0f, 41.0f, true, false},       {40.0f, 41.0f, false, true},  {40.0f, 40.0f, false, true},
        {40.0f, 39.0f, false, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(game::GhostReplacesBest(c.stored, c.result, c.lower_is_better), c.replaces)
            << c.stored.value_or(-1) << " " << c.result << " " << c.lower_is_better;
}

TEST_F(GhostSession, ARunGivenUpThroughTheMenuIsOnlyTheLastRun) {
    Start(2);
    Ride(1.0f);
    Push(EEvent::MenuOpened);
    Ride(0.1f);
    EXPECT_FALSE(handler().IsRecording());
    handler().WaitForWrites();
    std::optional<GhostRecorder> const last = ReadGhost(File("Tricks", "last"));
    ASSERT_TRUE(last.has_value());
    EXPECT_FALSE(last->result.has_value());
    EXPECT_FALSE(ReadGhost(File("Tricks", "best")).has_value());
    EXPECT_EQ(state().ghost_best_.count(2), 0u);
}

TEST_F(GhostSession, LeavingTheMountainDropsTheRunUnsaved) {
    Start(0);
    Ride(1.0f);
    Push(EEvent::LoadScene);
    Ride(0.1f);
    EXPECT_FALSE(handler().IsRecording());
    handler().WaitForWrites();
    EXPECT_FALSE(std::filesystem::exists(prefs_.app_folder() + File("Gates", "last")));
    EXPECT_TRUE(state().ghost_last_.empty());
}

TEST_F(GhostSession, ChangingTheSportStopsTheSampling) {
    Start(0);
    Ride(0.5f);
    std::size_t const before = handler().Recording().track.times.size();
    ASSERT_GT(before, 3u);
    prefs().SetInt("player_sport", 3);
    Ride(0.5f);
    EXPECT_EQ(handler().Recording().track.times.size(), before);
}

TEST_F(GhostSession, ANewMountainReadsItsGhostFilesOnePerUpdateLastChallengeFirst) {
    // Every file of the three challenges, each run told apart by its result (best files) or its
    // sample count (last files); one best file has no result and is refused.
    auto const write = [&](char const* challenge, char const* kind, std::size_t samples, std::optional<float> result) {
        GhostRecorder run;
        for (std::size_t i = 0; i < samples; ++i) {
            run.track.times.push_back(0.1f * static_cast<float>(i));
            run.track.parts.push_back({game::CharacterPart{.from = {0, 0, 0}, .to = {0, 0, 1}, .kind = 5}});
        }
        run.result = result;
        ASSERT_TRUE(kestel::storage::write(File(challenge, kind), game::GhostFloatsToBytes(game::GhostToFloats(run))));
    };
    write("Gates", "best", 1, 30.0f);
    write("Gates", "last", 2, 35.0f);
    write("Jump", "best", 3, std::nullopt);
    write("Jump", "last", 4, 8.0f);
    write("Tricks", "best", 5, 70.0f);
    write("Tricks", "last", 6, std::nullopt);
    std::uint64_t const warnings = util::log_count(2);

    Push(EEvent::NewScene);
    Update(t_ += kStep);
    EXPECT_TRUE(state().ghost_best_.empty() && state().ghost_last_.empty()) << "no read in the scene's update";
    struct Step {
        std::size_t best, last;  // store sizes after the read
    };
    Step const steps[] = {{0, 1}, {1, 1}, {1, 2}, {1, 2}, {1, 3}, {2, 3}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        Update(t_ += kStep);
        EXPECT_EQ(state().ghost_best_.size(), steps[i].best) << "read " << i;
        EXPECT_EQ(state().ghost_last_.size(), steps[i].last) << "read " << i;
    }
    EXPECT_EQ(state().ghost_last_.at(2).track.times.size(), 6u);
    EXPECT_EQ(state().ghost_best_.at(2).result, 70.0f);
    EXPECT_EQ(state().ghost_last_.at(1).track.times.size(), 4u);
    EXPECT_EQ(state().ghost_best_.count(1), 0u) << "a best run without a result";
    EXPECT_GT(util::log_count(2), warnings);
    EXPECT_EQ(state().ghost_best_.at(0).result, 30.0f);
    EXPECT_EQ(state().ghost_last_.at(0).track.times.size(), 2u);
}

TEST_F(GhostSession, AFailedWriteKeepsThePreviousFileAndIsLogged) {
    FinishedRun(0, 40.0f);
    // A folder where the write's temporary file would go: the write fails.
    std::filesystem::create_directory(prefs_.app_folder() + File("Gates", "best") + ".tmp");
    std::uint64_t const warnings = util::log_count(2);
    FinishedRun(0, 30.0f);
    EXPECT_EQ(ReadGhost(File("Gates", "best"))->result, 40.0f);
    EXPECT_EQ(ReadGhost(File("Gates", "last"))->result, 30.0f);
    EXPECT_GT(util::log_count(2), warnings);
}

}  // namespace
