#pragma once
// The game's text dictionary: every text that reaches the screen is looked up by its English key and
// comes back as UTF-32 text in the current language, one of ten.
//
//   ns_loc::Localizator& loc = ...;                          // one per process, held by the globals
//   loc.set_language_id("deu");                              // after the dictionary is installed
//   std::u32string const& text = loc.translate(loc.language_id_, "Near");
//
// A key the dictionary lacks is not an error: the key itself is shown. Formatted texts: see
// loc_src/localized_format.h.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "loc_src/dict_holder.h"

namespace ns_loc {

class Localizator {
public:
    // Chooses the current language from a language tag (see `language_index_for_tag`): "eng" in any
    // letter case, "deu" and "ja" select English, German and Japanese, "sv" Swedish; "SV", "" and any
    // tag with a region part ("sv-SE") select English. Asserts that the dictionary is installed; on
    // that failure the language stays unchanged.
    void set_language_id(std::string_view tag);

    // The key's text in `language` (pass `language_id_`). Any thread, once the dictionary is installed.
    std::u32string const& translate(std::uint32_t language, std::string_view key) {
        return dict_holder_.text(language, key);
    }

    // Current language index (0..9), 0 (English) until chosen. Written only when a language is picked
    // (main thread) and read by any thread without a lock: a lookup racing with a change may use either
    // language, which is harmless, and the atomic keeps that race defined.
    std::atomic<std::uint32_t> language_id_{0};
    dict_holder_t dict_holder_;
};

}  // namespace ns_loc
