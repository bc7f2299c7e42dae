#include "game_src/general_handlers/multiplayer_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/handler_fixture.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"

namespace {

// The name the other players are sent loses its trailing blanks, falls back to "unknown" and, unless
// bare, ends in one blank; the local name is kept as given.
TEST(MultiplayerHandler, TheBroadcastNameIsTheTrimmedLocalName) {
    struct case_t {
        char const* name;
        bool bare;
        char const* broadcast;
    };
    case_t const cases[] = {
        {"Ana", false, "Ana "},
        {"Ana  ", false, "Ana "},
        {"Ana  ", true, "Ana"},
        {" Ana Lee ", true, " Ana Lee"},
        {"   ", false, "unknown "},
        {"", true, "unknown"},
    };
    game::Handler_Multiplayer handler;
    for (case_t const& c : cases) {
        handler.set_local_player_name(c.name, c.bare);
        EXPECT_EQ(handler.local_player_name(), c.name) << '"' << c.name << '"';
        EXPECT_EQ(handler.broadcast_name(), c.broadcast) << '"' << c.name << '"';
    }
}

TEST(MultiplayerHandler, TheDefaultNameNamesTheDeviceShapeAndTheUid) {
    struct case_t {
        int width, height;
        std::uint32_t uid;
        char const* name;
    };
    case_t const cases[] = {
        {1024, 768, 20000, "iPad54"},     // ratio 1.33
        {2532, 1170, 20000, "iPhone54"},  // ratio 2.16
        {1550, 1000, 9973, "iPhone0"},    // 1.55 is a phone
        {1549, 1000, 9972, "iPad9972"},
        {0, 0, 7, "iPad7"},  // zero dimensions count as 1
        {1280, 0, 7, "iPhone7"},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(game::DefaultPlayerName(c.width, c.height, c.uid), c.name) << c.width << "x" << c.height;
}

TEST(MultiplayerHandler, FramesGoOutEveryUpdateInCompanyAndNamesOnTheirOwnBeat) {
    std::vector<std::uint64_t> alone;
    std::vector<std::uint64_t> names;
    for (std::uint64_t frame = 0; frame < 700; ++frame) {
        if (game::SendPlayerFrameNow(1, frame))
            alone.push_back(frame);
        if (game::SendUsernameNow(frame))
            names.push_back(frame);
        EXPECT_TRUE(game::SendPlayerFrameNow(2, frame));
    }
    EXPECT_EQ(alone, (std::vector<std::uint64_t>{16, 336, 656}));
    EXPECT_EQ(names, (std::vector<std::uint64_t>{27, 219, 411, 603}));
}

TEST(MultiplayerHandler, TheStatusWaitsForPlayersOnlyWhileAloneAndIdle) {
    struct case_t {
        char const* what;
        std::vector<game::client_uid_t> others;
        bool busy;  // the local player reports a challenge of its own
        bool popup;
        bool shared;  // a shared challenge runs
        bool member;  // the local player is one of its members
        bool waiting;
    };
    case_t const cases[] = {
        {"alone", {}, false, false, false, false, true},
        {"alone with a popup", {}, false, true, false, false, false},
        {"in company", {8}, false, false, false, false, false},
        {"alone in a challenge", {}, true, false, false, false, false},
        {"alone, a shared challenge of others", {}, false, false, true, false, true},
        {"alone in a shared challenge", {}, false, false, true, true, false},
    };
    for (case_t const& c : cases) {
        game::SceneParticipants p;
        p.local_id_ = 3;
        p.insert_client(3);
        for (game::client_uid_t id : c.others)
            p.insert_client(id);
        if (c.busy)
            p.client_challenges_[3] = 12;
        if (c.shared) {
            p.active_challenge_ = 40;
            p.challenges_[40].members = {{.uid = c.member ? 3u : 99u}};
        }
        EXPECT_EQ(game::MultiplayerStatus(p, c.popup, false).key == "Waiting for players...", c.waiting) << c.what;
    }
}

// In company the line follows the challenges: who is still busy with one of their own, and in a
// shared one the local player's place in it. Players 3 (local), 8, 9 and 10, named by their uids.
TEST(MultiplayerHandler, TheStatusTellsWhoTheChallengeWaitsFor) {
    using State = game::member_t::State;
    struct member_t {
        game::client_uid_t uid;
        State state;
    };
    struct case_t {
        char const* what;
        std::vector<game::client_uid_t> busy;  // report a challenge of their own (no shared one runs)
        std::vector<member_t> members;         // of the shared challenge, in order of joining
        bool countdown;
        char const* key;
        std::vector<std::u32string> args;
    };
    constexpr State R = State::Running, F = State::Finished, Q = State::Quit;
    case_t const cases[] = {
        {"nobody busy", {}, {}, false, "", {}},
        {"one busy", {9}, {}, false, "Waiting for {} to finish unknown challenge...", {U"p9"}},
        {"the local player busy", {3}, {}, false, "Waiting for {} to finish unknown challenge...", {U"p3"}},
        {"two busy", {3, 10}, {}, false, "Waiting for {} participants to finish their unknown challenge...", {U"2"}},
        {"starting alone", {}, {{3, R}}, true, "Starting challenge by yourself", {}},
        {"starting with another", {}, {{3, R}, {8, R}}, true, "", {}},
        {"alone in it", {}, {{3, R}}, false, "In challenge by yourself", {}},
        {"riding with another", {}, {{3, R}, {8, R}}, false, "", {}},
        {"the last one", {}, {{8, F}, {3, R}, {9, Q}}, false, "You are the last one in the challenge", {}},
        {"one ended, one still riding", {}, {{8, F}, {3, R}, {9, R}}, false, "", {}},
        {"done, one rides", {}, {{3, F}, {9, R}}, false, "Waiting for {} to finish challenge...", {U"p9"}},
        {"quit, two ride", {}, {{10, R}, {3, Q}, {8, R}}, false, "Waiting for {} and {} to finish challenge...",
         {U"p10", U"p8"}},
        {"done, three ride", {}, {{8, R}, {3, F}, {9, R}, {10, R}}, false,
         "Waiting for {} contenders to finish challenge...", {U"3"}},
        {"done, nobody rides", {}, {{8, F}, {3, F}}, false, "", {}},
        {"outside it in company", {}, {{8, R}}, false, "", {}},
    };
    for (case_t const& c : cases) {
        game::SceneParticipants p;
        p.local_id_ = 3;
        for (game::client_uid_t id : {3u, 8u, 9u, 10u}) {
            p.insert_client(id);
            p.set_display_name(id, "p" + std::to_string(id));
        }
        for (game::client_uid_t id : c.busy)
            p.client_challenges_[id] = 12;
        if (!c.members.empty()) {
            p.active_challenge_ = 40;
            for (member_t const& m : c.members)
                p.challenges_[40].members.push_back({.uid = m.uid, .state = m.state});
        }
        game::multiplayer_status_t const status = game::MultiplayerStatus(p, false, c.countdown);
        EXPECT_EQ(status.key, c.key) << c.what;
        EXPECT_EQ(status.args, c.args) << c.what;
        // An open popup hides every line.
        EXPECT_TRUE(game::MultiplayerStatus(p, true, c.countdown).key.empty()) << c.what;
    }
}

// Switching multiplayer off drops the room's record (which leaves the room) and takes the room's
// ramps away in the same update; other entities stay.
TEST(MultiplayerHandler, SwitchingOffLeavesTheRoomAndTakesItsRampsAway) {
    test::HandlerFixture<game::Handler_Multiplayer> h;
    game::ActiveToolState::Set(game::ActiveToolState::kNone);
    h.state().multiplayer_ = std::make_unique<game::MultiplayerSession>();
    game::EntityTree& tree = *h.immortal().entity_tree_;
    math::BoundingBox const box = math::box_from_min_max({0, 0, 0}, {1, 1, 1});
    std::uint32_t const ramp = tree.AddBody(game::EGameItemSub::Weapon_Proxy_WeaponObstacle0, box, 0.5f);
    std::uint32_t const ball = tree.AddBody(game::EGameItemSub::Weapon_Proxy_WeaponBullet0, box, 0.5f);
    h.Update(1.0f);
    EXPECT_EQ(h.state().multiplayer_, nullptr);
    std::vector<std::uint32_t> const& removed = h.state().entity_ids_to_remove_;
    EXPECT_EQ(std::count(removed.begin(), removed.end(), ramp), 1);
    EXPECT_EQ(std::count(removed.begin(), removed.end(), ball), 0);
    // Off without a room: nothing to remove.
    h.state().entity_ids_to_remove_.clear();
    h.Update(1.1f);
    EXPECT_TRUE(h.state().entity_ids_to_remove_.empty());
}

}  // namespace
