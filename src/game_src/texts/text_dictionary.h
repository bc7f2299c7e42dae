#pragma once
// The text dictionary the game's words are looked up in: the globals' ns_loc::Localizator with its
// display language. The loading step "Set language" binds it here once the dictionary is installed
// and the language chosen, and the binding lives as long as the globals do; so every piece of game
// code, the pure text builders too (trick names, challenge goals), reaches the one dictionary of the
// process as the handlers do, through the globals, without a session at hand.
//
//   globals.text_dictionary_ = std::make_unique<game::TextDictionaryBinding>(*globals.localizator_);
//   std::u32string const text = game::TranslateKey("Zoom:");   // "Zoom:" in the display language
//
// Any thread: the binding is an atomic pointer, the dictionary is only read once installed, and the
// language is an atomic index (a lookup racing with a change of language uses either language).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns_loc {
class Localizator;
}

namespace game {

// Binds `dictionary` (installed, language chosen) for lookups until destroyed; a later binding
// replaces it. Destroying a binding that is no longer the current one changes nothing.
class TextDictionaryBinding {
public:
    explicit TextDictionaryBinding(ns_loc::Localizator& dictionary);
    ~TextDictionaryBinding();
    TextDictionaryBinding(TextDictionaryBinding const&) = delete;
    TextDictionaryBinding& operator=(TextDictionaryBinding const&) = delete;

private:
    ns_loc::Localizator* dictionary_;
};

// The key's text in the display language of the bound dictionary. Without a binding (during the
// first loading steps, in tests of their own), or for a key the dictionary lacks, the key itself,
// widened to UTF-32 (one code point per byte).
std::u32string TranslateKey(std::string_view key);

// The display language of the bound dictionary (0 English .. 9), none without a binding.
std::optional<std::uint32_t> BoundDisplayLanguage();

}  // namespace game
