/*
 * Maps a mountain identifier to a country and a flag through one constant table. The public
 * lookups share a single row search, so an unlisted mountain gets a fallback row instead of an
 * error.
 */
#include "game_src/gamemenu/minimap_countries.h"

#include <array>

#include "game_src/general_handlers/game_texts.h"

namespace game {
namespace {

struct country_row_t {
    std::string_view mountain;
    std::string_view country;
    std::string_view flag;
};

// The built-in mountains, then the demo mountains the project ships.
constexpr std::array<country_row_t, 13> kCountries = {{
    {"rotkamm", "Switzerland", "flag_sui"},
    {"elnakka", "Finland", "flag_fin"},
    {"waldtal", "Germany", "flag_de"},
    {"dalarna", "Sweden", "flag_sv"},
    {"hirschalm", "Austria", "flag_aus"},
    {"ben_ailig", "Scotland", "flag_scotland"},
    {"passo_grolla", "Italy", "flag_it"},
    {"agpat_island", "Greenland", "flag_greenland"},
    {"saint_luvette", "France", "flag_fr"},
    {"pinecone_peaks", "USA", "flag_usa"},
    {"mount_fairview", "Canada", "flag_ca"},
    {"firnhorn", "Switzerland", "flag_sui"},
    {"kaltsee", "Germany", "flag_de"},
}};

constexpr country_row_t kUnknown = {"", "Unknown Country", "flag_brenholt"};

// A linear scan where the first match wins, so a second row for the same mountain would never be
// reached. The result refers to static constants and stays valid after the call.
country_row_t const& Row(std::string_view identifier) {
    for (country_row_t const& row : kCountries)
        if (row.mountain == identifier)
            return row;
    return kUnknown;
}

}  // namespace

std::string_view GetCountryKey(std::string_view identifier) {
    return Row(identifier).country;
}

// The table's country text doubles as the dictionary key: "kaltsee" gives "Germany", which is then
// translated, so respelling a country there changes the key looked up.
std::u32string GetCountryDisplayName(std::string_view identifier) {
    return ns_game_texts::Translate(GetCountryKey(identifier));
}

std::string_view GetMountainFlagName(std::string_view identifier) {
    return Row(identifier).flag;
}

}  // namespace game
