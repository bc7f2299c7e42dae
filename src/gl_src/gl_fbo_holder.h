#pragma once
// A GL framebuffer and the attachments it should have. Attachments are recorded on any thread and
// applied by the next push on the GL thread; dropping the holder queues the framebuffer's deletion
// on the GL task list (gl_task_list.h). The window's own framebuffer is gl_screen.h's.
//
// Move-only; a move swaps the whole state, so the moved-from holder releases whatever the
// destination held.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include <boost/container/static_vector.hpp>

#include "gl_src/gl_types.h"

namespace gl {

class GLTextureHolder;

struct fbo_texture_attachment_t {
    GLenum point = 0;  // e.g. GL_COLOR_ATTACHMENT0
    GLuint texture = 0;
    std::int32_t generation = 0;
    GLenum target = 0;  // always GL_TEXTURE_2D
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(fbo_texture_attachment_t const&, fbo_texture_attachment_t const&) = default;
};

struct fbo_renderbuffer_attachment_t {
    GLenum point = 0;
    GLuint renderbuffer = 0;

    friend bool operator==(fbo_renderbuffer_attachment_t const&, fbo_renderbuffer_attachment_t const&) = default;
};

namespace detail {

// Everything a GLFBOHolder owns, in one record so that a move swaps it whole.
struct fbo_state_t {
    static constexpr std::size_t kMaxAttachments = 4;

    std::optional<GLuint> framebuffer_;
    std::int32_t identity_ = 0;
    boost::container::static_vector<fbo_texture_attachment_t, kMaxAttachments> texture_attachments_;
    boost::container::static_vector<fbo_renderbuffer_attachment_t, kMaxAttachments> renderbuffer_attachments_;
    bool dirty_ = true;  // attachments changed since the last push
};

}  // namespace detail

class GLFBOHolder : private detail::fbo_state_t {
public:
    using fbo_state_t::kMaxAttachments;

    // No framebuffer, no attachments, dirty, a fresh identity.
    GLFBOHolder();
    GLFBOHolder(GLFBOHolder&& other) noexcept : GLFBOHolder() { swap(other); }
    GLFBOHolder& operator=(GLFBOHolder&& other) noexcept { swap(other); return *this; }
    ~GLFBOHolder();

    void swap(GLFBOHolder& other) noexcept { std::swap<fbo_state_t>(*this, other); }

    // Attaches level 0 of the texture at the point (any thread, no GL call). Setting the same
    // texture (name, generation, size) again keeps the holder clean. A fifth point throws the
    // fixed-capacity container's allocation exception and inserts nothing.
    void set_texture_attachment(GLenum point, GLTextureHolder const& texture);
    // Attaches a renderbuffer the caller owns at the point (any thread, no GL call); same capacity
    // rule.
    void set_renderbuffer_attachment(GLenum point, GLuint renderbuffer);

    // Binds the framebuffer, creating it and applying changed attachments first. Costs no GL call
    // when it is bound and clean. Throws GLException when an attachment fails. GL thread only.
    void push();
    // push, then clears the colour, depth and stencil buffers that have texture attachments,
    // under the requested render state (masks and viewport govern the clear). GL thread only.
    void push_and_clear();

    std::optional<GLuint> framebuffer() const { return framebuffer_; }
    // Never 0, which stands for the screen in the bound-framebuffer cache.
    std::int32_t identity() const { return identity_; }
    // Sorted ascending by attachment point.
    auto const& texture_attachments() const { return texture_attachments_; }
    auto const& renderbuffer_attachments() const { return renderbuffer_attachments_; }
    bool dirty() const { return dirty_; }
};

}  // namespace gl
