// The baked configuration tables: every group file of the game is in bin/assets, stored scrambled,
// and the table built from the assets holds exactly the keys and texts of the plain sources.

#include <gtest/gtest.h>

#include <string>

#include "kestel_src/assets.h"
#include "misc_src/file_io.h"
#include "misc_src/live_file.h"
#include "misc_src/scramble.h"
#include "misc_src/string_value_blob.h"
#include "support/test_support.h"

namespace {

// A failed read is recorded and gives an empty string. EXPECT is used because ASSERT cannot return
// from a function that has a result.
std::string plain_source(std::string const& vpath) {
    auto const bytes = misc::file_io::file_to_ubytevec(std::string(ZUV_CONTENT_DIR) + "/" + vpath);
    EXPECT_TRUE(bytes.has_value()) << vpath;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(LiveFileAssets, EveryGroupIsBakedScrambled) {
    for (std::string const& vpath : misc::live_file::group_vpaths()) {
        std::optional<std::string> baked = kestel::assets::load_text(vpath);
        ASSERT_TRUE(baked.has_value()) << vpath;
        std::string const plain = plain_source(vpath);
        ASSERT_FALSE(plain.empty()) << vpath;
        // This has to come before unscramble, which rewrites the baked text in place; afterwards
        // the two are expected to be equal.
        EXPECT_NE(*baked, plain) << vpath << " is stored as plain text";
        misc::scramble::unscramble(*baked);
        EXPECT_EQ(*baked, plain) << vpath;
    }
}

TEST(LiveFileAssets, TableFromAssetsHoldsTheKeysOfThePlainSources) {
    test::LogCapture log;
    std::unique_ptr<misc::live_file::live_values> const table = misc::live_file::update();
    EXPECT_TRUE(log.lines_with("Could not find path").empty()) << log.text();

    // Counts the keys over all the plain sources. Each one is looked up in the table, so equal
    // totals at the end mean that the table holds no key besides these. A key present in two
    // sources would be counted twice and break the equality.
    std::size_t keys = 0;
    for (std::string const& vpath : misc::live_file::group_vpaths()) {
        misc::ns_stringvalue::string_value_blob const blob(plain_source(vpath));
        for (auto const& [key, value] : blob.values) {
            auto const* entry = table->find_value(key);
            ASSERT_NE(entry, nullptr) << key;
            EXPECT_EQ(entry->text(), value.text) << key;
            ++keys;
        }
    }
    EXPECT_EQ(table->size(), keys);
}

TEST(LiveFileAssets, StartUpLoadBuildsTheProcessWideTable) {
    test::LogCapture log;
    misc::live_file::load_at_startup();
    EXPECT_TRUE(log.lines_with("(w)").empty()) << log.text();
    // Finding a known key shows that the startup load filled the table used by the free functions.
    // The lookup succeeds, so it must not add to the missing keys checked next.
    EXPECT_NE(misc::live_file::find_value("cam.telescope.fov_minmax"), nullptr);
    EXPECT_TRUE(misc::live_file::missing_keys().empty());
}

}  // namespace
