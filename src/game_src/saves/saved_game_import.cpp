/*
 * Turns the parsed copies of a saved game into the content of the holder. The candidates' figures
 * are booked first, then the copies are ordered and merged into the front one, and the strings of
 * that one are installed. The order matters: merging relies on the sorted list and raises the
 * front's progress, so booking later would record a figure no copy had. The early exits leave the
 * holder's content alone.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/saves/saved_game_merge.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {

using namespace ns_savedgameutil;

namespace {

// The status values do not follow the enumerators (Ram is 1 there and 4 here), so a cast would not
// do.
std::uint32_t ImportSource(EParsedDataSrc src) {
    switch (src) {
        case EParsedDataSrc::LocalDisc: return 2;
        case EParsedDataSrc::Cloud: return 3;
        case EParsedDataSrc::Ram: return 4;
        default: return 5;
    }
}

void BookCandidates(SavedGameHolderLoadingInfo& info, std::vector<parsed_savedgame_data_t> const& candidates) {
    // There can be several cloud copies, and the highest progress among them is booked; -1 remains
    // when there is none.
    std::int64_t cloud_best = -1;
    bool cloud_seen = false;
    for (auto const& c : candidates) {
        if (c.src_ == EParsedDataSrc::Cloud) {
            cloud_seen = true;
            cloud_best = std::max(cloud_best, c.progress_);
        } else if (c.src_ == EParsedDataSrc::LocalDisc) {
            info.disc_candidate_progress = c.progress_;
        } else if (c.src_ == EParsedDataSrc::Ram) {
            info.ram_candidate_progress = c.progress_;
        }
    }
    info.cloud_candidate_progress = cloud_best;
    // Only ever raised here, so an import without cloud copies does not clear it. An empty cloud
    // copy does not raise it either, as its candidate has the source Undefined.
    if (cloud_seen)
        info.cloud_candidates_seen = true;
}

}  // namespace

void ImportParsedSavedGameDatas(SavedGameHolder& holder, SavedGameHolderLoadingInfo& info,
                                std::vector<parsed_savedgame_data_t> parsed_datas) {
    // The destructor marks the holder at every return below and also when an exception leaves the
    // function.
    struct mark_imported_t {
        SavedGameHolder& holder;
        ~mark_imported_t() { holder.SetImported(); }
    } const mark{holder};

    LOG_I << "Loading refined datas...";
    KESTEL_ASSERT(!parsed_datas.empty());
    BookCandidates(info, parsed_datas);
    order_parseddatas_best_first(parsed_datas);
    merge_ordered_parseddatas_to_best(parsed_datas);
    parsed_savedgame_data_t& best = parsed_datas.front();
    // Nothing stored anywhere yet (a first start): a fresh saved game, not a failed import.
    bool const nothing_stored = std::ranges::all_of(parsed_datas, [](parsed_savedgame_data_t const& c) {
        return c.src_ == EParsedDataSrc::Undefined && c.size_ == 0 && c.prefstrings_.empty();
    });
    // Tested before the progress, because a first start has progress -1 too and would be reported
    // as a failed read.
    if (nothing_stored) {
        LOG_I << "No saved game stored yet: starting a fresh one";
        return;
    }
    // The front has the highest progress, so a negative one means that no candidate has any.
    if (best.progress_ < 0) {
        LOG_W << "SavedGameHolder read failure";
        info.import_status = 1;
        return;
    }
    info.import_status = ImportSource(best.src_);
    LOG_I << "Imported saved game of progress" << best.progress_ << "from source" << static_cast<int>(best.src_);
    std::string items;
    // The map is ordered, so the keys with this prefix form one run: start at the first and stop
    // at the first key without it.
    for (auto it = best.prefstrings_.lower_bound("inventory_item."); it != best.prefstrings_.end(); ++it) {
        if (!it->first.starts_with("inventory_item."))
            break;
        items += " " + it->first.substr(std::string_view("inventory_item.").size());
    }
    LOG_I << "Imported inventory:" + items;
    // Moves the strings out of the best candidate, so the inventory loop above has to come first.
    holder.Install(prefstrings_to_savedgamedata_func(std::move(best.prefstrings_)));
}

}  // namespace game
