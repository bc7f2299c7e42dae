#pragma once
// `kestel::kestel_ios_gamecenter`: sign-in of the local player, the player's id and display name,
// leaderboard rows fetched and cached, score reports, the Game Center screen, a table of status
// texts for the system information page, and the blocking transfers of the cloud saved game.
//
// The env owns the one instance. Callers run on the main thread, the worker thread and background
// tasks; the provider's completions run on a thread of its own, so all shared state is guarded and
// every completion holds its own share of it.
//
//   auto gc = kestel::make_gamecenter();
//   gc->initialize_gamecenter(1);       // returns at once; the sign-in settles later
//   if (gc->wait_auth(5000) == 0) {     // 0 signed in, 1 not, 2 timed out
//       auto rows = gc->update_leaderboard("jumps");   // null until the fetch has finished
//   }
//
// On this platform the provider is a local service: it signs in as the local user and keeps the
// leaderboards and the saved-game copies as files under the preference folder's "cloud/"
// (local_gamekit.h; the environment variable ZUV_GAMECENTER makes it stay signed out or fail).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestel {

namespace gamekit {
class iservice;
}

// One fetched leaderboard row.
struct leaderboard_entry_t {
    std::string player_id;
    std::optional<std::int64_t> extra_score;  // the fetch leaves it empty
    std::optional<std::int64_t> score;        // the reported value
    std::uint64_t sport = 0;                  // the map panel reads 1..4 as the sport; the fetch leaves 0
};

// A score to publish. `kind` picks the number that carries it: 1 second (a time), 2 first (a
// distance), 3 third (points), 4 fourth (a count).
struct leaderboard_score_t {
    std::optional<float> first;
    std::optional<float> second;
    std::optional<float> third;
    std::optional<float> fourth;
    std::uint64_t context = 0;  // reported as the score's context
    std::int32_t kind = 0;
};

// The value reported for `score`, or 0 when nothing is to be reported (kind outside 1..4, a value
// that rounds to 0, or one that is not finite or does not fit 64 bits).
std::int64_t leaderboard_score_value(leaderboard_score_t const& score);

enum class ESavedGameLoadState : std::int32_t {
    Uninitialized = 0,
    LoadingSavedGameIDs = 1,
    LoadingSavedGameData = 2,
    Success = 3,
    Failure_BlockExitState = 4,  // never set
    Failure_Unknown = 5,         // never set
    Failure_NoSavedGamesFound = 6,
    Failure_LoadSavedGameIDs = 7,
    Failure_SizeWasZero = 8,
    Failure_LoadSaveGameData = 9,
    Failure_Timeout = 10,
};

enum class ESavedGameSaveState : std::int32_t {
    None = 0,
    Saving = 1,
    Success = 2,
    Failure_BlockExitState = 3,  // never set
    Failure_Unknown = 4,
    Failure_Snapshot = 5,
    Failure_Timeout = 6,
};

// The names the system information page prints; "Unknown" for values outside the enumeration.
std::string_view saved_game_load_state_name(ESavedGameLoadState state);
std::string_view saved_game_save_state_name(ESavedGameSaveState state);

enum class ECloudService_LoadSnapshotResult : std::int32_t {
    Loaded = 0,        // every copy of the name was loaded, at least one
    Timeout = 1,       // the wait timed out (copies loaded by then are still handed back)
    NoSavedGames = 2,  // the cloud holds no saved game
    Failure = 3,       // anything else, also a copy that failed beside others that loaded
    NotSignedIn = 4,
};

enum class ECloudService_SaveSnapshotResult : std::int32_t {
    Saved = 0,
    Timeout = 1,
    Failure = 3,
    NotSignedIn = 4,
};

class kestel_ios_gamecenter {
public:
    struct ios_gamecenter_impl_t;  // detail/gamecenter_impl.h

    explicit kestel_ios_gamecenter(std::shared_ptr<gamekit::iservice> service);
    // Drops the provider's unanswered requests, then releases the state.
    ~kestel_ios_gamecenter();
    kestel_ios_gamecenter(kestel_ios_gamecenter const&) = delete;
    kestel_ios_gamecenter& operator=(kestel_ios_gamecenter const&) = delete;

    // Starts the sign-in and returns at once. Mode 0 never signs in; 2 identifies players by their
    // game id, any other value by their team id. Later calls start nothing while a sign-in runs or
    // the player is signed in.
    void initialize_gamecenter(std::int32_t mode);
    bool is_init() const;

    // The operations below assert "is_init()" (util::exception) before anything else.
    bool is_signedin() const;
    bool is_auth_running() const;
    // Blocks while a sign-in runs: 0 signed in afterwards, 1 not, 2 when the time-out (ms) fell
    // below the whole seconds waited (so 5000 gives up once 6 s have passed).
    int wait_auth(std::int64_t timeout_ms) const;
    std::string get_player_name() const;
    std::string get_player_id() const;
    // One code unit per byte of the name, bytes above 127 read as Latin-1.
    std::u32string get_player_name_u32() const;
    // The cached display name of a player seen in a leaderboard, or null.
    std::shared_ptr<std::string const> playerid_to_playername(std::string const& player_id) const;
    // The rows of a leaderboard (at most 10, rank order), or null: signed out, or the fetch that
    // the first call starts has not finished yet.
    std::shared_ptr<std::vector<leaderboard_entry_t> const> update_leaderboard(std::string const& leaderboard_id);
    // Reports one score when signed in (see leaderboard_score_value); once it is accepted, the
    // leaderboard's cached rows are dropped so that the next update_leaderboard fetches again.
    void publish_to_leaderboard(std::string const& leaderboard_id, leaderboard_score_t const& score);
    // Asks for the Game Center screen on the main thread. There is none on this platform: the job
    // logs "gamecenter gameCenterController was nil".
    void show_ui_all();

    // Asserts "impl_->is_init_" and a stored mode, then signs in again with that mode. A sign-in
    // that starts counts as a sign-in view shown (num_gui); while one runs, while the player is
    // signed in and in mode 0 nothing starts and nothing is counted.
    void start_auth_gui();

    // Saved games (gamecenter_saved_games.cpp). Both block their caller; call them from background
    // tasks. The finish function is called exactly once.
    //
    // Fetches every copy of `name`; on return `out` holds the bytes of each copy loaded, in the
    // order the loads finished. The copies are kept as the candidates of a later conflict
    // resolution. Asserts "on_finish_func", "impl_ != nullptr" and "is_init()".
    void load_snapshot_blocking(std::string const& name, std::int64_t timeout_ms,
                                std::vector<std::vector<std::uint8_t>>& out,
                                std::function<void(ECloudService_LoadSnapshotResult)> const& on_finish_func);
    // Stores `data` under `name`; the first save of the process after a load that found several
    // copies replaces them with the new data first, when the new data is more than half the size of
    // the largest copy. True when the provider confirmed the save. Asserts "impl_ != nullptr" and
    // "on_finish_func".
    bool save_snapshot_blocking(std::vector<std::uint8_t> const& data, std::string const& name,
                                std::int64_t timeout_ms,
                                std::function<void(ECloudService_SaveSnapshotResult)> const& on_finish_func);

    // For the system information page; none of these assert.
    std::map<std::string, std::string> get_msgs() const;
    std::int32_t num_auth() const;
    // Sign-in views shown (start_auth_gui); below 1 while none has been.
    std::int32_t num_gui() const;
    ESavedGameLoadState load_state() const;
    ESavedGameSaveState save_state() const;
    std::int64_t loadedgames_total() const;
    std::int64_t resolve_count() const;

private:
    // initialize_gamecenter; true when a sign-in was started.
    bool start_sign_in(std::int32_t mode);

    std::shared_ptr<ios_gamecenter_impl_t> impl_;
};

// The service over the local stand-in, with the settings of the process environment.
std::shared_ptr<kestel_ios_gamecenter> make_gamecenter();

}  // namespace kestel
