// The credits roll: the lines read from a file the baking tool scrambled, the roll's speed, its
// restart after the page faded out, and a game without the credits text.

#include "game_src/gamemenu/page_credits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game_src/frame/frame_info.h"
#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "misc_src/scramble.h"

namespace {

using game::ns_gamemenu::CreditsState;
using kestel::einput_phase;

std::string ReadFile(char const* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Credits, ReadsTheLinesOfAFileTheBakingToolScrambled) {
    std::string const stored = ReadFile(ZUV_SCRAMBLED_CREDITS_FIXTURE);
    ASSERT_FALSE(stored.empty());
    std::vector<std::u32string> const lines = game::ns_gamemenu::ParseCredits(stored);
    // CR LF gives an empty line after each of the first two; the comment lines are gone; the lines are
    // trimmed; the byte 0xE9 becomes one character on its own, sign-extended as the fonts never show it.
    std::vector<std::u32string> const expected = {
        U"", U"Title_header_", U"", U"", U"Person One", U"Tabbed", std::u32string(U"Byte ") + char32_t(0xFFFFFFE9u),
        U"", U"Last"};
    EXPECT_EQ(lines, expected);
}

TEST(Credits, AFileOfCommentsOnlyGivesAnEmptyRoll) {
    std::string text = "// one\n// two";
    misc::scramble::scramble(text);
    EXPECT_TRUE(game::ns_gamemenu::ParseCredits(text).empty());
}

TEST(Credits, AFingerAboveTheBarRunsTheRollSevenTimesAsFast) {
    struct case_t {
        bool held;
        float y;
        float expected;
    };
    case_t const cases[] = {{false, 0.5f, 0.1f}, {true, 0.5f, 0.7f}, {true, 0.95f, 0.1f}, {true, 0.9f, 0.1f}};
    for (case_t const& c : cases)
        EXPECT_FLOAT_EQ(game::ns_gamemenu::CreditsScrollStep(0.1f, c.held, c.y), c.expected) << c.held << " " << c.y;
}

class CreditsInMenu : public ::testing::Test {
protected:
    CreditsInMenu() {
        m_.OpenMenu(0.0f);
        m_.ShowPage(0.1f, 4);
        m_.RunUntil(1.1f);
    }
    CreditsState const& State() {
        auto const& s = m_.handler().State();
        return boost::any_cast<CreditsState const&>(s.states_.at(s.Find("credits")));
    }
    test::MenuFixture m_;
};

TEST_F(CreditsInMenu, RollsWhileShownAndStartsOverAfterFadingOut) {
    float const rolled = State().scroll_;
    EXPECT_GT(rolled, 0.8f);
    EXPECT_LT(rolled, 1.1f);
    m_.ShowPage(1.1f, 6);
    m_.RunUntil(2.0f);  // the fade reaches 0 within 0.2 s
    EXPECT_LT(State().scroll_, 0.1f);
    m_.ShowPage(2.0f, 4);
    m_.RunUntil(2.5f);
    EXPECT_GT(State().scroll_, 0.4f);
    EXPECT_LT(State().scroll_, 0.6f);
    m_.Draw(2.5f);
}

}  // namespace
