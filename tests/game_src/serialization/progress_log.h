#pragma once
// A load's progress sink for tests: keeps the last value reported under each key. The parts of a
// load report from threads of their own, so every report takes the lock.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "game_src/serialization/load_progress.h"

namespace test {

struct progress_log {
    std::mutex lock;
    std::map<std::string, std::string> last;

    game::ns_serialization::load_progress_t sink() {
        return [this](std::string_view key, std::string_view value) {
            std::lock_guard const guard(lock);
            last[std::string(key)] = std::string(value);
        };
    }
};

}  // namespace test
