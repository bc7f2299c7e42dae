/*
 * Checks that a syncer keeps one fence at a time, deleting the old sync object before it creates
 * the next, and that waiting without a fence makes no GL call.
 */
#include "gl_src/gl_syncer.h"

#include <gtest/gtest.h>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"

namespace {

using test::GLStateTest;

TEST_F(GLStateTest, SyncerReplacesItsFenceAtOnceAndWaitsOnIt) {
    gl::GLSyncer syncer;
    syncer.client_waitGL();
    EXPECT_EQ(test::gl_call_count("glClientWaitSync"), 0u);

    syncer.fenceGL();
    ASSERT_TRUE(syncer.fence());
    GLsync const first = *syncer.fence();
    EXPECT_EQ(glIsSync(first), GL_TRUE);

    test::clear_gl_calls();
    syncer.fenceGL();
    ASSERT_TRUE(syncer.fence());
    auto const calls = test::gl_calls();
    ASSERT_EQ(calls.size(), 2u) << test::to_string(calls);
    EXPECT_EQ(calls[0].name, "glDeleteSync");
    // The log keeps arguments as doubles, so the sync handle, a pointer, is converted the same way
    // for comparison.
    EXPECT_EQ(calls[0].args[0], static_cast<double>(reinterpret_cast<std::uintptr_t>(first)));
    EXPECT_EQ(calls[1].name, "glFenceSync");

    syncer.client_waitGL();
    auto const waits = test::gl_calls_named("glClientWaitSync");
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].args[1], double(GL_SYNC_FLUSH_COMMANDS_BIT));
    // GL takes this timeout in nanoseconds, so the value is 10 milliseconds.
    EXPECT_EQ(waits[0].args[2], 10'000'000.0);
}

}  // namespace
