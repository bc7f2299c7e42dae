#pragma once
// Choosing the display language at start-up: the player's stored choice, else the system's. The
// system's preferred languages come from the platform layer (kestel::apple_util::preferred_locales);
// this area is handed the list and never asks the system itself.

#include <string>
#include <string_view>
#include <vector>

namespace ns_loc {

class Localizator;

// The system's most preferred language: the first of `locales` (tags such as "sv" or "en-US", most
// preferred first, as the platform lists them); empty when the list is.
std::string preferred_language(std::vector<std::string> const& locales);

// The loading step "Set language": `stored_language` (the local preference "language"), or when that
// is empty the most preferred of `locales`, handed to `Localizator::set_language_id`. A tag with a
// region part selects English, so does an unknown tag or an empty list. Requires the installed
// dictionary.
void set_display_language(Localizator& loc, std::string_view stored_language,
                          std::vector<std::string> const& locales);

}  // namespace ns_loc
