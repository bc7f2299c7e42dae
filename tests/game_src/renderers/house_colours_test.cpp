// The house colour combinations: the built-in and configured ones, their lookup, and which one each
// house is painted with on each mountain.

#include "game_src/renderers/house_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc_src/live_file.h"

namespace {

using game::EGameItemSub;

TEST(HouseColours, FifteenCombinationsBuiltInFirstThenTheConfiguredOnes) {
    std::vector<game::HouseColorCombination> const list = game::MakeHouseColorCombinations();
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[0].name, "brown_white");
    EXPECT_EQ(list[2].name, "white_black");
    EXPECT_EQ(list[3].name, "blue");
    EXPECT_EQ(list[14].name, "agpat_island");
    EXPECT_FLOAT_EQ(list[0].wall.x, 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(list[2].border.y, 24.0f / 255.0f);
    EXPECT_FLOAT_EQ(list[1].roof.x, 87.5f / 255.0f);
    // Every configured combination is defined by the shipped configuration: none reads as black.
    for (std::size_t i = 3; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].name);
        for (math::Vec3<float> const& c : {list[i].wall, list[i].border, list[i].base, list[i].wood}) {
            EXPECT_GT(c.x + c.y + c.z, 0.0f);
            EXPECT_LE(std::max({c.x, c.y, c.z}), 1.0f);
        }
    }
}

TEST(HouseColours, EveryHouseKeyTheGameReadsIsDefined) {
    (void)game::MakeHouseColorCombinations();
    (void)misc::live_file::get_vec4("render.house.light_color_a", {});
    (void)misc::live_file::get_vec4("render.house.light_color_b", {});
    for (std::string const& key : misc::live_file::missing_keys())
        EXPECT_NE(key.rfind("render.house.", 0), 0u) << key;
}

TEST(HouseColours, AnUnknownNameGivesTheFirstCombination) {
    std::vector<game::HouseColorCombination> const list = game::MakeHouseColorCombinations();
    EXPECT_EQ(game::HouseRendererUtil::FindColorCombination(list, "Waldtal").name, "brown_white");
    EXPECT_EQ(game::HouseRendererUtil::FindColorCombination(list, "waldtal").name, "waldtal");
}

// On the eleven named mountains each house takes its mountain's combination, chapels and cabins
// always "white_black"; elsewhere (the demo mountains) the position hash picks one of all fifteen.
TEST(HouseColours, EachMountainPaintsItsHouses) {
    struct case_t {
        char const* scene;
        EGameItemSub sub;
        std::uint64_t hash;
        char const* expected;
    };
    case_t const cases[] = {
        {"waldtal", EGameItemSub::House_Cottage0, 0, "waldtal"},
        {"waldtal", EGameItemSub::House_Barnyard0, 123456789, "waldtal"},
        {"agpat_island", EGameItemSub::House_Hotel0, 7, "agpat_island"},
        {"waldtal", EGameItemSub::House_Church0, 5, "white_black"},
        {"firnhorn", EGameItemSub::House_Lappkata0, 5, "white_black"},
        {"firnhorn", EGameItemSub::House_Church1, 0, "brown_white"},  // only Church0 is fixed
        {"firnhorn", EGameItemSub::House_Cottage0, 15 * 1000 + 4, "hirschalm"},
        {"kaltsee", EGameItemSub::House_Cottage0, 17, "white_black"},
        {"kaltsee", EGameItemSub::House_Barnyard0, 14, "agpat_island"},
        {"Waldtal", EGameItemSub::House_Cottage0, 3, "blue"},  // names are compared as they stand
        {"", EGameItemSub::House_Cottage0, 0xFFFFFFFFFFFFFFFFull, "brown_white"},  // 2^64 - 1 = 15 k
    };
    std::vector<game::HouseColorCombination> const list = game::MakeHouseColorCombinations();
    for (case_t const& c : cases)
        EXPECT_EQ(game::ChooseHouseColors(list, c.sub, c.scene, c.hash).name, c.expected)
            << c.scene << " " << static_cast<int>(c.sub) << " " << c.hash;
}

}  // namespace
