/*
 * Keeps settings as text in a sorted map, parses them from a line-based file and writes them back
 * as a whole. The typed getters look the text up and convert it on each call, falling back to a
 * default when it is absent or does not parse. A changed value leads to _Save, which turns the map
 * into one snapshot on the calling thread and leaves the file work to a queue. The queued jobs
 * share only the implementation object with the store and never touch the map.
 */
#include "game_src/saves/preferences_local.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <vector>

#include "kestel_src/async_que.h"
#include "kestel_src/env.h"
#include "kestel_src/storage.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {

// Shared with every queued write, so a write outlives the store that asked for it.
struct PreferencesLocal::ImplPreferencesLocal {
    kestel::async_que que;
    std::atomic<std::uint8_t> write_state{0};  // 0 never written, 1 writing, 2 failed, 3 stored
    std::atomic<std::uint8_t> read_failed{0};
    // The newest snapshot no write has taken yet; null when the last request has been written.
    // Guarded by pending_mutex: _Save runs on the frame's thread, the writes on queue threads.
    std::mutex pending_mutex;
    std::shared_ptr<std::string const> pending;
};

namespace {

// Serialises every local-preference write of the process.
std::mutex& WriteMutex() {
    // One mutex for the process, not one per store, because every store writes the same file name.
    static std::mutex mutex;
    return mutex;
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

namespace PreferencesUtil {

bool ContainsAnyOf(std::string_view value, char a, char b, char c) {
    return std::any_of(value.begin(), value.end(), [&](char x) { return x == a || x == b || x == c; });
}

bool IsValidKey(std::string_view key) {
    if (key.empty())
        return false;
    // Starting from 0 lets a leading dot pass: ".a" and "a." are valid, while "a..b" is refused at
    // the second dot.
    char previous = 0;
    for (char const c : key) {
        bool const ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok || (c == '.' && previous == '.'))
            return false;
        previous = c;
    }
    return true;
}

bool SetValue(preference_map_t& map, std::string_view key, std::string_view value) {
    // A line break in a value would split the entry in two on the next load. A colon is allowed,
    // since the parser splits at the first one and a valid key holds none.
    if (!IsValidKey(key) || ContainsAnyOf(value, '\n', '\r', '\0'))
        return false;
    auto it = map.find(key);
    if (it != map.end()) {
        // Reporting an unchanged text as false is what lets SetInt skip the write.
        if (it->second == value)
            return false;
        // An existing key may be set to an empty value. It stays in the map, but MapToRawString
        // leaves it out, so the key is absent after the next load.
        it->second.assign(value);
        return true;
    }
    if (value.empty())
        return false;
    map.emplace(std::string(key), std::string(value));
    return true;
}

std::string MapToRawString(preference_map_t const& map) {
    std::size_t size = 0;
    // An upper bound for one allocation: an entry takes its key, its value, a colon and a line
    // feed, and entries skipped below are counted too.
    for (auto const& [key, value] : map)
        size += key.size() + value.size() + 3;
    std::string text;
    text.reserve(size);
    for (auto const& [key, value] : map) {
        if (key.empty() || value.empty())
            continue;
        text.append(key).append(":").append(value).append("\n");
    }
    return text;
}

}  // namespace PreferencesUtil

preference_map_t raw_string_to_map(
    std::string_view text, std::function<std::string(std::string_view, std::string)> const& process_func) {
    KESTEL_ASSERT(process_func);
    preference_map_t map;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Skipping whole runs of break characters makes CR LF count as one line end and drops
        // blank lines. At the end of the text it leaves an empty line, which is rejected below.
        while (pos < text.size() && IsLineBreak(text[pos]))
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        std::string_view const line = text.substr(pos, end - pos);
        pos = end;
        std::size_t const colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos)
            continue;
        std::string_view const raw_key = line.substr(0, colon);
        // Everything after the first colon belongs to the value: "a:b:c" gives key "a" and value
        // "b:c".
        std::string_view const raw_value = line.substr(colon + 1);
        if (!PreferencesUtil::IsValidKey(raw_key) || raw_value.find('\0') != std::string_view::npos)
            continue;
        std::string key = util::trim_whitespace(std::string(raw_key));
        std::string value = util::trim_whitespace(std::string(raw_value));
        if (key != raw_key)
            LOG_W << "|" + key << "|||" + std::string(raw_key) << "|";
        if (value != raw_value)
            LOG_W << "|" + value << "|||" + std::string(raw_value) << "|";
        // The first of two equal keys wins, and the later one is dropped before process_func sees
        // it.
        if (map.find(key) != map.end())
            continue;
        std::string processed = process_func(key, std::move(value));
        map.emplace(std::move(key), std::move(processed));
    }
    return map;
}

PreferencesLocal::PreferencesLocal() : impl_(std::make_shared<ImplPreferencesLocal>()) {}

PreferencesLocal::~PreferencesLocal() {
    impl_->que.wait();
}

void PreferencesLocal::Load() {
    auto const bytes = kestel::storage::read(kFileName);
    if (!bytes) {
        LOG_W << "PreferencesLocal read failure";
        impl_->read_failed = 1;
    } else {
        std::string_view const text(reinterpret_cast<char const*>(bytes->data()), bytes->size());
        values_ = raw_string_to_map(text, [](std::string_view, std::string value) { return value; });
    }
    // Set after a failed read as well, so loaded means that the attempt was made; ReadFailed tells
    // the two cases apart.
    loaded_ = true;
}

std::string const* PreferencesLocal::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool PreferencesLocal::ReadFailed() const {
    return impl_->read_failed.load() != 0;
}

std::uint32_t PreferencesLocal::GetUInt(std::string_view key, std::uint32_t def) const {
    std::string const* text = Find(key);
    if (!text)
        return def;
    return util::stoul_opt(*text).value_or(def);
}

bool PreferencesLocal::GetBool(std::string_view key, bool def) const {
    std::string const* text = Find(key);
    if (!text)
        return def;
    auto const value = util::stoul_opt(*text);
    // Text that does not parse gives the caller's default, not false. Any parsed number but 0 is
    // true, so "2" counts as on.
    return value ? *value != 0 : def;
}

float PreferencesLocal::GetFloat(std::string_view key) const {
    std::string const* text = Find(key);
    if (!text)
        return 10000.0f;
    return util::stof_opt(*text).value_or(10000.0f);
}

std::string PreferencesLocal::GetString(std::string_view key, std::string_view def) const {
    std::string const* text = Find(key);
    return text ? *text : std::string(def);
}

std::string const& PreferencesLocal::GetGameController() const {
    // The function returns a reference, so the unset case needs a string that outlives the call.
    // When the key is set, the reference points into the map and follows later changes to that
    // entry.
    static std::string const empty;
    std::string const* value = Find("game_controller");
    return value ? *value : empty;
}

std::string const& PreferencesLocal::GetLocalPlayerName() const {
    static std::string const empty;
    std::string const* value = Find("local_playername");
    return value ? *value : empty;
}

void PreferencesLocal::SetInt(std::string_view key, std::int64_t value) {
    if (PreferencesUtil::SetValue(values_, key, std::to_string(value)))
        _Save();
}

bool PreferencesLocal::SetValue(std::string_view key, std::string_view value) {
    return PreferencesUtil::SetValue(values_, key, value);
}

void PreferencesLocal::SetString(std::string_view key, std::string value) {
    values_.insert_or_assign(std::string(key), std::move(value));
}

void PreferencesLocal::_Save() {
    {
        std::lock_guard lock(impl_->pending_mutex);
        // The text is built here, on the thread that changes the map, so the queued job needs no
        // lock on values_. A snapshot still waiting is replaced by the newer one.
        impl_->pending = std::make_shared<std::string const>(PreferencesUtil::MapToRawString(values_));
    }
    impl_->que.add([impl = impl_] {
        // The file lock is taken before the snapshot is picked up. In the other order, a job
        // holding an older text could get the file last and overwrite a newer one. With two saves
        // queued, the first job to run may take the second text, and the other then finds null and
        // returns.
        std::lock_guard lock(WriteMutex());
        std::shared_ptr<std::string const> text;
        {
            std::lock_guard pending_lock(impl->pending_mutex);
            text = std::move(impl->pending);
            impl->pending.reset();
        }
        if (!text)
            return;  // an earlier-started write already took this request's snapshot or a newer one
        std::vector<unsigned char> const bytes(text->begin(), text->end());
        impl->write_state = 1;
        if (!kestel::storage::write(kFileName, bytes)) {
            LOG_W << "PreferencesLocal write failure";
            impl->write_state = 2;
        } else {
            impl->write_state = 3;
        }
        LOG_I << "PreferencesLocal stored";
    });
}

std::uint8_t PreferencesLocal::WriteState() const {
    return impl_->write_state.load();
}

std::string PreferencesLocal::GetLanguage() const {
    return GetString("language", "");
}

bool PreferencesLocal::UsesPerspective() const {
    return GetUInt("perspective", 1) != 0 ? true : GetBool("reverse_turn", false);
}

int PreferencesLocal::GetGfxResolution(std::initializer_list<int> allowed) const {
    std::uint32_t const value = GetUInt("gfx_resolution", 3);
    for (int const a : allowed) {
        // Negative entries are ruled out before the cast, which would turn -1 into 4294967295 and
        // could match a stored number.
        if (a >= 0 && static_cast<std::uint32_t>(a) == value)
            return a;
    }
    return 3;
}

std::uint8_t PreferencesLocal::GetCharacterModelIdx(std::span<std::uint8_t const> allowed) const {
    std::uint32_t const value = GetUInt("character_model_idx", 0);
    if (allowed.empty())
        return 0;
    // The range test comes before the narrowing cast: 256 would otherwise become 0 and pass as an
    // allowed index 0.
    if (value <= 0xff && std::find(allowed.begin(), allowed.end(), static_cast<std::uint8_t>(value)) != allowed.end())
        return static_cast<std::uint8_t>(value);
    return allowed.front();
}

bool PreferencesLocal::GetHasNotch() const {
    // Written by the main-thread job, read by any thread.
    static std::atomic<bool> detected{false};
    static std::once_flag queued;
    std::call_once(queued, [] {
        if (!kestel::env::exists())
            return;
        // The window has no safe-area insets on this platform, so the detection answers false;
        // it runs on the main thread where the window may be asked.
        kestel::env::the().add_main_thread_job([](kestel::env&) { detected.store(false); });
    });
    // A stored "has_notch" that parses wins over the detected answer.
    return GetBool("has_notch", detected.load());
}

void PreferencesLocal::EnsureUserGroup() {
    // A number that parses is kept, so the draw below happens once and the group stays the same
    // across starts.
    if (std::string const* text = Find("user_group"); text && util::stoul_opt(*text))
        return;
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    std::mt19937 generator(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
    std::uint32_t sum = 0;  // wraps modulo 2^32
    // Each draw is masked to 31 bits, and the unsigned sum may overflow without harm.
    for (int i = 0; i < 50; ++i)
        sum += generator() & 0x7fffffffu;
    auto const since = std::chrono::steady_clock::now().time_since_epoch();
    // The generator is seeded with whole seconds of wall time, so two installations starting in
    // the same second would draw the same sum. The steady clock counts from another origin, and
    // its hours, minutes and seconds can still set them apart.
    sum += static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::hours>(since).count() % 65537);
    sum += static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::minutes>(since).count() % 65537);
    sum += static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count() % 65537);
    // Stored as the unsigned value: a negative text would never read back.
    if (PreferencesUtil::SetValue(values_, "user_group", std::to_string(sum)))
        _Save();
}

void PreferencesLocal::WaitForWrites() {
    impl_->que.wait();
}

}  // namespace game
