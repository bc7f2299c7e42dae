// Two saved-game copies in, one out: the first byte says where the input splits into the two copies
// (each a container or plain text). The merged copy keeps every item either copy owns and at least
// the higher progress, and reads back as what it is.

#include <algorithm>
#include <cstdlib>

#include "fuzz_support.h"
#include "game_src/saves/saved_game_merge.h"

namespace {

bool Owns(game::preference_map_t const& map, std::string const& key) {
    auto const it = map.find(key);
    return it != map.end() && std::atof(it->second.c_str()) != 0.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace game::ns_savedgameutil;
    if (size == 0) return 0;
    std::size_t const split = 1 + (size - 1) * data[0] / 255;
    std::vector<parsed_savedgame_data_t> copies;
    copies.push_back(rawdata_to_parseddata_func({data + 1, split - 1}, game::EParsedDataSrc::Cloud));
    copies.push_back(rawdata_to_parseddata_func({data + split, size - split}, game::EParsedDataSrc::LocalDisc));
    std::vector<parsed_savedgame_data_t> const inputs = copies;

    order_parseddatas_best_first(copies);
    merge_ordered_parseddatas_to_best(copies);
    parsed_savedgame_data_t const& best = copies.front();
    std::int64_t const highest = std::max(inputs[0].progress_, inputs[1].progress_);
    if (best.progress_ < highest) std::abort();
    if (best.progress_ >= 0) {
        for (auto const& input : inputs)
            for (auto const& [key, value] : input.prefstrings_)
                if (key.starts_with("inventory_item.") && Owns(input.prefstrings_, key) && !Owns(best.prefstrings_, key))
                    std::abort();
    }
    game::saved_game_data_t const record = prefstrings_to_savedgamedata_func(best.prefstrings_);
    if (!std::is_sorted(record.loaded_headers.begin(), record.loaded_headers.end())) std::abort();
    if (progress_of(record.strings) != best.progress_ && best.progress_ >= 0) std::abort();
    return 0;
}
