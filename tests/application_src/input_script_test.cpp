#include "application_src/input_script.h"

#include <gtest/gtest.h>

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
        "30 quit\n");
    ASSERT_EQ(commands.size(), 7u);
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
    EXPECT_EQ(commands[5].what, kind::exit);
    EXPECT_EQ(commands[6].what, kind::quit);
}

TEST(InputScript, RejectsMalformedLinesNamingThem) {
    for (char const* bad : {"x down 1 0 0", "-1 quit", "5", "5 jump", "5 down 1 0.5", "5 down 1 1.5 0.5",
                            "5 down 1 nan 0.5", "5 button a sideways", "5 button zz down", "5 axis leftx 2",
                            "5 axis nosuch 0.1", "5 pad plug", "5 quit now", "5 exit now"}) {
        try {
            app::parse_input_script(std::string("1 quit\n") + bad + "\n");
            ADD_FAILURE() << "accepted: " << bad;
        } catch (std::runtime_error const& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
