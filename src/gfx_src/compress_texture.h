#pragma once
// The ".etc2" container: one ETC2/EAC image with all its mip levels in a cereal portable binary
// archive, in this order: byte order flag (1 byte, 1 little-endian), format (4 bytes, signed, the
// channel count 1..4), width, height (4 bytes each), level count (8 bytes), then per level its byte
// count (8 bytes) and that many bytes of compressed blocks. Trailing bytes are ignored.
//
//   auto bytes = kestel::assets::load_raw_found("noisy_normals4_rgb.etc2");
//   gl::CompressedTexture c = gfx::CompressTexture::LoadCompressedTexture(*bytes, "noisy_normals4_rgb.etc2");
//   gl::GLTextureHolder tex = gl::GLTextureHolder::upload_compressed(c, "noisy_normals4_rgb");  // GL thread
//
// A pure function of its input: any loading thread may read containers.

#include <string_view>
#include <vector>

#include "gl_src/compressed_texture.h"

namespace gfx::CompressTexture {

// Reads a container from its file bytes, in place. `name` (the file's name) goes into error texts.
// Empty bytes fail the assertion "idata.empty() == false". A container that ends before a field or
// a level is complete throws cereal::Exception naming the file; a level count or byte count larger
// than the bytes left is refused before anything is allocated. Format, sizes and level count are
// not checked against each other (the upload does that).
gl::CompressedTexture LoadCompressedTexture(std::vector<unsigned char> const& idata, std::string_view name);

}  // namespace gfx::CompressTexture
