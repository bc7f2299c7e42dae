/*
 * Takes shader holders through their life: built from inline sources or from a stored binary, made
 * current, queried and set by uniform name, and finally deleted. Most checks count logged GL
 * calls, so a test clears the log just before the step it measures. Failure tests compare the
 * exception text and then check that the holder is left without a program. The hash table and the
 * name hash behind the lookups are also tested alone, without a GL state.
 */
#include "gl_src/gl_shader_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gl_call_log.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"
#include "util_src/exception.h"
#include "util_src/object_id.h"

namespace {

// Programs built from sources given inline, on a constructed GL state.
class ShaderHolderTest : public test::GLStateTest {};

// Every uniform type the tables know, each kept active by the output.
constexpr char const* kVertex = R"(
uniform float uScale;
uniform vec2 uOffset;
uniform vec3 uTint3;
uniform vec4 uTint;
uniform mat3 uRot3;
uniform mat4 uModelViewProjectionMatrix;
uniform int uMode;
uniform vec4 uArr[3];
in vec2 aVertex;
in vec4 aColor;
out vec4 vColor;
void main() {
    vec3 r = uRot3 * uTint3;
    gl_Position = uModelViewProjectionMatrix * vec4(aVertex * uScale + uOffset, 0.0, 1.0);
    vColor = aColor * uTint + uArr[uMode] + vec4(r, 0.0);
}
)";

// Samples at a fixed point, so uTexture stays active without any texture coordinates. The output
// macro comes from the fragment preamble that make_program adds.
constexpr char const* kFragment = R"(
uniform sampler2D uTexture;
in vec4 vColor;
void main() { KESTEL_SET_FRAGCOLOR(vColor * texture(uTexture, vec2(0.5))); }
)";

// The holder takes complete stage texts, so the preambles are added here and the test sources
// start without a #version line. Nothing is compiled yet. A binary passed in is tried before the
// sources.
gl::GLShaderHolder make_program(std::string const& vertex, std::string const& fragment,
                                std::string name = "TestProgram", gl::ProgramBinary binary = {}) {
    return gl::GLShaderHolder(gl::AddGLSLPreamble(vertex, GL_VERTEX_SHADER), "",
                              gl::AddGLSLPreamble(fragment, GL_FRAGMENT_SHADER), util::next_object_id(),
                              std::move(name), std::move(binary));
}

// Builds the program without making it current and returns the message of the util::exception
// raised, or an empty string when the build succeeds.
std::string failure_text(gl::GLShaderHolder& program) {
    try {
        program.compileGL();
    } catch (util::exception const& e) {
        return e.what();
    }
    return "";
}

bool contains(std::string const& text, std::string const& piece) { return text.find(piece) != std::string::npos; }

// The first use: build from the sources, make current, then find and set uniforms by name.
TEST_F(ShaderHolderTest, ProgramCompilesLinksAndFindsItsUniforms) {
    test::LogCapture log;
    gl::GLShaderHolder program = make_program(kVertex, kFragment);
    // Construction only stores the sources; the first use or an explicit compileGL builds them.
    EXPECT_EQ(program.state(), gl::GLShaderHolder::kNotBuilt);
    program.useGL();
    // The remaining checks need a linked program, so the test ends here without one.
    ASSERT_EQ(program.state(), gl::GLShaderHolder::kLinkedFromSource);
    EXPECT_TRUE(program.is_ready());
    EXPECT_EQ(glIsProgram(program.program_id()), GL_TRUE);
    EXPECT_EQ(state().current_program_, program.identity());

    EXPECT_GE(program.uniform_location("uScale", GL_FLOAT), 0);
    EXPECT_GE(program.uniform_location("uModelViewProjectionMatrix", GL_FLOAT_MAT4), 0);
    EXPECT_GE(program.uniform_location("uTexture", GL_SAMPLER_2D), 0);
    EXPECT_GE(program.uniform_location("uMode", GL_INT), 0);  // ints share the table of samplers
    // An array is reported as uArr[0] and found under its base name only.
    EXPECT_GE(program.uniform_location("uArr", GL_FLOAT_VEC4), 0);
    // GL itself accepts both spellings of an array's first element; this lookup keeps just the
    // short one.
    EXPECT_EQ(program.uniform_location("uArr[0]", GL_FLOAT_VEC4), -1);
    // The right name in the wrong table is absent.
    EXPECT_EQ(program.uniform_location("uScale", GL_FLOAT_VEC2), -1);
    EXPECT_GE(program.attribute_location_by_hash(gl::name_hash("aColor")), 0);
    // kVertex declares no such input, and absence is reported as -1, as for uniforms.
    EXPECT_EQ(program.attribute_location_by_hash(gl::name_hash("aNormal")), -1);

    GLint max_location = 0;
    for (auto const& table : program.uniform_tables())
        for (auto const& slot : table.slots) max_location = std::max(max_location, slot.location);
    // The cache is sized by the highest location, not by the number of uniforms: if the highest
    // were 10, it would hold 11 entries. Locations start at 0, hence the one added.
    EXPECT_EQ(program.value_cache().size(), static_cast<std::size_t>(max_location) + 1);
    // One line for each stage, vertex and fragment.
    EXPECT_EQ(log.lines_with("Compiling shader type").size(), 2u) << log.text();
}

TEST_F(ShaderHolderTest, UseIssuesGlUseProgramOnlyWhenTheProgramChanges) {
    test::LogCapture quiet;
    gl::GLShaderHolder a = make_program(kVertex, kFragment, "A");
    gl::GLShaderHolder b = make_program(kVertex, kFragment, "B");
    // Both are built before the log is cleared, so the counts below cover switching programs and
    // nothing else.
    a.compileGL();
    b.compileGL();
    test::clear_gl_calls();

    a.useGL();
    a.useGL();
    EXPECT_EQ(test::gl_call_count("glUseProgram"), 1u);
    b.useGL();
    a.useGL();
    // The sequence a, a, b, a gives three calls, since the second a found its program already
    // current.
    auto const uses = test::gl_calls_named("glUseProgram");
    ASSERT_EQ(uses.size(), 3u);
    EXPECT_EQ(uses[2].args, std::vector<double>{double(a.program_id())});

    gl::GLShaderHolder::UnbindProgram();
    gl::GLShaderHolder::UnbindProgram();
    // The first unbind is the fourth call; the second finds no program current and stays silent.
    EXPECT_EQ(test::gl_call_count("glUseProgram"), 4u);
    EXPECT_EQ(state().current_program_, 0);
}

// The value cache compares bits: an equal value costs no GL call, any other value one call.
TEST_F(ShaderHolderTest, UnchangedUniformValueIssuesNoGlCall) {
    test::LogCapture quiet;
    gl::GLShaderHolder p = make_program(kVertex, kFragment);
    // The glUniform calls write to the current program, so this has to come before any setter
    // runs.
    p.useGL();

    math::Mat4 m = math::mat4_identity();
    math::Mat4 m2 = m;
    // One element out of sixteen differs, which is enough to require a new upload.
    m2.m[5] = 2.0f;
    struct case_t {
        char const* gl_function;
        std::function<void(bool second)> set;  // sets the first value, or a different second one
    };
    // Each entry looks its location up again by name and type, as a caller would, and the lookup
    // itself must not add to the counted calls.
    std::vector<case_t> const cases = {
        {"glUniform1f", [&](bool s) { p.SetFloatCached(p.uniform_location("uScale", GL_FLOAT), s ? -0.0f : 0.0f); }},
        {"glUniform2fv", [&](bool s) { p.SetVec2Cached(p.uniform_location("uOffset", GL_FLOAT_VEC2), {1, s ? 3.0f : 2.0f}); }},
        {"glUniform3fv", [&](bool s) { p.SetVec3Cached(p.uniform_location("uTint3", GL_FLOAT_VEC3), {1, 2, s ? 4.0f : 3.0f}); }},
        {"glUniform4fv", [&](bool s) { p.SetVec4Cached(p.uniform_location("uTint", GL_FLOAT_VEC4), {s ? 5.0f : 1.0f, 2, 3, 4}); }},
        {"glUniformMatrix3fv",
         [&](bool s) { p.SetMat3Cached(p.uniform_location("uRot3", GL_FLOAT_MAT3), {1, 0, 0, 0, 1, 0, 0, 0, s ? 2.0f : 1.0f}); }},
        {"glUniformMatrix4fv",
         [&](bool s) { p.SetMat4Cached(p.uniform_location("uModelViewProjectionMatrix", GL_FLOAT_MAT4), s ? m2 : m); }},
        {"glUniform1i", [&](bool s) { p.SetIntCached(p.uniform_location("uMode", GL_INT), s ? 2 : 1); }},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.gl_function);
        test::clear_gl_calls();
        // The first set must reach GL even when the value is 0.0f, which is what a uniform holds
        // after linking: the cache starts as unknown, not as zero.
        c.set(false);
        c.set(false);
        EXPECT_EQ(test::gl_call_count(c.gl_function), 1u) << test::to_string(test::gl_calls());
        c.set(true);  // differs in one value (for the float only in its sign bit: 0 and -0)
        c.set(true);
        // The total is now two: one call for each value and none for its repeat. Comparing floats
        // with == would leave the first case at one, because 0.0f == -0.0f.
        EXPECT_EQ(test::gl_call_count(c.gl_function), 2u) << test::to_string(test::gl_calls());
    }
    // A setter that does not match its uniform's type, or a location from another program, would
    // have raised an error here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    test::clear_gl_calls();
    // This is what uniform_location returns for a missing name, so callers can pass its result on
    // without checking it.
    p.SetFloatCached(-1, 1.0f);  // absent uniform
    EXPECT_TRUE(test::gl_calls().empty());
}

TEST_F(ShaderHolderTest, FragmentCompileErrorNamesTheStageAndLeavesNoProgram) {
    test::LogCapture quiet;
    gl::GLShaderHolder program = make_program(kVertex, "void main() { undefined_call(); }", "Broken:GFX_QUALITY 5");
    std::string const text = failure_text(program);
    EXPECT_TRUE(contains(text, "CompileError: ")) << text;
    EXPECT_TRUE(contains(text, "Broken:GFX_QUALITY 5 frag")) << text;
    EXPECT_TRUE(contains(text, "undefined_call")) << text;  // the compiler's log
    EXPECT_EQ(program.program_id(), 0u);
    // The vertex stage compiled, yet its id is gone too: a failed build keeps none of its GL
    // objects.
    EXPECT_EQ(program.vertex_id(), 0u);
    EXPECT_FALSE(program.is_ready());
    // The sources have to survive the failure, because the next use builds from them again.
    EXPECT_FALSE(program.fragment_source().empty());

    // Not stuck: the next use compiles again (and fails again).
    test::clear_gl_calls();
    EXPECT_THROW(program.useGL(), util::exception);
    // Both stages are compiled anew: the vertex shader succeeds a second time before the fragment
    // shader fails.
    EXPECT_EQ(test::gl_call_count("glCompileShader"), 2u);
    EXPECT_EQ(program.program_id(), 0u);
}

TEST_F(ShaderHolderTest, LinkErrorIsLoggedAndRaised) {
    test::LogCapture log;
    // Each stage is valid alone. The vertex stage writes vUV as vec2 and the fragment stage reads
    // it as vec3, so the mismatch appears only when they are linked.
    gl::GLShaderHolder program =
        make_program("in vec2 aVertex; out vec2 vUV; void main() { vUV = aVertex; gl_Position = vec4(aVertex, 0, 1); }",
                     "in vec3 vUV; void main() { KESTEL_SET_FRAGCOLOR(vec4(vUV, 1.0)); }", "Mismatched");
    std::string const text = failure_text(program);
    EXPECT_TRUE(contains(text, "LinkShaderError Mismatched")) << text;
    EXPECT_EQ(program.program_id(), 0u);
    EXPECT_FALSE(log.lines_with("(E)").empty()) << log.text();
}

TEST_F(ShaderHolderTest, ProgramWithoutUniformsIsRejected) {
    test::LogCapture quiet;
    // Both stages compile and link; the build is refused afterwards, when the count of active
    // uniforms turns out to be zero.
    gl::GLShaderHolder program =
        make_program("in vec4 aVertex; void main() { gl_Position = aVertex; }", "void main() {}", "NoUniforms");
    std::string const text = failure_text(program);
    EXPECT_TRUE(contains(text, "count > 0")) << text;
    EXPECT_EQ(program.program_id(), 0u);
    EXPECT_FALSE(program.is_ready());  // rejected after its link: not usable
}

// A program with more active uniforms of one type than a table holds fails with an assertion that
// names the program and the uniform, instead of probing the full table for ever.
TEST_F(ShaderHolderTest, UniformsBeyondATablesSlotsFailClearly) {
    test::LogCapture quiet;
    // 17 fills the float table exactly and 18 is the first count that does not fit.
    for (int const n : {17, 18}) {
        SCOPED_TRACE(n);
        std::string vertex = "in vec4 aVertex;\n";
        std::string sum = "0.0";
        for (int i = 0; i < n; ++i) {
            vertex += "uniform float uF" + std::to_string(i) + ";\n";
            // Every uniform goes into the position, since an unused one would be dropped by the
            // linker and would not take a slot.
            sum += " + uF" + std::to_string(i);
        }
        vertex += "void main() { gl_Position = aVertex * (" + sum + "); }\n";
        gl::GLShaderHolder program = make_program(vertex, "void main() {}", "ManyFloats");
        std::string const text = failure_text(program);
        if (n == 17) {
            // An empty text means the build raised nothing: a completely full table is still
            // valid, and its last name can be found.
            EXPECT_EQ(text, "");
            EXPECT_EQ(program.uniform_tables()[gl::GLShaderHolder::kFloatTable].count, 17u);
            EXPECT_GE(program.uniform_location("uF16", GL_FLOAT), 0);
        } else {
            EXPECT_TRUE(contains(text, "ManyFloats")) << text;
            EXPECT_TRUE(contains(text, "has no free slot")) << text;
            // The overflow shows up after linking, so the finished program has to be given up
            // again.
            EXPECT_EQ(program.program_id(), 0u);
            EXPECT_FALSE(program.is_ready());
        }
    }
}

TEST(UniformHashTable, ProbesForwardAndWrapsAround) {
    gl::UniformHashTable<5> table;
    // 4, 9 and 14 all start at slot 4: the second wraps to slot 0, the third goes on to slot 1.
    ASSERT_TRUE(table.insert(4, 40));
    ASSERT_TRUE(table.insert(9, 90));
    ASSERT_TRUE(table.insert(14, -1));
    EXPECT_EQ(table.slots[0].hash, 9u);
    EXPECT_EQ(table.slots[1].hash, 14u);
    EXPECT_EQ(table.find(4), 40);
    EXPECT_EQ(table.find(9), 90);
    EXPECT_EQ(table.find(14), -1);  // stored negative counts as absent
    // 19 also starts at slot 4 and passes the occupied slots 4, 0 and 1; slot 2 is empty and ends
    // the search.
    EXPECT_EQ(table.find(19), -1);  // meets an empty slot
    EXPECT_TRUE(table.insert(9, 91));  // a repeated name overwrites
    EXPECT_EQ(table.find(9), 91);
    // Three names are stored: the overwrite of 9 added none, and 14 counts although its location
    // is negative.
    EXPECT_EQ(table.count, 3u);

    // These two take slots 2 and 3, the last free ones.
    ASSERT_TRUE(table.insert(2, 20));
    ASSERT_TRUE(table.insert(3, 30));
    // 7 starts at slot 2 and goes once round all five slots without meeting a free one or its own
    // hash.
    EXPECT_FALSE(table.insert(7, 70));  // full: refused, nothing changes
    EXPECT_EQ(table.count, 5u);
    EXPECT_EQ(table.find(7), -1);      // a full table ends the search after one round
    EXPECT_TRUE(table.insert(3, 31));  // but a stored name is still updated
}

TEST(NameHash, TakesBytesAsSignedChars) {
    static_assert(gl::name_hash("") == 0);
    // One byte c: h = c + 0x9e3779b9. A byte above 127 counts negative (sign-extended).
    EXPECT_EQ(gl::name_hash("a"), 97u + 0x9e3779b9u);
    // The byte 0xff counts as -1 and gives 0x9e3779b8; read as unsigned it would add 255 and give
    // 0x9e377ab8. Plain char is unsigned on some platforms, so the hash must not depend on it.
    EXPECT_EQ(gl::name_hash("\xff"), 0x9e3779b9u - 1u);
    // Held in 64 bits, because a << 6 goes beyond 32 and the hash keeps those upper bits.
    std::uint64_t const a = 97u + 0x9e3779b9u;
    EXPECT_EQ(gl::name_hash("ab"), a ^ (98u + 0x9e3779b9u + (a << 6) + (a >> 2)));
}

TEST_F(ShaderHolderTest, RejectedBinaryIsDroppedAndTheSourcesBuild) {
    test::LogCapture log;
    // An unknown format and meaningless bytes, which the driver refuses. The sources are supplied
    // as well, so the build can fall back on them.
    gl::ProgramBinary garbage{0x1234u, std::vector<std::uint8_t>(64, 0xab)};
    gl::GLShaderHolder program = make_program(kVertex, kFragment, "FromBinary", garbage);
    program.compileGL();
    EXPECT_EQ(program.state(), gl::GLShaderHolder::kLinkedFromSource);
    EXPECT_EQ(log.lines_with("glProgramBinary:  FromBinary").size(), 1u) << log.text();
    // The binary read back is the driver's own, not the rejected one.
    EXPECT_NE(program.binary().format_, std::optional<GLenum>{0x1234u});
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    // A driver without binary formats has nothing to read back, so the bytes must be empty exactly
    // when the number of formats is 0.
    EXPECT_EQ(program.binary().bytes_.empty(), formats == 0);
}

TEST_F(ShaderHolderTest, StoredBinaryLinksWithoutCompiling) {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    // Without a format no binary can be stored, and there would be nothing to load.
    if (formats == 0) GTEST_SKIP() << "the driver offers no program binary format";
    test::LogCapture log;
    gl::GLShaderHolder source = make_program(kVertex, kFragment, "Source");
    source.compileGL();
    ASSERT_FALSE(source.binary().bytes_.empty());

    test::clear_gl_calls();
    // No sources are given, so the program can come from the binary alone.
    gl::GLShaderHolder loaded("", "", "", util::next_object_id(), "Loaded", source.binary());
    loaded.useGL();
    EXPECT_EQ(loaded.state(), gl::GLShaderHolder::kLinkedFromBinary);
    EXPECT_EQ(test::gl_call_count("glCompileShader"), 0u);
    EXPECT_EQ(log.lines_with("Parsed assembler success Loaded").size(), 1u) << log.text();
    // The uniform tables are filled after loading a binary too, not just after a build from
    // sources.
    EXPECT_GE(loaded.uniform_location("uArr", GL_FLOAT_VEC4), 0);
    EXPECT_FALSE(loaded.binary().bytes_.empty());  // kept for the next start
}

TEST_F(ShaderHolderTest, CompilerReleasedWarningAppearsOnceAfterARelease) {
    test::LogCapture log;
    // Set by hand, so the test needs no real release. The first build logs the warning and clears
    // the flag, which keeps the second build silent.
    state().compiler_released_ = true;
    gl::GLShaderHolder a = make_program(kVertex, kFragment, "A");
    gl::GLShaderHolder b = make_program(kVertex, kFragment, "B");
    a.compileGL();
    b.compileGL();
    EXPECT_EQ(log.lines_with("(w) Compiling shader with released compiler.").size(), 1u) << log.text();
    EXPECT_FALSE(state().compiler_released_);
}

TEST_F(ShaderHolderTest, DroppedProgramIsDeletedOnTheGLThread) {
    test::LogCapture quiet;
    GLuint id = 0;
    {
        gl::GLShaderHolder program = make_program(kVertex, kFragment);
        program.compileGL();
        id = program.program_id();
        // Two holders are destroyed at the closing brace, but the id has moved, so just one of
        // them has something to delete.
        gl::GLShaderHolder moved(std::move(program));  // the moved-from holder owns nothing
        EXPECT_EQ(program.program_id(), 0u);
        EXPECT_EQ(moved.program_id(), id);
    }
    EXPECT_EQ(glIsProgram(id), GL_TRUE);  // deferred
    // A single task covers both shaders and the program.
    EXPECT_EQ(state().tasks_.pending(), 1);
    test::clear_gl_calls();
    // Runs the queued deletion; until then the id stays valid, even though its holder is gone. The
    // two shaders were kept along with the program and go with it.
    gl::detail::run_gl_tasks();
    EXPECT_EQ(glIsProgram(id), GL_FALSE);
    EXPECT_EQ(test::gl_call_count("glDeleteShader"), 2u);
    EXPECT_EQ(test::gl_call_count("glDeleteProgram"), 1u);
}

}  // namespace
