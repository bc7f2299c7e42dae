/*
 * Drives SceneUnlockHandler through a fixture session: ski passes are written into the saved game,
 * updates run at chosen times, and the raised events and the rendered banner are compared with
 * what is expected. Time matters twice, since the handler reacts to changes between updates and
 * the banner blinks with the sine of the time it is rendered at. The first update initialises and
 * the second takes a snapshot, so a test that wants a MountainUnlocked event catches its passes
 * after those two. That event comes in the update that sees the last pass, and the popup in a
 * later one. Passes caught before the first update make the next mountain count as already open.
 */
#include "game_src/general_handlers/scene_unlock_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <numbers>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "game_src/handler_fixture.h"
#include "kestel_src/input_state.h"
#include "misc_src/live_file.h"
#include "support/test_fonts.h"

namespace {

using game::EEvent;

// Asks only for the scene info part of the asset. A load that yields none throws from value(), so
// a missing asset ends the test here and not in a later assertion.
game::ns_scene::SceneInfo FirnhornSceneInfo() {
    auto loaded = game::ns_serialization::LoadSceneFromAssets(game::ESceneBuildQuality::GQ3, "firnhorn",
                                                              {.scene_info_ = true});
    return std::move(loaded.scene_info_.value());
}

// A player on "firnhorn", the first of a scene list of generated mountains, with the menu closed at
// t = 0; updates run at whole seconds plus a quarter so that the banner's blink is visible.
class UnlockSession : public test::HandlerFixture<game::SceneUnlockHandler> {
public:
    // The pass names are copied out before current_info is moved into the session, because the
    // loop would otherwise read a moved-from object. The current scene is set by name, so
    // "firnhorn" may stand anywhere in the list.
    explicit UnlockSession(std::vector<std::string> const& list,
                           game::ns_scene::SceneInfo current_info = FirnhornSceneInfo()) {
        std::vector<game::SceneHeader> headers;
        for (auto const& name : list)
            headers.emplace_back(name);
        session().immortal().scene_headers_ = std::move(headers);
        session().context().immortal_.SetCurrentScene("firnhorn");
        skipasses_.clear();
        for (auto const& pass : current_info.skipasses_)
            skipasses_.push_back(pass.name_);
        session().immortal().scene_info_ =
            std::make_unique<game::ns_scene::SceneInfo>(std::move(current_info));
        session().history().PushEmpty(EEvent::MenuClosed, 0.0f);
    }

    // Records the ski pass as the pick-up does: its name among the mountain's collected names.
    void Catch(std::size_t pass) {
        session().context().saved_game_.InsertCollectedEntity(game::SceneHeader("firnhorn"),
                                                              *session().immortal().scene_info_, skipasses_.at(pass));
    }
    std::size_t SkiPasses() const { return skipasses_.size(); }
    // Only notes the scene as loaded in the saved game; the current scene stays the same.
    void MarkLoaded(std::string const& name) {
        session().context().saved_game_.AddLoadedSceneHeader(game::SceneHeader(name));
    }

    // One update at `t` (through `db` instead of the session's database when given); the events it raised.
    std::vector<game::GameEvent> Update(float t, game::MinimapDatabase* db = nullptr) {
        return db ? UpdateThrough(*db, t) : HandlerFixture::Update(t);
    }
    // Renders without updating: which mountain is announced comes from earlier updates, while the
    // blink is taken from the `t` given here.
    std::optional<game::unlock_banner_t> Banner(float t) {
        return Rendered<game::sceneunlockhandler_renderdata_t>(t).banner;
    }
    // The texts the handler leaves in the frame's 2D layers at `t`, by layer.
    std::array<std::vector<gfx::TextDrawItem>, game::kLayerCount> FrameTexts(float t) {
        auto info = std::make_unique<game::FrameInfo>();
        // The expected text positions are worked out in pixels of this 1280 by 720 screen.
        info->target_sizes_.screen = {1280, 720};
        boost::any data;
        Draw(t, *info, data);
        std::array<std::vector<gfx::TextDrawItem>, game::kLayerCount> texts;
        // Copied out because the frame info is destroyed on return.
        for (std::size_t i = 0; i < game::kLayerCount; ++i)
            texts[i] = info->layers_[i].texts;
        return texts;
    }

private:
    std::vector<std::string> skipasses_;
};

// Returns a copy of the first popup's payload, so a temporary event list may be passed in; nullopt
// when no popup was raised.
std::optional<game::ns_events::popup_t> PopupOf(std::vector<game::GameEvent> const& events) {
    for (auto const& e : events)
        if (e.type == EEvent::PopupOpened)
            return *e.PayloadIf<EEvent::PopupOpened>();
    return std::nullopt;
}
using test::Has;

TEST(SceneUnlockHandler, CatchingEverySkiPassOfFirnhornUnlocksTheNextMountainWithPopupAndBanner) {
    UnlockSession s({"firnhorn", "zweitberg"});
    // With at least two passes the loop below runs at least once, so a catch that must not unlock
    // anything is really tried.
    ASSERT_GE(s.SkiPasses(), 2u);
    float t = 2.25f;
    EXPECT_TRUE(s.Update(t).empty());          // initialises: only firnhorn is open
    EXPECT_TRUE(s.Update(t += 1.0f).empty());  // the first snapshot of firnhorn
    // Stops before the last pass: with three passes it catches 0 and 1, and pass 2 is left for the
    // unlock step.
    for (std::size_t i = 0; i + 1 < s.SkiPasses(); ++i) {
        s.Catch(i);
        EXPECT_TRUE(s.Update(t += 1.0f).empty()) << "after ski pass " << i;
    }
    s.Catch(s.SkiPasses() - 1);
    auto const unlocked = s.Update(t += 1.0f);
    EXPECT_TRUE(Has(unlocked, EEvent::MountainUnlocked));
    EXPECT_FALSE(PopupOf(unlocked));
    auto const popup = PopupOf(s.Update(t += 1.0f));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->kind, 5);
    EXPECT_EQ(popup->flags, 1);
    EXPECT_EQ(popup->text, "1");

    // While the modal popup is open nothing more is raised and no banner shows.
    EXPECT_TRUE(s.Update(t += 1.0f).empty());
    EXPECT_FALSE(s.Banner(t));
    s.history().PushEmpty(EEvent::PopupClosed, t + 0.5f);
    // The jump has to land after the PopupClosed stamp. With n passes that stamp is n + 5.75, so
    // two passes give 7.75, well before 4π + 1 ≈ 13.57, where the sine is about 0.84.
    t = 4.0f * std::numbers::pi_v<float> + 1.0f;  // the sine near its top
    EXPECT_TRUE(s.Update(t).empty());             // finds the new mountain
    auto const banner = s.Banner(t);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text, U"New mountain unlocked: Zweitberg");
    auto const colour = misc::live_file::get_vec4("ingame.new_mountain_unlocked_text.color", {});
    EXPECT_NEAR(banner->colour.w, colour.w * std::sin(t), 1e-4f);  // the fade is full
    // Without this, a configured alpha of 0 would satisfy the comparison above with no visible
    // banner.
    EXPECT_GT(banner->colour.w, 0.0f);
}

TEST(SceneUnlockHandler, TheBannerBlinksWithTheSineOfTheTimeAndHidesInZenModeAndForLaterMountains) {
    struct case_t {
        char const* what;
        std::vector<std::string> list;
        float t;
        std::uint8_t tool;
        bool shown;
        std::vector<std::string> loaded = {};
    };
    // 2π + 1 ≈ 7.28 gives a sine of about 0.84, and 2π + 3.5 ≈ 9.78 gives about -0.35. In the last
    // row the two earlier mountains are marked as loaded, which leaves zweitberg, at index 3, as
    // the one never loaded.
    case_t const cases[] = {
        {"sine above 0.01", {"firnhorn", "zweitberg"}, 2.0f * std::numbers::pi_v<float> + 1.0f, 0, true},
        {"sine below 0.01", {"firnhorn", "zweitberg"}, 2.0f * std::numbers::pi_v<float> + 3.5f, 0, false},
        {"zen mode", {"firnhorn", "zweitberg"}, 2.0f * std::numbers::pi_v<float> + 1.0f, 2, false},
        {"index 3",
         {"hirschalm", "agpat_island", "firnhorn", "zweitberg"},
         2.0f * std::numbers::pi_v<float> + 1.0f,
         0,
         false,
         {"hirschalm", "agpat_island"}},
    };
    for (case_t const& c : cases) {
        UnlockSession s(c.list);
        for (std::size_t i = 0; i < s.SkiPasses(); ++i)
            s.Catch(i);
        for (auto const& name : c.loaded)
            s.MarkLoaded(name);
        (void)s.Update(2.0f);  // initialises with the next mountain open and never loaded
        (void)s.Update(c.t);   // finds it
        // The active tool is shared static state. It is set after the updates, so it can only
        // affect the rendering, and it is put back below so that it does not leak into the next
        // case; a failed EXPECT still reaches that reset.
        game::ActiveToolState::Set(c.tool);
        EXPECT_EQ(s.Banner(c.t).has_value(), c.shown) << c.what;
        game::ActiveToolState::Set(game::ActiveToolState::kNone);
    }
}

TEST(SceneUnlockHandler, TheBannerIsDrawnIntoLayerOneBesideTheRewindButton) {
    test::ScopedFonts const fonts({test::MakeFont(
        "contrailone", test::AsciiGlyphs({.width = 8, .height = 14, .yoffset = 2, .xadvance = 9}))});

    UnlockSession s({"firnhorn", "zweitberg"});
    // Given as fractions of the screen; the checks below scale x by 1280 and y by 720.
    math::Rect<float> const rewind{0.02f, 0.3f, 0.1f, 0.4f};
    s.game_data().play_button_rects_.rewind = rewind;
    for (std::size_t i = 0; i < s.SkiPasses(); ++i)
        s.Catch(i);
    float const shown = 2.0f * std::numbers::pi_v<float> + 1.0f;
    (void)s.Update(2.0f);
    (void)s.Update(shown);
    auto const texts = s.FrameTexts(shown);
    // Has to stop the test on failure, since the next line indexes the first text.
    ASSERT_EQ(texts[1].size(), 1u);
    gfx::TextDrawItem const& banner = texts[1][0];
    // One rectangle per drawn glyph: 32 characters less 3 spaces make 29.
    EXPECT_EQ(banner.screen_rects.size(),
              std::u32string(U"New mountain unlocked: Zweitberg").size() - 3);  // spaces draw nothing
    EXPECT_GT(banner.alpha, 0.0f);
    // Right of the button, centred on its height.
    EXPECT_GE(banner.bounds.x, rewind.x1 * 1280.0f);
    // The y and w of the bounds are the two vertical edges, so their mean is the text's centre; it
    // may be 2 pixels off the button's.
    EXPECT_NEAR((banner.bounds.y + banner.bounds.w) / 2.0f, (rewind.y0 + rewind.y1) / 2.0f * 720.0f, 2.0f);
    for (std::size_t other : {0u, 2u, 3u, 4u})
        EXPECT_TRUE(texts[other].empty()) << other;

    // While the banner is hidden nothing is drawn.
    EXPECT_TRUE(s.FrameTexts(2.0f * std::numbers::pi_v<float> + 3.5f)[1].empty());
}

TEST(SceneUnlockHandler, AVisitedMountainRaisesNoPopupAndNoBannerAtStartUp) {
    UnlockSession s({"firnhorn", "zweitberg"});
    for (std::size_t i = 0; i < s.SkiPasses(); ++i)
        s.Catch(i);
    s.MarkLoaded("zweitberg");
    // Whole seconds from 2 to 11. The sine is well above 0.01 at 2, 3, 7, 8 and 9, so the blink
    // alone cannot explain the missing banner.
    for (float t = 2.0f; t < 12.0f; t += 1.0f) {
        EXPECT_TRUE(s.Update(t).empty()) << t;
        EXPECT_FALSE(s.Banner(t)) << t;
    }
}

TEST(SceneUnlockHandler, NothingIsRaisedWhileTheMenuIsOpenAndTheBannerFadesOutOverASecond) {
    UnlockSession s({"firnhorn", "zweitberg"});
    (void)s.Update(2.25f);
    (void)s.Update(3.25f);
    for (std::size_t i = 0; i < s.SkiPasses(); ++i)
        s.Catch(i);
    EXPECT_TRUE(Has(s.Update(4.25f), EEvent::MountainUnlocked));
    // Stamped between the unlock at 4.25 and the next update at 5.25, so the menu is open before
    // the popup can be raised. The four updates up to 8.25 must hold it back without dropping it,
    // because it is still expected at 9.5, after the menu closes at 9.0.
    s.history().PushEmpty(EEvent::MenuOpened, 4.5f);
    for (float t = 5.25f; t < 9.0f; t += 1.0f)
        EXPECT_FALSE(PopupOf(s.Update(t))) << t;
    s.history().PushEmpty(EEvent::MenuClosed, 9.0f);
    auto const popup = PopupOf(s.Update(9.5f));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->kind, 5);
}

TEST(SceneUnlockHandler, TheSecondToLastSkiPassOpensTheOneLeftPopupWithoutAnUnlockCheck) {
    game::ns_scene::SceneInfo small;
    // Two passes are the smallest set where one catch leaves exactly one, and the count does not
    // depend on the asset.
    small.skipasses_ = {{.name_ = "Upper"}, {.name_ = "Lower"}};
    UnlockSession s({"firnhorn"}, std::move(small));
    (void)s.Update(2.25f);
    (void)s.Update(3.25f);
    s.Catch(0);
    // The catch is noticed in this update, and the popup is expected one update later, as with an
    // unlock. Its kind, 9, tells it apart from the unlock popup's 5.
    auto const events = s.Update(4.25f);
    EXPECT_FALSE(Has(events, EEvent::MountainUnlocked));
    auto const popup = PopupOf(s.Update(5.25f));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->kind, 9);
    EXPECT_EQ(popup->text, "");
}

// A scene info that is not cached when the unlock list is computed again is "not known yet": the
// handler asks again on a later update instead of ending the session.
TEST(SceneUnlockHandler, AnUnknownUnlockAnswerAfterStartUpIsAskedAgainLater) {
    UnlockSession s({"firnhorn", "zweitberg"});
    (void)s.Update(2.25f);
    (void)s.Update(3.25f);
    // Holds the loader back until the test lets it go. The promise and the future are declared
    // before the database, whose loader refers to the future, so they outlive it.
    std::promise<void> release;
    std::shared_future<void> const released = release.get_future().share();
    game::MinimapDatabase slow([&](game::SceneHeader const&, game::ESceneBuildQuality) {
        released.wait();
        return FirnhornSceneInfo();
    });
    for (std::size_t i = 0; i < s.SkiPasses(); ++i)
        s.Catch(i);
    std::vector<game::GameEvent> events;
    // Uses the slow database only now; the two updates above went through the session's own, so
    // start-up is already over when the answer is unknown.
    ASSERT_NO_THROW(events = s.Update(4.25f, &slow));
    EXPECT_FALSE(Has(events, EEvent::MountainUnlocked));
    ASSERT_NO_THROW(events = s.Update(5.25f, &slow));
    EXPECT_FALSE(Has(events, EEvent::MountainUnlocked));
    // The release must come before Wait, as the loader cannot return until then. Once the scene
    // info is there, the same catches produce the unlock in the next update.
    release.set_value();
    slow.Wait();
    EXPECT_TRUE(Has(s.Update(6.25f, &slow), EEvent::MountainUnlocked));
}

TEST(SceneUnlockHandler, IsNamedSceneunlocker) {
    EXPECT_EQ(game::SceneUnlockHandler().GetName(), "sceneunlocker");
}

}  // namespace
