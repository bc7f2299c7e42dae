#include "game_src/game_event.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "game_src/event_history.h"

namespace {

TEST(GameEvent, RaisingAPopupAndReadingItBack) {
    game::EventHistory history;
    history.AdvanceFrame(1.0f);  // the start-up restart request no longer waits
    game::GameEvent e;
    game::MakeEventPopup(e, 1, 3, "Ski pass!", 4.0f);
    history.PushEvent(std::move(e));
    history.AdvanceFrame(5.0f);

    game::GameEvent const* popup = history.Newest(17);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->time, 4.0f);
    EXPECT_EQ(popup->position, game::kNoEventPosition);
    auto const& payload = popup->payload.Get<14>();
    EXPECT_EQ(payload.flags, 1);
    EXPECT_EQ(payload.kind, 3);
    EXPECT_EQ(payload.text, "Ski pass!");
}

// Each builder writes its type, its payload alternative and a position only where it takes one.
TEST(GameEvent, BuildersWriteTypeAlternativeAndPosition) {
    math::Vec3<float> const p{1, 2, 3};
    game::EventHistory const history;
    struct case_t {
        char const* name;
        std::function<void(game::GameEvent&)> build;
        std::uint16_t type;
        std::size_t alternative;
        math::Vec3<float> position;
    };
    case_t const cases[] = {
        {"70", [&](auto& e) { game::MakeEvent70(e, p, {}, 1, 2, 3, 4, 1, 5.0f, 6.0f); }, 70, 52, p},
        {"71", [&](auto& e) { game::MakeEvent71(e, p, {}, 1, 2, 3, 5.0f); }, 71, 53, p},
        {"load scene", [&](auto& e) { game::MakeEventLoadScene(e, 0, 1, std::nullopt, 5.0f); }, 7, 4,
         game::kNoEventPosition},
        {"menu closed", [&](auto& e) { game::MakeEventMenuClosed(e, history, 5.0f); }, 10, 3,
         game::kNoEventPosition},
        {"popup", [&](auto& e) { game::MakeEventPopup(e, 0, 1, "x", 5.0f); }, 17, 14, game::kNoEventPosition},
        {"lift ride", [&](auto& e) { game::MakeEventLiftRide(e, 7, 8, 5.0f, {}); }, 134, 23,
         game::kNoEventPosition},
        {"42 value", [&](auto& e) { game::MakeEvent42WithValue(e, 1, 2, 5.0f, 0.5f); }, 42, 17,
         game::kNoEventPosition},
        {"42", [&](auto& e) { game::MakeEvent42(e, 1, 5.0f); }, 42, 17, game::kNoEventPosition},
        {"challenge started", [&](auto& e) { game::MakeEventChallengeStarted(e, 1, 2, 3, 4, 5.0f, p, {}); },
         46, 11, p},
        {"challenge ended", [&](auto& e) { game::MakeEventChallengeEnded(e, 1, 2, 3, 4, 5.0f, p); }, 50, 12,
         p},
        {"23", [&](auto& e) { game::MakeEvent23(e, "sel", 1, 2, 5.0f); }, 23, 44, game::kNoEventPosition},
        {"warp", [&](auto& e) { game::MakeEventWarp(e, std::nullopt, 0, 5.0f, 1, 2, 0, 1); }, 15, 6,
         game::kNoEventPosition},
        {"45", [&](auto& e) { game::MakeEvent45(e, 1, 2, 3, 4, 5.0f, p); }, 45, 10, p},
        {"69",
         [&](auto& e) {
             game::MakeEvent69(e, 1, 2, 3, 5.0f, {1, 2, 3, 4, 5, 6});
         },
         69, 55, p},
        {"66", [&](auto& e) { game::MakeEvent66(e, 1, 2, 3, 5.0f, p, {}); }, 66, 56, p},
        {"67", [&](auto& e) { game::MakeEvent67(e, 1, 2, 3, 4, 5.0f, p); }, 67, 57, p},
    };
    for (auto const& c : cases) {
        game::GameEvent e;
        e.position = {9, 9, 9};
        c.build(e);
        EXPECT_EQ(e.type, c.type) << c.name;
        EXPECT_EQ(e.payload.index(), c.alternative) << c.name;
        EXPECT_EQ(e.position, c.position) << c.name;
        EXPECT_EQ(e.time, 5.0f) << c.name;
    }
}

TEST(GameEvent, ABuilderReplacesATextPayload) {
    game::GameEvent e;
    game::MakeEvent23(e, std::string(200, 'x'), 1, 2, 1.0f);
    game::MakeEventLoadScene(e, 3, 1, std::nullopt, 2.0f);
    EXPECT_EQ(e.payload.index(), 4u);
    EXPECT_EQ(e.payload.Get<4>().scene_index, 3u);
}

TEST(GameEvent, MenuClosedCarriesTheTimeOfTheNewestMenuOpening) {
    game::EventHistory history;
    history.AdvanceFrame(0.5f);
    game::GameEvent closed;
    game::MakeEventMenuClosed(closed, history, 1.0f);
    EXPECT_EQ(closed.payload.Get<3>().menu_opened_time, 0.0f);

    history.PushEmpty(9, 2.5f);
    history.AdvanceFrame(3.0f);
    game::MakeEventMenuClosed(closed, history, 4.0f);
    EXPECT_EQ(closed.payload.Get<3>().menu_opened_time, 2.5f);
}

TEST(GameEvent, ReadingTheWrongAlternativeThrows) {
    game::GameEvent e;
    game::MakeEventPopup(e, 0, 1, "x", 1.0f);
    EXPECT_THROW(e.payload.GetAlt23(), std::bad_variant_access);
    EXPECT_EQ(e.payload.GetIf<23>(), nullptr);
    EXPECT_NO_THROW(e.payload.GetAlt14());
}

}  // namespace
