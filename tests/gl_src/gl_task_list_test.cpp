/*
 * Checks how GL objects are deleted when their holders may be dropped on any thread. Dropping a
 * holder queues a task, and run_gl_tasks later carries out the deletion on the thread that has the
 * context. The tests look at both ends of this path, with the pending count before the run and
 * with glIs queries and logged calls after it. The others cover teardown, objects that are already
 * gone, task order, queueing from several threads, unique object ids and the recording of the
 * frame thread.
 */
#include "gl_src/gl_task_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "gl_call_log.h"
#include "gl_src/gl_fbo_holder.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_syncer.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"
#include "util_src/frame_thread.h"
#include "util_src/object_id.h"

namespace {

using test::GLStateTest;
using test::make_texture;
using test::make_vbo;

// Holders dropped on a loading thread make no GL call there; their GL objects live until the GL
// thread runs the task list.
TEST_F(GLStateTest, HoldersDroppedOnAnotherThreadAreDeletedOnlyOnTheGLThread) {
    // One heap object owns all four holders, so a single pointer can carry them into the thread
    // and their destructors all run there. Members are destroyed in reverse order, so the
    // framebuffer holder goes before the texture attached to it.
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
    holders->fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, holders->texture);
    holders->fbo.push();
    holders->syncer.fenceGL();
    // Puts the texture into the unit cache, so the test can also see when its unit is given up.
    std::int32_t const unit =
        state().texture_units_.bind(*holders->texture.texture, holders->texture.generation, false, {.wrap = GL_CLAMP_TO_EDGE});

    // The raw names are copied now because the holders that know them are gone when the objects
    // are queried.
    GLuint const buffer = *holders->vbo.buffer();
    GLuint const texture = *holders->texture.texture;
    GLuint const framebuffer = *holders->fbo.framebuffer();
    GLsync const fence = *holders->syncer.fence();
    test::clear_gl_calls();

    std::thread::id loader_id;
    // The lambda must be mutable, since resetting the captured pointer changes the lambda's own
    // state. The reset inside the body makes the holders die on this thread and not wherever the
    // closure is destroyed.
    std::thread loader([&loader_id, h = std::move(holders)]() mutable {
        loader_id = std::this_thread::get_id();
        h.reset();
    });
    loader.join();

    for (test::gl_call_t const& call : test::gl_calls())
        ADD_FAILURE() << "GL call on the loading thread: " << test::to_string(call);
    // Each of the four holders has queued one task, and until those run both the GL objects and
    // the occupied texture unit stay as they were.
    EXPECT_EQ(state().tasks_.pending(), 4);
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    EXPECT_EQ(glIsFramebuffer(framebuffer), GL_TRUE);
    EXPECT_EQ(glIsSync(fence), GL_TRUE);
    EXPECT_TRUE(state().texture_units_.units()[unit].occupied);

    gl::detail::run_gl_tasks();

    EXPECT_EQ(state().tasks_.pending(), 0);
    EXPECT_EQ(glIsBuffer(buffer), GL_FALSE);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
    EXPECT_EQ(glIsFramebuffer(framebuffer), GL_FALSE);
    EXPECT_FALSE(state().texture_units_.units()[unit].occupied);
    for (char const* deletion : {"glDeleteBuffers", "glDeleteTextures", "glDeleteFramebuffers", "glDeleteSync"}) {
        auto const calls = test::gl_calls_named(deletion);
        ASSERT_EQ(calls.size(), 1u) << deletion;
        EXPECT_EQ(calls[0].thread, std::this_thread::get_id()) << deletion;
        EXPECT_NE(calls[0].thread, loader_id) << deletion;
    }
    // The fence is identified by the argument of its delete call, which must be the handle saved
    // before the drop.
    EXPECT_EQ(test::gl_calls_named("glDeleteSync")[0].args[0],
              static_cast<double>(reinterpret_cast<std::uintptr_t>(fence)));
}

// After the context is gone (or the task list is), holders only forget their GL objects.
TEST_F(GLStateTest, DroppingHoldersAfterTeardownQueuesNothing) {
    enum class EFlag { ContextLost, StateDestroyed, FullTeardown };
    for (EFlag const flag : {EFlag::ContextLost, EFlag::StateDestroyed, EFlag::FullTeardown}) {
        SCOPED_TRACE(static_cast<int>(flag));
        // Each pass ends with a teardown, so from the second pass on the state has to be built
        // again. The two flags are global and may still be raised from the pass before, so they
        // are lowered first; otherwise the new holders would behave as if the context were gone.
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
        GLuint const buffer = *vbo->buffer();

        // The holders were filled while the state was still up, so each owns a live GL object when
        // the flag is raised. The first two cases raise one flag alone, which shows that either is
        // enough to stop the queueing.
        switch (flag) {
            case EFlag::ContextLost: gl::detail::context_lost = true; break;
            case EFlag::StateDestroyed: gl::detail::state_destroyed = true; break;
            case EFlag::FullTeardown: gl::GLGlobalState::teardown(); break;
        }
        test::clear_gl_calls();
        test::LogCapture log;
        // With the state up, erase gives the texture holder a new generation, so an unchanged
        // number shows that it returned early.
        std::int32_t const texture_generation = texture->generation;
        texture->erase();
        EXPECT_EQ(texture->generation, texture_generation);  // erase does nothing at all
        EXPECT_TRUE(texture->texture);
        std::int32_t const vbo_generation = vbo->generation();
        vbo->erase();
        EXPECT_EQ(vbo->generation(), vbo_generation);
        EXPECT_EQ(vbo->buffer(), buffer);
        vbo.reset();
        texture.reset();
        fbo.reset();
        syncer.reset();

        // After the full teardown there is no state object to ask, so the pending count is checked
        // only where an instance is returned.
        if (auto* s = gl::GLGlobalState::instance_if_constructed()) {
            EXPECT_EQ(s->tasks_.pending(), 0);
        }
        EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
        EXPECT_TRUE(log.lines_with("(w)").empty()) << log.text();
        EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);  // dies with the context
        gl::GLGlobalState::teardown();
    }
}

TEST_F(GLStateTest, DeletionOfAnObjectAlreadyGoneWarnsAndContinues) {
    // Each case makes two holders of one kind and deletes the first one's object behind its back.
    struct made_t {
        // A shared_ptr<void> made from a typed one keeps the original deleter, so one struct can
        // hold each kind of holder and reset still runs the right destructor.
        std::shared_ptr<void> first, second;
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
             // The names are captured by value in the lambdas, because these locals are gone when
             // the lambdas are called and the holders have been dropped by the time second_exists
             // runs.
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
             // A sync object has no integer name, so its pointer value in decimal is what the
             // warning is expected to show.
             return made_t{a, b, std::to_string(reinterpret_cast<std::uintptr_t>(n)), [n] { glDeleteSync(n); },
                           [m] { return glIsSync(m) == GL_TRUE; }};
         }},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.warning);
        made_t made = c.make();
        // Deleting the object directly leaves the holder unaware, so dropping it still queues a
        // deletion that will find nothing. The second holder's task is queued behind it and shows
        // that the list carries on after the warning.
        made.delete_first();
        made.first.reset();
        made.second.reset();
        test::LogCapture log;
        gl::detail::run_gl_tasks();
        auto const warnings = log.lines_with(c.warning);
        ASSERT_EQ(warnings.size(), 1u) << log.text();
        // The space after the name keeps a short name from matching a longer one, as 1 would match
        // the start of 12.
        EXPECT_NE(warnings[0].find(std::string(c.warning) + " " + made.first_name + " "), std::string::npos)
            << warnings[0];
        EXPECT_NE(warnings[0].find("(w)"), std::string::npos) << warnings[0];
        EXPECT_FALSE(made.second_exists());
    }
}

TEST_F(GLStateTest, TasksRunInQueueOrderAndATaskQueuedByATaskRunsNextTime) {
    std::vector<std::string> ran;
    gl::detail::queue_gl_task([&] { ran.push_back("a"); });
    // The inner task is queued while the list is being run and has to wait for the next run, so
    // pending goes from 2 to 1 and then to 0. A task that queues another therefore cannot keep a
    // single run going without end.
    gl::detail::queue_gl_task([&] {
        ran.push_back("b");
        gl::detail::queue_gl_task([&] { ran.push_back("c"); });
    });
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
            // The threads only queue; the increments happen later in run_gl_tasks on the test
            // thread. Four threads with 250 tasks each give the 1000 pending, so a lost entry
            // would show in the count.
            for (int i = 0; i < 250; ++i) gl::detail::queue_gl_task([&] { ++ran; });
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(state().tasks_.pending(), 1000);
    gl::detail::run_gl_tasks();
    EXPECT_EQ(ran.load(), 1000);
    EXPECT_EQ(state().tasks_.pending(), 0);
}

TEST(ObjectId, IdsAreUniqueAcrossThreads) {
    std::int32_t const first = util::next_object_id();
    EXPECT_GE(first, 1000);
    // Each thread appends to its own vector, so the lists need no lock. The set then drops
    // duplicates, and 4 times 1000 ids leave 4000 entries only if no two are equal.
    std::vector<std::vector<std::int32_t>> taken(4);
    std::vector<std::thread> threads;
    for (auto& ids : taken)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 1000; ++i) ids.push_back(util::next_object_id());
        });
    for (std::thread& t : threads) t.join();
    std::set<std::int32_t> all;
    for (auto const& ids : taken) all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), 4000u);
    EXPECT_GT(*all.begin(), first);
}

TEST(FrameThread, TheFirstRecordedThreadIsTheGLThread) {
    util::reset_static_state_once();
    // The recorded thread is shared by the whole process, so whatever an earlier test left is
    // forgotten first.
    util::forget_frame_thread();
    EXPECT_FALSE(gl::detail::has_gl_context());
    EXPECT_FALSE(util::frame_thread());

    std::thread::id frame_id;
    // The thread is joined within the same statement, so frame_id is written before it is read
    // below.
    std::thread([&] {
        frame_id = std::this_thread::get_id();
        EXPECT_TRUE(util::record_frame_thread_once());
        EXPECT_TRUE(util::on_frame_thread());
    }).join();
    // This is asked from the test thread, which is not the recorded one: the answer depends on
    // whether a frame thread is known, not on who asks.
    EXPECT_TRUE(gl::detail::has_gl_context());
    EXPECT_FALSE(util::record_frame_thread_once());  // only while none is known
    EXPECT_EQ(util::frame_thread(), frame_id);
    EXPECT_FALSE(util::on_frame_thread());

    util::forget_frame_thread();
    EXPECT_TRUE(util::record_frame_thread_once());
    EXPECT_TRUE(util::on_frame_thread());
    // Leaves no thread recorded for the tests that follow.
    util::forget_frame_thread();
}

}  // namespace
