/*
 * Tests the cache of GL state that keeps redundant calls from reaching the driver, together with
 * the cache of texture units inside it. Render state takes a fixed path: edit requested(), call
 * mark_out_of_sync(), then apply_render_state() compares the block with applied_ and sends the
 * differences. Bindings, pixel alignment, clear colour and scissor are cached by their own setters
 * instead, and reset() makes the state forget what GL holds, so the next use sends again. Tests on
 * GLContextTest construct and tear down the global state themselves, while those on GLStateTest
 * find one ready.
 */
#include "gl_src/gl_global_state.h"

#include <gtest/gtest.h>

#include <functional>

#include "gl_call_log.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using test::gl_call_t;
using test::GLContextTest;
using test::GLStateTest;
using test::make_texture;

// Starts from the real limits of the context and replaces just two, so cache sizes can be tested
// for hardware other than the one running the test.
gl::GLHardwareInfo limits_with(std::int64_t texture_units, std::int64_t vertex_attribs) {
    gl::GLHardwareInfo limits = gl::GLHardwareInfo::MakeGL();
    limits.max_texture_image_units = texture_units;
    limits.max_vertex_attribs = vertex_attribs;
    return limits;
}

// The first use: write the requested block, then apply it before a draw; only what changed is sent.
TEST_F(GLStateTest, RequestedStateIsAppliedOnce) {
    gl::RenderState& want = state().requested();
    want.mask = "rgbad";
    want.depth_test = true;
    state().mark_out_of_sync();
    state().apply_render_state();
    EXPECT_EQ(test::gl_call_count("glColorMask"), 1u);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);

    test::clear_gl_calls();
    // The block did not change, so the comparison with applied_ finds nothing to send, but the
    // flag must still go back to in sync.
    state().mark_out_of_sync();
    state().apply_render_state();
    EXPECT_TRUE(test::gl_calls().empty());
    EXPECT_TRUE(state().in_sync_);
}

TEST_F(GLContextTest, ConstructionSizesTheCachesByTheHardware) {
    struct case_t {
        std::int64_t texture_units, vertex_attribs;
        std::size_t expected_units, expected_attribs;
    };
    // Units are capped at 128 and attributes at 40, so 200 and 64 become 128 and 40. Nine is the
    // lowest unit count accepted, and no attributes at all is allowed.
    for (case_t const c : {case_t{9, 16, 9, 16}, case_t{200, 64, 128, 40}, case_t{16, 0, 16, 0}}) {
        SCOPED_TRACE(c.texture_units);
        test::clear_gl_calls();
        gl::GLGlobalState& s = gl::GLGlobalState::construct(limits_with(c.texture_units, c.vertex_attribs));
        EXPECT_TRUE(s.alive_);
        EXPECT_EQ(s.texture_units_.units().size(), c.expected_units);
        EXPECT_FALSE(s.texture_units_.active_unit());
        EXPECT_EQ(s.texture_units_.use_counter(), 1000);
        ASSERT_EQ(s.vertex_attribs_.size(), c.expected_attribs);
        for (auto const& a : s.vertex_attribs_) EXPECT_FALSE(a.set || a.enabled);
        EXPECT_EQ(s.bound_buffer_, gl::GLGlobalState::kUnknownBuffer);
        EXPECT_EQ(s.bound_framebuffer_, 0);
        EXPECT_FALSE(s.in_sync_);
        EXPECT_EQ(s.requested_, gl::RenderState{});
        EXPECT_FALSE(s.compiler_released_);
        // A fresh context: every unit of the initial ten-unit cache gets texture 0.
        EXPECT_EQ(test::gl_calls_named("glBindTexture").size(), 10u);
        EXPECT_EQ(&gl::GLGlobalState::instance(), &s);
        gl::GLGlobalState::teardown();
        // teardown() raises these two flags and they outlive the state, so they are lowered by
        // hand before the next case constructs a new one.
        gl::detail::context_lost = false;
        gl::detail::state_destroyed = false;
    }
}

TEST_F(GLContextTest, TooFewTextureUnitsFailConstruction) {
    test::LogCapture quiet;
    try {
        // Eight is the boundary: the check asks for strictly more than eight units, and its
        // message quotes the condition.
        gl::GLGlobalState::construct(limits_with(8, 16));
        FAIL() << "constructed with 8 units";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("maxunits > 8"), std::string::npos) << e.what();
    }
    // The failed construction must not leave a half-built instance registered.
    EXPECT_FALSE(gl::GLGlobalState::is_constructed());
}

TEST_F(GLContextTest, InstanceIsReachableOnlyWhileConstructed) {
    test::LogCapture quiet;
    EXPECT_FALSE(gl::GLGlobalState::is_constructed());
    EXPECT_EQ(gl::GLGlobalState::instance_if_constructed(), nullptr);
    // The two accessors differ when there is no state: instance_if_constructed() returns null,
    // instance() throws.
    EXPECT_THROW(gl::GLGlobalState::instance(), util::exception);

    // Without an argument the limits are read from the hardware, which the comparison with
    // MakeGL() below confirms.
    gl::GLGlobalState& s = gl::GLGlobalState::construct();
    EXPECT_EQ(&gl::GLGlobalState::instance(), &s);
    ASSERT_TRUE(s.hardware_limits_);
    EXPECT_EQ(s.hardware_limits_->max_texture_size, gl::GLHardwareInfo::MakeGL().max_texture_size);
    // A second construction is refused while the first state is alive.
    EXPECT_THROW(gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL()), util::exception);
}

TEST_F(GLContextTest, TeardownRunsQueuedDeletionsThenMarksTheContextLost) {
    gl::GLGlobalState::construct(gl::GLHardwareInfo::MakeGL());
    GLuint buffer = 0;
    {
        gl::GLVBOHolder vbo = test::make_vbo();
        vbo.flush_raw_dataGL_();
        // The name is copied out because the holder is gone by the time GL is asked about the
        // buffer. Its destructor does not delete the buffer but queues a task, the one pending
        // below.
        buffer = *vbo.buffer();
    }
    EXPECT_EQ(gl::GLGlobalState::instance().tasks_.pending(), 1);

    test::LogCapture log;
    gl::GLGlobalState::teardown();
    // The queued deletion must run while the context still counts as usable, so teardown() empties
    // the queue before it raises the lost flag.
    EXPECT_EQ(glIsBuffer(buffer), GL_FALSE);
    EXPECT_FALSE(gl::GLGlobalState::is_constructed());
    EXPECT_TRUE(gl::detail::context_lost);
    EXPECT_TRUE(gl::detail::state_destroyed);
    // Exactly two lines name the class; the checks below say which two.
    ASSERT_EQ(log.lines_with("GLGlobalState").size(), 2u) << log.text();
    EXPECT_NE(log.lines_with("(i) Killing GLGlobalState...").size(), 0u) << log.text();
    EXPECT_NE(log.lines_with("(i) Killed GLGlobalState!").size(), 0u) << log.text();
}

TEST_F(GLContextTest, TeardownAndDiscardWithoutAStateDoNothing) {
    gl::GLGlobalState::discard_all();
    // With no state to destroy, the flags must stay down: raising them would declare a context
    // lost that is still in use.
    gl::GLGlobalState::teardown();
    EXPECT_TRUE(test::gl_calls().empty());
    EXPECT_FALSE(gl::detail::context_lost);
    EXPECT_FALSE(gl::detail::state_destroyed);
}

TEST_F(GLStateTest, DiscardAllDropsEverythingWithoutAGLCall) {
    gl::GLTextureHolder texture = make_texture(4, 4);
    // This and the steps below fill the caches and the task queue, so that the checks after
    // discard_all() see something disappear: an occupied unit, two queued tasks and an applied
    // mask.
    state().texture_units_.bind(*texture.texture, texture.generation, false, {.wrap = GL_CLAMP_TO_EDGE});
    GLuint buffer = 0;
    bool ran = false;
    {
        gl::GLVBOHolder vbo = test::make_vbo();
        vbo.flush_raw_dataGL_();
        buffer = *vbo.buffer();
    }
    // A second task next to the buffer deletion. It writes through a reference, so ran is declared
    // ahead of it and read after the queue is run.
    gl::detail::queue_gl_task([&ran] { ran = true; });
    state().requested().mask = "rgba";
    state().mark_out_of_sync();
    state().apply_render_state();
    test::clear_gl_calls();

    gl::GLGlobalState::discard_all();
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
    EXPECT_EQ(state().tasks_.pending(), 0);
    // Running the queue by hand shows that the tasks were dropped, not postponed: the lambda never
    // runs and the buffer stays alive.
    gl::detail::run_gl_tasks();
    EXPECT_FALSE(ran);
    EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);  // forgotten, not deleted
    for (auto const& unit : state().texture_units_.units()) EXPECT_FALSE(unit.occupied);
    EXPECT_FALSE(state().texture_units_.active_unit());
    EXPECT_EQ(state().applied_, gl::RenderState{});
    EXPECT_EQ(state().bound_buffer_, gl::GLGlobalState::kUnknownBuffer);
    // Nobody owns the name any more, so the test deletes it itself.
    glDeleteBuffers(1, &buffer);
}

// A block with every field away from its default.
gl::RenderState full_state() {
    gl::RenderState s;
    s.mask = "rgbad";
    s.clear_depth = 1.0f;
    s.depth_range_near = 0.0f;
    s.depth_range_far = 1.0f;
    s.viewport_width = 64;
    s.viewport_height = 32;
    s.viewport_x = 0;
    s.viewport_y = 0;
    s.depth_func = GL_LEQUAL;
    s.blend_src = GL_SRC_ALPHA;
    s.blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    s.polygon_offset_factor = 1.0f;
    s.polygon_offset_units = 2.0f;
    // False is a value here, distinct from the empty default: it selects GL_BACK for this field
    // and sends glDisable for the switches below.
    s.cull_front_faces = false;
    s.blend = true;
    s.cull = false;
    s.depth_test = true;
    s.polygon_offset_fill = false;
    return s;
}

// Replaces the whole requested block, applies it and returns only the calls this caused. The
// applied state carries over between uses, so a first call can set the baseline and a second one
// measure the difference from it.
std::vector<gl_call_t> apply(gl::GLGlobalState& s, gl::RenderState const& want) {
    s.requested() = want;
    s.mark_out_of_sync();
    test::clear_gl_calls();
    s.apply_render_state();
    return test::gl_calls();
}

gl_call_t call(std::string name, std::vector<double> args) { return gl_call_t{std::move(name), std::move(args), {}}; }

TEST_F(GLStateTest, EveryChangedFieldIsSentOnceInAFixedOrder) {
    // Eighteen fields become thirteen calls: the mask splits into a colour and a depth call, while
    // the viewport, depth range, blend factors and polygon offset are each sent as one call. The
    // switches come last.
    std::vector<gl_call_t> const expected = {
        call("glColorMask", {1, 1, 1, 1}),
        call("glDepthMask", {1}),
        call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}),
        call("glDepthFunc", {GL_LEQUAL}),
        call("glClearDepthf", {1}),
        call("glCullFace", {GL_BACK}),
        call("glDepthRangef", {0, 1}),
        call("glViewport", {0, 0, 64, 32}),
        call("glPolygonOffset", {1, 2}),
        call("glEnable", {GL_BLEND}),
        call("glDisable", {GL_CULL_FACE}),
        call("glEnable", {GL_DEPTH_TEST}),
        call("glDisable", {GL_POLYGON_OFFSET_FILL}),
    };
    EXPECT_EQ(apply(state(), full_state()), expected);
    EXPECT_TRUE(state().in_sync_);
    EXPECT_EQ(state().applied_, full_state());

    // GL agrees.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 64, 32}));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);

    // Unchanged: nothing at all, even with the in-sync flag cleared.
    EXPECT_TRUE(apply(state(), full_state()).empty());
    EXPECT_TRUE(state().in_sync_);
}

TEST_F(GLStateTest, OnlyTheChangedFieldIsSent) {
    struct case_t {
        char const* name;
        std::function<void(gl::RenderState&)> change;
        std::vector<gl_call_t> expected;
    };
    // A change to one member of a group resends the whole group: viewport_x = 4 gives
    // glViewport(4, 0, 64, 32), with the other three numbers taken from the baseline. The
    // fractions used are exact in a float, so they compare equal to the logged doubles.
    std::vector<case_t> const cases = {
        {"viewport x", [](gl::RenderState& s) { s.viewport_x = 4; }, {call("glViewport", {4, 0, 64, 32})}},
        {"far depth", [](gl::RenderState& s) { s.depth_range_far = 0.5f; }, {call("glDepthRangef", {0, 0.5})}},
        {"blend destination", [](gl::RenderState& s) { s.blend_dst = GL_ONE; },
         {call("glBlendFunc", {GL_SRC_ALPHA, GL_ONE})}},
        {"polygon offset units", [](gl::RenderState& s) { s.polygon_offset_units = 3; },
         {call("glPolygonOffset", {1, 3})}},
        {"clear depth", [](gl::RenderState& s) { s.clear_depth = 0.25f; }, {call("glClearDepthf", {0.25})}},
        {"cull side", [](gl::RenderState& s) { s.cull_front_faces = true; }, {call("glCullFace", {GL_FRONT})}},
        {"depth test off", [](gl::RenderState& s) { s.depth_test = false; }, {call("glDisable", {GL_DEPTH_TEST})}},
        {"offset fill on", [](gl::RenderState& s) { s.polygon_offset_fill = true; },
         {call("glEnable", {GL_POLYGON_OFFSET_FILL})}},
        {"two fields", [](gl::RenderState& s) { s.depth_func = GL_LESS; s.blend = false; },
         {call("glDepthFunc", {GL_LESS}), call("glDisable", {GL_BLEND})}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the baseline and so undoes the previous case; its own calls are ignored.
        apply(state(), full_state());
        gl::RenderState changed = full_state();
        c.change(changed);
        EXPECT_EQ(apply(state(), changed), c.expected);
    }
}

TEST_F(GLStateTest, MaskTextsSendOnlyTheMasksThatChange) {
    struct case_t {
        char const* applied;
        char const* requested;
        std::vector<gl_call_t> expected;
    };
    // Each of r, g, b and a opens one colour channel and d opens depth writes. A half that stays
    // the same is not sent: going from rgba to an empty text closes the colour channels only, as
    // depth writes were already off.
    std::vector<case_t> const cases = {
        // An empty applied text means GL's masks are unknown: both are sent.
        {"", "rgba", {call("glColorMask", {1, 1, 1, 1}), call("glDepthMask", {0})}},
        {"", "d", {call("glColorMask", {0, 0, 0, 0}), call("glDepthMask", {1})}},
        {"rgba", "", {call("glColorMask", {0, 0, 0, 0})}},
        {"rgbad", "", {call("glColorMask", {0, 0, 0, 0}), call("glDepthMask", {0})}},
        {"rgba", "rgbad", {call("glDepthMask", {1})}},
        {"d", "rgbd", {call("glColorMask", {1, 1, 1, 0})}},
        {"rgb", "bgrx", {}},  // other letters and order do not matter
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(std::string(c.applied) + " -> " + c.requested);
        // Makes the masks unknown. For the rows with an empty applied text the next apply() sends
        // nothing, so they stay unknown until the measured request.
        state().reset();
        gl::RenderState from;
        from.mask = c.applied;
        apply(state(), from);
        gl::RenderState to;
        to.mask = c.requested;
        EXPECT_EQ(apply(state(), to), c.expected);
        // The text is stored as requested, even when it meant no call, as with bgrx after rgb.
        EXPECT_EQ(state().applied_.mask, c.requested);
    }
}

TEST_F(GLStateTest, AnEmptyOptionalAfterAValueSendsNothingAndIsCopied) {
    using field_t = std::optional<bool> gl::RenderState::*;
    // Pointers to members let one loop body cover the five optional switches.
    for (field_t const field : {&gl::RenderState::cull_front_faces, &gl::RenderState::blend, &gl::RenderState::cull,
                                &gl::RenderState::depth_test, &gl::RenderState::polygon_offset_fill}) {
        state().reset();
        gl::RenderState with;
        with.*field = true;
        // One call, because the fields left empty in this block send nothing.
        EXPECT_EQ(apply(state(), with).size(), 1u);

        EXPECT_TRUE(apply(state(), gl::RenderState{}).empty());
        // Tests that the optional is empty, not that it holds false. GL itself keeps the old
        // value.
        EXPECT_FALSE(state().applied_.*field);

        // Forgotten, so asking for the value again sends it again.
        EXPECT_EQ(apply(state(), with).size(), 1u);
    }
}

TEST_F(GLStateTest, PixelStoreAlignmentIsSentOnlyForPowersOfTwoUpToEight) {
    struct case_t {
        GLenum type;
        std::int32_t channels;
        std::optional<std::int32_t> alignment;
    };
    // The alignment is the size of one component times the channels, and is dropped unless it is
    // 1, 2, 4 or 8. Two floats give 8, three give 12 and are refused, as are three bytes. The
    // types in the last two rows count as one byte per channel.
    case_t const cases[] = {
        {GL_UNSIGNED_BYTE, 4, 4},  {GL_UNSIGNED_BYTE, 3, std::nullopt}, {GL_UNSIGNED_BYTE, 1, 1},
        {GL_UNSIGNED_BYTE, 2, 2},  {GL_FLOAT, 1, 4},                    {GL_FLOAT, 2, 8},
        {GL_FLOAT, 3, std::nullopt}, {GL_FLOAT, 4, std::nullopt},       {GL_HALF_FLOAT, 2, 4},
        {GL_UNSIGNED_SHORT, 1, 2}, {GL_SHORT, 3, std::nullopt},         {GL_INT, 2, 8},
        {5127, 1, 1},              {GL_RGBA, 4, 4},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " x " + std::to_string(c.channels));
        state().reset();
        // Sent to GL directly, past the cache, to give both settings a known value: a refused
        // alignment must leave them at 4. The reset before it makes sure that an accepted 4 is
        // still sent.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        test::clear_gl_calls();
        state().set_pixel_store_alignment(c.type, c.channels);
        EXPECT_EQ(state().pixel_store_alignment_, c.alignment);
        GLint unpack = 0, pack = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
        EXPECT_EQ(unpack, c.alignment.value_or(4));
        EXPECT_EQ(pack, c.alignment.value_or(4));
        // An accepted alignment is sent twice, once for packing and once for unpacking.
        EXPECT_EQ(test::gl_call_count("glPixelStorei"), c.alignment ? 2u : 0u);

        test::clear_gl_calls();
        state().set_pixel_store_alignment(c.type, c.channels);
        EXPECT_TRUE(test::gl_calls().empty());
    }
}

TEST_F(GLStateTest, CachedBindingsCostOneCallUntilReset) {
    struct case_t {
        char const* gl_function;
        std::function<void()> use;
    };
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // Two rows use the same scissor box because one set_scissor() call sends both the box and the
    // enable, and each function is counted apart. Binding buffer 0 is also a real call while the
    // binding is unknown.
    case_t const cases[] = {
        {"glBindBuffer", [&] { state().bind_buffer(GL_ARRAY_BUFFER, buffer); }},
        {"glBindBuffer", [&] { state().bind_pixel_unpack_buffer(0); }},
        {"glLineWidth", [&] { state().set_line_width(1.0f); }},
        {"glPixelStorei", [&] { state().set_pixel_store_alignment(GL_UNSIGNED_BYTE, 4); }},
        {"glClearColor", [&] { state().set_clear_colour({0.1f, 0.2f, 0.3f, 1.0f}); }},
        {"glScissor", [&] { state().set_scissor(gl::scissor_box_t{.x = 1, .y = 2, .width = 3, .height = 4}); }},
        {"glEnable", [&] { state().set_scissor(gl::scissor_box_t{.x = 1, .y = 2, .width = 3, .height = 4}); }},
        {"glDisable", [&] { state().set_scissor(std::nullopt); }},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.gl_function);
        state().reset();
        test::clear_gl_calls();
        c.use();
        // Not always one: the pixel alignment takes two glPixelStorei calls.
        std::size_t const first = test::gl_call_count(c.gl_function);
        EXPECT_GE(first, 1u);
        c.use();
        c.use();
        EXPECT_EQ(test::gl_call_count(c.gl_function), first);
        // After the reset the first use is paid for again, so the total doubles: for glPixelStorei
        // it stays at 2 through the repeats and then becomes 4.
        state().reset();
        c.use();
        EXPECT_EQ(test::gl_call_count(c.gl_function), 2 * first);
    }
    glDeleteBuffers(1, &buffer);
}

TEST_F(GLStateTest, AChangedClearColourOrScissorSendsOnlyWhatChanged) {
    state().set_clear_colour({0.0f, 0.0f, 0.0f, 1.0f});
    test::clear_gl_calls();
    state().set_clear_colour({0.0f, 0.0f, 0.2f, 1.0f});
    // The colour is stored as a float, so the expected value must be the float 0.2 widened to
    // double; a plain 0.2 would not be equal.
    EXPECT_EQ(test::gl_calls(), (std::vector<gl_call_t>{{"glClearColor", {0.0, 0.0, double(0.2f), 1.0}}}));

    gl::scissor_box_t const a{.x = 0, .y = 0, .width = 8, .height = 8};
    gl::scissor_box_t const b{.x = 4, .y = 4, .width = 8, .height = 8};
    state().set_scissor(a);
    test::clear_gl_calls();
    state().set_scissor(b);  // the test stays on: only the box is sent
    EXPECT_EQ(test::gl_calls(), (std::vector<gl_call_t>{{"glScissor", {4, 4, 8, 8}}}));

    test::clear_gl_calls();
    state().set_scissor(std::nullopt);
    // Turning the test off must not forget box b. Asking for it again therefore sends the enable
    // alone, and GL is read afterwards to show that the box really survived.
    state().set_scissor(b);  // GL keeps the box while the test is off
    EXPECT_EQ(test::gl_calls(), (std::vector<gl_call_t>{{"glDisable", {GL_SCISSOR_TEST}},
                                                        {"glEnable", {GL_SCISSOR_TEST}}}));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{4, 4, 8, 8}));
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    // Switched off through the setter, so the cache and GL still agree.
    state().set_scissor(std::nullopt);
}

// A clear applies the requested render state first (its masks and viewport govern the clear), and
// sends exactly the chosen buffers.
TEST_F(GLStateTest, ClearSendsTheChosenBuffersUnderTheRequestedState) {
    struct case_t {
        bool colour;
        bool depth;
        std::vector<gl_call_t> calls;
    };
    // Only the viewport is requested, so it is the one state call ahead of glClear. With no buffer
    // chosen nothing is sent, not even the pending viewport.
    case_t const cases[] = {
        {true, true, {{"glViewport", {0, 0, 16, 16}}, {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}}}},
        {true, false, {{"glViewport", {0, 0, 16, 16}}, {"glClear", {GL_COLOR_BUFFER_BIT}}}},
        {false, true, {{"glViewport", {0, 0, 16, 16}}, {"glClear", {GL_DEPTH_BUFFER_BIT}}}},
        {false, false, {}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colour << c.depth);
        // Forgets the viewport of the previous case; otherwise it would match and glViewport would
        // be missing from the log.
        state().reset();
        gl::RenderState& want = state().requested();
        want.viewport_x = want.viewport_y = 0;
        want.viewport_width = want.viewport_height = 16;
        state().mark_out_of_sync();
        test::clear_gl_calls();
        state().clear(c.colour, c.depth);
        EXPECT_EQ(test::gl_calls(), c.calls);
    }
}

TEST(TextureUnitStateHolder, NeedsMoreThanEightUnitsAndUsesAtMost128) {
    test::LogCapture quiet;
    // Eight is the highest count refused; nine passes below, and 500 is cut to 128.
    for (std::int64_t const bad : {0, 8}) {
        try {
            gl::TextureUnitStateHolder units(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (util::exception const& e) {
            EXPECT_NE(std::string(e.what()).find("maxunits > 8"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(gl::TextureUnitStateHolder(9).units().size(), 9u);
    EXPECT_EQ(gl::TextureUnitStateHolder(500).units().size(), 128u);
}

// Bare names without a holder, so nothing deletes them automatically: each caller has to do it.
// Tests pick the generation they pass to bind() themselves.
std::vector<GLuint> make_texture_names(std::size_t count) {
    std::vector<GLuint> names(count);
    glGenTextures(static_cast<GLsizei>(count), names.data());
    return names;
}

// The common baseline: no explicit filter, no depth compare. Other samplings in the tests below
// differ from it in one respect.
gl::TextureSampling const kClamp{.wrap = GL_CLAMP_TO_EDGE};

TEST_F(GLStateTest, RebindingWithTheSameSamplingCostsNoCall) {
    auto const names = make_texture_names(1);
    gl::TextureUnitStateHolder units(9);
    std::int32_t const unit = units.bind(names[0], 7, false, kClamp);
    test::clear_gl_calls();
    // A hit needs the same name, generation and sampling; it returns the unit that already holds
    // the texture.
    EXPECT_EQ(units.bind(names[0], 7, false, kClamp), unit);
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
    glDeleteTextures(1, names.data());
}

TEST_F(GLStateTest, FreeUnitsGoLowestFirstThenTheLeastRecentlyUsedIsEvicted) {
    auto const names = make_texture_names(10);
    gl::TextureUnitStateHolder units(9);
    for (std::int32_t i = 0; i < 9; ++i) EXPECT_EQ(units.bind(names[i], 1, false, kClamp), i);
    // A hit costs no new unit but refreshes the texture's age, which decides the eviction below.
    EXPECT_EQ(units.bind(names[0], 1, false, kClamp), 0);  // texture 0 is now the most recent

    test::clear_gl_calls();
    EXPECT_EQ(units.bind(names[9], 1, false, kClamp), 1);  // texture 1 was the oldest
    EXPECT_EQ(units.units()[1].texture, names[9]);
    auto const calls = test::gl_calls();
    // At least two, since the sampling of the newly bound texture follows these calls.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], call("glActiveTexture", {GL_TEXTURE0 + 1}));
    EXPECT_EQ(calls[1], call("glBindTexture", {GL_TEXTURE_2D, double(names[9])}));

    units.unbind(names[4], 1);
    EXPECT_FALSE(units.units()[4].occupied);
    // Texture 1 was evicted above, so it needs a unit again. The freed unit 4 is taken although
    // unit 2 now holds the oldest texture: a free unit goes before an eviction.
    EXPECT_EQ(units.bind(names[1], 1, false, kClamp), 4);
    glDeleteTextures(10, names.data());
}

TEST_F(GLStateTest, ANewGenerationIsANewTextureWithAllItsSampling) {
    auto const names = make_texture_names(1);
    gl::TextureUnitStateHolder units(9);
    std::int32_t const old_unit = units.bind(names[0], 1, false, kClamp);
    test::clear_gl_calls();
    // The name alone does not identify a texture. With another generation the lookup misses, takes
    // another unit and binds again.
    std::int32_t const new_unit = units.bind(names[0], 2, false, kClamp);
    EXPECT_NE(new_unit, old_unit);
    EXPECT_EQ(test::gl_call_count("glBindTexture"), 1u);
    // Nothing is known about the sampling of the new generation, so six parameters are sent even
    // though the request equals the earlier one.
    std::vector<double> pnames;
    for (auto const& c : test::gl_calls_named("glTexParameteri")) pnames.push_back(c.args[1]);
    EXPECT_EQ(pnames, (std::vector<double>{GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_COMPARE_FUNC,
                                           GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}));
    glDeleteTextures(1, names.data());
}

TEST_F(GLStateTest, ChangedSamplingSendsOnlyWhatDiffers) {
    struct case_t {
        char const* name;
        gl::TextureSampling sampling;
        std::vector<gl_call_t> expected;  // after making the unit active
    };
    std::vector<case_t> const cases = {
        {"wrap",
         {.wrap = GL_REPEAT},
         {call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT}),
          call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT})}},
        {"depth compare",
         {.wrap = GL_CLAMP_TO_EDGE, .depth_compare = true},
         {call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL}),
          call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE})}},
        {"filter",
         {.filter = GL_NEAREST, .wrap = GL_CLAMP_TO_EDGE},
         {call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}),
          call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST})}},
    };
    auto const names = make_texture_names(2);
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new holder knows nothing of the earlier cases, so its first bind sends the full
        // baseline and overwrites what the previous case left in the same GL texture.
        gl::TextureUnitStateHolder units(9);
        std::int32_t const unit = units.bind(names[0], 1, false, kClamp);
        // Texture parameters act on the active unit. Moving to another one here makes the measured
        // bind switch back first, which is the glActiveTexture put at the head of the expected
        // calls.
        units.bind(names[1], 1, false, kClamp);  // another unit is active now
        test::clear_gl_calls();
        EXPECT_EQ(units.bind(names[0], 1, false, c.sampling), unit);
        std::vector<gl_call_t> expected = {call("glActiveTexture", {double(GL_TEXTURE0 + unit)})};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(test::gl_calls(), expected);
        EXPECT_EQ(units.units()[unit].sampling, c.sampling);
    }
    glDeleteTextures(2, names.data());
}

TEST_F(GLStateTest, FilterFollowsTheRequestAndTheMipmapFlag) {
    struct case_t {
        std::optional<GLenum> filter;
        bool mipmaps;
        std::optional<std::pair<GLint, GLint>> min_mag;  // none: neither is set
    };
    // With no request, mipmaps decide between GL_LINEAR_MIPMAP_LINEAR and GL_LINEAR. A linear
    // mipmap filter falls back to GL_LINEAR when there are no mipmaps, and the magnification
    // filter is GL_LINEAR beside it, since GL takes no mipmap filter there. The last row sends
    // neither filter.
    case_t const cases[] = {
        {std::nullopt, true, std::pair{GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}},
        {std::nullopt, false, std::pair{GL_LINEAR, GL_LINEAR}},
        {GL_NEAREST, true, std::pair{GL_NEAREST, GL_NEAREST}},
        {GL_LINEAR, true, std::pair{GL_LINEAR, GL_LINEAR}},
        {GL_LINEAR_MIPMAP_NEAREST, true, std::pair{GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR}},
        {GL_LINEAR_MIPMAP_NEAREST, false, std::pair{GL_LINEAR, GL_LINEAR}},
        {GL_LINEAR_MIPMAP_LINEAR, true, std::pair{GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}},
        {GL_LINEAR_MIPMAP_LINEAR, false, std::pair{GL_LINEAR, GL_LINEAR}},
        {GL_NEAREST_MIPMAP_NEAREST, true, std::nullopt},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter.value_or(0)) + (c.mipmaps ? " with mipmaps" : ""));
        auto names = make_texture_names(1);
        gl::TextureUnitStateHolder units(9);
        test::clear_gl_calls();
        units.bind(names[0], 1, c.mipmaps, {.filter = c.filter, .wrap = GL_CLAMP_TO_EDGE});
        // Counts the two filter parameters only, because the first bind also sends the wrap and
        // compare parameters.
        std::size_t filter_calls = 0;
        for (auto const& call : test::gl_calls_named("glTexParameteri"))
            filter_calls += call.args[1] == GL_TEXTURE_MIN_FILTER || call.args[1] == GL_TEXTURE_MAG_FILTER;
        EXPECT_EQ(filter_calls, c.min_mag ? 2u : 0u);
        if (c.min_mag) {  // the bound unit is active, so GL can be asked directly
            GLint min = 0, mag = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
            EXPECT_EQ(std::pair(min, mag), *c.min_mag);
        }
        glDeleteTextures(1, names.data());
    }
}

TEST_F(GLStateTest, UnbindEmptiesEveryUnitHoldingThatTextureAndGeneration) {
    auto const names = make_texture_names(2);
    gl::TextureUnitStateHolder units(9);
    units.bind(names[0], 1, false, kClamp);
    units.bind(names[1], 1, false, kClamp);
    test::clear_gl_calls();

    // Must be ignored, or releasing a stale generation would throw out the live texture with the
    // same name.
    units.unbind(names[1], 2);  // another generation: not this texture
    EXPECT_TRUE(test::gl_calls().empty());

    units.unbind(names[0], 1);
    EXPECT_FALSE(units.units()[0].occupied);
    EXPECT_TRUE(units.units()[1].occupied);
    // Emptying a unit also clears it in GL: the unit is made active and texture 0 bound there. The
    // second texture's unit is left alone.
    EXPECT_EQ(test::gl_calls(), (std::vector<gl_call_t>{call("glActiveTexture", {GL_TEXTURE0}),
                                                        call("glBindTexture", {GL_TEXTURE_2D, 0})}));
    glDeleteTextures(2, names.data());
}

}  // namespace
