/*
 * Checks which effects of erasing a texture holder are immediate and which wait for the GL thread.
 * The fields are reset and the generation is renewed at once, while the unit cache entry and the
 * GL texture are released when the task list runs.
 */
#include "gl_src/gl_texture_holder.h"

#include <gtest/gtest.h>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_task_list.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"

namespace {

using test::GLStateTest;
using test::make_texture;

TEST_F(GLStateTest, ErasingATextureResetsTheHolderAndUnbindsOnTheGLThread) {
    gl::GLTextureHolder t = make_texture(8, 8);
    GLuint const name = *t.texture;
    std::int32_t const generation = t.generation;
    std::int32_t const unit = state().texture_units_.bind(name, generation, false, {.wrap = GL_CLAMP_TO_EDGE});

    t.erase();
    EXPECT_EQ(t.kind, 2);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_FALSE(t.texture);
    EXPECT_EQ(t.target, 0u);
    EXPECT_EQ(t.format, 0u);
    EXPECT_EQ(t.internal_format, 0u);
    EXPECT_EQ(t.gl_type, 0u);
    EXPECT_EQ(t.mip_count, 0);
    // The new number keeps anything remembered under the old generation from matching this holder
    // again.
    EXPECT_NE(t.generation, generation);
    EXPECT_TRUE(state().texture_units_.units()[unit].occupied);

    test::clear_gl_calls();
    gl::detail::run_gl_tasks();
    EXPECT_FALSE(state().texture_units_.units()[unit].occupied);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    // The single bind, to texture 0, is the task clearing the unit that still held the erased
    // texture.
    auto const binds = test::gl_calls_named("glBindTexture");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].args, (std::vector<double>{GL_TEXTURE_2D, 0}));

    // An empty texture queues nothing but still takes a fresh generation.
    std::int32_t const empty_generation = t.generation;
    t.erase();
    EXPECT_EQ(state().tasks_.pending(), 0);
    EXPECT_NE(t.generation, empty_generation);
}

}  // namespace
