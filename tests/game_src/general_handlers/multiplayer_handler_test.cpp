#include "game_src/general_handlers/multiplayer_handler.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
