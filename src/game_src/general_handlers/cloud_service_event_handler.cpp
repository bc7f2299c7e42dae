/*
 * Connects the running session to Game Center: each update reads the sign-in state, the saving
 * queues and the frame's events, and answers with a queued synchronisation, a stored name, a
 * sign-in event or a published score. The decisions sit in functions that work only on their
 * arguments (PeriodicSyncDue, ChallengeLeaderboardScore, TrackSignIn), while impl_update and the
 * local helpers gather the input and carry out the effects. Between updates the handler remembers
 * only the last sign-in state and the time of the last periodic synchronisation.
 */
#include "game_src/general_handlers/cloud_service_event_handler.h"

#include <string>
#include <utility>

#include "game_src/cloud_service/csp_data.h"
#include "game_src/cloud_service/csp_proxy.h"
#include "game_src/events/event_history.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "util_src/log.h"

namespace game {

template class GeneralHandler<cloud_service_renderdata_t>;

namespace {

// Held as int32 because the load result is stored that way; the initial -1 differs from it, so a
// session without a load result can still synchronise.
constexpr std::int32_t kNoSavedGames = static_cast<std::int32_t>(kestel::ECloudService_LoadSnapshotResult::NoSavedGames);

// Preferences are saved only when the name is non-empty, differs from the stored one and SetValue
// accepts it, so an open menu does not cause a write on every update.
void KeepPlayerName(SessionInfo const& info, SessionMutator& mutator, CSPProxy const& csp) {
    if (!SessionInfo::IsMenuOpen(info.event_history_))
        return;
    std::string const name = csp.player_name();
    PreferencesLocal& prefs = mutator.preferences_local_;
    if (name.empty() || name == prefs.GetLocalPlayerName())
        return;
    if (prefs.SetValue("local_playername", name))
        prefs._Save();
}

void Announce(SessionInfo const& info, SessionMutator& mutator, ESignInChange change) {
    if (change == ESignInChange::SignedIn) {
        LOG_I << "Just signed in";
        mutator.event_history_.PushEmpty(EEvent::SignedIn, info.time_);
    } else if (change == ESignInChange::SignedOut) {
        LOG_I << "Just signed out";
        mutator.event_history_.PushEmpty(EEvent::SignedOut, info.time_);
    }
}

// Takes the last result event of the frame and drops it quietly if the scene, the leaderboard
// table, a leaderboard id or a result value is absent. The payload's index is checked against the
// challenge list before it is used.
void PublishChallengeResult(SessionInfo const& info, CSPProxy const& csp) {
    auto const* payload = info.frame_events_.FindLast<EEvent::ChallengeResult>();
    if (!payload || info.session_state_.multiplayer_)
        return;
    immortal_data_t const& data = info.context_.immortal_.Data();
    if (!info.scene_info_ || !data.current_scene_ || !info.context_.csp_data_ ||
        payload->challenge_index >= info.scene_info_->challenges_.size())
        return;
    ChallengeInfo const& challenge = info.scene_info_->challenges_[payload->challenge_index];
    std::string const& id =
        CSPData::FindLeaderboard(info.context_.csp_data_->table_, *data.current_scene_, challenge.text_);
    std::optional<float> const result = FromResultPayload(*payload).result;
    if (id.empty() || !result)
        return;
    if (auto const score = ChallengeLeaderboardScore(challenge, *result, info.GetPlayerSport()))
        csp.publish_to_leaderboard(id, *score);
}

}  // namespace

bool PeriodicSyncDue(cloud_sync_situation_t const& s) {
    // The comparison is strict: at exactly 15 s nothing is due yet.
    return s.since_last_sync > kPeriodicSyncInterval && s.signed_in && !s.cloud_load_running &&
           !s.cloud_candidates_seen && s.queues_idle && s.last_cloud_load_result != kNoSavedGames;
}

// The loading info's fields are read one after another, so the record is not a snapshot of a
// single instant.
cloud_sync_situation_t CloudSyncSituation(SavedGameHolderLoadingInfo const& info, float since_last_sync,
                                          bool signed_in) {
    return {.since_last_sync = since_last_sync,
            .signed_in = signed_in,
            .cloud_load_running = info.cloud_load_running.load(),
            .cloud_candidates_seen = info.cloud_candidates_seen.load(),
            .queues_idle = info.que_local.idle() && info.que_cloud.idle(),
            .last_cloud_load_result = info.cloud_load_result.load()};
}

std::optional<kestel::leaderboard_score_t> ChallengeLeaderboardScore(ChallengeInfo const& challenge, float score,
                                                                     std::uint8_t sport) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative scores.
    if (!(score > 0.0f))
        return std::nullopt;
    // The sport is reported as the score's context, where the leaderboard rows carry it back.
    kestel::leaderboard_score_t record{.context = sport >= 1 && sport <= 4 ? sport : 0u};
    std::uint8_t const kind = challenge.kind_;
    std::uint8_t const sub = challenge.param_;
    // This test must come first: a kind 4 challenge with sub-kind 4 is a time here, though its
    // kind alone would make it a distance below.
    if (kind == 1 || sub == 4) {
        record.second = score;
        record.kind = 1;
    } else if (kind != 4 && kind != 6 && sub != 3 && sub != 5 && sub != 6) {
        // Kind 5 with sub-kind 2 and a score of 12 gives fourth = 12 and kind 4; with sub-kind 0
        // the same score goes to third with kind 3.
        bool const count = kind == 5 && (sub == 1 || sub == 2);
        (count ? record.fourth : record.third) = score;
        record.kind = count ? 4 : 3;
    } else {
        record.first = score;
        record.kind = 2;
    }
    return record;
}

// Both flags are computed from the old memory before it is overwritten. While `known` is false,
// one of them is true whatever the state, so the first call reports a change; later calls report
// only a flip.
ESignInChange TrackSignIn(sign_in_memory_t& memory, bool signed_in) {
    bool const just_in = signed_in && (memory.signed_out || !memory.known);
    bool const just_out = !signed_in && (!memory.signed_out || !memory.known);
    if (!memory.known || just_in || just_out) {
        LOG_I << "Signin status changed";
        memory.signed_out = !signed_in;
        memory.known = true;
    }
    return just_in ? ESignInChange::SignedIn : just_out ? ESignInChange::SignedOut : ESignInChange::None;
}

CloudServiceEventHandler::CloudServiceEventHandler(cloud_sync_apply_fn apply)
    : GeneralHandler("csp_handler"), apply_(std::move(apply)) {}

// Without a proxy the player counts as signed out, so the sign-in tracking still runs and no
// synchronisation falls due.
void CloudServiceEventHandler::impl_update(SessionInfo const& info, SessionMutator& mutator,
                                           kestel::input_state const&, inputhandled_t&) {
    CSPProxy const* csp = info.context_.csp_.get();
    bool const signed_in = csp && csp->signed_in();
    if (SavedGameHolderLoadingInfo const* loading = info.context_.saving_.get();
        loading && PeriodicSyncDue(CloudSyncSituation(*loading, info.time_ - last_sync_time_, signed_in))) {
        // The interval restarts when the synchronisation is queued, not when it finishes, so a
        // slow or failed one is not requested again on the next update.
        last_sync_time_ = info.time_;
        QueueCloudSync(info, false, apply_);
    }
    if (signed_in)
        KeepPlayerName(info, mutator, *csp);
    Announce(info, mutator, TrackSignIn(sign_in_, signed_in));
    if (csp)
        PublishChallengeResult(info, *csp);
}

}  // namespace game
