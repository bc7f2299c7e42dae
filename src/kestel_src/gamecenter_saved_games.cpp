// The blocking cloud transfers of the saved game. The provider answers on its own thread; the
// calling thread polls with a time-out. Each transfer owns a request record that its completions
// share: they write only there, under its mutex, and only the caller copies the outcome into the
// shared states and status texts. When the caller gives up it marks the record abandoned, so a
// completion that arrives later finds valid memory, is logged and dropped, and can never answer a
// later save or load that is still waiting for its own.

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "kestel_src/detail/gamecenter_impl.h"
#include "kestel_src/gamecenter.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace kestel {

using impl_t = kestel_ios_gamecenter::ios_gamecenter_impl_t;

namespace {

using steady = std::chrono::steady_clock;

std::int64_t ms_since(steady::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start).count();
}

// Polls `done` every 20 ms until it holds or more than `timeout_ms` have passed, reporting every
// 5 s. True when `done` held.
template <typename Done>
bool wait_for(Done&& done, char const* what, std::int64_t timeout_ms) {
    auto const start = steady::now();
    auto last_report = start;
    for (;;) {
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::int64_t const ms = ms_since(start);
        if (done()) {
            LOG_I << "gamecenter wait" << ms << "ms success for" << what;
            return true;
        }
        if (steady::now() - last_report > std::chrono::seconds(5)) {
            LOG_I << "gamecenter waiting for" << what << "..." << ms << "ms";
            last_report = steady::now();
        }
        if (ms > timeout_ms) {
            LOG_W << "gamecenter timeout for" << what << "after" << ms << "ms";
            return false;
        }
    }
}

std::string describe(std::optional<gamekit::error_t> const& error) {
    return error->description ? *error->description : std::string("nullstr");
}

std::string indexed_key(std::size_t i, char const* suffix) { return "load_snapshot_" + std::to_string(i) + suffix; }

// One load and everything its completions answered; guarded by `mutex`.
struct load_request_t {
    load_request_t(std::uint64_t request_id, std::string game_name)
        : id(request_id), name(std::move(game_name)), start(steady::now()) {}

    std::uint64_t const id;
    std::string const name;
    steady::time_point const start;

    std::mutex mutex;
    bool abandoned = false;    // the caller stopped waiting; later answers are dropped
    std::int64_t working = 1;  // the fetch, then each copy's load
    ESavedGameLoadState state = ESavedGameLoadState::LoadingSavedGameIDs;
    std::int64_t listed = -1;  // copies the fetch listed; -1 until it answers
    std::vector<loaded_savedgame_t> loaded;
    // Set when a listed copy could not be loaded, so that the load is not reported as a success.
    bool copy_failed = false;
    std::vector<std::pair<std::string, std::string>> msgs;  // status texts, in answer order
};

using load_request_ptr = std::shared_ptr<load_request_t>;

// Under the request's lock: true when the caller has given up, after logging the dropped answer.
bool dropped_late(load_request_t const& request, char const* what) {
    if (!request.abandoned) return false;
    LOG_W << "gamecenter load request" << request.id << ":" << what << "answered after the caller gave up; dropped";
    return true;
}

void on_copy_loaded(load_request_t& request, gamekit::saved_game_ptr const& game, std::size_t i, std::size_t count,
                    std::optional<std::vector<std::uint8_t>> data, std::optional<gamekit::error_t> error) {
    auto const entered = steady::now();
    std::lock_guard const lock(request.mutex);
    if (dropped_late(request, "a copy")) return;
    LOG_I << "gamecenter loading savedgame" << i << "of" << count;
    if (error) {
        request.msgs.emplace_back(indexed_key(i, "_error"), describe(error));
        request.state = ESavedGameLoadState::Failure_LoadSaveGameData;
        request.copy_failed = true;
    } else {
        auto const size = static_cast<std::int32_t>(std::min<std::size_t>(data ? data->size() : 0, INT32_MAX));
        if (size > 0) {
            request.loaded.push_back({.game = game, .data = std::move(*data)});
            LOG_I << "gamecenter loadsnapshot success" << "idx" << i << "size" << size << "worktime"
                  << ms_since(request.start) << "ms" << "innerscope" << ms_since(entered) << "ms";
        } else {
            request.msgs.emplace_back(indexed_key(i, "_size_error"), std::to_string(size));
            request.state = ESavedGameLoadState::Failure_SizeWasZero;
            request.copy_failed = true;
        }
    }
    --request.working;
    LOG_I << "gamecenter finished inner idx" << i;
}

// Records the fetch's answer and returns the copies of the request's name to load; the caller of
// this starts their loads outside the lock.
std::vector<std::pair<std::size_t, gamekit::saved_game_ptr>> on_saved_games_fetched(
    load_request_t& request, std::optional<gamekit::saved_game_list> const& games,
    std::optional<gamekit::error_t> const& error) {
    std::vector<std::pair<std::size_t, gamekit::saved_game_ptr>> to_load;
    std::lock_guard const lock(request.mutex);
    if (dropped_late(request, "the fetch")) return to_load;
    if (error) {
        request.msgs.emplace_back("load_snapshot_error", describe(error));
        request.state = ESavedGameLoadState::Failure_LoadSavedGameIDs;
    } else if (!games) {
        request.msgs.emplace_back("savedGames was nil", "");
        request.state = ESavedGameLoadState::Failure_LoadSavedGameIDs;
    } else {
        request.state = ESavedGameLoadState::LoadingSavedGameData;
        std::size_t const count = games->size();
        request.listed = static_cast<std::int64_t>(count);
        request.msgs.emplace_back("load_snapshot_num_games", std::to_string(count));
        if (count == 0) request.state = ESavedGameLoadState::Failure_NoSavedGamesFound;
        for (std::size_t i = 0; i < count; ++i) {
            gamekit::saved_game_ptr const& game = (*games)[i];
            if (!game) {
                // A copy the provider could not describe is a copy this load misses.
                request.msgs.emplace_back(indexed_key(i, "_is_nil"), "");
                request.state = ESavedGameLoadState::Failure_LoadSaveGameData;
                request.copy_failed = true;
                continue;
            }
            if (game->name != request.name) {
                LOG_W << "gamecenter savedgame had wrong filename" << i << "of" << count;
                LOG_W << "error_filename was" << game->name;
                continue;
            }
            LOG_I << "gamecenter prepare loading savedgame" << i << "of" << count;
            LOG_I << "gamecenter filename:" << game->name << "device name" << game->device_name;
            ++request.working;
            to_load.emplace_back(i, game);
        }
    }
    --request.working;
    LOG_I << "gamecenter finished outer";
    return to_load;
}

// One save and its completion's answer; guarded by `mutex`.
struct save_request_t {
    explicit save_request_t(std::uint64_t request_id) : id(request_id) {}

    std::uint64_t const id;
    std::mutex mutex;
    bool abandoned = false;  // the caller stopped waiting; a later answer is dropped
    std::optional<ESavedGameSaveState> outcome;  // Success or Failure_Snapshot once answered
    std::string error_text;
};

ECloudService_LoadSnapshotResult load_result(ESavedGameLoadState state) {
    switch (state) {
        case ESavedGameLoadState::Success: return ECloudService_LoadSnapshotResult::Loaded;
        case ESavedGameLoadState::Failure_Timeout: return ECloudService_LoadSnapshotResult::Timeout;
        case ESavedGameLoadState::Failure_NoSavedGamesFound: return ECloudService_LoadSnapshotResult::NoSavedGames;
        default: return ECloudService_LoadSnapshotResult::Failure;
    }
}

ECloudService_SaveSnapshotResult save_result(ESavedGameSaveState state) {
    switch (state) {
        case ESavedGameSaveState::Success: return ECloudService_SaveSnapshotResult::Saved;
        case ESavedGameSaveState::Failure_Timeout: return ECloudService_SaveSnapshotResult::Timeout;
        default: return ECloudService_SaveSnapshotResult::Failure;
    }
}

// Replaces the copies of the last load by one copy holding `data`, when the new data is large
// enough to be the newer progress. Only the first save after a load with several copies tries.
void resolve_conflicts(std::shared_ptr<impl_t> const& state_sptr, std::vector<loaded_savedgame_t> const& loaded,
                       std::vector<std::uint8_t> const& data) {
    impl_t& state = *state_sptr;
    if (loaded.size() <= 1 || state.resolve_count_ != 0) {
        state.set_msg("resolve_no_conflicts",
                      std::to_string(loaded.size()) + "-" + std::to_string(state.resolve_count_.load()));
        return;
    }
    auto const largest = std::max_element(loaded.begin(), loaded.end(), [](auto const& a, auto const& b) {
        return a.data.size() < b.data.size();  // the first of equal ones
    });
    std::size_t const largest_size = largest->data.size();
    LOG_I << "gamecenter resolving" << "loaded_valid_games.size()" << loaded.size() << "snapshotsize_new" << data.size()
          << "snapshotsize_max_conflict" << largest_size;
    if (largest_size / 2 >= data.size()) {
        state.set_msg("resolve_shapshot_not_large_enough", std::to_string(data.size()) + "-" + std::to_string(largest_size));
        return;
    }
    gamekit::saved_game_list games;
    for (auto const& copy : loaded) games.push_back(copy.game);
    auto const waiting = std::make_shared<std::atomic<int>>(1);
    auto const succeeded = std::make_shared<std::atomic<int>>(0);
    ++state.resolve_count_;
    std::size_t const sent = games.size();
    state.service->resolve_conflicting(
        games, data, [state_sptr, waiting, succeeded, sent](std::optional<gamekit::saved_game_list> result, auto error) {
            if (error) {
                if (error->description)
                    LOG_E << "resolve_ch_err" << *error->description;
                else
                    LOG_E << "resolve_ch_err";
                state_sptr->set_msg("resolve_ch_err", describe(error));
            } else {
                state_sptr->set_msg("resolve_ch_saved_games_src", std::to_string(sent));
                if (result)
                    state_sptr->set_msg("resolve_ch_saved_games_dst", std::to_string(result->size()));
                else
                    state_sptr->set_msg("resolve_ch_saved_games_was_nil", "");
                *succeeded = 1;
                LOG_I << "Resolve success";
                state_sptr->set_msg("resolve_ch_success", std::to_string(state_sptr->resolve_count_.load()));
            }
            *waiting = 0;
        });
    // Ten seconds whatever the caller's time-out: resolving is rare and must not be cut short.
    wait_for([&] { return *waiting == 0; }, "wait_for_resolve", 10000);
    if (*waiting != 0) {
        state.set_msg("resolve_timeout", std::to_string(state.resolve_count_.load()));
    } else if (*succeeded != 0) {
        state.set_msg("resolve_success", std::to_string(state.resolve_count_.load()));
        state.loaded_games_.write([](auto& games) { games.clear(); });
    }
}

}  // namespace

void kestel_ios_gamecenter::load_snapshot_blocking(
    std::string const& name, std::int64_t timeout_ms, std::vector<std::vector<std::uint8_t>>& out,
    std::function<void(ECloudService_LoadSnapshotResult)> const& on_finish_func) {
    KESTEL_ASSERT(on_finish_func);
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    impl_t& state = *impl_;
    if (is_auth_running()) {
        state.set_msg("load_snapshot_waiting_for_auth", "");
        wait_auth(timeout_ms);
    }
    if (!state.signedin_) {
        state.set_msg("load_snapshot_error_not_signed_in", "");
        on_finish_func(ECloudService_LoadSnapshotResult::NotSignedIn);
        out.clear();
        return;
    }

    std::lock_guard const lock(state.load_mutex_);
    state.load_state_ = ESavedGameLoadState::LoadingSavedGameIDs;
    auto const request = std::make_shared<load_request_t>(++state.saved_game_requests_, name);
    state.service->fetch_saved_games([request, state_sptr = impl_](auto games, auto error) {
        auto const to_load = on_saved_games_fetched(*request, games, error);
        std::size_t const count = games ? games->size() : 0;
        for (auto const& [i, game] : to_load) {
            state_sptr->service->load_data(game, [request, game, i, count](auto data, auto load_error) {
                on_copy_loaded(*request, game, i, count, std::move(data), std::move(load_error));
            });
        }
    });

    // The page shows the request's progress; only this thread writes the shared state.
    bool const finished = wait_for(
        [&] {
            std::lock_guard const request_lock(request->mutex);
            state.load_state_ = request->state;
            return request->working < 1;
        },
        "all savedgames", timeout_ms);

    std::vector<loaded_savedgame_t> loaded;
    bool copy_failed = false;
    {
        std::lock_guard const request_lock(request->mutex);
        request->abandoned = true;
        state.load_state_ = finished ? request->state : ESavedGameLoadState::Failure_Timeout;
        if (request->listed >= 0) state.loadedgames_total_ = request->listed;
        for (auto& [key, text] : request->msgs) state.set_msg(key, std::move(text));
        loaded = std::move(request->loaded);
        copy_failed = request->copy_failed || !finished;
    }
    state.loaded_games_.write([&](auto& games) { games = loaded; });

    out.clear();
    for (auto const& copy : loaded) out.push_back(copy.data);
    // Only a load that got every copy of the name is a success: a copy that timed out or failed may
    // hold the newest progress, and the caller must not take the others for the whole cloud.
    if (!loaded.empty() && !copy_failed) state.load_state_ = ESavedGameLoadState::Success;
    LOG_I << "gamecenter loadsnapshot num saved games" << loaded.size();
    on_finish_func(load_result(state.load_state_));
}

bool kestel_ios_gamecenter::save_snapshot_blocking(
    std::vector<std::uint8_t> const& data, std::string const& name, std::int64_t timeout_ms,
    std::function<void(ECloudService_SaveSnapshotResult)> const& on_finish_func) {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(on_finish_func);
    impl_t& state = *impl_;
    if (data.empty() || name.empty()) {
        LOG_W << "warning saving snapshot datasz" << data.size() << "filenamesize" << name.size();
        on_finish_func(ECloudService_SaveSnapshotResult::Failure);
        return false;
    }
    if (is_auth_running()) {
        state.set_msg("save_snapshot_waiting_for_auth", "");
        wait_auth(10000);
    }
    if (!state.signedin_) {
        state.set_msg("save_snapshot_error_not_signed_in", "");
        on_finish_func(ECloudService_SaveSnapshotResult::NotSignedIn);
        return false;
    }

    ESavedGameSaveState final_state;
    {
        std::lock_guard const lock(state.save_mutex_);
        state.save_state_ = ESavedGameSaveState::Saving;
        resolve_conflicts(impl_, state.loaded_games_.copy(), data);

        auto const request = std::make_shared<save_request_t>(++state.saved_game_requests_);
        state.service->save_game_data(data, name, [request](gamekit::saved_game_ptr, auto error) {
            std::lock_guard const request_lock(request->mutex);
            if (request->abandoned) {
                LOG_W << "gamecenter save request" << request->id << "answered after the caller gave up; dropped";
                return;
            }
            request->outcome = error ? ESavedGameSaveState::Failure_Snapshot : ESavedGameSaveState::Success;
            if (error) request->error_text = describe(error);
        });

        auto const start = steady::now();
        for (int pass = 0;; ++pass) {
            std::unique_lock request_lock(request->mutex);
            if (request->outcome) {
                final_state = *request->outcome;
                if (final_state == ESavedGameSaveState::Success)
                    state.set_msg("save_snapshot_success", "");
                else
                    state.set_msg("save_snapshot_error", request->error_text);
                break;
            }
            if (ms_since(start) > timeout_ms) {
                final_state = ESavedGameSaveState::Failure_Timeout;
                break;
            }
            request_lock.unlock();
            if (pass % 10 == 0) LOG_I << "Waiting for stale value iteration/value" << pass << "/" << 1;
            std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        {
            std::lock_guard const request_lock(request->mutex);
            request->abandoned = true;
        }
        state.save_state_ = final_state;
    }
    on_finish_func(save_result(final_state));
    return final_state == ESavedGameSaveState::Success;
}

}  // namespace kestel
