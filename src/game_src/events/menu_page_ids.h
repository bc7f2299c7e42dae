#pragma once
// The game menu's page ids, as the MenuPage event carries them. Stored histories and network
// messages carry them too, so an id never changes its number. Standard headers only.

#include <cstdint>

namespace game::ns_gamemenu {

inline constexpr std::uint8_t kPageNetworkInfo = 0;
inline constexpr std::uint8_t kPageSystemInfo = 1;
inline constexpr std::uint8_t kPageJukebox = 2;
inline constexpr std::uint8_t kPagePrivacyPolicy = 3;
inline constexpr std::uint8_t kPageCredits = 4;
inline constexpr std::uint8_t kPageJoypadHelp = 5;
inline constexpr std::uint8_t kPageHelp = 6;
inline constexpr std::uint8_t kPageSettings = 7;
inline constexpr std::uint8_t kPageSplash = 9;  // the title screen; the current page without a MenuPage event
inline constexpr std::uint8_t kPageMinimap = 10;
inline constexpr std::uint8_t kPageInventory = 11;
inline constexpr std::uint8_t kPageSkins = 12;

}  // namespace game::ns_gamemenu
