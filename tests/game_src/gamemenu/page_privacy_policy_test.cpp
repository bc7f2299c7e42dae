// The privacy page: the lines made from the text, where a line position lands on the screen, how
// touches change the scrolling, and the shipped text with its headings.

#include "game_src/gamemenu/page_privacy_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/saves/preferences_local.h"
#include "misc_src/live_file.h"

namespace {

using game::ns_gamemenu::PrivacyPolicyState;

TEST(PrivacyPolicyLines, LongLinesBreakAtWordsAndEmptyLinesStay) {
    std::string para;
    for (int i = 0; i < 30; ++i)
        para += "word" + std::to_string(i % 10) + " ";
    auto const lines = game::ns_gamemenu::PrivacyPolicyLines("  Title  \n\n" + para + "\r\nEnd");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], U"Title");
    EXPECT_EQ(lines[1], U"");
    std::u32string joined;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        EXPECT_LT(lines[i].size(), 90u);
        EXPECT_NE(lines[i].back(), U' ');
        joined += lines[i] + U" ";
    }
    EXPECT_GT(lines.size(), 4u);  // the paragraph took more than one line
    EXPECT_EQ(joined.size(), para.size());
    EXPECT_EQ(lines.back(), U"End");
}

TEST(PrivacyPolicyLineY, MapsTheIntervalAndSurvivesADegenerateOne) {
    math::Vec4<float> const v{0.0f, 10.0f, 0.2f, 0.7f};
    EXPECT_FLOAT_EQ(game::ns_gamemenu::PrivacyPolicyLineY(0.0f, v), 0.2f);
    EXPECT_FLOAT_EQ(game::ns_gamemenu::PrivacyPolicyLineY(10.0f, v), 0.7f);
    EXPECT_FLOAT_EQ(game::ns_gamemenu::PrivacyPolicyLineY(5.0f, v), 0.45f);
    for (math::Vec4<float> const bad : {math::Vec4<float>{0, 0, 0, 0}, math::Vec4<float>{3, 3, 0.1f, 0.9f}}) {
        float const y0 = game::ns_gamemenu::PrivacyPolicyLineY(0.0f, bad);
        float const y1 = game::ns_gamemenu::PrivacyPolicyLineY(1.0f, bad);
        EXPECT_TRUE(std::isfinite(y0) && std::isfinite(y1));
        EXPECT_GT(y1, y0);  // lines still follow one another down the screen
        EXPECT_LT(y1 - y0, 0.1f);
    }
}

TEST(PrivacyPolicyScroll, FingersSpeedUpOrReverseTheScrollAboveTheBar) {
    struct Case {
        std::vector<float> fingers;
        bool hidden;
        float per_second;
    };
    Case const cases[] = {
        {{}, false, 0.7f},
        {{0.5f}, false, 6.7f},
        {{0.5f, 0.3f}, false, -5.3f},
        {{0.1f, 0.2f, 0.3f}, false, -5.3f},
        {{0.95f}, false, 0.7f},
        {{0.5f, 0.92f}, false, 0.7f},
        {{}, true, 0.0f},
        {{0.5f}, true, 6.0f},
        {{0.5f, 0.3f}, true, -6.0f},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(game::ns_gamemenu::PrivacyPolicyScroll(1.0f, 0.5f, c.hidden, c.fingers),
                    1.0f + 0.5f * c.per_second, 1e-5f)
            << c.fingers.size() << " hidden " << c.hidden;
}

// The shipped text: every heading once, on a line of its own; the shipped interval puts the first
// lines of a visit below the top fade and lines far enough apart for their height.
TEST(PrivacyPolicyPage, TheShippedTextHasItsNineHeadingsAndShowsFromTheTop) {
    test::MenuFixture m;
    auto const& s = m.handler().State();
    auto const& state = boost::any_cast<PrivacyPolicyState const&>(s.states_.at(s.Find("privacy_policy")));
    for (std::string_view const h : game::ns_gamemenu::kPrivacyPolicyHeadings)
        EXPECT_EQ(std::count(state.lines_.begin(), state.lines_.end(), std::u32string(h.begin(), h.end())), 1)
            << h;
    EXPECT_EQ(state.lines_.front(), U"Privacy Policy");
    math::Vec4<float> const v = misc::live_file::get_vec4("privacy_policy.reinterval", {});
    float const first = game::ns_gamemenu::PrivacyPolicyLineY(0.0f, v);
    EXPECT_GT(first, 0.15f);
    EXPECT_LT(first, 0.4f);
    EXPECT_GT(game::ns_gamemenu::PrivacyPolicyLineY(1.0f, v) - first, 0.03f);

    // A visit starts at the top and scrolls; the hidden flag stops the scrolling by itself.
    m.session().context().preferences_.SetInt("konami_code", 0);
    m.OpenMenu(0.0f);
    m.ShowPage(0.0f, 3);
    m.RunUntil(1.0f);
    float const scrolled =
        boost::any_cast<PrivacyPolicyState const&>(s.states_.at(s.Find("privacy_policy"))).scroll_;
    EXPECT_NEAR(scrolled, 0.7f, 0.1f);
    m.session().context().preferences_.SetInt("konami_code", 1);
    m.RunUntil(2.0f);
    auto const& later = boost::any_cast<PrivacyPolicyState const&>(s.states_.at(s.Find("privacy_policy")));
    EXPECT_TRUE(later.hidden_);
    EXPECT_NEAR(later.scroll_, scrolled, 0.02f);
}

}  // namespace
