/*
 * Hands out ids from one atomic counter.
 */
#include "util_src/object_id.h"

#include <atomic>

namespace util {
namespace {

std::atomic<std::int32_t> g_next_object_id{1000};

}  // namespace

// Relaxed order suffices: the atomic add alone keeps ids distinct.
std::int32_t next_object_id() { return g_next_object_id.fetch_add(1, std::memory_order_relaxed); }

}  // namespace util
