#pragma once
// Process-wide unique ids: generation numbers of the GL holders and other objects that need to be
// told apart after their storage was reused.

#include <cstdint>

namespace util {

// Returns the next id and advances the counter: the first id of a run is 1000, ids are never
// reused within a run, and nothing may rely on ids being consecutive. Any thread.
std::int32_t next_object_id();

}  // namespace util
