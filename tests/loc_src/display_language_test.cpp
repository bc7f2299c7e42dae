// The display language chosen at start-up: the stored choice, else the system's most preferred one.

#include "loc_src/display_language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loc_src/localizator.h"
#include "loc_src/multidict_reader.h"

namespace {

class DisplayLanguage : public ::testing::Test {
protected:
    void SetUp() override { ns_loc::load_dictionary_asset(loc_); }

    ns_loc::Localizator loc_;
};

TEST_F(DisplayLanguage, WithoutAStoredChoiceTheMostPreferredSystemLanguageDecides) {
    struct case_t {
        std::vector<std::string> locales;  // as the platform lists them, most preferred first
        char const* tag;
        std::uint32_t index;
    };
    case_t const cases[] = {
        {{"sv"}, "sv", 1},
        {{"de"}, "de", 6},
        {{"fr", "de"}, "fr", 5},
        // A tag with a region selects English, even when a later one would not.
        {{"sv-SE"}, "sv-SE", 0},
        {{"ja-JP", "ja"}, "ja-JP", 0},
        // No language at all.
        {{}, "", 0},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(ns_loc::preferred_language(c.locales), c.tag);
        loc_.set_language_id("es");
        ns_loc::set_display_language(loc_, "", c.locales);
        EXPECT_EQ(loc_.language_id_, c.index);
    }
}

TEST_F(DisplayLanguage, AStoredChoiceWins) {
    std::vector<std::string> const swedish{"sv"};
    ns_loc::set_display_language(loc_, "fr", swedish);
    EXPECT_EQ(loc_.language_id_, 5u);
    ns_loc::set_display_language(loc_, "jpn", swedish);
    EXPECT_EQ(loc_.language_id_, 8u);
    EXPECT_EQ(loc_.translate(loc_.language_id_, "Near"), U"近い");
}

}  // namespace
