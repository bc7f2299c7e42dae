#pragma once
// The shared state of `kestel::kestel_ios_gamecenter`, split between gamecenter.cpp (sign-in and
// leaderboards) and gamecenter_saved_games.cpp. Every completion holds a share of it, so it outlives
// a completion that finishes after the service handle is gone.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kestel_src/detail/gamekit.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/synchronized_value.h"

namespace kestel {

// One copy of the saved game from the last load: the candidates of a conflict resolution.
struct loaded_savedgame_t {
    gamekit::saved_game_ptr game;
    std::vector<std::uint8_t> data;
};

struct kestel_ios_gamecenter::ios_gamecenter_impl_t {
    explicit ios_gamecenter_impl_t(std::shared_ptr<gamekit::iservice> s) : service(std::move(s)) {}

    // Later texts for a key replace earlier ones; the table is never cleared.
    void set_msg(std::string const& key, std::string text) {
        msgs_.write([&](auto& m) { m.insert_or_assign(key, std::move(text)); });
    }

    std::shared_ptr<gamekit::iservice> const service;

    synchronized_shared_value<std::string> last_requested_leaderboard_;
    synchronized_shared_value<std::string> last_published_leaderboard_;
    // A null entry marks a fetch that has started and not finished.
    synchronized_shared_value<std::map<std::string, std::shared_ptr<std::vector<leaderboard_entry_t> const>>>
        leaderboards_;
    synchronized_shared_value<std::map<std::string, std::shared_ptr<std::string const>>> player_names_;
    synchronized_shared_value<std::string> player_name_;  // empty when signed out
    synchronized_shared_value<std::string> player_id_;    // empty when signed out
    std::atomic<bool> signedin_{false};
    std::atomic<bool> is_init_{false};
    std::atomic<std::int32_t> num_auth_{0};  // sign-ins started and not answered
    std::atomic<std::int32_t> num_gui_{0};   // sign-in views shown: sign-ins start_auth_gui started

    synchronized_value<std::vector<loaded_savedgame_t>> loaded_games_;
    std::atomic<std::int64_t> loadedgames_total_{-1};  // copies the last fetch listed; -1 before one
    std::atomic<std::int64_t> resolve_count_{0};       // resolutions started; never decreases

    synchronized_shared_value<std::map<std::string, std::string>> msgs_;

    std::atomic<ESavedGameSaveState> save_state_{ESavedGameSaveState::None};
    std::atomic<ESavedGameLoadState> load_state_{ESavedGameLoadState::Uninitialized};
    std::mutex save_mutex_;  // held for a whole save
    std::mutex load_mutex_;  // held for a whole load
    // Numbers the saves and loads for the log, so a late answer names the request it belonged to.
    std::atomic<std::uint64_t> saved_game_requests_{0};

    synchronized_value<std::optional<std::int32_t>> mode_;  // the last mode given to initialize_gamecenter
};

}  // namespace kestel
