#pragma once
// The catalogue of item sub-types: the 625 values of game::EGameItemSub, their names, the 17 base
// types they belong to, and the small classification sets the renderers, updates and the entity
// index ask about.
//
//   std::optional<game::EGameItemSub> sub = game::FindEntityTypeByName("House_Barnyard0");
//   game::GetBaseTypeOfEntityType(*sub);   // EGameItemBaseType::House
//
// Every table is a function-local constant built by its first caller (any thread; concurrent first
// calls build it once) and read-only afterwards, so every function here is safe from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/container/static_vector.hpp>

namespace game {

struct GameItem;

// Values 0..624 in the order of entity_subtype_list.inc. A value of 625 or more is outside every
// table and must not be passed to the functions below.
enum class EGameItemSub : std::uint32_t {
#define ZUV_SUBTYPE(name) name,
#include "game_src/scene/entity_subtype_list.inc"
#undef ZUV_SUBTYPE
};

inline constexpr std::uint32_t kGameItemSubCount = 625;

// Decides which renderer draws an item, which update runs for it and how the entity index keeps it.
enum class EGameItemBaseType : std::uint8_t {
    None = 0,
    Character = 1,
    Custom = 2,
    House = 3,
    Ground = 4,
    Lift = 5,
    Moving = 6,
    Net = 7,
    NPC = 8,
    Particles = 9,
    SlalomPole = 10,
    Standing = 11,
    Train = 12,
    Tree = 13,
    Various = 14,
    Water = 15,
    Weapon = 16,
};

inline constexpr std::uint32_t kBaseTypeCount = 17;
// Arrays indexed by base type hold this many slots; only 0..16 occur.
inline constexpr std::size_t kBaseTypeSlots = 40;

constexpr std::uint32_t to_index(EGameItemSub sub) {
    return static_cast<std::uint32_t>(sub);
}
constexpr std::uint8_t to_index(EGameItemBaseType base) {
    return static_cast<std::uint8_t>(base);
}

// The base type and its sub-types in ascending value order, proxies included; entries sorted by
// base type. Fixed capacity 64: exceeding it throws.
struct entity_type_table_t {
    using entry_t = std::pair<EGameItemBaseType, std::vector<EGameItemSub>>;
    boost::container::static_vector<entry_t, 64> entries_;

    // The entry of `base`, or nullptr.
    entry_t const* find(EGameItemBaseType base) const;
};

// The 625 names, index = value.
std::vector<std::string> const& GetEntityTypeNames();
// Exact, case-sensitive; the first equal name in value order wins; none for an unknown name.
std::optional<EGameItemSub> FindEntityTypeByName(std::string_view name);
// Every value in name order: 0..624.
std::vector<EGameItemSub> const& GetAllEntityTypes();
// The name with every ASCII letter lower-cased.
std::string const& GetEntityTypeLowerName(EGameItemSub sub);
// True for the 27 proxy sub-types (their names contain "Proxy").
bool IsSubTypeOfKind(EGameItemSub sub);
// The base type whose name equals the part of the sub-type's name before its first "_"; None for
// value 0 and for a prefix that names no base type.
EGameItemBaseType GetBaseTypeOfEntityType(EGameItemSub sub);
// The name of a base type ("House"), or "" outside 0..16.
std::string_view GetBaseTypeName(EGameItemBaseType base);
// Base types 1..16 with their sub-types.
entity_type_table_t const& GetEntityTypeTable();
// The sub-types of `base` without the proxies, ascending; empty for a base type the table lacks.
std::vector<EGameItemSub> GetEntityTypesOfBaseType(EGameItemBaseType base);
// True for a moving sub-type, whose bodies the entity index also keeps in its uniform grid: base
// type NPC, Moving or Particles, or Lift_Proxy_Cabin, Character_PlayerProxy or
// Train_Proxy_LocomotiveOrWagon; never Moving_SnowPebble. `base` is the sub-type's base type, which
// the caller already holds.
bool IsIndexedSubType(EGameItemBaseType base, EGameItemSub sub);

// Each item copied into the list of its sub-type's base type, input order kept; items of sub-type
// None are left out.
std::array<std::vector<GameItem>, kBaseTypeSlots> BucketGameItemsByBaseType(std::span<GameItem const> items);

}  // namespace game
