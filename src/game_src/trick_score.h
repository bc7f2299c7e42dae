#pragma once
// The key text of a trick sequence, by which repetitions of the same trick are recognised. A
// stand-in until the trick scoring arrives: it spells the record kinds in order, so two sequences
// have the same key exactly when their components come in the same order.

#include <span>
#include <string>

#include "game_src/trick_record.h"

namespace game::trick_score {

std::string records_to_text(std::span<trick_record_t const> records);

}  // namespace game::trick_score
