// The baked dictionary in bin/assets against its source table.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "loc_src/localizator.h"
#include "loc_src/localized_format.h"
#include "loc_src/multidict_reader.h"
#include "multidict_source.h"

namespace {

// Parses the table from the content folder at run time, so the asset is compared with the table as
// it is now. An unreadable file is reported, but EXPECT does not end the function and parsing goes
// on with empty text.
ns_loc::dictionary_t source_table() {
    std::string const path = std::string(ZUV_CONTENT_DIR) + "/loc/dictionary.tsv";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return tools::parse_dictionary_table(text, path);
}

TEST(DictionaryAsset, HoldsEveryTextOfTheSourceTable) {
    ns_loc::Localizator loc;
    ns_loc::load_dictionary_asset(loc);
    // Checked first because lookups in an empty dictionary return the key itself, so English texts
    // equal to their keys would still match.
    ASSERT_TRUE(loc.dict_holder_.is_loaded());

    ns_loc::dictionary_t const source = source_table();
    ASSERT_FALSE(source.empty());
    // The loop runs from the source side: a text missing from the asset is found, an extra one in
    // the asset is not.
    for (auto const& [key, texts] : source) {
        for (std::uint32_t language = 0; language < ns_loc::language_count; ++language)
            EXPECT_EQ(loc.translate(language, key), texts[language]) << key << " in " << language;
    }
}

// The sign-in notice names the game service of this platform, the one "Saved to Gamecenter" names,
// in every language.
TEST(DictionaryAsset, TheSignInNoticeNamesThisPlatformsGameService) {
    ns_loc::dictionary_t const source = source_table();
    auto const entry = source.find("Signing in to Gamecenter...");
    ASSERT_NE(entry, source.end());
    for (std::u32string const& text : entry->second)
        EXPECT_NE(text.find(U"Gamecenter"), std::u32string::npos);
    // This searches the keys, not the texts stored under them.
    for (auto const& [key, texts] : source)
        EXPECT_EQ(key.find("Google"), std::string::npos) << key;
}

// Notices the menu pages show: each has a text of its own in every language, not the English
// fallback of a missing entry.
TEST(DictionaryAsset, MenuNoticesAreTranslatedInEveryLanguage) {
    ns_loc::Localizator loc;
    ns_loc::load_dictionary_asset(loc);
    for (char const* key : {"Mountain not available", "Sign in error. Tap to try again."}) {
        std::u32string const english = loc.translate(0, key);
        EXPECT_FALSE(english.empty()) << key;
        // A missing key gives the same text in every language, so a difference from language 0
        // shows that a real translation exists. A translation spelled exactly like the English
        // text would fail here.
        for (std::uint32_t language = 1; language < ns_loc::language_count; ++language)
            EXPECT_NE(loc.translate(language, key), english) << key << " in " << ns_loc::language_codes[language];
    }
}

TEST(DictionaryAsset, HudTextsFormatInEveryLanguage) {
    ns_loc::Localizator loc;
    ns_loc::load_dictionary_asset(loc);
    for (std::string_view const code : ns_loc::language_codes) {
        // Formatting uses the localizator's current language, so it is switched for each pass.
        loc.set_language_id(code);
        ns_loc::fixed_text_t const jump =
            ns_loc::format_u32_with_two(loc, "Longest jump on {}: {}m", U"Alp", U"42");
        std::u32string_view const text = jump.view();
        EXPECT_NE(text.find(U"Alp"), std::u32string_view::npos) << code;
        EXPECT_NE(text.find(U"42"), std::u32string_view::npos) << code;
        // Requires the name before the distance in each language, so a translation cannot swap the
        // two arguments.
        EXPECT_LT(text.find(U"Alp"), text.find(U"42")) << code;
    }
    loc.set_language_id("ger");
    EXPECT_EQ(ns_loc::format_u32_with_u32(loc, "New mountain unlocked: {}", U"Alp"),
              U"Neuer Berg freigeschaltet: Alp");
}

}  // namespace
