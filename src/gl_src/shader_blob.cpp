/*
 * Turns a program cache into one block of bytes and back, and computes the key that ties such a
 * block to its sources, driver and build. WriteShaderBlob and ReadShaderBlob must handle the same
 * fields in the same order, because nothing in the bytes names a field. The reader goes through
 * blob_cursor, whose bounds check throws; ReadShaderBlob turns that into an empty result, so
 * damaged input costs only the stored cache. The remaining functions supply the file name, the
 * driver texts for the key and the release of the shader compiler.
 */
#include "gl_src/shader_blob.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "util_src/object_id.h"

namespace gl {
namespace {

// Reads little-endian fields front to back; every read checks the bytes left.
class blob_cursor {
public:
    // Borrows the bytes, which must outlive the cursor; text() and bytes() return copies that do
    // not depend on them.
    explicit blob_cursor(std::span<unsigned char const> bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return take(1)[0]; }
    std::uint32_t u32() {
        auto const b = take(4);
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    }
    std::uint64_t u64() {
        auto const b = take(8);
        std::uint64_t v = 0;
        // Goes from the last byte to the first, so b[0] ends up lowest: 02 01 followed by six zero
        // bytes reads as 0x0102 = 258.
        for (int i = 7; i >= 0; --i)
            v = v << 8 | b[static_cast<std::size_t>(i)];
        return v;
    }
    // A length, then that many bytes; the length is checked before anything is sized.
    std::string text(std::uint64_t limit = UINT64_MAX) {
        // The limit is exclusive: with 128, a text of 127 bytes passes and one of 128 throws. With
        // the default limit, take() does the bounding.
        std::uint64_t const n = u64();
        if (n >= limit)
            throw std::runtime_error("text of " + std::to_string(n) + " bytes, at most " + std::to_string(limit - 1));
        auto const b = take(n);
        return std::string(reinterpret_cast<char const*>(b.data()), b.size());
    }
    std::vector<std::uint8_t> bytes() {
        auto const b = take(u64());
        return {b.begin(), b.end()};
    }
    std::uint64_t left() const { return bytes_.size() - at_; }

private:
    std::span<unsigned char const> take(std::uint64_t n) {
        // Compares n with the bytes left instead of testing at_ + n, because a huge length from a
        // damaged blob could make that sum wrap and pass.
        if (n > left())
            throw std::runtime_error("blob ends: " + std::to_string(n) + " bytes wanted, " + std::to_string(left()) +
                                     " left");
        auto const b = bytes_.subspan(at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return b;
    }

    std::span<unsigned char const> bytes_;
    std::size_t at_ = 0;
};

// Counterpart of blob_cursor: shifts put the lowest byte first whatever the machine's own order,
// so 0x01020304 is stored as 04 03 02 01.
class blob_writer {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out_.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void text(std::string_view s) {
        u64(s.size());
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void bytes(std::vector<std::uint8_t> const& b) {
        u64(b.size());
        out_.insert(out_.end(), b.begin(), b.end());
    }
    // Moves the buffer out, so this is the last call on a writer.
    std::vector<unsigned char> take() { return std::move(out_); }

private:
    std::vector<unsigned char> out_;
};

// FNV-1a over the texts, each followed by its length so that neighbours cannot trade bytes.
struct fnv1a {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add(std::string_view s) {
        for (char const c : s)
            byte(static_cast<unsigned char>(c));
        for (int i = 0; i < 8; ++i)
            byte(static_cast<unsigned char>(s.size() >> (8 * i)));
    }
    void byte(unsigned char b) {
        // The xor comes before the multiplication; swapping the two would change the keys and make
        // stored blobs stale.
        h ^= b;
        h *= 0x100000001b3ull;
    }
};

}  // namespace

std::string ShaderBlobFileName(int quality) {
    return "gen_shader_pool_64bit_sq" + std::to_string(quality) + ".bin";
}

std::uint64_t ShaderBlobKey(std::span<std::string const> stage_sources, std::string_view gl_renderer,
                            std::string_view gl_version, std::string_view build_id) {
    // The hash depends on order: the same sources passed in another sequence give another key, so
    // callers must keep their order stable between runs.
    fnv1a h;
    for (std::string const& source : stage_sources)
        h.add(source);
    h.add(gl_renderer);
    h.add(gl_version);
    h.add(build_id);
    return h.h;
}

namespace {
std::string gl_text(GLenum name) {
    GLubyte const* text = glGetString(name);
    // glGetString returns null on an error; that becomes an empty text, since building a
    // std::string from null is undefined.
    return text ? std::string(reinterpret_cast<char const*>(text)) : std::string();
}
}  // namespace

std::string GLRendererGL() {
    return gl_text(GL_RENDERER);
}

std::string GLVersionGL() {
    return gl_text(GL_VERSION);
}

void ReleaseShaderCompilerGL() {
    glReleaseShaderCompiler();
    GLGlobalState::instance().compiler_released_ = true;
}

std::optional<GLProgramCache> ReadShaderBlob(std::span<unsigned char const> bytes, std::uint64_t key) {
    if (bytes.empty())
        return std::nullopt;
    try {
        blob_cursor in(bytes);
        // Each read advances the cursor, so the three tests must stay in the order of the layout.
        // A stale blob is turned away here, before any record is read.
        if (in.u8() != 1 || in.u64() != kShaderBlobTag || in.u64() != key)
            return std::nullopt;
        std::uint64_t const count = in.u64();
        // The smallest record: an empty key, no holder, three empty texts.
        constexpr std::uint64_t kMinRecordBytes = 8 + 1 + 3 * 8;
        // Bounds the count before reserve() uses it: a record takes at least 33 bytes, so with 330
        // bytes left a count of 11 is refused. Dividing avoids the overflow that count * 33 could
        // have.
        if (count > in.left() / kMinRecordBytes)
            return std::nullopt;
        GLProgramCache cache;
        cache.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            std::string const program_key = in.text(GLProgramCache::kKeyCapacity);
            ShaderCacheEntry entry;
            // Without a program the record goes straight on to its three names; the entry is still
            // kept, with no holder.
            if (in.u8() == 1) {
                std::string vertex = in.text();
                std::string geometry = in.text();
                std::string fragment = in.text();
                ProgramBinary binary;
                if (in.u8() == 1)
                    binary.format_ = in.u32();
                binary.bytes_ = in.bytes();
                // A format alone gives nothing to link, so it is dropped when the binary is empty.
                if (binary.bytes_.empty())
                    binary.format_.reset();
                std::string name = in.text();
                // Object ids are not part of the blob; a loaded program takes a fresh one from
                // this run.
                entry.program.emplace(std::move(vertex), std::move(geometry), std::move(fragment),
                                      util::next_object_id(), std::move(name), std::move(binary));
            }
            entry.full_name = in.text();
            entry.file_name = in.text();
            entry.vpath = in.text();
            // The cache is keyed by the entry's full name; a record whose two names differ is damaged.
            if (entry.full_name != program_key)
                return std::nullopt;
            cache.insert(std::move(entry));
        }
        return cache;
    } catch (std::exception const&) {
        // Also covers a failed allocation. The half-filled cache is discarded, so a caller gets
        // the whole cache or none.
        return std::nullopt;
    }
}

std::vector<unsigned char> WriteShaderBlob(GLProgramCache const& cache, std::uint64_t key) {
    blob_writer out;
    out.u8(1);
    out.u64(kShaderBlobTag);
    out.u64(key);
    // The reader takes exactly this many records, so the count must match the entries visited
    // below.
    out.u64(cache.size());
    cache.for_each([&out](ShaderCacheEntry const& entry) {
        // The full name is written twice, here as the record's key and again after the program;
        // the reader compares the two to detect damage.
        out.text(entry.full_name);
        out.u8(entry.program ? 1 : 0);
        if (entry.program) {
            GLShaderHolder const& p = *entry.program;
            out.text(p.vertex_source());
            out.text(p.geometry_source());
            out.text(p.fragment_source());
            // The flag tells the reader whether four format bytes follow. The length of the binary
            // is written in either case, as 0 when there is none.
            out.u8(p.binary().format_ ? 1 : 0);
            if (p.binary().format_)
                out.u32(*p.binary().format_);
            out.bytes(p.binary().bytes_);
            out.text(p.full_name());
        }
        out.text(entry.full_name);
        out.text(entry.file_name);
        out.text(entry.vpath);
    });
    return out.take();
}

}  // namespace gl
