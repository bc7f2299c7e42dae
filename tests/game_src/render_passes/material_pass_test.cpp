/*
 * Checks which material groups are drawn for a given set of render switches, and in which order.
 * Expected lists are cut from the full group order and compared whole, so a missing, extra or
 * misplaced group fails.
 */
#include "game_src/render_passes/material_pass.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using G = game::EMaterialGroup;

// Takes the groups by value, so the caller's full list stays intact for the next case; the
// remaining groups keep their order.
std::vector<G> Without(std::vector<G> groups, std::initializer_list<G> removed) {
    std::erase_if(groups, [&](G g) { return std::find(removed.begin(), removed.end(), g) != removed.end(); });
    return groups;
}

TEST(MaterialPass, TheSwitchesLeaveOutTheirGroupsOnly) {
    std::vector<G> const all(game::kMaterialGroupOrder.begin(), game::kMaterialGroupOrder.end());
    // The + 1 keeps Ground itself, since the end of the range is exclusive.
    std::vector<G> const up_to_ground(all.begin(), std::find(all.begin(), all.end(), G::Ground) + 1);
    struct Case {
        char const* what;
        game::RenderSwitches switches;
        std::vector<G> want;
    };
    std::vector<Case> const cases = {
        {"defaults", {}, all},
        {"ground off", {.ground_on = 0}, Without(all, {G::Ground})},
        {"ground at 2 counts as off", {.ground_on = 2}, Without(all, {G::Ground})},
        {"late groups off", {.late_groups_on = 0}, up_to_ground},
        {"late groups off, even with particles on", {.particles_on = 3, .late_groups_on = 0}, up_to_ground},
        {"particles without bit 0", {.particles_on = 2}, Without(all, {G::ParticleSystems})},
        {"particles with bit 0", {.particles_on = 5}, all},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(game::MaterialPassGroups(c.switches), c.want);
    }
}

TEST(MaterialPass, GroupsRunInDrawingOrder) {
    std::vector<G> const all = game::MaterialPassGroups({});
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), G::PlayerPartsInstanced);
    // Compares enum values, so the enumerators must be numbered in drawing order.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // Ground and CharacterLines sit on either side of the point where late_groups_on cuts the
    // list.
    EXPECT_EQ(all[9], G::Ground);
    EXPECT_EQ(all[10], G::CharacterLines);
    EXPECT_EQ(all.back(), G::FogParticles);
}

}  // namespace
