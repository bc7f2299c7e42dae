// A saved-game copy (a local file or the cloud copy): the container or plain text, read as a
// candidate and into the holder's record; the text it reads as, written out, must read back the same.
// (Packing is left to the unit tests: the encoder's fixed cost per call would slow the search down
// tenfold.)

#include <cstdlib>

#include "fuzz_support.h"
#include "game_src/saves/saved_game_merge.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace game::ns_savedgameutil;
    parsed_savedgame_data_t const parsed = rawdata_to_parseddata_func({data, size}, game::EParsedDataSrc::Cloud);
    (void)prefstrings_to_savedgamedata_func(parsed.prefstrings_);
    std::string const text = game::PreferencesUtil::MapToRawString(parsed.prefstrings_);
    // A text that starts with the container's magic is no text the game writes (it would read as a
    // container, or as the empty one at 16 bytes).
    if (text.starts_with("topngzip")) return 0;
    std::span<unsigned char const> const bytes(reinterpret_cast<unsigned char const*>(text.data()), text.size());
    parsed_savedgame_data_t const again = rawdata_to_parseddata_func(bytes, game::EParsedDataSrc::LocalDisc);
    if (game::PreferencesUtil::MapToRawString(again.prefstrings_) != text) std::abort();
    if (!text.empty() && again.progress_ != parsed.progress_) std::abort();
    return 0;
}
