/*
 * Checks a shader binding by reading the GL calls it makes from the call log. The fixture keeps
 * one small program current and clears the log before each test body runs. Tests create ShaderUse
 * objects over that program; attribute setup made by one is still in force for the next, so
 * several tests scope them in blocks to imitate successive draws. Expected values are picked out
 * of the logged arguments by uniform location, and 4x4 matrices are compared in the order GL
 * receives them.
 */
#include "gl_src/gl_shader_use.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"
#include "util_src/exception.h"
#include "util_src/object_id.h"

namespace {

using test::gl_call_t;

// Each uniform contributes to an output, because a GLSL compiler may drop unused ones and the
// tests look up their locations. Indexing the two arrays by gl_InstanceID keeps their elements in
// use as well.
constexpr char const* kVertex = R"(
uniform mat4 uViewProjectionMatrix;
uniform vec3 uCameraPosition;
uniform mat4 uModelViewProjectionMatrix;
uniform mat4 uModelMatrix;
uniform mat3 uModelNormalMatrix;
uniform vec3 uOcclusionCameraPosition;
uniform mat4 uOcclusionViewProjectionMatrix;
uniform vec4 uRects[4];
uniform float uWeights[4];
in vec3 aVertex;
in vec2 aUV;
out vec4 vShadowPos;
out vec4 vTint;
void main() {
    vec4 world = uModelMatrix * vec4(aVertex, 1.0);
    gl_Position = uModelViewProjectionMatrix * vec4(aVertex, 1.0) + uViewProjectionMatrix * world;
    vShadowPos = uOcclusionViewProjectionMatrix * world + vec4(uOcclusionCameraPosition - uCameraPosition, 0.0);
    vTint = uRects[gl_InstanceID] * uWeights[gl_InstanceID] + vec4(uModelNormalMatrix * vec3(aUV, 1.0), 1.0);
}
)";

// The precision qualifier is needed because GLSL ES gives sampler2DShadow no default precision.
// The third component of the coordinate is the reference depth for the comparison, so the lookup
// returns a pass factor and not a colour. KESTEL_SET_FRAGCOLOR is not defined in this string, so
// the source compiles only with the preamble added in front.
constexpr char const* kFragment = R"(
uniform highp sampler2DShadow uOcclusionDepthTexture;
in vec4 vShadowPos;
in vec4 vTint;
void main() { KESTEL_SET_FRAGCOLOR(vTint * texture(uOcclusionDepthTexture, vShadowPos.xyz)); }
)";

// A small program with every uniform the binding sets itself, current on the GL state.
class ShaderUseTest : public test::GLStateTest {
protected:
    // The base fixture goes first because it constructs the GL state object, where the current
    // program is recorded. The program must be current before a test builds a ShaderUse, whose
    // constructor throws otherwise. Clearing the log last keeps the calls made here out of the
    // counts.
    void SetUp() override {
        GLStateTest::SetUp();
        program_.useGL();
        test::clear_gl_calls();
    }
    void TearDown() override {
        program_ = gl::GLShaderHolder();  // dropped while the GL state can still delete it
        GLStateTest::TearDown();
    }

    // Members are constructed in declaration order, so the log capture is in place while program_
    // is built and outlives it.
    test::LogCapture quiet_;
    gl::GLShaderHolder program_{gl::AddGLSLPreamble(kVertex, GL_VERTEX_SHADER), "",
                                gl::AddGLSLPreamble(kFragment, GL_FRAGMENT_SHADER), util::next_object_id(),
                                "UseTest"};
};

// Two streams per vertex: a position of three floats and a texture coordinate of two bytes.
gl::GLVBOHolder make_mesh(std::uint32_t vertices) {
    std::vector<math::Vec3<float>> positions(vertices);
    std::vector<std::uint8_t> uvs(std::size_t{vertices} * 2, 255);
    for (std::uint32_t i = 0; i < vertices; ++i) positions[i] = {float(i), 0, 0};
    gl::GLVBOHolder vbo(gl::VertexData{
        .vertex_count = vertices,
        .streams = {{positions.data(), 12, 3, GL_FLOAT, 4}, {uvs.data(), 2, 2, GL_UNSIGNED_BYTE, 1}},
    });
    // The upload happens before the holder is handed out, so the mesh already has its GL buffer
    // when a test enables its streams, and the local vectors are still alive at this point.
    vbo.flush_raw_dataGL_();
    return vbo;
}

// The uploaded values of the last call to `function` at `location` (after location, count and,
// for matrices, the transpose flag).
std::vector<double> last_values(char const* function, GLint location, std::size_t skip) {
    // Each match overwrites the result, so the newest upload wins, and an empty vector means that
    // nothing was sent to the location. A skip of 0 keeps location and count, 2 leaves the values
    // of a vector upload and 3 those of a matrix; it must not exceed the number of logged
    // arguments.
    std::vector<double> out;
    for (gl_call_t const& c : test::gl_calls_named(function))
        if (c.args[0] == location) out.assign(c.args.begin() + static_cast<std::ptrdiff_t>(skip), c.args.end());
    return out;
}

// Mat4 stores rows one after another, while GL reads columns when its transpose flag is false, so
// the expected sequence is the transposed one. A translation x of 5 in m[3], for example, comes
// out at index 12.
std::vector<double> upload_order(math::Mat4 const& rows) {
    math::Mat4 const t = math::mat4_transpose(rows);
    return {t.m.begin(), t.m.end()};
}

TEST_F(ShaderUseTest, UniformsTheProgramLacksAreSkippedSilently) {
    gl::ShaderUse use(program_);
    use.SetFloat("uMissing", 1.0f)
        .SetVec2("uMissing", {1, 2})
        .SetVec4("uMissing", {1, 2, 3, 4})
        .SetMat4("uMissing", math::mat4_identity())
        .SetInt("uMissing", 3)
        .SetFloatArray("uMissing", 4, std::vector<float>(4).data());
    gl::GLTextureHolder texture = test::make_texture(2, 2);
    // Making the texture issues GL calls of its own, so the log is cleared to leave just those of
    // the two setters below.
    test::clear_gl_calls();
    use.SetSampler("uMissingTexture", texture);
    use.SetFloat("uAlsoMissing", 2.0f);
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
    EXPECT_EQ(use.SamplerLocation("uMissingTexture"), -1);
    EXPECT_GE(use.SamplerLocation("uOcclusionDepthTexture"), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderUseTest, SingleValuesAreCachedButArraysAreSentEveryTime) {
    gl::ShaderUse use(program_);
    std::vector<math::Vec4<float>> const rects(4, {1, 2, 3, 4});
    // The second call repeats the stored value and is dropped, so two calls give one glUniform3fv.
    // The array setter does not compare with what it sent before: two equal calls upload twice,
    // and the third, with a count of 0, uploads nothing.
    use.SetVec3("uCameraPosition", {1, 2, 3}).SetVec3("uCameraPosition", {1, 2, 3});
    use.SetVec4Array("uRects", 4, rects.data()).SetVec4Array("uRects", 4, rects.data());
    use.SetVec4Array("uRects", 0, rects.data());
    EXPECT_EQ(test::gl_call_count("glUniform3fv"), 1u);
    EXPECT_EQ(test::gl_call_count("glUniform4fv"), 2u);
    GLint const rects_at = program_.uniform_location("uRects", GL_FLOAT_VEC4);
    EXPECT_EQ(last_values("glUniform4fv", rects_at, 0)[1], 4.0);  // the count
}

TEST_F(ShaderUseTest, TheSameStreamIsSetUpOnceAndAgainAfterBeingDisabled) {
    gl::GLVBOHolder mesh = make_mesh(5);
    GLint const uv_at = program_.attribute_location_by_hash(gl::name_hash("aUV"));
    {
        gl::ShaderUse use(program_);
        use.EnableAttribute("aVertex", mesh, 0);
        use.EnableAttribute("aUV", mesh, 1);
        use.DrawFan();
    }
    auto const pointers = test::gl_calls_named("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 2u);
    // aUV: two normalised bytes at offset 12 of a 16-byte vertex (the bytes pad to the float size).
    EXPECT_EQ(pointers[1].args, (std::vector<double>{double(uv_at), 2, GL_UNSIGNED_BYTE, 1, 16, 12}));
    // The test passes no vertex count to DrawFan; the 5 comes from the mesh whose streams were
    // enabled.
    EXPECT_EQ(test::gl_calls_named("glDrawArrays").back().args, (std::vector<double>{GL_TRIANGLE_FAN, 0, 5}));

    test::clear_gl_calls();
    {
        gl::ShaderUse use(program_);  // the next frame: same streams, nothing to send
        use.EnableAttribute("aVertex", mesh, 0);
        use.EnableAttribute("aUV", mesh, 1);
        use.DisableUnusedAttributes();
    }
    EXPECT_EQ(test::gl_call_count("glVertexAttribPointer"), 0u);
    EXPECT_EQ(test::gl_call_count("glEnableVertexAttribArray"), 0u);

    {
        gl::ShaderUse use(program_);  // a draw without texture coordinates
        use.EnableAttribute("aVertex", mesh, 0);
        // aUV is still enabled in GL from the earlier blocks, and this binding has not asked for
        // it, so it is the one attribute switched off. Calling this also settles the attributes,
        // which the last block of the test leaves undone.
        use.DisableUnusedAttributes();
        EXPECT_TRUE(use.attributes_settled());
    }
    EXPECT_EQ(test::gl_calls_named("glDisableVertexAttribArray"), (std::vector<gl_call_t>{{"glDisableVertexAttribArray", {double(uv_at)}, {}}}));

    test::clear_gl_calls();
    gl::GLVBOHolder other = make_mesh(5);  // same shape, another buffer
    {
        gl::ShaderUse use(program_);
        use.EnableAttribute("aUV", mesh, 1);      // disabled before: set up again
        use.EnableAttribute("aVertex", other, 0);  // another generation: set up again
        EXPECT_FALSE(use.attributes_settled());
    }
    // One setup comes from each cause: aUV because it had been disabled, aVertex because its
    // buffer changed although size, type, stride and offset are equal. aVertex was never disabled,
    // so its enable call shows that a renewed setup sends pointer and enable together.
    EXPECT_EQ(test::gl_call_count("glVertexAttribPointer"), 2u);
    EXPECT_EQ(test::gl_call_count("glEnableVertexAttribArray"), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderUseTest, FanDrawNeedsAnEnabledAttributeAndVertices) {
    gl::GLVBOHolder empty;
    gl::GLVBOHolder mesh = make_mesh(4);
    test::clear_gl_calls();
    {
        gl::ShaderUse use(program_);
        use.DrawFan();  // nothing enabled
        use.EnableAttribute("aVertex", empty, 0);
        use.DrawFan();  // an empty buffer enables nothing
        use.EnableAttribute("aNormal", mesh, 0);
        use.DrawFan();  // an attribute the program lacks neither
        // The vertex count is taken from a stream that was really enabled, and none of the
        // attempts above enabled one, so DrawFan has nothing to draw.
        EXPECT_FALSE(use.vertex_count_set());
    }
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());
    {
        gl::ShaderUse use(program_);
        use.EnableAttribute("aVertex", mesh, 0);
        // A stream with four vertices is enabled here, so the flag alone holds back the draw.
        // DrawFan still finishes its attribute cleanup in that case.
        use.set_draw_suppressed(1);
        use.DrawFan();
        EXPECT_TRUE(use.attributes_settled());  // leftovers are still disabled
    }
    EXPECT_EQ(test::gl_call_count("glDrawArrays"), 0u);
    // The free draw functions also make no GL call for an empty draw. The first has zero vertices;
    // the second has three vertices but zero instances.
    gl::DrawArrays(GL_TRIANGLES, 0, 0, false);
    gl::DrawArraysInstanced(GL_TRIANGLES, 0, 3, 0, false);
    EXPECT_EQ(test::gl_call_count("glDrawArrays") + test::gl_call_count("glDrawArraysInstanced"), 0u);
}

TEST_F(ShaderUseTest, ModelMatricesFollowTheCamera) {
    GLint const mvp_at = program_.uniform_location("uModelViewProjectionMatrix", GL_FLOAT_MAT4);
    GLint const model_at = program_.uniform_location("uModelMatrix", GL_FLOAT_MAT4);
    GLint const normal_at = program_.uniform_location("uModelNormalMatrix", GL_FLOAT_MAT3);
    GLint const vp_at = program_.uniform_location("uViewProjectionMatrix", GL_FLOAT_MAT4);
    GLint const eye_at = program_.uniform_location("uCameraPosition", GL_FLOAT_VEC3);

    math::Mat4 model = math::mat4_identity();
    model.m[3] = 5.0f;  // translation x
    model.m[0] = 2.0f;  // scale x
    gl::ModelTransform transform;
    math::make_model_matrices(transform, model);

    // Before any camera the camera matrix is the identity.
    gl::ShaderUse before(program_);
    // The combined matrix is the camera matrix times the model matrix, so with an identity camera
    // it equals the model matrix itself.
    before.SetModelMatrix(transform);
    EXPECT_EQ(last_values("glUniformMatrix4fv", mvp_at, 3), upload_order(model));
    EXPECT_EQ(last_values("glUniformMatrix4fv", mvp_at, 0)[2], 0.0);  // not transposed by GL

    math::Camera camera;
    camera.eye = {1, 2, 3};
    // The values 1 to 16 make the matrix asymmetric with no repeated element, so an upload in the
    // wrong order cannot compare equal by accident.
    for (std::size_t i = 0; i < 16; ++i) camera.view_projection.m[i] = float(i + 1);
    gl::ShaderUse use(program_);
    use.SetCamera(camera);
    EXPECT_TRUE(use.camera_set());
    EXPECT_EQ(use.camera_matrix(), camera.view_projection);
    EXPECT_EQ(last_values("glUniformMatrix4fv", vp_at, 3), upload_order(camera.view_projection));
    EXPECT_EQ(last_values("glUniform3fv", eye_at, 2), (std::vector<double>{1, 2, 3}));

    use.SetIdentityModel();
    EXPECT_EQ(last_values("glUniformMatrix4fv", mvp_at, 3), upload_order(camera.view_projection));
    EXPECT_EQ(last_values("glUniformMatrix4fv", model_at, 3), upload_order(math::mat4_identity()));
    // The identity reads the same by rows and by columns, so these nine values need no reordering.
    EXPECT_EQ(last_values("glUniformMatrix3fv", normal_at, 3), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    use.SetModelMatrix(transform);
    // The camera matrix is the left factor, so a vertex is moved by the model first. The first
    // camera row is 1, 2, 3, 4, which gives 1*2 = 2 for the first element of the product and 1*5 +
    // 4 = 9 for the fourth.
    EXPECT_EQ(last_values("glUniformMatrix4fv", mvp_at, 3),
              upload_order(math::mat4_mul(camera.view_projection, model)));
    EXPECT_EQ(last_values("glUniformMatrix4fv", model_at, 3), upload_order(model));
}

TEST_F(ShaderUseTest, OcclusionCameraAndDepthTextureAreBoundForComparison) {
    gl::GLTextureHolder depth = test::make_texture(4, 4, GL_DEPTH_COMPONENT24);
    math::Camera sun;
    sun.eye = {0, 100, 0};
    sun.view_projection.m[0] = 3.0f;
    test::clear_gl_calls();

    gl::ShaderUse use(program_);
    use.SetViewMatrices(sun, depth);
    GLint const sampler_at = program_.uniform_location("uOcclusionDepthTexture", GL_SAMPLER_2D_SHADOW);
    auto const samplers = test::gl_calls_named("glUniform1i");
    ASSERT_EQ(samplers.size(), 1u);
    EXPECT_EQ(samplers[0].args[0], sampler_at);
    auto const params = test::gl_calls_named("glTexParameteri");
    // Compares whole log entries, so the order of the parameter calls and the presence of others
    // do not matter.
    auto const has = [&](GLenum pname, GLint value) {
        return std::find(params.begin(), params.end(),
                         gl_call_t{"glTexParameteri", {GL_TEXTURE_2D, double(pname), double(value)}, {}}) !=
               params.end();
    };
    // A shadow sampler gives defined results only on a depth texture with comparison switched on.
    // With GL_LEQUAL a fragment passes when its reference depth is at most the stored depth.
    EXPECT_TRUE(has(GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE));
    EXPECT_TRUE(has(GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL));
    EXPECT_TRUE(has(GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    EXPECT_TRUE(has(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    EXPECT_EQ(last_values("glUniform3fv", program_.uniform_location("uOcclusionCameraPosition", GL_FLOAT_VEC3), 2),
              (std::vector<double>{0, 100, 0}));
    EXPECT_EQ(last_values("glUniformMatrix4fv",
                          program_.uniform_location("uOcclusionViewProjectionMatrix", GL_FLOAT_MAT4), 3),
              upload_order(sun.view_projection));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderUseTest, ABindingNeedsItsProgramCurrent) {
    gl::GLShaderHolder::UnbindProgram();
    // glUniform calls act on whichever program is current, so a binding made without its own
    // program current could write into another one.
    EXPECT_THROW(gl::ShaderUse{program_}, util::exception);
    program_.useGL();
    gl::ShaderUse use(program_);
    EXPECT_EQ(state().current_program_holder_, &program_);
}

}  // namespace
