#pragma once
// Texture upload: the two ways pixels reach a GLTextureHolder, and the tables they use. The
// uploads themselves are members of GLTextureHolder (gl_texture_holder.h) and live in gl_texture.cpp.
//
//   gl::GLTextureHolder tex;                                   // GL thread from here on
//   tex.upload_impl(0, {w, h}, GL_UNSIGNED_BYTE, pixels.data(), GL_RED, GL_R8, GL_TEXTURE_2D,
//                   "snowflake0_r");                           // full mip chain, generated
//   auto etc = gl::GLTextureHolder::upload_compressed(container, "noisy_normals4_rgb");
//   std::int32_t unit = tex.bind({.wrap = GL_REPEAT});         // for glUniform1i

#include <cstdint>
#include <string>
#include <vector>

#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_types.h"
#include "math_src/vec.h"

namespace gl {

// The standard name of one of the 30 enums texture messages mention (formats, types, the 2D
// target), e.g. "GL_DEPTH_COMPONENT24"; any other value in decimal (GL_UNSIGNED_BYTE is "5121").
std::string GLEnumName(GLenum value);

// Channels of a pixel format, for the pixel-store alignment: 3 for GL_RGB and ETC2 RGB, 4 for
// GL_RGBA and ETC2 RGBA, 2 for the two-channel formats, 1 for anything else.
std::int32_t format_channel_count(GLenum format);

// The compressed internal format of an ".etc2" container's channel count (1 R11 EAC, 2 RG11 EAC,
// 3 RGB8 ETC2, 4 RGBA8 ETC2 EAC); 0 for any other count, which GL rejects at storage allocation.
GLenum compressed_format_for_channels(std::int32_t channels);

// Levels of a full mip chain: floor(log2(max(width, height))) + 1; 1 for sizes below 1.
std::int32_t full_mip_chain_length(std::int32_t width, std::int32_t height);

// The size of each of `levels` levels below (width, height): each halves the one before, never
// below 1 in either dimension.
std::vector<math::Vec2<std::int32_t>> mip_level_sizes(std::int32_t width, std::int32_t height, std::size_t levels);

}  // namespace gl
