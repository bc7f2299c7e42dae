/*
 * Checks how an entity's sub-type is sorted into the family that decides its world update. One
 * test looks up hand-picked sub-types, the edges of ranges and the exceptions among them; the
 * other walks through every sub-type number and counts how many land in each family. The two
 * complement each other: the rows show that particular sub-types go to the right place, while the
 * counts reveal a range that has grown or shrunk by an entry no row names. Both go through the
 * same helper and share no state.
 */
#include "game_src/world/world_entity_update.h"

#include <gtest/gtest.h>

#include <map>


namespace {

using game::EGameItemSub;
using game::EWorldFamily;

// Derives the base type from the sub-type itself, so the two arguments of the lookup cannot
// contradict each other.
EWorldFamily FamilyOf(EGameItemSub sub) {
    return game::WorldFamilyOf(sub, game::GetBaseTypeOfEntityType(sub));
}

// Each row of the dispatch, with the first and last sub-type of every range and the exceptions to
// the base-type rules.
TEST(WorldFamilyOf, EachSubTypeGoesToItsFamily) {
    struct row_t {
        EGameItemSub sub;
        EWorldFamily family;
    };
    // Rows mapped to None matter as much as the others: they sit beside a handled sub-type and
    // must not be swept in with it. Net_Proxy_HardPole_Railable0 is a NetPole, for example, while
    // Net_Proxy_HardPole0 has no family.
    row_t const rows[] = {
        {EGameItemSub::Character_PlayerProxy, EWorldFamily::PlayerProxy},
        {EGameItemSub::Lift_Proxy_Lift, EWorldFamily::LiftCabins},
        {EGameItemSub::Moving_BirdGround, EWorldFamily::Bird},
        {EGameItemSub::Moving_BirdFollowingPlayer, EWorldFamily::Bird},
        {EGameItemSub::Moving_BirdSwarm, EWorldFamily::Bird},
        {EGameItemSub::Moving_Slider_PistPole0, EWorldFamily::Slider},
        {EGameItemSub::Moving_Slider_Test, EWorldFamily::Slider},
        {EGameItemSub::Moving_SnowPebble, EWorldFamily::SnowPebble},
        {EGameItemSub::Moving_Rolling_CarWheel0, EWorldFamily::Roller},
        {EGameItemSub::Moving_RollingTriggered_TreeLogWheel0, EWorldFamily::Roller},
        {EGameItemSub::Moving_TriggerZone, EWorldFamily::None},
        {EGameItemSub::Net_Proxy_HardPole_Railable0, EWorldFamily::NetPole},
        {EGameItemSub::Net_Proxy_HardPole0, EWorldFamily::None},
        {EGameItemSub::Particles_SnowSlideTrigger0, EWorldFamily::SnowSlideTrigger},
        {EGameItemSub::Particles_Blow0, EWorldFamily::None},
        {EGameItemSub::Particles_AvalancheProxy0, EWorldFamily::Avalanche},
        {EGameItemSub::Particles_ParticlesProxy0, EWorldFamily::ParticleProxy},
        {EGameItemSub::Train_Car0, EWorldFamily::RoadVehicle},
        {EGameItemSub::Train_CarBuss2, EWorldFamily::RoadVehicle},
        {EGameItemSub::Train_CarSnowGroomer1, EWorldFamily::RoadVehicle},
        {EGameItemSub::Train_Proxy_Railway, EWorldFamily::Railway},
        {EGameItemSub::Train_Proxy_LocomotiveOrWagon, EWorldFamily::None},
        {EGameItemSub::Train_CarPoint1, EWorldFamily::None},
        {EGameItemSub::Various_InventoryItem, EWorldFamily::InventoryItemPickup},
        {EGameItemSub::Various_Star0, EWorldFamily::SkiPassPickup},
        {EGameItemSub::NPC_Kid, EWorldFamily::NonPlayerCharacter},
        {EGameItemSub::SlalomPole_GroundBeamProxy0, EWorldFamily::None},
        {EGameItemSub::Tree_Gran_Tall0, EWorldFamily::Tree},
        {EGameItemSub::Tree_Scattering_Proxy, EWorldFamily::None},
        {EGameItemSub::House_House0, EWorldFamily::None},
        {EGameItemSub::None, EWorldFamily::None},
    };
    // A mismatch is reported with the sub-type's name and the loop goes on, so one run shows all
    // the wrong rows.
    for (row_t const& row : rows)
        EXPECT_EQ(FamilyOf(row.sub), row.family) << game::GetEntityTypeNames()[game::to_index(row.sub)];
}

// The whole catalogue: the ranges hold exactly their sub-types, and every sub-type of the base
// types that go by base type reaches that family.
TEST(WorldFamilyOf, TheRangesAndBaseTypesCoverTheCatalogue) {
    std::map<EWorldFamily, int> counts;
    // Goes through the raw numbers from 0 up to the count, so a newly added sub-type is included
    // without touching this loop.
    for (std::uint32_t v = 0; v < game::kGameItemSubCount; ++v) {
        auto const sub = static_cast<EGameItemSub>(v);
        game::EGameItemBaseType const base = game::GetBaseTypeOfEntityType(sub);
        EWorldFamily const family = FamilyOf(sub);
        // A family's first use creates its entry at zero, so a family that no sub-type reaches
        // reads as 0 in the checks below and fails them.
        ++counts[family];
        if (base == game::EGameItemBaseType::NPC) {
            EXPECT_EQ(family, EWorldFamily::NonPlayerCharacter) << v;
        }
        if (base == game::EGameItemBaseType::Standing) {
            EXPECT_EQ(family, EWorldFamily::StandingObject) << v;
        }
        // These base types have no family at all, so even one of their sub-types reaching a family
        // is an error.
        if (base == game::EGameItemBaseType::House || base == game::EGameItemBaseType::Ground ||
            base == game::EGameItemBaseType::Water || base == game::EGameItemBaseType::Weapon) {
            EXPECT_EQ(family, EWorldFamily::None) << v;
        }
    }
    // Exact counts, so adding a sub-type to one of these ranges means changing its number here as
    // well.
    EXPECT_EQ(counts[EWorldFamily::Slider], 9);
    EXPECT_EQ(counts[EWorldFamily::Roller], 12);
    EXPECT_EQ(counts[EWorldFamily::RoadVehicle], 9);
    EXPECT_EQ(counts[EWorldFamily::Bird], 3);
    // Each of these families belongs to one sub-type alone: a count of 0 means its rule is lost,
    // and 2 or more that it catches a neighbour.
    for (EWorldFamily const single :
         {EWorldFamily::PlayerProxy, EWorldFamily::SnowPebble, EWorldFamily::Railway, EWorldFamily::LiftCabins,
          EWorldFamily::SkiPassPickup, EWorldFamily::InventoryItemPickup, EWorldFamily::Avalanche,
          EWorldFamily::SnowSlideTrigger, EWorldFamily::ParticleProxy, EWorldFamily::NetPole})
        EXPECT_EQ(counts[single], 1) << int(single);
}

}  // namespace
