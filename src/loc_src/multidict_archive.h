#pragma once
// The record layout of "multidict.raw", the dictionary asset, shared by its baker (tools/multidict.cpp)
// and its reader (multidict_reader.cpp). Adapter header for cereal: include it only where the file is
// written or read.
//
// A cereal portable binary archive: one byte giving the byte order of every later number (1 little-
// endian, 0 big-endian), then
//   entry count N                     u64
//   N entries, back to back:
//     key length K                    u64
//     key                             K bytes, no terminator
//     10 times, in language order:
//       text length L (characters)    u64
//       text                          L UTF-32 code units, u32 each
// An empty text has L = 0. Nothing follows the last entry.

#include <cereal/cereal.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "loc_src/dict_holder.h"

namespace ns_loc::multidict {

// Every count is a u64, the size tag of cereal's binary archives.
inline constexpr std::size_t count_bytes = sizeof(cereal::size_type);
// The smallest entry: an empty key and ten empty texts.
inline constexpr std::size_t min_entry_bytes = count_bytes * (1 + language_count);
// Field names for the reader's error texts.
inline constexpr std::array<std::string_view, language_count> text_field_names = {
    "en text", "sv text", "pt text", "ru text", "it text",
    "fr text", "de text", "es text", "ja text", "zh text"};

template <class Archive>
void save_entry(Archive& ar, std::string_view key, entry_texts_t const& texts) {
    ar(cereal::make_size_tag(static_cast<cereal::size_type>(key.size())));
    ar(cereal::binary_data(key.data(), key.size()));
    for (std::u32string const& text : texts) {
        ar(cereal::make_size_tag(static_cast<cereal::size_type>(text.size())));
        ar(cereal::binary_data(text.data(), text.size() * sizeof(char32_t)));
    }
}

template <class Archive>
void save_dictionary(Archive& ar, dictionary_t const& dictionary) {
    ar(cereal::make_size_tag(static_cast<cereal::size_type>(dictionary.size())));
    for (auto const& [key, texts] : dictionary)
        save_entry(ar, key, texts);
}

// The reading side. `Guard` knows how many bytes the input has left:
//   guard.require(items, item_bytes, what) throws unless items × item_bytes bytes remain,
// and is asked before every count is read and before anything is allocated for what a count says,
// so a truncated or lying file fails with a clear error instead of a huge allocation.

template <class Archive, class Guard>
std::uint64_t load_count(Archive& ar, Guard& guard, std::size_t item_bytes, std::string_view what) {
    guard.require(1, count_bytes, what);
    cereal::size_type count = 0;
    ar(cereal::make_size_tag(count));
    guard.require(count, item_bytes, what);
    return count;
}

template <class Archive, class Guard>
void load_entry(Archive& ar, Guard& guard, std::string& key, entry_texts_t& texts) {
    std::uint64_t const key_bytes = load_count(ar, guard, 1, "key");
    key.resize(static_cast<std::size_t>(key_bytes));
    ar(cereal::binary_data(key.data(), key.size()));
    for (std::size_t language = 0; language < language_count; ++language) {
        std::uint64_t const units = load_count(ar, guard, sizeof(char32_t), text_field_names[language]);
        std::u32string& text = texts[language];
        text.resize(static_cast<std::size_t>(units));
        ar(cereal::binary_data(text.data(), text.size() * sizeof(char32_t)));
    }
}

// Entries in any order; of a key that occurs twice the first occurrence is kept. `guard.entry` is set
// to the index of the entry being read, for the error text.
template <class Archive, class Guard>
dictionary_t load_dictionary(Archive& ar, Guard& guard) {
    std::uint64_t const count = load_count(ar, guard, min_entry_bytes, "entry count");
    dictionary_t dictionary;
    std::string key;
    for (std::uint64_t i = 0; i < count; ++i) {
        guard.entry = i;
        entry_texts_t texts;
        load_entry(ar, guard, key, texts);
        // Sorted input, the usual case, appends at the end without a search.
        bool const after_last = dictionary.empty() || dictionary.rbegin()->first < key;
        auto const hint = after_last ? dictionary.end() : dictionary.lower_bound(key);
        if (hint == dictionary.end() || hint->first != key)
            dictionary.emplace_hint(hint, std::move(key), std::move(texts));
        key.clear();
    }
    return dictionary;
}

}  // namespace ns_loc::multidict
