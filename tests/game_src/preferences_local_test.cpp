#include "game_src/preferences_local.h"

#include <gtest/gtest.h>

#include <string>

namespace {

game::preference_map_t Parse(std::string_view text) {
    return game::raw_string_to_map(text, [](std::string_view, std::string value) { return value; });
}

TEST(PreferencesLocal, PreferenceTextRoundTrip) {
    game::preference_map_t map;
    EXPECT_TRUE(game::PreferencesUtil::SetValue(map, "gfx_fps", "0"));
    EXPECT_TRUE(game::PreferencesUtil::SetValue(map, "language", "deu"));
    std::string const text = game::PreferencesUtil::MapToRawString(map);
    EXPECT_EQ(text, "gfx_fps:0\nlanguage:deu\n");
    EXPECT_EQ(Parse(text), map);
}

TEST(PreferencesLocal, ParsingSkipsBadLinesAndKeepsTheFirstOfAKey) {
    game::preference_map_t const map = Parse(
        "player_sport:3\r\n"
        "\n"
        "no colon here\n"
        "Upper:1\n"
        "two..dots:1\n"
        "start_location: saint_luvette \n"
        "player_sport:4\n"
        "url:http://x\n"
        "last:1");
    game::preference_map_t const expected = {
        {"last", "1"}, {"player_sport", "3"}, {"start_location", "saint_luvette"}, {"url", "http://x"}};
    EXPECT_EQ(map, expected);
    EXPECT_TRUE(Parse("").empty());
}

TEST(PreferencesLocal, SetValueRules) {
    game::preference_map_t map;
    EXPECT_FALSE(game::PreferencesUtil::SetValue(map, "Bad", "1"));    // key rule
    EXPECT_FALSE(game::PreferencesUtil::SetValue(map, "ok", "a\nb"));  // value rule
    EXPECT_FALSE(game::PreferencesUtil::SetValue(map, "ok", ""));      // nothing to delete
    EXPECT_TRUE(game::PreferencesUtil::SetValue(map, "ok", "1"));
    EXPECT_FALSE(game::PreferencesUtil::SetValue(map, "ok", "1"));  // unchanged
    EXPECT_TRUE(game::PreferencesUtil::SetValue(map, "ok", ""));    // deleted from the text
    EXPECT_EQ(game::PreferencesUtil::MapToRawString(map), "");
}

TEST(PreferencesLocal, TypedGettersFallBackToTheirDefaults) {
    game::PreferencesLocal prefs;
    prefs.SetString("a", "7");
    prefs.SetString("b", "x");
    prefs.SetString("c", "0");
    prefs.SetString("f", "1234.5");
    EXPECT_EQ(prefs.GetUInt("a", 1), 7u);
    EXPECT_EQ(prefs.GetUInt("b", 1), 1u);
    EXPECT_EQ(prefs.GetUInt("missing", 9), 9u);
    EXPECT_FALSE(prefs.GetBool("c", true));
    EXPECT_TRUE(prefs.GetBool("a", false));
    EXPECT_TRUE(prefs.GetBool("b", true));
    EXPECT_EQ(prefs.GetFloat("f"), 1234.5f);
    EXPECT_EQ(prefs.GetFloat("missing"), 10000.0f);
    EXPECT_EQ(prefs.GetLocalPlayerName(), "");
}

}  // namespace
