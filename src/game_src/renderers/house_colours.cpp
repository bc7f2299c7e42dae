/*
 * Builds the list of house palettes and picks one of them for a house. Three palettes are written
 * out here and the others are read from live configuration by name, so a scene's name doubles as
 * the key of its palette. Choosing returns a reference into the caller's list, which must
 * therefore stay alive and unchanged while the result is in use.
 */
#include "game_src/renderers/house_colours.h"

#include <algorithm>

#include "misc_src/live_file.h"
#include "util_src/log.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;

// Each name here must also stand in kConfigured. Otherwise the lookup for that scene logs an error
// and paints its houses "brown_white", the first entry.
constexpr std::array<std::string_view, 11> kMountains = {
    "hirschalm",    "waldtal",   "elnakka",        "dalarna",        "rotkamm",     "saint_luvette",
    "passo_grolla", "ben_ailig", "mount_fairview", "pinecone_peaks", "agpat_island"};

// The configured combinations, in the list's order (after the three built-in ones).
constexpr std::array<std::string_view, 12> kConfigured = {
    "blue",    "hirschalm",    "waldtal",   "elnakka",        "dalarna",        "saint_luvette",
    "rotkamm", "passo_grolla", "ben_ailig", "mount_fairview", "pinecone_peaks", "agpat_island"};

// Takes floats because some built-in channels lie between whole steps, such as 22.5.
constexpr V3 c255(float r, float g, float b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

}  // namespace

namespace HouseRendererUtil {

std::array<float, 15> LoadHouseColors(std::string_view name) {
    std::array<float, 15> out{};
    std::size_t i = 0;
    for (std::string_view const word : {"wall", "border", "roof", "base", "wood"}) {
        std::string key = "render.house.colors.";
        key.append(name).append(".").append(word);
        math::Vec4<float> const v = misc::live_file::get_vec4(key, {});
        // The fourth component scales all three channels: 102 with a fourth component of 0.5 gives
        // 0.2. Nothing is clamped, so a large intensity can push a channel above 1.
        for (float const channel : {v.x, v.y, v.z})
            out[i++] = channel * v.w / 255.0f;
    }
    return out;
}

HouseColorCombination const& FindColorCombination(std::vector<HouseColorCombination> const& list,
                                                  std::string_view name) {
    auto const found =
        std::find_if(list.begin(), list.end(), [name](auto const& c) { return c.name == name; });
    if (found != list.end())
        return *found;
    LOG_E << "Could not find color combination" << name;
    return list.front();
}

}  // namespace HouseRendererUtil

// The order matters beyond lookup, because ChooseHouseColors indexes the list by hash: with
// fifteen entries, hash 32 picks index 2, "white_black". Adding, removing or moving an entry
// recolours houses outside the listed mountains.
std::vector<HouseColorCombination> MakeHouseColorCombinations() {
    V3 const base = c255(80, 41, 22.5f), wood = c255(160, 82, 45);
    std::vector<HouseColorCombination> list = {
        {"brown_white", c255(51, 25, 1), c255(232, 219, 213), c255(87.5f, 45, 21.5f), base, wood},
        {"brown_red", c255(175, 90, 43), c255(219, 32, 0), c255(87.5f, 45, 21.5f), base, wood},
        {"white_black", c255(232, 219, 213), c255(80, 24, 0), c255(107, 47.5f, 37), base, wood},
    };
    for (std::string_view const name : kConfigured) {
        std::array<float, 15> const f = HouseRendererUtil::LoadHouseColors(name);
        list.push_back({std::string(name),
                        {f[0], f[1], f[2]},
                        {f[3], f[4], f[5]},
                        {f[6], f[7], f[8]},
                        {f[9], f[10], f[11]},
                        {f[12], f[13], f[14]}});
    }
    return list;
}

bool IsHouseColourMountain(std::string_view scene_name) {
    return std::find(kMountains.begin(), kMountains.end(), scene_name) != kMountains.end();
}

HouseColorCombination const& ChooseHouseColors(std::vector<HouseColorCombination> const& list,
                                               EGameItemSub sub, std::string_view scene_name,
                                               std::uint64_t hash) {
    // This test comes before the mountain test, so these two sub-types keep their palette on the
    // listed mountains too.
    if (sub == EGameItemSub::House_Church0 || sub == EGameItemSub::House_Lappkata0)
        return HouseRendererUtil::FindColorCombination(list, "white_black");
    if (IsHouseColourMountain(scene_name))
        return HouseRendererUtil::FindColorCombination(list, scene_name);
    return list[hash % list.size()];
}

}  // namespace game
