#pragma once
// The portable binary archive of the generated scene files, read and written through one layout
// per format. Adapter header for cereal: include it only where part files are read or written
// (serialization/*.cpp, the content tools, their tests).
//
// Archive conventions: the first byte is the writer's byte order (1 little-endian; the reader swaps
// every multi-byte value when it is not 1); scalars in their natural width without padding; every
// count and string length an unsigned 64-bit value.
//
// Layouts are written once, as templates over the two ends below, so the content tools write with
// exactly the code the game reads with (a few records whose reading checks what writing need not,
// the box and the grids, have a reader and a writer side by side):
//
//   template <class IO> void io_point(IO& io, math::Vec3<float>& p) { io_vec3(io, p); }
//   PartWriter w(out);   io_point(w, p);      // the tool
//   PartReader r(in, "gen_.x.minimap.gq3.pbin");   io_point(r, p);   // the game
//
// The reader checks every count against the bytes that remain before anything is sized, so a file
// that lies about a count is a clear error naming the file instead of a huge allocation. A short
// read throws cereal::Exception ("Failed to read N bytes from input stream! Read M").

#include <cereal/archives/portable_binary.hpp>

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "gl_src/gl_vertex_layout.h"
#include "math_src/bounds.h"
#include "math_src/vec.h"

namespace game::ns_serialization {

class PartReader {
public:
    static constexpr bool kReading = true;

    // Reads the byte-order flag. `file` names the file in error texts.
    PartReader(std::istream& in, std::string file);

    template <typename T>
    requires std::is_arithmetic_v<T>
    void scalar(T& v) { ar_(v); }
    // n values of T in one read, each byte-swapped as needed. The caller has checked n.
    template <typename T>
    requires std::is_arithmetic_v<T>
    void array(T* data, std::uint64_t n) {
        // The pointer is passed as an rvalue: cereal takes an lvalue pointer as a reference type and
        // would then swap the values in pointer-sized units.
        if (n != 0)
            ar_(cereal::binary_data(static_cast<T*>(data), static_cast<std::size_t>(n * sizeof(T))));
    }
    // Reads a count and checks that count * min_element_bytes bytes remain. `what` names the list
    // in the error text.
    void count(std::uint64_t& n, std::uint64_t min_element_bytes, std::string_view what);
    void text(std::string& s, std::string_view what);
    // A presence byte (1: the value follows; any other value: absent), then the value.
    template <typename T, typename F>
    void optional(std::optional<T>& v, F&& io_value) {
        std::uint8_t present = 0;
        ar_(present);
        if (present == 1) {
            T value{};
            io_value(value);
            v = std::move(value);
        } else {
            v.reset();
        }
    }

    // Bytes not read yet.
    std::uint64_t remaining() const;
    std::string const& file() const { return file_; }
    // Throws util::exception "<file>: <message>".
    [[noreturn]] void fail(std::string const& message) const;

private:
    std::istream& in_;
    cereal::PortableBinaryInputArchive ar_;
    std::string file_;
};

class PartWriter {
public:
    static constexpr bool kReading = false;

    // Writes the byte-order flag; big-endian archives exist only to test the readers' byte swap.
    explicit PartWriter(std::ostream& out, bool little_endian = true);

    template <typename T>
    requires std::is_arithmetic_v<T>
    void scalar(T const& v) { ar_(v); }
    template <typename T>
    requires std::is_arithmetic_v<T>
    void array(T const* data, std::uint64_t n) {
        if (n != 0)
            ar_(cereal::binary_data(static_cast<T const*>(data), static_cast<std::size_t>(n * sizeof(T))));
    }
    void count(std::uint64_t const& n, std::uint64_t, std::string_view) { ar_(n); }
    void text(std::string const& s, std::string_view) {
        std::uint64_t const n = s.size();
        ar_(n);
        array(s.data(), n);
    }
    // The project's layout of an optional: presence byte 1 or 0, then the value when present.
    template <typename T, typename F>
    void optional(std::optional<T> const& v, F&& io_value) {
        std::uint8_t const present = v.has_value() ? 1 : 0;
        ar_(present);
        if (v) {
            T value = *v;
            io_value(value);
        }
    }

private:
    cereal::PortableBinaryOutputArchive ar_;
};

// ---- Record layouts shared by several formats

template <class IO>
void io_vec2(IO& io, math::Vec2<float>& v) {
    io.scalar(v.x);
    io.scalar(v.y);
}
template <class IO>
void io_vec3(IO& io, math::Vec3<float>& v) {
    io.scalar(v.x);
    io.scalar(v.y);
    io.scalar(v.z);
}
template <class IO>
void io_vec4(IO& io, math::Vec4<float>& v) {
    io.scalar(v.x);
    io.scalar(v.y);
    io.scalar(v.z);
    io.scalar(v.w);
}
// Two Vec3 (math::LoadVec3Pair).
template <class IO>
void io_vec3_pair(IO& io, math::Vec3<float>& a, math::Vec3<float>& b) {
    io_vec3(io, a);
    io_vec3(io, b);
}

// A list: checked count, then each element through `io_element`.
template <class IO, typename T, typename F>
void io_list(IO& io, std::vector<T>& list, std::uint64_t min_element_bytes, std::string_view what,
             F&& io_element) {
    std::uint64_t n = list.size();
    io.count(n, min_element_bytes, what);
    if constexpr (IO::kReading)
        list.resize(static_cast<std::size_t>(n));
    for (T& element : list)
        io_element(element);
}
template <class IO>
void io_vec3_list(IO& io, std::vector<math::Vec3<float>>& list, std::string_view what) {
    io_list(io, list, 12, what, [&io](math::Vec3<float>& v) { io_vec3(io, v); });
}
template <class IO>
void io_vec4_list(IO& io, std::vector<math::Vec4<float>>& list, std::string_view what) {
    io_list(io, list, 16, what, [&io](math::Vec4<float>& v) { io_vec4(io, v); });
}

// A list of floats that holds at most its capacity (a static_vector): a checked count and that many
// values; on reading, the values past the capacity are read and dropped.
template <class IO, class List>
void io_capped_floats(IO& io, List& list, std::string_view what) {
    std::uint64_t n = list.size();
    io.count(n, 4, what);
    if constexpr (IO::kReading) {
        list.clear();
        for (std::uint64_t i = 0; i < n; ++i) {
            float v = 0.0f;
            io.scalar(v);
            if (list.size() < list.capacity())
                list.push_back(v);
        }
    } else {
        for (float v : list)
            io.scalar(v);
    }
}

// The bounding-box record (math::LoadBoxFromMinSize): min, size, the explicit max only when all
// three size components are below -1, then a present flag. 25 bytes, or 37 with the explicit max.
// A flag whose lowest bit is 0 gives the canonical empty box; otherwise max is the explicit max or
// min + size. An empty box is written as min (0, 0, 0), size (-1, 0, 0) and flag 0.
math::BoundingBox read_box(PartReader& io);
void write_box(PartWriter& io, math::BoundingBox const& box);
inline void io_box(PartReader& io, math::BoundingBox& box) {
    box = read_box(io);
}
inline void io_box(PartWriter& io, math::BoundingBox& box) {
    write_box(io, box);
}

// The vertex attribute record (game::ns_serialization::LoadUInt32Quad), four 32-bit values in the
// file order byte offset, GL component type, component count, byte size; the 64-bit members are
// zero-extended on reading.
template <class IO>
void io_vertex_attrib(IO& io, gl::VertexAttribLayout& a) {
    std::uint32_t offset = static_cast<std::uint32_t>(a.offset);
    std::uint32_t type = a.component_type;
    std::uint32_t count = static_cast<std::uint32_t>(a.component_count);
    std::uint32_t size = static_cast<std::uint32_t>(a.byte_size);
    io.scalar(offset);
    io.scalar(type);
    io.scalar(count);
    io.scalar(size);
    if constexpr (IO::kReading)
        a = {.offset = offset, .component_count = count, .byte_size = size, .component_type = type};
}

}  // namespace game::ns_serialization
