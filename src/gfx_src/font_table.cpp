#include "gfx_src/font_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "kestel_src/assets.h"
#include "util_src/exception.h"
#include "util_src/string_util.h"

namespace gfx {
namespace {

// The most numeric pairs a line may carry; a BMFont "char" line has ten.
constexpr std::size_t kMaxPairsPerLine = 14;

struct pair_t {
    std::string_view key;
    float value = 0.0f;
};

// A line's numeric pairs, in a fixed array: parsing allocates nothing per line.
struct line_pairs_t {
    std::array<pair_t, kMaxPairsPerLine> pairs;
    std::size_t count = 0;
};

// Where a parse is, for error messages.
struct table_site_t {
    std::string_view file_name;
    std::size_t line_number = 0;  // 1-based, counting every line of the file
};

// Error texts: one piece each, so the assertion's blank after every piece does not split them.
std::string table_message(std::string_view file_name, std::string const& what) {
    return "font table " + std::string(file_name) + ": " + what;
}

std::string site_message(table_site_t const& site, std::string const& what) {
    return "font table " + std::string(site.file_name) + " line " + std::to_string(site.line_number) + ": " + what;
}

bool is_numeric_text(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// The longest number at the front of `value`, as the C library's string-to-float reads it ("1-2" is
// 1), but independent of the locale; 0 when there is none ("-", "."). A number beyond the float
// range is an error rather than an infinity.
float to_float(std::string_view value, table_site_t const& site) {
    double result = 0.0;
    std::from_chars_result const parsed = std::from_chars(value.data(), value.data() + value.size(), result);
    KESTEL_ASSERT_MSG(parsed.ec != std::errc::result_out_of_range &&
                          std::fabs(result) <= std::numeric_limits<float>::max(),
                      site_message(site, "number out of range: " + std::string(value)));
    return parsed.ec == std::errc() ? static_cast<float>(result) : 0.0f;
}

// Code points are unsigned 32-bit: a fraction is cut off and a negative value gives 0, as a
// truncating conversion would; a value of 2^32 or more names no character and is an error.
std::uint32_t to_id(float value, table_site_t const& site) {
    KESTEL_ASSERT_MSG(value < 4294967296.0f, site_message(site, "id out of range: " + std::to_string(value)));
    return value <= 0.0f ? 0u : static_cast<std::uint32_t>(value);
}

line_pairs_t numeric_pairs(std::string_view line, table_site_t const& site) {
    line_pairs_t result;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        std::string_view const token = line.substr(pos, end - pos);
        pos = end + 1;
        std::size_t const eq = token.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view const value = token.substr(eq + 1);
        if (!is_numeric_text(value))
            continue;
        KESTEL_ASSERT_MSG(result.count < kMaxPairsPerLine,
                          site_message(site, "more than " + std::to_string(kMaxPairsPerLine) + " numbers"));
        result.pairs[result.count++] = {token.substr(0, eq), to_float(value, site)};
    }
    return result;
}

struct metrics_t {
    std::optional<float> line_height;
    std::optional<float> base;
    std::optional<float> size;
};

void read_metrics(line_pairs_t const& pairs, metrics_t& metrics) {
    for (std::size_t i = 0; i < pairs.count; ++i) {
        pair_t const& p = pairs.pairs[i];
        if (p.key == "lineHeight")
            metrics.line_height = p.value;
        else if (p.key == "base")
            metrics.base = p.value;
        else if (p.key == "size")
            metrics.size = p.value;
    }
}

font_glyph_t read_glyph(line_pairs_t const& pairs, table_site_t const& site) {
    font_glyph_t g;
    for (std::size_t i = 0; i < pairs.count; ++i) {
        pair_t const& p = pairs.pairs[i];
        if (p.key == "id") g.id = to_id(p.value, site);
        else if (p.key == "x") g.x = p.value;
        else if (p.key == "y") g.y = p.value;
        else if (p.key == "width") g.width = p.value;
        else if (p.key == "height") g.height = p.value;
        else if (p.key == "xoffset") g.xoffset = p.value;
        else if (p.key == "yoffset") g.yoffset = p.value;
        else if (p.key == "xadvance") g.xadvance = p.value;
    }
    return g;
}

font_kerning_t read_kerning(line_pairs_t const& pairs, table_site_t const& site) {
    font_kerning_t k;
    for (std::size_t i = 0; i < pairs.count; ++i) {
        pair_t const& p = pairs.pairs[i];
        if (p.key == "first") k.first = to_id(p.value, site);
        else if (p.key == "second") k.second = to_id(p.value, site);
        else if (p.key == "amount") k.amount = p.value;
    }
    return k;
}

// Sorted by `key`, one record per key: the earliest of equal records in the file.
template <typename T, typename Key>
void sort_unique(std::vector<T>& records, Key key) {
    std::stable_sort(records.begin(), records.end(), [&](T const& a, T const& b) { return key(a) < key(b); });
    records.erase(std::unique(records.begin(), records.end(),
                              [&](T const& a, T const& b) { return key(a) == key(b); }),
                  records.end());
}

// The lines of `text` that start with `prefix` (a line starts after LF or CR): the record count,
// so the lists are sized once.
std::size_t lines_starting_with(std::string_view text, std::string_view prefix) {
    std::size_t count = 0;
    for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1))
        if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r')
            ++count;
    return count;
}

float required_metric(std::optional<float> value, char const* key, std::string_view file_name) {
    KESTEL_ASSERT_MSG(value.has_value(), table_message(file_name, "no " + std::string(key)));
    KESTEL_ASSERT_MSG(std::isfinite(*value), table_message(file_name, std::string(key) + " is not finite"));
    return *value;
}

}  // namespace

std::string FontTableFileName(std::string_view font_name) {
    return std::string(font_name) + "_rgba.txt";
}

Font ParseFontTable(std::string_view text, std::string_view font_name, std::string_view file_name) {
    Font font;
    font.name = util::to_lower_inplace(std::string(font_name));
    metrics_t metrics;
    table_site_t site{.file_name = file_name};
    font.glyphs.reserve(lines_starting_with(text, "char "));
    font.kernings.reserve(lines_starting_with(text, "kerning "));

    // Lines end at LF, CR or CR LF; empty lines are skipped.
    std::size_t pos = 0;
    for (site.line_number = 1; pos < text.size(); ++site.line_number) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view const line = text.substr(pos, end - pos);
        pos = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);

        // A line's kind is its first word followed by a blank: "chars count=..." is not a "char" line.
        bool const is_metrics = line.starts_with("info ") || line.starts_with("common ");
        bool const is_glyph = line.starts_with("char ");
        bool const is_kerning = line.starts_with("kerning ");
        if (!is_metrics && !is_glyph && !is_kerning)
            continue;
        line_pairs_t const pairs = numeric_pairs(line, site);
        if (is_metrics)
            read_metrics(pairs, metrics);
        else if (is_glyph)
            font.glyphs.push_back(read_glyph(pairs, site));
        else
            font.kernings.push_back(read_kerning(pairs, site));
    }

    sort_unique(font.glyphs, [](font_glyph_t const& g) { return g.id; });
    sort_unique(font.kernings, [](font_kerning_t const& k) { return std::pair{k.first, k.second}; });

    font.line_height = required_metric(metrics.line_height, "lineHeight", file_name);
    font.base = required_metric(metrics.base, "base", file_name);
    font.size = required_metric(metrics.size, "size", file_name);
    // The layout divides by the line height.
    KESTEL_ASSERT_MSG(font.line_height > 0.0f,
                      table_message(file_name, "lineHeight must be above 0, not " + std::to_string(font.line_height)));
    return font;
}

Font LoadFontTable(std::string_view font_name, std::mutex& asset_read_lock) {
    std::string const file_name = FontTableFileName(font_name);
    std::optional<std::string> const vpath = kestel::assets::find_vpath(file_name);
    KESTEL_ASSERT_MSG(vpath, "font table not in the assets: " + file_name + " []");
    std::optional<std::string> txtptr;
    {
        std::lock_guard const lock(asset_read_lock);
        txtptr = kestel::assets::load_text(*vpath);
    }
    KESTEL_ASSERT_MSG(txtptr.has_value(), "Could not find: " + file_name);
    return ParseFontTable(*txtptr, font_name, file_name);
}

}  // namespace gfx
