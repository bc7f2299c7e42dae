/*
 * Holds one GPU fence that the GL thread replaces and waits on, and hands its deletion to the GL
 * task list when the holder dies.
 */
#include "gl_src/gl_syncer.h"

#include <cstdint>

#include "gl_src/gl_headers.h"
#include "gl_src/gl_task_list.h"
#include "util_src/log.h"

namespace gl {

GLSyncer::~GLSyncer() {
    if (!fence_ || detail::gl_teardown_begun()) return;
    // Copied out because the task runs after this object is gone.
    GLsync const fence = *fence_;
    fence_.reset();
    detail::queue_gl_task([fence] {
        if (glIsSync(fence) != GL_TRUE) {
            LOG_W << "GL: Tried deleting non-sync" << reinterpret_cast<std::uintptr_t>(fence);
            return;
        }
        glDeleteSync(fence);
    });
}

void GLSyncer::client_waitGL() {
    if (fence_) (void)glClientWaitSync(*fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 10'000'000);  // ns
}

void GLSyncer::fenceGL() {
    if (fence_) {
        glDeleteSync(*fence_);
        fence_.reset();
    }
    // glFenceSync returns 0 on failure; fence_ then stays empty and later waits return
    // immediately.
    if (GLsync const fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) fence_ = fence;
}

void FinishGL() { glFinish(); }

}  // namespace gl
