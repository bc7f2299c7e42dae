/*
 * Tests the answers a session gives about menus, songs, sport, scenes, tutorials and meshes.
 * Queries that need only events run on a bare event history: an event is pushed, the history is
 * advanced, and the query follows. The others use a fixture, change preferences, saved game or
 * scene data, and then build a new frame to read the result. Many cases also pin the fallback
 * returned when nothing is stored or the stored value is unusable.
 */
#include "game_src/session/session_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "game_src/renderers/mesh_table.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_header.h"
#include "session_fixture.h"

namespace {

using game::SessionInfo;

// Files one page event and advances the history to the same time, so successive calls land in
// separate frames and the last call is the newest page.
void PushPage(game::EventHistory& history, std::uint8_t page, float time) {
    game::GameEvent e;
    game::FillEvent<game::EEvent::MenuPage>(e, time, game::kNoEventPosition,
                                            game::ns_events::menu_page_t{.page = page});
    history.PushEvent(std::move(e));
    history.AdvanceFrame(time);
}

TEST(SessionInfo, AnUpdateSeesItsTimeEventsAndSession) {
    test::SessionFixture session;
    // The event is stamped 1.0 and the frame runs at 2.0, yet it counts as this frame's event
    // because that advance is the first one after the push.
    session.history().PushEmpty(game::EEvent::MenuOpened, 1.0f);
    auto const frame = session.Frame(2.0f, 0.02f);
    SessionInfo const& info = frame->info;
    EXPECT_EQ(info.time_, 2.0f);
    EXPECT_EQ(info.step_, 0.02f);
    EXPECT_TRUE(info.frame_events_.Contains(game::EEvent::MenuOpened));
    EXPECT_TRUE(SessionInfo::IsMenuOpen(info.event_history_));
    // Comparing addresses proves that the info refers to the session's own state and not to a copy
    // of it.
    EXPECT_EQ(&info.GetSessionState(), &session.state());
    EXPECT_EQ(info.scene_data_, nullptr);  // no scene installed
    EXPECT_TRUE(info.GetAllSceneHeaders().empty());
    EXPECT_TRUE(info.valid_);
}

// The frame's scene proxy, the entity index and the second group of references.
TEST(SessionInfo, AnUpdateSeesTheSceneThroughItsProxy) {
    test::SessionFixture session;
    {
        // This scope ends the first frame before a scene is installed, so the later checks can
        // only pass through a newly built frame.
        auto const frame = session.Frame(1.0f);
        EXPECT_EQ(frame->info.scene_proxy_.editor_scene_, nullptr);  // no scene yet
        EXPECT_EQ(&frame->info.entity_tree_, session.immortal().entity_tree_.get());
        // The members ending in _b_ must name the same objects as their plain counterparts, hence
        // the address checks.
        EXPECT_EQ(&frame->info.event_history_b_, &session.history());
        EXPECT_EQ(&frame->info.session_state_b_, &session.state());
    }
    session.immortal().editor_scene_ = std::make_unique<game::EditorScene>();
    session.immortal().scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
    auto const frame = session.Frame(2.0f);
    game::SceneProxy const& proxy = frame->info.scene_proxy_;
    EXPECT_EQ(proxy.editor_scene_, session.immortal().editor_scene_.get());
    EXPECT_EQ(proxy.scene_info_, session.immortal().scene_info_.get());
    EXPECT_EQ(frame->info.scene_info_b_, session.immortal().scene_info_.get());
    // No size was set on either scene object, so 10 by 10 is what the proxy reports for
    // default-built ones.
    EXPECT_EQ(proxy.world_max_, (math::Vec2<float>{10, 10}));
}

TEST(SessionInfo, MenuFadeFollowsTheNewestMenuEvent) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    // With no menu event yet the fade is already 1 although the menu does not count as open, so a
    // fade of 1 alone does not mean an open menu.
    EXPECT_EQ(SessionInfo::MenuFade(history, 1.0f), 1.0f);
    EXPECT_FALSE(SessionInfo::IsMenuOpen(history));

    history.PushEmpty(game::EEvent::MenuOpened, 1.0f);
    history.AdvanceFrame(1.0f);
    // The values fit a ramp of 0.2 s: 0.1 s after opening gives 0.1 / 0.2 = 0.5, and at 0.3 s the
    // fade is held at 1. The midpoint needs a tolerance because 1.1f - 1.0f is not exact in float,
    // while the held ends compare exactly.
    EXPECT_NEAR(SessionInfo::MenuFade(history, 1.1f), 0.5f, 1e-5f);
    EXPECT_EQ(SessionInfo::MenuFade(history, 1.3f), 1.0f);

    history.PushEmpty(game::EEvent::MenuClosed, 2.0f);
    history.AdvanceFrame(2.0f);
    // Closing runs the same ramp downwards: half gone after 0.1 s, and held at 0 rather than going
    // negative after 0.5 s.
    EXPECT_NEAR(SessionInfo::MenuFade(history, 2.1f), 0.5f, 1e-5f);
    EXPECT_EQ(SessionInfo::MenuFade(history, 2.5f), 0.0f);
}

TEST(SessionInfo, MenuPages) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    // 9 is the answer for both pages as long as no page event has arrived.
    EXPECT_EQ(SessionInfo::CurrentMenuPage(history), 9);
    EXPECT_EQ(SessionInfo::PreviousMenuPage(history), 9);
    // The pages arrive as 7, 7, 2, so the current page is 2 and the one before it is 7.
    PushPage(history, 7, 1.0f);
    PushPage(history, 7, 2.0f);
    PushPage(history, 2, 3.0f);
    EXPECT_EQ(SessionInfo::CurrentMenuPage(history), 2);
    EXPECT_EQ(SessionInfo::PreviousMenuPage(history), 7);
}

TEST(SessionInfo, MinimapSceneValueAndFlag) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    // The second argument is the fallback: 4 comes back while no event exists, and the event's
    // index 3 replaces it further down.
    EXPECT_EQ(SessionInfo::CurrentMinimapScene(history, 4), 4u);
    EXPECT_FALSE(SessionInfo::MinimapSceneAfterChallenge(history));
    game::GameEvent e;
    game::FillEvent<game::EEvent::MinimapScene>(
        e, 1.0f, game::kNoEventPosition, game::ns_events::minimap_scene_t{.scene_index = 3, .flag = 1});
    history.PushEvent(std::move(e));
    history.AdvanceFrame(1.0f);
    EXPECT_EQ(SessionInfo::CurrentMinimapScene(history, 4), 3u);
    EXPECT_TRUE(SessionInfo::MinimapSceneAfterChallenge(history));
}

TEST(SessionInfo, SongNamesOutsideTheKnownListPlayTheMenuSong) {
    struct case_t {
        char const* text;
        std::string_view song;
    };
    case_t const cases[] = {
        {"song_lift", "song_lift"}, {"song_meanwhile", "song_meanwhile"}, {"song_nope", "song_menu"}};
    // Each case gets its own history, so a song chosen in an earlier case cannot answer for a
    // later one.
    for (auto const& c : cases) {
        game::EventHistory history;
        game::GameEvent e;
        e.type = game::EEvent::SongChosen;
        e.time = 1.0f;
        e.payload.value.emplace<game::ns_events::menu_text_t>(game::ns_events::menu_text_t{.text = c.text});
        history.PushEvent(std::move(e));
        history.AdvanceFrame(1.0f);
        EXPECT_EQ(SessionInfo::CurrentSongName(history), c.song) << c.text;
    }
    // The song's name is read from whichever text alternative its producer filled; a payload without a
    // text plays the menu song.
    std::vector<game::ns_events::payload_variant_t> const payloads = {
        game::ns_events::text_bytes_t{.text = "song_lift"},
        game::ns_events::popup_t{.text = "song_lift"},
        game::ns_events::minimap_selection_t{.text = "song_lift"},
        game::ns_events::haptic_t{},
    };
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        game::EventHistory history;
        game::GameEvent e;
        e.type = game::EEvent::SongChosen;
        e.time = 1.0f;
        e.payload.value = payloads[i];
        history.PushEvent(std::move(e));
        history.AdvanceFrame(1.0f);
        // Only the last payload, haptic_t, carries no text and expects the menu song; indices 0 to
        // 2 expect the given one. A new payload with a text must therefore be added before the
        // last entry.
        EXPECT_EQ(SessionInfo::CurrentSongName(history), i + 1 < payloads.size() ? "song_lift" : "song_menu")
            << "payload " << i;
    }
    // A history that was never advanced and holds no events also has to give the menu song.
    EXPECT_EQ(SessionInfo::CurrentSongName(game::EventHistory()), "song_menu");
    EXPECT_EQ(game::KnownSongNames().size(), 21u);
}

TEST(SessionInfo, PlayerSportReadsOutOfRangeValuesAsSkis) {
    test::SessionFixture session;
    struct case_t {
        char const* stored;
        std::uint8_t sport;
    };
    // Values outside the accepted range, such as 0 and 5, and text that is no number give 1. "259"
    // gives 3 because the value is cut to one byte before the range check: 259 - 256 = 3.
    case_t const cases[] = {{"0", 1}, {"1", 1}, {"3", 3}, {"4", 4}, {"5", 1}, {"259", 3}, {"x", 1}};
    for (auto const& c : cases) {
        session.context().preferences_.SetString("player_sport", c.stored);
        // The frame is a temporary that dies with this statement, and a new one is built for each
        // stored value.
        EXPECT_EQ(session.Frame(1.0f)->info.GetPlayerSport(), c.sport) << c.stored;
    }
}

TEST(SessionInfo, SportIsSelectedByChoiceBackpackOrASecondSession) {
    test::SessionFixture session;
    auto& prefs = session.context().preferences_;
    // This flag stays "0" throughout the test, so each true result below comes from another
    // condition.
    prefs.SetString("is_sport_selected", "0");
    prefs.SetString("num_session_starts", "1");
    EXPECT_FALSE(session.Frame(1.0f)->info.IsSportSelected());
    prefs.SetString("num_session_starts", "2");
    EXPECT_TRUE(session.Frame(2.0f)->info.IsSportSelected());
    // The start count goes back to 0, so that the backpack item alone has to make the answer true.
    prefs.SetString("num_session_starts", "0");
    session.context().saved_game_.Strings()["inventory_item.backpack"] = "1";
    EXPECT_TRUE(session.Frame(3.0f)->info.IsSportSelected());
}

TEST(SessionInfo, SceneIndexAndAchievementsOfTheCurrentScene) {
    test::SessionFixture session;
    // Index 0 is also the answer when no scene is set, so it cannot be told apart from the first
    // scene by this call.
    EXPECT_EQ(session.Frame(1.0f)->info.CurrentSceneIndex(), 0u);
    EXPECT_EQ(session.Frame(1.5f)->info.CurrentSceneAchievementsEntry().num_times_loaded_, 0u);  // no scene

    auto& d = session.immortal();
    if (!d.scene_info_)
        d.scene_info_ = std::make_unique<game::ns_scene::SceneInfo>();
    d.scene_headers_.emplace(
        {game::SceneHeader("Alpha"), game::SceneHeader("Beta"), game::SceneHeader("Gamma")});
    // The lower-case name matches the header made from "Gamma", and its position in the list gives
    // index 2.
    session.context().immortal_.SetCurrentScene("gamma");
    auto const frame = session.Frame(2.0f);
    EXPECT_EQ(frame->info.CurrentSceneIndex(), 2u);
    EXPECT_EQ(frame->info.CurrentSceneAchievementsEntry().num_times_loaded_, 0u);  // nothing saved

    // An imported saved game replaces the record on its next read.
    game::saved_game_data_t imported;
    // The saved key contains the scene name in lower case, for example
    // scene_achievements.gamma.num_times_loaded_, and the count is stored as text.
    for (auto const* name : {"alpha", "gamma"})
        imported.strings[std::string("scene_achievements.") + name + ".num_times_loaded_"] = "5";
    session.context().saved_game_.Install(std::move(imported));
    EXPECT_EQ(session.Frame(3.0f)->info.CurrentSceneAchievementsEntry().num_times_loaded_, 5u);

    session.context().immortal_.SetCurrentScene("Beta");  // a display name finds its header too
    EXPECT_EQ(session.Frame(4.0f)->info.CurrentSceneIndex(), 1u);
    session.context().immortal_.SetCurrentScene("elsewhere");
    // An unknown name clears the index instead of leaving Beta's 1 in place; the query below then
    // falls back to 0.
    EXPECT_FALSE(d.current_scene_index_.has_value());
    EXPECT_EQ(session.Frame(5.0f)->info.CurrentSceneIndex(), 0u);
}

TEST(SessionInfo, PendingTutorialControls) {
    test::SessionFixture session;
    auto& prefs = session.context().preferences_;
    // Every control is set explicitly, so the expected list does not depend on default
    // preferences.
    for (auto const& [id, key] : game::TutorialControlTable())
        prefs.SetString(key, "0");
    // Every instruction not yet done is pending, in the table's order.
    std::vector<std::uint8_t> table_order;
    for (auto const& [id, key] : game::TutorialControlTable())
        table_order.push_back(static_cast<std::uint8_t>(id));
    // Plain auto copies the member, since the temporary frame is destroyed at the end of this
    // statement and a reference into it would dangle.
    auto const all = session.Frame(1.0f)->info.pending_tutorial_controls_;
    EXPECT_EQ(std::vector<std::uint8_t>(all.begin(), all.end()), table_order);
    EXPECT_EQ(game::TutorialControlTable()[0].second, "ctrl_tutorial_stake_2");
    // With every second one done, the others.
    std::vector<std::uint8_t> every_other;
    for (std::size_t i = 0; i < game::TutorialControlTable().size(); ++i) {
        // Even positions are marked done and odd ones stay open, so entries 1, 3, 5 and so on must
        // remain, still in table order.
        prefs.SetString(game::TutorialControlTable()[i].second, i % 2 == 0 ? "1" : "0");
        if (i % 2 == 1)
            every_other.push_back(table_order[i]);
    }
    auto const some = session.Frame(1.5f)->info.pending_tutorial_controls_;
    EXPECT_EQ(std::vector<std::uint8_t>(some.begin(), some.end()), every_other);

    for (auto const& [id, key] : game::TutorialControlTable())
        prefs.SetString(key, "1");
    EXPECT_TRUE(session.Frame(2.0f)->info.pending_tutorial_controls_.empty());
    EXPECT_EQ(game::TutorialControlName(16), "Ctrl_Tutorial_Reverse_Turn_2");
    // An id without a name gives an empty string rather than an error.
    EXPECT_EQ(game::TutorialControlName(17), "");
}

TEST(SessionInfo, PickNearerTargetFocusesTheSecondBodyWithinFourMetres) {
    game::PlayerState first;
    first.center_ = {10, 10, 0};
    game::PlayerState second;
    second.center_ = {13, 10, 0};
    // The pair holds the focus first and the centre second. The bodies are 13 - 10 = 3 m apart, so
    // the focus moves to the second body while the centre stays with the first.
    auto const [near_focus, near_centre] = SessionInfo::PickNearerTarget(first, second);
    EXPECT_EQ(near_focus, second.center_);
    EXPECT_EQ(near_centre, first.center_);
    second.center_ = {14, 10, 0};  // exactly 4 m: too far
    // The limit is strict: at 14 - 10 = 4 m the focus falls back to the first body.
    EXPECT_EQ(SessionInfo::PickNearerTarget(first, second).first, first.center_);
}

// The search ends at the end of the mesh table instead of running past it.
TEST(SessionInfo, MeshPartSearchStopsAtTheEndOfTheTable) {
    test::SessionFixture session;
    auto& table = session.globals().mesh_table_;
    table.names_ = {"a", "b"};
    table.records_.resize(2);
    // The same part name appears in both records with a different index_start_, which reveals the
    // record a search found: 0 for the first, 9 for the second.
    table.records_[0].parts_ = {{.name_ = "House_Barnyard0", .index_start_ = 0, .index_count_ = 6}};
    table.records_[1].parts_ = {{.name_ = "Tree_Gran_Tall0", .index_start_ = 6, .index_count_ = 3},
                                {.name_ = "House_Barnyard0", .index_start_ = 9, .index_count_ = 3}};
    auto const frame = session.Frame(1.0f);
    SessionInfo const& info = frame->info;

    // ASSERT ends the test on null, which protects the dereference on the next line.
    ASSERT_NE(info.FindMeshPart(0, "House_Barnyard0"), nullptr);
    EXPECT_EQ(info.FindMeshPart(0, "House_Barnyard0")->index_start_, 0u);
    // Passing 1 skips the match in record 0 and finds the one in record 1.
    EXPECT_EQ(info.FindMeshPart(1, "House_Barnyard0")->index_start_, 9u);
    EXPECT_EQ(info.FindMeshPart(0, "No_Such_Part"), nullptr);
    // 5 lies beyond the two records and must give null, not a read outside the table.
    EXPECT_EQ(info.FindMeshPart(5, "House_Barnyard0"), nullptr);

    auto const tree = game::FindEntityTypeByName("Tree_Gran_Tall0");
    ASSERT_TRUE(tree);
    ASSERT_NE(info.FindSubTypeMesh(game::to_index(*tree)), nullptr);
    // The tree part sits in the second record, so a start of 6 shows that the lookup goes on past
    // the first one.
    EXPECT_EQ(info.FindSubTypeMesh(game::to_index(*tree))->index_start_, 6u);
    // A sub type with no matching part in this table gives null, as does the number 100000 below,
    // so callers have to test the result before using it.
    EXPECT_EQ(info.FindSubTypeMesh(to_index(game::EGameItemSub::Train_Car0)), nullptr);
    EXPECT_EQ(info.FindSubTypeMesh(100000), nullptr);
}

}  // namespace
