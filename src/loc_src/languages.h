#pragma once
// The ten display languages, their two-letter codes and the tags that stand for them.
//
// A language index (0..9) is also the position of a language's text in every dictionary entry:
//   0 en, 1 sv, 2 pt, 3 ru, 4 it, 5 fr, 6 de, 7 es, 8 ja, 9 zh.
// Russian, Japanese and Chinese are drawn with the "mplus" font, whose glyphs cover their scripts;
// the other seven use whatever font the caller draws with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns_loc {

inline constexpr std::size_t language_count = 10;

inline constexpr std::array<std::string_view, language_count> language_codes = {"en", "sv", "pt", "ru", "it",
                                                                                "fr", "de", "es", "ja", "zh"};

// The languages written in Latin script.
inline constexpr std::array<std::string_view, 7> latin_language_codes = {"en", "sv", "pt", "it",
                                                                         "fr", "de", "es"};

// The canonical code of a language tag: the tag is lower-cased (ASCII) and compared whole with the
// alias table ("eng" -> "en", "deu" -> "de", "ukr" -> "ru", ...). None for a tag the table lacks, which
// includes every tag with a region or script part ("en-US") and "sv" (Swedish has no alias row).
std::optional<std::string> language_alias(std::string_view tag);

// The index a tag selects: its alias when it has one, else the tag itself unchanged, compared with the
// ten codes; 0 (English) when nothing matches.
std::uint32_t language_index_for_tag(std::string_view tag);



// `font` for a Latin-script language, "mplus" for Russian, Japanese and Chinese (and any index past
// the ten languages).
std::string_view font_for_language(std::uint32_t language, std::string_view font);

// True only for Japanese (8): the per-character wrapping flag of `util::word_wrap_u32`. Chinese text
// keeps word wrapping.
bool is_language_japanese(std::uint32_t language);

}  // namespace ns_loc
