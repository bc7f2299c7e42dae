/*
 * Pins the catalogue of entity sub-types: their numeric values, names, base types and the proxy
 * and moving flags. One table of samples sends each name through the look-up and feeds the value
 * found to the other queries. Further tests walk the whole catalogue to show that values are
 * dense, names unique and base types laid out as adjoining ranges. The last ones cover the lists
 * per base type and the sorting of scene items into buckets.
 */
#include "game_src/scene/entity_subtypes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game_src/scene/game_item.h"

namespace {

using game::EGameItemBaseType;
using game::EGameItemSub;

TEST(EntitySubTypes, NamesFindTheirValuesAndBaseTypes) {
    struct case_t {
        char const* name;
        std::uint32_t value;
        EGameItemBaseType base;
        bool proxy;
        bool moving;
    };
    // Several rows sit at the edge of a range, so an inserted or lost value shifts them: the
    // houses run from 5 to 150 and the ground types start at 151. The moving flag follows neither
    // the base type nor the proxy flag: Lift_Proxy_Cabin has it and Lift_Proxy_Wheel does not, and
    // Moving_SnowPebble lacks it despite its base type.
    case_t const cases[] = {
        {"None", 0, EGameItemBaseType::None, false, false},
        {"Character_GhostProxy", 1, EGameItemBaseType::Character, true, false},
        {"Character_PlayerProxy", 2, EGameItemBaseType::Character, true, true},
        {"Custom_Custom", 4, EGameItemBaseType::Custom, false, false},
        {"House_Barnyard0", 5, EGameItemBaseType::House, false, false},
        {"House_Windmill_Dala0", 150, EGameItemBaseType::House, false, false},
        {"Ground_GroomedPist0", 151, EGameItemBaseType::Ground, false, false},
        {"Lift_Proxy_Cabin", 199, EGameItemBaseType::Lift, true, true},
        {"Lift_Proxy_Wheel", 203, EGameItemBaseType::Lift, true, false},
        {"Moving_BirdGround", 205, EGameItemBaseType::Moving, false, true},
        {"Moving_SnowPebble", 217, EGameItemBaseType::Moving, false, false},
        {"NPC_Kid", 269, EGameItemBaseType::NPC, false, true},
        {"Particles_ParticlesProxy0", 313, EGameItemBaseType::Particles, true, true},
        {"SlalomPole_BeamProxy0", 365, EGameItemBaseType::SlalomPole, true, false},
        {"Standing_Proxy_LockedPole", 502, EGameItemBaseType::Standing, true, false},
        {"Train_Proxy_LocomotiveOrWagon", 527, EGameItemBaseType::Train, true, true},
        {"Tree_Scattering_Proxy", 591, EGameItemBaseType::Tree, true, false},
        {"Various_SkiMarksBounds", 611, EGameItemBaseType::Various, false, false},
        {"Various_StartPosition", 615, EGameItemBaseType::Various, false, false},
        {"Water_Water4", 622, EGameItemBaseType::Water, false, false},
        {"Weapon_Proxy_WeaponObstacle0", 624, EGameItemBaseType::Weapon, true, false},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<EGameItemSub> const sub = game::FindEntityTypeByName(c.name);
        // ASSERT leaves the test here, because the lines below dereference the optional.
        ASSERT_TRUE(sub.has_value());
        EXPECT_EQ(game::to_index(*sub), c.value);
        // The name list is indexed by the numeric value, so its order must follow the enumeration.
        EXPECT_EQ(game::GetEntityTypeNames()[c.value], c.name);
        EXPECT_EQ(game::GetBaseTypeOfEntityType(*sub), c.base);
        EXPECT_EQ(game::IsSubTypeOfKind(*sub), c.proxy);
        EXPECT_EQ(game::IsIndexedSubType(c.base, *sub), c.moving);
    }
}

// A different case, a missing last digit, a leading blank and an empty name each give an empty
// optional; the look-up neither trims nor matches prefixes.
TEST(EntitySubTypes, LookUpIsExactAndCaseSensitive) {
    EXPECT_FALSE(game::FindEntityTypeByName("house_barnyard0"));
    EXPECT_FALSE(game::FindEntityTypeByName("House_Barnyard"));
    EXPECT_FALSE(game::FindEntityTypeByName(" House_Barnyard0"));
    EXPECT_FALSE(game::FindEntityTypeByName(""));
    EXPECT_EQ(game::GetEntityTypeLowerName(EGameItemSub::Character_GhostProxy), "character_ghostproxy");
}

TEST(EntitySubTypes, CatalogueHoldsEveryValueOnce) {
    std::vector<std::string> const& names = game::GetEntityTypeNames();
    ASSERT_EQ(names.size(), game::kGameItemSubCount);
    std::vector<EGameItemSub> const& all = game::GetAllEntityTypes();
    ASSERT_EQ(all.size(), game::kGameItemSubCount);
    for (std::uint32_t v = 0; v < all.size(); ++v)
        EXPECT_EQ(game::to_index(all[v]), v);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal names side by side, so reaching the end without finding an equal pair
    // proves that no name occurs twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](std::string const& n) { return n.find("Proxy") != std::string::npos; }),
              27);
}

TEST(EntitySubTypes, BaseTypeTableListsSixteenContiguousRanges) {
    game::entity_type_table_t const& table = game::GetEntityTypeTable();
    ASSERT_EQ(table.entries_.size(), 16u);
    EXPECT_EQ(table.find(EGameItemBaseType::None), nullptr);
    // Counting starts at 1 because None, value 0, belongs to no entry of the table. The counter
    // runs on from one base type to the next, so a gap, an overlap or a swapped range fails at the
    // value where it occurs, and the final count shows that nothing is missing at the end.
    std::uint32_t next = 1;
    for (auto const& [base, subs] : table.entries_) {
        SCOPED_TRACE(std::string(game::GetBaseTypeName(base)));
        for (EGameItemSub sub : subs)
            EXPECT_EQ(game::to_index(sub), next++);
    }
    EXPECT_EQ(next, game::kGameItemSubCount);
}

TEST(EntitySubTypes, ListsOfABaseTypeLeaveTheProxiesOut) {
    // Character has sub-types, such as Character_GhostProxy, but they are proxies and are left
    // out, so the list comes back empty just as it does for None.
    EXPECT_TRUE(game::GetEntityTypesOfBaseType(EGameItemBaseType::Character).empty());
    EXPECT_TRUE(game::GetEntityTypesOfBaseType(EGameItemBaseType::Weapon).empty());
    EXPECT_TRUE(game::GetEntityTypesOfBaseType(EGameItemBaseType::None).empty());
    std::vector<EGameItemSub> const water = game::GetEntityTypesOfBaseType(EGameItemBaseType::Water);
    ASSERT_EQ(water.size(), 5u);
    EXPECT_EQ(game::to_index(water.front()), 618u);
    EXPECT_EQ(game::to_index(water.back()), 622u);
    std::vector<EGameItemSub> const lifts = game::GetEntityTypesOfBaseType(EGameItemBaseType::Lift);
    // Of the 27 lift sub-types 6 are proxies, which leaves 21.
    EXPECT_EQ(lifts.size(), 27u - 6u);
}

TEST(EntitySubTypes, BucketingKeepsOrderAndDropsNone) {
    game::GameItem tree;
    tree.subtype_ = EGameItemSub::Tree_Gran_Tall0;
    game::GameItem house;
    house.subtype_ = EGameItemSub::House_Barnyard0;
    game::GameItem none;
    game::GameItem tree2 = tree;
    tree2.pos_ = {1, 2, 3};
    std::vector<game::GameItem> const items{tree, none, house, tree2};
    auto const buckets = game::BucketGameItemsByBaseType(items);
    // The buckets are indexed by the number of the base type. Input order is kept inside a bucket:
    // tree2, recognised by its z of 3, comes after tree.
    ASSERT_EQ(buckets[game::to_index(EGameItemBaseType::Tree)].size(), 2u);
    EXPECT_EQ(buckets[game::to_index(EGameItemBaseType::Tree)][1].pos_.z, 3.0f);
    EXPECT_EQ(buckets[game::to_index(EGameItemBaseType::House)].size(), 1u);
    EXPECT_TRUE(buckets[game::to_index(EGameItemBaseType::None)].empty());
}

}  // namespace
