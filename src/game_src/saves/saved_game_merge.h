#pragma once
// Reading and packing saved-game copies, and choosing the player's progress among them. Every copy (the three
// local files, the cloud copies, the holder's own text) is parsed into a candidate; the candidate
// with the highest "game_progress" is the best (the larger text among equals, the holder's own
// copy before both), and what the others hold beyond it that is plainly progress (items, lift
// rides, stars, star groups, results, records, experience points) is merged into it.
//
//   auto candidates = rawdatas_to_parsed_datas(disc, {n, EParsedDataSrc::LocalDisc});
//   ImportParsedSavedGameDatas(holder, info, std::move(candidates));
//
// Parsing runs on any thread; the import on the thread that owns the holder.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_data.h"

namespace game {

class SavedGameHolder;
struct SavedGameHolderLoadingInfo;

enum class EParsedDataSrc : std::int32_t { Undefined = 0, Ram = 1, LocalDisc = 2, Cloud = 3 };

// A copy larger than this is refused before it is decoded: the progress text is kilobytes, and the
// container's own bound (misc::raw_container_max_bytes) keeps its decoded text below the same size.
inline constexpr std::size_t kSavedGameMaxBytes = std::size_t{8} << 20;

namespace ns_savedgameutil {

struct parsed_savedgame_data_t {
    EParsedDataSrc src_ = EParsedDataSrc::Undefined;
    preference_map_t prefstrings_;
    std::int64_t progress_ = -1;  // "game_progress"; -1 when absent or unreadable
    std::int64_t size_ = 0;       // bytes of the text
};

// "game_progress" as a signed decimal (leading blanks and trailing characters tolerated); -1 when
// absent, empty or unreadable.
std::int64_t progress_of(preference_map_t const& strings);

// The saved game's filter of values read from text: result lists and the scene list sorted and
// without duplicates, result sports emptied.
std::string load_filter(std::string_view key, std::string value);

// The candidate of one copy: the container's text, or the bytes themselves as text when they are no
// container (or a damaged one). Empty bytes, a copy above kSavedGameMaxBytes and any failure give
// the empty candidate (source Undefined, progress -1). `src` must not be Undefined.
parsed_savedgame_data_t rawdata_to_parseddata_func(std::span<unsigned char const> bytes, EParsedDataSrc src);
std::vector<parsed_savedgame_data_t> rawdatas_to_parsed_datas(std::vector<std::vector<unsigned char>> const& raw_datas,
                                                              std::vector<EParsedDataSrc> const& srces);

// Best first: highest progress, then the larger text, then the holder's own copy at the top
// progress to the front.
void order_parseddatas_best_first(std::vector<parsed_savedgame_data_t>& refined_datas);

// Merges every other candidate into the front one (see the file comment); when that changed the
// front's strings, its "game_progress" rises by the number of keys changed, so the merged copy
// outranks every copy it was made from. Returns the number of keys changed.
std::size_t merge_ordered_parseddatas_to_best(std::vector<parsed_savedgame_data_t>& refined_datas);

// The holder's record built from merged strings. Scene names that are not plain lower-case
// identifiers are skipped with the error "Invalid scene firstname <name>".
saved_game_data_t prefstrings_to_savedgamedata_func(preference_map_t strings);

}  // namespace ns_savedgameutil

// The bytes written for `text`: its container, or the text itself when the container does not read
// back as the text. Throws util::exception when the encoder fails.
std::vector<unsigned char> PackSavedGameText(std::string_view text);

// Books the candidates in the loading information, chooses and merges them, and installs the result
// in the holder, or, when no candidate has a progress, logs "SavedGameHolder read failure" and
// leaves the holder as it was (import source 1). The holder is marked imported in every case.
// `parsed_datas` must not be empty.
void ImportParsedSavedGameDatas(SavedGameHolder& holder, SavedGameHolderLoadingInfo& info,
                                std::vector<ns_savedgameutil::parsed_savedgame_data_t> parsed_datas);

}  // namespace game
