/*
 * Turns indented "key: value" text into a flat map from dotted keys to value texts, and converts
 * those texts to numbers, vectors and snow pairs on request. The blob's constructor walks the
 * lines with a stack of open section names, which supplies the front part of each full key. The
 * property_map getters look a key up, take the typed value if the entry holds one of the requested
 * type, and otherwise parse the text, without writing the result back. An absent key leaves the
 * caller's output as it was.
 */
#include "misc_src/string_value_blob.h"

#include <locale>
#include <sstream>
#include <vector>

namespace misc {
namespace {

// The classic locale's white space; bytes of 128 and above never count.
constexpr std::string_view classic_space = " \t\n\v\f\r";

std::string_view trim_right(std::string_view s) {
    std::size_t const last = s.find_last_not_of(classic_space);
    return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

// The result is a view into `s` and must not outlive its characters; blank text gives an empty
// view.
std::string_view trim(std::string_view s) {
    std::size_t const first = s.find_first_not_of(classic_space);
    return first == std::string_view::npos ? std::string_view{} : trim_right(s.substr(first));
}

std::istringstream classic_stream(std::string_view text) {
    std::istringstream in{std::string(text)};
    // Keeps '.' as the decimal point whatever global locale the process has set.
    in.imbue(std::locale::classic());
    return in;
}

// Drops every "!!" and the characters after it up to the next blank or tab, so a YAML type tag in
// front of a number leaves the number.
void remove_tags(std::string& value) {
    // Every pass erases at least the two marks, so the loop ends. "!!float 3.5" becomes " 3.5",
    // and the caller trims the blank.
    for (std::size_t pos = value.find("!!"); pos != std::string::npos; pos = value.find("!!")) {
        std::size_t const end = value.find_first_of(" \t", pos + 2);
        value.erase(pos, end == std::string::npos ? std::string::npos : end - pos);
    }
}

// Blanks count 1 and tabs 2 in the leading run; two per level.
std::size_t indent_level(std::string_view line) {
    std::size_t width = 0;
    for (char c : line) {
        if (c == ' ')
            width += 1;
        else if (c == '\t')
            width += 2;
        else
            break;
    }
    // Integer division drops an odd blank: three blanks are level 1, as are two blanks or one tab.
    return width / 2;
}

}  // namespace

std::optional<float> parse_float_opt(std::string_view text) {
    std::istringstream in = classic_stream(text);
    float value = 0.0f;
    in >> value;
    // Empty or non-numeric text fails here. Text after the number is not examined, so "3.5 60"
    // gives 3.5.
    if (in.fail())
        return std::nullopt;
    return value;
}

// The stream state is deliberately not tested: a failed extraction stores 0 in its component and every
// later extraction leaves its start value alone.
math::Vec2<float> parse_vec2(std::string_view text, math::Vec2<float> start) {
    // With start (7, 8), the text "1.5" gives (1.5, 8): the stream is at its end, so the second
    // extraction stores nothing.
    std::istringstream in = classic_stream(text);
    in >> start.x >> start.y;
    return start;
}

math::Vec3<float> parse_vec3(std::string_view text, math::Vec3<float> start) {
    std::istringstream in = classic_stream(text);
    in >> start.x >> start.y >> start.z;
    return start;
}

math::Vec4<float> parse_vec4(std::string_view text, math::Vec4<float> start) {
    std::istringstream in = classic_stream(text);
    in >> start.x >> start.y >> start.z >> start.w;
    return start;
}

std::optional<misc::SnowyMaterial> parse_snowy_material(std::string_view text) {
    std::istringstream in = classic_stream(text);
    misc::SnowyMaterial m;
    in >> m.first_ >> m.amount_;
    // Both numbers are required: "10" alone fails on the second extraction and gives none.
    if (in.fail())
        return std::nullopt;
    return m;
}

namespace ns_stringvalue {

string_value_blob::string_value_blob(std::string_view text) {
    std::vector<std::string> sections;
    std::size_t begin = 0;
    // A last line without a newline sets `end` to the text's size, so `begin` passes it and the
    // loop stops. Text ending in a newline takes one more pass with an empty line, which is
    // skipped.
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;

        // A '#' cuts the line wherever it stands, even inside a value. Leading blanks stay,
        // because the level is measured from them below.
        if (std::size_t const hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim_right(line);
        if (line.empty())
            continue;

        // The first colon splits the line, so a value may contain more colons. A line without one
        // serves as both key and value.
        std::size_t const colon = line.find(':');
        std::string_view const key = trim(colon == std::string_view::npos ? line : line.substr(0, colon));
        std::string value(colon == std::string_view::npos ? line : line.substr(colon + 1));
        remove_tags(value);
        value = std::string(trim(value));

        // Closes the sections at this depth or deeper. After "cam:" and "  telescope:", the line "
        // fov: 20 60" is level 2 and becomes "cam.telescope.fov"; a following "  near: 1" is level
        // 1, drops "telescope" and becomes "cam.near".
        std::size_t const level = indent_level(line);
        if (sections.size() > level)
            sections.resize(level);

        std::string full_key;
        for (std::string const& section : sections) {
            full_key += section;
            full_key += '.';
        }
        full_key += key;

        // A key without a value opens a section and gets no entry of its own; a value that was
        // just a tag counts as empty too.
        if (value.empty()) {
            sections.emplace_back(key);
            continue;
        }
        // A repeated full key overwrites the earlier entry, so the last line wins.
        string_value& entry = values[full_key];
        entry.typed = UnparsedType{};
        entry.text = std::move(value);
    }
}

// The pointer refers to the blob's own entry, so it must not outlive the blob.
string_value const* string_value_blob::find(std::string_view key) const {
    auto const it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

string_value_blob extract_prefixed(string_value_blob const& blob, std::string_view prefix) {
    string_value_blob out;
    for (auto const& [key, value] : blob.values) {
        // The length test also guarantees that `prefix.size() + 1` is a valid position for the
        // substr below.
        if (key.size() <= prefix.size() || std::string_view(key).substr(0, prefix.size()) != prefix)
            continue;
        // The extra 1 skips the separator, so the prefix is passed without its dot: "cam" turns
        // "cam.fov" into "fov".
        std::string new_key = key.substr(prefix.size() + 1);
        if (new_key.empty())
            continue;
        out.values.emplace(std::move(new_key), value);
    }
    return out;
}

}  // namespace ns_stringvalue
}  // namespace misc

namespace misc::property_map {
namespace {

// Null when the entry holds another type or is still unparsed; callers then fall back to the text.
template <typename T>
T const* stored(string_value const& value) {
    return std::get_if<T>(&value.typed);
}

}  // namespace

void value_as_float(string_value const& value, float& out) {
    if (auto const* v = stored<float>(value)) {
        out = *v;
        return;
    }
    // Text that does not parse leaves `out` alone, so the caller can preset a default.
    if (auto const parsed = misc::parse_float_opt(value.text))
        out = *parsed;
}

void value_as_vec4(string_value const& value, math::Vec4<float>& out) {
    if (auto const* v = stored<math::Vec4<float>>(value)) {
        out = *v;
        return;
    }
    // Unlike the float case, this always overwrites `out`: components missing from the text come
    // from `{}`, not from the caller's value.
    out = misc::parse_vec4(value.text, {});
}

void get_float(string_value_blob const& blob, std::string_view key, float& out) {
    if (auto const* value = blob.find(key))
        value_as_float(*value, out);
}

void get_vec2(string_value_blob const& blob, std::string_view key, math::Vec2<float>& out) {
    auto const* value = blob.find(key);
    if (!value)
        return;
    if (auto const* v = stored<math::Vec2<float>>(*value))
        out = *v;
    else
        out = misc::parse_vec2(value->text, {});
}

void get_vec3(string_value_blob const& blob, std::string_view key, math::Vec3<float>& out) {
    auto const* value = blob.find(key);
    if (!value)
        return;
    if (auto const* v = stored<math::Vec3<float>>(*value))
        out = *v;
    else
        out = misc::parse_vec3(value->text, {});
}

void get_vec4(string_value_blob const& blob, std::string_view key, math::Vec4<float>& out) {
    if (auto const* value = blob.find(key))
        value_as_vec4(*value, out);
}

void get_snowy_material(string_value_blob const& blob, std::string_view key, misc::SnowyMaterial& out) {
    auto const* value = blob.find(key);
    if (!value)
        return;
    // Needs a complete pair: if the text lacks a number, `out` keeps both of its old values.
    if (auto const* v = stored<misc::SnowyMaterial>(*value))
        out = *v;
    else if (auto const parsed = misc::parse_snowy_material(value->text))
        out = *parsed;
}

}  // namespace misc::property_map
