#pragma once
// The binary shader blob: the whole program cache (sources, driver binaries, names) kept in the
// preference folder between runs, so later starts link stored binaries instead of compiling GLSL.
//
// Layout (little-endian; counts and lengths u64, texts as length then bytes):
//   byte-order flag (1), tag kShaderBlobTag, key (u64: ShaderBlobKey of the run that wrote it),
//   program count N, N records:
//     key text (below 128 bytes), holder byte (1: a program follows),
//     when 1: vertex, geometry and fragment source texts, binary-format byte (1: a u32 format
//       follows), binary bytes (length 0: none), the holder's program name text,
//     full program name, source file name, resolved virtual path (texts).
//
// A blob is trusted only when its key equals this run's: a change of any shader source, of the
// GL driver (renderer or version) or of the build makes it stale, and it is then ignored and
// written anew. Every length is checked against the bytes that remain before anything is sized.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gl_src/gl_program_cache.h"

namespace gl {

inline constexpr std::uint64_t kShaderBlobTag = 0xb1eba1080cc94ull;

// "gen_shader_pool_64bit_sq<quality>.bin".
std::string ShaderBlobFileName(int quality);

// The identity the blob must carry: a hash of every program's stage sources (in the order given),
// the GL renderer and version texts, and the build's identity.
std::uint64_t ShaderBlobKey(std::span<std::string const> stage_sources, std::string_view gl_renderer,
                            std::string_view gl_version, std::string_view build_id);

// The GL renderer and version texts of the current context, for ShaderBlobKey. GL thread.
std::string GLRendererGL();
std::string GLVersionGL();

// glReleaseShaderCompiler, and the GL state's note that it was released (the next compile warns
// once). GL thread, with the GL state constructed.
void ReleaseShaderCompilerGL();

// The cache held in `bytes`, or none when the blob is empty, not little-endian, of another tag or
// key, or does not read completely (a key of 128 bytes or more, a length beyond the bytes left). Of
// two records with one key the first counts. Builds holders without GL calls. Any thread.
std::optional<GLProgramCache> ReadShaderBlob(std::span<unsigned char const> bytes, std::uint64_t key);

// The blob of `cache`, every entry in its iteration order. Any thread, while nothing changes the
// cache.
std::vector<unsigned char> WriteShaderBlob(GLProgramCache const& cache, std::uint64_t key);

}  // namespace gl
