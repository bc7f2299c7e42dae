#pragma once
// Where the scene readers report how far a load came, so that a hang or a crash report shows it:
// step markers ("als_ls" 0 to 10, "als_ls_lsd" 0 to 6), one marker per part ("als_" + its label:
// "started", then "ended" or, when an exception passes, the count of exceptions in flight),
// "als_except" when a part fails, and timings ("ms_LoadScene_" + a label, whole milliseconds).
//
// The game forwards the reports to the platform's info table (game_src/platform_load_progress.h);
// the content tools and most tests pass none. The parts of a load run on threads of their own, so a
// sink is called from several threads at once and must be thread-safe.

#include <functional>
#include <string_view>

namespace game::ns_serialization {

using load_progress_t = std::function<void(std::string_view key, std::string_view value)>;

// Hands the report to `progress` when there is one.
inline void report_progress(load_progress_t const& progress, std::string_view key, std::string_view value) {
    if (progress)
        progress(key, value);
}

}  // namespace game::ns_serialization
