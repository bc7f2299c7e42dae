// The network information page: the right column's lines and the text size.

#include "game_src/gamemenu/page_network_info.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using game::ns_gamemenu::NetworkInfoRightColumn;
using game::ns_gamemenu::NetworkInfoTextSize;

// The whole text is compared for the inactive room, so line order, spacing and the three port
// numbers are all fixed here; changing any of them in the column breaks this test.
TEST(NetworkInfo, TheRightColumnNamesTheDeviceAndSaysWhenTheRoomIsOff) {
    // Each pair's flag becomes "(Valid)" or "(Invalid)", and the empty name becomes "no username".
    std::string const off =
        NetworkInfoRightColumn({{true, "192.168.1.7"}, {false, "10.0.0.1"}}, 42, "", false);
    EXPECT_EQ(off,
              "Network Info\n Local IP: 192.168.1.7 (Valid)\n Local IP: 10.0.0.1 (Invalid)\n Local UID: 42\n"
              " Local Username: no username\n Port broadcast: 28020\n Port internal room: 28021\n"
              " Port unreliable: 28022\n\nMultiplayer not active\n");
    // With no addresses the "Local IP" lines vanish altogether.
    std::string const on = NetworkInfoRightColumn({}, 7, "Mia", true);
    EXPECT_EQ(on.find("Local IP"), std::string::npos);
    EXPECT_NE(on.find(" Local Username: Mia\n"), std::string::npos);
    EXPECT_EQ(on.find("Multiplayer not active"), std::string::npos);
}

TEST(NetworkInfo, TheTextSizeHasAFloorAndFourSteps) {
    EXPECT_FLOAT_EQ(NetworkInfoTextSize(720.0f, 8, 0), 18.0f);
    EXPECT_FLOAT_EQ(NetworkInfoTextSize(720.0f, 200, 0), 16.0f);
    // The step multiplies the size after the floor is applied: 16 at step 0 becomes 16 x 2 = 32
    // here.
    EXPECT_FLOAT_EQ(NetworkInfoTextSize(720.0f, 200, 3), 32.0f);
    EXPECT_FLOAT_EQ(NetworkInfoTextSize(720.0f, 8, 1), 18.0f * 1.33f);
}

}  // namespace
