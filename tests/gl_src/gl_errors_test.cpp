/*
 * Tests the GL error checks, the text of the exception they throw, and the reading of driver
 * limits. Errors come either from a real invalid call or from codes injected in front of
 * glGetError, and limits can be faked per query, so cases a healthy driver would not produce can
 * be tried. Reading an error removes it, which is why the order of the logging check, the GL call
 * and the throwing check decides who is blamed.
 */
#include "gl_src/gl_errors.h"

#include <gtest/gtest.h>

#include "gl_call_log.h"
#include "gl_test_fixture.h"
#include "support/test_support.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace {

using test::GLContextTest;

// The check pattern around a GL call: errors left by earlier calls are logged, not thrown; the
// call's own error is thrown with the position and message.
TEST_F(GLContextTest, ChecksBracketACallAndBlameOnlyItsOwnErrors) {
    glBindBuffer(0x1234, 0);  // unchecked call leaving GL_INVALID_ENUM behind

    test::LogCapture log;
    gl::detail::LogGLErrors("/src/gl_src/caller.cpp", "caller", 77);
    // The logging check has already taken the old error out of GL, so the throwing check finds
    // nothing to report.
    EXPECT_NO_THROW(gl::detail::ThrowGLErrors("/src/gl_src/caller.cpp", "caller", 78, "glGenBuffers"));

    auto const lines = log.lines_with("GLError");
    ASSERT_EQ(lines.size(), 1u) << log.text();
    EXPECT_NE(lines[0].find("(E) GLError 1280 GL_INVALID_ENUM"), std::string::npos) << lines[0];
    // The path is cut to its last part with the slash kept, and the line is the one passed in, 77.
    EXPECT_NE(lines[0].find("[/caller.cpp:77]"), std::string::npos) << lines[0];

    // This time no logging check stands in between, so the error is still pending when the
    // throwing check runs.
    glBindBuffer(0x1234, 0);
    try {
        gl::detail::ThrowGLErrors("/src/gl_src/caller.cpp", "caller", 80, "glBindBuffer");
        FAIL() << "no GLException";
    } catch (gl::GLException const& e) {
        EXPECT_STREQ(e.what(), "glerror:/caller.cpp:caller:80:GL_INVALID_ENUM:1280,\nmsg:glBindBuffer");
    }
}

TEST_F(GLContextTest, ThrowingCheckListsEveryPendingErrorInReportedOrder) {
    struct case_t {
        std::vector<std::uint32_t> pending;
        std::string message;
        std::string expected;
    };
    // Each error adds its name, code, a comma and a newline, in the order reported. The msg part
    // comes last and is left out when the message is empty. A code without a known name, such as
    // 1286, is still listed with its number.
    std::vector<case_t> const cases = {
        {{1280, 1286}, "glGenBuffers", "glerror:/a.cpp:f:3:GL_INVALID_ENUM:1280,\nUnknown glerror:1286,\nmsg:glGenBuffers"},
        {{1281}, "", "glerror:/a.cpp:f:3:GL_INVALID_VALUE:1281,\n"},
        {{1285, 1282}, "x", "glerror:/a.cpp:f:3:GL_OUT_OF_MEMORY:1285,\nGL_INVALID_OPERATION:1282,\nmsg:x"},
    };
    for (case_t const& c : cases) {
        test::inject_gl_errors(c.pending);
        try {
            gl::detail::ThrowGLErrors("/a.cpp", "f", 3, c.message);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would return from
            // the test.
            ADD_FAILURE() << "no GLException for " << c.expected;
        } catch (gl::GLException const& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
        // The throw must have used up all pending codes, or the leftovers would show up in the
        // next case.
        EXPECT_TRUE(gl::detail::DrainGLErrors().empty());
    }
    EXPECT_NO_THROW(gl::detail::ThrowGLErrors("/a.cpp", "f", 3, "nothing pending"));
}

TEST_F(GLContextTest, DrainReturnsCodesInTheOrderGLReportsThem) {
    // Neither ascending nor descending, so a result sorted by code would fail.
    test::inject_gl_errors({1282, 1285, 1280});
    EXPECT_EQ(gl::detail::DrainGLErrors(), (std::vector<std::uint32_t>{1282, 1285, 1280}));
    EXPECT_TRUE(gl::detail::DrainGLErrors().empty());
}

TEST(GLErrorName, NamesTheFiveKnownCodesAndNothingElse) {
    struct case_t {
        std::uint32_t code;
        char const* name;
    };
    // 1283 lies among the named codes and 1286 just past them, so a lookup by range instead of by
    // exact code would fail here.
    for (case_t const c : {case_t{0, "GL_NO_ERROR"}, case_t{1280, "GL_INVALID_ENUM"}, case_t{1281, "GL_INVALID_VALUE"},
                           case_t{1282, "GL_INVALID_OPERATION"}, case_t{1285, "GL_OUT_OF_MEMORY"},
                           case_t{1283, "Unknown glerror"}, case_t{1286, "Unknown glerror"},
                           case_t{0xFFFFFFFF, "Unknown glerror"}})
        EXPECT_EQ(gl::detail::gl_error_name(c.code), c.name) << c.code;
}

TEST(GLException, TextCarriesFileTailFunctionTailLineAndErrors) {
    struct case_t {
        char const* file;
        char const* function;
        int line;
        char const* expected;
    };
    // The file is cut at its last backslash, or at its last slash if it has none, and the function
    // at its last "::"; the separator is kept in both. So "ns::f" becomes "::f", which after the
    // joining colon reads ":::f". Without a separator the whole text stays.
    case_t const cases[] = {
        {"/work/src/gl_src/gl_vbo_holder.cpp", "gl::GLVBOHolder::flush_raw_dataGL_", 42,
         "glerror:/gl_vbo_holder.cpp:::flush_raw_dataGL_:42:T"},
        {"C:\\zuv\\gl\\push.cpp", "push", 7, "glerror:\\push.cpp:push:7:T"},
        // A backslash wins over a later slash.
        {"a\\b/c.cpp", "f", 1, "glerror:\\b/c.cpp:f:1:T"},
        {"plain.cpp", "ns::f", 0, "glerror:plain.cpp:::f:0:T"},
    };
    for (case_t const& c : cases) EXPECT_STREQ(gl::GLException(c.file, c.function, c.line, "T").what(), c.expected);
}

TEST_F(GLContextTest, HardwareInfoHoldsWhatTheDriverReports) {
    // Pairs a GL query with the member that must hold its answer, so one loop can check every
    // field listed.
    struct query_t {
        GLenum pname;
        std::int64_t gl::GLHardwareInfo::*field;
    };
    query_t const queries[] = {
        {GL_MAX_TEXTURE_SIZE, &gl::GLHardwareInfo::max_texture_size},
        {GL_MAX_VERTEX_ATTRIBS, &gl::GLHardwareInfo::max_vertex_attribs},
        {GL_MAX_TEXTURE_IMAGE_UNITS, &gl::GLHardwareInfo::max_texture_image_units},
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &gl::GLHardwareInfo::max_combined_texture_image_units},
        {GL_MAX_ELEMENTS_VERTICES, &gl::GLHardwareInfo::max_elements_vertices},
        {GL_MAX_UNIFORM_BLOCK_SIZE, &gl::GLHardwareInfo::max_uniform_block_size},
        {GL_MAX_PROGRAM_TEXEL_OFFSET, &gl::GLHardwareInfo::max_program_texel_offset},
        {GL_NUM_PROGRAM_BINARY_FORMATS, &gl::GLHardwareInfo::program_binary_format_count},
    };
    gl::GLHardwareInfo const info = gl::GLHardwareInfo::MakeGL();
    for (query_t const& q : queries) {
        GLint value = 0;
        // Asks the driver again through the same entry point, so the test holds on any hardware
        // and fixes no numbers.
        glGetIntegerv(q.pname, &value);
        EXPECT_EQ(info.*q.field, value) << q.pname;
    }
}

// The maximum texture size is the driver's, never raised to 4096.
TEST_F(GLContextTest, HardwareInfoKeepsSmallAndLargeTextureSizes) {
    for (std::int32_t const reported : {2048, 4096, 16384}) {
        test::fake_gl_integer(GL_MAX_TEXTURE_SIZE, reported);
        EXPECT_EQ(gl::GLHardwareInfo::MakeGL().max_texture_size, reported);
    }
}

// Zero is a valid answer for this query, unlike the limits in the next test, which must be
// positive.
TEST_F(GLContextTest, HardwareInfoAcceptsNoBinaryFormats) {
    test::fake_gl_integer(GL_NUM_PROGRAM_BINARY_FORMATS, 0);
    EXPECT_EQ(gl::GLHardwareInfo::MakeGL().program_binary_format_count, 0);
}

TEST_F(GLContextTest, HardwareInfoRejectsAMissingLimit) {
    for (GLenum const pname : {GL_MAX_TEXTURE_SIZE, GL_MAX_VERTEX_ATTRIBS, GL_MAX_TEXTURE_IMAGE_UNITS,
                               GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, GL_MAX_ELEMENTS_VERTICES,
                               GL_MAX_UNIFORM_BLOCK_SIZE, GL_MAX_PROGRAM_TEXEL_OFFSET}) {
        for (std::int32_t const bad : {0, -1}) {
            // Leaves one bad limit at a time. With the fake of an earlier pname still set, MakeGL
            // could fail on that one and the text would carry the wrong number.
            test::clear_gl_fakes();
            test::fake_gl_integer(pname, bad);
            test::LogCapture quiet;  // the assertion logs its own error lines
            try {
                (void)gl::GLHardwareInfo::MakeGL();
                ADD_FAILURE() << "accepted " << bad << " for " << pname;
            } catch (util::exception const& e) {
                std::string const text = e.what();
                EXPECT_NE(text.find("fetched > 0"), std::string::npos) << text;
                // The message must name the query in decimal, for example 3379 for
                // GL_MAX_TEXTURE_SIZE, so a failure shows which limit was bad.
                EXPECT_NE(text.find(std::to_string(pname)), std::string::npos) << text;
            }
        }
    }
}

}  // namespace
