#include "application_src/input_script.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

using kind = app::script_command_t::kind;

TEST(InputScript, ParsesCommandsSortedByFrame) {
    auto const commands = app::parse_input_script(
        "# comment line\n"
        "12 up 2 0.5 0.75   # trailing comment\n"
        "\n"
        "10 down 2 0.5 0.5\n"
        "11 button a down\n"
        "11 axis lefttrigger 0.5\n"
        "20 pad attach\n"
        "25 exit\n"
        "22 play\n"
        "28 replay 3 1\n"
        "29 warp 400.5 -12 -90 25\n"
        "30 quit\n");
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(commands[0].frame, 10);
    EXPECT_EQ(commands[0].what, kind::down);
    EXPECT_EQ(commands[0].finger, 2);
    EXPECT_FLOAT_EQ(commands[0].y, 0.5f);
    EXPECT_EQ(commands[1].what, kind::button);
    EXPECT_TRUE(commands[1].pressed);
    EXPECT_EQ(commands[2].what, kind::axis);  // same frame keeps the written order
    EXPECT_EQ(commands[3].what, kind::up);
    EXPECT_FLOAT_EQ(commands[3].y, 0.75f);
    EXPECT_EQ(commands[4].what, kind::pad_attach);
    EXPECT_EQ(commands[5].what, kind::play);
    EXPECT_EQ(commands[6].what, kind::exit);
    EXPECT_EQ(commands[7].what, kind::replay);
    EXPECT_EQ(commands[7].finger, 3);
    EXPECT_EQ(commands[7].x, 1.0f);
    EXPECT_EQ(commands[8].what, kind::warp);
    EXPECT_EQ(commands[8].x, 400.5f);
    EXPECT_EQ(commands[8].y, -12.0f);
    EXPECT_EQ(commands[8].heading, -90.0f);
    EXPECT_EQ(commands[8].speed, 25.0f);
    EXPECT_EQ(commands[9].what, kind::quit);
}

TEST(InputScript, RejectsMalformedLinesNamingThem) {
    for (char const* bad : {"x down 1 0 0", "-1 quit", "5", "5 jump", "5 down 1 0.5", "5 down 1 1.5 0.5",
                            "5 down 1 nan 0.5", "5 button a sideways", "5 button zz down", "5 axis leftx 2",
                            "5 axis nosuch 0.1", "5 pad plug", "5 quit now", "5 exit now", "5 play now",
                            "5 replay", "5 replay 1", "5 replay -1 2", "5 replay 1 3", "5 replay 1 2 x",
                            "5 warp 1 2 3", "5 warp 1 2 3 -1", "5 warp 1 2 3 300", "5 warp 1 nan 3 4",
                            "5 warp 1 2 3 4 5"}) {
        try {
            app::parse_input_script(std::string("1 quit\n") + bad + "\n");
            ADD_FAILURE() << "accepted: " << bad;
        } catch (std::runtime_error const& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

}  // namespace

// The virtual controller as the game reads it: each script value comes back from SDL's game
// controller interface, a released trigger as 0 and a centred stick as 0.
TEST(InputScript, PadAxesReadBackAsTheScriptSetThem) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    struct {
        char const* command;
        SDL_GameControllerAxis axis;
        int expected;  // SDL's controller reading, -32768..32767 (triggers 0..32767)
    } const cases[] = {
        {"axis righttrigger 1", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767},
        {"axis righttrigger 0", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0},
        {"axis lefttrigger 0.5", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384},
        {"axis lefttrigger 0", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0},
        {"axis leftx -1", SDL_CONTROLLER_AXIS_LEFTX, -32768},
        {"axis leftx 0", SDL_CONTROLLER_AXIS_LEFTX, 0},
        {"axis righty 1", SDL_CONTROLLER_AXIS_RIGHTY, 32767},
    };
    std::string text = "0 pad attach\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += std::to_string(i + 1) + " " + cases[i].command + "\n";
    {
        app::input_script_player player(app::parse_input_script(text));
        player.before_frame(0);
        SDL_GameController* pad = nullptr;
        for (int i = 0; i < SDL_NumJoysticks() && !pad; ++i)
            if (SDL_IsGameController(i))
                pad = SDL_GameControllerOpen(i);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            player.before_frame(static_cast<long>(i + 1));
            SDL_GameControllerUpdate();
            EXPECT_NEAR(SDL_GameControllerGetAxis(pad, cases[i].axis), cases[i].expected, 1) << cases[i].command;
        }
        SDL_GameControllerClose(pad);
    }
    SDL_Quit();
}
