#pragma once
// The popups a PopupOpened event opens (its payload's kind byte) and its flag bits. Stored histories
// and network messages carry them, so a kind never changes its number. Standard headers only.

#include <cstdint>

namespace game::ns_popup {

// Flag bits.
inline constexpr std::uint8_t kModal = 1;

// Kinds.
inline constexpr std::uint8_t kDuelStart = 0;         // a duel's start countdown
inline constexpr std::uint8_t kChallengeResult = 1;   // a finished challenge's result
inline constexpr std::uint8_t kInformation = 2;       // a scene information text; the text is its key
inline constexpr std::uint8_t kSkiPasses = 3;         // ski passes collected or won
inline constexpr std::uint8_t kItemFound = 4;         // an inventory item found
inline constexpr std::uint8_t kMountainUnlocked = 5;  // the text is the mountain's index in decimal
inline constexpr std::uint8_t kGameOver = 6;          // after a crash; also once a sport is chosen
inline constexpr std::uint8_t kAllMedals = 7;         // every challenge of a mountain at gold
inline constexpr std::uint8_t kAllTopLevels = 8;      // every top level of a mountain collected
inline constexpr std::uint8_t kOneSkiPassLeft = 9;
inline constexpr std::uint8_t kDuelInvitation = 10;  // a duel offered by another participant
inline constexpr std::uint8_t kSportChoice = 11;     // skis or snowboard, until a sport is chosen

}  // namespace game::ns_popup
