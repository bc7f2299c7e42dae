// Keys and value texts of the achievements in the saved game's strings.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "game_src/saves/scene_achievements.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {
namespace {

// Spaces turn into underscores before the trim, so a space at either end survives as '_' while
// tabs and line breaks there are dropped: " Best Time\n" becomes "_best_time". Only ASCII capitals
// are lowered; other bytes pass unchanged.
std::string Normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == ' ')
            ch = '_';
        else if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        out.push_back(ch);
    }
    std::string_view const space = " \a\b\f\n\r\t\v";
    std::size_t const first = out.find_first_not_of(space);
    // Text made only of control whitespace ends here as an empty string; substr with npos as its
    // start would throw.
    if (first == std::string::npos)
        return {};
    std::size_t const last = out.find_last_not_of(space);
    return out.substr(first, last - first + 1);
}

std::string SixDecimals(float value) {
    // The largest float has 39 digits before the point; with sign, point, six decimals and
    // terminator that is 48 characters, so 64 hold every value.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    return buffer;
}

std::string ShortestDecimal(float value) {
    char buffer[64];
    auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminator, so the string is built from the range up to `end`. A whole
    // number comes out without a point: 3 gives "3".
    return error == std::errc() ? std::string(buffer, end) : SixDecimals(value);
}

}  // namespace

// Only the field is normalised; the scene name goes in as given. Scene "waldtal" and field "Best
// Time" give "scene_achievements.waldtal.best_time", so fields that differ only in case, or in
// space against underscore, share one key.
std::string MakeSceneAchievementKey(std::string_view scene, std::string_view field) {
    std::string key = "scene_achievements.";
    key += scene;
    key += '.';
    key += Normalised(field);
    return key;
}

// Extends the two-part key, so both overloads keep the same prefix for a field.
std::string MakeSceneAchievementKey(std::string_view scene, std::string_view field, std::string_view element) {
    std::string key = MakeSceneAchievementKey(scene, field);
    key += '.';
    key += Normalised(element);
    return key;
}

std::string FloatToShortText(float value, bool one_decimal) {
    // The one-decimal form cuts the shortest decimal that reads back as the same float: cut from the
    // six-decimal form, 70.2 (70.199997) would be stored as 70.1, and every save would lower it again.
    std::string text = one_decimal ? ShortestDecimal(value) : SixDecimals(value);
    std::size_t const point = text.find('.');
    if (point == std::string::npos)
        return text;  // whole numbers of the shortest form, infinities and not-a-number
    // Keeps the point and one digit, cutting instead of rounding: 2.97 becomes "2.9".
    if (one_decimal)
        text.resize(std::min(text.size(), point + 2));
    // Reached only when there is a point, so the zeros of a whole "100" are not eaten. The loop
    // stops at the point at the latest: "100.000000" shrinks to "100." here and to "100" below.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

// A space follows every number, the last one too: {1.5, 2} gives "1.5 2 ". An empty list gives an
// empty text.
std::string FloatsToText(std::vector<float> const& values) {
    std::string out;
    for (float v : values) {
        out += FloatToShortText(v);
        out += ' ';
    }
    return out;
}

std::string UIntsToText(std::vector<std::uint32_t> const& values) {
    std::string out;
    for (std::uint32_t v : values) {
        out += std::to_string(v);
        out += ' ';
    }
    return out;
}

// Same layout as the unsigned overload, but negative values keep their sign: {-1, 4} gives "-1 4
// ".
std::string UIntsToText(std::vector<int> const& values) {
    std::string out;
    for (int v : values) {
        out += std::to_string(v);
        out += ' ';
    }
    return out;
}

// Writes the coordinates as one flat run with spaces only between numbers, so there is none at the
// end: the point (1, 2.55, 3) gives "1 2.5 3". Nothing marks where a point ends; the reader has to
// regroup by three.
std::string Vec3sToText(std::vector<math::Vec3<float>> const& points) {
    std::string out;
    for (math::Vec3<float> const& p : points)
        for (float v : {p.x, p.y, p.z}) {
            if (!out.empty())
                out += ' ';
            out += FloatToShortText(v, true);
        }
    return out;
}

std::optional<float> ReadAchievementFloat(achievement_get_fn const& get, std::string const& key) {
    return util::stof_opt(get(key));
}

std::optional<std::uint32_t> ReadAchievementUInt(achievement_get_fn const& get, std::string const& key) {
    return util::stoul_opt(get(key));
}

std::vector<float> ReadAchievementFloats(achievement_get_fn const& get, std::string const& key) {
    return util::parse_floats(get(key));
}

// Cuts the numbers into consecutive groups of k: six numbers with k = 3 give two groups. A count
// that does not divide evenly, such as five, rejects the whole text instead of dropping the tail.
std::vector<float_group_t> string_to_vecf_vec(std::string const& text, std::size_t k) {
    std::vector<float> const numbers = util::parse_floats(text);
    std::size_t const n = numbers.size();
    std::vector<float_group_t> groups;
    // The k > 0 test stands before n % k to keep the remainder from dividing by zero. A zero k is
    // accepted quietly only when there are no numbers.
    if ((k == 0 && n > 0) || (k > 0 && n % k != 0)) {
        LOG_W << n << k;
        return groups;
    }
    if (k == 0)
        return groups;
    groups.reserve(n / k);
    for (std::size_t j = 0; j < n / k; ++j)
        groups.emplace_back(numbers.begin() + static_cast<std::ptrdiff_t>(j * k),
                            numbers.begin() + static_cast<std::ptrdiff_t>(j * k + k));
    return groups;
}

std::vector<float_group_t> ReadAchievementFloatGroups(achievement_get_fn const& get, std::string const& key,
                                                      std::size_t k) {
    return string_to_vecf_vec(get(key), k);
}

std::vector<math::Vec3<float>> ReadAchievementVec3s(achievement_get_fn const& get, std::string const& key) {
    std::vector<math::Vec3<float>> points;
    // Every group returned for k = 3 holds exactly three numbers, so the indexes 0 to 2 are in
    // range. A text with a wrong count yields no points.
    for (float_group_t const& g : ReadAchievementFloatGroups(get, key, 3))
        points.push_back({g[0], g[1], g[2]});
    return points;
}

}  // namespace game
