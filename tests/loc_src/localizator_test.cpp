// The dictionary lookup: language tags, installed texts, and the texts made for missing keys.

#include "loc_src/localizator.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "util_src/exception.h"

namespace {

// Index 6 is German; the other languages get the English text, so a lookup with a wrong index
// shows up as English.
ns_loc::entry_texts_t texts_of(std::u32string const& english, std::u32string const& german) {
    ns_loc::entry_texts_t texts;
    texts.fill(english);
    texts[6] = german;
    return texts;
}

ns_loc::dictionary_t small_dictionary() {
    ns_loc::dictionary_t d;
    d.emplace("Near", texts_of(U"Near", U"Nah"));
    d.emplace("Far", texts_of(U"Far", U"Weit"));
    return d;
}

TEST(Localizator, LooksUpTextsInTheChosenLanguage) {
    ns_loc::Localizator loc;
    loc.dict_holder_.install(small_dictionary());
    EXPECT_EQ(loc.language_id_, 0u);
    EXPECT_EQ(loc.translate(loc.language_id_, "Near"), U"Near");

    loc.set_language_id("deu");
    EXPECT_EQ(loc.language_id_, 6u);
    EXPECT_EQ(loc.translate(loc.language_id_, "Near"), U"Nah");
    EXPECT_EQ(loc.translate(loc.language_id_, "Far"), U"Weit");
}

TEST(Localizator, LanguageTagsSelectTheirIndex) {
    struct case_t {
        char const* tag;
        std::uint32_t index;
    };
    case_t const cases[] = {
        {"en", 0},
        {"eng", 0},
        {"ENG", 0},
        {"eNg", 0},
        {"sv", 1},
        {"pt", 2},
        {"por", 2},
        {"ru", 3},
        {"rus", 3},
        {"ukr", 3},
        {"it", 4},
        {"ita", 4},
        {"fr", 5},
        {"FR", 5},
        {"fre", 5},
        {"fra", 5},
        {"de", 6},
        {"ger", 6},
        {"deu", 6},
        {"gem", 6},
        {"gsw", 6},
        {"nds", 6},
        {"es", 7},
        {"spa", 7},
        {"ja", 8},
        {"jpn", 8},
        {"zh", 9},
        {"chi", 9},
        {"zho", 9},
        {"ZHO", 9},
        // Swedish has no alias row and a raw tag is not lower-cased.
        {"SV", 0},
        {"Sv", 0},
        // Whole tags only: a region or script part matches nothing.
        {"sv-SE", 0},
        {"en-GB", 0},
        {"pt-BR", 0},
        {"zh-Hans", 0},
        {"", 0},
        {"xx", 0},
        {"english", 0},
    };
    ns_loc::Localizator loc;
    // Choosing a language requires an installed dictionary, but an empty one is enough.
    loc.dict_holder_.install({});
    for (case_t const& c : cases) {
        loc.set_language_id("ja");  // a tag that matches nothing must still reset to English
        loc.set_language_id(c.tag);
        EXPECT_EQ(loc.language_id_, c.index) << '"' << c.tag << '"';
    }
}

TEST(Localizator, AliasesGiveTheCanonicalCode) {
    EXPECT_EQ(ns_loc::language_alias("GSW"), "de");
    // An alias can lead to another language: Ukrainian gets the Russian code, matching index 3 in
    // the tag table.
    EXPECT_EQ(ns_loc::language_alias("ukr"), "ru");
    EXPECT_EQ(ns_loc::language_alias("ja"), "ja");
    // No alias does not mean an unknown language: "sv" gives nullopt here, yet set_language_id
    // selects index 1 for it.
    EXPECT_EQ(ns_loc::language_alias("sv"), std::nullopt);
    EXPECT_EQ(ns_loc::language_alias("en-US"), std::nullopt);
    EXPECT_EQ(ns_loc::language_alias(""), std::nullopt);
}

TEST(Localizator, ChoosingALanguageBeforeTheDictionaryIsInstalledFails) {
    ns_loc::Localizator loc;
    // A try block instead of EXPECT_THROW, because the message is checked too: it has to name the
    // condition that failed.
    try {
        loc.set_language_id("de");
        FAIL() << "no exception";
    } catch (util::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("dict_holder_.is_loaded()"), std::string::npos) << e.what();
    }
    EXPECT_EQ(loc.language_id_, 0u);
}

TEST(Localizator, AMissingKeyShowsItselfInEveryLanguageAndIsMadeOnce) {
    ns_loc::Localizator loc;
    loc.dict_holder_.install(small_dictionary());
    // A reference, not a copy: the loop compares addresses, so the text made by the first lookup
    // must be the same object for all languages and must stay where it is.
    std::u32string const& first = loc.translate(0, "Very far");
    EXPECT_EQ(first, U"Very far");
    for (std::uint32_t language = 0; language < ns_loc::language_count; ++language) {
        std::u32string const& again = loc.translate(language, "Very far");
        EXPECT_EQ(&again, &first) << "language " << language;
    }
}

TEST(Localizator, InstallingADictionaryEmptiesTheMissingKeys) {
    ns_loc::Localizator loc;
    // Lookups before installation find nothing and show the key.
    EXPECT_EQ(loc.translate(6, "Near"), U"Near");
    // The lookup above made a text for the missing "Near"; if that survived the installation, it
    // could hide the German one.
    loc.dict_holder_.install(small_dictionary());
    EXPECT_TRUE(loc.dict_holder_.is_loaded());
    EXPECT_EQ(loc.translate(6, "Near"), U"Nah");
}

TEST(Localizator, ThreadsLookingUpTheSameMissingKeyShareOneText) {
    ns_loc::Localizator loc;
    loc.dict_holder_.install(small_dictionary());
    constexpr int thread_count = 8;
    // One slot per thread, sized in advance, so the threads write to different elements and the
    // vector never reallocates under them.
    std::vector<std::u32string const*> seen(thread_count, nullptr);
    {
        // std::jthread joins in its destructor, so the end of this block waits for the threads
        // before seen is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < thread_count; ++t) {
            threads.emplace_back([&loc, &seen, t] {
                for (int i = 0; i < 200; ++i) {
                    loc.translate(static_cast<std::uint32_t>(i % 10), "Far");
                    // The threads share 17 missing keys, and 200 rounds visit each of them at
                    // least 11 times, so making a text in one thread can overlap with finding it
                    // in another.
                    loc.translate(0, "key " + std::to_string(i % 17));
                }
                // The eight threads ask in languages 0 to 7 and must still get one address.
                seen[t] = &loc.translate(static_cast<std::uint32_t>(t % 10), "Shared missing key");
            });
        }
    }
    for (int t = 0; t < thread_count; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(*seen[0], U"Shared missing key");
}

TEST(Localizator, ALanguageIndexPastTheTenLanguagesIsRefused) {
    ns_loc::Localizator loc;
    loc.dict_holder_.install(small_dictionary());
    EXPECT_THROW(loc.translate(10, "Near"), util::exception);
}

TEST(LanguageFonts, NonLatinScriptsUseMplus) {
    // Listed by language index: mplus for 3, 8 and 9, which are Russian, Japanese and Chinese in
    // the tag table; the others keep the font passed in.
    std::string_view const expected[ns_loc::language_count] = {"lobster", "lobster", "lobster", "mplus",
                                                               "lobster", "lobster", "lobster", "lobster",
                                                               "mplus",   "mplus"};
    for (std::uint32_t language = 0; language < ns_loc::language_count; ++language)
        EXPECT_EQ(ns_loc::font_for_language(language, "lobster"), expected[language]) << language;
    // An index past the end is not refused here, unlike in translate; it gets mplus.
    EXPECT_EQ(ns_loc::font_for_language(10, "lobster"), "mplus");
}

// Index 8 is Japanese; Chinese, index 9, shares its font but must give false.
TEST(LanguageFonts, OnlyJapaneseWrapsPerCharacter) {
    for (std::uint32_t language = 0; language < ns_loc::language_count; ++language)
        EXPECT_EQ(ns_loc::is_language_japanese(language), language == 8) << language;
}

}  // namespace
