#include "gfx_src/compress_texture.h"

#include <cereal/archives/portable_binary.hpp>

#include <cstdint>
#include <istream>
#include <string>

#include "misc_src/file_io.h"
#include "util_src/exception.h"

namespace gfx::CompressTexture {
namespace {

// Bytes of the archive before the level count: the byte order flag, format, width and height.
constexpr std::uint64_t kHeaderBytes = 1 + 4 + 4 + 4;
constexpr std::uint64_t kCountBytes = 8;

[[noreturn]] void throw_short(std::string_view name, std::string const& what, std::uint64_t wanted,
                              std::uint64_t remaining) {
    throw cereal::Exception(std::string(name) + ": .etc2 container ends early: " + what + " wants " +
                            std::to_string(wanted) + " bytes, " + std::to_string(remaining) + " remain");
}

// The bytes the archive has not read yet. The archive reads through a stream that cannot tell its
// position, so the reader counts what it consumed itself.
class remaining_bytes {
public:
    remaining_bytes(std::uint64_t total, std::string_view name) : left_(total), name_(name) {}

    void take(std::uint64_t n, std::string const& what) {
        if (n > left_) throw_short(name_, what, n, left_);
        left_ -= n;
    }
    std::uint64_t left() const { return left_; }

private:
    std::uint64_t left_;
    std::string_view name_;
};

}  // namespace

gl::CompressedTexture LoadCompressedTexture(std::vector<unsigned char> const& idata, std::string_view name) {
    KESTEL_ASSERT(idata.empty() == false);
    misc::vector_stream buffer;
    buffer.set_vector(idata);
    std::istream stream(&buffer);

    remaining_bytes remaining(idata.size(), name);
    remaining.take(kHeaderBytes, "the header");
    cereal::PortableBinaryInputArchive ar(stream);  // reads the byte order flag
    gl::CompressedTexture out;
    ar(out.format, out.width, out.height);

    remaining.take(kCountBytes, "the level count");
    std::uint64_t level_count = 0;
    ar(level_count);
    // Every level takes at least its 8-byte count: a larger level count cannot be real, and must
    // not size the vector.
    if (level_count > remaining.left() / kCountBytes)
        throw cereal::Exception(std::string(name) + ": .etc2 container ends early: " + std::to_string(level_count) +
                                " levels in " + std::to_string(remaining.left()) + " remaining bytes");
    out.levels.resize(static_cast<std::size_t>(level_count));

    for (std::size_t i = 0; i < out.levels.size(); ++i) {
        std::string const level = "level " + std::to_string(i);
        remaining.take(kCountBytes, "the byte count of " + level);
        std::uint64_t byte_count = 0;
        ar(byte_count);
        remaining.take(byte_count, level);
        std::vector<std::uint8_t>& bytes = out.levels[i];
        bytes.resize(static_cast<std::size_t>(byte_count));
        if (!bytes.empty()) ar(cereal::binary_data(bytes.data(), bytes.size()));
    }
    return out;
}

}  // namespace gfx::CompressTexture
