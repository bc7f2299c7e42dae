// The leaderboard list: which lines of the file count, how record names are formed, and lookups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_src/cloud_service/csp_data.h"
#include "game_src/scene/scene_header.h"

namespace {

using game::CSPData;

// A line counts only if it starts with one of these names followed by an underscore.
std::vector<std::string> const kMountains = {"hirschalm", "waldtal", "firnhorn"};

game::leaderboard_table_t Parse(std::string_view text) {
    return CSPData::ParseLeaderboards(text, kMountains);
}

TEST(CSPData, ALineFilesItsRecordNameUnderItsMountain) {
    // The text mixes the line ends CR LF, a lone CR and LF, has a blank line and ends without a
    // line break. The blank after Tricks must not get into the id.
    game::leaderboard_table_t const table =
        Parse("hirschalm_Top_Five_Tricks \r\nwaldtal_Gate_(easy)\rhirschalm_Big_Air\n\nfirnhorn_Valley_Long_Jump");
    // The record name is what follows the mountain's underscore, in lower case and with
    // underscores turned into blanks. The id keeps the line's own spelling.
    game::leaderboard_table_t const expected = {
        {"firnhorn", {{"valley long jump", "firnhorn_Valley_Long_Jump"}}},
        {"hirschalm", {{"top five tricks", "hirschalm_Top_Five_Tricks"}, {"big air", "hirschalm_Big_Air"}}},
        {"waldtal", {{"gate (easy)", "waldtal_Gate_(easy)"}}},
    };
    EXPECT_EQ(table, expected);
}

TEST(CSPData, LinesWithoutAMountainOrAnUnderscoreAreIgnored) {
    // In turn: no underscore, a mountain not in the list, blank lines, and an underscore ahead of
    // the mountain.
    EXPECT_TRUE(Parse("hirschalm\nunknownpeak_gate\n\n\r\n_hirschalm_gate\n").empty());
}

TEST(CSPData, FindLeaderboard) {
    // Slalom and SLALOM both become the record name slalom, so the lookup has to choose between
    // them; slalom_again only shares the beginning and must not match.
    game::leaderboard_table_t const table = Parse(
        "hirschalm_Top_Five_Tricks \nhirschalm_Slalom\nhirschalm_slalom_again\nhirschalm_SLALOM\nwaldtal_Slalom\n");
    struct case_t {
        char const* mountain;
        char const* record;
        char const* id;
    };
    for (case_t const& c : {
             case_t{"hirschalm", "top five tricks", "hirschalm_Top_Five_Tricks"},
             case_t{"hirschalm", "TOP FIVE TRICKS", "hirschalm_Top_Five_Tricks"},
             case_t{"Hirschalm", "Slalom", "hirschalm_Slalom"},  // the first of two equal names
             case_t{"waldtal", "slalom", "waldtal_Slalom"},
             case_t{"hirschalm", "top five trick", ""},          // same letters, other length
             case_t{"hirschalm", "top five tricks ", ""},
             case_t{"firnhorn", "top five tricks", ""},          // a mountain without lines
             case_t{"elnakka", "slalom", ""},
         }) {
        // A miss gives an empty id, not an error, and upper or lower case makes no difference to a
        // match.
        EXPECT_EQ(CSPData::FindLeaderboard(table, game::SceneHeader(c.mountain), c.record), c.id)
            << c.mountain << " / " << c.record;
    }
    EXPECT_EQ(CSPData::FindLeaderboard({}, game::SceneHeader("hirschalm"), "slalom"), "");
}

}  // namespace
