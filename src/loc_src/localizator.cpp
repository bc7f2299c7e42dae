/*
 * Resolves a tag to an index, stored relaxed because it publishes no other data.
 */
#include "loc_src/localizator.h"

#include "util_src/exception.h"

namespace ns_loc {

void Localizator::set_language_id(std::string_view tag) {
    KESTEL_ASSERT(dict_holder_.is_loaded());
    language_id_.store(language_index_for_tag(tag), std::memory_order_relaxed);
}

}  // namespace ns_loc
