#pragma once
// Where the player's progress is kept: three local files in the preference folder and the Game
// Center copy, each the "topngzip" container of the progress text (misc_src/raw_container.h), or the
// plain text when a container would not read back as that text.
//
// The three files are three generations: a save writes the new text to the first file after the
// two best readable copies on disc have been moved down to the backups, every file replaced through
// a temporary file that is synced and renamed; so at every instant the files hold the newest stored
// progress, and a bad save cannot reach every copy. Saves never block their caller: the request
// takes a text snapshot and one writer on the save queue takes the newest snapshot (an older one
// still waiting is dropped, never written after a newer one).
//
//   SaveFunction_Async(info, csp, 30000, holder.Strings(), progress);   // returns at once
//   auto files = LoadSGHRawDataBlocking_Disc(*info);                      // loading steps only

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_merge.h"

namespace game {

class CSPProxy;
struct SavedGameHolderLoadingInfo;

// Newest first.
inline constexpr std::array<std::string_view, 3> kSavedGameFiles = {
    "brenholt_preferences.json", "brenholt_preferences.backup0.json", "brenholt_preferences.backup1.json"};
inline constexpr std::string_view kCloudSavedGameName = "zuvella_saved_game";

// Logs "Saving game local and cloud..." (with a proxy) or "Saving game local only...", snapshots the
// strings and hands them to the writer; returns its request id. A completed local save logs
// "Saved game stored, progress <n>" once its files are on disc. `merged`: the strings were made
// by merging copies, so they may replace a cloud copy of more progress.
std::uint64_t SaveFunction_Async(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                 std::shared_ptr<CSPProxy> const& csp, std::int64_t timeout_ms,
                                 preference_map_t const& strings, std::uint32_t progress, bool merged = false);

// The writer has finished request `id` (or a newer one, which covers it); `stored`: the local files
// hold it. None while it is still to come.
struct save_outcome_t {
    bool stored = false;
};
std::optional<save_outcome_t> SaveOutcome(SavedGameHolderLoadingInfo& info, std::uint64_t id);

// The files that exist, newest first, each as read.
std::vector<std::vector<unsigned char>> LoadSGHRawDataBlocking_Disc(SavedGameHolderLoadingInfo& info);
// Every cloud copy; empty when signed out or on failure. Records the load's result and, after a
// complete load, the cloud's highest progress.
std::vector<std::vector<unsigned char>> LoadSGHRawDataBlocking_Cloud(SavedGameHolderLoadingInfo& info, CSPProxy& csp,
                                                                     std::int64_t timeout_ms);

// Renames every local file that exists to "<name>.unreadable" (a number added when that exists),
// logging each, so that no save overwrites copies a failed import could not read.
void KeepSavedGameFilesAside();

}  // namespace game
