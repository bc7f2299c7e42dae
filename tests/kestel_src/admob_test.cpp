/*
 * Runs the mocked ad handler on a clock moved by hand, so its waiting time is tested without
 * sleeping. Both a request and a show start the wait again, and a second init throws.
 */
#include "kestel_src/admob.h"

#include <gtest/gtest.h>

#include "kestel_src/detail/admob_mocked.h"
#include "kestel_src/env.h"
#include "util_src/exception.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// The mock over a clock the test moves by hand.
struct mock_fixture {
    clock_type::time_point now = clock_type::time_point(1000s);
    // The lambda reads now through this, so a change to now takes effect at once, but a copied
    // fixture would still read the original's clock.
    kestel::ns_admob::admob_handler_mocked ads{[this] { return now; }};
};

TEST(AdMock, AnAdIsReadyMoreThanFiveSecondsAfterTheLastRequest) {
    mock_fixture f;
    EXPECT_TRUE(f.ads.is_ad_ready());  // no request yet
    f.ads.request_ad();
    EXPECT_FALSE(f.ads.is_ad_ready());
    f.now += 5s;
    EXPECT_FALSE(f.ads.is_ad_ready());  // exactly five seconds is not more
    f.now += 1ns;
    EXPECT_TRUE(f.ads.is_ad_ready());
}

TEST(AdMock, ShowingRestartsTheWaitAndCountsTheShow) {
    mock_fixture f;
    f.ads.request_ad();
    f.now += 6s;
    ASSERT_TRUE(f.ads.is_ad_ready());
    f.ads.show_ad();
    EXPECT_FALSE(f.ads.is_ad_ready());
    EXPECT_EQ(f.ads.shown(), 1);
    f.now += 3s;
    // Only 3 s after the first show, yet it counts and restarts the wait: 4 s later, 7 s after the
    // first show, no ad is ready.
    f.ads.show_ad();
    f.now += 4s;
    EXPECT_FALSE(f.ads.is_ad_ready());
    EXPECT_EQ(f.ads.shown(), 2);
}

TEST(AdMock, InitialisingTwiceIsAnError) {
    kestel::env& env = kestel::env::create_if_missing();
    auto const ads = kestel::ns_admob::make_admob_mock();
    ads->init(env);
    EXPECT_TRUE(ads->is_init());
    try {
        ads->init(env);
        ADD_FAILURE() << "a second init was accepted";
    } catch (util::exception const& e) {
        // The message must quote the failed condition, which tells this error from any other
        // util::exception.
        EXPECT_NE(std::string(e.what()).find("!is_init_"), std::string::npos) << e.what();
    }
    kestel::env::destroy();
}

}  // namespace
