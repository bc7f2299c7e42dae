#pragma once
// Choosing the display language at start-up: the player's stored choice, else the system's.

#include <string>
#include <string_view>

namespace ns_loc {

class Localizator;

// The system's most preferred language as a tag: the language code, with "-" and the region when the
// system names one ("sv", "en-US"), the form the phone's own list uses; empty when the system names
// none. On Linux it comes from the locale variables (LANG, LANGUAGE, ...), read at each call.
std::string system_preferred_language();

// The loading step "Set language": `stored_language` (the local preference "language"), or when that
// is empty the system's most preferred language, handed to `Localizator::set_language_id`. A tag with
// a region part selects English, so does an unknown tag. Requires the installed dictionary.
void set_display_language(Localizator& loc, std::string_view stored_language);

}  // namespace ns_loc
