/*
 * Wraps the platform's info setter in a callback that looks for a platform at every report.
 */
#include "game_src/loading/platform_load_progress.h"

#include "kestel_src/env.h"

namespace game {

ns_serialization::load_progress_t PlatformLoadProgress() {
    return [](std::string_view key, std::string_view value) {
        if (kestel::env::exists())
            kestel::env::the().set_info(key, value);
    };
}

}  // namespace game
