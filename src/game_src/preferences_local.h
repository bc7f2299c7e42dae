#pragma once
// Device settings of this installation ("gfx_fps", "player_sport", "game_controller", ...), kept in
// the preference folder. Read on the main thread; written through an asynchronous queue.

#include <map>
#include <string>

namespace game {

class PreferencesLocal {
public:
    // The text of "game_controller": the normalised name of the preferred controller; empty when
    // unset.
    std::string const& GetGameController() const;

    std::string const* Find(std::string const& key) const;
    void Set(std::string const& key, std::string value);
    bool IsLoaded() const { return loaded_; }
    void MarkLoaded() { loaded_ = true; }

private:
    std::map<std::string, std::string> values_;
    bool loaded_ = false;
};

}  // namespace game
