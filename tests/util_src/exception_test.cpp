/*
 * Checks the text, log lines and stack traces that failing assertions and exceptions produce.
 * Small functions in a named namespace fail or recurse on purpose, and the tests compare the
 * resulting text with the names and line numbers of those functions. The asserting functions store
 * their line in g_assert_line, so a test must trigger the failure before it reads that variable.
 * Renaming these functions, changing their parameters or moving their assertions changes the
 * expected text.
 */
#include "util_src/exception.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

// Outside an anonymous namespace: the stack trace names only exported symbols.
namespace zuv_test {

// Line of the assertion that ran last, written by check_units() and check_name() just before they
// assert.
int g_assert_line = 0;

void check_units(int maxunits) {
    // The assertion must stay on the very next line; anything put between the two makes the stored
    // number wrong.
    g_assert_line = __LINE__ + 1;
    KESTEL_ASSERT_MSG(maxunits > 8, "maxunits:" << maxunits);
}

void check_name(std::string const& name) {
    // As in check_units(), the stored number is that of the line directly below.
    g_assert_line = __LINE__ + 1;
    KESTEL_ASSERT(!name.empty());
}

std::string g_deep_trace;

// Must not be inlined: the test counts one frame for each level. Depth 0 captures the trace while
// all the callers are still on the stack, so a start at 300 leaves 301 frames of this function.
__attribute__((noinline)) int recurse_then_capture(int depth) {
    if (depth == 0) {
        g_deep_trace = util::capture_stacktrace_text(0);
        return 0;
    }
    return recurse_then_capture(depth - 1) + 1;  // not a tail call: every level keeps its frame
}

}  // namespace zuv_test

namespace {

// Runs fn and returns the text of the util::exception it throws. If nothing is thrown, the test is
// marked as failed but goes on with an empty string; an exception of another type passes through
// to the caller.
std::string text_of_throw(auto&& fn) {
    try {
        fn();
    } catch (util::exception const& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

std::size_t count_of(std::string const& text, std::string const& needle) {
    std::size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

TEST(Assertion, AFailingAssertionThrowsWithExpressionMessageLocationAndStack) {
    test::LogCapture capture;
    // Has to run before g_assert_line is read, because check_units() sets it on the way to the
    // failure.
    std::string const text = text_of_throw([] { zuv_test::check_units(3); });
    std::string const line = std::to_string(zuv_test::g_assert_line);
    // The message reads "maxunits: 3 " because each streamed piece is followed by a blank. The
    // location keeps the separator before the file name, and the function is cut to its last
    // scope.
    std::string const header =
        "Exception\nExpression: [maxunits > 8]\nMsg: [maxunits: 3 ]\nLocation: /exception_test.cpp:" + line +
        "\n::check_units(int)\nStacktrace\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // The trace starts in throw_error and passes through the asserting function.
    EXPECT_EQ(text.substr(header.size()).rfind("::throw_error(util::assert_site&) @ :0\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n::check_units(int) @ :0\n"), std::string::npos) << text;

    auto const lines = capture.lines();
    // Stops the test here on a wrong count, as the checks below index the three lines directly.
    ASSERT_EQ(lines.size(), 3u);
    // Unlike the exception's text, the log line carries the full signature with return type and
    // namespace.
    EXPECT_NE(
        lines[0].find("(E) throw_src: /exception_test.cpp void zuv_test::check_units(int) " + line + "  ["),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("(E) throw_exp: maxunits > 8  ["), std::string::npos) << lines[1];
    // Three blanks come before the bracket: the one ending the message, the one after the logged
    // piece, and the one that belongs to the location.
    EXPECT_NE(lines[2].find("(E) throw_msg: maxunits: 3   ["), std::string::npos) << lines[2];
}

TEST(Assertion, WithoutAMessageTheMessageIsEmpty) {
    test::LogCapture capture;
    std::string const text = text_of_throw([] { zuv_test::check_name(""); });
    EXPECT_NE(text.find("\nMsg: []\n"), std::string::npos) << text;
    // A parameter type's "::" does not cut the function name.
    EXPECT_NE(
        text.find(":" + std::to_string(zuv_test::g_assert_line) + "\n::check_name(const std::string&)\n"),
        std::string::npos)
        << text;
    auto const msg_lines = capture.lines_with("throw_msg:");
    ASSERT_EQ(msg_lines.size(), 1u);
    // The label's blank and the empty message's blank, then the location.
    EXPECT_NE(msg_lines[0].find("(E) throw_msg:   ["), std::string::npos) << msg_lines[0];
}

TEST(Assertion, AHoldingAssertionLogsAndThrowsNothing) {
    test::LogCapture capture;
    // 9 is the smallest value that satisfies maxunits > 8, so this also fixes the boundary.
    EXPECT_NO_THROW(zuv_test::check_units(9));
    EXPECT_EQ(capture.text(), "");
}

TEST(Assertion, ShortFunctionNameStartsAtTheLastScope) {
    struct name_case {
        char const* function;
        char const* shown;
    };
    for (auto const c : {
             // Without a scope the whole signature stays, return type included. Otherwise the cut
             // is at the last "::" outside the parameter list and the template arguments, so the
             // one in std::pair does not count.
             name_case{"do_work", "do_work"},
             name_case{"void do_work(int)", "void do_work(int)"},
             name_case{"void ns::Type::do_work(int) const", "::do_work(int) const"},
             name_case{"std::string make(const std::string&)", "std::string make(const std::string&)"},
             name_case{"std::vector<int> ns::make<std::pair<int, int> >()", "::make<std::pair<int, int> >()"},
             name_case{"bool ns::Key::operator<(const ns::Key&) const", "::operator<(const ns::Key&) const"},
             name_case{"(anonymous namespace)::helper(int)", "::helper(int)"},
         }) {
        // Keeps the error lines of the deliberate throws out of the test's output; nothing reads
        // them.
        test::LogCapture capture;
        util::assert_site site("x", "src/a.cpp", c.function, 12);
        std::string const text = text_of_throw([&] { util::throw_error(site); });
        EXPECT_NE(text.find(std::string("\nLocation: /a.cpp:12\n") + c.shown + "\nStacktrace\n"),
                  std::string::npos)
            << c.function << "\n"
            << text;
    }
}

TEST(Assertion, FileNameFromPathKeepsTheLastSeparator) {
    // Slash and backslash both count as separators, and whichever comes last wins. A path without
    // either is returned whole.
    EXPECT_EQ(util::file_name_from_path("/work/src/a.cpp"), "/a.cpp");
    EXPECT_EQ(util::file_name_from_path("/work/src\\a.cpp"), "\\a.cpp");
    EXPECT_EQ(util::file_name_from_path("c:\\src/a.cpp"), "/a.cpp");
    EXPECT_EQ(util::file_name_from_path("\\a.cpp"), "\\a.cpp");
    EXPECT_EQ(util::file_name_from_path("a.cpp"), "a.cpp");
    EXPECT_EQ(util::file_name_from_path(""), "");
}

TEST(StackTrace, AFrameWithoutSymbolIsAnEmptyName) {
    // A null address has no symbol, so the name before " @ :0" is left empty.
    EXPECT_EQ(util::stack_frame_line(nullptr), " @ :0\n");
    // A return address just past the start of an exported function names that function.
    auto const* inside = reinterpret_cast<char const*>(&zuv_test::check_units) + 1;
    EXPECT_EQ(util::stack_frame_line(inside), "::check_units(int) @ :0\n");
}

TEST(StackTrace, AStackDeeperThan128FramesIsCapturedCompletely) {
    zuv_test::recurse_then_capture(300);
    EXPECT_EQ(count_of(zuv_test::g_deep_trace, "::recurse_then_capture(int) @ :0\n"), 301u);
    // Outer frames below the recursion are there too.
    EXPECT_NE(zuv_test::g_deep_trace.find("main @ :0\n"), std::string::npos);
}

TEST(Exception, CopyingAnObbExceptionKeepsTextAndStack) {
    util::obb_exception const original("out of bounds");
    std::string const text = original.what();
    EXPECT_EQ(text.rfind("out of bounds\nStacktrace\n", 0), 0u);
    EXPECT_NE(text.find(" @ :0\n"), std::string::npos) << text;

    // The copy must carry the original's trace: one captured at this line would give a different
    // text.
    util::obb_exception const copy = original;  // no new trace
    EXPECT_EQ(std::string(copy.what()), text);

    try {
        // Throwing makes another copy, so the text has to survive that as well.
        throw copy;
    } catch (util::exception const& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

// The stack is named by the first what(); copies, threads and a moved-from exception all see the
// one text.
TEST(Exception, EveryCopyAndThreadSeesTheSameTextOnce) {
    test::LogCapture capture;
    // Nothing calls what() before the threads start, so they compete to name the stack first. Had
    // check_units() not thrown, the "not thrown" text would fail the check for its name below.
    util::exception original = [] {
        try {
            zuv_test::check_units(1);
        } catch (util::exception const& e) {
            return e;
        }
        return util::exception("not thrown");
    }();
    util::exception const copy = original;
    std::array<std::string, 4> seen;
    {
        std::vector<std::thread> threads;
        // Threads 0 and 2 read the original, 1 and 3 the copy. Each writes only its own element of
        // seen, and the joins come before the first read.
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = (i % 2 == 0 ? original : copy).what(); });
        for (std::thread& t : threads)
            t.join();
    }
    EXPECT_NE(seen[0].find("\n::check_units(int) @ :0\n"), std::string::npos) << seen[0];
    for (std::string const& text : seen)
        EXPECT_EQ(text, seen[0]);

    util::exception const moved = std::move(original);
    EXPECT_EQ(std::string(moved.what()), seen[0]);
    EXPECT_EQ(std::string(original.what()), seen[0]);  // NOLINT(bugprone-use-after-move): copies, not moves
}

}  // namespace
