#pragma once
// The general handler "csp_handler": the game's side of Game Center while it runs. Every update, in
// this order:
//   1. periodic synchronisation: while signed in, every 15 s of session time until the cloud's
//      content has been seen (a cloud copy imported, or the cloud found holding none), when no
//      synchronisation or save is under way (cloud_sync.h);
//   2. while the menu is open and the player is signed in, the Game Center name is kept as
//      "local_playername" in the local preferences;
//   3. sign-in changes are logged ("Signin status changed") and announced as events: SignedIn (31)
//      "Just signed in", SignedOut (32) "Just signed out"; the first update always announces one;
//   4. a challenge result of this update (outside a multiplayer room) with a positive score is
//      published to the challenge's leaderboard on the current mountain (csp_data.h).
//
// impl_update: worker thread. Nothing to load or draw.

#include <cstdint>
#include <optional>

#include "game_src/cloud_service/cloud_sync.h"

#include "game_src/general_handlers/general_handler.h"
#include "kestel_src/gamecenter.h"

namespace game {

struct ChallengeInfo;
class SavedGameHolder;
struct SavedGameHolderLoadingInfo;

struct cloud_service_renderdata_t {};

// What decides a periodic synchronisation.
struct cloud_sync_situation_t {
    float since_last_sync = 0.0f;  // session seconds
    bool signed_in = false;
    bool cloud_load_running = false;
    bool cloud_candidates_seen = false;  // a cloud copy has been imported in this run
    bool queues_idle = false;            // the save and the synchronisation queue
    std::int32_t last_cloud_load_result = -1;  // kestel::ECloudService_LoadSnapshotResult; 2: no saved game
};
inline constexpr float kPeriodicSyncInterval = 15.0f;  // session seconds
bool PeriodicSyncDue(cloud_sync_situation_t const& s);
cloud_sync_situation_t CloudSyncSituation(SavedGameHolderLoadingInfo const& info, float since_last_sync,
                                          bool signed_in);

// The score record of a challenge result: gate challenges (kind 1) and air-time trials (sub-kind 4)
// are times (slot 1, kind 1); distance (4) and drop (6) challenges and the sub-kinds 3, 5 and 6 are
// distances (slot 0, kind 2); push challenges (5) of sub-kind 1 or 2 are counts (slot 3, kind 4); the
// rest are points (slot 2, kind 3). The sport is the score's context, 0 for one outside 1..4. None
// for a score that is not above 0.
std::optional<kestel::leaderboard_score_t> ChallengeLeaderboardScore(ChallengeInfo const& challenge, float score,
                                                                     std::uint8_t sport);

// The sign-in state last seen; `known` false before the first update.
struct sign_in_memory_t {
    bool known = false;
    bool signed_out = false;
};
enum class ESignInChange { None, SignedIn, SignedOut };
// Updates the memory; the change to announce.
ESignInChange TrackSignIn(sign_in_memory_t& memory, bool signed_in);

class CloudServiceEventHandler final : public GeneralHandler<cloud_service_renderdata_t> {
public:
    // `apply` hands each synchronisation's result to the thread that owns the holder.
    explicit CloudServiceEventHandler(cloud_sync_apply_fn apply = PostCloudSyncToMainThread());

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

private:
    cloud_sync_apply_fn apply_;
    sign_in_memory_t sign_in_;
    float last_sync_time_ = 0.0f;  // session seconds
};

}  // namespace game
