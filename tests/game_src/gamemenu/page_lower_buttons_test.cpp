// The menu's bottom bar: the page cycle, its areas, the touch, cursor and shoulder-button rules, and
// the carousel of labels.

#include "game_src/gamemenu/page_lower_buttons.h"

#include <gtest/gtest.h>

#include <optional>

#include "game_src/gamemenu/gamemenu_fixture.h"
#include "game_src/gamemenu/gamemenu_state.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/session/session_state.h"
#include "misc_src/live_file.h"

namespace {

using game::EEvent;
using game::ns_gamemenu::GetNextPage;
using game::ns_gamemenu::GetPreviousPage;
using kestel::einput_phase;
namespace keys = kestel::keys;

// Pages 7 and 9 are neighbours, so the cycle passes over 8, which has no neighbour on either side,
// like the unknown page 200. Pages 0 and 10 are the ends and do not wrap around. Pages 11 and 12
// lead only to each other.
TEST(PageCycle, StepsThroughTheCycleAndTheBackpackPairOnly) {
    struct Case {
        std::uint8_t page;
        std::optional<std::uint8_t> previous;
        std::optional<std::uint8_t> next;
    };
    Case const cases[] = {{0, std::nullopt, 1}, {3, 2, 4},  {7, 6, 9},           {9, 7, 10},
                          {10, 9, std::nullopt}, {11, std::nullopt, 12}, {12, 11, std::nullopt},
                          {8, std::nullopt, std::nullopt}, {200, std::nullopt, std::nullopt}};
    for (Case const& c : cases) {
        EXPECT_EQ(GetPreviousPage(c.page), c.previous) << int(c.page);
        EXPECT_EQ(GetNextPage(c.page), c.next) << int(c.page);
    }
}

// The menu open since t = 0 on `page`, settled; touches in the middle of the bar's strip.
class BottomBar : public ::testing::Test {
protected:
    // The menu opens on page 9 by itself, so only other pages are requested. The touch height
    // comes from the live file, halfway through the strip, so the tests follow the bar when its
    // shipped range is moved.
    explicit BottomBar(std::uint8_t page = 9) {
        m_.OpenMenu(0.0f);
        if (page != 9)
            m_.ShowPage(0.0f, page);
        m_.RunUntil(2.0f);
        math::Vec2<float> const range = misc::live_file::get_vec2("gamemenu.lower_buttons.y_range_", {});
        y_ = 0.5f * (range.x + range.y);
    }
    // Shows a page and waits a second, so that the next touch meets the settled bar of that page
    // and not a change in progress.
    void Go(std::uint8_t page) {
        m_.ShowPage(m_.last_time(), page);
        m_.RunUntil(m_.last_time() + 1.0f);
    }
    math::Vec2<float> Left() const { return {0.15f, y_}; }
    math::Vec2<float> Centre() const { return {0.5f, y_}; }
    math::Vec2<float> Right() const { return {0.85f, y_}; }

    // A finger down at `from`, moved to and lifted at `to` in the next update; the lift's events.
    std::vector<game::GameEvent> Tap(math::Vec2<float> from, std::optional<math::Vec2<float>> to = std::nullopt) {
        // Both updates count from one reading of the time, the press at t + 0.02 and the lift at t
        // + 0.04. The events of the press are dropped, so a test that needs them has to send the
        // press itself.
        float const t = m_.last_time();
        m_.Update(t + 0.02f, test::MenuFixture::TouchAt(from, einput_phase::began));
        return m_.Update(t + 0.04f, test::MenuFixture::TouchAt(to.value_or(from), einput_phase::ended, from));
    }
    // Sends only the release, without a press before it: the shoulder buttons act on the ended
    // phase alone.
    std::vector<game::GameEvent> Shoulder(std::uint8_t key) {
        return m_.Update(m_.last_time() + 0.02f, test::MenuFixture::Key(key, einput_phase::ended));
    }
    game::ns_gamemenu::LowerButtonsModernState const& Bar() {
        auto const& state = m_.handler().State();
        return boost::any_cast<game::ns_gamemenu::LowerButtonsModernState const&>(
            state.states_.at(state.Find("lower_buttons")));
    }
    // Keeps the order of the bar's buttons, so two snapshots can be compared entry by entry.
    std::vector<float> LabelXs() {
        std::vector<float> xs;
        for (auto const& b : Bar().buttons_)
            xs.push_back(b.x_);
        return xs;
    }

    test::MenuFixture m_;
    float y_ = 0.0f;
};

// Checks the range that the touch points of the other tests are computed from. If it were wrong,
// those tests would touch beside the bar and fail for a less obvious reason.
TEST_F(BottomBar, TheShippedStripLiesInTheLowerPartOfTheScreen) {
    math::Vec2<float> const range = misc::live_file::get_vec2("gamemenu.lower_buttons.y_range_", {});
    EXPECT_LT(range.x, range.y);
    EXPECT_GT(range.x, 0.7f);
    EXPECT_LE(range.y, 1.0f);
}

TEST_F(BottomBar, AReleaseOnTheRightAreaShowsTheNextPageWithAClick) {
    m_.Update(m_.last_time() + 0.02f, test::MenuFixture::TouchAt(Right(), einput_phase::began));
    EXPECT_TRUE(m_.Handled());  // the press is the bar's, though nothing changes yet
    EXPECT_TRUE(m_.Sounds().empty());
    auto const events = m_.Update(m_.last_time() + 0.02f, test::MenuFixture::TouchAt(Right(), einput_phase::ended));
    EXPECT_EQ(test::MenuFixture::ShownPage(events), 10);
    EXPECT_EQ(m_.Sounds(), std::vector<std::string>{"menu_click0"});
    EXPECT_TRUE(m_.Handled());
}

TEST_F(BottomBar, AReleaseOnTheCentreOfTheTitleClosesTheMenu) {
    auto const events = Tap(Centre());
    EXPECT_TRUE(test::MenuFixture::Has(events, EEvent::MenuClosed));
    EXPECT_EQ(m_.Sounds(), std::vector<std::string>{"menu_click0"});
    // The event comes at once, but whether the menu is open is read from the history, so time
    // passes before the check.
    m_.RunUntil(m_.last_time() + 0.5f);
    EXPECT_FALSE(game::SessionInfo::IsMenuOpen(m_.history()));
}

// Either area alone would change the page, to 10 on the right or 7 on the left. Pressing one and
// lifting on the other must do neither, and no click may sound.
TEST_F(BottomBar, APressDraggedToAnotherAreaChangesNothing) {
    auto const events = Tap(Right(), Left());
    EXPECT_FALSE(test::MenuFixture::ShownPage(events));
    EXPECT_TRUE(m_.Sounds().empty());
}

TEST_F(BottomBar, TheShoulderButtonsStepThroughThePagesAndStopAtTheEnds) {
    EXPECT_EQ(test::MenuFixture::ShownPage(Shoulder(keys::pad_left_shoulder)), 7);
    Go(0);
    // No page before the first: the same page again, with its click.
    EXPECT_EQ(test::MenuFixture::ShownPage(Shoulder(keys::pad_left_shoulder)), 0);
    EXPECT_EQ(m_.Sounds(), std::vector<std::string>{"menu_click0"});
    // The last request was for page 0 again, so the right shoulder leads on to 1.
    EXPECT_EQ(test::MenuFixture::ShownPage(Shoulder(keys::pad_right_shoulder)), 1);
}

// Page 0 has no previous page, so its left area does not exist. The touch must stay unhandled from
// press to lift, which leaves it free for the page itself.
TEST_F(BottomBar, OnTheFirstPageTheLeftThirdIsNotTheBars) {
    Go(0);
    float const t = m_.last_time();
    m_.Update(t + 0.02f, test::MenuFixture::TouchAt(Left(), einput_phase::began));
    EXPECT_FALSE(m_.Handled());
    auto const events = m_.Update(t + 0.04f, test::MenuFixture::TouchAt(Left(), einput_phase::ended));
    EXPECT_FALSE(test::MenuFixture::ShownPage(events));
    EXPECT_FALSE(m_.Handled());
}

TEST_F(BottomBar, OnTheMapOnlyTheLeftAreaLeadsBackToTheTitle) {
    Go(10);
    // Neither of these two taps leaves page 10, so the checks after them can go on without showing
    // the map again.
    EXPECT_FALSE(test::MenuFixture::Has(Tap(Centre()), EEvent::MenuClosed));
    EXPECT_FALSE(test::MenuFixture::ShownPage(Tap(Right())));
    for (auto const& b : Bar().buttons_) {
        if (b.page_id_ == 10) {
            EXPECT_TRUE(b.label_.screen_rects.empty());  // the map's own name is not shown
        }
    }
    EXPECT_EQ(test::MenuFixture::ShownPage(Tap(Left())), 9);

    // While the map highlights something no area exists, but the shoulders still work.
    Go(10);
    // Sets the highlight directly in the session's state, so no touch on the map is needed. The
    // same left tap that led to page 9 a moment ago now does nothing.
    m_.session().state().map_highlight_blend_ = 0.8f;
    EXPECT_FALSE(test::MenuFixture::ShownPage(Tap(Left())));
    EXPECT_EQ(test::MenuFixture::ShownPage(Shoulder(keys::pad_left_shoulder)), 9);
}

TEST_F(BottomBar, BackpackAndSkinsAreACarouselOfTheirOwnThatHidesTheCycle) {
    Go(11);
    EXPECT_EQ(test::MenuFixture::ShownPage(Tap(Right())), 12);
    Go(12);
    EXPECT_EQ(test::MenuFixture::ShownPage(Tap(Left())), 11);
    // Compares two conditions for equality, so it fails both when a label of the cycle is still
    // laid out and when one of the pair is missing.
    for (auto const& b : Bar().buttons_)
        EXPECT_EQ(b.label_.screen_rects.empty(), b.page_id_ != 11 && b.page_id_ != 12) << int(b.page_id_);
}

TEST_F(BottomBar, HoldingASideAreaPullsEveryLabelATenthOfTheScreenTowardIt) {
    // Taken once before the loop; all three cases measure their shift against this one snapshot.
    std::vector<float> const rest = LabelXs();
    struct Case {
        char const* what;
        math::Vec2<float> at;
        float shift;
    };
    // The sign is that of the movement in x: holding the left area adds 0.1, which takes a label
    // from 0.5 to 0.6, and holding the right one subtracts it. The centre area moves nothing.
    Case const cases[] = {{"left", Left(), 0.1f}, {"right", Right(), -0.1f}, {"centre", Centre(), 0.0f}};
    for (Case const& c : cases) {
        float const t = m_.last_time();
        m_.Update(t + 0.02f, test::MenuFixture::TouchAt(c.at, einput_phase::began));
        // The finger stays down for another 119 steps, so that the labels have come to rest at
        // their shifted places before they are measured to within 0.001.
        for (int i = 1; i < 120; ++i)
            m_.Update(t + 0.02f + static_cast<float>(i) * test::MenuFixture::kStep,
                      test::MenuFixture::TouchAt(c.at, einput_phase::held));
        std::vector<float> const held = LabelXs();
        for (std::size_t j = 0; j < held.size(); ++j)
            if (!Bar().buttons_[j].label_.screen_rects.empty()) {  // hidden entries stay where they are
                EXPECT_NEAR(held[j] - rest[j], c.shift, 1e-3f) << c.what << " entry " << j;
            }
        // Let go outside the bar and settle again.
        m_.Update(m_.last_time() + 0.02f, test::MenuFixture::TouchAt({0.5f, 0.1f}, einput_phase::ended));
        // The labels must be back at their resting places before the next case, or its shift would
        // include what is left of this one.
        m_.RunUntil(m_.last_time() + 2.0f);
    }
}

TEST_F(BottomBar, TheCurrentLabelIsCentredBetweenItsNeighboursAtTheEdges) {
    auto const& buttons = Bar().buttons_;
    // Finds a page's label box, with x as its left and z as its right edge. A page without a
    // button gives a box of zeros.
    auto const box = [&](std::uint8_t page) {
        for (auto const& b : buttons)
            if (b.page_id_ == page)
                return b.label_.bounds;
        return math::Vec4<float>{};
    };
    // The boxes are in pixels on a screen 1280 wide, so dividing by w turns them into fractions of
    // the width.
    float const w = 1280.0f;
    math::Vec4<float> const title = box(9);
    // Centred by its laid-out box, which starts after the two leading blanks.
    EXPECT_NEAR(0.5f * (title.x + title.z) / w, 0.5f, 0.02f);
    EXPECT_LT(box(7).z / w, 0.5f);  // Settings at the left edge
    EXPECT_GT(box(10).x / w, 0.5f);  // Map at the right edge
    EXPECT_LE(box(10).z / w, 1.0f);
    // A right edge below 0 means that the whole label lies left of the screen. The zero box of a
    // page that was not found could not pass this check.
    EXPECT_LT(box(6).z, 0.0f);  // Help waits off screen
}

}  // namespace
