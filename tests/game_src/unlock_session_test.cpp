// The whole game on the demo mountain: the player catches every ski pass of the start mountain, or
// wins medals there, and the next mountain of the scene list is announced: MountainUnlocked, then the
// new-mountain popup with the mountain's list index, then, once the popup is closed, the banner naming it.
//
// When the scene list holds only the start mountain, a second, generated mountain is appended to it
// for the test; the handler reads no more of that mountain than its header.

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "game_src/general_handlers/challenges/challenge_results.h"
#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/session/game_data.h"
#include "game_src/events/game_event.h"
#include "game_src/gamemenu/minimap_database.h"
#include "game_src/general_handlers/scene_unlock_handler.h"
#include "game_src/globals.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "kestel_src/input_state.h"
#include "support/game_run.h"
#include "support/test_support.h"

namespace {

using game::EEvent;

// An update that records one ski pass of `names` (taking it off the end), as the pick-up does.
auto CatchingSkiPasses(std::vector<std::string>& names) {
    return [&names](game::SessionInfo const&, game::SessionMutator& mutator) {
        if (names.empty())
            return;
        game::immortal_data_t const& d = mutator.immortal_.Data();
        ASSERT_NE(d.current_scene_, nullptr);
        ASSERT_NE(d.scene_info_, nullptr);
        mutator.saved_game_.InsertCollectedEntity(*d.current_scene_, *d.scene_info_, names.back());
        names.pop_back();
    };
}

// An update that records one challenge result of `results` ((challenge index, result) pairs, taken
// off the end), as the challenge handler does when a run ends.
auto RecordingChallengeResults(std::vector<std::pair<std::size_t, float>>& results) {
    return [&results](game::SessionInfo const& info, game::SessionMutator& mutator) {
        if (results.empty())
            return;
        game::immortal_data_t const& d = mutator.immortal_.Data();
        ASSERT_NE(d.current_scene_, nullptr);
        ASSERT_NE(info.scene_info_, nullptr);
        auto const [index, result] = results.back();
        results.pop_back();
        mutator.saved_game_.InsertChallengeResult(*d.current_scene_, *info.scene_info_,
                                                  info.scene_info_->challenges_.at(index).name_, 1, result);
    };
}

// A returning player who has chosen a sport: a first start asks for it in a popup, and no mountain is
// announced while a popup is open.
class UnlockSession : public ::testing::Test, public test::GameFixture {
public:
    UnlockSession()
        : GameFixture({.prefs_name = "unlock_session", .preferences = "is_sport_selected:1\nnum_session_starts:3\n"}) {}

    game::immortal_data_t& data() { return immortal(); }

    // Loading to its end and one more game frame on the start mountain, firnhorn; the header of the
    // next mountain of the list (appended when the list holds only the start mountain).
    void StartOnFirnhorn(game::SceneHeader& next) {
        ASSERT_TRUE(FinishLoading());
        Frame();
        ASSERT_NE(data().current_scene_, nullptr);
        ASSERT_EQ(data().current_scene_->firstname_, "firnhorn");
        std::vector<game::SceneHeader>& headers = data().scene_headers_.value();
        ASSERT_EQ(headers.front().firstname_, "firnhorn");
        if (headers.size() < 2)
            headers.emplace_back("zweitberg");
        next = headers[1];
    }
    // The player closes the title page's menu and roams for a while: nothing is announced.
    void Roam() {
        history().PushEmpty(EEvent::MenuClosed, now());
        Frames(20);
        EXPECT_TRUE(All(EEvent::MountainUnlocked).empty());
        EXPECT_TRUE(All(EEvent::PopupOpened).empty());
    }
    // The next mountain, index 1 of the list, is unlocked once and then announced in one modal
    // new-mountain popup. The start mountain's scene info, which the next mountain's requirement
    // reads, may still be loading in the background (the appended mountain was not there when the
    // handler started); the handler asks again until it is there.
    void ExpectTheNextMountainAnnounced() {
        driver().WaitForWorker();
        g().minimap_database_->Wait();
        Frames(5);
        auto const unlocked = All(EEvent::MountainUnlocked);
        ASSERT_EQ(unlocked.size(), 1u);
        auto const popups = All(EEvent::PopupOpened);
        ASSERT_EQ(popups.size(), 1u);
        auto const* popup = popups.front().PayloadIf<EEvent::PopupOpened>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->kind, 5);
        EXPECT_EQ(popup->flags & 1, 1);
        EXPECT_EQ(popup->text, "1");
        EXPECT_GE(popups.front().time, unlocked.front().time);
    }
    // The events of the type in the history.
    std::vector<game::GameEvent> All(EEvent type) {
        auto const& q = history().OfType(type);
        return {q.begin(), q.end()};
    }
    game::SceneUnlockHandler& UnlockHandler() {
        driver().WaitForWorker();
        for (auto& h : g().general_handlers_)
            if (h->GetName() == "sceneunlocker")
                return static_cast<game::SceneUnlockHandler&>(*h);
        throw std::runtime_error("no sceneunlocker among the general handlers");
    }
    // The banner the handler's render data would carry at game time `t`.
    std::optional<game::unlock_banner_t> Banner(float t) {
        game::WorkerIdle const idle = driver().WaitForWorker();
        game::UpdateContext& context = driver().Context(idle);
        game::FrameEvents const events(history().ThisFrame());
        game::SessionInfo const info = game::BuildSessionInfo(context, t, 1.0f / 15.0f, events, std::nullopt, 1);
        boost::any slot = UnlockHandler().impl_construct_renderdata();
        game::FrameInfo frame;
        game::FrameInfoMutator mutator{frame};
        UnlockHandler().impl_create_render_data(info, mutator, slot);
        return boost::any_cast<game::sceneunlockhandler_renderdata_t>(slot).banner;
    }
};

TEST_F(UnlockSession, CatchingEverySkiPassOfTheStartMountainAnnouncesTheNextMountain) {
    game::SceneHeader next;
    ASSERT_NO_FATAL_FAILURE(StartOnFirnhorn(next));
    std::vector<std::string> catching;
    AddHandler(CatchingSkiPasses(catching), "skipasscatcher");
    Roam();

    for (auto const& pass : data().scene_info_->skipasses_)
        catching.push_back(pass.name_);
    ASSERT_FALSE(catching.empty());
    Frames(static_cast<int>(catching.size()) + 2);
    ASSERT_NO_FATAL_FAILURE(ExpectTheNextMountainAnnounced());

    // The saved game's strings hold the load of the mountain and every pass caught.
    game::preference_map_t const& strings = g().SavedGame(driver().WaitForWorker()).Strings();
    EXPECT_EQ(strings.at("scene_achievements.firnhorn.num_times_loaded_"), "1");
    EXPECT_EQ(strings.at("kloaded_sceneheaders"), "firnhorn");
    for (auto const& pass : data().scene_info_->skipasses_)
        EXPECT_EQ(strings.at(game::MakeSceneAchievementKey("firnhorn", "stars_catched_", pass.name_)), "1") << pass.name_;

    // The player closes the popup; the banner names the new mountain while it blinks.
    history().PushEmpty(EEvent::PopupClosed, now());
    Frames(5);
    EXPECT_EQ(All(EEvent::PopupOpened).size(), 1u);
    float const t = now();
    float const bright = t + std::fmod(2.5f * std::numbers::pi_v<float> - std::fmod(t, 2.0f * std::numbers::pi_v<float>),
                                       2.0f * std::numbers::pi_v<float>);
    auto const banner = Banner(bright);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text, game::SceneUnlockHandler::BannerText(next.displayname_u32_));
    EXPECT_FALSE(Banner(bright + std::numbers::pi_v<float>));  // the dark half of the blink
}

// The player wins gold in the start mountain's gate race and catches no ski pass: the medals count
// as ski passes earned there, so the next mountain opens all the same.
TEST_F(UnlockSession, AGoldMedalOnTheStartMountainCountsTowardTheNextMountain) {
    game::SceneHeader next;
    ASSERT_NO_FATAL_FAILURE(StartOnFirnhorn(next));
    auto const& challenges = data().scene_info_->challenges_;
    auto const gates = std::find_if(challenges.begin(), challenges.end(), [](game::ChallengeInfo const& c) {
        return c.kind_ == 1 && c.is_trial_ == 0 && c.thresholds_.size() >= 3;
    });
    ASSERT_NE(gates, challenges.end());
    // The next mountain asks for as many as the start mountain holds ski passes: three medals do.
    ASSERT_LE(data().scene_info_->skipasses_.size(), 3u);

    std::vector<std::pair<std::size_t, float>> results;
    AddHandler(RecordingChallengeResults(results), "challengerecorder");
    Roam();

    // Faster than the last threshold: gold.
    results.emplace_back(static_cast<std::size_t>(gates - challenges.begin()), gates->thresholds_[2] - 1.0f);
    Frames(3);
    ExpectTheNextMountainAnnounced();
}

}  // namespace
