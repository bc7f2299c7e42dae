/*
 * Serves typed configuration values from one table merged out of all the group files. The table is
 * built on first use: each file is read, unscrambled and split into key and text pairs, which are
 * inserted under fixed-size keys. Typed getters convert the text when asked and cache the result
 * in the entry, while keys that are not found are collected for reporting. After the build the set
 * of entries stays as it is; the mutex guards the cached values and the missing keys, which change
 * during reads.
 */
#include "misc_src/live_file.h"

#include <array>
#include <cstring>
#include <exception>
#include <locale>
#include <sstream>

#include "kestel_src/assets.h"
#include "misc_src/detail/live_file_build.h"
#include "misc_src/scramble.h"
#include "misc_src/string_value_blob.h"
#include "util_src/ahead_task.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace misc::live_file {
namespace {

// The order here is the order in which the files are loaded. A name added here needs a matching
// file under config/, otherwise the build logs a warning and goes on without it.
constexpr std::array<std::string_view, 27> groups = {
    "arrows",
    "audio",
    "camera",
    "challenge_hud",
    "character_model",
    "configuration",
    "control_tutorial",
    "editor",
    "gamemenu",
    "house",
    "ingame_elements",
    "materials",
    "minimap_modern",
    "mplayer_challenge",
    "npc",
    "particles",
    "player",
    "posture_ski",
    "posture_snowboard",
    "posture",
    "render",
    "retail_demo_mode",
    "scene_generator",
    "testing",
    "trick_score",
    "verlet",
    "weapon",
};

// Reads the leading number and ignores what follows, so "12 px" gives 12. Text without a number,
// or a number too large for T, sets the fail bit and gives none: "3000000000" fails as
// std::int32_t but fits std::uint64_t.
template <typename T>
std::optional<T> extract_integer(std::string const& text) {
    std::istringstream in(text);
    // The classic locale keeps the user's digit grouping out of the parsing.
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    if (in.fail())
        return std::nullopt;
    return value;
}

}  // namespace

// A text of exactly `capacity` characters is already refused. The check must come before the copy,
// which would otherwise run past the array.
std::optional<key_t> key_t::from(std::string_view text) {
    if (text.size() >= capacity)
        return std::nullopt;
    key_t key;
    std::memcpy(key.chars, text.data(), text.size());
    key.length = static_cast<std::uint8_t>(text.size());
    return key;
}

std::size_t key_hash::operator()(key_t const& key) const {
    std::uint64_t h = 0;
    for (char c : key.view()) {
        // Going through signed char gives the same hash whether plain char is signed or not: byte
        // 0xE9 widens to 0xFFFFFFFFFFFFFFE9 either way. The one-character key "a" (0x61) hashes to
        // 0x9e377a1a, and an empty key to 0.
        auto const widened =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        h ^= widened + 0x9e3779b9u + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
}

live_values::live_values() {
    map_.max_load_factor(1.0f);
}

// Takes no lock, so it belongs to the build, before the table is shared between threads.
void live_values::insert(std::string_view key_text, std::string text) {
    std::optional<key_t> const fixed = key_t::from(key_text);
    KESTEL_ASSERT_MSG(fixed.has_value(), "config key longer than 63 characters" << key_text);
    key_t const& key = *fixed;
    auto& new_map = map_;
    // Keys of all groups share one table, so the same key in two different files fails here too.
    // Without the check, emplace would keep the first text and drop the second silently.
    KESTEL_ASSERT_MSG(0 == new_map.count(key), "dupicate key in config files" << key_text);
    new_map.emplace(key, live_value(std::move(text)));
}

// A key too long to store can't have been inserted, so it counts as not found. The entry comes
// back writable from a const method because the getters store their converted values in it.
live_value* live_values::lookup(std::string_view key_text) const {
    std::optional<key_t> const key = key_t::from(key_text);
    if (!key)
        return nullptr;
    auto const it = map_.find(*key);
    return it == map_.end() ? nullptr : &it->second;
}

// The caller must hold `mutex_`. A key already noted is left alone, so each missing key is listed
// once however often it is asked for.
void live_values::record_missing_locked(std::string_view key) const {
    if (!missing_.contains(key))
        missing_.emplace(key);
}

// Unlike the typed getters, this does not note a missing key; the caller gets null and no other
// trace.
live_value const* live_values::find_value(std::string_view key) const {
    return lookup(key);
}

// The cache holds one value of one type. Asking for an entry as int and then as float converts the
// text again and replaces the cached int. The conversion runs under the lock, so it must not call
// back into the table.
template <typename T, typename Convert>
T live_values::get(std::string_view key, T def, Convert convert) const {
    live_value* const entry = lookup(key);
    std::lock_guard lock(mutex_);
    if (!entry) {
        record_missing_locked(key);
        return def;
    }
    if (auto const* cached = std::get_if<T>(&entry->cache_))
        return *cached;
    // The result is cached even when it is the default, so for an empty or unreadable text the
    // default of the first call also answers later calls of the same type.
    T const value = entry->text_.empty() ? def : convert(entry->text_, def);
    entry->cache_ = value;
    return value;
}

std::string live_values::get_string(std::string_view key, std::string_view def) const {
    live_value* const entry = lookup(key);
    std::lock_guard lock(mutex_);
    if (!entry) {
        record_missing_locked(key);
        return std::string(def);
    }
    // An empty text counts as unset, but its key exists and is not noted as missing.
    if (entry->text_.empty())
        return std::string(def);
    // The text itself is the value: only the marker is cached.
    entry->cache_ = live_value::string_marker_t{};
    return entry->text_;
}

// The comparison is exact: "True", "1" or "yes" all read as false. The default applies only to a
// missing key or an empty text.
bool live_values::get_bool(std::string_view key, bool def) const {
    return get<bool>(key, def, [](std::string const& text, bool) { return text == "true"; });
}

std::int32_t live_values::get_int(std::string_view key, std::int32_t def) const {
    return get<std::int32_t>(key, def, [](std::string const& text, std::int32_t d) {
        return extract_integer<std::int32_t>(text).value_or(d);
    });
}

std::uint64_t live_values::get_u64(std::string_view key, std::uint64_t def) const {
    return get<std::uint64_t>(key, def, [](std::string const& text, std::uint64_t d) {
        return extract_integer<std::uint64_t>(text).value_or(d);
    });
}

float live_values::get_float(std::string_view key, float def) const {
    return get<float>(key, def,
                      [](std::string const& text, float d) { return parse_float_opt(text).value_or(d); });
}

math::Vec2<float> live_values::get_vec2(std::string_view key, math::Vec2<float> def) const {
    return get<math::Vec2<float>>(
        key, def, [](std::string const& text, math::Vec2<float> d) { return parse_vec2(text, d); });
}

math::Vec3<float> live_values::get_vec3(std::string_view key, math::Vec3<float> def) const {
    return get<math::Vec3<float>>(
        key, def, [](std::string const& text, math::Vec3<float> d) { return parse_vec3(text, d); });
}

math::Vec4<float> live_values::get_vec4(std::string_view key, math::Vec4<float> def) const {
    return get<math::Vec4<float>>(
        key, def, [](std::string const& text, math::Vec4<float> d) { return parse_vec4(text, d); });
}

// Returns a copy made under the lock, so the caller can go through it while other threads add
// keys.
std::vector<std::string> live_values::missing_keys() const {
    std::lock_guard lock(mutex_);
    return {missing_.begin(), missing_.end()};
}

std::span<std::string_view const> group_names() {
    return groups;
}

// "arrows" becomes "config/arrows.yaml".
std::vector<std::string> group_vpaths() {
    std::vector<std::string> vpaths;
    vpaths.reserve(groups.size());
    for (std::string_view group : groups)
        vpaths.push_back("config/" + std::string(group) + ".yaml");
    return vpaths;
}

namespace detail {

std::unique_ptr<live_values> build_table(std::span<std::string const> vpaths, group_source_t const& source) {
    auto table = std::make_unique<live_values>();
    for (std::string const& vpath : vpaths) {
        // Read first, asked about only when the read fails: each file is opened once.
        std::optional<std::string> str = source.load_text(vpath);
        if (!str && !source.exists(vpath)) {
            LOG_W << "Could not find path" << vpath;
            continue;
        }
        KESTEL_ASSERT_MSG(str.has_value(), vpath);
        // Unscrambles the text in place, which has to happen before it is split into keys and
        // values.
        scramble::unscramble(*str);
        ns_stringvalue::string_value_blob const blob(*str);
        for (auto const& [key, value] : blob.values)
            table->insert(key, value.text);
    }
    return table;
}

}  // namespace detail

// Each call reads all the files again and hands the caller a separate table; the shared one is not
// replaced.
std::unique_ptr<live_values> update() {
    std::vector<std::string> const vpaths = group_vpaths();
    detail::group_source_t const assets{
        .exists = [](std::string const& vpath) { return kestel::assets::is_vpath_in_assets(vpath); },
        .load_text = [](std::string const& vpath) { return kestel::assets::load_text(vpath); },
    };
    return detail::build_table(vpaths, assets);
}

// Initialisation of a local static is thread-safe: callers arriving during the build wait for it
// and then share the same table.
live_values const& get_live_values() {
    // A build that throws leaves the static unset; the next caller builds again.
    static std::unique_ptr<live_values> const table = update();
    return *table;
}

live_value const* find_value(std::string_view key) {
    return get_live_values().find_value(key);
}

// This and the getters below forward to the shared table, so whichever is called first pays for
// reading all the files.
std::string get_string(std::string_view key, std::string_view def) {
    return get_live_values().get_string(key, def);
}
bool get_bool(std::string_view key, bool def) {
    return get_live_values().get_bool(key, def);
}
std::int32_t get_int(std::string_view key, std::int32_t def) {
    return get_live_values().get_int(key, def);
}
std::uint64_t get_u64(std::string_view key, std::uint64_t def) {
    return get_live_values().get_u64(key, def);
}
float get_float(std::string_view key, float def) {
    return get_live_values().get_float(key, def);
}
math::Vec2<float> get_vec2(std::string_view key, math::Vec2<float> def) {
    return get_live_values().get_vec2(key, def);
}
math::Vec3<float> get_vec3(std::string_view key, math::Vec3<float> def) {
    return get_live_values().get_vec3(key, def);
}
math::Vec4<float> get_vec4(std::string_view key, math::Vec4<float> def) {
    return get_live_values().get_vec4(key, def);
}

std::vector<std::string> missing_keys() {
    return get_live_values().missing_keys();
}

// Builds the table up front, so that later getters find it ready and a bad configuration file
// shows at startup.
void load_at_startup() {
    // The table reads its files by vpath and never asks the list, so the list is built meanwhile.
    util::ahead_task asset_list([] { (void)kestel::assets::portable_get_all_vpaths_in_assets(); });
    // The failure is held back so that the join below is always reached first. If the join itself
    // throws, the held failure is dropped.
    std::exception_ptr table_failure;
    try {
        get_live_values();
    } catch (...) {
        table_failure = std::current_exception();
    }
    // A broken list is reported before a broken table, as when the list was built first.
    asset_list.join();
    if (table_failure)
        std::rethrow_exception(table_failure);
}

}  // namespace misc::live_file
