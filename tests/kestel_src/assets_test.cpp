/*
 * Tests asset lookup at two levels: the detail functions on a small hand-written list, then the
 * public functions on the asset folder baked beside the program. Parsing cuts each line after its
 * assets marker, sorts the entries and keeps lower-case copies for matching. A malformed list
 * throws, while a name that is not found gives an empty result.
 */
#include "kestel_src/assets.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kestel_src/detail/asset_list.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using kestel::assets::asset_entry_t;
namespace detail = kestel::assets::detail;

// The list file as the build writes it (absolute paths of the build machine are allowed too).
std::vector<asset_entry_t> const& sample_list() {
    // Parsed once, on the first call, and shared by the tests through a reference. The literals
    // join into one text that mixes \n and \r\n line ends.
    static std::vector<asset_entry_t> const list = detail::parse_asset_list(
        "/assets/textures/Tree_rgba.png\n"
        "/build/bin/assets/models/big_tree.obj\r\n"
        "C:\\game\\Assets\\models\\tree.obj\n"
        "/assets/fonts/lobster.fnt\n"
        "/assets/fonts/extra/lobster.fnt\n"
        "/assets/scenes/alps/alps.scene.json\n"
        "/assets/scenes/dolomites/alps.scene.json\n"
        "/assets/scenes/balps/x.json\n"
        "/assets/readme.txt\n"
        "/assets/b/lod/rock.obj\n"
        "/assets/a/lod/rock.obj\n");
    return list;
}

TEST(AssetList, ParsesSortsAndNormalises) {
    std::vector<asset_entry_t> const& list = sample_list();
    // Eleven lines give eleven entries. Sorted, the two rock.obj files come first, then two fonts,
    // then models/big_tree.obj and models/tree.obj at index 4 and 5.
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0].vpath, "a/lod/rock.obj");
    EXPECT_EQ(list.back().vpath, "textures/Tree_rgba.png");
    EXPECT_EQ(list.back().path_normalized, "textures/tree_rgba.png");
    EXPECT_EQ(list.back().file, "Tree_rgba.png");
    EXPECT_EQ(list.back().file_normalized, "tree_rgba.png");
    // Backslashes and the capitalised marker.
    EXPECT_EQ(list[5].vpath, "models/tree.obj");
}

TEST(AssetList, LineWithoutAMarkerIsAnAssertion) {
    test::LogCapture log;
    // An empty line between two good ones is rejected as well, and so is an entirely empty text.
    EXPECT_THROW(detail::parse_asset_list("/assets/a.txt\n\n/assets/b.txt\n"), util::exception);
    EXPECT_THROW(detail::parse_asset_list("a.txt\n"), util::exception);
    EXPECT_THROW(detail::parse_asset_list(""), util::exception);
}

// One lookup in the sample list; an expected value of std::nullopt means that nothing may be
// found.
struct find_case_t {
    char const* name;
    char const* query;
    std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(find_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class FindVpath : public ::testing::TestWithParam<find_case_t> {};

TEST_P(FindVpath, Resolves) {
    EXPECT_EQ(detail::find_vpath_in(sample_list(), GetParam().query), GetParam().expected);
}

// A bare file name must equal the whole name, so "tree.obj" skips big_tree.obj although that sorts
// earlier. A partial path must start at a folder boundary: "lps/x.json" does not match
// scenes/balps/x.json. Ties resolve differently: a file name takes the first entry in sorted
// order, a partial path the last, so "lod/rock.obj" gives the one under b. The lambda turns each
// name into a test name, so names must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindVpath,
    ::testing::Values(find_case_t{"ExactFileNameTakesTheFirstInSortedOrder", "lobster.fnt",
                                  "fonts/extra/lobster.fnt"},
                      find_case_t{"FileNameIgnoringCase", "TREE_RGBA.PNG", "textures/Tree_rgba.png"},
                      find_case_t{"WholeVpath", "fonts/lobster.fnt", "fonts/lobster.fnt"},
                      find_case_t{"WholeVpathWithBackslashes", "Fonts\\Lobster.fnt", "fonts/lobster.fnt"},
                      find_case_t{"PartialPath", "alps/alps.scene.json", "scenes/alps/alps.scene.json"},
                      find_case_t{"PartialPathTakesTheLastSuffixMatch", "lod/rock.obj", "b/lod/rock.obj"},
                      find_case_t{"PartialPathIgnoringCase", "EXTRA/lobster.FNT", "fonts/extra/lobster.fnt"},
                      find_case_t{"EmptyNameFindsNothing", "", std::nullopt},
                      find_case_t{"NoArbitrarySubstring", "ee.obj", std::nullopt},
                      find_case_t{"FileNameIsNotASubstringOfALongerName", "tree.obj", "models/tree.obj"},
                      find_case_t{"SuffixOnlyAtAFolderBoundary", "lps/x.json", std::nullopt},
                      find_case_t{"FolderAloneIsNoFile", "scenes", std::nullopt},
                      find_case_t{"Unknown", "snow.png", std::nullopt}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(AssetList, VpathsContainingAllFilters) {
    // An empty filter matches every path.
    EXPECT_EQ(detail::vpaths_containing_in(sample_list(), {"", ""}).size(), sample_list().size());
    // Filters ignore case and must all match; the result keeps the sorted order of the list.
    EXPECT_EQ(detail::vpaths_containing_in(sample_list(), {"FONTS/", ".fnt", ""}),
              (std::vector<std::string>{"fonts/extra/lobster.fnt", "fonts/lobster.fnt"}));
    // Each filter matches some paths, but no path contains both.
    EXPECT_TRUE(detail::vpaths_containing_in(sample_list(), {"fonts", "json"}).empty());
}

TEST(AssetRead, ShortReadIsAFailureNotZeroFill) {
    std::istringstream in(std::string(10, 'z'));
    test::LogCapture log;
    // The stream holds 10 of the 20 bytes asked for, so the result is empty and one line is
    // logged, rather than a buffer padded with zeros.
    EXPECT_FALSE(kestel::assets::read_exact(in, 20, "short.bin").has_value());
    EXPECT_EQ(log.lines_with("Short read").size(), 1u) << log.text();

    std::istringstream full(std::string(20, 'z'));
    auto const bytes = kestel::assets::read_exact(full, 20, "full.bin");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 20u);
}

// The baked asset folder beside this test program (bin/assets).

TEST(Assets, BakedListResolvesBakedFiles) {
    std::vector<asset_entry_t> const& list = kestel::assets::portable_get_all_vpaths_in_assets();
    ASSERT_FALSE(list.empty());
    // Comparing addresses shows that both calls return the same list object.
    EXPECT_EQ(&list, &kestel::assets::portable_get_all_vpaths_in_assets());  // built once
    EXPECT_EQ(kestel::assets::find_vpath("camera.yaml"), "config/camera.yaml");
    EXPECT_TRUE(kestel::assets::can_find_vpath("CONFIG/Camera.yaml"));
    // The end of a file name is not enough, even though "camera.yaml" ends with this text.
    EXPECT_FALSE(kestel::assets::can_find_vpath("amera.yaml"));
    // This number follows the contents of the baked folder: adding or removing a yaml file under
    // config/ means changing it here.
    EXPECT_EQ(kestel::assets::get_vpaths_containing({"config/", ".yaml"}).size(), 27u);
    for (asset_entry_t const& e : list)
        EXPECT_TRUE(kestel::assets::is_vpath_in_assets(e.vpath)) << e.vpath;
}

TEST(Assets, LoadsWholeFilesByVpathOrName) {
    auto const text = kestel::assets::load_text("gen_kestel_assets_filelist.txt");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("/assets/config/camera.yaml\n"), std::string::npos);
    auto const raw = kestel::assets::load_raw_found("gen_kestel_assets_filelist.txt");
    ASSERT_TRUE(raw.has_value());
    // The text and raw loaders must return the same bytes, so neither may convert line ends.
    EXPECT_EQ(std::string(raw->begin(), raw->end()), *text);
    // Only the end is compared, because the part before it depends on where the program lies.
    EXPECT_TRUE(kestel::assets::asset_path("config/camera.yaml").ends_with("/assets/config/camera.yaml"));
}

TEST(Assets, MissingEmptyOrFolderVpathsAreNotAssets) {
    test::LogCapture log;
    EXPECT_FALSE(kestel::assets::is_vpath_in_assets(""));
    EXPECT_FALSE(kestel::assets::is_vpath_in_assets("config"));
    EXPECT_FALSE(kestel::assets::load_raw("config").has_value());
    EXPECT_FALSE(kestel::assets::load_raw("config/no_such.yaml").has_value());
    EXPECT_FALSE(kestel::assets::load_text("").has_value());
    EXPECT_FALSE(kestel::assets::load_text_found("no_such.yaml").has_value());
    // Asking for something absent is an ordinary answer: unlike a short read, none of the calls
    // above may log anything.
    EXPECT_TRUE(log.text().empty()) << log.text();
}

}  // namespace
