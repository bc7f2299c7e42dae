/*
 * Exercises a vertex buffer holder from packed CPU bytes to GL buffer and back to nothing. The
 * plain tests check how separate streams are interleaved and how the stride is derived, using only
 * the holder's CPU side. The fixture tests follow the GL side: flush_raw_dataGL_() creates the
 * buffer and empties the CPU copy, erase() or destruction gives the buffer up, and run_gl_tasks()
 * carries out the deletion. They also compare the state object's bound_buffer_ with what GL itself
 * reports, since the two must agree after each step.
 */
#include "gl_src/gl_vbo_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_task_list.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"

namespace {

using test::GLStateTest;
using test::make_vbo;

// The first use: a holder built anywhere, flushed on the GL thread, dropped anywhere, deleted by
// the GL thread's next run of the task list.
TEST_F(GLStateTest, VertexHolderLifecycle) {
    // Building the holder makes no GL buffer; buffer() stays unset until the flush.
    auto holder = std::make_unique<gl::GLVBOHolder>(make_vbo(4));
    EXPECT_FALSE(holder->buffer());

    holder->flush_raw_dataGL_();
    ASSERT_TRUE(holder->buffer());
    GLuint const name = *holder->buffer();
    EXPECT_EQ(glIsBuffer(name), GL_TRUE);

    // The lambda owns the holder, so its destructor runs on the new thread. Joining first
    // guarantees that the destructor has finished before the checks below, which show that it left
    // the GL name alive for run_gl_tasks() to delete.
    std::thread([h = std::move(holder)]() mutable { h.reset(); }).join();
    EXPECT_EQ(glIsBuffer(name), GL_TRUE);
    gl::detail::run_gl_tasks();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
}

// Collects the offsets alone, so that a whole layout can be compared with a list of numbers in one
// expectation.
std::vector<std::uint64_t> offsets_of(gl::GLVBOHolder const& h) {
    std::vector<std::uint64_t> out;
    for (auto const& a : h.layout()) out.push_back(a.offset);
    return out;
}

// Each stream starts at the next offset its component size allows, and the end of the last one is
// rounded up to give the stride. With floats and shorts alternating, the first normal covers bytes
// 12 to 17, so the next position moves from 18 to 20; the sixth stream ends at 58 and the stride
// becomes 60.
TEST(GLVBOHolder, InterleavesStreamsAtAlignedOffsets) {
    struct stream_t {
        std::uint64_t element_size;
        std::uint64_t components;
        GLenum type;
        std::uint64_t component_size;
    };
    // In each of these, element_size equals components times component_size, so an element has no
    // padding of its own and gaps come only from the interleaving.
    stream_t const f3{12, 3, GL_FLOAT, 4}, s3{6, 3, GL_SHORT, 2}, b2{2, 2, GL_UNSIGNED_BYTE, 1}, f1{4, 1, GL_FLOAT, 4};
    struct case_t {
        char const* name;
        std::vector<stream_t> streams;
        std::vector<std::uint64_t> offsets;
        std::uint32_t stride;
    };
    std::vector<case_t> const cases = {
        {"three position streams", {f3, f3, f3}, {0, 12, 24}, 36},
        {"positions and 16-bit normals, three frames", {f3, s3, f3, s3, f3, s3}, {0, 12, 20, 32, 40, 52}, 60},
        {"position and bytes, padded to the float", {f3, b2}, {0, 12}, 16},
        {"normal then float, aligned up", {s3, f1}, {0, 8}, 12},
        {"bytes first: stride aligned to the first stream", {b2, s3}, {0, 2}, 8},
    };
    constexpr std::uint32_t kVertices = 3;
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        // Element i of stream j is filled with the byte 16 * j + i + 1, so every byte is traceable.
        std::vector<std::vector<std::uint8_t>> data;
        gl::VertexData description{.vertex_count = kVertices};
        for (std::size_t j = 0; j < c.streams.size(); ++j) {
            stream_t const& s = c.streams[j];
            // The description keeps raw pointers into these arrays. Growing the outer vector moves
            // the inner ones without moving their heap storage, so earlier pointers stay valid,
            // but the reference itself is good only for this pass.
            auto& bytes = data.emplace_back(kVertices * s.element_size);
            // Element 2 of stream 1 is filled with 16 + 2 + 1 = 19. The added 1 keeps each fill
            // value above zero, so data can't be mistaken for padding.
            for (std::uint32_t i = 0; i < kVertices; ++i)
                std::fill_n(bytes.begin() + i * s.element_size, s.element_size, std::uint8_t(16 * j + i + 1));
            description.streams.push_back({bytes.data(), s.element_size, s.components, s.type, s.component_size});
        }
        gl::GLVBOHolder const h(description);

        EXPECT_EQ(offsets_of(h), c.offsets);
        EXPECT_EQ(h.stride(), c.stride);
        EXPECT_EQ(h.vertex_count(), kVertices);
        ASSERT_EQ(h.raw_data().size(), kVertices * c.stride);
        for (std::size_t j = 0; j < c.streams.size(); ++j) {
            EXPECT_EQ(h.layout()[j].component_count, c.streams[j].components);
            EXPECT_EQ(h.layout()[j].byte_size, c.streams[j].element_size);
            EXPECT_EQ(h.layout()[j].component_type, c.streams[j].type);
        }
        // For the position and bytes case, vertex 0 is twelve bytes of 1, two of 17 and two of
        // padding.
        std::vector<std::uint8_t> expected(h.raw_data().size(), 0);  // padding stays zero
        for (std::uint32_t i = 0; i < kVertices; ++i)
            for (std::size_t j = 0; j < c.streams.size(); ++j)
                std::fill_n(expected.begin() + i * c.stride + c.offsets[j], c.streams[j].element_size,
                            std::uint8_t(16 * j + i + 1));
        EXPECT_EQ(h.raw_data(), expected);
        EXPECT_EQ(h.target(), GLenum{GL_ARRAY_BUFFER});
        EXPECT_EQ(h.usage(), GLenum{GL_STATIC_DRAW});
        EXPECT_FALSE(h.flushed());
        EXPECT_FALSE(h.buffer());
    }
}

TEST(GLVBOHolder, StrideComesFromByteCountOverVertexCount) {
    // 48 bytes over 3 vertices give a stride of 16. The empty layout plays no part in it.
    gl::GLVBOHolder const h(std::vector<std::uint8_t>(48), 3, {});
    EXPECT_EQ(h.stride(), 16u);
    EXPECT_EQ(h.target(), GLenum{GL_ARRAY_BUFFER});
    EXPECT_EQ(h.usage(), GLenum{GL_STATIC_DRAW});

    // With no vertices there is nothing to divide by, and the stride is 0.
    gl::GLVBOHolder const none(std::vector<std::uint8_t>{}, 0, {});
    EXPECT_EQ(none.stride(), 0u);

    float const position[3] = {1, 2, 3};
    // A described stream with a vertex count of 0 keeps its layout entry, yet yields no bytes and
    // a stride of 0 instead of 12.
    gl::GLVBOHolder const streamed(gl::VertexData{0, {{position, 12, 3, GL_FLOAT, 4}}});
    EXPECT_EQ(streamed.stride(), 0u);
    EXPECT_TRUE(streamed.raw_data().empty());
    EXPECT_EQ(streamed.layout().size(), 1u);
}

TEST(GLVBOHolder, FromVec3IsOneStreamOfThreeFloats) {
    std::vector<math::Vec3<float>> const positions = {{1, 2, 3}, {4, 5, 6}};
    gl::GLVBOHolder const h = gl::GLVBOHolder::FromVec3(positions);
    // The fields are offset 0, 3 components, 12 bytes and the component type. The byte comparison
    // below holds only while Vec3<float> is three floats with no padding.
    EXPECT_EQ(h.layout(), (std::vector<gl::VertexAttribLayout>{{0, 3, 12, GL_FLOAT}}));
    EXPECT_EQ(h.stride(), 12u);
    EXPECT_EQ(h.vertex_count(), 2u);
    ASSERT_EQ(h.raw_data().size(), 24u);
    EXPECT_EQ(std::memcmp(h.raw_data().data(), positions.data(), 24), 0);
}

TEST(GLVBOHolder, DefaultHolderIsEmptyWithItsOwnGeneration) {
    gl::GLVBOHolder const a, b;
    EXPECT_FALSE(a.target());
    EXPECT_FALSE(a.usage());
    EXPECT_EQ(a.vertex_count(), 0u);
    EXPECT_TRUE(a.raw_data().empty());
    // Even two empty holders differ in generation, so equal generations can't arise merely from
    // having the same contents.
    EXPECT_NE(a.generation(), b.generation());
}

TEST(GLVBOHolder, ErasingANeverFlushedHolderChangesNothing) {
    gl::GLVBOHolder h = make_vbo(4);
    std::int32_t const generation = h.generation();
    // Without a GL buffer there is nothing to release, so the bytes, the generation and the target
    // all survive; erasing after a flush clears the target and the vertex count.
    h.erase();
    EXPECT_EQ(h.raw_data().size(), 16u);
    EXPECT_EQ(h.generation(), generation);
    EXPECT_EQ(h.target(), GLenum{GL_ARRAY_BUFFER});
}

TEST_F(GLStateTest, FlushUploadsOnceAndFreesTheCpuCopy) {
    gl::GLVBOHolder h = make_vbo(4);
    // The copy has to be taken before the flush, which empties raw_data().
    std::vector<std::uint8_t> const bytes = h.raw_data();
    std::int32_t const generation = h.generation();

    h.flush_raw_dataGL_();
    ASSERT_TRUE(h.buffer());
    EXPECT_TRUE(h.flushed());
    EXPECT_TRUE(h.uploaded());
    EXPECT_NE(h.generation(), generation);
    EXPECT_TRUE(h.raw_data().empty());
    // Clearing a vector keeps its allocation, so only a capacity of 0 shows that the memory was
    // given back.
    EXPECT_EQ(h.raw_data().capacity(), 0u);
    EXPECT_EQ(state().bound_buffer_, std::pair(GLenum{GL_ARRAY_BUFFER}, *h.buffer()));

    // GL holds the bytes (the buffer is still bound to GL_ARRAY_BUFFER).
    auto const* mapped = static_cast<std::uint8_t const*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, 16, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(mapped, mapped + 16), bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);

    // A second flush must neither generate another name nor upload again, although raw_data() is
    // now empty.
    h.flush_raw_dataGL_();
    EXPECT_EQ(test::gl_call_count("glGenBuffers"), 1u);
    EXPECT_EQ(test::gl_call_count("glBufferData"), 1u);
}

TEST_F(GLStateTest, FlushingWithoutRawDataCreatesNoBuffer) {
    gl::GLVBOHolder empty;
    empty.flush_raw_dataGL_();
    gl::GLVBOHolder no_vertices(std::vector<std::uint8_t>{}, 0, {});
    no_vertices.flush_raw_dataGL_();
    EXPECT_FALSE(empty.buffer());
    EXPECT_FALSE(no_vertices.buffer());
    EXPECT_FALSE(empty.flushed());
    EXPECT_EQ(test::gl_call_count("glGenBuffers"), 0u);
}

TEST_F(GLStateTest, DeletingABoundBufferTellsTheBufferCache) {
    gl::GLVBOHolder h = make_vbo();
    h.flush_raw_dataGL_();
    GLuint const name = *h.buffer();
    // The holder forgets its buffer, target and vertex count at once, while the GL deletion waits
    // for the task list.
    h.erase();
    EXPECT_FALSE(h.buffer());
    EXPECT_FALSE(h.target());
    EXPECT_EQ(h.vertex_count(), 0u);
    // GL still has the buffer bound until the deletion runs; then GL and the cache both say 0.
    EXPECT_EQ(state().bound_buffer_, std::pair(GLenum{GL_ARRAY_BUFFER}, name));
    // GL resets the current context's binding to 0 when the bound buffer is deleted. If the cache
    // kept the old name and GL handed it out again, a needed bind could look redundant.
    gl::detail::run_gl_tasks();
    EXPECT_EQ(state().bound_buffer_, std::pair(GLenum{GL_ARRAY_BUFFER}, GLuint{0}));
    // Starting from -1 keeps a query that wrote nothing from passing as a binding of 0.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// A move swaps: the moved-from holder takes over (and later releases) what the destination held.
TEST_F(GLStateTest, MoveAssignmentHandsTheDestinationsBufferToTheSource) {
    gl::GLVBOHolder b = make_vbo();
    b.flush_raw_dataGL_();
    GLuint const name_b = *b.buffer();
    GLuint name_a = 0;
    {
        // The inner scope ends the life of a while it holds the old buffer of b, so its destructor
        // is what gives up name_b.
        gl::GLVBOHolder a = make_vbo();
        a.flush_raw_dataGL_();
        name_a = *a.buffer();
        std::int32_t const generation_a = a.generation();
        b = std::move(a);
        EXPECT_EQ(b.buffer(), name_a);
        EXPECT_EQ(b.generation(), generation_a);
        EXPECT_EQ(a.buffer(), name_b);
    }
    gl::detail::run_gl_tasks();
    EXPECT_EQ(glIsBuffer(name_b), GL_FALSE);
    EXPECT_EQ(glIsBuffer(name_a), GL_TRUE);

    // Move construction has no earlier buffer to hand back, so the source ends up with none.
    gl::GLVBOHolder c(std::move(b));
    EXPECT_EQ(c.buffer(), name_a);
    EXPECT_FALSE(b.buffer());
}

}  // namespace
