// The blocking cloud transfers of the saved game. The provider answers on its own thread; the
// calling thread polls shared counters and flags with a time-out, so a completion that arrives after
// the caller gave up still finds valid state (and still updates the states and status texts).

#include <algorithm>
#include <chrono>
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

// What one load shares with the completions it starts.
struct load_job_t {
    std::shared_ptr<impl_t> state;
    std::string name;
    steady::time_point start;
    std::shared_ptr<std::atomic<std::int64_t>> num_working_sptr;  // the fetch, then each copy's load
    std::shared_ptr<synchronized_value<std::vector<loaded_savedgame_t>>> loaded_games_sptr;
    // Set when a listed copy could not be loaded, so that the load is not reported as a success.
    std::shared_ptr<std::atomic<bool>> copy_failed_sptr;
};

void on_copy_loaded(load_job_t const& job, gamekit::saved_game_ptr const& game, std::size_t i, std::size_t count,
                    std::optional<std::vector<std::uint8_t>> data, std::optional<gamekit::error_t> error) {
    auto const entered = steady::now();
    impl_t& state = *job.state;
    LOG_I << "gamecenter loading savedgame" << i << "of" << count;
    if (error) {
        state.set_msg(indexed_key(i, "_error"), describe(error));
        state.load_state_ = ESavedGameLoadState::Failure_LoadSaveGameData;
        *job.copy_failed_sptr = true;
    } else {
        auto const size = static_cast<std::int32_t>(std::min<std::size_t>(data ? data->size() : 0, INT32_MAX));
        if (size > 0) {
            job.loaded_games_sptr->write([&](auto& games) { games.push_back({.game = game, .data = std::move(*data)}); });
            LOG_I << "gamecenter loadsnapshot success" << "idx" << i << "size" << size << "worktime" << ms_since(job.start)
                  << "ms" << "innerscope" << ms_since(entered) << "ms";
        } else {
            state.set_msg(indexed_key(i, "_size_error"), std::to_string(size));
            state.load_state_ = ESavedGameLoadState::Failure_SizeWasZero;
            *job.copy_failed_sptr = true;
        }
    }
    --*job.num_working_sptr;
    LOG_I << "gamecenter finished inner idx" << i;
}

void on_saved_games_fetched(load_job_t const& job, std::optional<gamekit::saved_game_list> games,
                            std::optional<gamekit::error_t> error) {
    KESTEL_ASSERT(job.num_working_sptr != nullptr);
    impl_t& state = *job.state;
    if (error) {
        state.set_msg("load_snapshot_error", describe(error));
        state.load_state_ = ESavedGameLoadState::Failure_LoadSavedGameIDs;
    } else if (!games) {
        state.set_msg("savedGames was nil", "");
        state.load_state_ = ESavedGameLoadState::Failure_LoadSavedGameIDs;
    } else {
        state.load_state_ = ESavedGameLoadState::LoadingSavedGameData;
        std::size_t const count = games->size();
        state.loadedgames_total_ = static_cast<std::int64_t>(count);
        state.set_msg("load_snapshot_num_games", std::to_string(count));
        if (count == 0) state.load_state_ = ESavedGameLoadState::Failure_NoSavedGamesFound;
        for (std::size_t i = 0; i < count; ++i) {
            gamekit::saved_game_ptr const& game = (*games)[i];
            if (!game) {
                // A copy the provider could not describe is a copy this load misses.
                state.set_msg(indexed_key(i, "_is_nil"), "");
                state.load_state_ = ESavedGameLoadState::Failure_LoadSaveGameData;
                *job.copy_failed_sptr = true;
                continue;
            }
            if (game->name != job.name) {
                LOG_W << "gamecenter savedgame had wrong filename" << i << "of" << count;
                LOG_W << "error_filename was" << game->name;
                continue;
            }
            LOG_I << "gamecenter prepare loading savedgame" << i << "of" << count;
            LOG_I << "gamecenter filename:" << game->name << "device name" << game->device_name;
            ++*job.num_working_sptr;
            state.service->load_data(game, [job, game, i, count](auto data, auto load_error) {
                on_copy_loaded(job, game, i, count, std::move(data), std::move(load_error));
            });
        }
    }
    --*job.num_working_sptr;
    LOG_I << "gamecenter finished outer";
}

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
    load_job_t const job{
        .state = impl_,
        .name = name,
        .start = steady::now(),
        .num_working_sptr = std::make_shared<std::atomic<std::int64_t>>(1),
        .loaded_games_sptr = std::make_shared<synchronized_value<std::vector<loaded_savedgame_t>>>(),
        .copy_failed_sptr = std::make_shared<std::atomic<bool>>(false),
    };
    state.service->fetch_saved_games(
        [job](auto games, auto error) { on_saved_games_fetched(job, std::move(games), std::move(error)); });

    bool const finished = wait_for([&] { return *job.num_working_sptr < 1; }, "all savedgames", timeout_ms);
    if (!finished) state.load_state_ = ESavedGameLoadState::Failure_Timeout;

    auto const& loaded_games_sptr = job.loaded_games_sptr;
    KESTEL_ASSERT(loaded_games_sptr != nullptr);
    std::vector<loaded_savedgame_t> loaded = loaded_games_sptr->copy();
    state.loaded_games_.write([&](auto& games) { games = loaded; });

    out.clear();
    for (auto const& copy : loaded) out.push_back(copy.data);
    // Only a load that got every copy of the name is a success: a copy that timed out or failed may
    // hold the newest progress, and the caller must not take the others for the whole cloud.
    if (!loaded.empty() && finished && !*job.copy_failed_sptr) state.load_state_ = ESavedGameLoadState::Success;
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

        state.service->save_game_data(data, name, [state_sptr = impl_](gamekit::saved_game_ptr, auto error) {
            if (error) {
                state_sptr->save_state_ = ESavedGameSaveState::Failure_Snapshot;
                state_sptr->set_msg("save_snapshot_error", describe(error));
            } else {
                state_sptr->save_state_ = ESavedGameSaveState::Success;
                state_sptr->set_msg("save_snapshot_success", "");
            }
            if (state_sptr->save_state_ == ESavedGameSaveState::Saving) {
                state_sptr->set_msg("save_snapshot_error_exception", "");
                state_sptr->save_state_ = ESavedGameSaveState::Failure_Unknown;
            }
        });

        auto const start = steady::now();
        for (int pass = 0;; ++pass) {
            final_state = state.save_state_;
            if (final_state != ESavedGameSaveState::Saving) break;
            if (ms_since(start) > timeout_ms) {
                final_state = ESavedGameSaveState::Failure_Timeout;
                break;
            }
            if (pass % 10 == 0) LOG_I << "Waiting for stale value iteration/value" << pass << "/" << 1;
            std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        state.save_state_ = final_state;
    }
    on_finish_func(save_result(final_state));
    return final_state == ESavedGameSaveState::Success;
}

}  // namespace kestel
