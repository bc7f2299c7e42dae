/*
 * Turns the tab-separated text table into the in-memory dictionary and serialises that dictionary
 * to a stream. Parsing takes one line at a time: the key is checked first, then each language's
 * field is decoded and its placeholders are compared with the key's. The first fault throws, so a
 * caller gets either a whole dictionary or none. Writing is a separate step that takes the
 * finished dictionary.
 */
#include "multidict_source.h"

#include <cereal/archives/portable_binary.hpp>

#include <cstdint>
#include <ostream>
#include <set>
#include <stdexcept>
#include <vector>

#include "loc_src/multidict_archive.h"
#include "util_src/string_util.h"

namespace tools {

namespace {

// Counts only the exact pair "{}", without overlap. For "{} of {}" the search hits 0, resumes at
// 2, hits 6, resumes at 8 (the end) and stops with 2.
std::size_t placeholder_count(std::u32string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find(U"{}"); at != std::u32string_view::npos; at = text.find(U"{}", at + 2))
        ++count;
    return count;
}

// Bytes from 0x80 up are refused whether char is signed (they are negative, so below 0x20) or
// unsigned (above 0x7e). An empty text passes, so the caller tests for that itself.
bool is_printable_ascii(std::string_view text) {
    for (char const c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

// Being noreturn, it lets callers go on after a failed check without an else branch.
[[noreturn]] void fail(std::string_view source_name, std::size_t line, std::string const& message) {
    throw std::runtime_error(std::string(source_name) + ":" + std::to_string(line) + ": " + message);
}

}  // namespace

// The lead byte's high bits give the sequence length and each further byte adds six bits: C3 A9
// starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
std::optional<std::u32string> decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto const lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t min_code = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2, code = lead & 0x1f, min_code = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3, code = lead & 0x0f, min_code = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4, code = lead & 0x07, min_code = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            auto const next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3f);
        }
        // The bit masks alone let these through: C0 80 would decode to 0, below its minimum of
        // 0x80, and F5 80 80 80 to 0x140000.
        if (code < min_code || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return std::nullopt;
        out.push_back(code);
        i += length;
    }
    return out;
}

ns_loc::dictionary_t parse_dictionary_table(std::string_view text, std::string_view source_name) {
    ns_loc::dictionary_t dictionary;
    std::size_t line_number = 0;
    std::size_t line_start = 0;
    while (line_start < text.size()) {
        std::size_t line_end = text.find('\n', line_start);
        // A last line without a line break still counts; line_start then passes the end and the
        // loop stops.
        if (line_end == std::string_view::npos)
            line_end = text.size();
        std::string_view line = text.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        // Counted before any line is skipped, so messages give the line's real place in the file.
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        std::vector<std::string> const fields = util::split_view(line, "\t", 1);
        std::string const& key = fields[0];
        if (key.empty() || !is_printable_ascii(key))
            fail(source_name, line_number, "the key must be non-empty printable ASCII");
        if (fields.size() > 1 + ns_loc::language_count)
            fail(source_name, line_number,
                 "more than " + std::to_string(1 + ns_loc::language_count) + " fields");
        if (dictionary.contains(key))
            fail(source_name, line_number, "key \"" + key + "\" repeated");

        std::u32string const key_text = util::to_u32string(key);
        std::size_t const placeholders = placeholder_count(key_text);
        ns_loc::entry_texts_t texts;
        // Language 0 has to come first, because later empty fields copy texts[0]. Field 0 is the
        // key, so a language's text is at language + 1.
        for (std::size_t language = 0; language < ns_loc::language_count; ++language) {
            std::string_view const field =
                language + 1 < fields.size() ? std::string_view(fields[language + 1]) : std::string_view();
            std::string_view const code = ns_loc::language_codes[language];
            // No placeholder check is needed here: the text is the key's own or texts[0], which
            // has already matched the key.
            if (field.empty()) {
                texts[language] = language == 0 ? key_text : texts[0];
                continue;
            }
            std::optional<std::u32string> decoded = decode_utf8(field);
            if (!decoded)
                fail(source_name, line_number, std::string(code) + " text is not valid UTF-8");
            // Only the number is compared, so a translation may move its placeholders to suit its
            // word order.
            if (placeholder_count(*decoded) != placeholders)
                fail(source_name, line_number,
                     std::string(code) + " text has another number of \"{}\" placeholders than its key");
            texts[language] = std::move(*decoded);
        }
        dictionary.emplace(key, std::move(texts));
    }
    return dictionary;
}

void write_multidict(std::ostream& out, ns_loc::dictionary_t const& dictionary) {
    // The byte order is fixed here, so the asset does not depend on the machine that bakes it.
    cereal::PortableBinaryOutputArchive ar(out, cereal::PortableBinaryOutputArchive::Options::LittleEndian());
    ns_loc::multidict::save_dictionary(ar, dictionary);
}

}  // namespace tools
