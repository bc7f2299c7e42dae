/*
 * Sets a texture's sampling swizzle so that red, green and blue read as one and alpha reads the
 * stored red channel.
 */
#include "gl_src/gl_texture_swizzle.h"

#include <string>

#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_texture_holder.h"

namespace gl {

void SwizzleRedToAlphaGL(GLTextureHolder const& texture, char const* label) {
    detail::LogGLErrors(GL_POS);
    // Binding also makes the texture's unit active, so the glTexParameteri calls below act on this
    // texture.
    texture.bind(TextureSampling{.filter = std::nullopt, .wrap = GL_CLAMP_TO_EDGE});
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    detail::ThrowGLErrors(GL_POS, std::string("swizzle of ") + label);
}

}  // namespace gl
