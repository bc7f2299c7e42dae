/*
 * Checks that calls on a frame's mutator end up as entries in the session behind it. The fixture
 * holds the session and hands out frames; a test calls the frame's mutator and then reads the
 * session's state, the render requests in its globals or its history.
 */
#include "game_src/session/session_mutator.h"

#include <gtest/gtest.h>

#include "game_src/globals.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/events/sound_request.h"
#include "session_fixture.h"
#include "util_src/exception.h"

namespace {

TEST(SessionMutator, AMenuClickIsAOneShotMenuSound) {
    test::SessionFixture session;
    auto frame = session.Frame(3.0f);
    frame->mutator.PlayMenuClick(3.0f);
    ASSERT_EQ(session.state().sound_requests_.size(), 1u);
    game::sound_request_t const& click = session.state().sound_requests_[0];
    EXPECT_EQ(click.Name(), "menu_click0");
    EXPECT_EQ(click.time, 3.0f);
    EXPECT_EQ(click.volume, 1.0f);
    EXPECT_EQ(click.menu, 1);
    EXPECT_FALSE(click.position);
    EXPECT_EQ(click.value_a, 0.0f);
    EXPECT_EQ(click.value_b, 1.0f);
    EXPECT_EQ(click.one_shot, 1);
    EXPECT_EQ(click.mix_group, 2);
}

TEST(SessionMutator, SoundNamesHoldThirtyOneCharacters) {
    game::sound_request_t request;
    std::string const longest(31, 'a');
    request.SetName(longest);
    EXPECT_EQ(request.Name(), longest);
    // Index 31 holds the terminating zero after 31 characters. A name of 32 throws instead of
    // being cut, and a shorter name set after the longest must not show leftover letters.
    EXPECT_EQ(request.name[31], '\0');
    EXPECT_THROW(request.SetName(std::string(32, 'a')), util::exception);
    request.SetName("hit_wood");
    EXPECT_EQ(request.Name(), "hit_wood");
}

TEST(SessionMutator, SeasonChangesQueueRenderSideRequestsInOrder) {
    test::SessionFixture session;
    auto frame = session.Frame(1.0f);
    frame->mutator.SetSeasonEnv(game::SeasonEnv{.sky_colour_ = {1, 0, 0}});
    frame->mutator.SetSeasonEnv(game::SeasonEnv{.sky_colour_ = {0, 0, 1}});
    auto& requests = session.globals().render_thread_requests_;
    ASSERT_EQ(requests.size(), 2u);
    // So far both seasons are only queued; they reach the render data when the requests run. Run
    // front to back, the second one (blue) must win.
    game::RenderThreadData data;
    for (auto& request : requests)
        request(data);
    EXPECT_EQ(data.season_env_.sky_colour_, (math::Vec3<float>{0, 0, 1}));
}

TEST(SessionMutator, RequestsLandInTheSessionState) {
    test::SessionFixture session;
    auto frame = session.Frame(1.0f);
    frame->mutator.QueueEntityRemoval(12);
    // Id 4 is queued for removal before a renderer with the same id is added. Both entries stay:
    // the add does not cancel the removal.
    frame->mutator.RemoveSimpleRenderer(4);
    game::SimpleRenderer renderer;
    renderer.id_ = 4;
    frame->mutator.AddSimpleRenderer(renderer, 2.5f);
    EXPECT_EQ(session.state().entity_ids_to_remove_, (std::vector<std::uint32_t>{12}));
    EXPECT_EQ(session.state().simple_renderers_to_remove_, (std::vector<std::uint32_t>{4}));
    ASSERT_EQ(session.state().simple_renderers_.size(), 1u);
    EXPECT_EQ(session.state().simple_renderers_[0].start_time_, 2.5f);
    EXPECT_EQ(&frame->mutator.event_history_, &session.history());
}

}  // namespace
