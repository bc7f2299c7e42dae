/*
 * Takes saved-game copies from bytes to the record the holder installs, and packs text back into
 * bytes. A copy is unpacked, parsed into a string map through load_filter and ranked by its
 * progress; the front candidate then absorbs what the others have beyond it, and its strings are
 * split into headers, versions and positions. Ordering has to run before merging, which asserts
 * that no later candidate has more progress than the front. The functions work on their arguments
 * alone and share no state.
 */
#include "game_src/saves/saved_game_merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <optional>
#include <tuple>
#include <utility>

#include "game_src/scene/scene_header.h"
#include "misc_src/raw_container.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game::ns_savedgameutil {
namespace {

// `part` occurs in `key` after its first character.
bool HasPart(std::string_view key, std::string_view part) {
    std::size_t const at = key.find(part);
    // A match at the very start does not count: these parts follow a scene prefix.
    return at != std::string_view::npos && at > 0;
}

// Blank-separated words sorted byte-wise without duplicates; a value without a blank is kept. The
// words are cut at every white-space character the text reader trims, so that the value reads back as
// itself (a word starting with a form feed would lose it when read again, and sort elsewhere).
std::string SortedUniqueWords(std::string value) {
    // With "b a b" the result is "a b". The order is that of the bytes, not of the numbers, so
    // "12" comes before "9".
    if (value.find(' ') == std::string::npos)
        return value;
    std::vector<std::string> words = util::split(value, std::string(" \a\b\f\n\r\t\v"));
    util::sort_unique_strings(words);
    std::string joined;
    for (std::string const& w : words) {
        if (!joined.empty())
            joined += ' ';
        joined += w;
    }
    return joined;
}

// Nullopt keeps text that is no number apart from a real 0, which the merge functions treat
// differently.
std::optional<double> Number(std::string const& text) {
    return util::stod_opt(text);
}

// Keys whose larger count is the player's: items, starts, lift rides, ski passes, discoveries and
// loads.
bool IsCountKey(std::string_view key) {
    if (key.starts_with("inventory_item."))
        return true;
    if (key.ends_with(".num_times_loaded_"))
        return true;
    // The part must be followed by a name; a key that ends right after it is not a count.
    for (std::string_view part : {".cname_to_num_starts_.", ".liftname_to_num_rides_.", ".stars_catched_.",
                                  ".cname_to_discovered_.", ".stargroups_catched_."})
        if (HasPart(key, part) && !key.ends_with(part))
            return true;
    return key == "xp_total";
}

bool IsResultListKey(std::string_view key) {
    return HasPart(key, ".cname_to_results_.") || HasPart(key, ".cname_to_result_sports_.");
}

// A record of a mountain ("scene_achievements.<scene>.max_<...>_") whose larger value is the better.
bool IsRecordKey(std::string_view key) {
    // The positions are left out because they are no number to compare. MergeRecord carries them
    // along with their record.
    return key.starts_with("scene_achievements.") && HasPart(key, ".max_") && key.ends_with("_") &&
           !key.ends_with("_positions_");
}

// Returns whether the map now differs. The merge functions add this up, and the sum raises the
// progress of the merged copy.
bool SetIfChanged(preference_map_t& map, std::string const& key, std::string const& value) {
    auto [it, inserted] = map.try_emplace(key, value);
    if (inserted)
        return true;
    if (it->second == value)
        return false;
    it->second = value;
    return true;
}

// The other copy's value where it is the larger number, or where the best copy lacks the key or holds
// no number there.
std::size_t MergeCount(preference_map_t& best, std::string const& key, std::string const& value) {
    // The larger count is taken, not the sum, because copies of one game share their past: 3 and 5
    // give 5, not 8. Equal counts change nothing, so merging the same copy again has no effect.
    auto const it = best.find(key);
    if (it == best.end())
        return SetIfChanged(best, key, value) ? 1 : 0;
    std::optional<double> const mine = Number(it->second);
    std::optional<double> const theirs = Number(value);
    // A value of the best copy that is no number counts for nothing against one that is.
    if (theirs && (!mine || *mine < *theirs))
        return SetIfChanged(best, key, value) ? 1 : 0;
    return 0;
}

// A better record comes with the positions it was set at.
std::size_t MergeRecord(preference_map_t& best, preference_map_t const& other, std::string const& key,
                        std::string const& value) {
    // A tie keeps the best copy's record together with its own positions. Text that is no number
    // in the other copy never replaces anything.
    auto const it = best.find(key);
    std::optional<double> const theirs = Number(value);
    if (!theirs)
        return 0;
    if (it != best.end()) {
        std::optional<double> const mine = Number(it->second);
        if (mine && *mine >= *theirs)
            return 0;
    }
    std::size_t changed = SetIfChanged(best, key, value) ? 1 : 0;
    std::string const positions = key + "positions_";
    // Positions left in the best copy belong to the beaten record, so they are replaced or, when
    // the other copy has none, erased. Either way the change is counted, so one better record can
    // count as two changed keys.
    if (auto const p = other.find(positions); p != other.end())
        changed += SetIfChanged(best, positions, p->second) ? 1 : 0;
    else
        changed += best.erase(positions);
    return changed;
}

std::size_t MergeResults(preference_map_t& best, std::string const& key, std::string const& value) {
    auto const it = best.find(key);
    if (it == best.end())
        return SetIfChanged(best, key, value) ? 1 : 0;
    // The result is the union of both lists: "12 15" and "15 18" give "12 15 18". The blank put
    // between them also makes sure that SortedUniqueWords does not take its early return for a
    // single word.
    std::string joined = SortedUniqueWords(it->second + " " + value);
    while (!joined.empty() && joined.back() == ' ')
        joined.pop_back();
    return SetIfChanged(best, key, joined) ? 1 : 0;
}

// The first matching branch decides how a key is merged. Keys that match none, such as the scene
// list and "game_progress", stay as the best copy has them.
std::size_t MergeOne(preference_map_t& best, preference_map_t const& other) {
    std::size_t changed = 0;
    for (auto const& [key, value] : other) {
        if (IsCountKey(key))
            changed += MergeCount(best, key, value);
        else if (key.find(".shown_infotext_ids_.") != std::string::npos)
            changed += best.contains(key) ? 0 : (SetIfChanged(best, key, value) ? 1 : 0);
        else if (IsResultListKey(key))
            changed += MergeResults(best, key, value);
        else if (IsRecordKey(key))
            changed += MergeRecord(best, other, key, value);
    }
    return changed;
}

// Accepts lower-case ASCII letters, digits and inner underscores: "alp_2" and "2alp" pass, "_alp",
// "Alp" and an empty name do not.
bool IsValidSceneFirstname(std::string_view name) {
    if (name.empty() || name.front() == '_' || name.back() == '_')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Points at the value inside the map, with no copy made; null stands for a missing key.
std::string const* Find(preference_map_t const& map, std::string_view key) {
    auto const it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// Follows the same rules as game_progress on the holder's side. The two have to agree, or copies
// would be ranked by another figure than the one the holder counts on from.
std::int64_t progress_of(preference_map_t const& strings) {
    std::string const* text = Find(strings, "game_progress");
    if (!text || text->empty())
        return -1;
    char* end = nullptr;
    // A stale ERANGE would otherwise make a readable number look out of range.
    errno = 0;
    long long const value = std::strtoll(text->c_str(), &end, 10);
    if (end == text->c_str() || errno == ERANGE)
        return -1;
    return value;
}

// Runs on each value while the text is parsed, so merging and comparing already see lists in one
// fixed form.
std::string load_filter(std::string_view key, std::string value) {
    if (HasPart(key, ".cname_to_results_.") || key == "kloaded_sceneheaders")
        return SortedUniqueWords(std::move(value));
    if (HasPart(key, ".cname_to_result_sports_."))
        return {};
    return value;
}

parsed_savedgame_data_t rawdata_to_parseddata_func(std::span<unsigned char const> bytes, EParsedDataSrc src) {
    KESTEL_ASSERT(src != EParsedDataSrc::Undefined);
    parsed_savedgame_data_t empty;
    if (bytes.empty())
        return empty;
    // Checked on the raw bytes, before any memory is spent on decoding them.
    if (bytes.size() > kSavedGameMaxBytes) {
        LOG_W << "Saved game copy refused:" << bytes.size() << "bytes, more than" << kSavedGameMaxBytes;
        return empty;
    }
    try {
        std::optional<std::vector<unsigned char>> const unpacked = misc::raw_decompress(bytes);
        // Without a container the bytes themselves are the text, which is also the form
        // PackSavedGameText falls back to. The span only refers to the data, so `unpacked` has to
        // live until parsing is done.
        std::span<unsigned char const> const text_bytes = unpacked ? std::span<unsigned char const>(*unpacked) : bytes;
        std::string_view const text(reinterpret_cast<char const*>(text_bytes.data()), text_bytes.size());
        parsed_savedgame_data_t parsed;
        parsed.src_ = src;
        parsed.prefstrings_ = raw_string_to_map(text, &load_filter);
        parsed.progress_ = progress_of(parsed.prefstrings_);
        // The size of the decoded text, not of the packed bytes, so a packed and a plain copy of
        // the same text rank as equals.
        parsed.size_ = static_cast<std::int64_t>(text.size());
        return parsed;
    } catch (std::exception const& e) {
        // A copy that cannot be read is logged and becomes the empty candidate, so the remaining
        // copies can still be used.
        LOG_E << e.what();
    } catch (...) {
        LOG_E << "...";
    }
    return empty;
}

std::vector<parsed_savedgame_data_t> rawdatas_to_parsed_datas(std::vector<std::vector<unsigned char>> const& raw_datas,
                                                              std::vector<EParsedDataSrc> const& srces) {
    KESTEL_ASSERT_MSG(raw_datas.size() == srces.size(),
                      "raw_datas.size() = [" << raw_datas.size() << "] srces.size() = [" << srces.size() << "]");
    std::vector<parsed_savedgame_data_t> parsed;
    parsed.reserve(raw_datas.size());
    // Copy and source are matched by index, and a failed copy keeps its place as an empty
    // candidate.
    for (std::size_t i = 0; i < raw_datas.size(); ++i)
        parsed.push_back(rawdata_to_parseddata_func(raw_datas[i], srces[i]));
    return parsed;
}

// Example as progress/size: cloud 50/900, disc 50/900, memory 50/700, disc 40/2000. The second
// sort puts the disc copy before the cloud copy, then the memory copy swaps with the front: memory
// 50, cloud 50, disc 50, disc 40. The large text of progress 40 does not help it.
void order_parseddatas_best_first(std::vector<parsed_savedgame_data_t>& refined_datas) {
    if (refined_datas.empty())
        return;
    std::stable_sort(refined_datas.begin(), refined_datas.end(),
                     [](auto const& a, auto const& b) { return a.progress_ > b.progress_; });
    std::int64_t const best = refined_datas.front().progress_;
    // The list is sorted by falling progress, so the first different value ends the group of
    // equals at the top.
    auto const top_end = std::find_if(refined_datas.begin(), refined_datas.end(),
                                      [best](auto const& c) { return c.progress_ != best; });
    // Among equal sizes this device's own files before the cloud's copies.
    std::stable_sort(refined_datas.begin(), top_end, [](auto const& a, auto const& b) {
        bool const a_local = a.src_ == EParsedDataSrc::LocalDisc;
        bool const b_local = b.src_ == EParsedDataSrc::LocalDisc;
        return a.size_ != b.size_ ? a.size_ > b.size_ : a_local && !b_local;
    });
    auto const ram = std::find_if(refined_datas.begin(), top_end,
                                  [](auto const& c) { return c.src_ == EParsedDataSrc::Ram; });
    // The swap stays inside the top group, so the falling order of progress that merging asserts
    // still holds.
    if (ram != top_end)
        std::iter_swap(refined_datas.begin(), ram);
}

std::size_t merge_ordered_parseddatas_to_best(std::vector<parsed_savedgame_data_t>& refined_datas) {
    if (refined_datas.empty())
        return 0;
    parsed_savedgame_data_t& best = refined_datas.front();
    std::size_t changed = 0;
    for (std::size_t i = 1; i < refined_datas.size(); ++i) {
        // Compares with the front's original progress, since that is raised only after the loop.
        KESTEL_ASSERT(best.progress_ >= refined_datas[i].progress_);
        changed += MergeOne(best.prefstrings_, refined_datas[i].prefstrings_);
    }
    // Three changed keys lift a progress of 50 to 53, in the field and in the string alike.
    // Without a readable progress the front stays at -1, so the importer can still recognise the
    // failure.
    if (changed != 0 && best.progress_ >= 0) {
        best.progress_ += static_cast<std::int64_t>(changed);
        best.prefstrings_["game_progress"] = std::to_string(best.progress_);
    }
    return changed;
}

// The lists are split out for direct use, while the strings keep their full text, including scene
// names that are skipped here.
saved_game_data_t prefstrings_to_savedgamedata_func(preference_map_t strings) {
    saved_game_data_t data;
    if (std::string const* scenes = Find(strings, "kloaded_sceneheaders")) {
        for (std::string const& name : util::split(*scenes, " ")) {
            if (!IsValidSceneFirstname(name)) {
                LOG_E << "Invalid scene firstname <" + name + ">";
                continue;
            }
            data.loaded_headers.emplace_back(name);
        }
        // std::unique drops only neighbours, so the sort comes first, here and for the two lists
        // below.
        std::sort(data.loaded_headers.begin(), data.loaded_headers.end());
        data.loaded_headers.erase(std::unique(data.loaded_headers.begin(), data.loaded_headers.end()),
                                  data.loaded_headers.end());
    }
    if (std::string const* versions = Find(strings, "loaded_build_versions")) {
        for (std::uint32_t v : util::split_uints(*versions))
            data.build_versions.push_back(static_cast<int>(v));
        std::sort(data.build_versions.begin(), data.build_versions.end());
        data.build_versions.erase(std::unique(data.build_versions.begin(), data.build_versions.end()),
                                  data.build_versions.end());
    }
    if (std::string const* positions = Find(strings, "inventory_item_positions")) {
        std::vector<float> const floats = util::parse_floats(*positions);
        // Three floats make one position and an incomplete rest is dropped: 7 floats give 2
        // positions. Writing the bound as i + 3 avoids size() - 3, which would wrap around for
        // fewer than three floats.
        for (std::size_t i = 0; i + 3 <= floats.size(); i += 3)
            data.item_positions.push_back({floats[i], floats[i + 1], floats[i + 2]});
        auto const less = [](auto const& a, auto const& b) {
            return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
        };
        std::sort(data.item_positions.begin(), data.item_positions.end(), less);
        data.item_positions.erase(std::unique(data.item_positions.begin(), data.item_positions.end(),
                                              [](auto const& a, auto const& b) {
                                                  return a.x == b.x && a.y == b.y && a.z == b.z;
                                              }),
                                  data.item_positions.end());
    }
    // Moved last, because the pointers returned by Find refer to values inside `strings`.
    data.strings = std::move(strings);
    return data;
}

}  // namespace game::ns_savedgameutil

namespace game {

// Unpacks its own result and compares it before handing it out, so a container that does not read
// back is never returned.
std::vector<unsigned char> PackSavedGameText(std::string_view text) {
    std::vector<unsigned char> packed = misc::raw_compress(text);
    std::optional<std::vector<unsigned char>> const check = misc::raw_decompress(packed);
    // With both end iterators given, std::equal compares the lengths too, so a shortened text does
    // not pass.
    if (check && std::equal(check->begin(), check->end(), text.begin(), text.end()))
        return packed;
    LOG_W << "Saved game container did not read back; writing the plain text";
    // The plain text remains loadable, as rawdata_to_parseddata_func takes bytes that are no
    // container as the text itself.
    return std::vector<unsigned char>(text.begin(), text.end());
}

}  // namespace game
