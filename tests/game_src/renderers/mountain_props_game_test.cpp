// The whole game on each demo mountain: once the mountain is installed, and again after a restart,
// the entity index holds a pole body for each pole of its challenges (both poles of every gate, only
// the first gate of the single-gate kinds), ground beam pieces, one standing body for every standing
// item the scene places (so every standing sub-type the demo mountains use has a model), one tree
// body for every tree the scene places with some light-beam proxies among them, and the posts,
// rails, stones and fabric of its nets and fences, a grindable rail among them, and a walled house
// body for every house, most with a smoking chimney.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/renderers/slalom_pole_renderer.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "support/game_run.h"

namespace {

using game::EGameItemSub;

struct census_t {
    std::size_t poles = 0;
    std::size_t ground_beams = 0;
    std::map<std::string, std::size_t> standing;  // by sub-type name, locked poles left out
    std::map<std::string, std::size_t> trees;     // by sub-type name, light-beam proxies left out
    std::size_t tree_beams = 0;
    std::map<std::string, std::size_t> nets;      // every net body, by sub-type name
    std::map<std::string, std::size_t> houses;    // by sub-type name
    std::size_t walled_houses = 0;                // house bodies that stop a rider
    friend bool operator==(census_t const&, census_t const&) = default;
};

census_t Census(game::EntityTree const& tree) {
    census_t c;
    c.poles = tree.subtype_list(EGameItemSub::SlalomPole_GateCornerProxy0).size();
    c.ground_beams = tree.subtype_list(EGameItemSub::SlalomPole_GroundBeamProxy0).size();
    for (std::uint32_t const id : tree.CollectByBaseType(game::EGameItemBaseType::Standing)) {
        EGameItemSub const sub = tree.entity(id).subtype_;
        if (sub != EGameItemSub::Standing_Proxy_LockedPole)
            ++c.standing[game::GetEntityTypeNames()[game::to_index(sub)]];
    }
    for (std::uint32_t const id : tree.CollectByBaseType(game::EGameItemBaseType::Tree)) {
        EGameItemSub const sub = tree.entity(id).subtype_;
        if (sub == EGameItemSub::Tree_Scattering_Proxy)
            ++c.tree_beams;
        else
            ++c.trees[game::GetEntityTypeNames()[game::to_index(sub)]];
    }
    for (std::uint32_t const id : tree.CollectByBaseType(game::EGameItemBaseType::Net))
        ++c.nets[game::GetEntityTypeNames()[game::to_index(tree.entity(id).subtype_)]];
    for (std::uint32_t const id : tree.CollectByBaseType(game::EGameItemBaseType::House)) {
        ++c.houses[game::GetEntityTypeNames()[game::to_index(tree.entity(id).subtype_)]];
        c.walled_houses += tree.entity(id).shapes_.empty() ? 0 : 1;
    }
    return c;
}

// What the scene asks for (nets are joined into lines by their builders: only counted after).
census_t Expected(game::immortal_data_t const& d) {
    census_t c;
    for (game::ChallengeInfo const& challenge : d.scene_info_->challenges_)
        c.poles += 2 * (game::IsSlalomPoleSub(challenge.subtype_) ? 1 : challenge.gates_.size());
    for (game::GameItem const& item : d.editor_scene_->items_)
        if (game::GetBaseTypeOfEntityType(item.subtype_) == game::EGameItemBaseType::Standing)
            ++c.standing[game::GetEntityTypeNames()[game::to_index(item.subtype_)]];
        else if (game::GetBaseTypeOfEntityType(item.subtype_) == game::EGameItemBaseType::Tree)
            ++c.trees[game::GetEntityTypeNames()[game::to_index(item.subtype_)]];
        else if (game::GetBaseTypeOfEntityType(item.subtype_) == game::EGameItemBaseType::House)
            ++c.houses[game::GetEntityTypeNames()[game::to_index(item.subtype_)]];
    return c;
}

class MountainFurniture : public ::testing::TestWithParam<std::string>, public test::GameFixture {
public:
    MountainFurniture()
        : GameFixture({.prefs_name = "mountain_furniture_" + GetParam(),
                       .preferences = "start_location:" + GetParam() + "\nis_sport_selected:1\nplayer_sport:1\n"}) {}

    census_t Now() {
        game::WorkerIdle const idle = driver().WaitForWorker();
        return Census(*g().Session(idle).Data().entity_tree_);
    }
};

TEST_P(MountainFurniture, StandAfterInstallAndAfterARestart) {
    ASSERT_TRUE(FinishLoading());
    Frames(3);
    census_t expected;
    {
        game::WorkerIdle const idle = driver().WaitForWorker();
        game::immortal_data_t const& d = g().Session(idle).Data();
        ASSERT_NE(d.scene_info_, nullptr);
        ASSERT_NE(d.editor_scene_, nullptr);
        expected = Expected(d);
    }
    ASSERT_GT(expected.poles, 0u);
    ASSERT_FALSE(expected.standing.empty());
    census_t const installed = Now();
    EXPECT_EQ(installed.poles, expected.poles);
    EXPECT_GT(installed.ground_beams, 0u);
    EXPECT_EQ(installed.standing, expected.standing);
    EXPECT_GT(expected.trees.size(), 3u);
    EXPECT_EQ(installed.trees, expected.trees);
    EXPECT_GT(installed.tree_beams, 0u);
    auto const nets = [&](char const* sub) {
        auto const it = installed.nets.find(sub);
        return it == installed.nets.end() ? std::size_t{0} : it->second;
    };
    EXPECT_GT(nets("Net_Proxy_HardPole_Railable0"), 0u) << "a grindable rail";
    EXPECT_GT(nets("Net_Proxy_HardPole0"), 0u) << "posts";
    EXPECT_GT(nets("Net_Stone0"), 0u) << "wall stones";
    EXPECT_GT(nets("Net_Proxy_Fabric"), 0u) << "a fabric net";
    // Every house the scene places has a model: a body, walls that stop riders, and chimneys that
    // smoke (the scene info's chimney points come from the house models).
    EXPECT_GE(expected.houses.size(), 4u);
    EXPECT_EQ(installed.houses, expected.houses);
    std::size_t placed_houses = 0;
    for (auto const& [name, count] : expected.houses)
        placed_houses += count;
    EXPECT_EQ(installed.walled_houses, placed_houses);
    {
        game::WorkerIdle const idle = driver().WaitForWorker();
        EXPECT_GE(g().Session(idle).Data().scene_info_->chimneys_.size(), placed_houses / 2) << "smoking chimneys";
    }

    history().PushEmpty(game::EEvent::Restart, now() + 0.01f);
    Frames(3);
    EXPECT_EQ(Now(), installed);
}

INSTANTIATE_TEST_SUITE_P(DemoMountains, MountainFurniture, ::testing::Values("firnhorn", "kaltsee"));

}  // namespace
