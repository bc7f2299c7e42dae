/*
 * Finds glyphs and kerning pairs in a font by binary search, and checks at compile time that the
 * load order follows from the name list. Both searches need lists sorted ascending by key, as the
 * table parser leaves them.
 */
#include "gfx_src/font.h"

#include <algorithm>

namespace gfx {
namespace {

// Traced: "lobster" swaps with "oxygenmono", then "contrailone" with "staatliches". The standard
// leaves the order inside each half to the library.
constexpr bool load_order_is_partition_of_names() {
    std::array<std::string_view, 6> names = kFontNames;
    std::partition(names.begin(), names.end(),
                   [](std::string_view n) { return n == "oxygenmono" || n == "staatliches"; });
    return names == kFontLoadOrder;
}
static_assert(load_order_is_partition_of_names());

}  // namespace

font_glyph_t const* FindGlyph(Font const& font, std::uint32_t id) {
    auto const it = std::lower_bound(font.glyphs.begin(), font.glyphs.end(), id,
                                     [](font_glyph_t const& g, std::uint32_t v) { return g.id < v; });
    return it != font.glyphs.end() && it->id == id ? &*it : nullptr;
}

font_kerning_t const* FindKerning(Font const& font, std::uint32_t first, std::uint32_t second) {
    auto const it = std::lower_bound(font.kernings.begin(), font.kernings.end(), std::pair{first, second},
                                     [](font_kerning_t const& k, std::pair<std::uint32_t, std::uint32_t> v) {
                                         // Pairs compare by first, then second: (65, 86) sorts
                                         // before (66, 10).
                                         return std::pair{k.first, k.second} < v;
                                     });
    return it != font.kernings.end() && it->first == first && it->second == second ? &*it : nullptr;
}

}  // namespace gfx
