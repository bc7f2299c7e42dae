/*
 * Checks how a framebuffer holder records attachments on the CPU side and turns them into GL calls
 * only when it is pushed. Setting an attachment edits a sorted list of at most four points and
 * raises the dirty flag when an entry differs; push() creates and binds the framebuffer, attaches
 * what is listed and lowers the flag, and push_and_clear() adds a clear under the render state
 * requested in GLGlobalState. The binding is cached in that global state and compared with the
 * holder's identity. Tests empty the call log just before the step they measure, so setup calls do
 * not count.
 */
#include "gl_src/gl_fbo_holder.h"

#include <gtest/gtest.h>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"
#include "util_src/object_id.h"

namespace {

using test::GLStateTest;
using test::make_texture;

TEST(GLFBOHolder, RecordsATextureAttachmentWithoutAGLCall) {
    test::clear_gl_calls();
    gl::GLTextureHolder t;
    t.width = t.height = 8;  // no texture name: nothing to delete
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    ASSERT_EQ(fbo.texture_attachments().size(), 1u);
    // The entry is a copy of the point, name, generation, target and size. The name is 0 here
    // because the holder has no texture.
    EXPECT_EQ(fbo.texture_attachments()[0],
              (gl::fbo_texture_attachment_t{GL_COLOR_ATTACHMENT0, 0, t.generation, GL_TEXTURE_2D, 8, 8}));
    EXPECT_TRUE(fbo.dirty());
    EXPECT_FALSE(fbo.framebuffer());
    EXPECT_TRUE(test::gl_calls().empty());
}

TEST_F(GLStateTest, AttachingTheSameTextureAgainCostsNothing) {
    gl::GLTextureHolder t = make_texture(8, 8);
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    fbo.push();
    EXPECT_FALSE(fbo.dirty());

    test::clear_gl_calls();
    // Name, generation and size equal the recorded entry, so the flag stays down. The push after
    // it needs no bind either, as this framebuffer is still the cached one.
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    EXPECT_FALSE(fbo.dirty());
    fbo.push();
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());

    // A re-upload with a new size reallocates storage: new size, new generation.
    t.width = t.height = 16;
    t.generation = util::next_object_id();
    // The GL name is unchanged, so only the size and generation can reveal the new storage. The
    // entry for the point is replaced, not added a second time.
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    EXPECT_TRUE(fbo.dirty());
    EXPECT_EQ(fbo.texture_attachments().size(), 1u);
    EXPECT_EQ(fbo.texture_attachments()[0].width, 16);
}

TEST(GLFBOHolder, AttachmentsStaySortedAndAFifthPointIsRefused) {
    gl::GLTextureHolder t;
    gl::GLFBOHolder fbo;
    // Set out of order on purpose. The list sorts by the enum's value, which puts the depth point
    // after the colour points.
    for (GLenum const point : {GL_DEPTH_ATTACHMENT, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1})
        fbo.set_texture_attachment(point, t);
    auto points = [&] {
        std::vector<GLenum> out;
        for (auto const& a : fbo.texture_attachments()) out.push_back(a.point);
        return out;
    };
    std::vector<GLenum> const four = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                      GL_DEPTH_ATTACHMENT};
    EXPECT_EQ(points(), four);

    // The refusal must leave the list as it was, so a caller that catches the exception still has
    // its four points.
    EXPECT_THROW(fbo.set_texture_attachment(GL_COLOR_ATTACHMENT3, t), std::exception);
    EXPECT_EQ(points(), four);

    // Replacing one of the four points still fits.
    t.width = 2;
    EXPECT_NO_THROW(fbo.set_texture_attachment(GL_COLOR_ATTACHMENT1, t));
    EXPECT_EQ(points(), four);
    EXPECT_EQ(fbo.texture_attachments()[1].width, 2);
}

TEST_F(GLStateTest, PushCreatesAttachesAndThenCostsNothing) {
    gl::GLTextureHolder color = make_texture(16, 16);
    gl::GLTextureHolder depth = make_texture(16, 16, GL_DEPTH_COMPONENT24);
    gl::GLFBOHolder fbo;
    // Depth is set first, yet colour is attached first below: push() follows the sorted list, not
    // the order of the calls.
    fbo.set_texture_attachment(GL_DEPTH_ATTACHMENT, depth);
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, color);
    test::clear_gl_calls();

    fbo.push();
    ASSERT_TRUE(fbo.framebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    EXPECT_EQ(state().bound_framebuffer_, fbo.identity());
    EXPECT_EQ(test::gl_call_count("glGenFramebuffers"), 1u);
    auto const attached = test::gl_calls_named("glFramebufferTexture2D");
    ASSERT_EQ(attached.size(), 2u);
    // The log keeps arguments as doubles, hence the cast of the name. The last argument is mip
    // level 0.
    EXPECT_EQ(attached[0].args, (std::vector<double>{GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                                     double(*color.texture), 0}));
    EXPECT_EQ(attached[1].args[1], GL_DEPTH_ATTACHMENT);

    test::clear_gl_calls();
    fbo.push();
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
}

TEST_F(GLStateTest, AnAttachmentGLRejectsThrowsAndTheHolderStaysDirty) {
    gl::GLTextureHolder bogus;
    bogus.texture = 4242;  // never generated
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, bogus);
    // The fbo has its own copy of 4242, so the push still fails. Without the reset, the texture
    // holder would end its life owning a name it never generated.
    bogus.texture.reset();
    try {
        fbo.push();
        FAIL() << "no GLException";
    } catch (gl::GLException const& e) {
        std::string const text = e.what();
        EXPECT_NE(text.find("GL_INVALID_OPERATION:1282,\nmsg:glFramebufferTexture2D"), std::string::npos) << text;
        // A search that may only match at position 0 is a prefix test: the text must start with
        // the place of the failure.
        EXPECT_EQ(text.rfind("glerror:/gl_fbo_holder.cpp:push:", 0), 0u) << text;
    }
    // The framebuffer was created and bound before the attach failed. The flag stays up, so the
    // attachment is not mistaken for one GL has accepted.
    EXPECT_TRUE(fbo.framebuffer());
    EXPECT_TRUE(fbo.dirty());
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), *fbo.framebuffer());
    EXPECT_EQ(state().bound_framebuffer_, fbo.identity());  // the cache matches GL
}

TEST_F(GLStateTest, PushAndClearClearsOnlyBuffersWithTextureAttachments) {
    struct case_t {
        char const* name;
        std::vector<GLenum> texture_points;
        bool renderbuffer;
        // The expected glClear bits; empty means that no glClear may be sent.
        std::optional<GLbitfield> clear;
    };
    // The colour bit needs a texture at colour point 0 and the depth bit a texture at the depth
    // point. A renderbuffer adds no bit, and neither does a texture at colour point 1.
    std::vector<case_t> const cases = {
        {"colour", {GL_COLOR_ATTACHMENT0}, false, GL_COLOR_BUFFER_BIT},
        {"colour and depth", {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}, false,
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {"depth texture, colour renderbuffer", {GL_DEPTH_ATTACHMENT}, true, GL_DEPTH_BUFFER_BIT},
        {"renderbuffer only", {}, true, std::nullopt},
        {"second colour attachment only", {GL_COLOR_ATTACHMENT1}, false, std::nullopt},
    };
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<gl::GLTextureHolder> textures;
        gl::GLFBOHolder fbo;
        for (GLenum const point : c.texture_points) {
            textures.push_back(make_texture(16, 16, point == GL_DEPTH_ATTACHMENT ? GL_DEPTH_COMPONENT24 : GL_RGBA8));
            fbo.set_texture_attachment(point, textures.back());
        }
        if (c.renderbuffer) fbo.set_renderbuffer_attachment(GL_COLOR_ATTACHMENT0, renderbuffer);
        state().requested().mask = "rgbad";
        // Leaves a state change pending, so in_sync_ being true after the clear proves that the
        // requested state was applied on the way.
        state().mark_out_of_sync();
        test::clear_gl_calls();

        fbo.push_and_clear();
        EXPECT_EQ(state().bound_framebuffer_, fbo.identity());
        auto const clears = test::gl_calls_named("glClear");
        if (c.clear) {
            ASSERT_EQ(clears.size(), 1u);
            EXPECT_EQ(clears[0].args[0], double(*c.clear));
            EXPECT_TRUE(state().in_sync_);  // the requested state governed the clear
        } else {
            EXPECT_TRUE(clears.empty());
        }
    }
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLStateTest, PushAndClearUsesTheRequestedMasksAndViewport) {
    gl::GLTextureHolder color = make_texture(16, 16);
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, color);
    glClearColor(1, 0, 0, 1);
    gl::RenderState& want = state().requested();
    want.mask = "rgba";
    want.viewport_x = want.viewport_y = 0;
    want.viewport_width = want.viewport_height = 16;
    state().mark_out_of_sync();
    fbo.push_and_clear();

    // Then only green may be written, and only in the left half.
    glClearColor(0, 1, 0, 1);
    // Red is masked off, so the red of the first clear survives under the green: the left half
    // becomes 255, 255, 0.
    state().requested().mask = "ga";
    state().mark_out_of_sync();
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 16);
    fbo.push_and_clear();
    glDisable(GL_SCISSOR_TEST);

    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    // Byte offset of x = 15 in the first row, beyond the 8 pixel wide scissor box, where the first
    // clear's red must remain. Offset 0 is x = 0, inside the box.
    std::size_t const right = 15 * 4;
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + right, pixels.begin() + right + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

}  // namespace
