/*
 * Checks the preference store at three levels: the "key:value" text with its key and value rules,
 * the typed getters with their fallbacks, and the file written in the background. Text becomes a
 * map through raw_string_to_map and goes back through MapToRawString, while PreferencesLocal wraps
 * such settings with Load, the setters and WaitForWrites. The test that compares file contents
 * must let the queued writes finish before it reads them.
 */
#include "game_src/saves/preferences_local.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kestel_src/storage.h"
#include "support/test_support.h"
#include "util_src/string_util.h"

namespace {

game::preference_map_t Parse(std::string_view text) {
    // The callback hands each value back as it came, so the map shows what the parser itself made
    // of the text.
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
    // The calls share one map and build on each other. The result tells whether the map changed:
    // an empty value for "ok" gives false while the key is absent and true once it holds "1".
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
    // A bool is read as a number: "0" is false, "7" is true, and "x" gives the default.
    EXPECT_FALSE(prefs.GetBool("c", true));
    EXPECT_TRUE(prefs.GetBool("a", false));
    EXPECT_TRUE(prefs.GetBool("b", true));
    EXPECT_EQ(prefs.GetFloat("f"), 1234.5f);
    EXPECT_EQ(prefs.GetFloat("missing"), 10000.0f);
    EXPECT_EQ(prefs.GetLocalPlayerName(), "");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

std::string PreferenceFileText() {
    auto const bytes = kestel::storage::read(game::PreferencesLocal::kFileName);
    // The placeholder keeps a file that could not be read distinct from an empty one.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

TEST(PreferencesLocal, PreferenceTextCases) {
    struct case_t {
        char const* text;
        game::preference_map_t expected;
    };
    // A key may hold single dots, even in front, but no capitals, blanks or double dots. Blanks
    // and tabs around a value are trimmed. "a:" is stored with an empty value, unlike SetValue,
    // where an empty value removes the key.
    case_t const cases[] = {
        {"a:1\nb:2", {{"a", "1"}, {"b", "2"}}},
        {"a:1\r\n\r\nb:2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"a:b:c", {{"a", "b:c"}}},
        {":x\nnocolon\na:1", {{"a", "1"}}},
        {"Aa:1\na b:1\na..b:1\na.b:1\n.a:1\na_1:1", {{".a", "1"}, {"a.b", "1"}, {"a_1", "1"}}},
        {"a: v \t", {{"a", "v"}}},
        {"a:", {{"a", ""}}},
        {"a:1\na:2", {{"a", "1"}}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(Parse(c.text), c.expected) << c.text;
    // A value holding a NUL skips its line.
    EXPECT_EQ(Parse(std::string_view("a:x\0y\nb:1", 9)), (game::preference_map_t{{"b", "1"}}));
    // Writing leaves out a key with an empty value, so "a:" does not survive a round trip.
    EXPECT_EQ(game::PreferencesUtil::MapToRawString(Parse("a:")), "");
}

TEST(PreferencesLocal, TrimmedValuesAreLogged) {
    // The capture has to exist before Parse runs. The line searched for holds the value with its
    // trailing blank, so the log shows what was cut off.
    test::LogCapture log;
    EXPECT_EQ(Parse("a: v ").at("a"), "v");
    EXPECT_EQ(log.lines_with("|v |||").size(), 1u) << log.text();
}

TEST(PreferencesLocal, KeyAndValueRules) {
    struct case_t {
        char const* key;
        bool valid;
    };
    case_t const keys[] = {{"a.b", true}, {".a", true}, {"a.", true}, {"a_1", true}, {"", false},
                           {"A", false},  {"a b", false}, {"a..b", false}, {"a-b", false}};
    for (case_t const& c : keys)
        EXPECT_EQ(game::PreferencesUtil::IsValidKey(c.key), c.valid) << c.key;
    EXPECT_TRUE(game::PreferencesUtil::ContainsAnyOf("a\rb", '\n', '\r', '\0'));
    // The explicit length of 2 brings the NUL into the view; a plain literal would end in front of
    // it.
    EXPECT_TRUE(game::PreferencesUtil::ContainsAnyOf(std::string_view("a\0", 2), '\n', '\r', '\0'));
    EXPECT_FALSE(game::PreferencesUtil::ContainsAnyOf("", '\n', '\r', '\0'));
}

TEST(PreferencesLocal, SettingGettersApplyTheirFallbacks) {
    std::uint8_t const models[] = {4, 2, 7};
    struct case_t {
        char const* resolution;
        int expected_resolution;
        char const* model;
        std::uint8_t expected_model;
    };
    // A stored value counts only if it is among those offered: resolution 4 is not in {1, 3, 5}
    // and gives 3, model 3 is not in the list and gives its first entry, 4. "259" does not fit a
    // uint8_t and falls back as well.
    case_t const cases[] = {
        {"5", 5, "7", 7}, {"4", 3, "3", 4}, {"x", 3, "259", 4}, {"1", 1, "2", 2},
    };
    for (case_t const& c : cases) {
        game::PreferencesLocal prefs;
        prefs.SetString("gfx_resolution", c.resolution);
        prefs.SetString("character_model_idx", c.model);
        EXPECT_EQ(prefs.GetGfxResolution({1, 3, 5}), c.expected_resolution) << c.resolution;
        EXPECT_EQ(prefs.GetCharacterModelIdx(models), c.expected_model) << c.model;
    }
    game::PreferencesLocal empty;
    EXPECT_EQ(empty.GetGfxResolution({1, 3, 5}), 3);
    EXPECT_EQ(empty.GetCharacterModelIdx(models), 4);
    EXPECT_EQ(empty.GetLanguage(), "");
    EXPECT_FALSE(empty.GetHasNotch());
    empty.SetString("has_notch", "1");
    EXPECT_TRUE(empty.GetHasNotch());
}

TEST(PreferencesLocal, PerspectiveFallsBackToReverseTurn) {
    struct case_t {
        char const* perspective;  // null: absent
        char const* reverse_turn;
        bool expected;
    };
    // Either setting turns the result on: "0" with a reverse turn of "1" is true. An absent or
    // unreadable perspective counts as on, which leaves "0" without a reverse turn as the one
    // false case.
    case_t const cases[] = {
        {nullptr, nullptr, true}, {"1", "0", true}, {"0", nullptr, false}, {"0", "1", true}, {"x", "0", true},
    };
    for (case_t const& c : cases) {
        game::PreferencesLocal prefs;
        if (c.perspective)
            prefs.SetString("perspective", c.perspective);
        if (c.reverse_turn)
            prefs.SetString("reverse_turn", c.reverse_turn);
        EXPECT_EQ(prefs.UsesPerspective(), c.expected);
    }
}

TEST(PreferencesLocal, FileHoldsTheLastRequestedSnapshot) {
    // Declared before the preferences so that it is destroyed after them, when their queued writes
    // are done.
    test::ScopedPrefFolder const folder("last_snapshot");
    {
        game::PreferencesLocal prefs;
        prefs.Load();
        EXPECT_TRUE(prefs.ReadFailed());
        // Many quick changes queue up behind the writer. Whichever snapshots reach the disk, the
        // last one has to win, with i = 39 and gfx_fps.
        for (int i = 0; i < 40; ++i)
            prefs.SetInt("num_session_starts", i);
        prefs.SetInt("gfx_fps", 0);
        // Leaving scope waits for the queued writes.
    }
    // gfx_fps was set last but stands first: the text is ordered by key, not by the time of
    // setting.
    EXPECT_EQ(PreferenceFileText(), "gfx_fps:0\nnum_session_starts:39\n");

    game::PreferencesLocal again;
    again.Load();
    EXPECT_FALSE(again.ReadFailed());
    EXPECT_EQ(again.GetUInt("num_session_starts", 0), 39u);
    EXPECT_EQ(again.WriteState(), 0);
    again.SetInt("gfx_fps", 0);  // unchanged: no write requested
    // Waiting first makes the check meaningful: a write requested by mistake would have finished
    // by now and changed the state.
    again.WaitForWrites();
    EXPECT_EQ(again.WriteState(), 0);
    again.SetInt("gfx_fps", 1);
    again.WaitForWrites();
    EXPECT_EQ(again.WriteState(), 3);
    EXPECT_EQ(PreferenceFileText(), "gfx_fps:1\nnum_session_starts:39\n");
}

TEST(PreferencesLocal, UserGroupIsDrawnOnceAndNeverNegative) {
    test::ScopedPrefFolder const folder("user_group");
    // The cast gives the braced list a single element type; a bare nullptr next to string literals
    // would not compile.
    for (char const* stored : {static_cast<char const*>(nullptr), "-12345", "abc"}) {
        game::PreferencesLocal prefs;
        if (stored)
            prefs.SetString("user_group", stored);
        prefs.EnsureUserGroup();
        std::string const drawn = prefs.GetString("user_group", "");
        ASSERT_FALSE(drawn.empty());
        EXPECT_NE(drawn[0], '-');
        EXPECT_TRUE(util::stoul_opt(drawn).has_value()) << drawn;
        // A second call must find the drawn group acceptable and keep it, or a player would change
        // groups between calls.
        prefs.EnsureUserGroup();
        EXPECT_EQ(prefs.GetString("user_group", ""), drawn);
    }
    game::PreferencesLocal kept;
    kept.SetString("user_group", "77");
    kept.EnsureUserGroup();
    EXPECT_EQ(kept.GetUInt("user_group", 0), 77u);
}

}  // namespace
