/*
 * Tests the merging of byte-identical vertices into a smaller vertex buffer plus an index buffer.
 * The first tests work on CPU bytes: following the indices must rebuild the source exactly, new
 * vertices must be numbered in order of first use, and vertices are shared only within a run of
 * gl::kIndexWindow. The drawing test then renders the same ranges from plain vertices, from the
 * merged ones with 16-bit and 32-bit indices, and instanced, and compares whole frames. Indexing
 * and widening read the CPU bytes, so both must come before the flushes that free them.
 */
#include "gl_src/gl_vertex_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl_src/gl_shader_holder.h"
#include "gl_src/gl_shader_use.h"
#include "gl_test_fixture.h"
#include "util_src/object_id.h"

namespace {

// Vertices of `stride` bytes, vertex k filled with the bytes of ids[k] (little-endian) and the rest 0.
gl::GLVBOHolder vertices_with_ids(std::vector<std::uint32_t> const& ids, std::uint32_t stride) {
    // Zero-filling first leaves every byte beyond the id equal, so two vertices match exactly when
    // the copied id bytes do. A stride of 3 takes only the first three bytes of the id, which the
    // minimum below ensures without running into the next vertex. The layout is the same for each
    // stride, as the tests only check that it is carried over.
    std::vector<std::uint8_t> bytes(ids.size() * stride, 0);
    for (std::size_t k = 0; k < ids.size(); ++k)
        std::memcpy(bytes.data() + k * stride, &ids[k], std::min<std::uint32_t>(stride, 4));
    return gl::GLVBOHolder(
        gl::vbo_contents_t{.raw_data = std::move(bytes),
                           .vertex_count = static_cast<std::uint32_t>(ids.size()),
                           .stride = stride,
                           .target = GL_ARRAY_BUFFER,
                           .usage = GL_DYNAMIC_DRAW,
                           .layout = {gl::VertexAttribLayout{.offset = 0, .component_count = 1, .byte_size = 4,
                                                             .component_type = GL_UNSIGNED_INT}}});
}

// Yields 0 to n - 1, so all n vertices are distinct and, when indexed, the highest index is n - 1.
std::vector<std::uint32_t> ids_upto(std::uint32_t n) {
    std::vector<std::uint32_t> out(n);
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = i;
    return out;
}

TEST(IndexIdenticalVertices, KeepsEachDistinctVertexOnceInFirstUseOrder) {
    // The expected outcome is the number of vertices kept and the width of the indices; the number
    // of indices is always that of the ids.
    struct case_t {
        std::string name;
        std::vector<std::uint32_t> ids;
        std::uint32_t stride;
        std::uint32_t distinct;
        GLenum index_type;
    };
    std::vector<std::uint32_t> strip_rows;  // two rows of a grid strip: each inner point twice
    for (std::uint32_t row = 0; row < 3; ++row)
        for (std::uint32_t col = 0; col < 4; ++col) {
            // Three passes of four columns push 24 vertices, starting 10, 0, 11, 1. They name only
            // the ids 0 to 3, 10 to 13, 20 to 23 and 30 to 33, which makes 16 distinct ones.
            strip_rows.push_back((row + 1) * 10 + col);
            strip_rows.push_back(row * 10 + col);
        }
    // 70002 vertices go in. The repeated 69990 finds its earlier copy, but the repeated 3 becomes
    // a new vertex, giving 70001.
    std::vector<std::uint32_t> wide = ids_upto(70000);
    wide.push_back(69990);  // the same run of vertices: kept once
    wide.push_back(3);      // another run: kept apart
    std::vector<std::uint32_t> across_runs = {7};
    // Resizing fills only the new places, so the first run is one 7 followed by 8s. Its indices
    // are 0, 1, 1 and so on, and the last two entries, in the next run, get 2 and 3: four vertices
    // kept for two distinct values.
    across_runs.resize(gl::kIndexWindow, 8);  // 7 and 8 ...
    across_runs.push_back(8);                 // ... then 8 and 7 again in the next run
    across_runs.push_back(7);
    // For the separate triangles the indices come out as 0, 1, 2, 2, 1, 3, 0, 0, 0 with four
    // vertices kept. The cases of 65534 and 65535 distinct vertices sit on either side of the
    // switch from 16-bit to 32-bit indices.
    std::vector<case_t> const cases = {
        {"all distinct", {5, 6, 7, 8}, 8, 4, GL_UNSIGNED_SHORT},
        {"separate triangles sharing corners", {1, 2, 3, 3, 2, 4, 1, 1, 1}, 8, 4, GL_UNSIGNED_SHORT},
        {"strip rows sharing their points", strip_rows, 24, 16, GL_UNSIGNED_SHORT},
        {"bytes past the first word tell vertices apart", {1, 1}, 3, 1, GL_UNSIGNED_SHORT},
        {"65534 distinct fit 16 bits", ids_upto(65534), 4, 65534, GL_UNSIGNED_SHORT},
        {"65535 distinct would use the restart index", ids_upto(65535), 4, 65535, GL_UNSIGNED_INT},
        {"more than 16 bits", wide, 4, 70001, GL_UNSIGNED_INT},
        {"runs are indexed apart", across_runs, 4, 4, GL_UNSIGNED_SHORT},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        gl::GLVBOHolder const source = vertices_with_ids(c.ids, c.stride);
        gl::IndexedVertices const out = gl::IndexIdenticalVertices(source);
        // This has to stop the test on a mismatch, because the loop below uses the expected count
        // as its bound when reading the kept vertices.
        ASSERT_EQ(out.vertices.vertex_count(), c.distinct);
        EXPECT_EQ(out.vertices.stride(), c.stride);
        EXPECT_EQ(out.vertices.layout(), source.layout());
        EXPECT_EQ(out.vertices.usage(), source.usage());
        EXPECT_EQ(out.vertices.raw_data().size(), std::size_t{c.distinct} * c.stride);
        ASSERT_EQ(out.indices.vertex_count(), c.ids.size());
        EXPECT_EQ(out.indices.target(), GL_ELEMENT_ARRAY_BUFFER);
        ASSERT_EQ(out.indices.layout().size(), 1u);
        EXPECT_EQ(out.indices.layout()[0].component_type, c.index_type);
        // An index holder's stride is the width of one index, so it has to agree with the
        // component type in its layout.
        EXPECT_EQ(out.indices.stride(), c.index_type == GL_UNSIGNED_SHORT ? 2u : 4u);
        // Counts the vertices introduced so far, which is also the number the next new one must
        // get. For indices 0, 1, 2, 2, 1, 3 it goes 1, 2, 3, 3, 3, 4.
        std::uint32_t next_new = 0;
        for (std::size_t k = 0; k < c.ids.size(); ++k) {
            std::uint32_t const index = gl::IndexAt(out.indices, k);
            // The bound comes first because the comparison below reads a full stride at this
            // index.
            ASSERT_LT(index, c.distinct) << k;
            ASSERT_EQ(std::memcmp(out.vertices.raw_data().data() + std::size_t{index} * c.stride,
                                  source.raw_data().data() + k * c.stride, c.stride),
                      0)
                << k;
            ASSERT_LE(index, next_new) << k;  // a vertex first used here gets the next number
            if (k % gl::kIndexWindow == 0)
                ASSERT_EQ(index, next_new) << k;  // nothing is shared with an earlier run
            // Only a first use moves the counter; a smaller index points back to a vertex already
            // kept.
            if (index == next_new)
                ++next_new;
        }
    }
}

TEST(IndexIdenticalVertices, NothingToIndexGivesEmptyHolders) {
    gl::GLVBOHolder uploaded_look;  // no vertices, no bytes
    for (gl::GLVBOHolder const* source : {&uploaded_look}) {
        gl::IndexedVertices const out = gl::IndexIdenticalVertices(*source);
        EXPECT_EQ(out.vertices.vertex_count(), 0u);
        EXPECT_EQ(out.indices.vertex_count(), 0u);
    }
    // Two vertices of 4 bytes need 8 bytes and only 7 are given, so the result is empty rather
    // than a read past the end.
    gl::IndexedVertices const short_bytes = gl::IndexIdenticalVertices(
        gl::GLVBOHolder(gl::vbo_contents_t{.raw_data = std::vector<std::uint8_t>(7), .vertex_count = 2, .stride = 4}));
    EXPECT_EQ(short_bytes.indices.vertex_count(), 0u);
    std::vector<std::uint8_t> const seven(7, 1);
    // This overload takes a vertex count and no stride. Seven bytes don't split evenly between two
    // vertices, so nothing is indexed, while eight bytes give a stride of 4.
    EXPECT_EQ(gl::IndexIdenticalVertices(seven, 2, {}, GL_ARRAY_BUFFER, GL_STATIC_DRAW).indices.vertex_count(), 0u);
    std::vector<std::uint8_t> const eight(8, 1);  // two equal vertices of four bytes
    gl::IndexedVertices const two = gl::IndexIdenticalVertices(eight, 2, {}, GL_ARRAY_BUFFER, GL_STATIC_DRAW);
    EXPECT_EQ(two.vertices.vertex_count(), 1u);
    EXPECT_EQ(two.vertices.stride(), 4u);
    EXPECT_EQ(two.indices.vertex_count(), 2u);
}

// The uniform is never set and GL starts uniforms at zero, so the output colour is the vertex
// colour alone. Both sources go through AddGLSLPreamble before the program is built.
constexpr char const* kVertex = R"(
uniform vec4 uTint;  // left 0
in vec2 aVertex;
in vec4 aColour;
out vec4 vColour;
void main() {
    gl_Position = vec4(aVertex, 0.0, 1.0);
    vColour = aColour + uTint;
}
)";
constexpr char const* kFragment = R"(
in vec4 vColour;
void main() { KESTEL_SET_FRAGCOLOR(vColour); }
)";

// Pixels of the whole 64 x 64 frame after `draw`, on a black clear.
template <typename Draw>
std::vector<std::uint8_t> pixels_after(Draw const& draw) {
    // Clearing before each draw makes the frames independent, so equal pixels mean equal draws. A
    // row read back is 64 x 4 = 256 bytes, a multiple of every pack alignment GL allows, so the
    // array needs no row padding.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    std::vector<std::uint8_t> pixels(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// A range of a strip of coloured cells drawn through the indices covers exactly the pixels the same
// range drawn from the plain vertices does, in the same colours, for 16- and 32-bit indices.
class VertexIndexDraw : public test::GLStateTest {};

TEST_F(VertexIndexDraw, IndexedRangesDrawTheSamePixelsAsPlainRanges) {
    // Two floats and four bytes make 12 bytes without padding, which matches the layout offsets 0
    // and 8 and leaves no stray bytes that could make equal vertices differ.
    struct vertex_t {
        float x, y;
        std::uint8_t rgba[4];
    };
    // A strip over two rows of four cells, each inner point twice, with a linking pair in front.
    std::vector<vertex_t> strip;
    // Columns 0 to 4 and rows 0 to 2 both span -0.9 to 0.9. Red follows the row (50 to 250), green
    // and blue the column (30 to 190 and 225 to 65), so a wrong index shows as a wrong colour, and
    // no value overflows a byte.
    auto const point = [](int col, int row) {
        auto const c = static_cast<std::uint8_t>(40 * col + 30);
        auto const r = static_cast<std::uint8_t>(100 * row + 50);
        return vertex_t{-0.9f + 0.45f * static_cast<float>(col), -0.9f + 0.9f * static_cast<float>(row),
                        {r, c, static_cast<std::uint8_t>(255 - c), 255}};
    };
    // With the first vertex of the row these make three equal points, so the triangles they add
    // have no area and light no pixels.
    strip.push_back(point(0, 1));
    strip.push_back(point(0, 1));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col <= 4; ++col) {
            strip.push_back(point(col, row + 1));
            strip.push_back(point(col, row));
        }
    std::vector<std::uint8_t> bytes(strip.size() * sizeof(vertex_t));
    std::memcpy(bytes.data(), strip.data(), bytes.size());
    gl::GLVBOHolder plain(gl::vbo_contents_t{
        .raw_data = bytes,
        .vertex_count = static_cast<std::uint32_t>(strip.size()),
        .stride = sizeof(vertex_t),
        .target = GL_ARRAY_BUFFER,
        .usage = GL_STATIC_DRAW,
        .layout = {gl::VertexAttribLayout{.offset = 0, .component_count = 2, .byte_size = 8, .component_type = GL_FLOAT},
                   gl::VertexAttribLayout{.offset = 8, .component_count = 4, .byte_size = 4,
                                          .component_type = GL_UNSIGNED_BYTE}}});
    gl::IndexedVertices indexed = gl::IndexIdenticalVertices(plain);
    // The strip has 2 + 2 x 10 = 22 vertices over 5 x 3 = 15 distinct points. Without any merging,
    // the draws below would not test shared vertices.
    ASSERT_LT(indexed.vertices.vertex_count(), plain.vertex_count());
    // The same indices widened to 32 bits.
    std::vector<std::uint8_t> wide_bytes(std::size_t{indexed.indices.vertex_count()} * 4);
    // IndexAt reads either width, so this copy changes how the indices are stored and not which
    // vertices they name.
    for (std::uint32_t k = 0; k < indexed.indices.vertex_count(); ++k) {
        std::uint32_t const v = gl::IndexAt(indexed.indices, k);
        std::memcpy(wide_bytes.data() + std::size_t{k} * 4, &v, 4);
    }
    gl::GLVBOHolder wide(gl::vbo_contents_t{
        .raw_data = std::move(wide_bytes),
        .vertex_count = indexed.indices.vertex_count(),
        .stride = 4,
        .target = GL_ELEMENT_ARRAY_BUFFER,
        .usage = GL_STATIC_DRAW,
        .layout = {gl::VertexAttribLayout{.offset = 0, .component_count = 1, .byte_size = 4,
                                          .component_type = GL_UNSIGNED_INT}}});
    // Everything that reads raw_data() is done by now; flushing earlier would have left nothing to
    // index or widen.
    plain.flush_raw_dataGL_();
    indexed.vertices.flush_raw_dataGL_();
    indexed.indices.flush_raw_dataGL_();
    wide.flush_raw_dataGL_();

    gl::GLShaderHolder program{gl::AddGLSLPreamble(kVertex, GL_VERTEX_SHADER), "",
                               gl::AddGLSLPreamble(kFragment, GL_FRAGMENT_SHADER), util::next_object_id(),
                               "IndexTest"};
    program.useGL();
    // With culling, blending and depth testing off, coverage doesn't depend on winding, and
    // drawing the same triangles twice leaves the same pixels as drawing them once.
    state().requested().cull = false;
    state().requested().blend = false;
    state().requested().depth_test = false;
    state().requested().mask = "rgba";
    state().requested().viewport_width = 64;
    state().requested().viewport_height = 64;
    state().requested().viewport_x = 0;
    state().requested().viewport_y = 0;
    state().mark_out_of_sync();
    // The numbers 0 and 1 pick the layout entries for position and colour. They suit the plain and
    // the merged holder alike because indexing carries the layout over unchanged.
    auto const bind = [&](gl::GLVBOHolder const& vbo) {
        gl::ShaderUse use(program);
        use.EnableAttribute("aVertex", vbo, 0);
        use.EnableAttribute("aColour", vbo, 1);
        use.DisableUnusedAttributes();
    };
    // The second row alone (from the middle of the buffer), then the whole strip.
    std::uint64_t const row_first = 2 + 10;
    // Index k stands for plain vertex k, so one pair of first and count selects the same range in
    // both kinds of draw. The second row starts at 12, after the linking pair and the first row's
    // 10 vertices.
    for (auto const [first, count] : {std::pair<std::uint64_t, std::uint64_t>{row_first, 10}, {0, strip.size()}}) {
        SCOPED_TRACE(first);
        std::vector<std::uint8_t> const expected = pixels_after([&] {
            bind(plain);
            gl::DrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(first), static_cast<GLsizei>(count), false);
        });
        // Counts pixels with any red, green or blue; alpha is left out because the clear sets it
        // too. More than 4096 / 8 = 512 must be lit, otherwise two black frames would compare as
        // equal.
        std::size_t lit = 0;
        for (std::size_t k = 0; k < expected.size(); k += 4)
            lit += expected[k] + expected[k + 1] + expected[k + 2] != 0 ? 1 : 0;
        EXPECT_GT(lit, 64u * 64u / 8u);
        // The merged vertices number 15, so their own indices are 16-bit, and the failure message
        // tells the widths apart by stride, 2 or 4.
        for (gl::GLVBOHolder const* indices : {&indexed.indices, &wide}) {
            std::vector<std::uint8_t> const drawn = pixels_after([&] {
                bind(indexed.vertices);
                gl::DrawElements(GL_TRIANGLE_STRIP, *indices, first, count, false);
            });
            EXPECT_EQ(drawn, expected) << indices->stride();
        }
        // The shader makes no use of the instance number, so both instances land on the same
        // pixels and the frame must equal the single draw.
        std::vector<std::uint8_t> const instanced = pixels_after([&] {
            bind(indexed.vertices);
            gl::DrawElementsInstanced(GL_TRIANGLE_STRIP, indexed.indices, first, count, 2, false);
        });
        EXPECT_EQ(instanced, expected);
    }
    // GL keeps an error flag until it is queried, so one check at the end covers the draws of both
    // ranges.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    program = gl::GLShaderHolder();
}

}  // namespace
