// The local preference file ("brenholt_preferences_local.json"), parsed as PreferencesLocal::Load
// does, then written back and parsed again: what the game writes it must read back the same.

#include <cstdlib>

#include "fuzz_support.h"
#include "game_src/saves/preferences_local.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const keep = [](std::string_view, std::string value) { return value; };
    game::preference_map_t const map = game::raw_string_to_map(zuv_fuzz::as_text(data, size), keep);
    std::string const written = game::PreferencesUtil::MapToRawString(map);
    game::preference_map_t const again = game::raw_string_to_map(written, keep);
    if (game::PreferencesUtil::MapToRawString(again) != written) std::abort();
    return 0;
}
