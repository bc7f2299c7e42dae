/*
 * Checks the exact text and the counters of the logger. A message is built piece by piece on a
 * temporary and written when that temporary ends, so each test can look at the output right after
 * the statement. The counters belong to the whole process, so the tests compare them with values
 * read beforehand instead of fixed numbers. Most tests capture std::cout, while the threaded one
 * redirects the file descriptor.
 */
#include "util_src/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

std::string const this_file = "/log_test.cpp";

TEST(Log, WritesOneNumberedLinePerMessage) {
    test::LogCapture capture;
    std::uint64_t const before = util::log_total();
    // The log call must stay on the very next line, or the expected number no longer matches.
    int const line = __LINE__ + 1;
    LOG_I << "Killing asyncawait...";
    EXPECT_EQ(capture.text(), std::to_string(before + 1) + " (i) Killing asyncawait...  [" + this_file + ":" +
                                  std::to_string(line) + "]\n");
}

TEST(Log, EveryPieceIsFollowedByOneBlank) {
    test::LogCapture capture;
    int const line = __LINE__ + 1;
    LOG_W << "a" << std::string("b") << 3 << std::string_view("c") << 4ull << -5;
    // Read after the message: a line is numbered with the total that already includes it.
    std::string const total = std::to_string(util::log_total());
    EXPECT_EQ(capture.text(),
              total + " (w) a b 3 c 4 -5  [" + this_file + ":" + std::to_string(line) + "]\n");
}

TEST(Log, LevelsHaveTheirLettersAndCounters) {
    struct level_case {
        int level;
        char const* letter;
    };
    for (auto const c :
         {level_case{0, "(d)"}, level_case{1, "(i)"}, level_case{2, "(w)"}, level_case{3, "(E)"}}) {
        test::LogCapture capture;
        std::uint64_t const count = util::log_count(c.level);
        std::uint64_t const total = util::log_total();
        // Called without the macro to choose level and line freely. The temporary ends with this
        // statement, which writes the line before the checks run.
        util::log_site(__FILE__, "", 1, c.level) << "x";
        EXPECT_EQ(util::log_count(c.level), count + 1);
        EXPECT_EQ(capture.text(), std::to_string(total + 1) + " " + c.letter + " x  [" + this_file + ":1]\n");
    }
}

TEST(Log, UnknownLevelPrintsAQuestionMarkAndCountsNothing) {
    test::LogCapture capture;
    std::uint64_t const total = util::log_total();
    // Level 7 has no letter and no counter, so the line repeats the current total instead of
    // taking a new number.
    util::log_site(__FILE__, "", 9, 7) << "odd";
    EXPECT_EQ(util::log_total(), total);
    EXPECT_EQ(util::log_count(7), 0u);
    EXPECT_EQ(capture.text(), std::to_string(total) + " (?) odd  [" + this_file + ":9]\n");
}

TEST(Log, AMessageWithoutPiecesWritesNothing) {
    test::LogCapture capture;
    // The inner braces end the silent object before the checks, so its destructor has already run
    // by then.
    std::uint64_t const total = util::log_total();
    { util::log_site const silent(__FILE__, "", 1, 1); }
    EXPECT_EQ(util::log_total(), total);
    EXPECT_EQ(capture.text(), "");
}

TEST(Log, SourcePathIsCutAtItsLastSeparator) {
    struct path_case {
        char const* path;
        char const* tail;
    };
    // The last separator of either kind decides and is kept; a bare file name stays as it is.
    for (auto const c : {path_case{"C:\\src\\game\\queue.cpp", "\\queue.cpp"},
                         path_case{"/work/src/a\\b.cpp", "\\b.cpp"},  // backslash after a slash
                         path_case{"c:\\work/x.cpp", "/x.cpp"}, path_case{"bare.cpp", "bare.cpp"}}) {
        test::LogCapture capture;
        util::log_site(c.path, "", 147, 1) << "x";
        EXPECT_NE(capture.text().find(std::string(" [") + c.tail + ":147]\n"), std::string::npos)
            << capture.text();
    }
}

TEST(Log, LinesOfThreadsLoggingAtOnceStayWholeAndCounted) {
    // Standard output goes to a temporary file at the descriptor level: a capture buffer is not safe to
    // share between threads, the real output is.
    std::fflush(stdout);
    // Keeps a second descriptor to the real output so that it can be restored. The check on the
    // temporary file comes before dup2(), so a failure there leaves the output as it was.
    int const saved_stdout = dup(STDOUT_FILENO);
    std::FILE* const file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    dup2(fileno(file), STDOUT_FILENO);

    std::uint64_t const before = util::log_count(0);
    constexpr int threads = 4;
    constexpr int lines_each = 50;
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
        loggers.emplace_back([t] {
            for (int i = 0; i < lines_each; ++i)
                LOG_D << "thread" << t << "line" << i;
        });
    for (auto& logger : loggers)
        logger.join();
    std::uint64_t const after = util::log_count(0);

    // Flushed while the descriptor still points at the file; later, buffered lines would go to the
    // restored output and be missing from the count.
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    std::rewind(file);
    std::string written;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        written += static_cast<char>(c);
    std::fclose(file);

    // 4 threads with 50 lines each must raise the level's counter by exactly 200.
    EXPECT_EQ(after, before + threads * lines_each);
    // Has to match the entire line, so text from two threads mixed into one line fails. One digit
    // is enough for the thread numbers 0 to 3.
    std::regex const whole_line(R"(\d+ \(d\) thread \d line \d+  \[/log_test\.cpp:\d+\])");
    std::istringstream lines(written);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, whole_line)) << line;
    EXPECT_EQ(count, threads * lines_each);
}

}  // namespace
