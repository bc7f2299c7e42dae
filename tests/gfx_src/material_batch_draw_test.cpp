// The material pass's batch draws, watched through the GL call log: how many draw calls a batch
// costs, how many instances each carries, and the batch's opacity.

#include "gfx_src/material_batch_draw.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gfx_src/obj_vbo.h"
#include "gl_draw_fixture.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/gl_shader_fetcher.h"
#include "util_src/object_id.h"

namespace {

using test::gl_call_t;

// The arrays hold 24 matrices and gl_InstanceID starts again at 0 in each draw call, so a longer
// batch has to be split and its matrices uploaded anew for each chunk. Each uniform feeds an
// output, which keeps the linker from dropping it as inactive and losing the location that the
// upload counts look for.
constexpr char const* kVertex = R"(
uniform mat4 uModelMatrices[24];
uniform mat3 uModelNormalMatrices[24];
uniform float uAlpha;
uniform vec3 uMaterialColor;
in vec3 aVertex;
out vec4 vColor;
void main() {
    int i = gl_InstanceID;
    gl_Position = uModelMatrices[i] * vec4(uModelNormalMatrices[i] * aVertex, 1.0);
    vColor = vec4(uMaterialColor, uAlpha);
}
)";

constexpr char const* kFragment = R"(
in vec4 vColor;
void main() { KESTEL_SET_FRAGCOLOR(vColor); }
)";

// Room for two triangles, so that the parts test can give "body" vertices 0 to 2 and "roof"
// vertices 3 to 5.
constexpr std::uint32_t kVertices = 6;

// Keeps one bound program, one small mesh and 50 identity instances ready for each test. The tests
// judge the recorded GL calls and not pixels, so the positions of the vertices don't matter.
class MaterialBatchDrawTest : public test::GLDrawTest<32, 32> {
protected:
    void SetUp() override {
        GLDrawTest::SetUp();
        std::vector<math::Vec3<float>> const positions(kVertices);
        mesh_ = gl::GLVBOHolder(
            gl::VertexData{.vertex_count = kVertices, .streams = {{positions.data(), 12, 3, GL_FLOAT, 4}}});
        mesh_.flush_raw_dataGL_();
        program_.useGL();
        use_.emplace(program_);
        use_->EnableAttribute("aVertex", mesh_, 0);
        use_->DisableUnusedAttributes();
        // 50 is the largest batch a test asks for: two full chunks of 24 and a remainder of 2.
        models_.assign(50, math::mat4_identity());
        normals_.assign(50, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        // Comes last so that calls made during set-up don't count towards a test.
        test::clear_gl_calls();
    }
    // The shader use goes before the program and mesh it was set up with, and all three go before
    // the base fixture's tear-down, because deleting GL objects needs a live context.
    void TearDown() override {
        use_.reset();
        program_ = gl::GLShaderHolder();
        mesh_ = gl::GLVBOHolder();
        GLDrawTest::TearDown();
    }

    // Points into the fixture's vectors, so n must not exceed 50. No parts are set here; a test
    // that wants them adds them to the result.
    gfx::material_instances_t First(std::size_t n) const {
        return {.models = {models_.data(), n}, .normals = {normals_.data(), n}};
    }
    // The instance count of every draw call, in order.
    static std::vector<double> DrawnInstances() {
        std::vector<double> out;
        // The arguments are logged in GL's order: mode, first vertex, vertex count, instance
        // count.
        for (gl_call_t const& c : test::gl_calls_named("glDrawArraysInstanced"))
            out.push_back(c.args[3]);
        return out;
    }
    // (first vertex, vertex count, instances) of every draw call, in order.
    static std::vector<std::array<double, 3>> Draws() {
        std::vector<std::array<double, 3>> out;
        for (gl_call_t const& c : test::gl_calls_named("glDrawArraysInstanced"))
            out.push_back({c.args[1], c.args[2], c.args[3]});
        return out;
    }
    // Matches on the uniform's location, args[0], so uploads to other vec3 uniforms aren't
    // counted.
    std::size_t ColourUploads() const {
        GLint const at = program_.uniform_location("uMaterialColor", GL_FLOAT_VEC3);
        std::size_t n = 0;
        for (gl_call_t const& c : test::gl_calls_named("glUniform3fv"))
            n += c.args[0] == at ? 1 : 0;
        return n;
    }
    std::vector<double> AlphaUploads() const {
        std::vector<double> out;
        GLint const at = program_.uniform_location("uAlpha", GL_FLOAT);
        for (gl_call_t const& c : test::gl_calls_named("glUniform1f"))
            if (c.args[0] == at)
                out.push_back(c.args[1]);
        return out;
    }

    gl::GLVBOHolder mesh_;
    gl::GLShaderHolder program_{gl::AddGLSLPreamble(kVertex, GL_VERTEX_SHADER), "",
                                gl::AddGLSLPreamble(kFragment, GL_FRAGMENT_SHADER), util::next_object_id(),
                                "MaterialBatchDrawTest"};
    // Optional because it is made only once the program is in use, and must be dropped before the
    // fixture's other members.
    std::optional<gl::ShaderUse> use_;
    std::vector<math::Mat4> models_;
    std::vector<std::array<float, 9>> normals_;
};

TEST_F(MaterialBatchDrawTest, InstancesGoOutInDrawsOfAtMost24) {
    struct Case {
        std::size_t instances;
        std::vector<double> draws;
    };
    // 24 must not leave an empty draw behind it, 25 spills one instance into a second draw, and 0
    // makes no draw call.
    Case const cases[] = {{50, {24, 24, 2}}, {24, {24}}, {25, {24, 1}}, {1, {1}}, {0, {}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.instances);
        test::clear_gl_calls();
        gfx::DrawMaterialBatch(*use_, First(c.instances));
        EXPECT_EQ(DrawnInstances(), c.draws);
        EXPECT_TRUE(AlphaUploads().empty());
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MaterialBatchDrawTest, TheAlphaBatchSetsItsOpacityOnlyWhenItDraws) {
    gfx::DrawMaterialBatchWithAlpha(*use_, First(50), 0.25f);
    EXPECT_EQ(DrawnInstances(), (std::vector<double>{24, 24, 2}));
    // One upload serves all three draws; 0.25 is exact in binary, so comparing for equality is
    // sound.
    EXPECT_EQ(AlphaUploads(), (std::vector<double>{0.25}));

    test::clear_gl_calls();
    gfx::DrawMaterialBatchWithAlpha(*use_, First(0), 0.5f);
    EXPECT_TRUE(DrawnInstances().empty());
    EXPECT_TRUE(AlphaUploads().empty());
}

// A mesh's parts are drawn per chunk of instances, its "id_" markers never; with part colours each
// part first sets its own colour.
TEST_F(MaterialBatchDrawTest, EachChunkDrawsTheMeshPartsAndPartColoursGoBeforeTheirPart) {
    std::vector<gfx::ObjGroup> parts(3);
    parts[0] = {.name = "body", .first_vertex = 0, .vertex_count = 3, .color = {1, 0, 0}};
    // Shares the body's vertex range, so drawing it by mistake would show up as an extra {0, 3,
    // 24} entry.
    parts[1] = {.name = "id_anchor", .first_vertex = 0, .vertex_count = 3, .color = {0, 0, 1}};
    parts[2] = {.name = "roof", .first_vertex = 3, .vertex_count = 3, .color = {0, 1, 0}};
    gfx::material_instances_t instances = First(30);
    instances.parts = &parts;
    using draws_t = std::vector<std::array<double, 3>>;
    // 30 instances split into 24 and 6, and both parts are drawn for the first chunk before the
    // second begins.
    draws_t const expected = {{0, 3, 24}, {3, 3, 24}, {0, 3, 6}, {3, 3, 6}};

    gfx::DrawMaterialBatch(*use_, instances);
    EXPECT_EQ(Draws(), expected);
    EXPECT_EQ(ColourUploads(), 0u);

    test::clear_gl_calls();
    gfx::DrawMaterialBatchWithPartColours(*use_, instances, 0.5f);
    EXPECT_EQ(Draws(), expected);
    EXPECT_EQ(ColourUploads(), 4u);  // red and green alternate: each part uploads its own
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
