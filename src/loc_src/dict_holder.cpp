/*
 * Answers a lookup from the dictionary first, then from a cache that gains one widened key per
 * distinct miss.
 */
#include "loc_src/dict_holder.h"

#include <mutex>
#include <utility>

#include "util_src/exception.h"
#include "util_src/string_util.h"

namespace ns_loc {

void dict_holder_t::install(dictionary_t entries) {
    entries_ = std::move(entries);
    loaded_ = true;
    std::unique_lock const lock(missing_mutex_);
    missing_.clear();
}

std::u32string const& dict_holder_t::text(std::uint32_t language, std::string_view key) {
    KESTEL_ASSERT_MSG(language < language_count, "language index " << language);
    if (auto const it = entries_.find(key); it != entries_.end())
        return it->second[language];
    {
        std::shared_lock const lock(missing_mutex_);
        if (auto const it = missing_.find(key); it != missing_.end())
            return it->second;
    }
    // A std::shared_mutex cannot upgrade a shared lock, so the block above has to release it
    // before this line.
    std::unique_lock const lock(missing_mutex_);
    // Another thread may have added the key between the two locks; its entry then stays.
    auto const it = missing_.find(key);
    if (it != missing_.end())
        return it->second;
    // Map nodes never move, so the returned reference survives the unlock and later insertions.
    return missing_.emplace(std::string(key), util::to_u32string(key)).first->second;
}

}  // namespace ns_loc
