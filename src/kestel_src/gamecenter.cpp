/*
 * Turns the provider's asynchronous requests into calls that return at once and answer from
 * shared, guarded state. start_sign_in, update_leaderboard and publish_to_leaderboard each start a
 * request, and on_authenticated, on_scores_loaded and on_score_reported later write its outcome
 * into that state. The completions capture a share of the state and the id or mode flag of their
 * own request, so they depend neither on the handle nor on what was asked for since. Sign-in has
 * to be started first, as most calls assert is_init(). Callers poll for results, except in
 * wait_auth, which blocks until the running sign-in has settled.
 */
#include "kestel_src/gamecenter.h"

#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "kestel_src/detail/gamecenter_impl.h"
#include "kestel_src/detail/local_gamekit.h"
#include "kestel_src/env.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace kestel {

using impl_t = kestel_ios_gamecenter::ios_gamecenter_impl_t;

namespace {

// `error` must hold a value, since it is dereferenced unchecked. The fallback stands in for a
// missing description, not for an empty one.
std::string description_or(std::optional<gamekit::error_t> const& error, char const* fallback) {
    return error->description ? *error->description : std::string(fallback);
}

// The authenticate handler: settles signed in or signed out from the provider's local player.
// There is no sign-in screen to show on this platform, so the player's state always decides.
void on_authenticated(std::shared_ptr<impl_t> const& state, bool by_game_id, std::optional<gamekit::error_t> error) {
    LOG_I << "gamecenter.init.handler - auth finished";
    // An error is recorded but does not end the handler: a player whom the provider still reports
    // as authenticated is signed in below all the same.
    if (error) {
        LOG_W << "gamecenter.init.handler - error";
        state->set_msg("error_init", description_or(error, "description was nil"));
    }
    gamekit::local_player_t const player = state->service->local_player();
    std::optional<std::string> const& id = by_game_id ? player.game_player_id : player.team_player_id;
    // An authenticated player without the chosen id or without a display name counts as signed
    // out, so signedin_ implies that both texts were supplied.
    if (player.authenticated && id && player.display_name) {
        LOG_I << "gamecenter.init.handler signed in";
        // Id and name are stored before the flag, so a thread that sees signedin_ become true
        // finds them filled. The signed-out branch goes the other way round and lowers the flag
        // before it clears them.
        state->player_id_.write([&](std::string& v) { v = *id; });
        state->player_name_.write([&](std::string& v) { v = *player.display_name; });
        state->signedin_ = true;
        auto name = std::make_shared<std::string const>(*player.display_name);
        // Adds the local player to the name table, so playerid_to_playername can resolve this id
        // before any leaderboard has been fetched.
        state->player_names_.write([&](auto& names) { names.insert_or_assign(*id, std::move(name)); });
    } else {
        LOG_W << "gamecenter.init.handler signed out";
        state->signedin_ = false;
        state->player_id_.write([](std::string& v) { v.clear(); });
        state->player_name_.write([](std::string& v) { v.clear(); });
    }
    LOG_I << "gamecenter.init.handler - num auth running pre =" << state->num_auth_.load();
    // Has to come after signedin_ is settled: wait_auth stops waiting when this count reaches 0
    // and then reads the flag, so an earlier reset could make a successful sign-in look like a
    // failed one. Storing 0 instead of subtracting one ends the wait even if several starts were
    // counted.
    state->num_auth_ = 0;
    LOG_I << "gamecenter.init.handler - num auth running post =" << state->num_auth_.load();
}

// Files the rows under the id this fetch was started for. (Taking the most recently requested id
// instead would file one leaderboard's rows under another whenever two fetches overlap.)
void on_scores_loaded(std::shared_ptr<impl_t> const& state, std::string const& leaderboard_id,
                      std::optional<std::vector<gamekit::score_t>> scores, std::optional<gamekit::error_t> error) {
    LOG_I << "gamecenter leaderboard fetch finish" << leaderboard_id;
    auto rows = std::make_shared<std::vector<leaderboard_entry_t>>();
    std::vector<std::pair<std::string, std::shared_ptr<std::string const>>> names;
    if (error) state->set_msg("update_leaderboard_error", description_or(error, ""));
    if (scores) {
        LOG_I << "gamecenter Fetch leaderboard success";
        // Uses the mode stored when the rows arrive, unlike the sign-in, which fixes its choice of
        // id when it starts.
        bool const by_game_id = state->mode_.copy() == 2;
        rows->reserve(10);
        for (gamekit::score_t const& score : *scores) {
            std::string const& id = by_game_id ? score.player.game_player_id : score.player.team_player_id;
            rows->push_back({.player_id = id, .extra_score = std::nullopt, .score = score.value, .sport = 0});
            names.emplace_back(id, std::make_shared<std::string const>(score.player.display_name));
        }
    } else {
        state->set_msg("update_leaderboard_scores_was_nil", "");
    }
    // Replaces the null placeholder left by update_leaderboard, also after a failed fetch. The
    // rows are then an empty list instead of null, and later calls return that list without
    // fetching again until an accepted score drops the entry.
    state->leaderboards_.write([&](auto& boards) { boards.insert_or_assign(leaderboard_id, std::move(rows)); });
    // The names follow the rows in a separate write, so a reader may briefly see a row whose
    // player has no name yet; playerid_to_playername then returns null.
    state->player_names_.write([&](auto& map) {
        for (auto& [id, name] : names) map.insert_or_assign(id, std::move(name));
    });
}

// Once a score is accepted the cached rows of its leaderboard are stale: dropping them makes the
// next update_leaderboard fetch again. The id is the one this report went to, not the most
// recently published one, for the same reason as in on_scores_loaded.
void on_score_reported(std::shared_ptr<impl_t> const& state, std::string const& leaderboard_id,
                       std::optional<gamekit::error_t> error) {
    if (error) {
        LOG_W << "gamecenter publish error";
        state->set_msg("error_publish", description_or(error, "nullstr"));
        // A rejected score changes nothing on the board, so the cached rows stay.
        return;
    }
    LOG_I << "gamecenter publish success";
    // The entry is erased rather than set to null, because a null entry tells update_leaderboard
    // that a fetch is already running.
    state->leaderboards_.write([&](auto& boards) { boards.erase(leaderboard_id); });
}

// Rounds half away from zero; 0 when the value is not finite or does not fit 64 bits.
std::int64_t round_score(double value) {
    // The limit lies just below 2^63 (about 9.22e18), past which the result of llround would not
    // be representable. NaN needs the isfinite test, as it compares false against any limit.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
    return static_cast<std::int64_t>(std::llround(value));
}

}  // namespace

// Scales the number picked by `kind` to an integer, widening to double before multiplying to keep
// float rounding out of the product. A time of 12.34 becomes 1234, a distance of 1.5 becomes 1500
// and a count of 2.5 becomes 3. A missing time gives 1000000, the value of 10000 seconds, whereas
// the other kinds treat a missing number as 0, which publish_to_leaderboard does not report.
std::int64_t leaderboard_score_value(leaderboard_score_t const& score) {
    switch (score.kind) {
        case 1: return score.second ? round_score(static_cast<double>(*score.second) * 100.0) : 1000000;
        case 2: return round_score(static_cast<double>(score.first.value_or(0.0f)) * 1000.0);
        case 3: return round_score(static_cast<double>(score.third.value_or(0.0f)) * 1000.0);
        case 4: return round_score(static_cast<double>(score.fourth.value_or(0.0f)));
        default: return 0;
    }
}

std::string_view saved_game_load_state_name(ESavedGameLoadState state) {
    // Indexed by the enumerator's number, so the order must follow ESavedGameLoadState: 6 gives
    // "Failure_NoSavedGamesFound". A new state needs its name at the same position.
    static constexpr std::array<std::string_view, 11> names{
        "Uninitialized",          "LoadingSavedGameIDs",       "LoadingSavedGameData",    "Success",
        "Failure_BlockExitState", "Failure_Unknown",           "Failure_NoSavedGamesFound", "Failure_LoadSavedGameIDs",
        "Failure_SizeWasZero",    "Failure_LoadSaveGameData",  "Failure_Timeout"};
    auto const i = static_cast<std::int32_t>(state);
    // The signed index is tested at both ends, so -1 and 11 both give "Unknown" instead of reading
    // outside the table.
    return i >= 0 && i < static_cast<std::int32_t>(names.size()) ? names[static_cast<std::size_t>(i)] : "Unknown";
}

std::string_view saved_game_save_state_name(ESavedGameSaveState state) {
    // Same scheme as the load states, with 7 names for the values 0 to 6.
    static constexpr std::array<std::string_view, 7> names{
        "None", "Saving", "Success", "Failure_BlockExitState", "Failure_Unknown", "Failure_Snapshot", "Failure_Timeout"};
    auto const i = static_cast<std::int32_t>(state);
    return i >= 0 && i < static_cast<std::int32_t>(names.size()) ? names[static_cast<std::size_t>(i)] : "Unknown";
}

kestel_ios_gamecenter::kestel_ios_gamecenter(std::shared_ptr<gamekit::iservice> service)
    : impl_(std::make_shared<impl_t>(std::move(service))) {}

kestel_ios_gamecenter::~kestel_ios_gamecenter() {
    // Unanswered completions hold shares of the state, which holds the provider: dropping them
    // here breaks that cycle, so the state goes with the handle.
    if (impl_ && impl_->service) impl_->service->shutdown();
}

void kestel_ios_gamecenter::initialize_gamecenter(std::int32_t mode) {
    (void)start_sign_in(mode);
}

bool kestel_ios_gamecenter::start_sign_in(std::int32_t mode) {
    KESTEL_ASSERT(impl_ != nullptr);
    LOG_I << "gamecenter.init started";
    // Set before anything else because is_auth_running() below asserts it. Mode 0 therefore also
    // counts as initialized, although it starts no sign-in.
    impl_->is_init_ = true;
    // Stored even when no sign-in starts, since start_auth_gui repeats the last mode and
    // on_scores_loaded picks the kind of player id by it.
    impl_->mode_.write([&](auto& m) { m = mode; });
    if (is_auth_running() || impl_->signedin_) return false;
    if (mode == 0) return false;
    // Counted before the request goes out. A completion that arrived first would reset the count
    // to 0, and an increment after it would leave 1 behind, keeping wait_auth waiting until its
    // time-out.
    ++impl_->num_auth_;
    bool const by_game_id = mode == 2;
    impl_->service->authenticate([state = impl_, by_game_id](std::optional<gamekit::error_t> error) {
        on_authenticated(state, by_game_id, std::move(error));
    });
    return true;
}

bool kestel_ios_gamecenter::is_init() const {
    KESTEL_ASSERT(impl_ != nullptr);
    return impl_->is_init_;
}

bool kestel_ios_gamecenter::is_signedin() const {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    return impl_->signedin_;
}

bool kestel_ios_gamecenter::is_auth_running() const {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    // Turns false as soon as signedin_ is set, slightly before on_authenticated resets the count;
    // wait_auth looks at the count alone and so waits for the handler's last step.
    return !impl_->signedin_ && impl_->num_auth_ > 0;
}

// Polls the count every 10 ms and returns at once when no sign-in is running, for example after
// mode 0.
int kestel_ios_gamecenter::wait_auth(std::int64_t timeout_ms) const {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    using clock = std::chrono::steady_clock;
    auto const start = clock::now();
    std::int64_t last_report_s = 0;
    while (impl_->num_auth_ >= 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::yield();
        auto const waited_s = std::chrono::duration_cast<std::chrono::seconds>(clock::now() - start).count();
        // More than 5 whole seconds must have passed since the last report, so the warnings come
        // at about 6 s, 12 s and so on.
        if (waited_s - last_report_s > 5) {
            LOG_W << "Waited" << waited_s << "sec for auth. Num running: " << impl_->num_auth_.load();
            last_report_s = waited_s;
        }
        // Compares whole seconds, so a time-out of 0 gives up after about 1 s (0 < 1000), not at
        // once. A negative one gives up after the first sleep, since -1 < 0.
        if (timeout_ms < waited_s * 1000) return 2;
    }
    return impl_->signedin_ ? 0 : 1;
}

void kestel_ios_gamecenter::start_auth_gui() {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(impl_->is_init_);
    std::optional<std::int32_t> const mode = impl_->mode_.copy();
    // is_init_ is raised before the mode is stored, so the flag alone does not prove that there is
    // a mode to repeat.
    KESTEL_ASSERT(mode.has_value());
    // The provider here has no sign-in view of its own: the sign-in this starts again is the view
    // the player asked for, so it counts as one shown (the title page then tells a failed sign-in
    // from one never tried).
    if (start_sign_in(*mode)) {
        LOG_I << "gamecenter show auth";
        ++impl_->num_gui_;
    }
}

std::string kestel_ios_gamecenter::get_player_name() const {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    return impl_->player_name_.copy();
}

std::string kestel_ios_gamecenter::get_player_id() const {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    return impl_->player_id_.copy();
}

std::u32string kestel_ios_gamecenter::get_player_name_u32() const {
    std::string const name = get_player_name();
    std::u32string text;
    text.reserve(name.size());
    // The step through unsigned char prevents sign extension: where char is signed, byte 0xE9
    // would otherwise become 0xFFFFFFE9 instead of 0xE9. Bytes are not decoded as UTF-8, so a
    // two-byte character yields two code units.
    for (char c : name) text.push_back(static_cast<char32_t>(static_cast<unsigned char>(c)));
    return text;
}

std::shared_ptr<std::string const> kestel_ios_gamecenter::playerid_to_playername(std::string const& player_id) const {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    return impl_->player_names_.read([&](auto const& names) -> std::shared_ptr<std::string const> {
        auto const it = names.find(player_id);
        // Hands out a share of the string. A later fetch puts a new string into the table instead
        // of editing this one, so the caller's copy stays valid and unchanged.
        return it == names.end() ? nullptr : it->second;
    });
}

std::shared_ptr<std::vector<leaderboard_entry_t> const> kestel_ios_gamecenter::update_leaderboard(
    std::string const& leaderboard_id) {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    // Checked before the cache is touched: a signed-out caller gets null even if rows are stored,
    // and leaves no placeholder behind that would block a later fetch.
    if (!impl_->signedin_) return nullptr;
    using rows_ptr = std::shared_ptr<std::vector<leaderboard_entry_t> const>;
    // Looks up and reserves the entry in one write, so of two threads asking for the same new
    // board just one starts the fetch. An empty optional means that this call inserted the null
    // placeholder and must fetch. A filled one is the answer to return, and it may itself hold
    // null while another fetch is running.
    std::optional<rows_ptr> const cached = impl_->leaderboards_.write([&](auto& boards) -> std::optional<rows_ptr> {
        auto const [it, inserted] = boards.try_emplace(leaderboard_id, nullptr);
        if (!inserted) return it->second;
        return std::nullopt;
    });
    if (cached) return *cached;

    LOG_I << "gamecenter leaderboard update started" << leaderboard_id;
    impl_->last_requested_leaderboard_.write([&](std::string& v) { v = leaderboard_id; });
    // Asks for ranks 1 to 10; on_scores_loaded reserves room for the same number of rows.
    gamekit::leaderboard_request_t const request{
        .identifier = leaderboard_id, .player_scope = 0, .time_scope = 2, .range_location = 1, .range_length = 10};
    // The id is captured by value, because the caller's string may be gone when the provider
    // answers.
    impl_->service->load_scores(request, [state = impl_, leaderboard_id](auto scores, auto error) {
        on_scores_loaded(state, leaderboard_id, std::move(scores), std::move(error));
    });
    return nullptr;
}

void kestel_ios_gamecenter::publish_to_leaderboard(std::string const& leaderboard_id, leaderboard_score_t const& score) {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    if (!impl_->signedin_ || score.kind < 1 || score.kind > 4) return;
    std::int64_t const value = leaderboard_score_value(score);
    // A value of 0 means there is nothing to report, so very small scores are dropped too: a
    // distance of 0.0004 scales to 0.4 and rounds to 0.
    if (value == 0) return;
    impl_->last_published_leaderboard_.write([&](std::string& v) { v = leaderboard_id; });
    impl_->service->report_score(leaderboard_id, value, score.context,
                                 [state = impl_, leaderboard_id](std::optional<gamekit::error_t> error) {
                                     on_score_reported(state, leaderboard_id, std::move(error));
                                 });
}

void kestel_ios_gamecenter::show_ui_all() {
    KESTEL_ASSERT(impl_ != nullptr);
    KESTEL_ASSERT(is_init());
    if (!impl_->signedin_) {
        LOG_W << "show_ui_all - not signed in";
        return;
    }
    // the() dereferences its pointer unchecked, and this object can be used without an env, so the
    // request is dropped when there is none.
    if (!env::exists()) return;
    env::the().add_main_thread_job([](env&) { LOG_W << "gamecenter gameCenterController was nil"; });
}

std::map<std::string, std::string> kestel_ios_gamecenter::get_msgs() const { return impl_->msgs_.copy(); }
std::int32_t kestel_ios_gamecenter::num_auth() const { return impl_->num_auth_; }
std::int32_t kestel_ios_gamecenter::num_gui() const { return impl_->num_gui_; }
ESavedGameLoadState kestel_ios_gamecenter::load_state() const { return impl_->load_state_; }
ESavedGameSaveState kestel_ios_gamecenter::save_state() const { return impl_->save_state_; }
std::int64_t kestel_ios_gamecenter::loadedgames_total() const { return impl_->loadedgames_total_; }
std::int64_t kestel_ios_gamecenter::resolve_count() const { return impl_->resolve_count_; }

std::shared_ptr<kestel_ios_gamecenter> make_gamecenter() {
    return std::make_shared<kestel_ios_gamecenter>(make_local_gamekit(local_gamekit_options_from_environment()));
}

}  // namespace kestel
