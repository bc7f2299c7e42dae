/*
 * Implements the game service on local files: sign-in, leaderboards and saved games, stored under
 * the cloud folder inside the preference folder. Public calls copy their arguments into a job and
 * return; a single worker thread runs the jobs in order and calls the completions, so file access
 * needs no lock within the service. Requests first pass a check of the configured mode and the
 * sign-in, so authenticate has to run before them. Saved games have one file per name and device,
 * and copies of one name from several devices are merged by resolving them. Once stopped, the
 * worker takes no more jobs.
 */
#include "kestel_src/detail/local_gamekit.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "kestel_src/detail/gamekit.h"
#include "kestel_src/detail/local_cloud_files.h"
#include "kestel_src/storage.h"
#include "util_src/log.h"

namespace kestel {

namespace fs = std::filesystem;

// The match is exact, case included; for other text the caller keeps its default mode.
std::optional<elocal_gamecenter_mode> parse_local_gamecenter_mode(std::string_view text) {
    if (text == "signed_in") return elocal_gamecenter_mode::signed_in;
    if (text == "signed_out") return elocal_gamecenter_mode::signed_out;
    if (text == "fail") return elocal_gamecenter_mode::fail;
    return std::nullopt;
}

// Either pointer may be null. The first candidate that still has characters after filtering wins.
std::string local_player_name(char const* user, char const* logname) {
    for (char const* candidate : {user, logname}) {
        if (!candidate) continue;
        std::string name;
        for (char const* p = candidate; *p && name.size() < 64; ++p) {
            // As unsigned values, the bytes of non-ASCII characters are 0x80 and up and pass the
            // test; as a signed char they would be negative and be dropped.
            auto const c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != 0x7f) name.push_back(*p);
        }
        if (!name.empty()) return name;
    }
    return "Player";
}

namespace {

// At most 64 characters, each outside [A-Za-z0-9._-] turned into "_".
std::string plain_text(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 64)) out.push_back(local_cloud::is_plain_char(c) ? c : '_');
    return out;
}

}  // namespace

// "my host" becomes "my_host", ".box" becomes "linux.box" and an empty name becomes "linux". The
// result has at most 64 + 5 = 69 characters, within the 128 that is_valid_name accepts.
std::string local_device_name(std::string_view hostname) {
    std::string name = plain_text(hostname);
    // A leading dot would make "." or ".." possible in a file name.
    if (name.empty() || name.front() == '.') name.insert(0, "linux");
    return name;
}

local_gamekit_options_t local_gamekit_options_from_environment() {
    local_gamekit_options_t options;
    // A variable that is unset or empty keeps the default mode without a warning.
    if (char const* mode = std::getenv("ZUV_GAMECENTER"); mode && *mode) {
        if (auto const parsed = parse_local_gamecenter_mode(mode))
            options.mode = *parsed;
        else
            LOG_W << "ZUV_GAMECENTER is neither signed_in, signed_out nor fail; signing in";
    }
    options.player_name = local_player_name(std::getenv("USER"), std::getenv("LOGNAME"));
    char host[256] = {};
    // Holding back the last byte of the zeroed buffer keeps the text terminated even when the host
    // name is cut. On failure the name is emptied, which gives "linux".
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    options.device_name = local_device_name(host);
    return options;
}

namespace {

gamekit::error_t make_error(std::string text) { return gamekit::error_t{.description = std::move(text)}; }

// Runs jobs one at a time, in the order posted, on one thread started with the first job. The
// thread holds its own share of the queue, so stopping from inside a job (the service destroyed by
// the last completion that held it) detaches instead of joining itself.
class serial_worker {
public:
    serial_worker() = default;
    ~serial_worker() { stop(); }
    serial_worker(serial_worker const&) = delete;
    serial_worker& operator=(serial_worker const&) = delete;

    void post(std::function<void()> job) {
        std::lock_guard const lock(queue_->mutex);
        if (queue_->stopped) return;  // dropped unrun
        // The thread is created under the lock, so it cannot look at the queue until the job has
        // been added. A stopped worker does not get this far, so it is not started again.
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([queue = queue_] { run(*queue); });
            } catch (std::system_error const& e) {
                // Nothing has been queued at this point and thread_ is still empty, so the next
                // post tries again to start a thread.
                LOG_W << "local gamecenter: no thread for the request:" << e.what();
                return;
            }
        }
        queue_->jobs.push_back(std::move(job));
        queue_->wake.notify_one();
    }

    // Drops the jobs not started and waits for the running one. Idempotent.
    void stop() {
        std::deque<std::function<void()>> dropped;
        std::thread thread;
        {
            std::lock_guard const lock(queue_->mutex);
            queue_->stopped = true;
            dropped.swap(queue_->jobs);
            // Taking the thread out of the member is what lets stop be called again: a later call
            // finds nothing to join.
            thread.swap(thread_);
        }
        queue_->wake.notify_all();
        dropped.clear();  // outside the lock: a dropped job's captures may end up here again
        if (!thread.joinable()) return;
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }

private:
    // Held through shared_ptr by both the worker and its thread, because a detached thread still
    // uses it after the worker is gone.
    struct queue_t {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stopped = false;
    };

    static void run(queue_t& queue) {
        for (;;) {
            // Declared inside the loop, so a job and its captures are destroyed at the end of its
            // round, with the mutex free. That matters when a capture is the last owner of the
            // service, since the destructor then locks this mutex in stop.
            std::function<void()> job;
            {
                std::unique_lock lock(queue.mutex);
                // The condition is tested before sleeping, so a job posted before the thread got
                // here is not missed, and a spurious wake-up goes back to waiting.
                queue.wake.wait(lock, [&] { return queue.stopped || !queue.jobs.empty(); });
                // Tested before the queue is read, so stopping wins over jobs that are still
                // waiting.
                if (queue.stopped) return;
                job = std::move(queue.jobs.front());
                queue.jobs.pop_front();
            }
            // A completion that throws (a failed assertion) must not end the process from here.
            try {
                job();
            } catch (std::exception const& e) {
                LOG_E << "local gamecenter: request failed:" << e.what();
            } catch (...) {
                LOG_E << "local gamecenter: request failed";
            }
        }
    }

    std::shared_ptr<queue_t> queue_ = std::make_shared<queue_t>();
    // Guarded by the queue's mutex, like the jobs.
    std::thread thread_;
};

// `missing` is the normal state before the first write, while `failed` means that something is
// there but cannot be used. Callers treat the first as empty or gone and the second as corrupt.
enum class read_status { ok, missing, no_folder, failed };

class local_gamekit final : public gamekit::iservice {
public:
    // Paths are made by plain concatenation, so the folder needs its closing slash: "cloud"
    // becomes "cloud/".
    explicit local_gamekit(local_gamekit_options_t options) : options_(std::move(options)) {
        if (options_.cloud_folder.empty() || options_.cloud_folder.back() != '/') options_.cloud_folder += '/';
        // The prefix keeps the key from being empty, which the leaderboard decoder would refuse.
        // "Ann Lee" gives "local.Ann_Lee".
        player_key_ = "local." + plain_text(options_.player_name);
    }
    ~local_gamekit() override { worker_.stop(); }

    void authenticate(gamekit::auth_handler handler) override {
        // Here and in the jobs below, the completion comes last: it may release the last share of
        // the service, so a job must not touch `this` afterwards.
        worker_.post([this, handler = std::move(handler)] {
            {
                std::lock_guard const lock(player_mutex_);
                // Signed-out mode reports no error either; the handler learns the outcome from
                // local_player. Fail mode does sign in, and its requests are refused later.
                authenticated_ = options_.mode != elocal_gamecenter_mode::signed_out;
            }
            // Called after the lock is released, because a handler that asks for local_player
            // takes the same mutex, which is not recursive.
            handler(std::nullopt);
        });
    }

    // May be called from any thread. The "T:" and "G:" prefixes are the ones load_scores_now puts
    // on its rows, so a player's own row can be recognised by its identifier.
    gamekit::local_player_t local_player() const override {
        std::lock_guard const lock(player_mutex_);
        if (!authenticated_) return {};
        return {.authenticated = true,
                .team_player_id = "T:" + player_key_,
                .game_player_id = "G:" + player_key_,
                .display_name = options_.player_name};
    }

    void load_scores(gamekit::leaderboard_request_t const& request, gamekit::scores_completion done) override {
        // The request is copied, since the caller's object may be gone when the job runs. The
        // completion gets either the scores or an error; an empty list is a success.
        worker_.post([this, request, done = std::move(done)] {
            std::vector<gamekit::score_t> scores;
            if (auto error = load_scores_now(request, scores))
                done(std::nullopt, std::move(error));
            else
                done(std::move(scores), std::nullopt);
        });
    }

    // The context is not kept: nothing here reads it back.
    void report_score(std::string const& leaderboard_id, std::int64_t value, std::uint64_t,
                      gamekit::error_completion done) override {
        worker_.post([this, leaderboard_id, value, done = std::move(done)] { done(report_score_now(leaderboard_id, value)); });
    }

    void fetch_saved_games(gamekit::saved_games_completion done) override {
        worker_.post([this, done = std::move(done)] {
            gamekit::saved_game_list games;
            if (auto error = fetch_now(games))
                done(std::nullopt, std::move(error));
            else
                done(std::move(games), std::nullopt);
        });
    }

    void load_data(gamekit::saved_game_ptr const& game, gamekit::data_completion done) override {
        // Capturing the shared pointer keeps the record alive until the job has run.
        worker_.post([this, game, done = std::move(done)] {
            std::vector<std::uint8_t> data;
            if (auto error = load_data_now(game, data))
                done(std::nullopt, std::move(error));
            else
                done(std::move(data), std::nullopt);
        });
    }

    void resolve_conflicting(gamekit::saved_game_list const& games, std::vector<std::uint8_t> const& data,
                             gamekit::saved_games_completion done) override {
        worker_.post([this, games, data, done = std::move(done)] {
            gamekit::saved_game_list remaining;
            if (auto error = resolve_now(games, data, remaining))
                done(std::nullopt, std::move(error));
            else
                done(std::move(remaining), std::nullopt);
        });
    }

    void save_game_data(std::vector<std::uint8_t> const& data, std::string const& name,
                        gamekit::saved_game_completion done) override {
        worker_.post([this, data, name, done = std::move(done)] {
            gamekit::saved_game_ptr game;
            auto error = save_now(data, name, game);
            // The order in which these two arguments are evaluated does not matter: an optional
            // that has been moved from still reports that it holds a value, so the test for an
            // error stays right.
            done(error ? nullptr : std::move(game), std::move(error));
        });
    }

    // Waits for the running job and drops the others, whose completions are then not called. The
    // destructor's own stop afterwards finds nothing left to do.
    void shutdown() override { worker_.stop(); }

private:
    // Worker thread only, below.

    std::optional<gamekit::error_t> refuse_request() const {
        // Tested before the sign-in, so fail mode gives its own message whether or not the player
        // is signed in.
        if (options_.mode == elocal_gamecenter_mode::fail)
            return make_error("The local Game Center is set to fail (ZUV_GAMECENTER=fail).");
        std::lock_guard const lock(player_mutex_);
        if (!authenticated_) return make_error("The local player is not signed in.");
        return std::nullopt;
    }

    // A copy this service listed: its key is the file name made of its name and device.
    static bool is_own_copy(gamekit::saved_game_ptr const& game) {
        // The key is later appended to the folder to make a path. Requiring valid parts and the
        // exact file name they produce keeps that path inside the saved games folder.
        return game && local_cloud::is_valid_name(game->name) && local_cloud::is_valid_name(game->device_name) &&
               game->key == local_cloud::saved_game_file_name(game->name, game->device_name);
    }

    // `id` goes into the path unchanged, so callers check it with is_valid_name first.
    std::string leaderboard_path(std::string const& id) const { return options_.cloud_folder + "leaderboards/" + id + ".lb"; }
    std::string saved_games_folder() const { return options_.cloud_folder + "savedgames/"; }

    // `rel` is relative to the preference folder. `bytes` is filled only when the result is ok.
    static read_status read_file(std::string const& rel, std::size_t max_bytes, std::vector<std::uint8_t>& bytes,
                                 std::string& error) {
        std::optional<std::string> const pref = storage::get_pref_dir();
        if (!pref) {
            error = "no preference folder";
            return read_status::no_folder;
        }
        std::error_code ec;
        fs::path const path = fs::path(*pref) / rel;
        // exists also returns false when the lookup itself fails; the error code separates that
        // from a file that is not there.
        if (!fs::exists(path, ec)) return ec ? read_status::failed : read_status::missing;
        // The size is checked before reading, so an oversized file is not loaded into memory.
        std::uintmax_t const size = fs::file_size(path, ec);
        if (ec || size > max_bytes) {
            error = ec ? "unreadable" : "larger than " + std::to_string(max_bytes) + " bytes";
            return read_status::failed;
        }
        std::optional<std::vector<std::uint8_t>> read = storage::read(rel);
        if (!read) {
            error = "unreadable";
            return read_status::failed;
        }
        // Checked again on what was read, as the file may have grown since its size was taken.
        if (read->size() > max_bytes) {
            error = "larger than " + std::to_string(max_bytes) + " bytes";
            return read_status::failed;
        }
        bytes = std::move(*read);
        return read_status::ok;
    }

    static bool write_file(std::string const& folder, std::string const& rel, std::vector<std::uint8_t> const& bytes) {
        std::optional<std::string> const pref = storage::get_pref_dir();
        if (!pref) return false;
        std::error_code ec;
        // A folder that already exists is not an error here, so this can run before each write.
        fs::create_directories(fs::path(*pref) / folder, ec);
        return !ec && storage::write(rel, bytes);
    }

    // A corrupt file is renamed out of the way rather than overwritten, so it can still be looked at.
    static void keep_aside(std::string const& rel, std::string const& why) {
        std::optional<std::string> const pref = storage::get_pref_dir();
        if (!pref) return;
        LOG_W << "local gamecenter: keeping corrupt" << rel << "aside as .bad:" << why;
        std::error_code ec;
        // Renaming replaces an earlier ".bad" file of the same name, so one corrupt file is kept
        // for each path.
        fs::rename(fs::path(*pref) / rel, fs::path(*pref) / (rel + ".bad"), ec);
    }

    // The copy about to be replaced becomes "<file>.1", the older versions move up to
    // "<file>.<saved_game_versions_kept>" and the oldest goes; a fetch lists none of them. Each step
    // is a rename or a whole-file replacement, so the copy itself never goes missing.
    static void keep_version(std::string const& rel, std::vector<std::uint8_t> const& old) {
        std::optional<std::string> const pref = storage::get_pref_dir();
        if (!pref) return;
        fs::path const base = fs::path(*pref) / rel;
        auto const version = [&](std::size_t n) { return fs::path(base.string() + "." + std::to_string(n)); };
        std::error_code ec;
        // Goes from the oldest down, so each rename moves into a place already vacated. With three
        // versions kept, ".2" moves to ".3" and ".1" to ".2", which leaves ".1" free for the
        // current copy.
        for (std::size_t n = local_cloud::saved_game_versions_kept; n > 1; --n)
            if (fs::exists(version(n - 1), ec)) fs::rename(version(n - 1), version(n), ec);
        // Writes the bytes already read instead of renaming the current file, which stays in place
        // until its replacement is written.
        if (!storage::write(rel + ".1", old)) LOG_W << "local gamecenter: could not keep the previous version of" << rel;
    }

    // None with the rows of a readable file (no rows when there is no file); else the error.
    std::optional<gamekit::error_t> read_leaderboard(std::string const& id, std::vector<local_cloud::leaderboard_row_t>& rows,
                                                     bool& corrupt) const {
        // Tells the caller which errors it may recover from: a corrupt file can be put aside and
        // started afresh, a missing preference folder cannot.
        corrupt = false;
        std::vector<std::uint8_t> bytes;
        std::string error;
        switch (read_file(leaderboard_path(id), local_cloud::max_leaderboard_file_bytes, bytes, error)) {
            // A leaderboard that nobody has reported to reads as empty, not as an error.
            case read_status::missing: rows.clear(); return std::nullopt;
            case read_status::no_folder: return make_error("leaderboard " + id + ": " + error);
            case read_status::failed: corrupt = true; break;
            case read_status::ok:
                // When decoding fails, `error` holds the decoder's reason, which goes into the
                // message below.
                if (auto decoded = local_cloud::decode_leaderboard(bytes, error)) {
                    rows = std::move(*decoded);
                    return std::nullopt;
                }
                corrupt = true;
                break;
        }
        return make_error("corrupt leaderboard file " + id + ": " + error);
    }

    std::optional<gamekit::error_t> load_scores_now(gamekit::leaderboard_request_t const& request,
                                                    std::vector<gamekit::score_t>& scores) const {
        if (auto error = refuse_request()) return error;
        if (!local_cloud::is_valid_name(request.identifier)) return make_error("invalid leaderboard identifier");
        // Ranks count from 1, so location 0 is refused here, before 1 is subtracted below.
        if (request.range_location < 1 || request.range_length < 0) return make_error("invalid leaderboard range");
        std::vector<local_cloud::leaderboard_row_t> rows;
        bool corrupt = false;
        if (auto error = read_leaderboard(request.identifier, rows, corrupt)) return error;
        // Location 11 with length 10 on 15 rows gives first = 10 and last = min(15, 20) = 15, so
        // five scores. A start beyond the last row gives none, and no error.
        auto const first = static_cast<std::size_t>(request.range_location - 1);
        std::size_t const last = std::min(rows.size(), first + static_cast<std::size_t>(request.range_length));
        for (std::size_t i = first; i < last; ++i) {
            scores.push_back({.player = {.team_player_id = "T:" + rows[i].player_key,
                                         .game_player_id = "G:" + rows[i].player_key,
                                         .display_name = rows[i].display_name},
                              .value = rows[i].value});
        }
        return std::nullopt;
    }

    // Keeps the latest value of each player. Nothing configures whether a leaderboard ranks low or
    // high values first here, so rows are ranked highest first.
    std::optional<gamekit::error_t> report_score_now(std::string const& id, std::int64_t value) const {
        if (auto error = refuse_request()) return error;
        if (!local_cloud::is_valid_name(id)) return make_error("invalid leaderboard identifier");
        std::vector<local_cloud::leaderboard_row_t> rows;
        bool corrupt = false;
        if (auto error = read_leaderboard(id, rows, corrupt)) {
            if (!corrupt) return error;
            // The description can be dereferenced because make_error, the source of the errors
            // here, fills it in.
            keep_aside(leaderboard_path(id), *error->description);
            rows.clear();
        }
        // Finding one row is enough: each report removes the player's old row before adding the
        // new one, so a key does not build up duplicates.
        auto const mine = std::find_if(rows.begin(), rows.end(), [&](auto const& r) { return r.player_key == player_key_; });
        if (mine != rows.end()) rows.erase(mine);
        rows.push_back({.player_key = player_key_, .display_name = options_.player_name, .value = value});
        // The new row was added last and the sort is stable, so it lands behind equal values: 50
        // reported onto 50, 30 gives the old 50, the new 50, then 30. This order is stored, and
        // loading takes ranks from it without sorting.
        std::stable_sort(rows.begin(), rows.end(), [](auto const& a, auto const& b) { return a.value > b.value; });
        if (!write_file(options_.cloud_folder + "leaderboards/", leaderboard_path(id), local_cloud::encode_leaderboard(rows)))
            return make_error("could not write leaderboard file " + id);
        return std::nullopt;
    }

    // Every "<name>@<device>.sav" of the folder, by file name. A copy is listed even when its file
    // is corrupt: loading it then fails, and the load is not taken for a complete one.
    std::optional<gamekit::error_t> fetch_now(gamekit::saved_game_list& games) const {
        if (auto error = refuse_request()) return error;
        std::optional<std::string> const pref = storage::get_pref_dir();
        if (!pref) return make_error("no preference folder");
        fs::path const folder = fs::path(*pref) / saved_games_folder();
        std::error_code ec;
        bool const exists = fs::exists(folder, ec);
        if (ec) return make_error("could not list saved games");
        // No folder yet means that nothing has been saved, which is an empty list and a success.
        if (!exists) return std::nullopt;
        std::vector<std::string> files;
        // Uses the overloads with an error code, so a failure ends the loop instead of throwing,
        // and is reported after it.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            // A separate error code for the entry, so one that cannot be examined is skipped
            // without ending the listing.
            std::error_code entry_ec;
            if (it->is_regular_file(entry_ec)) files.push_back(it->path().filename().string());
        }
        if (ec) return make_error("could not list saved games");
        // The directory gives its entries in no particular order; sorting makes the result
        // repeatable.
        std::sort(files.begin(), files.end());
        for (std::string const& file : files) {
            // Passes over the kept versions and the files put aside, whose names end in ".1" or
            // ".bad", for example.
            if (!file.ends_with(".sav")) continue;
            std::string_view const stem = std::string_view(file).substr(0, file.size() - 4);
            std::size_t const at = stem.find('@');
            if (at == std::string_view::npos) continue;
            std::string_view const name = stem.substr(0, at);
            std::string_view const device = stem.substr(at + 1);
            // The same test as in is_own_copy, so a copy listed here is accepted when it is passed
            // back for loading or resolving.
            if (!local_cloud::is_valid_name(name) || !local_cloud::is_valid_name(device)) continue;
            games.push_back(std::make_shared<gamekit::saved_game_t const>(
                gamekit::saved_game_t{.name = std::string(name), .device_name = std::string(device), .key = file}));
        }
        return std::nullopt;
    }

    std::optional<gamekit::error_t> load_data_now(gamekit::saved_game_ptr const& game, std::vector<std::uint8_t>& data) const {
        if (auto error = refuse_request()) return error;
        // Must come before the switch below, which uses `game` without a null test and its key as
        // part of a path.
        if (!is_own_copy(game)) return make_error("invalid saved game");
        std::vector<std::uint8_t> bytes;
        std::string error;
        switch (read_file(saved_games_folder() + game->key, local_cloud::max_saved_game_file_bytes, bytes, error)) {
            // The copy may have been removed since it was listed, for instance by a resolve.
            case read_status::missing: return make_error("saved game " + game->key + " no longer exists");
            case read_status::no_folder: return make_error("saved game " + game->key + ": " + error);
            case read_status::failed: return make_error("corrupt saved game " + game->key + ": " + error);
            case read_status::ok: break;
        }
        auto decoded = local_cloud::decode_saved_game(bytes, error);
        if (!decoded) return make_error("corrupt saved game " + game->key + ": " + error);
        data = std::move(*decoded);
        return std::nullopt;
    }

    // Writes this device's copy of `name`; a corrupt copy in its place is kept aside first.
    std::optional<gamekit::error_t> write_copy(std::vector<std::uint8_t> const& data, std::string const& name,
                                               gamekit::saved_game_ptr& game) const {
        if (!local_cloud::is_valid_name(name)) return make_error("invalid saved game name");
        // Uses this device's own name, so a save does not touch the copies of other devices. Those
        // stay listed under the same name until they are resolved.
        std::string const file = local_cloud::saved_game_file_name(name, options_.device_name);
        std::string const rel = saved_games_folder() + file;
        std::vector<std::uint8_t> old;
        std::string error;
        read_status const status = read_file(rel, local_cloud::max_saved_game_file_bytes, old, error);
        if (status == read_status::no_folder) return make_error("saved game " + file + ": " + error);
        // The old copy is decoded just to learn whether it is intact; if not, decoding also
        // supplies the reason for keep_aside. An intact copy joins the kept versions, and a
        // missing one needs neither step.
        if (status == read_status::failed || (status == read_status::ok && !local_cloud::decode_saved_game(old, error)))
            keep_aside(rel, error);
        else if (status == read_status::ok)
            keep_version(rel, old);
        if (!write_file(saved_games_folder(), rel, local_cloud::encode_saved_game(data)))
            return make_error("could not write saved game " + file);
        // Built like the records of a fetch, with the file name as key, so it can be passed
        // straight to load_data or resolve_conflicting.
        game = std::make_shared<gamekit::saved_game_t const>(
            gamekit::saved_game_t{.name = name, .device_name = options_.device_name, .key = file});
        return std::nullopt;
    }

    std::optional<gamekit::error_t> save_now(std::vector<std::uint8_t> const& data, std::string const& name,
                                             gamekit::saved_game_ptr& game) const {
        if (auto error = refuse_request()) return error;
        return write_copy(data, name, game);
    }

    // The new copy is written before the others are removed, so a failure midway loses nothing.
    std::optional<gamekit::error_t> resolve_now(gamekit::saved_game_list const& games, std::vector<std::uint8_t> const& data,
                                                gamekit::saved_game_list& remaining) const {
        if (auto error = refuse_request()) return error;
        if (games.empty() || !games.front()) return make_error("no saved games to resolve");
        std::string const& name = games.front()->name;
        // The whole list is checked before anything is written or removed, so a refused request
        // changes no file.
        for (auto const& game : games) {
            if (!is_own_copy(game) || game->name != name)
                return make_error("conflicting saved games must share one name");
        }
        gamekit::saved_game_ptr kept;
        if (auto error = write_copy(data, name, kept)) return error;
        std::optional<std::string> const pref = storage::get_pref_dir();
        for (auto const& game : games) {
            // The list may include this device's own copy, whose file has just been overwritten
            // with the resolved data. Its key equals that of the new copy, and removing it would
            // delete the result.
            if (game->key == kept->key || !pref) continue;
            std::error_code ec;
            // A file that is already gone does not count as an error for fs::remove.
            fs::remove(fs::path(*pref) / saved_games_folder() / game->key, ec);
        }
        remaining = {kept};
        return std::nullopt;
    }

    // Set in the constructor and not changed afterwards, as is player_key_, so both are read
    // without a lock.
    local_gamekit_options_t options_;
    std::string player_key_;
    // Guards authenticated_, which the worker thread writes while local_player may be reading it
    // on another thread.
    mutable std::mutex player_mutex_;
    bool authenticated_ = false;
    // Last: stopped first on destruction, before the members its jobs use go away.
    serial_worker worker_;
};

}  // namespace

// No thread is started here; that happens with the first request.
std::shared_ptr<gamekit::iservice> make_local_gamekit(local_gamekit_options_t options) {
    return std::make_shared<local_gamekit>(std::move(options));
}

}  // namespace kestel
