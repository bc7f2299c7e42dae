/*
 * Tests how a name becomes a scene header and how the list of available scenes is put together. A
 * header holds a lower-case name with underscores, a display name and a hash of the two that
 * serves as its identity. BuildSceneList starts from built-in names, adds those of a text file and
 * asks a callback which scenes are missing; the last test compares the list from the real assets
 * with the content folder's.
 */
#include "game_src/scene/scene_header.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "util_src/exception.h"

namespace {

TEST(SceneHeader, NamesAreNormalisedBothWays) {
    struct case_t {
        char const* name;
        char const* first;
        char const* display;
    };
    // The first letter is raised by its place in the untrimmed name: "passo_grolla" gets a
    // capital, but where a tab comes before "ben ailig" the b stays small. Capitals already there
    // survive in the display name.
    case_t const cases[] = {
        {"passo_grolla", "passo_grolla", "Passo Grolla"},
        {" Mount Fairview ", "mount_fairview", "Mount Fairview"},
        {"agpat_island", "agpat_island", "Agpat Island"},
        {"ROTKAMM", "rotkamm", "ROTKAMM"},
        {"\tben ailig\n", "ben_ailig", "ben Ailig"},  // only a blank before a letter raises it
        {"Saint Luvette", "saint_luvette", "Saint Luvette"},
        {"  ", "", ""},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        game::SceneHeader const h(c.name);
        EXPECT_TRUE(h.valid_);
        EXPECT_EQ(h.firstname_, c.first);
        EXPECT_EQ(h.displayname_, c.display);
        // Widening char by char equals the UTF-32 text only for ASCII, which holds for the names
        // above.
        EXPECT_EQ(h.displayname_u32_, std::u32string(h.displayname_.begin(), h.displayname_.end()));
    }
    EXPECT_FALSE(game::SceneHeader().valid_);
}

TEST(SceneHeader, HashIsItsIdentity) {
    // Blanks versus '_', surrounding white space and first letters make no difference ...
    EXPECT_EQ(game::SceneHeader("mount_fairview"), game::SceneHeader(" Mount Fairview "));
    EXPECT_EQ(game::SceneHeader("mount_fairview").hash_, game::SceneHeader("Mount_fairview").hash_);
    // ... any other case difference changes the display name and so the header.
    EXPECT_NE(game::SceneHeader("rotkamm"), game::SceneHeader("ROTKAMM"));
    EXPECT_NE(game::SceneHeader("waldtal"), game::SceneHeader("hirschalm"));

    std::uint64_t const h1 = std::hash<std::string>{}("waldtal");
    std::uint64_t const h2 = std::hash<std::string>{}("Waldtal");
    // The expected value is computed rather than written down, since std::hash differs between
    // standard libraries. h1 comes from the lower-case name, h2 from the display name.
    EXPECT_EQ(game::SceneHeader("waldtal").hash_, h1 ^ (h2 + 0x9e3779b9ull + (h1 << 6) + (h1 >> 2)));

    // Maps keyed by scene order by the hash.
    std::map<game::SceneHeader, int> by_scene{{game::SceneHeader("waldtal"), 1},
                                              {game::SceneHeader("elnakka"), 2}};
    // Which scene comes first depends on the hash values, not the alphabet, so the smaller one is
    // worked out here too.
    EXPECT_EQ(by_scene.begin()->first.hash_,
              std::min(game::SceneHeader("waldtal").hash_, game::SceneHeader("elnakka").hash_));
}

TEST(SceneHeader, SceneNamesThatLeaveTheirFolderAreRefused) {
    struct case_t {
        char const* name;
        bool safe;
    };
    // A ".." is refused even inside "x..y", where it could not climb a folder, while a single dot
    // passes.
    case_t const cases[] = {{"firnhorn", true}, {"saint_luvette", true}, {"a.b", true},
                            {"", false},        {"../etc", false},       {"a/b", false},
                            {"..", false},      {"a\\b", false},         {"x..y", false}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game::IsSceneNameSafe(c.name), c.safe);
    }
}

std::vector<std::string> firstnames(std::vector<game::SceneHeader> const& list) {
    std::vector<std::string> out;
    for (game::SceneHeader const& h : list)
        out.push_back(h.firstname_);
    return out;
}

TEST(SceneList, BuiltInsFirstThenTheFileWithoutDuplicatesOrMissingScenes) {
    // Built-in names are filtered as well: the three that open each result are in this set, but
    // keep the function's own order, not the set's. firnhorn and zeta come only from the file.
    std::set<std::string> const present{"waldtal", "rotkamm", "firnhorn", "zeta", "agpat_island"};
    auto missing = [&](std::string const& name) { return present.count(name) == 0; };
    struct case_t {
        char const* what;
        char const* file;
        std::vector<std::string> want;
    };
    case_t const cases[] = {
        {"empty file", "", {"waldtal", "rotkamm", "agpat_island"}},
        {"only empty lines", "\n\r\n\n", {"waldtal", "rotkamm", "agpat_island"}},
        {"file order kept", "zeta\nfirnhorn\n", {"waldtal", "rotkamm", "agpat_island", "zeta", "firnhorn"}},
        {"CR and LF split", "firnhorn\r\nzeta", {"waldtal", "rotkamm", "agpat_island", "firnhorn", "zeta"}},
        {"lower-cased, first kept",
         "FIRNHORN\nWaldtal\nfirnhorn\nzeta",
         {"waldtal", "rotkamm", "agpat_island", "firnhorn", "zeta"}},
        {"missing dropped", "nowhere\nzeta", {"waldtal", "rotkamm", "agpat_island", "zeta"}},
        {"unsafe dropped", "../zeta\nzeta/..\nzeta", {"waldtal", "rotkamm", "agpat_island", "zeta"}},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstnames(game::BuildSceneList(std::string(c.file), missing)), c.want);
    }
}

TEST(SceneList, TheNamesFileIsRequired) {
    // nullopt stands for no file, unlike the empty text above, which still gives the built-ins.
    // The callback reports nothing missing, so missing scenes cannot cause the throw.
    EXPECT_THROW(game::BuildSceneList(std::nullopt, [](std::string const&) { return false; }),
                 util::exception);
}

// The demo mountains the content names, in its order ('#' lines are comments).
std::vector<std::string> content_scene_names() {
    std::ifstream in(std::string(ZUV_CONTENT_DIR) + "/mountains/scene_names.txt");
    std::vector<std::string> names;
    // A file that cannot be opened yields no lines and so an empty list, which the test below
    // rejects first.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    }
    return names;
}

TEST(SceneList, TheAssetsHoldTheDemoMountainsInTheirOrderAtQualityThree) {
    // The built-in mountains are not part of this build's assets; the baked list is the content's.
    std::vector<std::string> const demo = content_scene_names();
    ASSERT_FALSE(demo.empty());
    EXPECT_EQ(demo.front(), "firnhorn");
    // Equality also means that no built-in name got through, since those would stand first.
    EXPECT_EQ(firstnames(game::FindAllSceneHeaders()), demo);
    for (std::string const& name : demo) {
        EXPECT_FALSE(game::IsSceneMissing("gq3", name)) << name;
        EXPECT_FALSE(game::IsSceneMissing("gq1", name)) << name;
    }
    EXPECT_TRUE(game::IsSceneMissing("gq5", "firnhorn"));
    EXPECT_TRUE(game::IsSceneMissing("gq3", "hirschalm"));
}

}  // namespace
