/*
 * Picks one tag by priority and hands it on.
 */
#include "loc_src/display_language.h"

#include "loc_src/localizator.h"

namespace ns_loc {

std::string preferred_language(std::vector<std::string> const& locales) {
    return locales.empty() ? std::string() : locales.front();
}

void set_display_language(Localizator& loc, std::string_view stored_language,
                          std::vector<std::string> const& locales) {
    // Only the first locale counts: with nothing stored, {"xx", "de"} selects English, because
    // "de" is never tried.
    if (!stored_language.empty())
        loc.set_language_id(stored_language);
    else
        loc.set_language_id(preferred_language(locales));
}

}  // namespace ns_loc
