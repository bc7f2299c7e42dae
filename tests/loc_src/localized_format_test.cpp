// Translated texts with their placeholders filled in.

#include "loc_src/localized_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "loc_src/localizator.h"

namespace {

// Each test starts in language 0 with three entries whose translations differ from the English
// text at a single index, 6 or 8. Choosing the language therefore decides which template is
// filled.
class LocalizedFormat : public ::testing::Test {
protected:
    void SetUp() override {
        ns_loc::dictionary_t d;
        ns_loc::entry_texts_t jump;
        jump.fill(U"Longest jump on {}: {}m");
        jump[6] = U"Weitester Sprung auf {}: {} m";
        d.emplace("Longest jump on {}: {}m", jump);
        ns_loc::entry_texts_t unlocked;
        unlocked.fill(U"New mountain unlocked: {}");
        unlocked[8] = U"新しい山が解放されました：{}";
        d.emplace("New mountain unlocked: {}", unlocked);
        // A damaged dictionary: fmt would pad this German text to a billion characters.
        ns_loc::entry_texts_t padded;
        padded.fill(U"Near {}");
        padded[6] = U"Nahe {:>999999999}";
        d.emplace("Near {}", padded);
        loc_.dict_holder_.install(std::move(d));
    }

    ns_loc::Localizator loc_;
};

TEST_F(LocalizedFormat, FillsTheTranslatedTemplateInTheCurrentLanguage) {
    loc_.set_language_id("ja");
    EXPECT_EQ(ns_loc::format_u32_with_string(loc_, "New mountain unlocked: {}", U"Alp").view(),
              U"新しい山が解放されました：Alp");

    loc_.set_language_id("de");
    ns_loc::fixed_text_t const two =
        ns_loc::format_u32_with_two(loc_, "Longest jump on {}: {}m", U"Alp", U"42");
    EXPECT_EQ(two.view(), U"Weitester Sprung auf Alp: 42 m");
    // A zero unit follows the counted text, so units needs room for one more than count.
    EXPECT_EQ(two.units[two.count], U'\0');
}

// The first two forms return the bounded text and are compared through view(); the argument is
// short enough that nothing is cut.
TEST_F(LocalizedFormat, EveryOneArgumentFormGivesTheSameText) {
    loc_.set_language_id("ja");
    std::u32string const arg = U"Tödi";
    std::u32string const expected = U"新しい山が解放されました：Tödi";
    char const* key = "New mountain unlocked: {}";
    EXPECT_EQ(ns_loc::format_u32_with_string(loc_, key, arg).view(), expected);
    EXPECT_EQ(ns_loc::format_u32_with_u32_2(loc_, key, arg).view(), expected);
    EXPECT_EQ(ns_loc::format_u32_with_string2(loc_, key, arg), expected);
    EXPECT_EQ(ns_loc::format_u32_with_u32(loc_, key, arg), expected);
}

// The key is not in the fixture's dictionary, so the lookup returns the key, and its {} is then
// filled like that of a translation.
TEST_F(LocalizedFormat, AMissingKeyIsItsOwnTemplate) {
    loc_.set_language_id("de");
    EXPECT_EQ(ns_loc::format_u32_with_u32(loc_, "{} already collected!", U"Stars"),
              U"Stars already collected!");
}

TEST_F(LocalizedFormat, ShortFormsCutLongTextsToTheirCapacity) {
    // The one-argument template adds 23 characters, the two-argument one 19: the lengths straddle 81.
    std::size_t const arg_lengths[] = {0, 58, 59, 62, 63, 500, 5000};
    // With 81 as the limit, 23 + 58 fits exactly and 59 loses one character; for two arguments 19
    // + 62 fits exactly and 63 loses one.
    for (std::size_t const length : arg_lengths) {
        std::u32string const arg(length, U'x');
        std::u32string const one_full = U"New mountain unlocked: " + arg;
        std::u32string const two_full = U"Longest jump on " + arg + U": m";
        struct result_t {
            ns_loc::fixed_text_t text;
            std::u32string const& full;
        };
        result_t const results[] = {
            {ns_loc::format_u32_with_string(loc_, "New mountain unlocked: {}", arg), one_full},
            {ns_loc::format_u32_with_u32_2(loc_, "New mountain unlocked: {}", arg), one_full},
            {ns_loc::format_u32_with_two(loc_, "Longest jump on {}: {}m", arg, U""), two_full},
        };
        for (result_t const& r : results) {
            std::size_t const expected = std::min<std::size_t>(r.full.size(), 81);
            // ASSERT, because the checks after it use expected as a position in the text.
            ASSERT_EQ(r.text.count, expected) << "argument of " << length;
            EXPECT_EQ(r.text.view(), std::u32string_view(r.full).substr(0, expected));
            EXPECT_EQ(r.text.units[expected], U'\0');
        }
    }
}

TEST_F(LocalizedFormat, LongFormsKeepTextsPastTheirInlineBuffer) {
    // 1200 characters is far beyond the 81 of the short forms; these forms must return the whole
    // text.
    std::u32string const arg(1200, U'y');
    EXPECT_EQ(ns_loc::format_u32_with_string2(loc_, "New mountain unlocked: {}", arg),
              U"New mountain unlocked: " + arg);
    EXPECT_EQ(ns_loc::format_u32_preformatted(U"{} and {}", arg, U"z"), arg + U" and z");
}

TEST_F(LocalizedFormat, PreformattedTemplatesAreNotLookedUp) {
    loc_.set_language_id("de");
    // The same template is a key in the dictionary, so a lookup would have given the German text,
    // with "auf" and a space before the m.
    EXPECT_EQ(ns_loc::format_u32_preformatted(U"Longest jump on {}: {}m", U"Alp", U"7"),
              U"Longest jump on Alp: 7m");
}

TEST_F(LocalizedFormat, ATemplateWithMorePlaceholdersThanArgumentsThrows) {
    // fmt's format error is a std::runtime_error.
    EXPECT_THROW(ns_loc::format_u32_with_u32(loc_, "Longest jump on {}: {}m", U"Alp"), std::runtime_error);
    // A missing key serves as its own template, so two fields meet one argument here.
    EXPECT_THROW(ns_loc::format_u32_with_string(loc_, "{} {}", U"a"), std::runtime_error);
    EXPECT_THROW(ns_loc::format_u32_preformatted(U"{", U"a", U"b"), std::runtime_error);
}

}  // namespace

namespace {

// Dictionary texts come from a file: a field that asks for a huge width or precision never formats.
TEST_F(LocalizedFormat, ATranslationWithAHugeFieldShowsTheKey) {
    loc_.set_language_id("de");
    // The German template is rejected for its width of 999999999 and the key "Near {}" is
    // formatted instead, with no exception reaching the caller.
    EXPECT_EQ(ns_loc::format_u32_with_u32(loc_, "Near {}", U"Alp"), U"Near Alp");
    EXPECT_EQ(ns_loc::format_u32_with_string(loc_, "Near {}", U"Alp").view(), U"Near Alp");
    loc_.set_language_id("eng");
    EXPECT_EQ(ns_loc::format_u32_with_u32(loc_, "Near {}", U"Alp"), U"Near Alp");
}

// Width and precision may be at most 256, so 256 passes and 257 throws. Doubled braces are literal
// text, so the large number between them is not a field. Leading zeros do not hide the 300, and a
// width taken from an argument is refused, as is an oversized argument number.
TEST_F(LocalizedFormat, FieldNumbersAreBounded) {
    struct case_t {
        char32_t const* format;
        bool accepted;
    };
    case_t const cases[] = {
        {U"{:>256}", true},           {U"{:.256}", true},        {U"{{:>999999999}}{}", true},
        {U"{:>257}", false},          {U"{:>999999999}", false}, {U"{:.999999999}", false},
        {U"{:x<00000000300}", false}, {U"{:{}}", false},         {U"{999999999999999999999}", false},
    };
    for (case_t const& c : cases) {
        std::u32string const format = c.format;
        SCOPED_TRACE(std::string(format.begin(), format.end()));
        if (c.accepted) {
            EXPECT_NO_THROW(ns_loc::format_u32_preformatted(format, U"a", U"b"));
        } else {
            EXPECT_THROW(ns_loc::format_u32_preformatted(format, U"a", U"b"), std::runtime_error);
        }
    }
    // Width 5 puts four spaces before "a", and precision 1 cuts "bc" to "b".
    EXPECT_EQ(ns_loc::format_u32_preformatted(U"{:>5}|{:.1}", U"a", U"bc"), U"    a|b");
}

}  // namespace
