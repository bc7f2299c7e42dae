/*
 * Looks up stored preference values by exact key in the in-memory map; the controller getter falls
 * back to a shared empty string when its key is absent.
 */
#include "game_src/preferences_local.h"

namespace game {

std::string const& PreferencesLocal::GetGameController() const {
    static std::string const empty;
    auto const* value = Find("game_controller");
    return value ? *value : empty;
}

std::string const* PreferencesLocal::Find(std::string const& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void PreferencesLocal::Set(std::string const& key, std::string value) { values_[key] = std::move(value); }

}  // namespace game
