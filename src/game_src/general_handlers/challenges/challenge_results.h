#pragma once
// A challenge's kept results in a mountain's achievements record. The saved-game holder writes them
// through to the saved game's strings (saves/scene_achievements.h) after every change.
//
//   if (game::InsertChallengeResult(achievements, challenge, 41.5f, sport))
//       ...                                  // a new best
//
// Worker thread (the challenge handler), or the main thread while the worker is idle (loading).

#include <cstdint>

#include "game_src/saves/scene_achievements.h"

namespace game {

struct ChallengeInfo;

// Records a finished run: the last result, and the result with its sport among the kept ones (the
// middle one goes when more than ten remain, never the best, the worst or this one). The best result
// becomes the first kept one. True when this result is not 0 and is now the best. A negative result
// is a programming error.
bool InsertChallengeResult(SceneAchievements& achievements, ChallengeInfo const& challenge, float result,
                           std::uint32_t sport);

}  // namespace game
