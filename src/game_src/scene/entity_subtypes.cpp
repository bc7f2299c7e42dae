/*
 * Derives the facts about item subtypes from their names: the part before the first underscore
 * gives the base type, and "Proxy" anywhere in the name marks a proxy. The name list is the root;
 * the other tables are built from it on first use and then stay unchanged for the rest of the run.
 * GetBaseTypeOfEntityType reads the byte table, GetEntityTypeTable groups the subtypes by its
 * answers, and the remaining queries build on these. A renamed subtype can therefore change its
 * group or its proxy status.
 */
#include "game_src/scene/entity_subtypes.h"

#include <algorithm>

#include "game_src/scene/game_item.h"
#include "util_src/exception.h"

namespace game {
namespace {

// Each entry of the included list becomes a string. Positions are cast straight to EGameItemSub
// elsewhere, so the list order has to match the enum values; the assertion below checks only the
// number of entries.
constexpr char const* kSubTypeNames[] = {
#define ZUV_SUBTYPE(name) #name,
#include "game_src/scene/entity_subtype_list.inc"
#undef ZUV_SUBTYPE
};
static_assert(std::size(kSubTypeNames) == kGameItemSubCount);

// The position of a name is cast to EGameItemBaseType, so the order here must follow that enum.
constexpr std::string_view kBaseTypeNames[kBaseTypeCount] = {
    "None",      "Character",  "Custom",   "House", "Ground", "Lift",    "Moving", "Net",    "NPC",
    "Particles", "SlalomPole", "Standing", "Train", "Tree",   "Various", "Water",  "Weapon",
};

// "Moving_SnowPebble" gives "Moving"; a name without an underscore is its own prefix. The result
// points into the caller's string and must not outlive it.
std::string_view prefix_of(std::string_view name) {
    std::size_t const cut = name.find('_');
    return cut == std::string_view::npos ? name : name.substr(0, cut);
}

// Holds one byte per subtype value, the index of its base type: "Lift_Proxy_Cabin" has the prefix
// "Lift" and gets 5. A prefix that matches no base type leaves the byte at 0, which is None.
std::vector<std::uint8_t> const& base_type_bytes() {
    static std::vector<std::uint8_t> const table = [] {
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> const& names = GetEntityTypeNames();
        for (EGameItemSub sub : GetAllEntityTypes()) {
            std::uint32_t const v = to_index(sub);
            if (bytes.size() <= v)
                bytes.resize(v + 1, 0);
            if (v == 0)
                continue;
            std::string_view const prefix = prefix_of(names[v]);
            for (std::uint8_t b = 0; b < kBaseTypeCount; ++b) {
                if (kBaseTypeNames[b] == prefix) {
                    bytes[v] = b;
                    break;
                }
            }
        }
        return bytes;
    }();
    return table;
}

// Sorted ascending; fixed capacity 100 (27 used).
boost::container::static_vector<EGameItemSub, 100> const& proxy_set() {
    static boost::container::static_vector<EGameItemSub, 100> const set = [] {
        std::vector<EGameItemSub> found;
        std::vector<std::string> const& names = GetEntityTypeNames();
        for (std::uint32_t v = 0; v < names.size(); ++v) {
            // The match is case-sensitive and may lie anywhere, so both Lift_Proxy_Cabin and
            // Character_PlayerProxy qualify.
            if (names[v].find("Proxy") != std::string::npos)
                found.push_back(static_cast<EGameItemSub>(v));
        }
        std::sort(found.begin(), found.end());
        return boost::container::static_vector<EGameItemSub, 100>(found.begin(), found.end());
    }();
    return set;
}

}  // namespace

// The binary search relies on entries_ being sorted by base type. The pointer leads into entries_
// and holds only while that is not changed; a base type without an entry gives null.
entity_type_table_t::entry_t const* entity_type_table_t::find(EGameItemBaseType base) const {
    auto const it = std::lower_bound(entries_.begin(), entries_.end(), base,
                                     [](entry_t const& e, EGameItemBaseType b) { return e.first < b; });
    return it != entries_.end() && it->first == base ? &*it : nullptr;
}

std::vector<std::string> const& GetEntityTypeNames() {
    static std::vector<std::string> const names(std::begin(kSubTypeNames), std::end(kSubTypeNames));
    return names;
}

// A linear search for the exact, case-sensitive name; with duplicate names the lowest value wins.
std::optional<EGameItemSub> FindEntityTypeByName(std::string_view name) {
    std::vector<std::string> const& names = GetEntityTypeNames();
    for (std::uint32_t v = 0; v < names.size(); ++v) {
        if (names[v] == name)
            return static_cast<EGameItemSub>(v);
    }
    return std::nullopt;
}

std::vector<EGameItemSub> const& GetAllEntityTypes() {
    static std::vector<EGameItemSub> const all = [] {
        std::vector<EGameItemSub> out;
        for (std::string const& name : GetEntityTypeNames())
            out.push_back(*FindEntityTypeByName(name));
        return out;
    }();
    return all;
}

std::string const& GetEntityTypeLowerName(EGameItemSub sub) {
    static std::vector<std::string> const lower = [] {
        std::vector<std::string> out = GetEntityTypeNames();
        for (std::string& name : out) {
            for (char& c : name) {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }();
    // at() throws for a value beyond the name list instead of reading past the table.
    return lower.at(to_index(sub));
}

// True exactly for the subtypes with "Proxy" in their name; the search needs the sorted order that
// proxy_set sets up.
bool IsSubTypeOfKind(EGameItemSub sub) {
    auto const& set = proxy_set();
    return std::binary_search(set.begin(), set.end(), sub);
}

EGameItemBaseType GetBaseTypeOfEntityType(EGameItemSub sub) {
    if (sub == EGameItemSub::None)
        return EGameItemBaseType::None;
    return static_cast<EGameItemBaseType>(base_type_bytes().at(to_index(sub)));
}

std::string_view GetBaseTypeName(EGameItemBaseType base) {
    // A value outside the table gives an empty name instead of an out-of-range read.
    return to_index(base) < kBaseTypeCount ? kBaseTypeNames[to_index(base)] : std::string_view();
}

entity_type_table_t const& GetEntityTypeTable() {
    static entity_type_table_t const table = [] {
        entity_type_table_t t;
        for (EGameItemSub sub : GetAllEntityTypes()) {
            if (sub == EGameItemSub::None)
                continue;
            EGameItemBaseType const base = GetBaseTypeOfEntityType(sub);
            // lower_bound finds either the entry of this base type or the place where it belongs,
            // so the entries stay sorted while they are built. The iterator is renewed from
            // insert, which may invalidate the old one.
            auto it = std::lower_bound(
                t.entries_.begin(), t.entries_.end(), base,
                [](entity_type_table_t::entry_t const& e, EGameItemBaseType b) { return e.first < b; });
            if (it == t.entries_.end() || it->first != base)
                it = t.entries_.insert(it, {base, {}});
            it->second.push_back(sub);
        }
        // Subtypes whose prefix matched no base type were gathered under None. None sorts first,
        // so looking at the front entry is enough to remove them.
        if (!t.entries_.empty() && t.entries_.front().first == EGameItemBaseType::None)
            t.entries_.erase(t.entries_.begin());
        return t;
    }();
    return table;
}

// Returns a fresh list in name-list order with the proxies left out. A base type without an entry
// gives an empty list.
std::vector<EGameItemSub> GetEntityTypesOfBaseType(EGameItemBaseType base) {
    std::vector<EGameItemSub> out;
    if (entity_type_table_t::entry_t const* entry = GetEntityTypeTable().find(base)) {
        for (EGameItemSub sub : entry->second) {
            if (!IsSubTypeOfKind(sub))
                out.push_back(sub);
        }
    }
    return out;
}

bool IsIndexedSubType(EGameItemBaseType base, EGameItemSub sub) {
    // Tested first, because this subtype would otherwise count as indexed through its Moving base
    // type.
    if (sub == EGameItemSub::Moving_SnowPebble)
        return false;
    return base == EGameItemBaseType::NPC || base == EGameItemBaseType::Moving ||
           base == EGameItemBaseType::Particles || sub == EGameItemSub::Lift_Proxy_Cabin ||
           sub == EGameItemSub::Character_PlayerProxy || sub == EGameItemSub::Train_Proxy_LocomotiveOrWagon;
}

// Copies the items and keeps their input order within each bucket. Items of subtype None are left
// out, while those with an unrecognised prefix land in the bucket of base type None.
std::array<std::vector<GameItem>, kBaseTypeSlots> BucketGameItemsByBaseType(std::span<GameItem const> items) {
    std::array<std::vector<GameItem>, kBaseTypeSlots> buckets;
    for (GameItem const& item : items) {
        if (item.subtype_ != EGameItemSub::None)
            buckets[to_index(GetBaseTypeOfEntityType(item.subtype_))].push_back(item);
    }
    return buckets;
}

}  // namespace game
