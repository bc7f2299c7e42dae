#include "game_src/general_handlers/ad_handler.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include "game_src/session_fixture.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "kestel_src/input_state.h"

namespace {

TEST(AdHandler, EveryUpdateClearsTheSharedStartFlag) {
    test::SessionFixture session;
    auto frame = session.Frame(1.0f);
    game::ns_ads::AdState& ad_state = frame->mutator.ad_state;
    ASSERT_TRUE(ad_state.starting);
    game::AdHandler handler;
    game::SessionInfo const& info = frame->info;
    game::SessionMutator& mutator = frame->mutator;
    kestel::input_state const input;
    game::inputhandled_t handled;

    handler.impl_update(info, mutator, input, handled);
    EXPECT_FALSE(ad_state.starting);
    ad_state.starting = true;
    handler.impl_update(info, mutator, input, handled);
    EXPECT_FALSE(ad_state.starting);
    EXPECT_EQ(handled.handled, 0);  // the ad handler never takes the input
}

TEST(AdHandler, IsNamedAndHasEmptyRenderData) {
    game::AdHandler const handler;
    EXPECT_EQ(handler.GetName(), "adhandler");
    boost::any const data = handler.impl_construct_renderdata();
    EXPECT_NE(boost::any_cast<game::adhandler_renderdata_t>(&data), nullptr);
}

}  // namespace
