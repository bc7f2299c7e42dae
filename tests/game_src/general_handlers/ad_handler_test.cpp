/*
 * Drives the ad handler through a fixture to check that an update lowers the session's shared
 * start flag and leaves the input alone, then checks the name and render data type on a bare
 * instance.
 */
#include "game_src/general_handlers/ad_handler.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include "game_src/handler_fixture.h"

namespace {

TEST(AdHandler, EveryUpdateClearsTheSharedStartFlag) {
    test::HandlerFixture<game::AdHandler> h;
    game::ns_ads::AdState& ad_state = *h.game_data().ad_state_;
    ASSERT_TRUE(ad_state.starting);

    h.Update(1.0f);
    EXPECT_FALSE(ad_state.starting);
    // Raised again by hand, so the second update shows that clearing is not limited to the first.
    ad_state.starting = true;
    h.Update(1.0f + h.kStep);
    EXPECT_FALSE(ad_state.starting);
    EXPECT_FALSE(h.Handled());  // the ad handler never takes the input
}

TEST(AdHandler, IsNamedAndHasEmptyRenderData) {
    game::AdHandler const handler;
    EXPECT_EQ(handler.GetName(), "adhandler");
    boost::any const data = handler.impl_construct_renderdata();
    EXPECT_NE(boost::any_cast<game::adhandler_renderdata_t>(&data), nullptr);
}

}  // namespace
