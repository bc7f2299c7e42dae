/*
 * Exercises the holders that own GL buffers, textures, framebuffers and fences, along with the GL
 * task list, the object ids and the record of the frame thread. A holder gathers its data on the
 * CPU, gets its GL object from a flush, push or fence call, and queues a deletion task when it is
 * erased or destroyed. The tests then call run_gl_tasks and ask GL whether the object still
 * exists. The GLStateTest cases share the global state (binding caches, texture units, pending
 * tasks) and a log of GL calls, so a test clears that log just before the step whose calls it
 * counts.
 */
#include "gl_src/gl_holders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"
#include "util_src/frame_thread.h"
#include "util_src/object_id.h"

namespace {

using test::GLStateTest;
using test::make_texture;
using test::make_vbo;

// The first use: a holder built anywhere, flushed on the GL thread, dropped anywhere, deleted by
// the GL thread's next run of the task list.
TEST_F(GLStateTest, VertexHolderLifecycle) {
    auto holder = std::make_unique<gl::GLVBOHolder>(make_vbo(4));
    EXPECT_FALSE(holder->buffer());

    holder->flush_raw_dataGL_();
    ASSERT_TRUE(holder->buffer());
    // The name is copied out because the holder is moved into a thread and destroyed below.
    GLuint const name = *holder->buffer();
    // glIsBuffer is true only once a generated name has been bound, so this also shows that the
    // flush bound the buffer.
    EXPECT_EQ(glIsBuffer(name), GL_TRUE);

    // The lambda is mutable so that it can reset its captured pointer, which runs the destructor
    // on the new thread. The join makes sure the deletion is queued before the checks below.
    std::thread([h = std::move(holder)]() mutable { h.reset(); }).join();
    EXPECT_EQ(glIsBuffer(name), GL_TRUE);
    gl::detail::run_gl_tasks();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
}

std::vector<std::uint64_t> offsets_of(gl::GLVBOHolder const& h) {
    std::vector<std::uint64_t> out;
    for (auto const& a : h.layout()) out.push_back(a.offset);
    return out;
}

// Packs several vertex streams into one interleaved buffer and compares offsets, stride and each
// byte. The expected numbers follow two rules: a stream starts at the next multiple of its own
// component size, and the stride is the end of the last stream rounded up to the component size of
// the first.
TEST(GLVBOHolder, InterleavesStreamsAtAlignedOffsets) {
    struct stream_t {
        std::uint64_t element_size;
        std::uint64_t components;
        GLenum type;
        std::uint64_t component_size;
    };
    // The letter stands for the component type and the digit for the count, so s3 is three 16-bit
    // values, 6 bytes in all.
    stream_t const f3{12, 3, GL_FLOAT, 4}, s3{6, 3, GL_SHORT, 2}, b2{2, 2, GL_UNSIGNED_BYTE, 1}, f1{4, 1, GL_FLOAT, 4};
    struct case_t {
        char const* name;
        std::vector<stream_t> streams;
        std::vector<std::uint64_t> offsets;
        std::uint32_t stride;
    };
    // In the second case the first normal ends at 12 + 6 = 18, so the next position starts at 20.
    // The last normal ends at 52 + 6 = 58, which gives a stride of 60. In the last case the first
    // stream has 1-byte components, so the end at 2 + 6 = 8 needs no rounding.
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
            // Growing the outer vector moves the inner ones but leaves their bytes where they are,
            // so the pointers stored in earlier streams stay valid.
            auto& bytes = data.emplace_back(kVertices * s.element_size);
            // Six streams and three vertices reach at most 16 * 5 + 2 + 1 = 83, so the value fits
            // in a byte, and it is never 0, so data can't pass for padding.
            for (std::uint32_t i = 0; i < kVertices; ++i)
                std::fill_n(bytes.begin() + i * s.element_size, s.element_size, std::uint8_t(16 * j + i + 1));
            // The description holds bare pointers into data, which therefore has to outlive the
            // holder's constructor.
            description.streams.push_back({bytes.data(), s.element_size, s.components, s.type, s.component_size});
        }
        gl::GLVBOHolder const h(description);

        EXPECT_EQ(offsets_of(h), c.offsets);
        EXPECT_EQ(h.stride(), c.stride);
        EXPECT_EQ(h.vertex_count(), kVertices);
        // A wrong size ends the test here, before the contents are compared.
        ASSERT_EQ(h.raw_data().size(), kVertices * c.stride);
        for (std::size_t j = 0; j < c.streams.size(); ++j) {
            EXPECT_EQ(h.layout()[j].component_count, c.streams[j].components);
            EXPECT_EQ(h.layout()[j].byte_size, c.streams[j].element_size);
            EXPECT_EQ(h.layout()[j].component_type, c.streams[j].type);
        }
        std::vector<std::uint8_t> expected(h.raw_data().size(), 0);  // padding stays zero
        // Rebuilds the buffer from the expected table alone. In the case "normal then float", the
        // float of vertex 1 starts at 1 * 12 + 8 = 20 and is filled with 16 + 1 + 1 = 18.
        for (std::uint32_t i = 0; i < kVertices; ++i)
            for (std::size_t j = 0; j < c.streams.size(); ++j)
                std::fill_n(expected.begin() + i * c.stride + c.offsets[j], c.streams[j].element_size,
                            std::uint8_t(16 * j + i + 1));
        EXPECT_EQ(h.raw_data(), expected);
        EXPECT_EQ(h.target(), GLenum{GL_ARRAY_BUFFER});
        EXPECT_EQ(h.usage(), GLenum{GL_STATIC_DRAW});
        // Building a holder is CPU work: no GL buffer exists until a flush, which is why this test
        // needs no GL fixture.
        EXPECT_FALSE(h.flushed());
        EXPECT_FALSE(h.buffer());
    }
}

TEST(GLVBOHolder, StrideComesFromByteCountOverVertexCount) {
    // The layout is empty, so the stride can't come from it: 48 bytes over 3 vertices give 16.
    gl::GLVBOHolder const h(std::vector<std::uint8_t>(48), 3, {});
    EXPECT_EQ(h.stride(), 16u);
    EXPECT_EQ(h.target(), GLenum{GL_ARRAY_BUFFER});
    EXPECT_EQ(h.usage(), GLenum{GL_STATIC_DRAW});

    // Zero vertices must give a stride of 0 instead of a division by zero.
    gl::GLVBOHolder const none(std::vector<std::uint8_t>{}, 0, {});
    EXPECT_EQ(none.stride(), 0u);

    float const position[3] = {1, 2, 3};
    // The stream is described but has no vertices, so the layout keeps its one entry while the
    // stride and the bytes stay empty.
    gl::GLVBOHolder const streamed(gl::VertexData{0, {{position, 12, 3, GL_FLOAT, 4}}});
    EXPECT_EQ(streamed.stride(), 0u);
    EXPECT_TRUE(streamed.raw_data().empty());
    EXPECT_EQ(streamed.layout().size(), 1u);
}

TEST(GLVBOHolder, FromVec3IsOneStreamOfThreeFloats) {
    std::vector<math::Vec3<float>> const positions = {{1, 2, 3}, {4, 5, 6}};
    gl::GLVBOHolder const h = gl::GLVBOHolder::FromVec3(positions);
    // The fields are offset, component count, byte size and component type.
    EXPECT_EQ(h.layout(), (std::vector<gl::VertexAttribLayout>{{0, 3, 12, GL_FLOAT}}));
    EXPECT_EQ(h.stride(), 12u);
    EXPECT_EQ(h.vertex_count(), 2u);
    ASSERT_EQ(h.raw_data().size(), 24u);
    // Two vectors of 12 bytes make 24. The comparison relies on Vec3<float> being three packed
    // floats without padding.
    EXPECT_EQ(std::memcmp(h.raw_data().data(), positions.data(), 24), 0);
}

TEST(GLVBOHolder, DefaultHolderIsEmptyWithItsOwnGeneration) {
    gl::GLVBOHolder const a, b;
    // The target and usage are unset rather than zero, unlike in a holder built from zero
    // vertices, which already has both.
    EXPECT_FALSE(a.target());
    EXPECT_FALSE(a.usage());
    EXPECT_EQ(a.vertex_count(), 0u);
    EXPECT_TRUE(a.raw_data().empty());
    // Even empty holders differ in generation, so comparing generations can't mistake one for the
    // other.
    EXPECT_NE(a.generation(), b.generation());
}

TEST(GLVBOHolder, ErasingANeverFlushedHolderChangesNothing) {
    gl::GLVBOHolder h = make_vbo(4);
    std::int32_t const generation = h.generation();
    // With no GL buffer to delete, erase leaves the bytes, generation and target alone. After a
    // flush the same call resets the holder.
    h.erase();
    EXPECT_EQ(h.raw_data().size(), 16u);
    EXPECT_EQ(h.generation(), generation);
    EXPECT_EQ(h.target(), GLenum{GL_ARRAY_BUFFER});
}

TEST_F(GLStateTest, FlushUploadsOnceAndFreesTheCpuCopy) {
    gl::GLVBOHolder h = make_vbo(4);
    // Copied first, because the flush empties the holder's own vector.
    std::vector<std::uint8_t> const bytes = h.raw_data();
    std::int32_t const generation = h.generation();

    h.flush_raw_dataGL_();
    ASSERT_TRUE(h.buffer());
    EXPECT_TRUE(h.flushed());
    EXPECT_TRUE(h.uploaded());
    // The upload counts as a change of content, so a generation remembered from before the flush
    // no longer matches.
    EXPECT_NE(h.generation(), generation);
    EXPECT_TRUE(h.raw_data().empty());
    // A capacity of 0 shows that the memory was given back; a plain clear() would keep it
    // allocated.
    EXPECT_EQ(h.raw_data().capacity(), 0u);
    // The cache stores the target together with the name, and the flush has to update it with the
    // bind it makes.
    EXPECT_EQ(state().bound_buffer_, std::pair(GLenum{GL_ARRAY_BUFFER}, *h.buffer()));

    // GL holds the bytes (the buffer is still bound to GL_ARRAY_BUFFER).
    auto const* mapped = static_cast<std::uint8_t const*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, 16, GL_MAP_READ_BIT));
    // A failed map returns null, and the next check would read through it.
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(mapped, mapped + 16), bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);

    // The raw data is gone, so a second flush has nothing to upload. The counts cover the first
    // flush too, so 1 means that the second one added no call.
    h.flush_raw_dataGL_();
    EXPECT_EQ(test::gl_call_count("glGenBuffers"), 1u);
    EXPECT_EQ(test::gl_call_count("glBufferData"), 1u);
}

TEST_F(GLStateTest, FlushingWithoutRawDataCreatesNoBuffer) {
    gl::GLVBOHolder empty;
    empty.flush_raw_dataGL_();
    // This holder has a target and usage but no bytes, so it shows that missing data, not a
    // missing target, is enough to skip the upload.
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
    // The holder's fields are reset at once, while the GL buffer is left to the queued task.
    h.erase();
    EXPECT_FALSE(h.buffer());
    EXPECT_FALSE(h.target());
    EXPECT_EQ(h.vertex_count(), 0u);
    // GL still has the buffer bound until the deletion runs; then GL and the cache both say 0.
    EXPECT_EQ(state().bound_buffer_, std::pair(GLenum{GL_ARRAY_BUFFER}, name));
    // GL drops the binding of a deleted buffer by itself, so the cache has to be told. If it kept
    // the old name, it could skip a needed bind once GL hands out that name again.
    gl::detail::run_gl_tasks();
    EXPECT_EQ(state().bound_buffer_, std::pair(GLenum{GL_ARRAY_BUFFER}, GLuint{0}));
    // Starts at -1 so that a 0 must have come from GL.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// Holders dropped on a loading thread make no GL call there; their GL objects live until the GL
// thread runs the task list.
TEST_F(GLStateTest, HoldersDroppedOnAnotherThreadAreDeletedOnlyOnTheGLThread) {
    // Grouping one holder of each kind lets a single reset destroy all four on the loading thread.
    struct holders_t {
        gl::GLVBOHolder vbo;
        gl::GLTextureHolder texture;
        gl::GLFBOHolder fbo;
        gl::GLSyncer syncer;
    };
    auto holders = std::make_unique<holders_t>();
    holders->vbo = make_vbo();
    holders->vbo.flush_raw_dataGL_();
    holders->texture = make_texture(8, 8);
    // The attachment is recorded before the push, which creates the framebuffer and attaches the
    // texture.
    holders->fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, holders->texture);
    holders->fbo.push();
    holders->syncer.fenceGL();
    // Binds the texture to a unit, so that its deletion also has a unit to release. The returned
    // index finds that unit again later.
    std::int32_t const unit =
        state().texture_units_.bind(*holders->texture.texture, holders->texture.generation, false, {.wrap = GL_CLAMP_TO_EDGE});

    // The names have to be read now, because the holders are moved into the loader below.
    GLuint const buffer = *holders->vbo.buffer();
    GLuint const texture = *holders->texture.texture;
    GLuint const framebuffer = *holders->fbo.framebuffer();
    GLsync const fence = *holders->syncer.fence();
    // From here until the task list runs, any logged call must come from dropping the holders.
    test::clear_gl_calls();

    std::thread::id loader_id;
    // The thread writes loader_id and the test reads it after the join, so the two accesses can't
    // overlap.
    std::thread loader([&loader_id, h = std::move(holders)]() mutable {
        loader_id = std::this_thread::get_id();
        h.reset();
    });
    loader.join();

    for (test::gl_call_t const& call : test::gl_calls())
        ADD_FAILURE() << "GL call on the loading thread: " << test::to_string(call);
    // Each of the four holders has queued one task.
    EXPECT_EQ(state().tasks_.pending(), 4);
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    EXPECT_EQ(glIsFramebuffer(framebuffer), GL_TRUE);
    EXPECT_EQ(glIsSync(fence), GL_TRUE);
    // The unit stays taken as long as the texture exists, since releasing it is part of the queued
    // task.
    EXPECT_TRUE(state().texture_units_.units()[unit].occupied);

    gl::detail::run_gl_tasks();

    EXPECT_EQ(state().tasks_.pending(), 0);
    EXPECT_EQ(glIsBuffer(buffer), GL_FALSE);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
    EXPECT_EQ(glIsFramebuffer(framebuffer), GL_FALSE);
    EXPECT_FALSE(state().texture_units_.units()[unit].occupied);
    // Each object is deleted by a single call, made on this thread and not on the loader.
    for (char const* deletion : {"glDeleteBuffers", "glDeleteTextures", "glDeleteFramebuffers", "glDeleteSync"}) {
        auto const calls = test::gl_calls_named(deletion);
        ASSERT_EQ(calls.size(), 1u) << deletion;
        EXPECT_EQ(calls[0].thread, std::this_thread::get_id()) << deletion;
        EXPECT_NE(calls[0].thread, loader_id) << deletion;
    }
    // The log keeps arguments as doubles, so the fence pointer goes through the same conversion
    // before it is compared.
    EXPECT_EQ(test::gl_calls_named("glDeleteSync")[0].args[0],
              static_cast<double>(reinterpret_cast<std::uintptr_t>(fence)));
}

// After the context is gone (or the task list is), holders only forget their GL objects.
TEST_F(GLStateTest, DroppingHoldersAfterTeardownQueuesNothing) {
    // The first two cases set one flag each and leave the state object in place; the third removes
    // the state itself. Each of them must be enough to stop a holder from queuing a deletion.
    enum class EFlag { ContextLost, StateDestroyed, FullTeardown };
    for (EFlag const flag : {EFlag::ContextLost, EFlag::StateDestroyed, EFlag::FullTeardown}) {
        SCOPED_TRACE(static_cast<int>(flag));
        // Each round ends with a teardown, so the second and third have to build the state again.
        // Both flags are cleared first, or the flag set in the round before would still apply.
        if (!gl::GLGlobalState::is_constructed()) {
            gl::detail::context_lost = false;
            gl::detail::state_destroyed = false;
            gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL());
        }
        auto vbo = std::make_unique<gl::GLVBOHolder>(make_vbo());
        vbo->flush_raw_dataGL_();
        auto texture = std::make_unique<gl::GLTextureHolder>(make_texture(4, 4));
        auto fbo = std::make_unique<gl::GLFBOHolder>();
        fbo->push();
        auto syncer = std::make_unique<gl::GLSyncer>();
        syncer->fenceGL();
        // Kept as a plain number for the check after the holder is gone.
        GLuint const buffer = *vbo->buffer();

        switch (flag) {
            case EFlag::ContextLost: gl::detail::context_lost = true; break;
            case EFlag::StateDestroyed: gl::detail::state_destroyed = true; break;
            case EFlag::FullTeardown: gl::GLGlobalState::teardown(); break;
        }
        test::clear_gl_calls();
        test::LogCapture log;
        // With a live state, erase would take a fresh generation, so an unchanged one shows that
        // it returned early.
        std::int32_t const texture_generation = texture->generation;
        texture->erase();
        EXPECT_EQ(texture->generation, texture_generation);  // erase does nothing at all
        EXPECT_TRUE(texture->texture);
        std::int32_t const vbo_generation = vbo->generation();
        vbo->erase();
        EXPECT_EQ(vbo->generation(), vbo_generation);
        EXPECT_EQ(vbo->buffer(), buffer);
        // The destructors take the same path as erase and must neither queue a task nor call GL.
        vbo.reset();
        texture.reset();
        fbo.reset();
        syncer.reset();

        // After a full teardown there is no state and so no task list to look at.
        if (auto* s = gl::GLGlobalState::instance_if_constructed()) {
            EXPECT_EQ(s->tasks_.pending(), 0);
        }
        EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
        EXPECT_TRUE(log.lines_with("(w)").empty()) << log.text();
        // The real GL context is still current here, so the buffer can be queried and proves that
        // nothing deleted it.
        EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);  // dies with the context
        // In the FullTeardown round this is the second call, so teardown has to accept that the
        // state is already gone.
        gl::GLGlobalState::teardown();
    }
}

TEST_F(GLStateTest, DeletionOfAnObjectAlreadyGoneWarnsAndContinues) {
    // Each case makes two holders of one kind and deletes the first one's object behind its back.
    struct made_t {
        // A shared_ptr<void> hides the holder type but keeps the matching deleter, so a reset
        // still runs the right destructor.
        std::shared_ptr<void> first, second;
        // Text, because a fence is a pointer while the other names are integers.
        std::string first_name;
        std::function<void()> delete_first;
        std::function<bool()> second_exists;
    };
    struct case_t {
        char const* warning;
        std::function<made_t()> make;
    };
    auto const vbo = [] {
        auto h = std::make_shared<gl::GLVBOHolder>(make_vbo());
        h->flush_raw_dataGL_();
        return h;
    };
    auto const fbo = [] {
        auto h = std::make_shared<gl::GLFBOHolder>();
        h->push();
        return h;
    };
    auto const syncer = [] {
        auto h = std::make_shared<gl::GLSyncer>();
        h->fenceGL();
        return h;
    };
    auto const texture = [] { return std::make_shared<gl::GLTextureHolder>(make_texture(4, 4)); };
    std::vector<case_t> const cases = {
        {"GL: Tried deleting non-buffer",
         [&] {
             auto a = vbo(), b = vbo();
             // The names are copied into the inner lambdas by value, since these locals end when
             // the case returns and the lambdas run later.
             GLuint const n = *a->buffer(), m = *b->buffer();
             return made_t{a, b, std::to_string(n), [n] { glDeleteBuffers(1, &n); },
                           [m] { return glIsBuffer(m) == GL_TRUE; }};
         }},
        {"GL: Tried deleting non-framebuffer",
         [&] {
             auto a = fbo(), b = fbo();
             GLuint const n = *a->framebuffer(), m = *b->framebuffer();
             return made_t{a, b, std::to_string(n), [n] { glDeleteFramebuffers(1, &n); },
                           [m] { return glIsFramebuffer(m) == GL_TRUE; }};
         }},
        {"GL: Tried deleting non-texture",
         [&] {
             auto a = texture(), b = texture();
             GLuint const n = *a->texture, m = *b->texture;
             return made_t{a, b, std::to_string(n), [n] { glDeleteTextures(1, &n); },
                           [m] { return glIsTexture(m) == GL_TRUE; }};
         }},
        {"GL: Tried deleting non-sync",
         [&] {
             auto a = syncer(), b = syncer();
             GLsync const n = *a->fence(), m = *b->fence();
             // The fence address is turned into a decimal integer, the form in which the warning
             // must contain it.
             return made_t{a, b, std::to_string(reinterpret_cast<std::uintptr_t>(n)), [n] { glDeleteSync(n); },
                           [m] { return glIsSync(m) == GL_TRUE; }};
         }},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.warning);
        made_t made = c.make();
        // The object goes first and the holders after it, so the first queued task meets a name
        // that no longer exists and the second one a live object.
        made.delete_first();
        // The made_t holds the last references, so each reset destroys its holder and queues the
        // deletion.
        made.first.reset();
        made.second.reset();
        test::LogCapture log;
        gl::detail::run_gl_tasks();
        auto const warnings = log.lines_with(c.warning);
        // One warning for two deletions: the second object was still there and must not be
        // reported.
        ASSERT_EQ(warnings.size(), 1u) << log.text();
        // The space after the name keeps a name such as 1 from matching 12.
        EXPECT_NE(warnings[0].find(std::string(c.warning) + " " + made.first_name + " "), std::string::npos)
            << warnings[0];
        EXPECT_NE(warnings[0].find("(w)"), std::string::npos) << warnings[0];
        // The second task ran although the first one found its object missing.
        EXPECT_FALSE(made.second_exists());
    }
}

TEST_F(GLStateTest, TasksRunInQueueOrderAndATaskQueuedByATaskRunsNextTime) {
    std::vector<std::string> ran;
    gl::detail::queue_gl_task([&] { ran.push_back("a"); });
    // This task queues another while the list is being run. The new task must wait for the next
    // run, so a task that queues itself again can't keep one run going forever.
    gl::detail::queue_gl_task([&] {
        ran.push_back("b");
        gl::detail::queue_gl_task([&] { ran.push_back("c"); });
    });
    // The third task isn't counted yet, because the task that queues it hasn't run.
    EXPECT_EQ(state().tasks_.pending(), 2);

    gl::detail::run_gl_tasks();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(state().tasks_.pending(), 1);

    gl::detail::run_gl_tasks();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(state().tasks_.pending(), 0);
}

TEST_F(GLStateTest, TasksQueuedFromManyThreadsAllRun) {
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads queue 250 tasks each at the same time. A push lost to a race would
            // leave fewer than 1000 pending.
            for (int i = 0; i < 250; ++i) gl::detail::queue_gl_task([&] { ++ran; });
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(state().tasks_.pending(), 1000);
    gl::detail::run_gl_tasks();
    EXPECT_EQ(ran.load(), 1000);
    EXPECT_EQ(state().tasks_.pending(), 0);
}

// A move swaps: the moved-from holder takes over (and later releases) what the destination held.
TEST_F(GLStateTest, MoveAssignmentHandsTheDestinationsBufferToTheSource) {
    gl::GLVBOHolder b = make_vbo();
    b.flush_raw_dataGL_();
    GLuint const name_b = *b.buffer();
    GLuint name_a = 0;
    {
        // The inner scope ends the life of a, and with it the buffer that a took over from b.
        gl::GLVBOHolder a = make_vbo();
        a.flush_raw_dataGL_();
        name_a = *a.buffer();
        std::int32_t const generation_a = a.generation();
        b = std::move(a);
        EXPECT_EQ(b.buffer(), name_a);
        EXPECT_EQ(b.generation(), generation_a);
        // Reading a after the move is intended: it must now hold b's old buffer, so that this
        // buffer isn't leaked.
        EXPECT_EQ(a.buffer(), name_b);
    }
    // Only the buffer that ended up in a was queued for deletion; the other one now belongs to b.
    gl::detail::run_gl_tasks();
    EXPECT_EQ(glIsBuffer(name_b), GL_FALSE);
    EXPECT_EQ(glIsBuffer(name_a), GL_TRUE);

    // Move construction swaps with a new, empty holder, so b is left without a buffer.
    gl::GLVBOHolder c(std::move(b));
    EXPECT_EQ(c.buffer(), name_a);
    EXPECT_FALSE(b.buffer());
}

TEST(GLFBOHolder, RecordsATextureAttachmentWithoutAGLCall) {
    test::clear_gl_calls();
    gl::GLTextureHolder t;
    t.width = t.height = 8;  // no texture name: nothing to delete
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    ASSERT_EQ(fbo.texture_attachments().size(), 1u);
    // The 0 is the name recorded for a texture that has none.
    EXPECT_EQ(fbo.texture_attachments()[0],
              (gl::fbo_texture_attachment_t{GL_COLOR_ATTACHMENT0, 0, t.generation, GL_TEXTURE_2D, 8, 8}));
    EXPECT_TRUE(fbo.dirty());
    // The framebuffer object is created by the push, so recording attachments works without a GL
    // context.
    EXPECT_FALSE(fbo.framebuffer());
    EXPECT_TRUE(test::gl_calls().empty());
}

TEST_F(GLStateTest, AttachingTheSameTextureAgainCostsNothing) {
    gl::GLTextureHolder t = make_texture(8, 8);
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    fbo.push();
    EXPECT_FALSE(fbo.dirty());

    test::clear_gl_calls();
    // The new attachment equals the recorded one, so the holder stays clean, and a push of a clean
    // framebuffer that is already bound has nothing to do.
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    EXPECT_FALSE(fbo.dirty());
    fbo.push();
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());

    // A re-upload with a new size reallocates storage: new size, new generation.
    t.width = t.height = 16;
    // The GL name stays the same here, so the generation and the size are what reveal the new
    // storage.
    t.generation = util::next_object_id();
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, t);
    EXPECT_TRUE(fbo.dirty());
    // The entry for the same point is replaced, not added a second time.
    EXPECT_EQ(fbo.texture_attachments().size(), 1u);
    EXPECT_EQ(fbo.texture_attachments()[0].width, 16);
}

TEST(GLFBOHolder, AttachmentsStaySortedAndAFifthPointIsRefused) {
    gl::GLTextureHolder t;
    gl::GLFBOHolder fbo;
    // The points are set out of order on purpose; the list must come back sorted by enum value,
    // colour before depth.
    for (GLenum const point : {GL_DEPTH_ATTACHMENT, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1})
        fbo.set_texture_attachment(point, t);
    auto points = [&] {
        std::vector<GLenum> out;
        for (auto const& a : fbo.texture_attachments()) out.push_back(a.point);
        return out;
    };
    std::vector<GLenum> const four = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                      GL_DEPTH_ATTACHMENT};
    EXPECT_EQ(points(), four);

    // A holder takes at most four attachment points. The refused one must leave the list as it
    // was.
    EXPECT_THROW(fbo.set_texture_attachment(GL_COLOR_ATTACHMENT3, t), std::exception);
    EXPECT_EQ(points(), four);

    // Replacing one of the four points still fits.
    t.width = 2;
    EXPECT_NO_THROW(fbo.set_texture_attachment(GL_COLOR_ATTACHMENT1, t));
    EXPECT_EQ(points(), four);
    EXPECT_EQ(fbo.texture_attachments()[1].width, 2);
}

TEST_F(GLStateTest, PushCreatesAttachesAndThenCostsNothing) {
    gl::GLTextureHolder color = make_texture(16, 16);
    gl::GLTextureHolder depth = make_texture(16, 16, GL_DEPTH_COMPONENT24);
    gl::GLFBOHolder fbo;
    // Depth is set before colour, yet the push below must attach colour first, following the
    // sorted list.
    fbo.set_texture_attachment(GL_DEPTH_ATTACHMENT, depth);
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, color);
    test::clear_gl_calls();

    fbo.push();
    ASSERT_TRUE(fbo.framebuffer());
    // This asks about the bound framebuffer, so it relies on the push leaving its own bound.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    // The cache compares framebuffers by the holder's identity, not by GL name.
    EXPECT_EQ(state().bound_framebuffer_, fbo.identity());
    EXPECT_EQ(test::gl_call_count("glGenFramebuffers"), 1u);
    auto const attached = test::gl_calls_named("glFramebufferTexture2D");
    ASSERT_EQ(attached.size(), 2u);
    // The arguments are the target, attachment point, texture target, texture name and mip level
    // 0.
    EXPECT_EQ(attached[0].args, (std::vector<double>{GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                                     double(*color.texture), 0}));
    EXPECT_EQ(attached[1].args[1], GL_DEPTH_ATTACHMENT);

    test::clear_gl_calls();
    fbo.push();
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
}

TEST_F(GLStateTest, AnAttachmentGLRejectsThrowsAndTheHolderStaysDirty) {
    gl::GLTextureHolder bogus;
    bogus.texture = 4242;  // never generated
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, bogus);
    // The attachment has already recorded the name. Clearing it here keeps the texture holder from
    // queuing a deletion for a name it doesn't own.
    bogus.texture.reset();
    try {
        fbo.push();
        FAIL() << "no GLException";
    } catch (gl::GLException const& e) {
        std::string const text = e.what();
        // 1282 is the numeric value of GL_INVALID_OPERATION, and the text also names the call that
        // failed.
        EXPECT_NE(text.find("GL_INVALID_OPERATION:1282,\nmsg:glFramebufferTexture2D"), std::string::npos) << text;
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(text.rfind("glerror:/gl_holders.cpp:push:", 0), 0u) << text;
    }
    // The framebuffer was created and bound before the attachment failed. The holder keeps its
    // name but stays dirty, so the failed attachment isn't taken for done.
    EXPECT_TRUE(fbo.framebuffer());
    EXPECT_TRUE(fbo.dirty());
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), *fbo.framebuffer());
    EXPECT_EQ(state().bound_framebuffer_, fbo.identity());  // the cache matches GL
}

TEST_F(GLStateTest, PushAndClearClearsOnlyBuffersWithTextureAttachments) {
    struct case_t {
        char const* name;
        std::vector<GLenum> texture_points;
        bool renderbuffer;
        // Empty means that glClear must not be called at all.
        std::optional<GLbitfield> clear;
    };
    std::vector<case_t> const cases = {
        {"colour", {GL_COLOR_ATTACHMENT0}, false, GL_COLOR_BUFFER_BIT},
        {"colour and depth", {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}, false,
         GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT},
        {"depth texture, colour renderbuffer", {GL_DEPTH_ATTACHMENT}, true, GL_DEPTH_BUFFER_BIT},
        {"renderbuffer only", {}, true, std::nullopt},
        {"second colour attachment only", {GL_COLOR_ATTACHMENT1}, false, std::nullopt},
    };
    // The test owns this renderbuffer and shares it between the cases, so it is deleted by hand
    // after the loop.
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<gl::GLTextureHolder> textures;
        gl::GLFBOHolder fbo;
        for (GLenum const point : c.texture_points) {
            textures.push_back(make_texture(16, 16, point == GL_DEPTH_ATTACHMENT ? GL_DEPTH_COMPONENT24 : GL_RGBA8));
            fbo.set_texture_attachment(point, textures.back());
        }
        if (c.renderbuffer) fbo.set_renderbuffer_attachment(GL_COLOR_ATTACHMENT0, renderbuffer);
        // glClear obeys the write masks, so the colour channels and depth are all requested as
        // writable.
        state().requested().mask = "rgbad";
        state().mark_out_of_sync();
        test::clear_gl_calls();

        fbo.push_and_clear();
        EXPECT_EQ(state().bound_framebuffer_, fbo.identity());
        auto const clears = test::gl_calls_named("glClear");
        if (c.clear) {
            ASSERT_EQ(clears.size(), 1u);
            // For colour and depth the expected mask is 0x4000 | 0x100 = 0x4100. A colour texture
            // counts only at the first colour point, as the last case shows.
            EXPECT_EQ(clears[0].args[0], double(*c.clear));
            EXPECT_TRUE(state().in_sync_);  // the requested state governed the clear
        } else {
            EXPECT_TRUE(clears.empty());
        }
    }
    glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLStateTest, PushAndClearUsesTheRequestedMasksAndViewport) {
    gl::GLTextureHolder color = make_texture(16, 16);
    gl::GLFBOHolder fbo;
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, color);
    glClearColor(1, 0, 0, 1);
    gl::RenderState& want = state().requested();
    want.mask = "rgba";
    want.viewport_x = want.viewport_y = 0;
    want.viewport_width = want.viewport_height = 16;
    // The requested state was edited in place, so it has to be marked before the next clear will
    // apply it.
    state().mark_out_of_sync();
    fbo.push_and_clear();

    // Then only green may be written, and only in the left half.
    glClearColor(0, 1, 0, 1);
    // Only green and alpha may change now, so the red from the first clear survives and the left
    // half turns yellow.
    state().requested().mask = "ga";
    state().mark_out_of_sync();
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box, which limits the second clear to x from 0 to 7.
    glScissor(0, 0, 8, 16);
    fbo.push_and_clear();
    glDisable(GL_SCISSOR_TEST);

    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    // Byte offset of the last pixel in the first row: x = 15 at 4 bytes per pixel is 60. It lies
    // outside the scissor box and must still be red.
    std::size_t const right = 15 * 4;
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + right, pixels.begin() + right + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

// The screen is the window's framebuffer as queried at start-up, never a fixed name.
TEST_F(GLStateTest, BindScreenAndClearBindsTheDefaultFramebuffer) {
    gl::GLFBOHolder offscreen;
    gl::GLTextureHolder color = make_texture(8, 8);
    offscreen.set_texture_attachment(GL_COLOR_ATTACHMENT0, color);
    offscreen.push();  // a real framebuffer object exists now (under Mesa, name 1)

    gl::GLFBOHolder stand_in;  // plays a window system whose framebuffer is not 0
    gl::GLTextureHolder stand_in_color = make_texture(8, 8);
    stand_in.set_texture_attachment(GL_COLOR_ATTACHMENT0, stand_in_color);
    stand_in.push();

    for (GLuint const screen : {GLuint{0}, *stand_in.framebuffer()}) {
        SCOPED_TRACE(screen);
        gl::detail::set_default_framebuffer(screen);
        // Binds something else first, so that the screen bind below has a real change to make, in
        // GL and in the cache.
        offscreen.push();
        test::clear_gl_calls();
        gl::BindScreenAndClear();
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, static_cast<GLint>(screen));
        // The cache uses 0 for the screen whatever GL name the screen has.
        EXPECT_EQ(state().bound_framebuffer_, 0);
        auto const clears = test::gl_calls_named("glClear");
        ASSERT_EQ(clears.size(), 1u);
        // The screen has no attachment list to consult, so colour and depth are both cleared.
        EXPECT_EQ(clears[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    }
    gl::detail::set_default_framebuffer(0);

    // The cache now says "screen", so pushing the offscreen framebuffer binds it again.
    test::clear_gl_calls();
    offscreen.push();
    EXPECT_EQ(test::gl_call_count("glBindFramebuffer"), 1u);

    // The clear really reaches the window, under the requested state.
    glClearColor(0, 1, 0, 1);
    gl::RenderState& want = state().requested();
    want.mask = "rgbad";
    want.viewport_x = want.viewport_y = 0;
    want.viewport_width = context_.width();
    want.viewport_height = context_.height();
    state().mark_out_of_sync();
    gl::BindScreenAndClear();
    auto const pixels = context_.read_pixels();
    context_.write_png("bind_screen_and_clear");
    std::size_t green = 0;
    // Adds 1 for each pixel that is exactly opaque green; the buffer holds 4 bytes per pixel.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        green += pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0 && pixels[i + 3] == 255;
    EXPECT_EQ(green, pixels.size() / 4);
}

TEST_F(GLStateTest, ForgettingTheBoundFramebufferMakesTheNextPushBind) {
    gl::GLFBOHolder fbo;
    fbo.push();
    test::clear_gl_calls();
    // The cache already names this framebuffer, so the second push skips the bind.
    fbo.push();
    EXPECT_EQ(test::gl_call_count("glBindFramebuffer"), 0u);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);  // e.g. a screenshot reading the window
    // The direct bind above went around the cache. Without this call the push would believe its
    // framebuffer is still bound and would skip the bind.
    gl::detail::forget_bound_framebuffer();
    fbo.push();
    auto const binds = test::gl_calls_named("glBindFramebuffer");
    // The log also holds the test's own bind to 0, so the push's bind is the second entry.
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[1].args[1], double(*fbo.framebuffer()));
}

TEST_F(GLStateTest, SyncerReplacesItsFenceAtOnceAndWaitsOnIt) {
    gl::GLSyncer syncer;
    // Waiting without a fence must return without a GL call.
    syncer.client_waitGL();
    EXPECT_EQ(test::gl_call_count("glClientWaitSync"), 0u);

    syncer.fenceGL();
    ASSERT_TRUE(syncer.fence());
    GLsync const first = *syncer.fence();
    EXPECT_EQ(glIsSync(first), GL_TRUE);

    test::clear_gl_calls();
    // The old fence is deleted directly, not through the task list, and before the new one is
    // made, so repeated fencing doesn't pile up sync objects.
    syncer.fenceGL();
    ASSERT_TRUE(syncer.fence());
    auto const calls = test::gl_calls();
    ASSERT_EQ(calls.size(), 2u) << test::to_string(calls);
    EXPECT_EQ(calls[0].name, "glDeleteSync");
    EXPECT_EQ(calls[0].args[0], static_cast<double>(reinterpret_cast<std::uintptr_t>(first)));
    EXPECT_EQ(calls[1].name, "glFenceSync");

    syncer.client_waitGL();
    auto const waits = test::gl_calls_named("glClientWaitSync");
    ASSERT_EQ(waits.size(), 1u);
    // The flush bit sends pending commands to the GPU; without it the fence itself might still be
    // sitting in the queue while the caller waits.
    EXPECT_EQ(waits[0].args[1], double(GL_SYNC_FLUSH_COMMANDS_BIT));
    // The timeout is in nanoseconds, so this is 10 ms.
    EXPECT_EQ(waits[0].args[2], 10'000'000.0);
}

TEST_F(GLStateTest, ErasingATextureResetsTheHolderAndUnbindsOnTheGLThread) {
    gl::GLTextureHolder t = make_texture(8, 8);
    GLuint const name = *t.texture;
    std::int32_t const generation = t.generation;
    std::int32_t const unit = state().texture_units_.bind(name, generation, false, {.wrap = GL_CLAMP_TO_EDGE});

    // The holder is reset at once, but the texture and its unit are left to the task list.
    t.erase();
    EXPECT_EQ(t.kind, 2);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_FALSE(t.texture);
    EXPECT_EQ(t.target, 0u);
    EXPECT_EQ(t.format, 0u);
    EXPECT_EQ(t.internal_format, 0u);
    EXPECT_EQ(t.gl_type, 0u);
    EXPECT_EQ(t.mip_count, 0);
    EXPECT_NE(t.generation, generation);
    // The unit is still occupied because the task hasn't run yet.
    EXPECT_TRUE(state().texture_units_.units()[unit].occupied);

    test::clear_gl_calls();
    gl::detail::run_gl_tasks();
    EXPECT_FALSE(state().texture_units_.units()[unit].occupied);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    auto const binds = test::gl_calls_named("glBindTexture");
    ASSERT_EQ(binds.size(), 1u);
    // The task binds name 0 in place of the texture, which empties the unit in GL as well as in
    // the cache.
    EXPECT_EQ(binds[0].args, (std::vector<double>{GL_TEXTURE_2D, 0}));

    // An empty texture queues nothing but still takes a fresh generation.
    std::int32_t const empty_generation = t.generation;
    t.erase();
    EXPECT_EQ(state().tasks_.pending(), 0);
    EXPECT_NE(t.generation, empty_generation);
}

TEST(ObjectId, IdsAreUniqueAcrossThreads) {
    std::int32_t const first = util::next_object_id();
    EXPECT_GE(first, 1000);
    // One list per thread, so the threads share nothing but the id counter.
    std::vector<std::vector<std::int32_t>> taken(4);
    std::vector<std::thread> threads;
    for (auto& ids : taken)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 1000; ++i) ids.push_back(util::next_object_id());
        });
    for (std::thread& t : threads) t.join();
    std::set<std::int32_t> all;
    for (auto const& ids : taken) all.insert(ids.begin(), ids.end());
    // The set drops duplicates, so 4 threads * 1000 ids must leave 4000 entries.
    EXPECT_EQ(all.size(), 4000u);
    // The ids taken later are all larger than the first, so the counter didn't start over in a new
    // thread.
    EXPECT_GT(*all.begin(), first);
}

TEST(FrameThread, TheFirstRecordedThreadIsTheGLThread) {
    util::reset_static_state_once();
    // Forgets a thread recorded earlier, so the result doesn't depend on which tests ran before.
    util::forget_frame_thread();
    EXPECT_FALSE(gl::detail::has_gl_context());
    EXPECT_FALSE(util::frame_thread());

    std::thread::id frame_id;
    // The recording is done on another thread, so that this one can then be checked as not being
    // the frame thread.
    std::thread([&] {
        frame_id = std::this_thread::get_id();
        EXPECT_TRUE(util::record_frame_thread_once());
        EXPECT_TRUE(util::on_frame_thread());
    }).join();
    EXPECT_TRUE(gl::detail::has_gl_context());
    // A second attempt is refused and must leave the first thread's id in place.
    EXPECT_FALSE(util::record_frame_thread_once());  // only while none is known
    EXPECT_EQ(util::frame_thread(), frame_id);
    EXPECT_FALSE(util::on_frame_thread());

    // Once the record is forgotten, a different thread can take the role.
    util::forget_frame_thread();
    EXPECT_TRUE(util::record_frame_thread_once());
    EXPECT_TRUE(util::on_frame_thread());
    // Leaves no thread recorded for the tests that follow.
    util::forget_frame_thread();
}

}  // namespace
