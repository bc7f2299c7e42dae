#pragma once
// One GL fence, used to keep the CPU from running more than a frame ahead of the GPU. Dropping the
// syncer queues the fence's deletion on the GL task list (gl_task_list.h).

#include <optional>

#include "gl_src/gl_types.h"

namespace gl {

class GLSyncer {
public:
    GLSyncer() = default;
    GLSyncer(GLSyncer&& other) noexcept { swap(other); }
    GLSyncer& operator=(GLSyncer&& other) noexcept { swap(other); return *this; }
    ~GLSyncer();

    void swap(GLSyncer& other) noexcept { fence_.swap(other.fence_); }

    // Waits up to 10 ms for the held fence; the result is ignored. GL thread only.
    void client_waitGL();
    // Replaces the held fence (deleted at once) by a new one after the commands issued so far.
    // GL thread only.
    void fenceGL();

    std::optional<GLsync> fence() const { return fence_; }

private:
    std::optional<GLsync> fence_;
};

// Returns once every GL command issued so far has finished (glFinish). GL thread only.
void FinishGL();

}  // namespace gl
