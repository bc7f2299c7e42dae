/*
 * Checks that load progress reported before the platform environment exists is dropped, not kept
 * for later, and that afterwards each key's value lands in its info table.
 */
#include "game_src/loading/platform_load_progress.h"

#include <gtest/gtest.h>

#include "kestel_src/env.h"

namespace {

TEST(PlatformLoadProgress, ForwardsToThePlatformsInfoTable) {
    game::ns_serialization::load_progress_t const progress = game::PlatformLoadProgress();
    ASSERT_FALSE(kestel::env::exists());
    progress("als_ls", "3");  // no platform: dropped

    kestel::env& env = kestel::env::create_if_missing();
    EXPECT_EQ(env.get_info().count("als_ls"), 0u);
    progress("als_ls", "4");
    progress("ms_LoadScene_Disc", "12");
    EXPECT_EQ(env.get_info().at("als_ls"), "4");
    EXPECT_EQ(env.get_info().at("ms_LoadScene_Disc"), "12");
    // The environment is global, and a leftover one would break the first assertion on a repeated
    // run.
    kestel::env::destroy();
}

}  // namespace
