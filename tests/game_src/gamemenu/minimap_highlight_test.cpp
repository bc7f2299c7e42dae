/*
 * Checks how a highlight's optional indices are validated, when a highlight counts as set, and how
 * two highlights compare. Each accessor takes the list its index points into and returns the index
 * only if it is below that list's size; otherwise it returns empty and logs an error instead of
 * throwing. The tests are tables of small cases built with designated initialisers, so a field
 * that is not named keeps its default.
 */
#include "game_src/gamemenu/minimap_highlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_src/scene/scene_info.h"
#include "support/test_support.h"

namespace {

using game::ns_gamemenu::highlight_t;

// A mountain with three challenges, two lifts and two ski passes, and a player with four top tricks.
struct mountain_t {
    // Only the list sizes matter to the accessors under test, so the elements stay
    // default-constructed.
    game::ns_scene::SceneInfo info;
    std::vector<math::Vec4<float>> top_tricks = std::vector<math::Vec4<float>>(4);
    mountain_t() {
        info.challenges_.resize(3);
        info.lifts_.resize(2);
        info.skipasses_.resize(2);
    }
};

// Which index a case sets, and what every accessor then answers.
TEST(MinimapHighlight, AnIndexOutsideTheViewedMountainsListSelectsNothingAndLogsOneErrorLine) {
    struct case_t {
        char const* what;
        highlight_t highlight;
        std::optional<std::size_t> expected;
        char const* error;  // the check the error line names, or null for no error line
    };
    // Each list is probed with an index outside it and one inside. In the first error text, 5 is
    // the index and 3 the number of challenges.
    case_t const cases[] = {
        {"challenge 5 of 3", {.cidx_ = 5u}, std::nullopt, "[!cidx_ || cidx_.value() < n] 1 5 3"},
        {"challenge 2 of 3", {.cidx_ = 2u}, 2u, nullptr},
        {"lift 2 of 2", {.lidx_ = 2u}, std::nullopt, "[!lidx_ || lidx_.value() < n]"},
        {"lift 1 of 2", {.lidx_ = 1u}, 1u, nullptr},
        {"top trick 4 of 4", {.fidx_ = 4u}, std::nullopt, "[!fidx_ || fidx_.value() < n]"},
        {"top trick 0 of 4", {.fidx_ = 0u}, 0u, nullptr},
        {"ski pass 7 of 2", {.skipass_idx_ = 7u}, std::nullopt, "[!skipass_idx_ || skipass_idx_.value() < n ]"},
        {"ski pass 0 of 2", {.skipass_idx_ = 0u}, 0u, nullptr},
        {"nothing set", {}, std::nullopt, nullptr},
    };
    mountain_t const m;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps an earlier case's error lines out of the count below.
        test::LogCapture log;
        highlight_t const& h = c.highlight;
        // A case sets at most one index, so at most one accessor can fill this. All four are still
        // called, which also shows that the unset ones log nothing.
        std::optional<std::size_t> answer;
        ASSERT_NO_THROW({
            auto const cidx = h.get_cidx(m.info);
            auto const lidx = h.get_lidx(m.info);
            auto const fidx = h.get_fidx(m.top_tricks);
            auto const sidx = h.get_skipass_idx(m.info);
            if (cidx)
                answer = *cidx;
            for (auto const& other : {lidx, fidx, sidx})
                if (other)
                    answer = *other;
        });
        EXPECT_EQ(answer, c.expected);
        auto const errors = log.lines_with("(E)");
        if (c.error) {
            // This has to be an ASSERT: with no error line, errors[0] below would read past the
            // end.
            ASSERT_EQ(errors.size(), 1u) << log.text();
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << log.text();
        }
    }
}

TEST(MinimapHighlight, HasAValueForAnyIndexOrThePlayerButNotForFromFinishAlone) {
    struct case_t {
        highlight_t highlight;
        bool has_value;
    };
    // Index 0 must count as set, so the test is whether an index is present, not whether it is
    // nonzero.
    case_t const cases[] = {
        {{}, false},
        {{.from_finish_ = true}, false},
        {{.player_ = true}, true},
        {{.cidx_ = 0u}, true},
        {{.lidx_ = 0u}, true},
        {{.fidx_ = 0u}, true},
        {{.skipass_idx_ = 0u}, true},
        {{.cidx_ = 1u, .player_ = true, .from_finish_ = true}, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].highlight.has_value(), cases[i].has_value) << "case " << i;
}

TEST(MinimapHighlight, HighlightsAreEqualOnlyWhenEveryFieldIs) {
    highlight_t const a{.cidx_ = 1u};
    EXPECT_EQ(a, (highlight_t{.cidx_ = 1u}));
    // from_finish_ counts for equality although it does not make a highlight set. The outer
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_NE(a, (highlight_t{.cidx_ = 1u, .from_finish_ = true}));
    EXPECT_NE((highlight_t{}), (highlight_t{.lidx_ = 0u}));  // an empty index is not index 0
    // The same number in different fields names different things, so lift 0 must not equal ski
    // pass 0.
    EXPECT_NE((highlight_t{.lidx_ = 0u}), (highlight_t{.skipass_idx_ = 0u}));
}

}  // namespace
