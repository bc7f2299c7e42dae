/*
 * Exercises whole-file reads, path splitting and a stream buffer laid over a vector. The reading
 * tests create their own input through write_file and compare the bytes that come back. Where a
 * call is expected to assert, the test catches util::exception and looks in its text for the
 * failed condition, so rewording such a condition breaks the test.
 */
#include "misc_src/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <istream>

#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

namespace fs = std::filesystem;

std::string write_file(std::string const& name, std::string const& content) {
    fs::path const dir = fs::path(test::output_dir()) / "misc_src_file_io";
    fs::create_directories(dir);
    fs::path const path = dir / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out. Binary mode keeps newline bytes as they are.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

TEST(FileIo, ReadsAWholeFile) {
    // 7 and 256 have no common factor, so i * 7 cut to a byte runs through all 256 values, zero
    // and newline included.
    std::string content(3000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    std::string const path = write_file("whole.bin", content);
    EXPECT_TRUE(misc::file_io::file_exists(path));
    EXPECT_EQ(misc::file_io::file_size(path), 3000u);
    auto const bytes = misc::file_io::file_to_ubytevec(path);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
}

TEST(FileIo, EmptyFileIsPresentAndEmpty) {
    auto const bytes = misc::file_io::file_to_ubytevec(write_file("empty.bin", ""));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->empty());
}

TEST(FileIo, MissingFileOrFolderGivesNone) {
    std::string const missing = write_file("present.bin", "x") + ".missing";
    EXPECT_FALSE(misc::file_io::file_exists(missing));
    EXPECT_FALSE(misc::file_io::file_to_ubytevec(missing).has_value());
    // A folder opens as a stream with a size of 2^63 - 1: it must never get as far as the read.
    std::string const folder = fs::path(write_file("in_folder.bin", "x")).parent_path().string();
    EXPECT_FALSE(misc::file_io::file_exists(folder));
    EXPECT_FALSE(misc::file_io::file_to_ubytevec(folder).has_value());
}

TEST(FileIo, SizeOfAMissingFileIsAnAssertion) {
    test::LogCapture log;
    try {
        misc::file_io::file_size("/nonexistent/zuvella/file.bin");
        // FAIL() records the failure and returns from the test, so a call that does not throw is
        // reported too.
        FAIL();
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("file_exists(ipath)"), std::string::npos);
    }
}

struct path_case_t {
    char const* name;
    char const* text;
    misc::path_parts expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(path_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class ParsePath : public ::testing::TestWithParam<path_case_t> {};

// The stem and extension pair is checked against the two separate fields, which is why the cases
// leave that last member as {}.
TEST_P(ParsePath, Splits) {
    misc::path_parts const got = misc::parse_path(GetParam().text);
    misc::path_parts const& want = GetParam().expected;
    EXPECT_EQ(got.folder, want.folder);
    EXPECT_EQ(got.filename, want.filename);
    EXPECT_EQ(got.stem, want.stem);
    EXPECT_EQ(got.first_name, want.first_name);
    EXPECT_EQ(got.extension, want.extension);
    EXPECT_EQ(got.stem_and_extension, std::make_pair(want.stem, want.extension));
}

// Folders come back with backslashes and a closing one. The stem ends at the last dot and
// first_name at the first: c.tar.gz gives c.tar, c and gz. Runs of separators shrink to one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePath,
    ::testing::Values(
        path_case_t{
            "ForwardSlashesAndTwoDots", "a/b/c.tar.gz", {"a\\b\\", "c.tar.gz", "c.tar", "c", "gz", {}}},
        path_case_t{"BareName", "name", {"", "name", "name", "name", "", {}}},
        path_case_t{
            "RunsAndEndsOfSeparators", "\\\\x\\\\y//z.png\\\\", {"x\\y\\", "z.png", "z", "z", "png", {}}},
        path_case_t{"LeadingSlashStays", "/abs/f.txt", {"\\abs\\", "f.txt", "f", "f", "txt", {}}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(VectorStream, ReadsTheVectorInPlaceAndCannotSeek) {
    std::vector<unsigned char> const bytes = {'1', '2', ' ', 'a', 'b'};
    misc::vector_stream buffer;
    buffer.set_vector(bytes);
    std::istream in(&buffer);
    int n = 0;
    std::string word;
    in >> n >> word;
    EXPECT_EQ(n, 12);
    EXPECT_EQ(word, "ab");
    // Reading the word ran into the end of the buffer and set eofbit, which alone makes tellg
    // return -1. Clearing it leaves the answer to the buffer itself.
    in.clear();
    EXPECT_EQ(in.tellg(), std::streampos(-1));
}

TEST(VectorStream, EmptyVectorIsAnAssertion) {
    test::LogCapture log;
    misc::vector_stream buffer;
    try {
        buffer.set_vector({});
        FAIL();
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("!ivec.empty()"), std::string::npos);
    }
}

TEST(TempDir, IsNotOfferedOnThisPlatform) {
    test::LogCapture log;
    try {
        misc::constants::get_temp_dir();
        FAIL();
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("false && \"shouldnt be here\""), std::string::npos);
    }
}

}  // namespace
