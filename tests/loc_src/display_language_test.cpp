// The display language chosen at start-up: the stored choice, else the system's language.

#include "loc_src/display_language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "loc_src/localizator.h"
#include "loc_src/multidict_reader.h"

namespace {

// The system's language comes from the locale variables; each case sets them and puts them back.
class DisplayLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        for (char const* name : variables_) {
            char const* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        ns_loc::load_dictionary_asset(loc_);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(variables_); ++i) {
            if (saved_[i])
                setenv(variables_[i], saved_[i]->c_str(), 1);
            else
                unsetenv(variables_[i]);
        }
    }

    static constexpr char const* variables_[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    std::vector<std::optional<std::string>> saved_;
    ns_loc::Localizator loc_;
};

TEST_F(DisplayLanguage, WithoutAStoredChoiceTheSystemLanguageDecides) {
    struct case_t {
        char const* lang;
        char const* tag;
        std::uint32_t index;
    };
    case_t const cases[] = {
        {"sv", "sv", 1},
        {"de.UTF-8", "de", 6},
        // The region stays on the tag, as on the phone, and a tag with a region selects English.
        {"sv_SE.UTF-8", "sv-SE", 0},
        {"ja_JP.UTF-8", "ja-JP", 0},
        // No language at all.
        {"C.UTF-8", "", 0},
    };
    for (case_t const& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(ns_loc::system_preferred_language(), c.tag) << c.lang;
        loc_.set_language_id("es");
        ns_loc::set_display_language(loc_, "");
        EXPECT_EQ(loc_.language_id_, c.index) << c.lang;
    }
}

TEST_F(DisplayLanguage, AStoredChoiceWins) {
    setenv("LANG", "sv", 1);
    ns_loc::set_display_language(loc_, "fr");
    EXPECT_EQ(loc_.language_id_, 5u);
    ns_loc::set_display_language(loc_, "jpn");
    EXPECT_EQ(loc_.language_id_, 8u);
    EXPECT_EQ(loc_.translate(loc_.language_id_, "Near"), U"近い");
}

}  // namespace
