#pragma once
// The dictionary's source table (content/loc/dictionary.tsv) and the "multidict.raw" writer. Used by
// the dictionary baker and by the tests that check what it writes.
//
// The table is UTF-8 text, one entry a line, fields separated by TAB:
//   key  en  sv  pt  ru  it  fr  de  es  ja  zh
// Empty lines and lines starting with "#" are skipped. The key is the English text the code looks up,
// printable ASCII. Trailing fields may be left out. An empty English text means the key itself; any
// other empty text means the English text, so an untranslated text shows in English, as a missing key
// does. Every text holds as many "{}" placeholders as its key. Texts cannot hold a TAB or a line break.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "loc_src/dict_holder.h"

namespace tools {

// Throws std::runtime_error naming `source_name` and the line of the first fault: a key that is
// empty, not printable ASCII or repeated, more than eleven fields, text that is not valid UTF-8, or a
// text whose placeholder count differs from its key's.
ns_loc::dictionary_t parse_dictionary_table(std::string_view text, std::string_view source_name);

// UTF-8 to UTF-32; none for malformed input (bad sequences, overlong forms, surrogates, past U+10FFFF).
std::optional<std::u32string> decode_utf8(std::string_view text);

// "multidict.raw", little-endian.
void write_multidict(std::ostream& out, ns_loc::dictionary_t const& dictionary);

}  // namespace tools
