// Ski passes in the world update: a pass within 6 m of the rider is taken once, announced with one
// modal popup and recorded for the mountain; an owned pass only shows a notice (not right after a
// warp); a taken pass flies to the rider; lift rides, crashes, challenges and rooms hold passes back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/game_update.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/session_fixture.h"
#include "game_src/update_context.h"
#include "game_src/world/various_data.h"
#include "game_src/world/world_families.h"
#include "math_src/bounds.h"

namespace {

using game::EEvent;
using game::ns_entitydata::Various_Star0_Data;
using V3 = math::Vec3<float>;

constexpr V3 kPass{100.0f, 200.0f, 50.0f};

class SkiPasses {
public:
    SkiPasses() {
        s_.immortal().current_scene_ = std::make_unique<game::SceneHeader>("firnhorn");
        s_.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
        id_ = tree().AddBody(game::EGameItemSub::Various_Star0,
                             math::box_from_min_max(kPass - V3{1, 1, 1}, kPass + V3{1, 1, 1}));
        auto data = std::make_unique<Various_Star0_Data>();
        data->name = "Summit Pass";
        data->label = "Summit";
        data->position = kPass;
        tree().entity(id_).data_ = std::move(data);
    }

    game::EntityTree& tree() { return *s_.immortal().entity_tree_; }
    game::SavedGameHolder& saved() { return s_.context().saved_game_; }
    Various_Star0_Data& pass() { return dynamic_cast<Various_Star0_Data&>(*tree().entity(id_).data_); }
    game::Entity const& entity() { return tree().entity(id_); }
    void PlaceRider(V3 at) { s_.immortal().players_[0].center_ = at; }
    bool Recorded() {
        return saved().Strings().contains(
            game::MakeSceneAchievementKey("firnhorn", "stars_catched_", "Summit Pass"));
    }
    void Own() {
        game::immortal_data_t const& d = s_.immortal();
        saved().InsertCollectedEntity(*d.current_scene_, *d.scene_info_, "Summit Pass");
    }

    // One update of the pass: the events it raised.
    std::vector<game::GameEvent> Update(float time, float step = test::SessionFixture::kStep) {
        auto frame = s_.Frame(time, step);
        return s_.Raised([&] { game::UpdateSkiPassPickup(tree().entity(id_), frame->info, frame->mutator); });
    }

    test::SessionFixture s_;
    std::uint32_t id_ = 0;
};

TEST(SkiPassPickup, APassNearerThanSixMetresIsTakenAnnouncedAndRecorded) {
    struct Case {
        char const* name;
        V3 offset;  // the rider's centre from the pass's
        bool taken;
    };
    std::vector<Case> const cases = {
        {"5.9 m east", {5.9f, 0, 0}, true},
        {"6.0 m east", {6.0f, 0, 0}, false},
        {"5.9 m below", {0, 0, -5.9f}, true},
        {"6.0 m south", {0, -6.0f, 0}, false},
    };
    for (Case const& c : cases) {
        SkiPasses p;
        p.PlaceRider(kPass + c.offset);
        auto const raised = p.Update(4.0f);
        EXPECT_EQ(p.Recorded(), c.taken) << c.name;
        EXPECT_EQ(p.pass().collect_time, c.taken ? std::optional<float>(4.0f) : std::nullopt) << c.name;
        if (!c.taken) {
            EXPECT_TRUE(raised.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(raised.size(), 2u) << c.name;
        auto const* collected = raised[0].PayloadIf<EEvent::SkiPassCollected>();
        ASSERT_NE(collected, nullptr) << c.name;
        EXPECT_EQ(collected->text, "Summit");
        EXPECT_EQ(raised[0].position, kPass + c.offset);
        auto const* popup = raised[1].PayloadIf<EEvent::PopupOpened>();
        ASSERT_NE(popup, nullptr) << c.name;
        EXPECT_EQ(popup->flags, 1);
        EXPECT_EQ(popup->kind, 3);
        EXPECT_EQ(popup->text, "");
        EXPECT_FLOAT_EQ(raised[1].time, 4.0f);
    }
}

// The pick-up opens one modal popup, which stops the world until it closes; the taken pass then
// closes in on the rider by the step's fraction of the gap, its box a 2 m cube around it, and is
// never announced again.
TEST(SkiPassPickup, ATakenPassRaisesOnePopupAndFliesToTheRider) {
    SkiPasses p;
    p.PlaceRider(kPass + V3{3, 0, 0});
    ASSERT_EQ(p.Update(1.0f).size(), 2u);
    (void)p.s_.Frame(1.1f);
    EXPECT_TRUE(game::WorldEntitiesFrozen(p.s_.history()));

    p.s_.history().PushEmpty(EEvent::PopupClosed, 2.0f);
    V3 const rider = kPass + V3{20, -8, 4};
    p.PlaceRider(rider);
    EXPECT_TRUE(p.Update(2.0f, 0.25f).empty());
    V3 const flown = kPass + (rider - kPass) * 0.25f;
    EXPECT_EQ(p.pass().position, flown);
    EXPECT_EQ(p.entity().box_.min, (flown - V3{1, 1, 1}));
    EXPECT_EQ(p.entity().box_.max, (flown + V3{1, 1, 1}));
    EXPECT_TRUE(p.Update(2.25f, 0.25f).empty());
    EXPECT_EQ(p.pass().collect_time, 1.0f);
}

TEST(SkiPassPickup, AnOwnedPassShowsANoticeUnlessAWarpJustHappened) {
    struct Case {
        char const* name;
        std::optional<float> warp;  // game seconds; the pass is reached at 12 s
        bool notice;
    };
    std::vector<Case> const cases = {
        {"no warp", std::nullopt, true},
        {"a warp 0.5 s before", 11.5f, false},
        {"a warp 2 s before", 10.0f, true},
    };
    for (Case const& c : cases) {
        SkiPasses p;
        p.Own();
        std::uint32_t const changes = p.saved().ImportantChanges();
        if (c.warp) {
            (void)p.s_.Frame(1.0f);  // nothing waits before the warp, which keeps its time
            game::GameEvent warp;
            game::MakeEventWarp(warp, std::nullopt, 0, *c.warp, kPass.x, kPass.y, 0.0f, 1.0f);
            p.s_.history().PushEvent(std::move(warp));
        }
        p.PlaceRider(kPass);
        EXPECT_TRUE(p.Update(12.0f).empty()) << c.name;
        EXPECT_EQ(p.pass().collect_time, 12.0f) << c.name;  // taken all the same: it flies to the rider
        EXPECT_EQ(p.saved().ImportantChanges(), changes) << c.name;
        auto const& texts = p.s_.state().simple_renderers_;
        ASSERT_EQ(texts.size(), c.notice ? 1u : 0u) << c.name;
        if (c.notice) {
            ASSERT_TRUE(texts[0].text_);
            EXPECT_EQ(texts[0].text_->text, U"Ski Pass Already Collected");
            EXPECT_FLOAT_EQ(texts[0].text_->duration, 3.0f);
        }
    }
}

// A lift ride or a crash holds every pass still; a challenge or a room only keeps the rider from
// taking one, and a pass taken before flies on.
TEST(SkiPassPickup, RidesCrashesChallengesAndRoomsHoldPassesBack) {
    struct Case {
        char const* name;
        std::function<void(SkiPasses&)> begin;  // at 1 s
        bool taken_flies;
    };
    std::vector<Case> const cases = {
        {"lift ride",
         [](SkiPasses& p) {
             game::GameEvent e;
             game::MakeEventLiftRide(e, 0, 0, 1.0f, {});
             p.s_.history().PushEvent(std::move(e));
         },
         false},
        {"crash", [](SkiPasses& p) { p.s_.history().PushEmpty(EEvent::Crash, 1.0f); }, false},
        {"challenge",
         [](SkiPasses& p) {
             game::GameEvent e;
             game::MakeEventChallengeStarted(e, 0, 0, 1, 0, 1.0f, {}, {});
             p.s_.history().PushEvent(std::move(e));
         },
         true},
        {"room",
         [](SkiPasses& p) { p.s_.state().multiplayer_ = std::make_unique<game::MultiplayerSession>(); },
         true},
    };
    for (Case const& c : cases) {
        SkiPasses p;
        c.begin(p);
        p.PlaceRider(kPass);
        EXPECT_TRUE(p.Update(2.0f).empty()) << c.name;
        EXPECT_FALSE(p.pass().collect_time) << c.name;
        EXPECT_FALSE(p.Recorded()) << c.name;

        p.pass().collect_time = 0.5f;
        p.PlaceRider(kPass + V3{10, 0, 0});
        (void)p.Update(3.0f, 0.5f);
        EXPECT_EQ(p.pass().position, (c.taken_flies ? kPass + V3{5, 0, 0} : kPass)) << c.name;
    }
}

}  // namespace
