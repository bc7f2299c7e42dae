// The holder's save requests. A request snapshots the strings and returns at once (the writer of
// saved_game_storage.h does the rest); the change counters are cleared only once the writer reports
// that the files hold the snapshot, and only by the changes that snapshot covered, so a failed write
// leaves them pending and the next request retries. One request of the holder is outstanding at a
// time: later changes wait for the writer to answer, then go in the next snapshot.

#include <algorithm>
#include <optional>

#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_storage.h"
#include "util_src/log.h"

namespace game {
namespace {

constexpr std::int64_t kSaveTimeoutMs = 30000;

std::uint32_t SavedProgress(SavedGameHolder const& holder) {
    std::int64_t const progress = holder.GameProgress();
    return progress < 0 ? 0u : static_cast<std::uint32_t>(progress);
}

// The outstanding request's answer, when it has come: the changes it stored are no longer pending.
// True when no request is outstanding any more.
bool Settle(SavedGameHolder& holder, SavedGameHolderLoadingInfo& info) {
    if (info.holder_request_id == 0)
        return true;
    std::optional<save_outcome_t> const outcome = SaveOutcome(info, info.holder_request_id);
    if (!outcome)
        return false;
    if (outcome->stored)
        holder.ForgetSavedChanges(static_cast<std::uint32_t>(info.holder_request_minor),
                                  static_cast<std::uint32_t>(info.holder_request_important));
    info.holder_request_id = 0;
    return true;
}

void Request(SavedGameHolder& holder, std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
             std::shared_ptr<CSPProxy> const& csp) {
    info->holder_request_minor = holder.MinorChanges();
    info->holder_request_important = holder.ImportantChanges();
    info->holder_request_id = SaveFunction_Async(info, csp, kSaveTimeoutMs, holder.Strings(), SavedProgress(holder));
}

}  // namespace

void SavedGameHolder::ForgetSavedChanges(std::uint32_t minor, std::uint32_t important) {
    minor_changes_ -= std::min(minor_changes_, minor);
    important_changes_ -= std::min(important_changes_, important);
}

void SavedGameHolder::SaveIfImportant(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                      std::shared_ptr<CSPProxy> const& csp) {
    if (!info || !Settle(*this, *info))
        return;
    // A cloud save that waited for the cloud's content goes out once that is known.
    bool const cloud_due = csp && info->cloud_save_deferred.load() && info->cloud_content_known.load();
    if (important_changes_ != 0 || cloud_due)
        Request(*this, info, csp);
}

void SavedGameHolder::SaveAfterSync(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                    std::shared_ptr<CSPProxy> const& csp) {
    if (!info || !csp)
        return;
    if (Settle(*this, *info))
        Request(*this, info, csp);
    else
        info->cloud_save_deferred = true;
}

void SavedGameHolder::SaveLocalIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info) {
    if (!info || !Settle(*this, *info))
        return;
    if (important_changes_ != 0 || minor_changes_ != 0)
        Request(*this, info, nullptr);
}

void SavedGameHolder::SaveIfDirty(std::shared_ptr<SavedGameHolderLoadingInfo> const& info,
                                  std::shared_ptr<CSPProxy> const& csp) {
    // Settled first: what the outstanding request stored no longer decides where this one goes.
    if (!info || !Settle(*this, *info))
        return;
    if (important_changes_ != 0)
        Request(*this, info, csp);
    else if (minor_changes_ != 0)
        Request(*this, info, nullptr);
}

}  // namespace game
