#pragma once

namespace game {

// The cloud-service proxy: the game's side of Game Center (sign-in, leaderboards, cloud saves).
class CSPProxy {};

}  // namespace game
