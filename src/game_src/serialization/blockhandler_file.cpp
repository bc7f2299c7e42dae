/*
 * Converts ground meshes, keyed by material, to and from the bytes of a part file. The templates
 * io_block and io_vbo hold the field order for both directions, so a change to either changes the
 * reader and the writer together. On reading, the vertex buffer passes through vbo_fields_t and
 * check_vbo before a GLVBOHolder is built from it; on writing, the holder's values are copied back
 * into the same struct.
 */
#include "game_src/serialization/blockhandler_file.h"

#include <sstream>

#include "game_src/serialization/binary_io.h"

namespace game::ns_serialization {
namespace {

// A block with no points; a handler with no blocks, no target, usage or attributes, no vertices.
constexpr std::uint64_t kMinBlockBytes = 4 + 25 + 4 + 4 + 1 + 8;
// The terms stand in file order and add up to 35, so 70 remaining bytes admit at most 2 handlers.
// A sum larger than the smallest real record would refuse good files.
constexpr std::uint64_t kMinHandlerBytes = 1 + 8 + 4 + 1 + 1 + 8 + 4 + 8;

template <class IO>
void io_block(IO& io, ns_ground::GroundBlock& b) {
    io.scalar(b.value_a_);
    io_box(io, b.box_);
    io.scalar(b.value_b_);
    io.scalar(b.value_c_);
    io.scalar(b.byte_);
    io_vec3_list(io, b.points_, "block points");
}

// The vertex buffer's fields as the file carries them.
struct vbo_fields_t {
    std::uint32_t stride = 0;
    std::optional<std::uint32_t> target;
    std::optional<std::uint32_t> usage;
    std::vector<gl::VertexAttribLayout> layout;
    std::uint32_t vertex_count = 0;
    std::vector<std::uint8_t> bytes;
};

template <class IO>
void io_vbo(IO& io, vbo_fields_t& v) {
    io.scalar(v.stride);
    io.optional(v.target, [&io](std::uint32_t& x) { io.scalar(x); });
    io.optional(v.usage, [&io](std::uint32_t& x) { io.scalar(x); });
    io_list(io, v.layout, 16, "vertex attributes",
            [&io](gl::VertexAttribLayout& a) { io_vertex_attrib(io, a); });
    io.scalar(v.vertex_count);
    // On writing, n is the real size; on reading, count() replaces it with the checked size from
    // the file.
    std::uint64_t n = v.bytes.size();
    io.count(n, 1, "vertex bytes");
    if constexpr (IO::kReading)
        v.bytes.resize(static_cast<std::size_t>(n));
    io.array(v.bytes.data(), n);
}

void check_vbo(PartReader const& io, std::uint32_t material, vbo_fields_t const& v) {
    std::string const which = "material " + std::to_string(material) + ": ";
    // The product is taken in 64 bits, because 65536 vertices of stride 65536 would wrap to 0 in
    // 32 bits and match an empty buffer. Three vertices of stride 12 need exactly 36 bytes.
    if (std::uint64_t{v.vertex_count} * v.stride != v.bytes.size()) {
        io.fail(which + std::to_string(v.bytes.size()) + " vertex bytes for " +
                std::to_string(v.vertex_count) + " vertices of stride " + std::to_string(v.stride));
    }
    if (v.target && !gl::is_vertex_buffer_target(*v.target))
        io.fail(which + "buffer target " + std::to_string(*v.target) + " is not a vertex buffer target");
    if (v.usage && !gl::is_buffer_usage(*v.usage))
        io.fail(which + "buffer usage " + std::to_string(*v.usage) + " is not a buffer usage");
    for (gl::VertexAttribLayout const& a : v.layout) {
        // With stride 16, an attribute of 8 bytes at offset 12 ends at 20 and is refused. The
        // first test also refuses one of 0 bytes that starts at the stride.
        if (a.offset >= v.stride || a.offset + a.byte_size > v.stride) {
            io.fail(which + "attribute at offset " + std::to_string(a.offset) + " of " +
                    std::to_string(a.byte_size) + " bytes does not fit the stride " +
                    std::to_string(v.stride));
        }
    }
}

}  // namespace

blockhandlers_t ReadBlockHandlerFile(std::istream& in, std::string const& file) {
    PartReader io(in, file);
    blockhandlers_t handlers;
    std::uint64_t n = 0;
    io.count(n, kMinHandlerBytes, "block handlers");
    for (std::uint64_t i = 0; i < n; ++i) {
        std::uint8_t material = 0;
        io.scalar(material);
        ns_ground::BlockHandler handler;
        io_list(io, handler.blocks_, kMinBlockBytes, "ground blocks",
                [&io](ns_ground::GroundBlock& b) { io_block(io, b); });
        vbo_fields_t fields;
        io_vbo(io, fields);
        // The check must come before the next statement, which moves the bytes and the layout out
        // of fields.
        check_vbo(io, material, fields);
        handler.vbo_ = gl::GLVBOHolder(gl::vbo_contents_t{.raw_data = std::move(fields.bytes),
                                                          .vertex_count = fields.vertex_count,
                                                          .stride = fields.stride,
                                                          .target = fields.target,
                                                          .usage = fields.usage,
                                                          .layout = std::move(fields.layout)});
        handlers.emplace(static_cast<EGroundMaterial>(material), std::move(handler));  // the first stays
    }
    return handlers;
}

std::vector<unsigned char> WriteBlockHandlerFile(blockhandlers_t const& handlers) {
    std::ostringstream out;
    {
        PartWriter io(out);
        std::uint64_t const n = handlers.size();
        io.count(n, kMinHandlerBytes, "");
        for (auto const& [material, handler] : handlers) {
            io.scalar(static_cast<std::uint8_t>(material));
            // The handlers are const while the shared layout takes its list by mutable reference,
            // so the blocks are copied.
            std::vector<ns_ground::GroundBlock> blocks = handler.blocks_;
            io_list(io, blocks, kMinBlockBytes, "", [&io](ns_ground::GroundBlock& b) { io_block(io, b); });
            gl::GLVBOHolder const& vbo = handler.vbo_;
            // The values are matched by position; target and usage have the same type, so swapping
            // them would compile and write a wrong file.
            vbo_fields_t fields{vbo.stride(), vbo.target(),       vbo.usage(),
                                vbo.layout(), vbo.vertex_count(), vbo.raw_data()};
            io_vbo(io, fields);
        }
    }
    std::string const bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

}  // namespace game::ns_serialization
