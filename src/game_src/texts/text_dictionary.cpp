/*
 * Looks up game texts through one process-wide atomic pointer, which a binding object sets on
 * construction and withdraws on destruction. Both lookups load the pointer once and work on that
 * copy, so a null check holds for the rest of the call.
 */
#include "game_src/texts/text_dictionary.h"

#include <atomic>

#include "loc_src/localizator.h"

namespace game {
namespace {

// The globals' dictionary while a binding holds it; null otherwise.
std::atomic<ns_loc::Localizator*> g_bound{nullptr};

}  // namespace

TextDictionaryBinding::TextDictionaryBinding(ns_loc::Localizator& dictionary) : dictionary_(&dictionary) {
    g_bound.store(dictionary_, std::memory_order_release);
}

TextDictionaryBinding::~TextDictionaryBinding() {
    ns_loc::Localizator* expected = dictionary_;
    // Clears the pointer only if it still holds this binding's dictionary. A failed exchange
    // overwrites its first argument, hence the local copy.
    g_bound.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

std::u32string TranslateKey(std::string_view key) {
    ns_loc::Localizator* const dictionary = g_bound.load(std::memory_order_acquire);
    if (dictionary == nullptr) {
        std::u32string text;
        text.reserve(key.size());
        // Going through unsigned char keeps bytes above 127 from sign-extending: 0xE9 becomes
        // U+00E9.
        for (char const c : key)
            text.push_back(static_cast<char32_t>(static_cast<unsigned char>(c)));
        return text;
    }
    return dictionary->translate(dictionary->language_id_.load(std::memory_order_relaxed), key);
}

std::optional<std::uint32_t> BoundDisplayLanguage() {
    ns_loc::Localizator const* const dictionary = g_bound.load(std::memory_order_acquire);
    if (dictionary == nullptr)
        return std::nullopt;
    return dictionary->language_id_.load(std::memory_order_relaxed);
}

}  // namespace game
