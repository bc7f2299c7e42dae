/*
 * Runs the starting inventory grant over a table of imported saved games and checks what the
 * player owns afterwards. Each case turns its preference strings into saved game data, installs
 * them in a fresh holder and calls the grant, which works on that holder in place. The holder's
 * items, its recorded list of builds and its change counters are then read back. A second grant on
 * the same holder must leave the counters where they were.
 */
#include "game_src/saves/starting_inventory.h"

#include <gtest/gtest.h>

#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_merge.h"

namespace {

struct inventory_case_t {
    char const* name;
    game::preference_map_t saved;     // the imported saved game
    std::vector<std::string> owned;   // items owned afterwards, beside the ten granted always
    std::vector<std::string> missing; // items not owned afterwards
    char const* versions;             // "loaded_build_versions" afterwards
};

void PrintTo(inventory_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class StartingInventory : public ::testing::TestWithParam<inventory_case_t> {};

TEST_P(StartingInventory, GrantsTheItemsAndRecordsTheBuild) {
    inventory_case_t const& c = GetParam();
    game::SavedGameHolder holder;
    // An empty map means a player without a saved game: nothing is installed, and the grant meets
    // the holder just as it was constructed.
    if (!c.saved.empty())
        holder.Install(game::ns_savedgameutil::prefstrings_to_savedgamedata_func(c.saved));
    game::InsertStartingInventory(holder);

    for (std::string_view item : game::kAlwaysGrantedItems)
        EXPECT_TRUE(holder.HasInventoryItem(item)) << item;
    for (std::string const& item : c.owned)
        EXPECT_TRUE(holder.HasInventoryItem(item)) << item;
    for (std::string const& item : c.missing)
        EXPECT_FALSE(holder.HasInventoryItem(item)) << item;
    // at() throws when the key is absent, so a grant that records no build fails here too. An
    // earlier list is extended, not replaced: "230" becomes "230 237", while a list that already
    // holds 237 stays as it is.
    EXPECT_EQ(holder.Strings().at("loaded_build_versions"), c.versions);

    // Granting again changes nothing.
    std::uint32_t const minor = holder.MinorChanges();
    std::uint32_t const important = holder.ImportantChanges();
    game::InsertStartingInventory(holder);
    EXPECT_EQ(holder.MinorChanges(), minor);
    EXPECT_EQ(holder.ImportantChanges(), important);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartingInventory,
    ::testing::Values(
        inventory_case_t{"NewPlayer", {}, {}, {"telescope", "replay_cam", "flowometer", "snowglobe"}, "237"},
        inventory_case_t{"ThisBuildListedAlready",
                         {{"game_progress", "40"}, {"loaded_build_versions", "237"}},
                         {},
                         {"telescope"},
                         "237"},
        inventory_case_t{"AnEarlierBuild",
                         {{"game_progress", "40"}, {"loaded_build_versions", "230"}},
                         {},
                         {"telescope"},
                         "230 237"},
        inventory_case_t{"DalarnaLoaded",
                         {{"game_progress", "40"}, {"scene_achievements.dalarna.num_times_loaded_", "2"}},
                         {"telescope", "replay_cam", "flowometer", "snowglobe"},
                         {},
                         "237"}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(StartingInventory, ANewPlayerOwnsExactlyTheTenItems) {
    game::SavedGameHolder holder;
    game::InsertStartingInventory(holder);
    std::size_t items = 0;
    // Counting by key prefix in the raw strings notices an eleventh item, which the look-ups by
    // name in the table above would miss.
    for (auto const& [key, value] : holder.Strings())
        items += key.starts_with("inventory_item.") ? 1 : 0;
    EXPECT_EQ(items, 10u);
}

}  // namespace
