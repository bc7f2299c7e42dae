#include "loc_src/display_language.h"

#include <SDL.h>

#include "loc_src/localizator.h"

namespace ns_loc {

std::string system_preferred_language() {
    // Needs no SDL_Init: the list is built from the environment at each call.
    SDL_Locale* const locales = SDL_GetPreferredLocales();
    if (locales == nullptr)
        return {};
    std::string tag;
    if (locales[0].language != nullptr) {
        tag = locales[0].language;
        if (locales[0].country != nullptr && locales[0].country[0] != '\0')
            tag += std::string("-") + locales[0].country;
    }
    SDL_free(locales);
    return tag;
}

void set_display_language(Localizator& loc, std::string_view stored_language) {
    if (!stored_language.empty())
        loc.set_language_id(stored_language);
    else
        loc.set_language_id(system_preferred_language());
}

}  // namespace ns_loc
