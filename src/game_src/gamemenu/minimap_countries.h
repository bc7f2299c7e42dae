#pragma once
// The country each mountain belongs to: its name under the mountain's name in the map's left panel,
// and its flag beside it. Looked up by the mountain's identifier (the scene header's first name),
// compared exactly, case included; an identifier the table does not hold belongs to "Unknown Country"
// and shows the studio's flag.
//
//   std::u32string const country = game::GetCountryDisplayName("dalarna");   // "Sweden", translated
//   sprite.set_name(game::GetMountainFlagName("dalarna"));                    // "flag_sv"
//
// Any thread (the translation reads the globals' dictionary).

#include <string>
#include <string_view>

namespace game {

// The dictionary key of the mountain's country ("Unknown Country" for any other identifier).
std::string_view GetCountryKey(std::string_view identifier);
// The country's name in the display language.
std::u32string GetCountryDisplayName(std::string_view identifier);
// The flag's texture name; static text.
std::string_view GetMountainFlagName(std::string_view identifier);

}  // namespace game
