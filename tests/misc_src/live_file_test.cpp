/*
 * Builds configuration tables from group files held in memory and checks what their lookups
 * return. GroupFiles scrambles each plain text and hands it to build_table through two callbacks,
 * so the build has to unscramble and parse it as it would a baked file. The typed getters then
 * convert an entry's text and keep the result, while absent keys give the caller's default and are
 * noted in the table. Bad input found during the build throws util::exception, except that a
 * missing group file is only logged as a warning.
 */
#include "misc_src/live_file.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "misc_src/detail/live_file_build.h"
#include "misc_src/scramble.h"
#include "support/test_support.h"
#include "util_src/exception.h"

namespace {

using misc::live_file::live_values;

// Group files held in memory, stored scrambled as the baking tool stores them.
class GroupFiles {
public:
    // Takes the text by value because scramble changes it in place. Adding the same path again
    // replaces the earlier text.
    void add(std::string const& vpath, std::string plain) {
        misc::scramble::scramble(plain);
        files_[vpath] = std::move(plain);
    }
    // The map keeps its paths sorted, so files are built in alphabetical order and not in the
    // order they were added.
    std::vector<std::string> vpaths() const {
        std::vector<std::string> out;
        for (auto const& [vpath, _] : files_)
            out.push_back(vpath);
        return out;
    }
    // The list may name paths that were not added, which is how a missing file is simulated. Both
    // callbacks reach files_ through this, and table_of destroys its GroupFiles on return, so a
    // table must not go back to its source once it is built.
    std::unique_ptr<live_values> build(std::vector<std::string> const& vpaths) const {
        misc::live_file::detail::group_source_t const source{
            .exists = [this](std::string const& vpath) { return files_.contains(vpath); },
            .load_text =
                [this](std::string const& vpath) {
                    auto const it = files_.find(vpath);
                    return it == files_.end() ? std::nullopt : std::optional<std::string>(it->second);
                },
        };
        return misc::live_file::detail::build_table(vpaths, source);
    }
    std::unique_ptr<live_values> build() const { return build(vpaths()); }

private:
    std::map<std::string, std::string> files_;
};

std::unique_ptr<live_values> table_of(std::string const& plain) {
    GroupFiles files;
    files.add("config/camera.yaml", plain);
    return files.build();
}

// Nested section names are joined with dots to form the key. The slots entry is read both as int
// and as u64, so one entry can serve several types.
TEST(LiveValues, UsageReadsTypedValuesByDottedKey) {
    auto const table = table_of(
        "cam:\n"
        "  telescope:\n"
        "    fov_minmax: 20 60\n"
        "    label: Telescope view\n"
        "    enabled: true\n"
        "    slots: 12\n");
    EXPECT_EQ(table->get_vec2("cam.telescope.fov_minmax", {1, 2}), (math::Vec2<float>{20, 60}));
    EXPECT_EQ(table->get_string("cam.telescope.label", "none"), "Telescope view");
    EXPECT_TRUE(table->get_bool("cam.telescope.enabled", false));
    EXPECT_EQ(table->get_int("cam.telescope.slots", 0), 12);
    EXPECT_EQ(table->get_u64("cam.telescope.slots", 0), 12u);
}

// With the text "20 60" and the default {1, 2, 3}, x and y come from the text and z stays 3. The
// three reads use one key with different types, so a cached Vec2 must not stand in for the wider
// vectors.
TEST(LiveValues, ShortVectorTextKeepsTheDefaultsTrailingComponents) {
    auto const table = table_of("k: 20 60\n");
    EXPECT_EQ(table->get_vec2("k", {1, 2}), (math::Vec2<float>{20, 60}));
    EXPECT_EQ(table->get_vec3("k", {1, 2, 3}), (math::Vec3<float>{20, 60, 3}));
    EXPECT_EQ(table->get_vec4("k", {1, 2, 3, 4}), (math::Vec4<float>{20, 60, 3, 4}));
}

TEST(LiveValues, EmptyTextGivesTheDefaultAndCachesIt) {
    // The group-file grammar never stores an empty text (an empty value opens a section), so the entry
    // is made directly.
    live_values table;
    table.insert("section.empty", "");
    EXPECT_EQ(table.get_float("section.empty", 5.0f), 5.0f);
    // Cached: a later call site with another default gets the first answer.
    EXPECT_EQ(table.get_float("section.empty", 7.0f), 5.0f);
    EXPECT_EQ(table.get_string("section.empty", "dflt"), "dflt");
    // A key that is present with an empty text does not count as missing, even though its reads
    // gave defaults.
    EXPECT_TRUE(table.missing_keys().empty());
}

struct convert_case_t {
    char const* name;
    char const* text;
    bool as_bool;
    std::int32_t as_int;  // default 99
    float as_float;       // default 99
};

void PrintTo(convert_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class LiveValuesConversion : public ::testing::TestWithParam<convert_case_t> {};

TEST_P(LiveValuesConversion, FallsBackToTheDefaultWhenTheTextDoesNotConvert) {
    auto const table = table_of(std::string("k: ") + GetParam().text + "\n");
    // The default is true, yet "True", "1" and "nan" are expected to give false: for a bool, a
    // text other than the exact word "true" means false and does not bring the default back.
    EXPECT_EQ(table->get_bool("k", true), GetParam().as_bool);
    EXPECT_EQ(table->get_int("k", 99), GetParam().as_int);
    EXPECT_EQ(table->get_float("k", 99.0f), GetParam().as_float);
}

// "2.75" is cut to 2 as an int. 99999999999 is beyond the 32-bit maximum of 2147483647, so the int
// read gives its default 99 while the float read still takes the number. "nan" gives the default
// for both.
INSTANTIATE_TEST_SUITE_P(Cases, LiveValuesConversion,
                         ::testing::Values(convert_case_t{"LowerTrue", "true", true, 99, 99.0f},
                                           convert_case_t{"CapitalTrue", "True", false, 99, 99.0f},
                                           convert_case_t{"DigitOne", "1", false, 1, 1.0f},
                                           convert_case_t{"Decimal", "2.75", false, 2, 2.75f},
                                           convert_case_t{"NotANumber", "nan", false, 99, 99.0f},
                                           convert_case_t{"IntOverflow", "99999999999", false, 99,
                                                          99999999999.0f}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(LiveValues, AbsentKeysGiveTheDefaultAndAreRecordedOnce) {
    auto const table = table_of("present: 1\n");
    EXPECT_EQ(table->get_float("zeta.absent", 3.0f), 3.0f);
    EXPECT_EQ(table->get_vec2("alpha.absent", {1, 2}), (math::Vec2<float>{1, 2}));
    EXPECT_EQ(table->get_string("zeta.absent", "x"), "x");
    EXPECT_EQ(table->get_float("present", 0.0f), 1.0f);
    // Longer than the 63 characters a stored key may have. The lookup still returns its default
    // and records the whole key, whereas a build given such a key throws.
    std::string const too_long(100, 'k');
    EXPECT_EQ(table->get_int(too_long, 4), 4);
    // zeta.absent was asked for twice, as float and as string, but is listed once. The list is
    // sorted and not in order of use, so the run of k falls between alpha and zeta.
    EXPECT_EQ(table->missing_keys(), (std::vector<std::string>{"alpha.absent", too_long, "zeta.absent"}));
}

TEST(LiveValues, KeyDefinedInTwoGroupFilesStopsTheBuildNamingIt) {
    // Both files flatten to the key cam.fov. The build stops instead of letting the later file
    // win, and the strings searched for below must match its message letter for letter.
    GroupFiles files;
    files.add("config/camera.yaml", "cam:\n  fov: 60\n");
    files.add("config/player.yaml", "cam:\n  fov: 70\n");
    test::LogCapture log;
    try {
        files.build();
        FAIL() << "expected the duplicate key to stop the build";
    } catch (util::exception const& e) {
        std::string const what = e.what();
        EXPECT_NE(what.find("0 == new_map.count(key)"), std::string::npos) << what;
        EXPECT_NE(what.find("dupicate key in config files"), std::string::npos) << what;
        EXPECT_NE(what.find("cam.fov"), std::string::npos) << what;
    }
}

TEST(LiveValues, MissingGroupFileIsAWarningAndTheOthersLoad) {
    GroupFiles files;
    files.add("config/camera.yaml", "cam:\n  fov: 60\n");
    test::LogCapture log;
    // config/arrows.yaml was not added, so exists answers false for it. The build logs one warning
    // and carries on to the camera file.
    auto const table = files.build({"config/arrows.yaml", "config/camera.yaml"});
    auto const warnings = log.lines_with("Could not find path");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("(w)"), std::string::npos);
    EXPECT_NE(warnings[0].find("config/arrows.yaml"), std::string::npos);
    EXPECT_EQ(table->get_float("cam.fov", 0.0f), 60.0f);
}

TEST(LiveValues, UnreadableGroupFileIsAnAssertion) {
    // Here the file is said to exist but its load gives nothing. Unlike a path that does not
    // exist, this throws.
    misc::live_file::detail::group_source_t const source{
        .exists = [](std::string const&) { return true; },
        .load_text = [](std::string const&) { return std::optional<std::string>(); },
    };
    std::vector<std::string> const vpaths = {"config/audio.yaml"};
    test::LogCapture log;
    EXPECT_THROW(misc::live_file::detail::build_table(vpaths, source), util::exception);
}

TEST(LiveValues, KeyLongerThanTheKeyBufferIsRejectedAtBuild) {
    test::LogCapture log;
    EXPECT_THROW(table_of(std::string(64, 'k') + ": 1\n"), util::exception);
    // 63 characters still fit.
    EXPECT_EQ(table_of(std::string(63, 'k') + ": 1\n")->get_int(std::string(63, 'k'), 0), 1);
}

TEST(LiveValues, ConcurrentFirstConversionsAgree) {
    auto const table = table_of("k: 1 2 3 4\n");
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector does not reallocate and each thread writes
    // only its own element. The results are read after the joins. The table is new, so the threads
    // compete to make the first conversion of k.
    std::vector<math::Vec4<float>> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = table->get_vec4("k", {}); });
    for (auto& t : threads)
        t.join();
    for (auto const& v : seen)
        EXPECT_EQ(v, (math::Vec4<float>{1, 2, 3, 4}));
}

TEST(LiveValues, GroupListHasTheTwentySevenFilesInLoadingOrder) {
    std::vector<std::string> const vpaths = misc::live_file::group_vpaths();
    // Stops the test on a wrong count, since indexing element 19 of a shorter list would be
    // undefined.
    ASSERT_EQ(vpaths.size(), 27u);
    EXPECT_EQ(vpaths.front(), "config/arrows.yaml");
    EXPECT_EQ(vpaths[19], "config/posture.yaml");
    EXPECT_EQ(vpaths.back(), "config/weapon.yaml");
}

}  // namespace
