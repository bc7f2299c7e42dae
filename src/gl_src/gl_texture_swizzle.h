#pragma once
// Channel swizzles of textures: how a texture's stored channels reach the shaders that sample it.

namespace gl {

class GLTextureHolder;

// A one-channel (GL_R8) texture made to read as (1, 1, 1, red): white, its one channel as alpha, as
// an RGBA texture of white with the same alpha would. Shaders written for the RGBA form read it
// unchanged at a quarter of the memory. GL thread; binds through the texture-unit cache; throws
// GLException naming `label` on a GL error.
void SwizzleRedToAlphaGL(GLTextureHolder const& texture, char const* label);

}  // namespace gl
