/*
 * Joins the record kinds as decimal numbers with commas: kinds 3 and 1 give "3,1", no records an
 * empty string.
 */
#include "game_src/trick_score.h"

namespace game::trick_score {

std::string records_to_text(std::span<trick_record_t const> records) {
    std::string text;
    for (trick_record_t const& r : records) {
        if (!text.empty())
            text += ',';
        text += std::to_string(r.kind);
    }
    return text;
}

}  // namespace game::trick_score
