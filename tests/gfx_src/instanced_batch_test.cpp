// The instanced batch drawer, watched through the GL call log: which draw calls it issues, and
// which slice of every per-instance array goes with each of them.

#include "gfx_src/instanced_batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx_src/obj_vbo.h"
#include "gl_draw_fixture.h"
#include "gl_src/gl_shader_fetcher.h"
#include "util_src/object_id.h"

namespace {

using test::gl_call_t;

// Every kind of per-instance array the drawer sends, each read so the linker keeps it.
constexpr char const* kVertex = R"(
uniform mat4 uModelMatrices[24];
uniform mat3 uModelNormalMatrices[24];
uniform mat4 uModelViewProjectionMatrices[24];
uniform float uFloatsA[24];
uniform float uFloatsB[24];
uniform vec2 uVec2s[24];
uniform vec3 uVec3s[24];
uniform vec4 uVec4sA[24];
uniform vec4 uVec4sB[24];
uniform vec4 uVec4sC[24];
uniform vec3 uMaterialColor;
in vec3 aVertex;
out vec4 vColor;
void main() {
    int i = gl_InstanceID;
    vec3 n = uModelNormalMatrices[i] * vec3(1.0);
    gl_Position = uModelViewProjectionMatrices[i] * uModelMatrices[i] * vec4(aVertex, 1.0);
    vColor = vec4(n + uVec3s[i] + uMaterialColor, uFloatsA[i] + uFloatsB[i]) + vec4(uVec2s[i], 0.0, 0.0) +
             uVec4sA[i] + uVec4sB[i] + uVec4sC[i];
}
)";

// The fragment stage passes vColor straight through. Together with the sums in the vertex stage
// this makes each declared uniform contribute to the output, so that none of them is dropped at
// link time and its location can be looked up.
constexpr char const* kFragment = R"(
in vec4 vColor;
void main() { KESTEL_SET_FRAGCOLOR(vColor); }
)";

// The three parts set up below tile this range exactly: 0 to 12, 12 to 18 and 18 to 30. A batch
// without parts or a vertex range draws all 30 vertices in one go.
constexpr std::uint32_t kVertices = 30;

// Gives each test a small mesh, a bound program with one uniform array per kind of instance data,
// three parts and value arrays whose contents show which instance they belong to. A test fills in
// a batch, draws it and compares the recorded GL calls; pixels are not read back, so the mesh
// needs no sensible shape.
class InstancedBatchTest : public test::GLDrawTest<64, 64> {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        // The positions are a local vector, and the mesh is given a pointer to its data, so the
        // flush below has to happen inside SetUp, while the vector is still alive.
        std::vector<math::Vec3<float>> const positions(kVertices);
        mesh_ = gl::GLVBOHolder(
            gl::VertexData{.vertex_count = kVertices, .streams = {{positions.data(), 12, 3, GL_FLOAT, 4}}});
        mesh_.flush_raw_dataGL_();
        program_.useGL();
        // The use refers to program_ and exists only between SetUp and TearDown, hence the
        // optional. The attribute is enabled through it, so it has to come after both the mesh
        // upload and useGL.
        use_.emplace(program_);
        use_->EnableAttribute("aVertex", mesh_, 0);
        use_->DisableUnusedAttributes();

        // The marker sits between the two drawn parts on purpose: skipping it leaves a gap from
        // vertex 12 to 18, so a drawer that merged the parts into one range would show up in the
        // recorded draw arguments.
        parts_.resize(3);
        parts_[0].name = "body";
        parts_[0].first_vertex = 0;
        parts_[0].vertex_count = 12;
        parts_[0].color = {1.0f, 0.5f, 0.25f};
        parts_[1].name = "id_marker";  // a marker: never drawn
        parts_[1].first_vertex = 12;
        parts_[1].vertex_count = 6;
        parts_[2].name = "wheel_";
        parts_[2].first_vertex = 18;
        parts_[2].vertex_count = 12;
        parts_[2].color = {0.0f, 0.2f, 0.8f};

        // Element 0 of every value holds the instance's index.
        for (int i = 0; i < 64; ++i) {
            // Element 0 lies on the diagonal, so it stays in place when the matrix is transposed
            // for upload, and a test can read the instance index from the first value sent for
            // each matrix.
            math::Mat4 m = math::mat4_identity();
            m.m[0] = float(i);
            models_.push_back(m);
            normals_.push_back({float(i), 0, 0, 0, 1, 0, 0, 0, 1});
            floats_.push_back(float(i));
            vec2s_.push_back({float(i), -1});
            vec3s_.push_back({float(i), -1, -2});
            vec4s_.push_back({float(i), -1, -2, -3});
        }
        // Drops the calls made by the mesh upload and the program set-up, so that the log a test
        // reads starts with its own draw.
        test::clear_gl_calls();
    }
    // Releases the GL holders in the reverse of their set-up order: the use first, because it
    // refers to the program, then the program and the mesh. The base class comes last, since it
    // tears down the state that the holders still need while they are dropped.
    void TearDown() override {
        use_.reset();
        program_ = gl::GLShaderHolder();
        mesh_ = gl::GLVBOHolder();
        GLDrawTest::TearDown();
    }

    // The batch size of 24 equals the length of the uniform arrays in kVertex, so a full run fills
    // each array exactly. The batch points at use_, which has to stay engaged until the draw is
    // done. Fields not named here keep their defaults, and the tests set just what they are about.
    gfx::InstancedBatch batch(std::uint64_t instances) {
        return {.binding = &*use_, .batch_size = 24, .instance_count = instances};
    }

    // The type has to be the one the shader declares for an array element, such as GL_FLOAT_MAT4
    // for uModelMatrices.
    GLint location(char const* uniform, GLenum type) const {
        return program_.uniform_location(uniform, type);
    }

    // Recorded calls of `call` to the location.
    static std::vector<gl_call_t> uploads(char const* call, GLint at) {
        // The location is the first argument of the glUniform calls, which tells apart arrays sent
        // with the same function, such as uFloatsA and uFloatsB. The calls keep their recorded
        // order, so entry 0 belongs to the first run.
        std::vector<gl_call_t> out;
        for (gl_call_t const& c : test::gl_calls_named(call))
            if (c.args[0] == at)
                out.push_back(c);
        return out;
    }

    // One row per draw call, in the order issued: primitive, first vertex, vertex count, instance
    // count.
    static std::vector<std::vector<double>> draw_args() {
        std::vector<std::vector<double>> out;
        for (gl_call_t const& c : test::gl_calls_named("glDrawArraysInstanced"))
            out.push_back(c.args);
        return out;
    }

    gl::GLVBOHolder mesh_;
    // GoogleTest makes a new fixture object for each test, so each test gets a program of its own
    // with a fresh object id. Both stages pass through the preamble helper, as the sources above
    // carry neither a version line nor a definition of the fragment colour macro.
    gl::GLShaderHolder program_{gl::AddGLSLPreamble(kVertex, GL_VERTEX_SHADER), "",
                                gl::AddGLSLPreamble(kFragment, GL_FRAGMENT_SHADER), util::next_object_id(),
                                "InstancedBatchTest"};
    std::optional<gl::ShaderUse> use_;
    std::vector<gfx::ObjGroup> parts_;
    std::vector<math::Mat4> models_;
    std::vector<std::array<float, 9>> normals_;
    std::vector<float> floats_;
    std::vector<math::Vec2<float>> vec2s_;
    std::vector<math::Vec3<float>> vec3s_;
    std::vector<math::Vec4<float>> vec4s_;
};

// 50 instances split into 24 + 24 + 2. The runs form the outer loop and the parts the inner one,
// so a run's arrays are sent once and serve both of its draws: six draws, but three uploads of
// each array.
TEST_F(InstancedBatchTest, FiftyInstancesDrawEveryPartInRunsOf24With24And2Instances) {
    gfx::InstancedBatch b = batch(50);
    b.instance_matrices = {.models = models_.data(), .normals = normals_.data()};
    b.upload_normal_matrices = true;
    b.parts = &parts_;
    gfx::DrawInstancedBatch(b, false);

    // Per run, the parts in order; the "id_" part never.
    EXPECT_EQ(draw_args(), (std::vector<std::vector<double>>{{GL_TRIANGLES, 0, 12, 24},
                                                             {GL_TRIANGLES, 18, 12, 24},
                                                             {GL_TRIANGLES, 0, 12, 24},
                                                             {GL_TRIANGLES, 18, 12, 24},
                                                             {GL_TRIANGLES, 0, 12, 2},
                                                             {GL_TRIANGLES, 18, 12, 2}}));
    std::vector<gl_call_t> const models =
        uploads("glUniformMatrix4fv", location("uModelMatrices", GL_FLOAT_MAT4));
    std::vector<gl_call_t> const normals =
        uploads("glUniformMatrix3fv", location("uModelNormalMatrices", GL_FLOAT_MAT3));
    // These stop the test on a wrong count, because the loop below indexes both lists by run.
    ASSERT_EQ(models.size(), 3u);
    ASSERT_EQ(normals.size(), 3u);
    // For the last run first is 48 and count is 2: the last model matrix starts at argument 3 + 16
    // * 1 = 19 and has to hold 49. For a full run it starts at 3 + 16 * 23 = 371. Checking both
    // the first and the last matrix catches a wrong start as well as a wrong length.
    for (std::size_t run = 0; run < 3; ++run) {
        double const first = 24.0 * run;
        double const count = run < 2 ? 24 : 2;
        SCOPED_TRACE("run " + std::to_string(run));
        // Arguments: location, count, transpose, then the values.
        EXPECT_EQ(models[run].args[1], count);
        EXPECT_EQ(models[run].args[2], 0.0);
        EXPECT_EQ(models[run].args[3], first);
        EXPECT_EQ(models[run].args[3 + 16 * (count - 1)], first + count - 1);
        EXPECT_EQ(normals[run].args[1], count);
        EXPECT_EQ(normals[run].args[3], first);
        EXPECT_EQ(normals[run].args[3 + 9 * (count - 1)], first + count - 1);
    }
    // The log records what was sent, not whether GL accepted it; this catches a call that GL
    // refused.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each case hands the drawer a single array and checks its two uploads for 30 instances, split
// into 24 + 6. The second upload has to begin with 24, the index held by instance 24. An offset
// counted in floats instead of elements would show: float 24 of the vec2 array belongs to element
// 12 and reads 12.
TEST_F(InstancedBatchTest, EveryPerInstanceArrayIsSentFromTheFirstInstanceOfEachRun) {
    struct case_t {
        char const* uniform;
        GLenum type;
        char const* call;
        // Puts the case's array into an otherwise plain batch, under the uniform name that the
        // case looks up afterwards.
        std::function<void(gfx::InstancedBatch&)> give;
    };
    std::vector<case_t> const cases = {
        {"uFloatsA", GL_FLOAT, "glUniform1fv",
         [&](auto& b) {
             b.floats1 = {"uFloatsA", floats_.data()};
         }},
        {"uFloatsB", GL_FLOAT, "glUniform1fv",
         [&](auto& b) {
             b.floats2 = {"uFloatsB", floats_.data()};
         }},
        {"uVec2s", GL_FLOAT_VEC2, "glUniform2fv",
         [&](auto& b) {
             b.vec2s = {"uVec2s", vec2s_.data()};
         }},
        {"uVec3s", GL_FLOAT_VEC3, "glUniform3fv",
         [&](auto& b) {
             b.vec3s = {"uVec3s", vec3s_.data()};
         }},
        {"uVec4sA", GL_FLOAT_VEC4, "glUniform4fv",
         [&](auto& b) {
             b.vec4s1 = {"uVec4sA", vec4s_.data()};
         }},
        {"uVec4sB", GL_FLOAT_VEC4, "glUniform4fv",
         [&](auto& b) {
             b.vec4s2 = {"uVec4sB", vec4s_.data()};
         }},
        {"uVec4sC", GL_FLOAT_VEC4, "glUniform4fv",
         [&](auto& b) {
             b.vec4s3 = {"uVec4sC", vec4s_.data()};
         }},
        {"uModelViewProjectionMatrices", GL_FLOAT_MAT4, "glUniformMatrix4fv",
         [&](auto& b) { b.model_view_projections = models_.data(); }},
        {"uModelMatrices", GL_FLOAT_MAT4, "glUniformMatrix4fv",
         [&](auto& b) { b.instance_matrices.models = models_.data(); }},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.uniform);
        test::clear_gl_calls();
        // A new batch for each case, so that the array given by the case before is not sent again.
        gfx::InstancedBatch b = batch(30);
        c.give(b);
        gfx::DrawInstancedBatch(b, true);
        std::vector<gl_call_t> const sent = uploads(c.call, location(c.uniform, c.type));
        // Stops before the indexing below if there are not exactly two uploads, and prints the
        // whole log to show what was sent instead.
        ASSERT_EQ(sent.size(), 2u) << test::to_string(test::gl_calls());
        std::size_t const values = c.type == GL_FLOAT_MAT4 ? 3 : 2;  // matrices add the transpose flag
        EXPECT_EQ(sent[0].args[1], 24.0);
        EXPECT_EQ(sent[0].args[values], 0.0);
        EXPECT_EQ(sent[1].args[1], 6.0);
        EXPECT_EQ(sent[1].args[values], 24.0);
        // With no parts and no range, each run draws the full mesh once.
        EXPECT_EQ(draw_args(), (std::vector<std::vector<double>>{{GL_TRIANGLES, 0, kVertices, 24},
                                                                 {GL_TRIANGLES, 0, kVertices, 6}}));
        // Normal matrices go only with model matrices and only when asked for.
        EXPECT_TRUE(uploads("glUniformMatrix3fv", location("uModelNormalMatrices", GL_FLOAT_MAT3)).empty());
    }
}

// 30 instances make two runs of two drawn parts. The second run has to send the body colour again,
// since the uniform still holds the wheel colour from the end of the first.
TEST_F(InstancedBatchTest, EachPartIsDrawnInItsColourTimesTheFactorWhenAsked) {
    gfx::InstancedBatch b = batch(30);
    b.parts = &parts_;
    b.set_part_colour = true;
    b.part_colour_factor = 0.5f;
    gfx::DrawInstancedBatch(b, true);

    // The colour last sent before each draw.
    GLint const colour_at = location("uMaterialColor", GL_FLOAT_VEC3);
    // Walks the log in order and keeps the latest colour, as GL itself does: a draw that is not
    // preceded by a new colour is listed with the one before it. A forgotten upload therefore
    // appears as a repeated colour.
    std::vector<std::vector<double>> colours_at_draws;
    std::vector<double> current;
    for (gl_call_t const& c : test::gl_calls()) {
        // The colour values start after the location and the count, at argument 2.
        if (c.name == "glUniform3fv" && c.args[0] == colour_at)
            current.assign(c.args.begin() + 2, c.args.end());
        if (c.name == "glDrawArraysInstanced")
            colours_at_draws.push_back(current);
    }
    std::vector<double> const body = {0.5, 0.25, 0.125};
    // The expected values are computed in float and then widened, because the log holds widened
    // floats and the comparison is exact. A plain 0.1 would differ from 0.2f * 0.5f in the last
    // digits.
    std::vector<double> const wheel = {0.0, double(0.2f * 0.5f), double(0.8f * 0.5f)};
    EXPECT_EQ(colours_at_draws, (std::vector<std::vector<double>>{body, wheel, body, wheel}));

    // The same batch with the flag off: the factor is still set but sends nothing, and the four
    // draws remain.
    test::clear_gl_calls();
    b.set_part_colour = false;
    gfx::DrawInstancedBatch(b, true);
    EXPECT_TRUE(uploads("glUniform3fv", colour_at).empty());
    EXPECT_EQ(test::gl_call_count("glDrawArraysInstanced"), 4u);
}

// A table of how the primitive, the parts, the range and the scale combine into draw arguments.
// Three instances fit into one run, so each row lists the draws of a single run.
TEST_F(InstancedBatchTest, ThePrimitiveAndTheVertexRangeFollowTheBatch) {
    struct case_t {
        char const* what;
        std::uint8_t primitive;
        bool parts;
        std::optional<gfx::VertexRange> range;
        std::optional<float> scale;
        std::vector<std::vector<double>> draws;
    };
    // The scale shortens the vertex count, drops the fraction and leaves the first vertex alone: 9
    // * 0.5 = 4.5 gives 4, which is not rounded to whole triangles. When parts are given the range
    // is ignored and the scale applies to each part, so 12 becomes 6. A primitive number outside 0
    // to 2 draws triangles.
    std::vector<case_t> const cases = {
        {"all vertices of the binding", 0, false, {}, {}, {{GL_TRIANGLES, 0, kVertices, 3}}},
        {"strip", 1, false, {}, {}, {{GL_TRIANGLE_STRIP, 0, kVertices, 3}}},
        {"fan", 2, false, {}, {}, {{GL_TRIANGLE_FAN, 0, kVertices, 3}}},
        {"unknown kind", 3, false, {}, {}, {{GL_TRIANGLES, 0, kVertices, 3}}},
        {"range", 0, false, gfx::VertexRange{6, 9}, {}, {{GL_TRIANGLES, 6, 9, 3}}},
        {"range at half", 0, false, gfx::VertexRange{6, 9}, 0.5f, {{GL_TRIANGLES, 6, 4, 3}}},
        {"range at scale 1", 0, false, gfx::VertexRange{6, 9}, 1.0f, {{GL_TRIANGLES, 6, 9, 3}}},
        {"parts before the range",
         1,
         true,
         gfx::VertexRange{6, 9},
         0.5f,
         {{GL_TRIANGLE_STRIP, 0, 6, 3}, {GL_TRIANGLE_STRIP, 18, 6, 3}}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        test::clear_gl_calls();
        gfx::InstancedBatch b = batch(3);
        b.primitive = c.primitive;
        b.parts = c.parts ? &parts_ : nullptr;
        b.vertex_range = c.range;
        b.vertex_count_scale = c.scale;
        gfx::DrawInstancedBatch(b, true);
        EXPECT_EQ(draw_args(), c.draws);
    }
}

// A batch may carry one transform instead of arrays. It goes out as a matrix array of length one,
// together with its normal matrix, and both drawn parts share that upload.
TEST_F(InstancedBatchTest, ASingleTransformIsInstanceZeroOfItsOneDraw) {
    math::ModelMatrices transform;
    math::Mat4 model = math::mat4_identity();
    // Matrices are stored row by row, so element 3 is the end of the first row. Transposed for
    // upload it becomes element 12, which is argument 3 + 12 of the call checked below.
    model.m[3] = 7.0f;  // translation x
    math::make_model_matrices(transform, model);
    gfx::InstancedBatch b = batch(1);
    b.single_transform = &transform;
    b.parts = &parts_;
    gfx::DrawInstancedBatch(b, true);

    std::vector<gl_call_t> const models =
        uploads("glUniformMatrix4fv", location("uModelMatrices", GL_FLOAT_MAT4));
    std::vector<gl_call_t> const normals =
        uploads("glUniformMatrix3fv", location("uModelNormalMatrices", GL_FLOAT_MAT3));
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_EQ(models[0].args[1], 1.0);
    EXPECT_EQ(models[0].args[3 + 12], 7.0) << "upload order: the translation in elements 12 to 14";
    EXPECT_EQ(normals[0].args[1], 1.0);
    EXPECT_EQ(draw_args(),
              (std::vector<std::vector<double>>{{GL_TRIANGLES, 0, 12, 1}, {GL_TRIANGLES, 18, 12, 1}}));
}

// The matrices and the parts are valid here, so the instance count alone has to stop the drawer,
// before it sends any uniform or draw.
TEST_F(InstancedBatchTest, NoInstancesMeansNoGLCall) {
    gfx::InstancedBatch b = batch(0);
    b.instance_matrices = {.models = models_.data(), .normals = normals_.data()};
    b.parts = &parts_;
    gfx::DrawInstancedBatch(b, false);
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
}

// The batch makes six draws, yet a pending change may reach GL once at most, and has to come
// before the first of them. When the caller says that the state is already applied, the drawer has
// to leave the pending change alone.
TEST_F(InstancedBatchTest, ThePendingRenderStateIsAppliedOnceBeforeTheFirstDraw) {
    for (bool const already_applied : {false, true}) {
        SCOPED_TRACE(already_applied ? "applied by the caller" : "left to the drawer");
        // Requests the opposite of what was last applied, so that there is a real difference to
        // send in both rounds; a state not yet known counts as off. Without the out-of-sync mark
        // that follows, the cache would not be told that the request has changed.
        state().requested().depth_test = !state().applied_.depth_test.value_or(false);
        state().mark_out_of_sync();
        test::clear_gl_calls();
        gfx::InstancedBatch b = batch(50);
        b.parts = &parts_;
        gfx::DrawInstancedBatch(b, already_applied);

        std::vector<gl_call_t> const calls = test::gl_calls();
        // The position of the first draw splits the log, so that the changes before it can be
        // counted separately from the total.
        auto const first_draw = std::find_if(
            calls.begin(), calls.end(), [](gl_call_t const& c) { return c.name == "glDrawArraysInstanced"; });
        auto const state_changes = std::count_if(calls.begin(), calls.end(), [](gl_call_t const& c) {
            return (c.name == "glEnable" || c.name == "glDisable") && c.args[0] == GL_DEPTH_TEST;
        });
        auto const before_first_draw = std::count_if(calls.begin(), first_draw, [](gl_call_t const& c) {
            return (c.name == "glEnable" || c.name == "glDisable") && c.args[0] == GL_DEPTH_TEST;
        });
        EXPECT_EQ(state_changes, already_applied ? 0 : 1) << test::to_string(calls);
        // Equal counts mean that no depth test change came after the first draw.
        EXPECT_EQ(before_first_draw, state_changes);
    }
}

}  // namespace
