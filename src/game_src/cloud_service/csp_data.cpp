/*
 * Builds the table of leaderboard ids from a scrambled text asset and looks ids up in it.
 * init_csp_data_holder unscrambles the text, gathers the mountain names and passes both to
 * ParseLeaderboards. The table is sorted by mountain: EntryOf inserts in order, and the binary
 * search in FindLeaderboard depends on it.
 */
#include "game_src/cloud_service/csp_data.h"

#include <algorithm>
#include <optional>

#include "game_src/scene/scene_header.h"
#include "kestel_src/assets.h"
#include "misc_src/scramble.h"
#include "util_src/exception.h"

namespace game {
namespace {

constexpr std::string_view kBlanks = " \a\b\f\n\r\t\v";

std::string_view Trim(std::string_view s) {
    std::size_t const first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

std::string RecordName(std::string_view rest) {
    std::string name(rest);
    // Underscores become blanks before trimming, so the separator after the mountain name
    // disappears too: "_Best_Time" becomes "best time".
    std::replace(name.begin(), name.end(), '_', ' ');
    name = std::string(Trim(name));
    std::transform(name.begin(), name.end(), name.begin(), Lower);
    return name;
}

// The reference lasts only until the next insertion into the table.
leaderboard_pairs_t& EntryOf(leaderboard_table_t& table, std::string const& mountain) {
    auto const at = std::lower_bound(table.begin(), table.end(), mountain,
                                     [](auto const& entry, std::string const& key) { return entry.first < key; });
    if (at != table.end() && at->first == mountain)
        return at->second;
    return table.insert(at, {mountain, {}})->second;
}

}  // namespace

// The mountain must match exactly, the record regardless of ASCII case. Stored records have blanks
// for underscores, so name must too. The first match wins; no match gives an empty string that
// outlives the call.
std::string const& CSPData::FindLeaderboard(leaderboard_table_t const& table, SceneHeader const& header,
                                            std::string_view name) {
    static std::string const kNone;
    auto const at = std::lower_bound(table.begin(), table.end(), header.firstname_,
                                     [](auto const& entry, std::string const& key) { return entry.first < key; });
    if (at == table.end() || at->first != header.firstname_)
        return kNone;
    for (auto const& [record, id] : at->second)
        if (EqualFolded(record, name))
            return id;
    return kNone;
}

leaderboard_table_t CSPData::ParseLeaderboards(std::string_view text, std::span<std::string const> mountains) {
    leaderboard_table_t table;
    std::size_t start = 0;
    // Runs one step past the end so that a last line without a line break is handled; "\r\n"
    // merely yields an extra empty line, skipped below.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r')
            continue;
        std::string_view const line = text.substr(start, i - start);
        start = i + 1;
        if (line.empty() || line.find('_') == std::string_view::npos)
            continue;
        // The first listed name that begins the line wins, so list order decides where one name
        // begins another.
        auto const mountain = std::find_if(mountains.begin(), mountains.end(),
                                           [line](std::string const& m) { return line.starts_with(m); });
        if (mountain == mountains.end())
            continue;
        // For mountain "Alpha", "Alpha_Best_Time" stores record "best time" with the whole trimmed
        // line as its id.
        EntryOf(table, *mountain).emplace_back(RecordName(line.substr(mountain->size())), std::string(Trim(line)));
    }
    return table;
}

void init_csp_data_holder(CSPDataHolder& holder) {
    std::optional<std::string> text = kestel::assets::load_text_found("leaderboards_gamecenter.txt");
    bool const strptr = text.has_value();
    KESTEL_ASSERT(strptr);
    // Works in place and must precede parsing, which looks for line breaks and underscores in the
    // plain text.
    misc::scramble::unscramble(*text);
    // Every name of the scene list may carry leaderboards, the demo mountains after the built-in ones
    // included; whether a mountain's files are present does not matter here.
    std::vector<std::string> mountains;
    for (SceneHeader const& header :
         BuildSceneList(kestel::assets::load_text("gen_generated_scenenames.txt"), [](std::string const&) {
             return false;
         }))
        mountains.push_back(header.firstname_);
    holder.table_ = CSPData::ParseLeaderboards(*text, mountains);
}

}  // namespace game
