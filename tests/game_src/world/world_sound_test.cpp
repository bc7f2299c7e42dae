#include "game_src/world/world_sound.h"

#include <gtest/gtest.h>

#include "game_src/session/session_mutator.h"
#include "game_src/session_fixture.h"

namespace {

// A family's sounds reach the frame's requests as world sounds at the entity: no menu byte, the world
// mix group, a position for the mixer to pan by; an engine is held rather than replayed.
TEST(WorldSound, AFamilysSoundsAreWorldSoundsAtTheEntity) {
    test::SessionFixture s;
    auto frame = s.Frame(2.0f);
    frame->mutator.PlaySound(game::WorldSound("bird_flying1", 0.1f, {3, 4, 5}, 2.0f));
    frame->mutator.PlaySound(game::WorldSound("car_engine0", 0.6f, {7, 8, 9}, 2.0f, false));
    auto const& requests = s.state().sound_requests_;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Name(), "bird_flying1");
    EXPECT_EQ(requests[0].volume, 0.1f);
    EXPECT_EQ(requests[0].time, 2.0f);
    EXPECT_EQ(requests[0].position, (math::Vec3<float>{3, 4, 5}));
    EXPECT_EQ(requests[0].menu, 0);
    EXPECT_EQ(requests[0].mix_group, 0);
    EXPECT_EQ(requests[0].value_a, 0.0f);
    EXPECT_EQ(requests[0].value_b, 1.0f);
    EXPECT_EQ(requests[0].one_shot, 1);
    EXPECT_EQ(requests[1].one_shot, 0);
    EXPECT_EQ(requests[1].position, (math::Vec3<float>{7, 8, 9}));
}

}  // namespace
