#pragma once
// The Game Center service provider seen by `kestel::kestel_ios_gamecenter`: sign-in, the local
// player, leaderboards and saved games, each request answered once by a completion on a thread of
// the provider's own (never on the caller's thread, never inside the request call). On the phone
// this is GameKit; here it is the local stand-in of local_gamekit.h, and tests script their own.
//
// Errors carry a description that may be missing, as GameKit's may be nil.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestel::gamekit {

struct error_t {
    std::optional<std::string> description;
};

// The signed-in player. A missing identifier or name counts as not signed in.
struct local_player_t {
    bool authenticated = false;
    std::optional<std::string> team_player_id;
    std::optional<std::string> game_player_id;
    std::optional<std::string> display_name;
};

// A player named by a leaderboard row: both identifiers and the name are always present.
struct player_t {
    std::string team_player_id;
    std::string game_player_id;
    std::string display_name;
};

struct score_t {
    player_t player;
    std::int64_t value = 0;
};

// Ranks `range_location` to `range_location + range_length - 1` (1-based) of one leaderboard.
struct leaderboard_request_t {
    std::string identifier;
    std::int32_t player_scope = 0;  // 0: global
    std::int32_t time_scope = 2;    // 2: all time
    std::int32_t range_location = 1;
    std::int32_t range_length = 10;
};

// One stored copy of a saved game. `key` is the provider's own handle of the copy; the service
// never reads it.
struct saved_game_t {
    std::string name;
    std::string device_name;
    std::string key;
};
using saved_game_ptr = std::shared_ptr<saved_game_t const>;
// A list entry may be null, as GameKit's lists are not promised to be complete.
using saved_game_list = std::vector<saved_game_ptr>;

using auth_handler = std::function<void(std::optional<error_t>)>;
using scores_completion = std::function<void(std::optional<std::vector<score_t>>, std::optional<error_t>)>;
using error_completion = std::function<void(std::optional<error_t>)>;
using saved_games_completion = std::function<void(std::optional<saved_game_list>, std::optional<error_t>)>;
using data_completion = std::function<void(std::optional<std::vector<std::uint8_t>>, std::optional<error_t>)>;
using saved_game_completion = std::function<void(saved_game_ptr, std::optional<error_t>)>;

class iservice {
public:
    virtual ~iservice() = default;

    // Settles the sign-in and then calls `handler`; the local player is up to date by then.
    virtual void authenticate(auth_handler handler) = 0;
    // Any thread.
    virtual local_player_t local_player() const = 0;

    // Scores in rank order.
    virtual void load_scores(leaderboard_request_t const& request, scores_completion done) = 0;
    virtual void report_score(std::string const& leaderboard_id, std::int64_t value, std::uint64_t context,
                              error_completion done) = 0;

    // Every stored copy of every saved game.
    virtual void fetch_saved_games(saved_games_completion done) = 0;
    virtual void load_data(saved_game_ptr const& game, data_completion done) = 0;
    // Replaces the given copies with one copy holding `data`; the completion lists what remains.
    virtual void resolve_conflicting(saved_game_list const& games, std::vector<std::uint8_t> const& data,
                                     saved_games_completion done) = 0;
    // Stores `data` as this device's copy of `name`.
    virtual void save_game_data(std::vector<std::uint8_t> const& data, std::string const& name,
                                saved_game_completion done) = 0;

    // Drops requests not yet answered (their completions are destroyed unrun) and waits for a
    // completion that is running. Later requests are dropped the same way. Completions hold the
    // service's owner alive, so the owner calls this before letting go of it.
    virtual void shutdown() = 0;
};

}  // namespace kestel::gamekit
