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
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace game {

using preference_map_t = std::map<std::string, std::string, std::less<>>;

namespace PreferencesUtil {
// Non-empty; ASCII lower-case letters, digits, '_' and '.'; no two consecutive dots.
bool IsValidKey(std::string_view key);
// True when `value` holds any of the three characters.
bool ContainsAnyOf(std::string_view value, char a, char b, char c);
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
    // "language": the chosen display language; empty means the device's.
    std::string GetLanguage() const;
    // "perspective" (default on); when it is off, "reverse_turn" (default off).
    bool UsesPerspective() const;
    // "gfx_resolution" (default 3) when it is one of `allowed`, else 3.
    int GetGfxResolution(std::initializer_list<int> allowed) const;
    // "character_model_idx" (default 0) as a byte when it is in `allowed`, else allowed's first
    // entry (0 for an empty list).
    std::uint8_t GetCharacterModelIdx(std::span<std::uint8_t const> allowed) const;
    // "has_notch" when set, else whether the window has a bottom safe-area inset. The detection is
    // a main-thread job queued by the first call; until it has run the answer is false. Any thread.
    bool GetHasNotch() const;

    // "user_group": a pseudo-random number drawn once per installation, stored unsigned. Drawn
    // again when absent or when the stored text does not read as an unsigned number (older
    // installations stored negative values, which read as 0 for ever). Called once after Load.
    void EnsureUserGroup();

    // Stores the decimal text; queues a write when it changed.
    void SetInt(std::string_view key, std::int64_t value);
    // The validated set of PreferencesUtil::SetValue, without writing; true when it changed the map.
    bool SetValue(std::string_view key, std::string_view value);
    // Inserts or replaces without validation and without writing.
    void SetString(std::string_view key, std::string value);
    // Queues a write of the whole store. Writes run one at a time on the store's queue; each takes
    // the newest snapshot requested so far, so the file ends up holding the last one whatever the
    // order the write threads run in, and writes made redundant by a newer one are skipped.
    void _Save();
    // Returns once every write queued so far has finished.
    void WaitForWrites();

    std::string const* Find(std::string_view key) const;
    bool IsLoaded() const { return loaded_; }
    bool ReadFailed() const;
    // 0 never written, 1 writing, 2 the last write failed, 3 the last write stored. Any thread.
    std::uint8_t WriteState() const;
    preference_map_t const& Map() const { return values_; }

private:
    struct ImplPreferencesLocal;

    preference_map_t values_;
    bool loaded_ = false;
    std::shared_ptr<ImplPreferencesLocal> impl_;
};

}  // namespace game
