#pragma once
// Session values the player step keeps between frames: the contact list (its storage survives the
// frames) and a counter of the random draws of pole swings. A plain record the session state owns;
// the contacts' type and the step that fills them are player_step.h's, which a user of the
// contacts includes. Standard headers only.

#include <cstdint>
#include <vector>

namespace game {

struct ContactEntry;

struct player_step_block_t {
    std::vector<ContactEntry> contacts_;
    std::uint64_t random_draws_ = 0;
};

}  // namespace game
