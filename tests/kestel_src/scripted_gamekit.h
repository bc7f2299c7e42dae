/*
 * Answers game service requests through callbacks that run later: a request either starts a thread
 * for its completion or leaves the completion stored until a test releases it. One mutex covers
 * the stored completions, the records and the thread list; completions run on threads that do not
 * hold it, so a callback can make further requests. Tests set the script fields first, run the
 * code under test, then read the recorded calls. Shutdown ends the sequence: it drops what is
 * still stored, joins the started threads, and from then on no scripted answer starts a thread.
 */
#pragma once
// A Game Center provider for tests: sign-in and saved games answer from a script set up before the
// call, leaderboard requests wait until the test answers them. Every answer runs on a thread of its
// own, as the real provider's completions do; a request the script holds is never answered, so a
// blocking call waiting for it times out for certain.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "kestel_src/detail/gamekit.h"

namespace test {

namespace gk = kestel::gamekit;

struct held_t {};  // never answered

// One stored copy: its data, an error, or held. `listed_as_nil` puts a null entry in the list.
struct scripted_copy_t {
    std::string name;
    std::string device = "phone";
    // An unset answer is the first alternative, an empty byte vector, so the copy then loads
    // successfully with no data.
    std::variant<std::vector<std::uint8_t>, gk::error_t, held_t> answer;
    // A null entry still uses up its position, so the copies after it keep the keys that match
    // their index in the script.
    bool listed_as_nil = false;
};

class scripted_gamekit final : public gk::iservice {
public:
    // Script, set before the calls that use it.
    gk::local_player_t player_after_auth{
        .authenticated = true, .team_player_id = "T:me", .game_player_id = "G:me", .display_name = "Me"};
    std::optional<gk::error_t> auth_error;
    bool hold_auth = false;

    // Four outcomes: a list, an error, no answer, or a completion called with neither list nor
    // error. load_data looks copies up in the same list, so it must stay the active alternative
    // while copies are being loaded.
    std::variant<std::vector<scripted_copy_t>, gk::error_t, held_t, std::nullopt_t> fetch_answer =
        std::vector<scripted_copy_t>{};
    std::optional<gk::error_t> resolve_error;
    std::variant<std::monostate, gk::error_t, held_t> save_answer;  // monostate: saved

    // Joins while the members still exist; the threads use them, and destroying a joinable
    // std::thread would terminate the test program.
    ~scripted_gamekit() override { shutdown(); }

    // Releases a held sign-in.
    void release_auth() {
        gk::auth_handler handler;
        {
            std::lock_guard lock(mutex_);
            handler = std::move(held_auth_);
            hold_auth = false;
        }
        // run takes the mutex itself, so this has to come after the locked block. With no sign-in
        // held nothing starts, but hold_auth is already cleared and later sign-ins are answered at
        // once.
        if (handler) run([this, handler] { settle_auth(handler); });
    }

    void authenticate(gk::auth_handler handler) override {
        std::lock_guard lock(mutex_);
        ++auth_calls;
        if (hold_auth) {
            held_auth_ = std::move(handler);
            return;
        }
        run_locked([this, handler = std::move(handler)] { settle_auth(handler); });
    }

    gk::local_player_t local_player() const override {
        std::lock_guard lock(mutex_);
        return player_;
    }

    // Leaderboards: recorded, answered by the test.
    struct score_request_t {
        gk::leaderboard_request_t request;
        gk::scores_completion done;
    };
    struct report_t {
        std::string id;
        std::int64_t value = 0;
        std::uint64_t context = 0;
        gk::error_completion done;
    };

    void load_scores(gk::leaderboard_request_t const& request, gk::scores_completion done) override {
        std::lock_guard lock(mutex_);
        // Entries stay in arrival order and are not removed when answered, so an index remains
        // valid until shutdown.
        score_requests_.push_back({request, std::move(done)});
    }
    void report_score(std::string const& id, std::int64_t value, std::uint64_t context, gk::error_completion done) override {
        std::lock_guard lock(mutex_);
        reports_.push_back({id, value, context, std::move(done)});
    }

    std::vector<gk::leaderboard_request_t> score_requests() const {
        std::lock_guard lock(mutex_);
        std::vector<gk::leaderboard_request_t> out;
        for (auto const& r : score_requests_) out.push_back(r.request);
        return out;
    }
    std::vector<report_t> reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

    // Answers request `index` on a provider thread and waits until the completion has run.
    void answer_scores(std::size_t index, std::optional<std::vector<gk::score_t>> scores,
                       std::optional<gk::error_t> error = std::nullopt) {
        gk::scores_completion done;
        {
            std::lock_guard lock(mutex_);
            // Taking the completion out leaves the entry in place but empty, so each index can be
            // answered once; an index that was never recorded throws std::out_of_range.
            done = std::exchange(score_requests_.at(index).done, {});
        }
        std::thread([&] { done(std::move(scores), std::move(error)); }).join();
    }
    void answer_report(std::size_t index, std::optional<gk::error_t> error = std::nullopt) {
        gk::error_completion done;
        {
            std::lock_guard lock(mutex_);
            done = std::exchange(reports_.at(index).done, {});
        }
        std::thread([&] { done(std::move(error)); }).join();
    }

    // Saved games: answered from the script.
    void fetch_saved_games(gk::saved_games_completion done) override {
        std::lock_guard lock(mutex_);
        ++fetch_calls;
        if (std::holds_alternative<held_t>(fetch_answer)) {
            held_.push_back([done] { done(std::nullopt, gk::error_t{.description = "late"}); });
            return;
        }
        if (auto const* error = std::get_if<gk::error_t>(&fetch_answer)) {
            // The error is copied into the closure because the test may change fetch_answer before
            // the thread runs.
            run_locked([done, error = *error] { done(std::nullopt, error); });
            return;
        }
        if (std::holds_alternative<std::nullopt_t>(fetch_answer)) {
            run_locked([done] { done(std::nullopt, std::nullopt); });
            return;
        }
        gk::saved_game_list list;
        // The key is the position in the script: with three copies and the second listed as nil,
        // the list is key 0, null, key 2.
        for (std::size_t i = 0; auto const& copy : std::get<std::vector<scripted_copy_t>>(fetch_answer)) {
            list.push_back(copy.listed_as_nil ? nullptr
                                              : std::make_shared<gk::saved_game_t const>(gk::saved_game_t{
                                                    .name = copy.name, .device_name = copy.device, .key = std::to_string(i)}));
            ++i;
        }
        run_locked([done, list] { done(list, std::nullopt); });
    }

    void load_data(gk::saved_game_ptr const& game, gk::data_completion done) override {
        std::lock_guard lock(mutex_);
        // Turns the key back into that position, so key 2 reads the third copy. Only games from
        // fetch_saved_games fit here; the key "s" given by save_game_data makes std::stoul throw.
        auto const& copy = std::get<std::vector<scripted_copy_t>>(fetch_answer).at(std::stoul(game->key));
        if (std::holds_alternative<held_t>(copy.answer)) {
            held_.push_back([done] { done(std::vector<std::uint8_t>{1}, std::nullopt); });
            return;
        }
        if (auto const* error = std::get_if<gk::error_t>(&copy.answer)) {
            run_locked([done, error = *error] { done(std::nullopt, error); });
            return;
        }
        run_locked([done, data = std::get<std::vector<std::uint8_t>>(copy.answer)] { done(data, std::nullopt); });
    }

    void resolve_conflicting(gk::saved_game_list const& games, std::vector<std::uint8_t> const& data,
                             gk::saved_games_completion done) override {
        std::lock_guard lock(mutex_);
        resolves.push_back({games, data});
        if (resolve_error) {
            run_locked([done, error = *resolve_error] { done(std::nullopt, error); });
            return;
        }
        // The first game of the list is reported as the one kept, so games must not be empty.
        run_locked([done, kept = games.front()] { done(gk::saved_game_list{kept}, std::nullopt); });
    }

    void save_game_data(std::vector<std::uint8_t> const& data, std::string const& name,
                        gk::saved_game_completion done) override {
        std::lock_guard lock(mutex_);
        saves.push_back({data, name});
        if (std::holds_alternative<held_t>(save_answer)) {
            held_.push_back([done] { done(nullptr, std::nullopt); });
            return;
        }
        std::optional<gk::error_t> error;
        if (auto const* e = std::get_if<gk::error_t>(&save_answer)) error = *e;
        run_locked([done, error, name] {
            done(error ? nullptr
                       : std::make_shared<gk::saved_game_t const>(gk::saved_game_t{.name = name, .device_name = "here", .key = "s"}),
                 error);
        });
    }

    // Answers every held saved-game request (a late completion) and waits for them.
    void release_held() {
        std::vector<std::function<void()>> held;
        {
            std::lock_guard lock(mutex_);
            // Requests held while these completions run land in the now empty list and wait for
            // another release.
            held.swap(held_);
        }
        // Joining inside the loop runs the completions one at a time, in the order they were held.
        for (auto& h : held) std::thread(h).join();
    }

    // Saved-game requests held and not answered yet.
    std::size_t held_count() const {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

    // Answers the oldest held saved-game request (a late completion) and waits for it.
    void release_oldest_held() {
        std::function<void()> oldest;
        {
            std::lock_guard lock(mutex_);
            if (held_.empty()) return;
            oldest = std::move(held_.front());
            held_.erase(held_.begin());
        }
        std::thread(oldest).join();
    }

    void shutdown() override {
        std::vector<std::thread> threads;
        std::vector<std::function<void()>> dropped;
        gk::auth_handler dropped_auth;
        std::vector<score_request_t> dropped_scores;
        std::vector<report_t> dropped_reports;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            threads.swap(threads_);
            dropped.swap(held_);
            dropped_auth = std::move(held_auth_);
            dropped_scores.swap(score_requests_);
            dropped_reports.swap(reports_);
        }
        // Joining with the mutex held would deadlock, since a sign-in thread locks it in
        // settle_auth before it finishes.
        for (auto& t : threads) {
            // A completion may itself call shutdown; a thread cannot join itself, so it is
            // detached.
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else
                t.join();
        }
    }

    // Recorded calls.
    int auth_calls = 0;
    int fetch_calls = 0;
    std::vector<std::pair<gk::saved_game_list, std::vector<std::uint8_t>>> resolves;
    std::vector<std::pair<std::vector<std::uint8_t>, std::string>> saves;

private:
    // Stores the player before calling the handler, so a handler that asks local_player sees the
    // new one. This happens with auth_error set too, so a script for a failed sign-in also chooses
    // player_after_auth.
    void settle_auth(gk::auth_handler const& handler) {
        {
            std::lock_guard lock(mutex_);
            player_ = player_after_auth;
        }
        handler(auth_error);
    }

    void run(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        run_locked(std::move(fn));
    }
    // The caller must hold mutex_, which is not recursive. After shutdown the function is dropped
    // and its completion never runs; before that, finished threads stay in the list until shutdown
    // joins them.
    void run_locked(std::function<void()> fn) {
        if (stopped_) return;
        threads_.emplace_back(std::move(fn));
    }

    mutable std::mutex mutex_;
    gk::local_player_t player_;
    gk::auth_handler held_auth_;
    std::vector<score_request_t> score_requests_;
    std::vector<report_t> reports_;
    std::vector<std::function<void()>> held_;
    std::vector<std::thread> threads_;
    bool stopped_ = false;
};

}  // namespace test
