// The whole game on each demo mountain: once the mountain is installed, and again after a restart,
// the entity index holds a pole body for each pole of its challenges (both poles of every gate, only
// the first gate of the single-gate kinds), ground beam pieces, and one standing body for every
// standing item the scene places (so every standing sub-type the demo mountains use has a model).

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
    return c;
}

// What the scene asks for.
census_t Expected(game::immortal_data_t const& d) {
    census_t c;
    for (game::ChallengeInfo const& challenge : d.scene_info_->challenges_)
        c.poles += 2 * (game::IsSlalomPoleSub(challenge.subtype_) ? 1 : challenge.gates_.size());
    for (game::GameItem const& item : d.editor_scene_->items_)
        if (game::GetBaseTypeOfEntityType(item.subtype_) == game::EGameItemBaseType::Standing)
            ++c.standing[game::GetEntityTypeNames()[game::to_index(item.subtype_)]];
    return c;
}

class MountainProps : public ::testing::TestWithParam<std::string>, public test::GameFixture {
public:
    MountainProps()
        : GameFixture({.prefs_name = "mountain_props_" + GetParam(),
                       .preferences = "start_location:" + GetParam() + "\nis_sport_selected:1\nplayer_sport:1\n"}) {}

    census_t Now() {
        game::WorkerIdle const idle = driver().WaitForWorker();
        return Census(*g().Session(idle).Data().entity_tree_);
    }
};

TEST_P(MountainProps, StandAfterInstallAndAfterARestart) {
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

    history().PushEmpty(game::EEvent::Restart, now() + 0.01f);
    Frames(3);
    EXPECT_EQ(Now(), installed);
}

INSTANTIATE_TEST_SUITE_P(DemoMountains, MountainProps, ::testing::Values("firnhorn", "kaltsee"));

}  // namespace
