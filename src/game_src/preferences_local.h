#pragma once
// Device settings of this installation ("gfx_fps", "player_sport", "vibrate_enabled", ...), kept as
// "key:value" lines in "brenholt_preferences_local.json" of the preference folder. Read once by the
// globals' constructor; every reader passes its own default, so a missing file means defaults
// everywhere. Changes are written whole through an asynchronous queue.
//
//   if (prefs.GetBool("vibrate_enabled", true)) ...
//   prefs.SetInt("num_session_starts", n + 1);   // queues a write when the text changed
//
// Getters are const and safe from the worker while the main thread waits for it; setters run on
// the thread that owns the frame (main thread, or the worker during the update).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace game {

using preference_map_t = std::map<std::string, std::string, std::less<>>;

namespace PreferencesUtil {
// Non-empty; ASCII lower-case letters, digits, '_' and '.'; no two consecutive dots.
bool IsValidKey(std::string_view key);
// A validated set: false (nothing changed) for a bad key, a value holding a line break or NUL, an
// unchanged value, or an empty value for an absent key.
bool SetValue(preference_map_t& map, std::string_view key, std::string_view value);
// "key:value\n" per entry with both non-empty, in key order.
std::string MapToRawString(preference_map_t const& map);
}  // namespace PreferencesUtil

// Parses preference text: one "key:value" per line (CR, LF or both end a line), the first colon
// splits, keys and values trimmed, lines with a bad key or a NUL skipped, the first of two equal
// keys kept. `process_func` may rewrite each value before it is stored.
preference_map_t raw_string_to_map(
    std::string_view text, std::function<std::string(std::string_view, std::string)> const& process_func);

class PreferencesLocal {
public:
    static constexpr char const* kFileName = "brenholt_preferences_local.json";

    PreferencesLocal();
    // Waits for the queued writes, so the file holds the last requested snapshot.
    ~PreferencesLocal();
    PreferencesLocal(PreferencesLocal const&) = delete;
    PreferencesLocal& operator=(PreferencesLocal const&) = delete;

    // Reads the file from the preference folder; a missing or unreadable one logs the warning
    // "PreferencesLocal read failure" and leaves the map empty. Marks the store loaded either way.
    void Load();

    // Unsigned decimal; the default when absent or unparsable.
    std::uint32_t GetUInt(std::string_view key, std::uint32_t def) const;
    // As GetUInt; non-zero is true.
    bool GetBool(std::string_view key, bool def) const;
    // 10000 when absent or unparsable.
    float GetFloat(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view def) const;
    // "game_controller": the normalised name of the preferred controller; empty when unset.
    std::string const& GetGameController() const;
    std::string const& GetLocalPlayerName() const;

    // Stores the decimal text; queues a write when it changed.
    void SetInt(std::string_view key, std::int64_t value);
    // Inserts or replaces without validation and without writing.
    void SetString(std::string_view key, std::string value);
    // Queues a write of the whole store.
    void _Save();
    // Returns once every write queued so far has finished.
    void WaitForWrites();

    std::string const* Find(std::string_view key) const;
    bool IsLoaded() const { return loaded_; }
    bool ReadFailed() const;
    preference_map_t const& Map() const { return values_; }

private:
    struct ImplPreferencesLocal;

    preference_map_t values_;
    bool loaded_ = false;
    std::shared_ptr<ImplPreferencesLocal> impl_;
};

}  // namespace game
