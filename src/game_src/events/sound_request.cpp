/*
 * Copies a sound's name into the request's inline array, zero-filling it first so a shorter name
 * leaves no old characters behind.
 */
#include "game_src/events/sound_request.h"

#include <algorithm>

#include "util_src/exception.h"

namespace game {

void sound_request_t::SetName(std::string_view text) {
    KESTEL_ASSERT_MSG(text.size() <= kMaxNameLength, "sound name too long:" << std::string(text));
    name.fill('\0');
    std::copy(text.begin(), text.end(), name.begin());
    name_length = text.size();
}

}  // namespace game
