#pragma once
// The flat colours houses are painted with: fifteen named combinations of five colours (three built
// in, twelve from the configuration keys "render.house.colors.<name>.<wall|border|roof|base|wood>",
// each red, green, blue and an intensity on a 0..255 scale), their lookup by name, and the rule that
// picks one house's combination.
//
//   std::vector<HouseColorCombination> const list = MakeHouseColorCombinations();
//   HouseColorCombination const& c = ChooseHouseColors(list, sub, "waldtal", hash);
//
// The list is made once, when the house renderer loads; later configuration changes do not reach it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/vec.h"

namespace game {

struct HouseColorCombination {
    std::string name;
    math::Vec3<float> wall;
    math::Vec3<float> border;  // also the shutters ("lucka" parts)
    math::Vec3<float> roof;    // kept; no drawing path paints it
    math::Vec3<float> base;
    math::Vec3<float> wood;
};

namespace HouseRendererUtil {

// The fifteen floats of a configured combination, in the record's order (wall, border, roof, base,
// wood; red, green, blue within each), each channel x intensity / 255. A missing key gives black.
std::array<float, 15> LoadHouseColors(std::string_view name);

// The first combination of that name (case-sensitive); an unknown name logs an error and gives the
// first combination of the list, which must not be empty.
HouseColorCombination const& FindColorCombination(std::vector<HouseColorCombination> const& list,
                                                  std::string_view name);

}  // namespace HouseRendererUtil

// The fifteen combinations in their fixed order: "brown_white", "brown_red", "white_black", then the
// configured "blue" and the eleven mountains' own.
std::vector<HouseColorCombination> MakeHouseColorCombinations();

// Whether the scene's first name is one of the eleven mountains with their own house colours.
bool IsHouseColourMountain(std::string_view scene_name);

// A house's combination: chapels and small cabins are always "white_black"; on a mountain of the
// list every other house takes the mountain's combination; elsewhere the combination at index
// hash mod 15, so a house keeps its colours from load to load.
HouseColorCombination const& ChooseHouseColors(std::vector<HouseColorCombination> const& list,
                                               EGameItemSub sub, std::string_view scene_name,
                                               std::uint64_t hash);

}  // namespace game
