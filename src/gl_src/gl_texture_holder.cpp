#include "gl_src/gl_texture_holder.h"

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_task_list.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace gl {

GLTextureHolder::GLTextureHolder() : texture_state_t{.generation = util::next_object_id()} {}

GLTextureHolder::~GLTextureHolder() { erase(); }

void GLTextureHolder::erase() {
    if (detail::gl_teardown_begun()) return;
    // Whatever its recorded size: an upload that failed in glTexStorage2D leaves a name with a size
    // GL refused (zero or negative), and that name is ours to delete all the same.
    if (texture) {
        // Unbinding touches GL, so it happens in the task on the GL thread. Until then the units
        // still name (texture, old generation), which no holder uses any more.
        detail::queue_gl_task([name = *texture, gen = generation] {
            if (GLGlobalState* state = GLGlobalState::instance_if_constructed()) state->texture_units_.unbind(name, gen);
            if (glIsTexture(name) != GL_TRUE) {
                LOG_W << "GL: Tried deleting non-texture" << name;
                return;
            }
            glDeleteTextures(1, &name);
        });
    }
    generation = util::next_object_id();
    kind = 2;
    width = 0;
    height = 0;
    texture.reset();
    gl_type = 0;
    format = 0;
    internal_format = 0;
    target = 0;
    mip_count = 0;
}

}  // namespace gl
