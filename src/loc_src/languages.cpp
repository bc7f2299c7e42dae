/*
 * Maps language tags to indices and indices to drawing rules. A tag passes through the alias table
 * to a two-letter code, whose position in the shared code list becomes the index. The font and
 * wrapping choices start from that index, so the order of the list binds them all.
 */
#include "loc_src/languages.h"

#include <algorithm>
#include <utility>

#include "util_src/string_util.h"

namespace ns_loc {

namespace {

// Searched in this order; the first row whose alias equals the lower-cased tag wins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> alias_table = {{
    {"en", "en"}, {"eng", "en"},                                                              //
    {"es", "es"}, {"spa", "es"},                                                              //
    {"de", "de"}, {"ger", "de"}, {"deu", "de"}, {"gem", "de"}, {"gsw", "de"}, {"nds", "de"},  //
    {"fr", "fr"}, {"fre", "fr"}, {"fra", "fr"},                                               //
    {"ru", "ru"}, {"rus", "ru"}, {"ukr", "ru"},                                               //
    {"it", "it"}, {"ita", "it"},                                                              //
    {"pt", "pt"}, {"por", "pt"},                                                              //
    {"ja", "ja"}, {"jpn", "ja"},                                                              //
    {"zh", "zh"}, {"chi", "zh"}, {"zho", "zh"},                                               //
}};

}  // namespace

std::optional<std::string> language_alias(std::string_view tag) {
    std::string const lowered = util::to_lower_inplace(std::string(tag));
    for (auto const& [alias, code] : alias_table) {
        if (lowered == alias)
            return std::string(code);
    }
    return std::nullopt;
}

std::uint32_t language_index_for_tag(std::string_view tag) {
    std::optional<std::string> const alias = language_alias(tag);
    // The view may point into `alias`, which therefore has to live until the search ends. "UKR"
    // becomes "ru" and gives 3; "SV" has no alias, keeps its capitals and gives 0.
    std::string_view const candidate = alias ? std::string_view(*alias) : tag;
    // All codes have two letters, so "en-US" can stop here.
    if (candidate.size() != 2)
        return 0;
    auto const it = std::find(language_codes.begin(), language_codes.end(), candidate);
    return it == language_codes.end() ? 0 : static_cast<std::uint32_t>(it - language_codes.begin());
}



std::string_view font_for_language(std::uint32_t language, std::string_view font) {
    // The bound is checked before indexing; an index such as 10 falls through to "mplus".
    if (language < ns_loc::language_count) {
        std::string_view const code = ns_loc::language_codes[language];
        auto const& latin = ns_loc::latin_language_codes;
        if (std::find(latin.begin(), latin.end(), code) != latin.end())
            return font;
    }
    return "mplus";
}

bool is_language_japanese(std::uint32_t language) {
    // 8 is the position of "ja" in `language_codes` and must follow any reordering.
    return language == 8;
}

}  // namespace ns_loc
