/*
 * Exercises the GL objects a render loop holds: what LoadGL creates, how the upload ring gives up
 * its buffers, and how cached holders are found again by key. The first two tests need the
 * fixture's GL context, the last does not. Deletion is deferred: a destroyed ring's buffers go
 * when run_gl_tasks runs, unless the context is marked lost.
 */
#include "gfx_src/render_loop_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gl_draw_fixture.h"

namespace {

using RenderLoopDataGL = test::GLDrawTest<16, 16>;

TEST_F(RenderLoopDataGL, LoadingCreatesTheUnpackRingAndTheFallbackTexturesWithoutAGLError) {
    gfx::RenderLoopData loop;
    loop.LoadGL();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A set, so that a buffer name handed out twice leaves the count short of kBuffers.
    std::set<GLuint> ids;
    for (GLuint id : loop.unpack_ring.ids()) {
        EXPECT_EQ(glIsBuffer(id), GL_TRUE);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), gfx::UnpackBufferRing::kBuffers);
    GLint bound = -1;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);  // later uploads read client memory again

    struct case_t {
        char const* name;
        GLenum internal_format;
    } const cases[] = {
        {"emptyDepthTexture", GL_DEPTH_COMPONENT24}, {"emptyTexture2D_RGBA", GL_RGBA8},
        {"emptyTexture2D_RGBA_Fill0", GL_RGBA8},     {"emptyTexture2D_RGBA_Fill1", GL_RGBA8},
        {"emptyTexture2D_RGB", GL_RGB8},             {"emptyTexture2D_R_Fill0", GL_R8},
        {"emptyTexture2D_R_Fill1", GL_R8},
    };
    for (case_t const& c : cases) {
        gl::GLTextureHolder const* texture = loop.FallbackTexture(c.name);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_TRUE(texture->texture.has_value()) << c.name;
        EXPECT_EQ(texture->width, 2) << c.name;
        EXPECT_EQ(texture->height, 2) << c.name;
        EXPECT_EQ(texture->internal_format, c.internal_format) << c.name;
    }
    EXPECT_EQ(loop.FallbackTexture("emptyTexture2D_B"), nullptr);
    EXPECT_TRUE(loop.postprocess_quad.flushed());
    EXPECT_TRUE(loop.sprite_quad.flushed());
}

TEST_F(RenderLoopDataGL, TheRingsBuffersAreDeletedOnTheGLThreadWhileTheContextLives) {
    std::array<GLuint, gfx::UnpackBufferRing::kBuffers> ids{};
    {
        // The names are copied out because they are queried after the ring has been destroyed.
        gfx::UnpackBufferRing ring;
        ring.CreateGL();
        ids = ring.ids();
    }
    gl::detail::run_gl_tasks();
    for (GLuint id : ids)
        EXPECT_EQ(glIsBuffer(id), GL_FALSE);

    gfx::UnpackBufferRing lost;
    lost.CreateGL();
    std::array<GLuint, gfx::UnpackBufferRing::kBuffers> const kept = lost.ids();
    gl::detail::context_lost = true;
    {
        // The move makes the ring die at the closing brace, while the flag is set, and not at the
        // end of the test.
        gfx::UnpackBufferRing dropped = std::move(lost);
    }
    // Nothing was queued for a context that is gone: the names are simply forgotten.
    gl::detail::context_lost = false;
    // Gives a wrongly queued delete the chance to run, which the loop below would notice.
    gl::detail::run_gl_tasks();
    for (GLuint id : kept)
        EXPECT_EQ(glIsBuffer(id), GL_TRUE);
}

TEST(RenderLoopData, CacheKeysKeepTheNameAndTheNumberApart) {
    // Joined without a separator, x with 10 and x1 with 0 both read x10, and the map pairs both
    // read map12. If a zero were left out, x with 1 would meet x1 with 0.
    struct case_t {
        char const* name_a;
        std::uint64_t n_a;
        char const* name_b;
        std::uint64_t n_b;
    } const cases[] = {{"x", 10, "x1", 0}, {"x", 1, "x1", 0}, {"map", 12, "map1", 2}};
    for (case_t const& c : cases)
        EXPECT_NE(gfx::RenderLoopCacheKey(c.name_a, c.n_a), gfx::RenderLoopCacheKey(c.name_b, c.n_b));

    gfx::RenderLoopData loop;
    gl::GLTextureHolder& a = loop.GetTexture("x", 10);
    gl::GLTextureHolder& b = loop.GetTexture("x1", 0);
    EXPECT_NE(&a, &b);
    // Also shows that adding a second key did not move the first holder.
    EXPECT_EQ(&loop.GetTexture("x", 10), &a);  // the same pair, the same holder
    EXPECT_EQ(&loop.GetVBO(3), &loop.GetVBO(3));
    EXPECT_EQ(loop.texture_cache.size(), 2u);
}

}  // namespace
