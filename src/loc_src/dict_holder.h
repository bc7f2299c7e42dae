#pragma once
// The dictionary of display texts: for each key (the English text itself, plain ASCII) one UTF-32 text
// per language, plus the texts made for keys the dictionary lacks.
//
// Threads: `install` runs once, on the loading thread, while nothing looks texts up. After that any
// thread may call `text` at once with any other: the dictionary is only read (no lock), and the cache
// of missing keys is read under the shared lock and grown under the exclusive one.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "loc_src/languages.h"

namespace ns_loc {

// One entry's texts, by language index.
using entry_texts_t = std::array<std::u32string, language_count>;
// Ordered by byte-wise key comparison; `std::less<>` finds a key given as a view without building a
// string.
using dictionary_t = std::map<std::string, entry_texts_t, std::less<>>;

class dict_holder_t {
public:
    bool is_loaded() const { return loaded_; }

    // Replaces the dictionary wholesale (the old one is freed), marks it loaded, then empties the cache
    // of missing keys, so a key that was missing and is now present shows its dictionary text.
    void install(dictionary_t entries);

    // The key's text in `language` (0..9). A key the dictionary lacks gives the key widened to UTF-32
    // (one code unit per byte), whatever the language; it is made once and kept in the cache.
    // The reference stays valid until the next `install`. A present key takes no lock and allocates
    // nothing.
    std::u32string const& text(std::uint32_t language, std::string_view key);

private:
    dictionary_t entries_;
    std::shared_mutex missing_mutex_;  // guards missing_ only
    std::map<std::string, std::u32string, std::less<>> missing_;
    bool loaded_ = false;
};

}  // namespace ns_loc
