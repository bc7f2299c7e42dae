/*
 * Exercises whole-file storage with real files in the app's data folder: reading back what was
 * written, replacing a file, and failing without harm to the old one. The cases that write
 * successfully use different file names, because they share that folder and their files stay there
 * between runs. Cases about failure also capture the log, since silence or a warning is part of
 * the expected result.
 */
#include "kestel_src/storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Byte i is i * 31 + seed modulo 256, so seed 3 starts 3, 34, 65. Different seeds tell an old file
// from a new one.
std::vector<unsigned char> pattern(std::size_t n, unsigned seed) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 31 + seed) & 0xff);
    return bytes;
}

TEST(Storage, PrefDirIsTheAppsFolderUnderTheDataHome) {
    auto const dir = kestel::storage::get_pref_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(dir->ends_with("/brenholt/zuvella/")) << *dir;
    EXPECT_TRUE(fs::is_directory(*dir));
}

TEST(Storage, WritesAndReadsBackWholeFiles) {
    // 1024 bytes is exactly one read chunk, followed by an empty read.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1024}, std::size_t{5000}}) {
        std::string const name = "storage_test_" + std::to_string(size) + ".bin";
        std::vector<unsigned char> const bytes = pattern(size, 3);
        ASSERT_TRUE(kestel::storage::write(name, bytes)) << size;
        EXPECT_EQ(kestel::storage::read(name), bytes) << size;
    }
}

TEST(Storage, RewriteReplacesTheFileAndLeavesNoTemporary) {
    std::string const name = "storage_test_rewrite.bin";
    // The long file comes first: if the second write did not replace it, the rest of the 3000
    // bytes would show up in the read below.
    ASSERT_TRUE(kestel::storage::write(name, pattern(3000, 1)));
    ASSERT_TRUE(kestel::storage::write(name, pattern(10, 2)));
    EXPECT_EQ(kestel::storage::read(name), pattern(10, 2));
    EXPECT_FALSE(fs::exists(*kestel::storage::get_pref_dir() + name + ".tmp"));
}

TEST(Storage, FailedWriteKeepsTheOldFile) {
    std::string const name = "storage_test_keep.bin";
    ASSERT_TRUE(kestel::storage::write(name, pattern(100, 5)));
    // A folder where the temporary file would go makes the write fail before the rename.
    std::string const temp = *kestel::storage::get_pref_dir() + name + ".tmp";
    fs::create_directories(temp);
    EXPECT_FALSE(kestel::storage::write(name, pattern(50, 6)));
    // The folder has to go, or the first write of the next run would fail on it.
    fs::remove(temp);
    EXPECT_EQ(kestel::storage::read(name), pattern(100, 5));
}

TEST(Storage, MissingFileIsEmptyWithoutALogLine) {
    test::LogCapture log;
    EXPECT_FALSE(kestel::storage::read("storage_test_never_written.bin").has_value());
    EXPECT_TRUE(log.text().empty()) << log.text();
}

TEST(Storage, NamesLeavingTheFolderAreRefused) {
    test::LogCapture log;
    EXPECT_FALSE(kestel::storage::write("../escape.bin", pattern(4, 0)));
    EXPECT_FALSE(kestel::storage::write("/tmp/escape.bin", pattern(4, 0)));
    // This path goes down one folder and up two, so it ends outside although it does not begin
    // with "..".
    EXPECT_FALSE(kestel::storage::read("a/../../escape.bin").has_value());
    EXPECT_FALSE(fs::exists(*kestel::storage::get_pref_dir() + "../escape.bin"));
}

TEST(Storage, WithoutAPrefDirWriteAndReadFailWithAWarning) {
    // SDL cannot create its folder below a plain file.
    std::string const file = test::output_dir() + "/storage_test_not_a_folder";
    std::ofstream(file) << "x";
    test::ScopedDataHome const home(file + "/data");
    test::LogCapture log;
    EXPECT_FALSE(kestel::storage::get_pref_dir().has_value());
    EXPECT_FALSE(kestel::storage::write("storage_test.bin", pattern(4, 0)));
    EXPECT_FALSE(kestel::storage::read("storage_test.bin").has_value());
    // Three calls fail above, but exactly two of these warnings may appear.
    EXPECT_EQ(log.lines_with("(w) Could not find pref dir").size(), 2u) << log.text();
}

}  // namespace
