#pragma once
// The leaderboard list: which Game Center leaderboard belongs to a record (a challenge's full name, or
// "top five tricks") on a mountain. Read once from the asset "leaderboards_gamecenter.txt" by the
// loading step "Initialize CSPDataHolder"; afterwards only read, by the worker's update and the menu,
// without a lock (the update does not run before loading has finished).
//
//   std::string const& id = game::CSPData::FindLeaderboard(holder.table_, header, "Top Five Tricks");
//   if (!id.empty()) ...   // the record has a leaderboard
//
// The file (unscrambled): one identifier a line (LF, CR or CR LF; empty lines skipped). A line counts
// when it holds a '_' and begins with a known mountain name; the rest of the line, with blanks for
// '_', trimmed and lower-cased, is the record name: "hirschalm_Top_Five_Tricks" files "top five
// tricks" under "hirschalm" with the whole trimmed line as identifier.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

struct SceneHeader;

// Record name and leaderboard identifier, in file order.
using leaderboard_pairs_t = std::vector<std::pair<std::string, std::string>>;
// Mountain first name to its pairs, sorted by name (byte order), each name once.
using leaderboard_table_t = std::vector<std::pair<std::string, leaderboard_pairs_t>>;

// Owned by the globals; empty until the loading step has run.
struct CSPDataHolder {
    leaderboard_table_t table_;
};

struct CSPData {
    // The identifier of the first pair of the header's mountain whose record name equals `name`
    // (ASCII case folded); a reference to an empty string when there is none.
    static std::string const& FindLeaderboard(leaderboard_table_t const& table, SceneHeader const& header,
                                              std::string_view name);
    // The table of an unscrambled file; `mountains` are the names a line may begin with, tried in
    // order (the first that matches wins).
    static leaderboard_table_t ParseLeaderboards(std::string_view text, std::span<std::string const> mountains);
};

// The loading step: reads, unscrambles and parses the asset with the scene list's names (the
// built-in ones, then the names file's) and replaces the holder's table. Throws (assertion "strptr")
// when the asset is missing.
void init_csp_data_holder(CSPDataHolder& holder);

}  // namespace game
