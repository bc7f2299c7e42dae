/*
 * Reads and writes the pool of shared meshes as names followed by one multi-buffer record per
 * name, paired by position. Each io_ template describes one layout for both directions, and
 * IO::kReading switches on the steps that only a load needs. On a load the bytes are wrapped in a
 * stream, the names are checked, and each record is read, passed through check_record and only
 * then turned into a buffer. The pool is filled after the last record has passed, so a failure
 * yields no partial pool.
 */
#include "game_src/serialization/object_pool_file.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <istream>
#include <optional>
#include <sstream>
#include <streambuf>

#include "game_src/serialization/binary_io.h"
#include "gfx_src/mesh_map.h"
#include "gl_src/gl_vbo_holder.h"
#include "kestel_src/assets.h"
#include "util_src/exception.h"

namespace game::ns_serialization {
namespace {

// The smallest records: every list empty, no explicit box maximum.
constexpr std::uint64_t kBoxBytes = 25;
// The terms follow io_part: name length, two i32, material name length, Ns, three colours (36), d,
// illum, colour (12), box, and the two list counts, 125 bytes in all. A field added to io_part,
// io_entry or io_record needs its smallest size added here, or the count check is looser than it
// could be; a field removed without lowering the sum would get valid files refused.
constexpr std::uint64_t kMinPartBytes = 8 + 4 + 4 + 8 + 4 + 36 + 4 + 4 + 12 + kBoxBytes + 8 + 8;
constexpr std::uint64_t kMinEntryBytes = 8 + 8 + 8 + kBoxBytes + 20 + 8;
constexpr std::uint64_t kMinRecordBytes = 8 + 4 + 4 + 8 + 8 + 8 + 8;

// Serves a byte span to the archive without copying it.
class span_buf : public std::streambuf {
public:
    // setg takes char*, hence the const_cast; the bytes are served for reading. The span is not
    // copied, so its storage must outlive the buffer. underflow is not overridden, so a read past
    // the last byte meets end of file.
    explicit span_buf(std::span<unsigned char const> bytes) {
        char* const first = const_cast<char*>(reinterpret_cast<char const*>(bytes.data()));
        setg(first, first, first + bytes.size());
    }
};

// The material's scalar fields travel as the bits of their floats.
template <class IO>
void io_float_bits(IO& io, float& f) {
    // The bits are copied, not the value converted: 1.0f travels as 1065353216, and 0.5f comes
    // back as 0.5f instead of being rounded to 0.
    std::int32_t bits = std::bit_cast<std::int32_t>(f);
    io.scalar(bits);
    if constexpr (IO::kReading)
        f = std::bit_cast<float>(bits);
}

template <class IO>
void io_u32_as_i32(IO& io, std::uint32_t& v) {
    // The round trip keeps all 32 bits: 4294967295 is stored as -1 and read back as 4294967295. A
    // negative number in a file thus becomes a very large unsigned one, which the range checks in
    // check_record then judge.
    std::int32_t i = static_cast<std::int32_t>(v);
    io.scalar(i);
    if constexpr (IO::kReading)
        v = static_cast<std::uint32_t>(i);
}

template <class IO>
void io_part(IO& io, gfx::ObjGroup& part) {
    io.text(part.name, "part name");
    if constexpr (IO::kReading) {
        // Lower-casing happens on reading alone; the writer stores the name as it stands. The cast
        // to unsigned char is needed because std::tolower is undefined for negative values other
        // than EOF.
        for (char& c : part.name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    io_u32_as_i32(io, part.first_vertex);
    io_u32_as_i32(io, part.vertex_count);
    io.text(part.material_name, "material name");
    io_float_bits(io, part.material.Ns);
    io_vec3(io, part.material.Ka);
    io_vec3(io, part.material.Kd);
    io_vec3(io, part.material.Ks);
    io_float_bits(io, part.material.d);
    io_float_bits(io, part.material.illum);
    io_vec3(io, part.color);
    io_box(io, part.bounds);
    io_vec3_list(io, part.positions, "part positions");
    io_list(io, part.faces, 12, "part faces", [&io](math::Face& f) {
        io_u32_as_i32(io, f.a);
        io_u32_as_i32(io, f.b);
        io_u32_as_i32(io, f.c);
    });
}

template <class IO>
void io_entry(IO& io, std::string& name, gfx::SubObjVBO& e) {
    io.text(name, "mesh name");
    io_list(io, e.parts, kMinPartBytes, "mesh parts", [&io](gfx::ObjGroup& p) { io_part(io, p); });
    io_vec3_list(io, e.corners, "mesh corners");
    io_box(io, e.bounds);
    // The first of the five i32 that make up the 20 in kMinEntryBytes. It is written as 0, and
    // whatever is read is dropped, but it must still be transferred to keep the following fields
    // aligned.
    std::uint32_t unused = 0;
    io_u32_as_i32(io, unused);
    io_u32_as_i32(io, e.strip_first);
    io_u32_as_i32(io, e.strip_count);
    io_u32_as_i32(io, e.first_vertex);
    io_u32_as_i32(io, e.vertex_count);
    io_list(io, e.band_bounds, kBoxBytes, "band bounds", [&io](math::BoundingBox& b) { io_box(io, b); });
}

template <class IO>
void io_bytes(IO& io, std::vector<std::uint8_t>& bytes, std::string_view what) {
    std::uint64_t n = bytes.size();
    // The count comes before the resize, so that a length larger than the remaining bytes is
    // refused before memory is taken for it.
    io.count(n, 1, what);
    if constexpr (IO::kReading)
        bytes.resize(static_cast<std::size_t>(n));
    io.array(bytes.data(), n);
}

template <class IO>
void io_record(IO& io, gfx::MultiObjVBO::stored_t& r) {
    io_list(io, r.entries, kMinEntryBytes, "mesh entries",
            [&io](std::pair<std::string, gfx::SubObjVBO>& e) { io_entry(io, e.first, e.second); });
    io_u32_as_i32(io, r.vertex_total);
    io_u32_as_i32(io, r.strip_total);
    io_list(io, r.vertex_layout, 16, "vertex attributes",
            [&io](gl::VertexAttribLayout& a) { io_vertex_attrib(io, a); });
    io_list(io, r.strip_layout, 16, "strip attributes",
            [&io](gl::VertexAttribLayout& a) { io_vertex_attrib(io, a); });
    io_bytes(io, r.vertex_bytes, "vertex bytes");
    io_bytes(io, r.strip_bytes, "strip bytes");
}

bool range_fits(std::uint32_t first, std::uint32_t count, std::uint32_t total) {
    // The sum is formed in 64 bits: first 4294967295 with count 2 would wrap to 1 in 32 bits and
    // seem to fit. An empty range at the very end (first equal to total, count 0) passes.
    return std::uint64_t{first} + count <= total;
}

// What the upload and the draws rely on: whole elements, ranges inside their buffers.
void check_record(PartReader const& io, std::string const& pool_name, gfx::MultiObjVBO::stored_t const& r) {
    auto const whole = [&](std::uint64_t bytes, std::uint32_t elements, char const* which) {
        // Zero elements are handled first, which also keeps the modulo from dividing by zero. 96
        // bytes for 4 elements pass with a stride of 24; 98 bytes leave a remainder of 2 and fail.
        if ((elements == 0 && bytes != 0) || (elements != 0 && bytes % elements != 0))
            io.fail(pool_name + ": " + std::to_string(bytes) + " " + which + " bytes for " +
                    std::to_string(elements) + " elements");
    };
    whole(r.vertex_bytes.size(), r.vertex_total, "vertex");
    whole(r.strip_bytes.size(), r.strip_total, "strip");
    // The layouts go to glVertexAttribPointer as they are: an attribute outside its vertex would make
    // the GL read past the buffer. Nothing is drawn from an empty buffer.
    auto const attributes_fit = [&](std::vector<gl::VertexAttribLayout> const& layout, std::uint64_t bytes,
                                    std::uint32_t elements, char const* which) {
        if (elements == 0)
            return;
        // Exact, because whole() has already refused a remainder for this buffer; the two whole()
        // calls must stay ahead of the attribute checks.
        std::uint64_t const stride = bytes / elements;
        for (gl::VertexAttribLayout const& a : layout) {
            if (!gl::attribute_fits_vertex(a, stride))
                io.fail(pool_name + ": " + which + " attribute at offset " + std::to_string(a.offset) + " (" +
                        std::to_string(a.component_count) + " components of GL type " +
                        std::to_string(a.component_type) + ", " + std::to_string(a.byte_size) +
                        " bytes) does not fit a vertex of " + std::to_string(stride) + " bytes");
        }
    };
    attributes_fit(r.vertex_layout, r.vertex_bytes.size(), r.vertex_total, "vertex");
    attributes_fit(r.strip_layout, r.strip_bytes.size(), r.strip_total, "strip");
    for (auto const& [name, e] : r.entries) {
        bool ok = range_fits(e.first_vertex, e.vertex_count, r.vertex_total) &&
                  range_fits(e.strip_first, e.strip_count, r.strip_total);
        for (gfx::ObjGroup const& part : e.parts) {
            ok = ok && range_fits(part.first_vertex, part.vertex_count, r.vertex_total);
            // Face corners index the part's own positions, not the shared vertex buffer, so a part
            // with faces and no positions fails.
            for (math::Face const& f : part.faces)
                ok = ok && f.a < part.positions.size() && f.b < part.positions.size() && f.c < part.positions.size();
        }
        if (!ok)
            io.fail(pool_name + "/" + name + ": a range or face lies outside its buffer");
    }
}

}  // namespace

gfx::MeshMap ReadObjectPool(std::span<unsigned char const> bytes, std::string const& file) {
    if (bytes.empty())
        throw util::exception(file + ": empty file");
    span_buf buf(bytes);
    std::istream in(&buf);
    try {
        PartReader io(in, file);
        std::vector<std::string> names;
        io_list(io, names, 8, "pool names", [&io](std::string& s) { io.text(s, "pool name"); });
        // The test is strict, so two equal neighbours fail as well as a descending pair. Starting
        // at 1 lets an empty list or a single name through.
        for (std::size_t i = 1; i < names.size(); ++i) {
            if (!(names[i - 1] < names[i]))
                io.fail("pool names not in ascending order at \"" + names[i] + "\"");
        }
        std::uint64_t records = 0;
        io.count(records, kMinRecordBytes, "pool records");
        if (records != names.size())
            io.fail(std::to_string(records) + " records for " + std::to_string(names.size()) + " names");
        std::vector<gfx::MultiObjVBO> buffers;
        buffers.reserve(names.size());
        for (std::string const& name : names) {
            gfx::MultiObjVBO::stored_t stored;
            io_record(io, stored);
            check_record(io, name, stored);
            buffers.push_back(gfx::MultiObjVBO::FromStored(std::move(stored)));
        }
        gfx::MeshMap pool;
        pool.Replace(std::move(names), std::move(buffers));
        return pool;
    } catch (util::exception const&) {
        // Passed on unchanged: these texts already name the file. The handler below adds the name
        // to other exceptions, such as cereal's for a short read.
        throw;
    } catch (std::exception const& e) {
        throw util::exception(file + ": " + e.what());
    }
}

std::vector<unsigned char> WriteObjectPool(gfx::MeshMap const& pool, bool little_endian) {
    std::ostringstream out;
    {
        PartWriter io(out, little_endian);
        // A copy, because the element callback takes a non-const reference. The names go out in
        // the pool's own order, and the reader refuses a file in which they do not ascend.
        std::vector<std::string> names = pool.names();
        io_list(io, names, 8, "", [&io](std::string& s) { io.text(s, ""); });
        std::uint64_t const records = pool.buffers().size();
        io.count(records, kMinRecordBytes, "");
        for (gfx::MultiObjVBO const& buffer : pool.buffers()) {
            gfx::MultiObjVBO::stored_t stored{
                .entries = {buffer.entries().begin(), buffer.entries().end()},
                .vertex_total = buffer.vertex_total(),
                .strip_total = buffer.strip_total(),
                .vertex_layout = buffer.vertex_layout(),
                .strip_layout = buffer.strip_layout(),
                .vertex_bytes = buffer.vertex_bytes(),
                .strip_bytes = buffer.strip_bytes(),
            };
            // A stable file: entries by name.
            std::sort(stored.entries.begin(), stored.entries.end(),
                      [](auto const& a, auto const& b) { return a.first < b.first; });
            io_record(io, stored);
        }
    }
    std::string const bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

bool LoadObjectPool(gfx::MeshMap& pool) {
    if (!kestel::assets::can_find_vpath(kObjectPoolFileName))
        return false;
    std::optional<std::vector<unsigned char>> const raw_data = kestel::assets::load_raw_found(kObjectPoolFileName);
    // The asset was found a moment ago, so no data here is a failure and not the permitted
    // absence.
    KESTEL_ASSERT(raw_data.has_value());
    // The assignment runs after ReadObjectPool has returned, which is why a throwing read leaves
    // the caller's pool untouched.
    pool = ReadObjectPool(*raw_data, std::string(kObjectPoolFileName));
    return true;
}

}  // namespace game::ns_serialization
