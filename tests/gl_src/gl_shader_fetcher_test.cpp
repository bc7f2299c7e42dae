/*
 * Follows a shader from its full name to a linked GL program. A full name is split at colons: the
 * first part names the file and each later part becomes one define. The ShaderSources tests use no
 * GL fixture; they pass files held in memory through name parsing, include expansion, section
 * splitting and stage assembly, and compare the resulting text. The ShippedShaderTest tests fetch
 * real programs on a GL state and then look at the program cache in that state, the references
 * handed out and the logged GL calls.
 */
#include "gl_src/gl_shader_fetcher.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl_call_log.h"
#include "gl_src/gl_global_state.h"
#include "gl_test_fixture.h"
#include "misc_src/scramble.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using test::GLStateTest;

// Shader files held in memory under "shaders/<name>".
struct memory_files_t {
    // The transparent comparison lets the callbacks look up a string_view without building a
    // std::string first.
    std::map<std::string, std::string, std::less<>> texts;  // by file name
    std::set<std::string, std::less<>> unreadable;          // found, but reading fails

    // Both callbacks capture this, so the object must stay alive and in place while the result is
    // in use. The maps are read at each call, not copied here.
    gl::shader_files_t source() const {
        return {
            .find_vpath = [this](std::string_view name) -> std::optional<std::string> {
                if (!texts.contains(name) && !unreadable.contains(name)) return std::nullopt;
                return "shaders/" + std::string(name);
            },
            .load_text = [this](std::string_view vpath) -> std::optional<std::string> {
                // Takes off the prefix that find_vpath put on: "shaders/inc.glsl" becomes
                // "inc.glsl". A path shorter than the prefix would make substr throw.
                std::string_view const name = vpath.substr(std::string_view("shaders/").size());
                // Tested before texts, because an unreadable name need not have a text, and the
                // lookup below dereferences its result unchecked. Only paths handed out by
                // find_vpath may come in here.
                if (unreadable.contains(name)) return std::nullopt;
                return texts.find(name)->second;
            },
        };
    }
};

// Returns the message of the util::exception that f throws, or an empty string when f returns
// normally, so a failure that does not happen shows up as a missing piece of text. Exceptions of
// other types pass through to the test.
std::string assertion_text(std::function<void()> const& f) {
    test::LogCapture quiet;
    try {
        f();
    } catch (util::exception const& e) {
        return e.what();
    }
    return "";
}

bool contains(std::string const& text, std::string const& piece) { return text.find(piece) != std::string::npos; }

TEST(ShaderSources, FileNameAndDefinesComeFromTheFullName) {
    struct case_t {
        char const* full_name;
        char const* file_name;
        char const* defines;
    };
    // The name is cut at the colons before the path is looked at, which is why the slash in "PATH
    // a/b" stays in the define. "Prog::A:B 2:" gives the items "", "A", "B 2" and "", and the two
    // empty ones produce no #define line.
    for (case_t const c : {
             case_t{"Prog:GFX_QUALITY 5", "Prog.glsl", "#define GFX_QUALITY 5\n"},
             case_t{"Prog", "Prog.glsl", ""},
             case_t{"Prog.glsl:GFX_QUALITY 3", "Prog.glsl", "#define GFX_QUALITY 3\n"},  // no second extension
             case_t{"Prog::A:B 2:", "Prog.glsl", "#define A\n#define B 2\n"},           // empty items dropped
             case_t{"a\\b/Prog:X", "/Prog.glsl", "#define X\n"},  // the last separator stays
             case_t{"Prog:PATH a/b", "Prog.glsl", "#define PATH a/b\n"},  // a define cannot move the file
         }) {
        SCOPED_TRACE(c.full_name);
        EXPECT_EQ(gl::ShaderFileName(c.full_name), c.file_name);
        EXPECT_EQ(gl::ShaderDefines(c.full_name), c.defines);
    }
}

TEST(ShaderSources, IncludesAreExpandedOncePerProgram) {
    memory_files_t files;
    // inc.glsl has a carriage return and no final newline on purpose: the expected texts show that
    // included lines lose the first and gain the second.
    files.texts = {
        {"inc.glsl", "i1\r\ni2"},
        {"self.glsl", "s1\n#include \"self.glsl\"\ns2"},
        {"b.glsl", "b1\n#include \"c.glsl\"\nb2"},
        {"c.glsl", "c1\n\n#include \"b.glsl\""},  // a cycle back to b
    };
    struct case_t {
        char const* what;
        char const* text;
        char const* expanded;
    };
    // An include is replaced by the file's lines, and the directive's own line end stays behind as
    // an empty line: "i1\ni2\n" plus "\n" for the first request of inc.glsl, just "\n" for the
    // second. A file has to be recorded as included before its own text is expanded, or self.glsl
    // would never end.
    for (case_t const c : {
             // With no directive even the carriage returns survive, unlike those of an included
             // file.
             case_t{"without directives the text is unchanged", "a\r\n\r\nb\n", "a\r\n\r\nb\n"},
             case_t{"a repeated include lands once, where it was first asked for",
                    "top\n#include \"inc.glsl\"\nmid\n#include \"inc.glsl\"\nend", "top\ni1\ni2\n\nmid\n\nend\n"},
             case_t{"a file including itself is inserted once", "#include \"self.glsl\"\nm", "s1\n\ns2\n\nm\n"},
             case_t{"nested includes and cycles end", "x\n#include \"b.glsl\"\ny", "x\nb1\nc1\n\n\nb2\n\ny\n"},
             case_t{"text around the quotes is ignored", "#include   \"inc.glsl\"  // shared\n", "i1\ni2\n\n"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gl::ExpandIncludes(c.text, files.source(), false), c.expanded);
    }
}

TEST(ShaderSources, BadIncludesFailWithTheirAssertion) {
    memory_files_t files;
    // Listed as unreadable only, so the file is found and the failure comes from loading it;
    // missing.glsl is in neither container and fails one step earlier.
    files.unreadable = {"gone.glsl"};
    struct case_t {
        char const* text;
        char const* expression;
        char const* message;
    };
    // The expressions are matched as text inside the assertion message, so rewording an assertion
    // in the include code means changing this table too. The third directive has no quotes and so
    // no file name to report; its whole line appears instead.
    for (case_t const c : {
             case_t{"#include \"missing.glsl\"", "kestel::assets::can_find_vpath(filename)", "missing.glsl"},
             case_t{"#include \"gone.glsl\"", "included_src", "gone.glsl"},
             case_t{"#include missing.glsl", "#include \"file name\"", "#include missing.glsl"},
         }) {
        SCOPED_TRACE(c.text);
        std::string const text = assertion_text([&] { gl::ExpandIncludes(c.text, files.source(), false); });
        EXPECT_TRUE(contains(text, c.expression)) << text;
        EXPECT_TRUE(contains(text, c.message)) << text;
    }
}

TEST(ShaderSources, MarkerLinesSelectSections) {
    struct case_t {
        char const* text;
        gl::shader_sections_t sections;
    };
    // Lines before the first marker belong to the common section, and marker lines themselves are
    // not copied. An unknown marker such as "@other" disappears without ending the current
    // section, so "g" still joins "f" in the fragment text. In the last case the leading blank
    // lines leave the common section empty.
    for (case_t const& c : {
             case_t{"pre\n@vert\nv\n@frag\nf", {.common = "pre\n", .vertex = "v\n", .fragment = "f\n"}},
             case_t{"@vertex\nv", {.vertex = "v\n"}},
             case_t{"@ver\nx", {.common = "x\n"}},  // too short for a marker: dropped, changes nothing
             case_t{"@frag\nf\n@\n@other\ng", {.fragment = "f\ng\n"}},
             case_t{"@geo\ng\n@common\nc", {.common = "c\n", .geometry = "g\n"}},
             case_t{"\r\n\r\n@frag\r\nf\r\n\r\n", {.fragment = "f\n"}},
         }) {
        SCOPED_TRACE(c.text);
        gl::shader_sections_t const s = gl::SplitShaderSections(c.text);
        EXPECT_EQ(s.common, c.sections.common);
        EXPECT_EQ(s.vertex, c.sections.vertex);
        EXPECT_EQ(s.fragment, c.sections.fragment);
        EXPECT_EQ(s.geometry, c.sections.geometry);
    }
}

// The whole way from a stored file to the two texts GL compiles, with an include that switches
// sections itself.
TEST(ShaderSources, StagesAreBuiltFromPreambleNameDefinesCommonAndStage) {
    memory_files_t files;
    // Includes are expanded before sections are split, so markers in an included file act on the
    // including one. This file ends in @frag, so "frag2" after the include stays in the fragment
    // stage; had it ended in @vert, "frag2" would have landed in the vertex stage.
    files.texts = {{"both.glsl", "@vert\nvoid v() {}\n@frag\nvoid f() {}"}};
    std::string const file = "// shared\n\n@frag\nfrag1\n#include \"both.glsl\"\nfrag2\n@vert\nvert1\n";

    gl::program_stages_t const stages = gl::BuildProgramStages("Prog:GFX_QUALITY 5", file, files.source(), false);
    // The #version line has to lead, as GLSL ES accepts nothing but it on the first line, and the
    // defines come before the shared code so that code can test them. The stage's own text is
    // gathered in source order from two places: v() from the include, then vert1 from the file.
    EXPECT_EQ(stages.vertex,
              "#version 300 es\n"
              "precision highp float;\n"
              "#ifndef kdefault_num_instances\n"
              "  #define kdefault_num_instances 24\n"
              "#endif\n"
              "////// Prog:GFX_QUALITY 5\n"
              "#define GFX_QUALITY 5\n"
              "\n"
              "// shared\n"
              "\n"
              "void v() {}\n"
              "vert1\n");
    // The common text is repeated here, since each stage is compiled by itself. The output
    // variable and the macros that write to it exist in this stage only, while the instance count
    // default is in the vertex stage only.
    EXPECT_EQ(stages.fragment,
              "#version 300 es\n"
              "precision highp float;\n"
              "#define KESTEL_SET_FRAGCOLOR(param) oFragColor = param\n"
              "#define KESTEL_SET_FRAGDEPTH(x) gl_FragDepth = x\n"
              "out vec4 oFragColor;\n"
              "////// Prog:GFX_QUALITY 5\n"
              "#define GFX_QUALITY 5\n"
              "\n"
              "// shared\n"
              "\n"
              "frag1\n"
              "void f() {}\n"
              "frag2\n");

    // Without items the defines text is empty; the name line stays.
    gl::program_stages_t const plain = gl::BuildProgramStages("Prog", file, files.source(), false);
    EXPECT_TRUE(contains(plain.vertex, "#endif\n////// Prog\n\n// shared\n")) << plain.vertex;
}

TEST(ShaderSources, ScrambledFilesReadAsTheirPlainText) {
    memory_files_t plain;
    plain.texts = {{"inc.glsl", "@vert\nvoid helper() {}\n"}};
    std::string const file = "@frag\nvoid main() {}\n#include \"inc.glsl\"\n";
    // Copied before anything is scrambled, so plain keeps the readable text from which the
    // expected result is built.
    memory_files_t scrambled = plain;
    misc::scramble::scramble(scrambled.texts["inc.glsl"]);
    std::string scrambled_file = file;
    misc::scramble::scramble(scrambled_file);

    gl::program_stages_t const expected = gl::BuildProgramStages("P", file, plain.source(), false);
    // One flag covers both the program's file and its includes, so the two must be scrambled
    // alike; that is why inc.glsl was scrambled as well.
    gl::program_stages_t const read = gl::BuildProgramStages("P", scrambled_file, scrambled.source(), true);
    EXPECT_EQ(read.vertex, expected.vertex);
    EXPECT_EQ(read.fragment, expected.fragment);
    // Guards the comparisons above, which would also hold if both results had lost the included
    // text.
    EXPECT_TRUE(contains(read.vertex, "void helper() {}")) << read.vertex;
}

// The programs the game ships, read from the baked assets the way a shipped game reads them.
class ShippedShaderTest : public GLStateTest {
protected:
    // The program cache is part of the GL state, so the base fixture has to set up first.
    void SetUp() override {
        GLStateTest::SetUp();
        gl::GLShaderFetcher::EnsureCache();
        gl::GLShaderFetcher::scrambled_sources = true;
    }
    // The flag is static and outlives the fixture; left on, it would change how later tests in the
    // same process read their files.
    void TearDown() override {
        gl::GLShaderFetcher::scrambled_sources = false;
        GLStateTest::TearDown();
    }
};

// What a program must offer after linking. The type beside each uniform selects the table in which
// its name is looked up. Names beyond those listed are not reported, so an entry is a minimum and
// not a full description.
struct interface_t {
    char const* program;
    std::vector<char const*> attributes;
    std::vector<std::pair<char const*, GLenum>> uniforms;
};

// The list is built on the first call and kept until the process ends, so the returned reference
// stays valid.
std::vector<interface_t> const& shipped_programs() {
    static std::vector<interface_t> const programs = [] {
        std::vector<std::pair<char const*, GLenum>> const sprite_uniforms = {
            {"uDstRects", GL_FLOAT_VEC4}, {"uSrcRects", GL_FLOAT_VEC4},     {"uColors", GL_FLOAT_VEC4},
            {"uRotations", GL_FLOAT},     {"uScreenRatioWDivH", GL_FLOAT}, {"uTexture", GL_SAMPLER_2D}};
        return std::vector<interface_t>{
            {"Text_Blit",
             {"aVertex"},
             {{"uCharScreenRect", GL_FLOAT_VEC4},
              {"uCharTextureRect", GL_FLOAT_VEC4},
              {"uCanvasSize", GL_FLOAT_VEC2},
              {"uFontTextureSizeInverse", GL_FLOAT_VEC2},
              {"uFontTexture", GL_SAMPLER_2D},
              {"uColorAlpha", GL_FLOAT_VEC4}}},
            {"SimpleTexturePlaced_Instanced", {"aVertex"}, sprite_uniforms},
            {"GlyphTextureRed_Instanced", {"aVertex"}, sprite_uniforms},
            {"GlyphTextureAlpha_Instanced", {"aVertex"}, sprite_uniforms},
            {"DefaultOcclusion",
             {"aVertex"},
             {{"uViewProjectionMatrix", GL_FLOAT_MAT4}, {"uModelMatrices", GL_FLOAT_MAT4}}},
            {"SimpleMaterial_Flat_Instanced",
             {"aVertex", "aNormal", "aFlatAmbientOcclusionCoord"},
             {{"uViewProjectionMatrix", GL_FLOAT_MAT4},
              {"uModelMatrices", GL_FLOAT_MAT4},
              {"uModelNormalMatrices", GL_FLOAT_MAT3},
              {"uMaterialColor", GL_FLOAT_VEC3},
              {"uMaterialAlpha", GL_FLOAT},
              {"uMaterialSunSpecular", GL_FLOAT},
              {"uSnowyMaterial", GL_FLOAT_VEC2},
              {"uLOM_SunDirection", GL_FLOAT_VEC3},
              {"uLOM_SecondLight", GL_FLOAT_VEC3},
              {"uLightSun", GL_FLOAT_VEC3},
              {"uLightSky", GL_FLOAT_VEC3},
              {"uLightColor", GL_FLOAT_VEC3},
              {"uSceneRectMapping", GL_FLOAT_VEC4},
              {"uFlatAmbientOcclusionTexture", GL_SAMPLER_2D},
              {"uSceneOcclusionTexture", GL_SAMPLER_2D},
              {"uSurfaceKind", GL_INT}}},
        };
    }();
    return programs;
}

TEST_F(ShippedShaderTest, EveryShippedProgramCompilesAndLinksAtQualities3And5And7) {
    test::LogCapture quiet;
    for (interface_t const& shipped : shipped_programs()) {
        for (int const quality : {3, 5, 7}) {
            // Each quality makes a different full name and therefore a cache entry and a GL
            // program of its own.
            std::string const name = std::string(shipped.program) + ":GFX_QUALITY " + std::to_string(quality);
            SCOPED_TRACE(name);
            gl::GLShaderHolder& program = gl::GLShaderFetcher::Get(name);
            // Stops the test here, because the lookups below mean nothing on a program that did
            // not link.
            ASSERT_TRUE(program.is_ready());
            EXPECT_TRUE(gl::GLShaderFetcher::IsShaderReady(name));
            EXPECT_EQ(state().current_program_, program.identity());
            EXPECT_TRUE(contains(program.vertex_source(), "#define GFX_QUALITY " + std::to_string(quality)));
            // A linker drops inputs and uniforms that do not affect the output, and those are
            // reported as -1 too. A listed name must therefore be in real use at all three
            // qualities.
            for (char const* attribute : shipped.attributes)
                EXPECT_GE(program.attribute_location_by_hash(gl::name_hash(attribute)), 0) << attribute;
            for (auto const& [uniform, type] : shipped.uniforms)
                EXPECT_GE(program.uniform_location(uniform, type), 0) << uniform;
        }
    }
    // Six programs at three qualities give 18 entries; any extra or shared entry would change the
    // number.
    EXPECT_EQ(state().program_cache_.size(), shipped_programs().size() * 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShippedShaderTest, AProgramIsBuiltOnceAndThenOnlyMadeCurrent) {
    test::LogCapture quiet;
    std::string const name = "Text_Blit:GFX_QUALITY 3";
    // Asked before the first Get, which is the call that creates the entry.
    EXPECT_FALSE(gl::GLShaderFetcher::HasShader(name));
    EXPECT_FALSE(gl::GLShaderFetcher::IsShaderReady(name));
    gl::GLShaderHolder& first = gl::GLShaderFetcher::Get(name);
    // The pointer is read again further down for the updated count; no new name is fetched in
    // between.
    gl::ShaderCacheEntry const* entry = state().program_cache_.find(name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->file_name, "Text_Blit.glsl");
    EXPECT_EQ(entry->vpath, "shaders/Text_Blit.glsl");
    EXPECT_EQ(entry->use_count, 0);

    test::clear_gl_calls();
    EXPECT_EQ(&gl::GLShaderFetcher::Get(name), &first);
    EXPECT_TRUE(test::gl_calls().empty()) << test::to_string(test::gl_calls());  // current already
    // Without this the program would still be current, and the glUseProgram count below could not
    // reach 2.
    gl::GLShaderHolder::UnbindProgram();
    EXPECT_EQ(&gl::GLShaderFetcher::load_GL(name), &first);
    EXPECT_EQ(test::gl_call_count("glCompileShader"), 0u);
    EXPECT_EQ(test::gl_call_count("glUseProgram"), 2u);  // unbind, then the program again
    EXPECT_EQ(entry->use_count, 1);

    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(name);
    EXPECT_EQ(&use.program(), &first);
    EXPECT_EQ(state().current_program_holder_, &first);
}

TEST_F(ShippedShaderTest, NamesWithoutDefinesOrWithTheExtensionReadTheSameFile) {
    test::LogCapture quiet;
    gl::GLShaderHolder& plain = gl::GLShaderFetcher::Get("Text_Blit");
    EXPECT_TRUE(plain.is_ready());
    EXPECT_TRUE(contains(plain.vertex_source(), "#endif\n////// Text_Blit\n\n")) << plain.vertex_source();
    // The entry is stored under the name exactly as given, extension included, while its file name
    // comes out the same as for the plain spelling.
    gl::GLShaderFetcher::Get("Text_Blit.glsl:GFX_QUALITY 3");
    EXPECT_EQ(state().program_cache_.find("Text_Blit.glsl:GFX_QUALITY 3")->file_name, "Text_Blit.glsl");
}

TEST_F(ShippedShaderTest, AMissingProgramFailsWithoutAnEntry) {
    // The file lookup fails before an entry is stored, so a failed name leaves no half-made
    // program behind.
    std::string const text = assertion_text([] { gl::GLShaderFetcher::Get("NoSuchProgram:GFX_QUALITY 3"); });
    EXPECT_TRUE(contains(text, "vpath.has_value()")) << text;
    EXPECT_TRUE(contains(text, "NoSuchProgram.glsl")) << text;
    EXPECT_FALSE(gl::GLShaderFetcher::HasShader("NoSuchProgram:GFX_QUALITY 3"));
}

TEST_F(ShippedShaderTest, NamesOf128CharactersAreRejected) {
    // Five characters plus 122 make 127, which passes the key's size check; the failure that
    // follows is the later one, for a file that does not exist.
    std::string const longest = "Nope:" + std::string(122, 'X');  // 127 characters: a valid key
    std::string const text127 = assertion_text([&] { gl::GLShaderFetcher::Get(longest); });
    EXPECT_TRUE(contains(text127, "vpath.has_value()")) << text127;

    // The part before the padding has 24 characters, so the name has 128, the first length
    // refused. It names a program that does exist, so the length alone can be the cause.
    std::string const text128 =
        assertion_text([&] { gl::GLShaderFetcher::Get("Text_Blit:GFX_QUALITY 3:" + std::string(104, 'X')); });
    EXPECT_TRUE(contains(text128, "std_str.size() < N")) << text128;
    EXPECT_TRUE(contains(text128, "std_str 128 128")) << text128;
}

// Programs already handed out stay where they are while later programs grow the cache past its
// initial 16 buckets.
TEST_F(ShippedShaderTest, HandedOutProgramsStayPutWhileTheCacheGrows) {
    test::LogCapture quiet;
    gl::GLShaderHolder& first = gl::GLShaderFetcher::Get("DefaultOcclusion:GFX_QUALITY 3");
    GLuint const id = first.program_id();
    // Taken after the first fetch, as the starting point for the growth check.
    std::size_t const buckets = state().program_cache_.bucket_count();
    // The extra define makes every name new while the file stays the same. With the first program
    // that is 25 entries.
    for (int i = 0; i < 24; ++i) gl::GLShaderFetcher::Get("DefaultOcclusion:GFX_QUALITY 3:VARIANT " + std::to_string(i));
    // Proves that the table was really rebuilt; without that the unchanged address below would
    // show nothing.
    EXPECT_GT(state().program_cache_.bucket_count(), buckets);
    gl::GLShaderHolder& again = gl::GLShaderFetcher::Get("DefaultOcclusion:GFX_QUALITY 3");
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(first.program_id(), id);
    // The last variant was current until the Get above switched back.
    EXPECT_EQ(state().current_program_, first.identity());
}

}  // namespace
