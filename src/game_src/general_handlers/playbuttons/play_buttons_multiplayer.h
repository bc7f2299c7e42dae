#pragma once
// The play buttons' actions in a local-network room: the dice button proposes a random challenge
// to the room, and an invisible button over the participants badge either warps the player behind
// the next participant or, while the telescope follows participants, turns it to the next one.
// The pure rules (which challenge, which participant, which place) are free functions of their
// own so that they can be tested without a session.
//
// Worker thread: the play buttons' update and their tap actions.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "math_src/vec.h"

namespace math {
class marray_bool;
}

namespace game {

struct ChallengeInfo;
class SceneParticipants;
struct SessionInfo;
struct SessionMutator;

// Whether a random room challenge may be this one: by its multiplayer mode (2 and 3 yes, 1 no),
// else a top-to-bottom trial or a gate challenge that is not a trial.
bool IsRandomRoomChallenge(ChallengeInfo const& c);

// The challenges a random proposal may pick from: the eligible ones that the fewest participants
// run, without the one the room's newest participant runs. `challenges` in scene order; the result
// holds challenge indices in that order (possibly empty).
std::vector<std::uint32_t> RandomChallengeCandidates(std::span<ChallengeInfo const> challenges,
                                                     SceneParticipants const& room);

// The participant after the one with id `last` among `ids` (ascending), wrapping round; the first when
// none has that id; none for an empty list.
std::optional<std::uint32_t> NextWarpTarget(std::span<std::uint32_t const> ids, std::uint32_t last);

// The place a warp behind `target` lands on: up to 50 candidates 2 to 3.5 m behind it within 60
// degrees of its reverse heading, drawn from `random` two numbers each (the cursor advances by two
// per candidate); the first whose cell of `blocked` (over world_min..world_max) is clear, else one
// metre ahead of it. An empty grid blocks nothing.
math::Vec2<float> WarpPlace(math::Vec2<float> position, math::Vec2<float> velocity, math::marray_bool const& blocked,
                            math::Vec2<float> world_min, math::Vec2<float> world_max, std::span<float const> random,
                            std::uint64_t& cursor);

// The id after `current` among the room's ids other than `local`, wrapping round; the first when
// `current` is not among them; none when nobody else is in the room.
std::optional<std::uint32_t> NextFollowedParticipant(std::span<std::uint32_t const> ids, std::uint32_t local,
                                                     std::uint32_t current);

// The tap actions.
void ProposeRandomChallenge(SessionInfo const& info, SessionMutator& mutator);
void WarpToNextParticipant(SessionInfo const& info, SessionMutator& mutator);
void FollowNextParticipant(SessionInfo const& info, SessionMutator& mutator);

// The participants badge: the rewind rectangle without a room; in a room shifted right by 1.25 of
// its width, or by 0.25 while the telescope is active.
math::Rect<float> ParticipantsRect(math::Rect<float> rewind, bool multiplayer, bool telescope_active);

}  // namespace game
