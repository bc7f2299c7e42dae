/*
 * Runs the game as a child process, follows its log file to choose the moment of a SIGKILL, and
 * judges the result from that log and the files left on disk. run_kill_loop gives each chain a
 * thread; the thread calls RunOnce again and again on one folder, and chain_t carries the highest
 * stored progress from run to run. Threads share only the final result, which they add to under a
 * mutex. check_recovery_from_one_copy works on the folder that chain 0 leaves behind, so it has to
 * come after run_kill_loop with the same options.
 */
#include "support/saved_game_kill_loop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "misc_src/raw_container.h"

namespace test {
namespace {

namespace fs = std::filesystem;
using clock_t_ = std::chrono::steady_clock;

constexpr std::array<char const*, 3> kLocalFiles = {
    "brenholt_preferences.json", "brenholt_preferences.backup0.json", "brenholt_preferences.backup1.json"};
// These phrases are matched against the game's log word for word. LastNumberAfter parses right
// behind the phrase, so kStored and kImported have to reach up to their number.
constexpr char const* kStored = "Saved game stored, progress ";
constexpr char const* kImported = "Imported saved game of progress ";
constexpr char const* kReadFailure = "SavedGameHolder read failure";
constexpr char const* kFreshStart = "No saved game stored yet";
constexpr char const* kRequested = "Saving game ";

std::string ReadText(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "game_progress" of a saved-game copy (the container or plain text); none when it does not read.
std::optional<std::int64_t> CopyProgress(std::string const& bytes) {
    std::span<unsigned char const> const raw(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
    std::optional<std::vector<unsigned char>> const unpacked = misc::raw_decompress(raw);
    // Bytes that do not unpack are searched as they are, which covers a copy stored as plain text.
    std::string const text = unpacked ? std::string(unpacked->begin(), unpacked->end()) : bytes;
    std::size_t at = text.find("game_progress:");
    // The key counts only at the start of the text or of a line, so a longer key that ends in the
    // same words is not taken for it.
    if (at == std::string::npos || (at != 0 && text[at - 1] != '\n'))
        return std::nullopt;
    // 14 is the length of "game_progress:"; strtoll stops at the first character that is not a
    // digit, here the line's end.
    return std::strtoll(text.c_str() + at + 14, nullptr, 10);
}

// The local gamekit's copy: "ZSG1", a 64-bit length, the saved game's bytes.
std::optional<std::int64_t> CloudCopyProgress(std::string const& bytes) {
    // The header takes 4 + 8 = 12 bytes; a shorter file counts as unreadable.
    if (bytes.size() < 12 || bytes.compare(0, 4, "ZSG1") != 0)
        return std::nullopt;
    return CopyProgress(bytes.substr(12));
}

// Every copy of the folder that reads, by file name, with its progress.
std::vector<std::pair<std::string, std::int64_t>> ReadableCopies(fs::path const& app) {
    std::vector<std::pair<std::string, std::int64_t>> copies;
    for (char const* name : kLocalFiles)
        if (fs::exists(app / name))
            if (auto p = CopyProgress(ReadText(app / name)))
                copies.emplace_back(name, *p);
    fs::path const cloud = app / "cloud/savedgames";
    // With an error code, a cloud folder that is absent or cannot be listed adds no copies instead
    // of throwing.
    std::error_code ec;
    if (fs::exists(cloud, ec))
        for (auto const& entry : fs::directory_iterator(cloud, ec))
            if (entry.path().extension() == ".sav")
                if (auto p = CloudCopyProgress(ReadText(entry.path())))
                    copies.emplace_back("cloud/" + entry.path().filename().string(), *p);
    return copies;
}

// The number after the last `needle` of the log; none when it is not there.
std::optional<std::int64_t> LastNumberAfter(std::string const& log, std::string const& needle) {
    std::size_t const at = log.rfind(needle);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoll(log.c_str() + at + needle.size(), nullptr, 10);
}

// Returns the child's process id to the caller, who has to end and reap it with Kill; the child
// itself never returns from here. Everything after the fork's parent branch changes the child's
// environment and descriptors only.
pid_t StartGame(std::string const& game, fs::path const& home, std::vector<std::string> const& args,
                fs::path const& log, bool signed_out) {
    pid_t const pid = fork();
    if (pid != 0)
        return pid;
    // The signal is tied to the thread that forked, so a chain's thread has to outlive its game;
    // it does, as RunOnce kills the game before it returns.
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a loop stopped by hand leaves no game behind
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("LP_NUM_THREADS", "1", 1);  // a 64 x 48 window: the chains side by side share the cores
    if (signed_out)
        setenv("ZUV_GAMECENTER", "signed_out", 1);
    // Both output streams share one descriptor's file offset, so neither overwrites the other.
    // Truncating drops the log of an earlier run of the same name.
    int const fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv{const_cast<char*>(game.c_str())};
    for (auto const& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(game.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output inherited
    // from the parent; the waiting loops then see a child that has ended.
    _exit(127);
}

// Follows a growing log: each poll reads only what was added since the last.
class log_follower_t {
public:
    explicit log_follower_t(fs::path const& path) : path_(path) {}
    std::string const& poll() {
        // The child creates the log, so it may not exist at the first polls; opening is tried
        // again until it works.
        if (!in_.is_open())
            in_.open(path_, std::ios::binary);
        if (in_.is_open()) {
            // Reaching the end of the file sets the stream's eof state, and without clearing it no
            // later read would deliver the added bytes.
            in_.clear();
            char buffer[4096];
            // The last block is short and makes read fail, so gcount decides: 5000 new bytes
            // arrive as 4096, then 904, then 0 ends the loop.
            while (in_.read(buffer, sizeof buffer) || in_.gcount() > 0)
                text_.append(buffer, static_cast<std::size_t>(in_.gcount()));
        }
        return text_;
    }

private:
    fs::path path_;
    std::ifstream in_;
    std::string text_;
};

// Waits until the log holds `needle` (true), the game ends or the time runs out (false).
bool WaitForLog(pid_t pid, fs::path const& log, std::initializer_list<char const*> needles, std::chrono::seconds limit) {
    auto const give_up = clock_t_::now() + limit;
    log_follower_t follower(log);
    while (clock_t_::now() < give_up) {
        std::string const& text = follower.poll();
        for (char const* n : needles)
            if (text.find(n) != std::string::npos)
                return true;
        int status = 0;
        // WNOHANG makes this a look, not a wait: it returns 0 while the game runs and the id once
        // it has ended.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits until the log holds `count` lines with `needle` (true), the game ends or the time runs out.
bool WaitForCount(pid_t pid, fs::path const& log, char const* needle, std::size_t count, std::chrono::seconds limit) {
    auto const give_up = clock_t_::now() + limit;
    log_follower_t follower(log);
    std::size_t found = 0;
    std::size_t searched = 0;  // where the next search starts
    while (clock_t_::now() < give_up) {
        std::string const& text = follower.poll();
        // Continues behind the matches already counted, so each poll adds only new ones to the
        // total.
        for (std::size_t at = text.find(needle, searched); at != std::string::npos; at = text.find(needle, searched)) {
            ++found;
            searched = at + 1;
        }
        if (found >= count)
            return true;
        std::size_t const needle_size = std::char_traits<char>::length(needle);
        // The log may end in the middle of a needle, so the last needle_size - 1 characters are
        // searched again. With a needle of 12 and a text of 100 the next search starts at 89; the
        // 11 characters left cannot hold a whole needle, so nothing counts twice.
        searched = std::max(searched, text.size() >= needle_size ? text.size() - needle_size + 1 : 0);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        // Polls ten times as often as WaitForLog, because the kill that follows is aimed within
        // milliseconds of the request.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// SIGKILL cannot be caught, so the game gets no chance to finish a save. The blocking waitpid also
// means that the log and the copies no longer change once this returns.
void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// A new item every few frames from the start, over a stretch far longer than a run lives (the ones
// posted while loading arrive together in the first game frame); ids unique to the run.
fs::path WriteScript(fs::path const& chain, int run) {
    fs::path const path = chain / ("script_" + std::to_string(run) + ".txt");
    std::ofstream script(path);
    // Frames 6, 12, up to 2400, which is 40 seconds of game time at the fixed step of 1/60 s.
    for (int k = 0; k < 400; ++k)
        script << 6 + 6 * k << " collect r" << run << "_" << k << "\n";
    return path;
}

// What one chain remembers between runs. last_stored is -1 until a run reports a save, and it
// never falls; runs numbers the logs and scripts so that they do not overwrite each other.
struct chain_t {
    fs::path home;
    fs::path app;
    std::int64_t last_stored = -1;
    int runs = 0;
};

std::vector<std::string> GameArgs(fs::path const& script) {
    return {"--window", "64x48", "--frames", "1000000", "--fixed-step", "0.0166667", "--script", script.string()};
}

// margin means something only when import_checked is set; otherwise it was taken against the -1 of
// a chain without a save.
struct run_outcome_t {
    bool killed_during_write = false;
    bool import_checked = false;
    std::int64_t margin = 0;
};

// One life of the game: list the readable copies, start, wait for the chosen moment, kill, then
// compare. A wait that fails adds a fault but does not stop the run, so the kill and the checks
// still take place.
run_outcome_t RunOnce(kill_loop_options_t const& o, chain_t& chain, std::mt19937& random, std::vector<std::string>& faults,
                      bool kill_at_import) {
    run_outcome_t outcome;
    auto const before = ReadableCopies(chain.app);
    int const run = chain.runs++;
    fs::path const log = chain.home / ("run_" + std::to_string(run) + ".log");
    pid_t const pid = StartGame(o.game, chain.home, GameArgs(WriteScript(chain.home, run)), log, false);
    std::string const where = chain.home.filename().string() + " run " + std::to_string(run);
    if (kill_at_import) {
        // Each of the three messages tells how loading ended, so whichever comes first ends the
        // wait; the checks below tell them apart.
        if (!WaitForLog(pid, log, {kImported, kReadFailure, kFreshStart}, std::chrono::seconds(300)))
            faults.push_back(where + ": no import in the log");
    } else if (std::bernoulli_distribution(0.5)(random)) {
        // Aimed at a write: a few milliseconds after one of the first save requests is logged.
        std::size_t const request = std::uniform_int_distribution<std::size_t>(1, 6)(random);
        // With request 3 and a delay of 8000 us, the kill comes about 8 ms after the third request
        // shows in the log.
        if (!WaitForCount(pid, log, kRequested, request, std::chrono::seconds(300)))
            faults.push_back(where + ": fewer than " + std::to_string(request) + " save requests in the log");
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<int>(0, o.max_write_kill_delay_us)(random)));
    } else {
        if (!WaitForLog(pid, log, {kRequested}, std::chrono::seconds(300)))
            faults.push_back(where + ": no save request in the log");
        std::this_thread::sleep_for(std::chrono::milliseconds(
            std::uniform_int_distribution<int>(0, o.max_kill_delay_ms)(random)));
    }
    Kill(pid);
    std::string const text = ReadText(log);

    // What this run imported against what the earlier runs stored.
    if (std::optional<std::int64_t> const imported = LastNumberAfter(text, kImported)) {
        // With 120 stored before, an import of 126 gives a margin of 6, while 118 gives -2 and a
        // fault. The two branches below apply only when no import was logged, and are no fault
        // before the chain's first save.
        outcome.import_checked = chain.last_stored >= 0;
        outcome.margin = *imported - chain.last_stored;
        if (*imported < chain.last_stored)
            faults.push_back(where + ": imported progress " + std::to_string(*imported) + " below the stored " +
                             std::to_string(chain.last_stored));
    } else if (text.find(kReadFailure) != std::string::npos && chain.last_stored >= 0) {
        faults.push_back(where + ": read failure after a stored progress of " + std::to_string(chain.last_stored));
    } else if (text.find(kFreshStart) != std::string::npos && chain.last_stored >= 0) {
        faults.push_back(where + ": started fresh after a stored progress of " + std::to_string(chain.last_stored));
    }
    // Has to follow the checks above: this run's own saves come after its import and must not be
    // what the import is measured against.
    if (std::optional<std::int64_t> const stored = LastNumberAfter(text, kStored))
        chain.last_stored = std::max(chain.last_stored, *stored);
    std::size_t const last_stored_line = text.rfind(kStored);
    std::size_t const last_request = text.rfind(kRequested);
    // A request later in the log than the last stored line was still open when the kill came.
    outcome.killed_during_write = last_request != std::string::npos &&
                                  (last_stored_line == std::string::npos || last_request > last_stored_line);

    // No copy that read before the run is missing or unreadable after the kill.
    auto const after = ReadableCopies(chain.app);
    // Compares names only: a copy may change its progress or appear anew, but one that was
    // readable has to stay readable. The "cloud/" prefix keeps cloud names apart from local ones.
    for (auto const& [name, progress] : before)
        if (std::none_of(after.begin(), after.end(), [&](auto const& a) { return a.first == name; }))
            faults.push_back(where + ": lost the copy " + name);
    // Adds the last 4000 bytes of the log for context, and stops once the chain has five entries,
    // so the report stays short.
    if (!faults.empty() && faults.size() < 5)
        faults.push_back(where + " log:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0));
    return outcome;
}

}  // namespace

kill_loop_result_t run_kill_loop(kill_loop_options_t const& o) {
    auto const start = clock_t_::now();
    fs::remove_all(o.folder);
    kill_loop_result_t result;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int c = 0; c < o.chains; ++c) {
        // The first chains take the remainder: 10 kills over 4 chains are 3, 3, 2 and 2.
        int const share = o.kills / o.chains + (c < o.kills % o.chains ? 1 : 0);
        // c and share are captured by value because they change or end with the loop while the
        // thread runs; the rest lives until the joins.
        threads.emplace_back([&, c, share] {
            chain_t chain;
            chain.home = fs::path(o.folder) / ("chain" + std::to_string(c));
            chain.app = chain.home / "brenholt/zuvella";
            fs::create_directories(chain.app);
            std::ofstream(chain.app / "brenholt_preferences_local.json")
                << "is_sport_selected:1\nnum_session_starts:3\n";
            // Gives each chain its own repeatable choices: with seed 1, chain 2 starts from 7921.
            // The exact instant of a kill still depends on timing.
            std::mt19937 random(o.seed * 7919u + static_cast<std::uint32_t>(c));
            std::vector<std::string> faults;
            kill_loop_result_t mine;
            // Runs share + 1 games: with a share of 50, runs 0 to 49 count as kills and run 50
            // checks what the last of them left.
            for (int k = 0; k <= share; ++k) {
                // The last run only imports: it checks the last kill.
                run_outcome_t const r = RunOnce(o, chain, random, faults, k == share);
                if (k < share)
                    ++mine.kills;
                mine.kills_during_write += k < share && r.killed_during_write ? 1 : 0;
                if (r.import_checked) {
                    ++mine.imports_checked;
                    mine.smallest_margin =
                        mine.smallest_margin < 0 ? r.margin : std::min(mine.smallest_margin, r.margin);
                }
            }
            // Up to here the thread has used only its own chain, faults and counters, so the lock
            // is held just for adding them up.
            std::lock_guard lock(mutex);
            result.kills += mine.kills;
            result.kills_during_write += mine.kills_during_write;
            result.imports_checked += mine.imports_checked;
            if (mine.smallest_margin >= 0)
                result.smallest_margin = result.smallest_margin < 0 ? mine.smallest_margin
                                                                    : std::min(result.smallest_margin, mine.smallest_margin);
            result.faults.insert(result.faults.end(), faults.begin(), faults.end());
        });
    }
    for (auto& t : threads)
        t.join();
    result.seconds = std::chrono::duration<double>(clock_t_::now() - start).count();
    // Each chain has one more run than kills: 200 kills over 4 chains are 204 runs. If they take
    // 102 s side by side, a run costs 102 * 4 / 204 = 2 s.
    int const runs = result.kills + o.chains;
    result.seconds_per_run = runs > 0 ? result.seconds * o.chains / runs : 0;
    return result;
}

void check_recovery_from_one_copy(kill_loop_options_t const& o, std::vector<std::string>& faults) {
    fs::path const source = fs::path(o.folder) / "chain0";
    std::vector<std::int64_t> progress;
    for (char const* name : kLocalFiles) {
        // Notes each generation's progress before any damage, as the value expected later; if one
        // does not read there is nothing to compare with, and the check ends.
        auto const p = CopyProgress(ReadText(source / "brenholt/zuvella" / name));
        if (!p) {
            faults.push_back(std::string("recovery: ") + name + " of chain0 does not read");
            return;
        }
        progress.push_back(*p);
    }
    for (std::size_t keep = 0; keep < 3; ++keep) {
        // Three files to keep times two kinds of damage make six games, each in a new folder with
        // fresh copies from chain0.
        for (bool truncate : {true, false}) {
            fs::path const home = fs::path(o.folder) / ("recover_" + std::to_string(keep) + (truncate ? "_t" : "_c"));
            fs::remove_all(home);
            fs::create_directories(home / "brenholt/zuvella");
            for (char const* name : {"brenholt_preferences_local.json", kLocalFiles[0], kLocalFiles[1], kLocalFiles[2]})
                fs::copy_file(source / "brenholt/zuvella" / name, home / "brenholt/zuvella" / name);
            for (std::size_t i = 0; i < 3; ++i) {
                if (i == keep)
                    continue;
                fs::path const file = home / "brenholt/zuvella" / kLocalFiles[i];
                std::string bytes = ReadText(file);
                if (truncate)
                    bytes.resize(bytes.size() / 2);
                else
                    for (std::size_t b = 16; b < bytes.size(); b += 7)
                        bytes[b] = static_cast<char>(bytes[b] ^ 0x5a);
                std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
            }
            fs::path const log = home / "run.log";
            // The cloud folder is not copied and the game starts signed out, so the expected
            // progress has to come from the one intact local file.
            pid_t const pid = StartGame(o.game, home, GameArgs(WriteScript(home, 0)), log, true);
            bool const imported = WaitForLog(pid, log, {kImported, kReadFailure}, std::chrono::seconds(300));
            Kill(pid);
            std::optional<std::int64_t> const got = LastNumberAfter(ReadText(log), kImported);
            // Asks for the exact progress, unlike RunOnce, which accepts more: nothing was saved
            // between the copying and this import.
            if (!imported || got != progress[keep])
                faults.push_back("recovery from " + std::string(kLocalFiles[keep]) + (truncate ? " (truncated)" : " (corrupted)") +
                                 ": expected " + std::to_string(progress[keep]) + ", imported " +
                                 (got ? std::to_string(*got) : std::string("nothing")));
        }
    }
}

}  // namespace test
