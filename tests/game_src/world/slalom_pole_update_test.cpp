// The world update of slalom poles: which poles can be hit, and how a moving body passing close by
// hits one (the pole-hit event and its sound), not again within 2 s.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/renderers/slalom_pole_renderer.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_state.h"
#include "game_src/world/world_families.h"
#include "game_src/session_fixture.h"

namespace {

using game::EGameItemSub;
using game::ns_entitydata::SlalomPole;
using V3 = math::Vec3<float>;

class SlalomPoleUpdate : public ::testing::Test {
protected:
    game::EntityTree& tree() { return *s_.immortal().entity_tree_; }

    // A pole of challenge 0 at (10, 10), gate `gate`, with a thin hit capsule up its axis.
    std::uint32_t AddPole(std::uint32_t gate) {
        auto data = std::make_unique<SlalomPole>();
        data->challenge_ = 0;
        data->gate_ = gate;
        data->base_point_ = {10.0f, 10.0f, 0.0f};
        data->hit_capsule_.geometry = math::Capsule{{10.0f, 10.0f, 0.2f}, {10.0f, 10.0f, 1.6f}, 0.05f};
        std::vector<game::pending_entity_t> list;
        list.push_back({.subtype_ = EGameItemSub::SlalomPole_GateCornerProxy0,
                        .box_ = math::box_from_min_max({9.9f, 9.9f, 0.0f}, {10.1f, 10.1f, 7.0f}),
                        .data_ = std::move(data)});
        tree().InsertEntities(list);
        return static_cast<std::uint32_t>(tree().subtype_list(EGameItemSub::SlalomPole_GateCornerProxy0).back());
    }

    // A moving body (the player's proxy) upright at (x, 10), its box reaching 3.5 m around it.
    std::uint32_t AddMover(float x) {
        math::BoundingBox const box = math::box_from_min_max({x - 3.5f, 6.5f, 0.0f}, {x + 3.5f, 13.5f, 1.8f});
        std::uint32_t const id = tree().AddBody(EGameItemSub::Character_PlayerProxy, box);
        tree().entity(id).shapes_.push_back(game::collision_shape_t{
            .geometry = math::Capsule{{x, 10.0f, 0.3f}, {x, 10.0f, 1.5f}, 0.3f}, .direction = {0, -1, 0}, .speed = 12.0f});
        return id;
    }

    // One update of the pole: the pole-hit events it raised.
    std::size_t Update(std::uint32_t pole, float time) {
        auto frame = s_.Frame(time);
        std::vector<game::GameEvent> const raised = s_.Raised(
            [&] { game::UpdateSlalomPole(tree().entity(pole), frame->info, frame->mutator); });
        return static_cast<std::size_t>(std::count_if(raised.begin(), raised.end(), [](game::GameEvent const& e) {
            return e.type == game::EEvent::SlalomPoleHit;
        }));
    }

    SlalomPole& Data(std::uint32_t id) { return dynamic_cast<SlalomPole&>(*tree().entity(id).data_); }

    test::SessionFixture s_;
};

// Start gates can always be hit; a later gate only while its challenge runs, and it loses its shape
// again when the run ends.
TEST_F(SlalomPoleUpdate, OnlyLivePolesHaveAShape) {
    std::uint32_t const start = AddPole(0);
    std::uint32_t const later = AddPole(3);
    EXPECT_EQ(Update(start, 3.0f), 0u);
    EXPECT_EQ(Update(later, 3.0f), 0u);
    EXPECT_EQ(tree().entity(start).shapes_.size(), 1u);
    EXPECT_TRUE(tree().entity(later).shapes_.empty());

    game::GameEvent e;
    game::MakeEventChallengeStarted(e, 0, 0, 1, 0, 4.0f, {}, {});
    s_.history().PushEvent(std::move(e));
    (void)Update(later, 4.0f);
    EXPECT_EQ(tree().entity(later).shapes_.size(), 1u);

    game::GameEvent end;
    game::MakeEventChallengeEnded(end, 0, 0, 0, 1, 5.0f, {});
    s_.history().PushEvent(std::move(end));
    (void)Update(later, 5.0f);
    (void)Update(later, 5.1f);
    EXPECT_TRUE(tree().entity(later).shapes_.empty());
}

// A body within 2.5 m hits: the event, the sound and the hit state; the same body again only after
// 2 s; a body 3 m off never.
TEST_F(SlalomPoleUpdate, AMovingBodyHitsOncePerTwoSeconds) {
    std::uint32_t const pole = AddPole(0);
    std::uint32_t const far_body = AddMover(13.4f);  // 3.1 m from the pole's axis to its surface
    EXPECT_EQ(Update(pole, 3.0f), 0u);
    tree().entity(far_body).shapes_.clear();

    std::uint32_t const body = AddMover(11.0f);
    std::size_t const sounds = s_.state().sound_requests_.size();
    EXPECT_EQ(Update(pole, 3.5f), 1u);
    ASSERT_EQ(s_.state().sound_requests_.size(), sounds + 1);
    EXPECT_EQ(s_.state().sound_requests_.back().Name(), "hit_swinging_pole");
    EXPECT_EQ(Data(pole).hitter_, body);
    ASSERT_TRUE(Data(pole).hit_time_.has_value());

    struct row_t {
        float time;
        std::size_t hits;
    };
    for (row_t const row : {row_t{3.6f, 0}, {5.4f, 0}, {5.6f, 1}, {5.7f, 0}})
        EXPECT_EQ(Update(pole, row.time), row.hits) << row.time;
}

}  // namespace
