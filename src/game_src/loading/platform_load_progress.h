#pragma once
// The scene readers' progress reports (game_src/serialization/load_progress.h) for the platform's
// info table, where hang and crash reports read them. A report made while no platform exists is
// dropped. Thread-safe, like the info table.

#include "game_src/serialization/load_progress.h"

namespace game {

ns_serialization::load_progress_t PlatformLoadProgress();

}  // namespace game
