/*
 * Keeps the wanted attachments in two lists and brings the GL framebuffer in line with them
 * lazily. The setters only edit the lists and raise dirty_; push creates the name on first use,
 * binds it and sends the lists. The identity is what GLGlobalState remembers as bound, which lets
 * push skip work for a holder that is current and clean. The destructor passes on just the GL
 * name, so the holder can be gone before the deletion runs.
 */
#include "gl_src/gl_fbo_holder.h"

#include <algorithm>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_task_list.h"
#include "gl_src/gl_texture_holder.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace gl {

GLFBOHolder::GLFBOHolder() : fbo_state_t{.identity_ = util::next_object_id()} {}

GLFBOHolder::~GLFBOHolder() {
    if (!framebuffer_ || detail::gl_teardown_begun()) return;
    // The bound-framebuffer cache may still name this identity; identities are never reused, so the
    // next push of any holder rebinds.
    detail::queue_gl_task([name = *framebuffer_] {
        // This runs when the task list gets to it, possibly long after the destructor, so it asks
        // GL about the name as it is then.
        if (glIsFramebuffer(name) != GL_TRUE) {
            LOG_W << "GL: Tried deleting non-framebuffer" << name;
            return;
        }
        glDeleteFramebuffers(1, &name);
    });
}

void GLFBOHolder::set_texture_attachment(GLenum point, GLTextureHolder const& texture) {
    // A texture without a GL name is recorded as 0, which detaches the point on push; setting it
    // again once it has a name makes a different entry. push sends only point and texture.
    // Generation and size serve the comparison, so a re-created texture that got the same name
    // still marks the holder dirty.
    fbo_texture_attachment_t const entry{.point = point,
                                         .texture = texture.texture.value_or(0),
                                         .generation = texture.generation,
                                         .target = GL_TEXTURE_2D,
                                         .width = texture.width,
                                         .height = texture.height};
    auto const same_point = [point](fbo_texture_attachment_t const& a) { return a.point == point; };
    auto existing = std::find_if(texture_attachments_.begin(), texture_attachments_.end(), same_point);
    if (existing != texture_attachments_.end() && *existing == entry) return;
    dirty_ = true;
    // Erasing first frees a slot, so replacing a point works even with four attached. It also
    // invalidates the iterator, hence the fresh search for the sorted position.
    if (existing != texture_attachments_.end()) texture_attachments_.erase(existing);
    auto const at = std::lower_bound(texture_attachments_.begin(), texture_attachments_.end(), point,
                                     [](fbo_texture_attachment_t const& a, GLenum p) { return a.point < p; });
    texture_attachments_.insert(at, entry);  // throws when four other points are attached
}

void GLFBOHolder::set_renderbuffer_attachment(GLenum point, GLuint renderbuffer) {
    fbo_renderbuffer_attachment_t const entry{.point = point, .renderbuffer = renderbuffer};
    auto existing = std::find_if(renderbuffer_attachments_.begin(), renderbuffer_attachments_.end(),
                                 [point](fbo_renderbuffer_attachment_t const& a) { return a.point == point; });
    if (existing != renderbuffer_attachments_.end() && *existing == entry) return;
    dirty_ = true;
    if (existing != renderbuffer_attachments_.end()) renderbuffer_attachments_.erase(existing);
    // This list keeps call order instead of sorting; a replaced point moves to the end.
    renderbuffer_attachments_.push_back(entry);  // throws when four other points are attached
}

void GLFBOHolder::push() {
    GLGlobalState& state = GLGlobalState::instance();
    if (state.bound_framebuffer_ == identity_ && !dirty_ && framebuffer_) return;
    if (!framebuffer_) {
        framebuffer_ = detail::GenGLName(glGenFramebuffers, GL_POS);
        detail::ThrowGLErrors(GL_POS, "glGenFramebuffers");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer_);
    // Recorded at once, so the cache matches GL even when an attachment below throws; the holder
    // stays dirty and the next push retries.
    state.bound_framebuffer_ = identity_;
    // Attachments belong to the GL framebuffer object, so a clean holder needs only the bind.
    if (!dirty_) return;
    // Flushes older errors, so that the checks below blame the call they follow.
    detail::LogGLErrors(GL_POS);
    // The full list is resent. Points can be replaced but not removed, so there is nothing to
    // detach.
    for (fbo_texture_attachment_t const& a : texture_attachments_) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, a.point, GL_TEXTURE_2D, a.texture, 0);
        detail::ThrowGLErrors(GL_POS, "glFramebufferTexture2D");
    }
    for (fbo_renderbuffer_attachment_t const& a : renderbuffer_attachments_) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, a.point, GL_RENDERBUFFER, a.renderbuffer);
        detail::ThrowGLErrors(GL_POS, "glFramebufferRenderbuffer");
    }
    dirty_ = false;
}

void GLFBOHolder::push_and_clear() {
    push();
    GLbitfield mask = 0;
    for (fbo_texture_attachment_t const& a : texture_attachments_) {
        // Color attachment 0 plus a depth attachment gives the colour and depth bits;
        // renderbuffers add none, so a holder with only those is bound but not cleared.
        if (a.point == GL_COLOR_ATTACHMENT0) mask |= GL_COLOR_BUFFER_BIT;
        if (a.point == GL_DEPTH_ATTACHMENT) mask |= GL_DEPTH_BUFFER_BIT;
        if (a.point == GL_STENCIL_ATTACHMENT) mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0) return;
    GLGlobalState::instance().apply_render_state();
    glClear(mask);
}

}  // namespace gl
