// A saved-game copy (a local file or the cloud copy): the container or plain text, read as a
// candidate and into the holder's record; what it reads as must be written and read back the same.

#include <cstdlib>

#include "fuzz_support.h"
#include "game_src/saves/saved_game_merge.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace game::ns_savedgameutil;
    parsed_savedgame_data_t const parsed = rawdata_to_parseddata_func({data, size}, game::EParsedDataSrc::Cloud);
    (void)prefstrings_to_savedgamedata_func(parsed.prefstrings_);
    std::string const text = game::PreferencesUtil::MapToRawString(parsed.prefstrings_);
    // A saved game is kilobytes; packing megabytes of text again would only slow the search down.
    if (text.size() > 65536) return 0;
    zuv_fuzz::expect_failures([&] {
        std::vector<unsigned char> const packed = game::PackSavedGameText(text);
        parsed_savedgame_data_t const again = rawdata_to_parseddata_func(packed, game::EParsedDataSrc::LocalDisc);
        if (game::PreferencesUtil::MapToRawString(again.prefstrings_) != text) std::abort();
        if (!text.empty() && again.progress_ != parsed.progress_) std::abort();
    });
    return 0;
}
