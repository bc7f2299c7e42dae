#pragma once
// The configuration-value table: the game's tunables (colours, sizes, speeds, camera limits, physics
// constants), read once per process from the 27 scrambled group files "config/<group>.yaml" of the
// assets into one map from dotted key to the value's text. Code asks for a value by key with a typed
// getter and a default, and keeps the answer in a function-local constant:
//
//   static float const max_speed = misc::live_file::get_float("player.ski.max_speed", 30.0f);
//   static math::Vec2<float> const fov = misc::live_file::get_vec2("cam.telescope.fov_minmax", {20, 60});
//
// The first getter call (or `get_live_values`) builds the table; it lives until process exit and never
// changes. A key defined twice across the group files stops the build with an assertion naming it; a
// missing group file is a warning. Every getter may run on any thread: a conversion is cached in its
// entry under the table's lock. Keys that were asked for but that no group file defines are recorded
// (`missing_keys`): the shipped tables must define every key the code reads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "math_src/vec.h"

namespace misc::live_file {

// A dotted key of at most 63 characters stored inline, so a lookup allocates nothing.
struct key_t {
    static constexpr std::size_t capacity = 64;  // with the terminating zero

    // None for a text longer than 63 characters: such a key can be in no table.
    static std::optional<key_t> from(std::string_view text);
    std::string_view view() const { return {chars, length}; }
    friend bool operator==(key_t const& a, key_t const& b) { return a.view() == b.view(); }

    char chars[capacity] = {};
    std::uint8_t length = 0;
};

// h = 0, then h ^= c + 0x9e3779b9 + (h << 6) + (h >> 2) for every character c taken as a signed byte
// widened to 64 bits.
struct key_hash {
    std::size_t operator()(key_t const& key) const;
};

// One entry: the trimmed text of the group file and the value last converted from it.
class live_value {
public:
    explicit live_value(std::string text) : text_(std::move(text)) {}
    // Never changes after the table is built; safe to read on any thread.
    std::string const& text() const { return text_; }

private:
    friend class live_values;
    struct string_marker_t {};  // a string value is the text itself
    using cache_t = std::variant<std::monostate, string_marker_t, bool, std::int32_t, std::uint64_t, float,
                                 math::Vec2<float>, math::Vec3<float>, math::Vec4<float>>;

    std::string text_;
    cache_t cache_;  // guarded by the owning table's mutex
};

// The table. Getters: an absent key gives the default (and is recorded as missing); an empty text
// gives the default and caches it; otherwise the text is converted once per type and cached, and a
// later call of the same type returns the cached value whatever its default.
//   string: the text; bool: true exactly for "true"; int, u64: stream extraction, the default when it
//   fails; float: `misc::parse_float_opt`; vectors: the vector parsers over the default's components,
//   so missing trailing components keep the default's values.
class live_values {
public:
    live_values();
    live_values(live_values const&) = delete;
    live_values& operator=(live_values const&) = delete;

    // Building: a key already present is an assertion failure ("dupicate key in config files").
    void insert(std::string_view key, std::string text);

    live_value const* find_value(std::string_view key) const;
    std::size_t size() const { return map_.size(); }

    std::string get_string(std::string_view key, std::string_view def) const;
    bool get_bool(std::string_view key, bool def) const;
    std::int32_t get_int(std::string_view key, std::int32_t def) const;
    std::uint64_t get_u64(std::string_view key, std::uint64_t def) const;
    float get_float(std::string_view key, float def) const;
    math::Vec2<float> get_vec2(std::string_view key, math::Vec2<float> def) const;
    math::Vec3<float> get_vec3(std::string_view key, math::Vec3<float> def) const;
    math::Vec4<float> get_vec4(std::string_view key, math::Vec4<float> def) const;

    // Keys asked for through a getter that the table does not hold, sorted, each once.
    std::vector<std::string> missing_keys() const;

private:
    template <typename T, typename Convert>
    T get(std::string_view key, T def, Convert convert) const;
    live_value* lookup(std::string_view key) const;
    void record_missing_locked(std::string_view key) const;

    // Entries are never added or removed after the build; the mutex guards the entries' caches and
    // the missing-key record.
    mutable std::unordered_map<key_t, live_value, key_hash> map_;
    mutable std::mutex mutex_;
    mutable std::set<std::string, std::less<>> missing_;
};

// The 27 group names, in loading order.
std::span<std::string_view const> group_names();
// "config/<group>.yaml" for every group, in loading order.
std::vector<std::string> group_vpaths();

// Builds a new table from the group files of the assets (unscrambling each in memory). Normally run
// once, by `get_live_values`.
std::unique_ptr<live_values> update();

// The process-wide table, built on the first call (a failed build throws to that caller and the next
// call tries again). Any thread.
live_values const& get_live_values();

// The process-wide table's entry for `key`, or null.
live_value const* find_value(std::string_view key);

std::string get_string(std::string_view key, std::string_view def);
bool get_bool(std::string_view key, bool def);
std::int32_t get_int(std::string_view key, std::int32_t def);
std::uint64_t get_u64(std::string_view key, std::uint64_t def);
float get_float(std::string_view key, float def);
math::Vec2<float> get_vec2(std::string_view key, math::Vec2<float> def);
math::Vec3<float> get_vec3(std::string_view key, math::Vec3<float> def);
math::Vec4<float> get_vec4(std::string_view key, math::Vec4<float> def);

// Keys the code asked for that no group file defines (see `live_values::missing_keys`).
std::vector<std::string> missing_keys();

// Start-up step of the application entry, main thread, before the game's globals exist: builds the
// asset list and the configuration table, so that neither is built later on a loading thread and a
// broken asset folder fails at once.
void load_at_startup();

}  // namespace misc::live_file
