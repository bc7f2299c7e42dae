/*
 * Checks how indented "key: value" text becomes a flat map with dotted keys, and how typed values
 * are read back from it. The string_value_blob constructor fills the map with texts that are not
 * yet converted. The property_map getters then look up a key, use a stored value of the wanted
 * type if there is one, and otherwise parse the text into the caller's variable. What that
 * variable holds after a failure differs between scalars, vectors and materials, and the later
 * tests pin this down.
 */
#include "misc_src/string_value_blob.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using misc::ns_stringvalue::string_value_blob;

// Leaves out the typed half of each entry, so that a whole blob can be compared with a plain map
// of strings.
std::map<std::string, std::string> texts_of(string_value_blob const& blob) {
    std::map<std::string, std::string> out;
    for (auto const& [key, value] : blob.values)
        out[key] = value.text;
    return out;
}

TEST(StringValueBlob, NestedSectionsGiveDottedKeys) {
    string_value_blob const blob(
        "cam:\n"
        "  telescope:\n"
        "    fov_minmax: 20 60   # degrees\n"
        "jukebox:\n"
        "  button_sz: 0.1\n");
    std::map<std::string, std::string> const expected = {
        {"cam.telescope.fov_minmax", "20 60"},
        {"jukebox.button_sz", "0.1"},
    };
    EXPECT_EQ(texts_of(blob), expected);
    // A null result must end the test here, because the next check dereferences it.
    ASSERT_NE(blob.find("jukebox.button_sz"), nullptr);
    // Parsing the blob converts nothing: even a text that looks like a number stays unparsed.
    EXPECT_TRUE(
        std::holds_alternative<string_value_blob::UnparsedType>(blob.find("jukebox.button_sz")->typed));
}

struct blob_case_t {
    char const* name;
    char const* text;
    std::map<std::string, std::string> expected;
};

void PrintTo(blob_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class StringValueBlobGrammar : public ::testing::TestWithParam<blob_case_t> {};

TEST_P(StringValueBlobGrammar, Parses) {
    EXPECT_EQ(texts_of(string_value_blob(GetParam().text)), GetParam().expected);
}

// A line's indentation limits how many open sections go into its key. Three blanks round down to
// level one, and a line indented deeper than the open sections simply uses those there are, so "
// b" after "a: 1" is just "b". Only the tag itself is cut from "1 !!int 2", which is why two
// blanks remain in "1  2".
INSTANTIATE_TEST_SUITE_P(
    Cases, StringValueBlobGrammar,
    ::testing::Values(
        blob_case_t{"OnlyCommentsAndBlankLines", "# a\n\n   \n  # b: 1\n\t\n", {}},
        blob_case_t{"CommentCutWithItsBlanks", "a: 1 2   # note\n", {{"a", "1 2"}}},
        blob_case_t{"HashInsideValueCutsIt", "a: red#green\n", {{"a", "red"}}},
        blob_case_t{"RepeatedKeyKeepsTheLast", "a: 1\nb: 2\na: 3\n", {{"a", "3"}, {"b", "2"}}},
        blob_case_t{"OneTabIsOneLevel", "s:\n\tk: 1\n", {{"s.k", "1"}}},
        blob_case_t{"ThreeBlanksAreLevelOne", "s:\n   k: 1\n", {{"s.k", "1"}}},
        blob_case_t{"LessIndentedLineClosesTheSection", "a:\n  b: 1\nc: 2\n", {{"a.b", "1"}, {"c", "2"}}},
        blob_case_t{"DeeperLineTakesTheCurrentStack", "a: 1\n    b: 2\n", {{"a", "1"}, {"b", "2"}}},
        blob_case_t{"ValueKeepsLaterColons", "url: http://x:80\n", {{"url", "http://x:80"}}},
        blob_case_t{"TypeTagsAreDropped", "a: !!float 1.5\nb: 1 !!int 2\n", {{"a", "1.5"}, {"b", "1  2"}}},
        blob_case_t{"KeyIsTrimmed", "  s:\n  k  :  v  \n", {{"s.k", "v"}}},
        blob_case_t{"CrLfLineEnds", "a:\r\n  b: 1\r\n", {{"a.b", "1"}}},
        blob_case_t{"LineWithoutColonIsItsOwnValue", "word\n", {{"word", "word"}}}),
    [](auto const& info) { return std::string(info.param.name); });

// "winter.fog" loses its prefix and becomes "fog". The key "winter." would leave an empty name and
// is dropped, and "summer.fog" does not match.
TEST(StringValueBlob, ExtractPrefixedRekeysAndSkipsEmptyRest) {
    string_value_blob const blob("winter:\n  fog: 1 2 3\nwinter.: 4\nsummer:\n  fog: 5\n");
    string_value_blob const winter = misc::ns_stringvalue::extract_prefixed(blob, "winter");
    EXPECT_EQ(texts_of(winter), (std::map<std::string, std::string>{{"fog", "1 2 3"}}));
}

TEST(PropertyMap, UnparsableTextLeavesScalarsAndZeroesVectors) {
    string_value_blob const blob("bad: abc\nsnow: 1 x\n");
    float f = 7.0f;
    misc::property_map::get_float(blob, "bad", f);
    EXPECT_EQ(f, 7.0f);

    math::Vec3<float> v{1, 2, 3};
    // A vector is parsed over zeros rather than over the caller's values, so a bad text still
    // overwrites 1, 2, 3.
    misc::property_map::get_vec3(blob, "bad", v);
    EXPECT_EQ(v, (math::Vec3<float>{0, 0, 0}));

    misc::SnowyMaterial m{3.0f, 0.5f};
    // The 1 is readable but the x is not, and the material is kept whole: it does not become {1,
    // 0.5}.
    misc::property_map::get_snowy_material(blob, "snow", m);
    EXPECT_EQ(m, (misc::SnowyMaterial{3.0f, 0.5f}));
}

TEST(PropertyMap, ReadsPresentKeysAndIgnoresAbsentOnes) {
    string_value_blob const blob("global:\n  snow_tree_leaves_: 4 0.5\n  scale_: 1.25\n  color_: 1 0.5\n");
    misc::SnowyMaterial m;
    misc::property_map::get_snowy_material(blob, "global.snow_tree_leaves_", m);
    EXPECT_EQ(m, (misc::SnowyMaterial{4.0f, 0.5f}));

    float f = 0.0f;
    misc::property_map::get_float(blob, "global.scale_", f);
    EXPECT_EQ(f, 1.25f);

    // Seeded with zeros: missing trailing components are 0, whatever `out` held.
    math::Vec4<float> c{9, 9, 9, 9};
    misc::property_map::get_vec4(blob, "global.color_", c);
    EXPECT_EQ(c, (math::Vec4<float>{1, 0.5f, 0, 0}));

    math::Vec2<float> absent{3, 4};
    // An absent key returns before the zero seeding, so 3 and 4 survive.
    misc::property_map::get_vec2(blob, "global.missing", absent);
    EXPECT_EQ(absent, (math::Vec2<float>{3, 4}));
}

TEST(PropertyMap, StoredTypedValueWinsOverText) {
    string_value_blob blob("k: 1\n");
    // The stored 2.5 differs from the text "1", so each result shows which of the two was read.
    blob.values["k"].typed = 2.5f;
    float f = 0.0f;
    misc::property_map::get_float(blob, "k", f);
    EXPECT_EQ(f, 2.5f);
    // Another type parses the text.
    math::Vec2<float> v;
    misc::property_map::get_vec2(blob, "k", v);
    EXPECT_EQ(v, (math::Vec2<float>{1, 0}));
}

struct vec_case_t {
    char const* name;
    char const* text;
    math::Vec4<float> expected;
};

void PrintTo(vec_case_t const& c, std::ostream* os) {
    *os << c.name;
}

class VectorParser : public ::testing::TestWithParam<vec_case_t> {};

// The start values 10 to 40 tell an untouched component from a zeroed one. With "1 x 3" the 1 is
// read, the x zeroes the second component and parsing stops, so the 3 is not used and 30 and 40
// remain. Running out of text zeroes nothing, and numbers after the fourth are ignored.
TEST_P(VectorParser, KeepsStartValuesAfterTheEndAndZeroesTheFirstBadComponent) {
    EXPECT_EQ(misc::parse_vec4(GetParam().text, {10, 20, 30, 40}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VectorParser,
                         ::testing::Values(vec_case_t{"TwoOfFour", "1 2", {1, 2, 30, 40}},
                                           vec_case_t{"LetterInTheMiddle", "1 x 3", {1, 0, 30, 40}},
                                           vec_case_t{"Empty", "", {10, 20, 30, 40}},
                                           vec_case_t{"NoNumber", "abc", {0, 20, 30, 40}},
                                           vec_case_t{
                                               "TabsExponentAndExtra", "-1.5e1\t2 3 4 5", {-15, 2, 3, 4}}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(ParseFloatOpt, NeedsANumberAtTheStart) {
    EXPECT_EQ(misc::parse_float_opt("2.5"), 2.5f);
    // Leading blanks are skipped and the text after the number is ignored.
    EXPECT_EQ(misc::parse_float_opt("  5abc"), 5.0f);
    // This tests whether the optional is empty, so a parsed 0 would not pass as a failure.
    EXPECT_FALSE(misc::parse_float_opt(""));
    EXPECT_FALSE(misc::parse_float_opt("abc"));
    // Out of range is a failure, never an infinity.
    EXPECT_FALSE(misc::parse_float_opt("1e999"));
}

}  // namespace
