// The results table of a shared challenge: its rows' order, ranks and texts, and the table drawn from
// a room's records while its results popup is open. Without a bound dictionary every text is its key.

#include "game_src/general_handlers/hud/multiplayer_results.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/frame/frame_info.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "support/test_fonts.h"

namespace {

using V3 = math::Vec3<float>;

game::ChallengeInfo Slalom() {
    game::ChallengeInfo c;
    c.kind_ = 1;  // a timed gate run: lower is better
    c.gates_.push_back({{-5, 0, 0}, {5, 0, 0}});
    c.gates_.push_back({{-5, -50, 0}, {5, -50, 0}});
    c.thresholds_.assign({60.0f, 50.0f, 40.0f});
    c.name_ = "slalom";
    c.name_u32_ = U"slalom";
    return c;
}

game::member_t Finished(game::client_uid_t uid, float result) {
    return {.uid = uid, .result = result, .state = 1};
}
game::member_t Quit(game::client_uid_t uid, std::uint8_t reason, float progress) {
    return {.uid = uid, .running_result = progress, .state = 2, .reason = reason};
}
game::member_t Running(game::client_uid_t uid, float progress) {
    return {.uid = uid, .running_result = progress, .state = 0};
}

// Five members: two equal best times, a slower one, one that gave up and one still running.
game::challenge_record_t Record(std::uint32_t challenge_index = 0) {
    game::challenge_record_t r;
    r.challenge_index = challenge_index;
    r.members = {Quit(4, 1, 0.3f), Finished(3, 15.5f), Running(5, 0.8f), Finished(1, 12.0f),
                 Finished(2, 12.0f)};
    return r;
}

TEST(MultiplayerResults, FinishedRunsRankFirstEqualResultsShareARank) {
    game::result_row_names_t const names{
        .local_uid = 2,
        .name = [](game::client_uid_t uid) { return U"P" + std::u32string(1, U'0' + uid); },
        .wins = [](game::client_uid_t uid) { return static_cast<int>(10 * uid); },
    };
    std::vector<game::ChallengeResultRow> const rows = game::ChallengeResultRows(Slalom(), Record(), names);
    struct row_t {
        int rank;
        bool ranked;
        std::u32string name;
        int wins;
    };
    std::vector<row_t> const expected = {
        {1, true, U"P1", 10},
        {1, true, U"You", 20},
        {2, true, U"P3", 30},
        // Not finished: by their last reported value, larger first, keeping the last rank.
        {2, false, U"P5", 50},
        {2, false, U"P4", 40},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rank, expected[i].rank) << i;
        EXPECT_EQ(rows[i].ranked, expected[i].ranked) << i;
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].wins, expected[i].wins) << i;
    }
    EXPECT_EQ(rows[0].result_text, rows[1].result_text);
    EXPECT_NE(rows[0].result_text, rows[2].result_text);
    EXPECT_FALSE(rows[0].result_text.empty());
    EXPECT_EQ(rows[3].result_text, U"");  // still running
    EXPECT_EQ(rows[4].result_text, U"Surrendered");

    // Higher is better for a distance: the longest first.
    game::ChallengeInfo distance = Slalom();
    distance.kind_ = 4;
    std::vector<game::ChallengeResultRow> const far = game::ChallengeResultRows(distance, Record(), names);
    EXPECT_EQ(far[0].name, U"P3");
    EXPECT_EQ(far[1].rank, 2);
}

TEST(MultiplayerResults, AQuitRunNamesItsReason) {
    struct case_t {
        game::member_t member;
        std::u32string text;
    };
    for (case_t const& c : {case_t{Quit(1, 0, 0), U"Failed"}, case_t{Quit(1, 1, 0), U"Surrendered"},
                            case_t{Quit(1, 2, 0), U"Failed"}, case_t{Quit(1, 3, 0), U"Crashed"},
                            case_t{Quit(1, 4, 0), U"Failed"}, case_t{Quit(1, 5, 0), U"Error"},
                            case_t{Quit(1, 6, 0), U"Unknown"}, case_t{Running(1, 3.0f), U""},
                            case_t{{.uid = 1, .state = 1}, U""}})
        EXPECT_EQ(game::ChallengeResultText(Slalom(), c.member), c.text)
            << int(c.member.reason.value_or(255));
}

TEST(MultiplayerResults, RowsCloseUpOverHalfASecond) {
    EXPECT_FLOAT_EQ(game::ResultsRowStep(0.0f), 0.1f);
    EXPECT_FLOAT_EQ(game::ResultsRowStep(0.25f), 0.0725f);
    EXPECT_FLOAT_EQ(game::ResultsRowStep(2.0f), 0.045f);
}

class ResultsScreen : public ::testing::Test {
protected:
    ResultsScreen() {
        auto info = std::make_unique<game::ns_scene::SceneInfo>();
        info->challenges_.push_back(Slalom());
        session_.immortal().scene_info_ = std::move(info);
        auto room = std::make_unique<game::MultiplayerSession>();
        room->participants_.local_id_ = 1;
        for (game::client_uid_t uid : {1u, 2u, 3u, 4u, 5u}) {
            room->participants_.insert_client(uid);
            room->participants_.set_display_name(uid, "Rider");
        }
        room->participants_.finished_challenges_ = {41, 42};
        room->participants_.challenges_[42] = Record();
        room->placements_[2] = {.first = 3};
        session_.state().multiplayer_ = std::move(room);
    }
    void OpenPopup(std::uint8_t kind, float t) {
        game::GameEvent e;
        game::MakeEventPopup(e, game::ns_popup::kModal, kind, {}, t);
        session_.history().PushEvent(std::move(e));
    }
    // A fresh 1280 x 720 frame with the table drawn at `t`.
    game::FrameInfo const& Draw(float t) {
        drawn_ = std::make_unique<game::FrameInfo>();
        drawn_->target_sizes_.screen = {1280, 720};
        drawn_->target_sizes_.drawable = {1280, 720};
        game::FrameInfoMutator mutator{*drawn_};
        auto frame = session_.Frame(t);
        game::DrawMultiplayerResults(frame->info, mutator);
        return *drawn_;
    }

    test::ScopedFonts fonts_{{test::MakeFont("contrailone", test::AsciiGlyphs({.width = 8, .xadvance = 9})),
                              test::MakeFont("staatliches", test::AsciiGlyphs({.width = 8, .xadvance = 9}))}};
    test::SessionFixture session_;
    std::unique_ptr<game::FrameInfo> drawn_;
};

TEST_F(ResultsScreen, DrawsARowPerMemberUnderTheHeadingWhileThePopupIsOpen) {
    EXPECT_TRUE(Draw(1.0f).layers_[3].texts.empty());  // no popup
    OpenPopup(game::ns_popup::kDuelInvitation, 1.0f);
    game::FrameInfo const& f = Draw(1.25f);
    auto const& texts = f.layers_[3].texts;
    // The column heads, four cells for each of five rows (the running rider's result is empty and
    // draws nothing), and the two buttons.
    ASSERT_EQ(texts.size(), 4u + 5u * 4u - 1u + 2u);
    ASSERT_EQ(f.layers_[2].texts.size(), 2u);  // the challenge's name and goal
    EXPECT_FLOAT_EQ(texts[0].alpha, 0.5f);     // half faded in after 0.25 s
    // Rows 0.0725 of the screen apart, the first 1.1 rows under the heads.
    float const step = 0.0725f * 720.0f;
    EXPECT_NEAR(texts[4].bounds.y - texts[0].bounds.y, 1.1f * step, 1.0f);
    EXPECT_NEAR(texts[8].bounds.y - texts[4].bounds.y, step, 1.0f);
    // The best rows slightly warm, the other ranked ones grey, the unranked ones red.
    std::vector<V3> const colours = {
        {1.0f, 1.0f, 0.95f}, {1.0f, 1.0f, 0.95f}, {0.95f, 0.95f, 0.95f}, {1.0f, 0.75f, 0.75f}};
    for (std::size_t row = 0; row < colours.size(); ++row) {
        V3 const c = texts[4 + 4 * row].colour;
        EXPECT_FLOAT_EQ(c.z, colours[row].z) << row;
        EXPECT_FLOAT_EQ(c.y, colours[row].y) << row;
    }
    // The local rider is "You" (three glyphs), the others by name (five); the rank of an unranked
    // row is "-" and the winner's total is 3.
    EXPECT_EQ(texts[4 + 1].screen_rects.size(), 3u);
    EXPECT_EQ(texts[4 + 4 + 1].screen_rects.size(), 5u);
    EXPECT_EQ(texts[4 + 4 * 3].screen_rects.size(), 1u);
    // The background and the buttons' boxes lie under the texts.
    EXPECT_GE(f.layers_[2].sprites_red.size() + f.layers_[2].sprites_rgba.size(), 3u);
}

TEST_F(ResultsScreen, ARecordNamingNoChallengeOfTheSceneOrAnotherPopupDrawsNothing) {
    OpenPopup(game::ns_popup::kChallengeResult, 1.0f);
    EXPECT_TRUE(Draw(2.0f).layers_[3].texts.empty());
    OpenPopup(game::ns_popup::kDuelInvitation, 3.0f);
    session_.state().multiplayer_->participants_.challenges_[42].challenge_index = 7;
    EXPECT_TRUE(Draw(4.0f).layers_[3].texts.empty());
    EXPECT_TRUE(Draw(4.0f).layers_[2].texts.empty());
}

}  // namespace
