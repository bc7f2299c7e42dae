/*
 * Checks that a mesh's part list and its covering vertex range stay in step. A fixture mesh is
 * filled through MeshParts::set, FindByName and ExcludeByNames derive smaller meshes from it, and
 * each result is judged by its part names in order and by first_vertex and vertex_count. The range
 * is one span from the lowest start to the highest end, so it can include vertices that belong to
 * none of the selected parts.
 */
#include "gfx_src/mesh_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

gfx::ObjGroup part(std::string name, std::uint32_t first, std::uint32_t count) {
    gfx::ObjGroup g;
    g.name = std::move(name);
    g.first_vertex = first;
    g.vertex_count = count;
    return g;
}

// A house: walls, two windows and a snow cover, out of order in the buffer with a gap at 40..50.
gfx::SubObjVBO house() {
    gfx::SubObjVBO m;
    gfx::MeshParts::set(m, {part("walls", 10, 30), part("window_front", 0, 6), part("window_back", 50, 6),
                            part("snow", 6, 4)});
    return m;
}

std::vector<std::string> names(gfx::SubObjVBO const& m) {
    std::vector<std::string> out;
    for (gfx::ObjGroup const& g : m.parts)
        out.push_back(g.name);
    return out;
}

TEST(MeshParts, TheRangeCoversThePartsGapsIncluded) {
    gfx::SubObjVBO m;
    // The span runs from min(10, 0) = 0 to max(10 + 5, 0 + 3) = 15, so the unused vertices 3 to 9
    // count too.
    gfx::MeshParts::set(m, {part("a", 10, 5), part("b", 0, 3)});
    EXPECT_EQ(m.first_vertex, 0u);
    EXPECT_EQ(m.vertex_count, 15u);
    // With no parts there is no lowest start to take, so the range has to fall back to 0 and 0
    // instead of keeping the earlier 15.
    gfx::MeshParts::set(m, {});
    EXPECT_EQ(m.first_vertex, 0u);
    EXPECT_EQ(m.vertex_count, 0u);
}

TEST(MeshParts, SelectionsByNamePrefix) {
    struct case_t {
        char const* what;
        gfx::SubObjVBO mesh;
        std::vector<std::string> parts;
        std::uint32_t first;
        std::uint32_t count;
    };
    std::vector<std::string_view> const window_snow = {"window", "snow"};
    // Every name starts with the empty prefix, so one such entry is enough to drop all parts,
    // although "roof" matches none.
    std::vector<std::string_view> const empty_prefix = {"roof", ""};
    // The windows lie at 0..6 and 50..56, so their range is 56 long for only 12 vertices of their
    // own; parts keep the order of the list, not of the buffer.
    case_t const cases[] = {
        {"windows", gfx::MeshParts::FindByName(house(), "window"), {"window_front", "window_back"}, 0, 56},
        {"case-sensitive", gfx::MeshParts::FindByName(house(), "Window"), {}, 0, 0},
        {"prefix longer than every name", gfx::MeshParts::FindByName(house(), "window_front_left"), {}, 0, 0},
        {"an inner word is no prefix", gfx::MeshParts::FindByName(house(), "front"), {}, 0, 0},
        {"empty prefix keeps all", gfx::MeshParts::FindByName(house(), ""),
         {"walls", "window_front", "window_back", "snow"}, 0, 56},
        {"without windows and snow", gfx::MeshParts::ExcludeByNames(house(), window_snow), {"walls"}, 10, 30},
        {"an empty prefix drops all", gfx::MeshParts::ExcludeByNames(house(), empty_prefix), {}, 0, 0},
        {"no prefixes drop none", gfx::MeshParts::ExcludeByNames(house(), {}),
         {"walls", "window_front", "window_back", "snow"}, 0, 56},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(c.mesh), c.parts);
        EXPECT_EQ(c.mesh.first_vertex, c.first);
        EXPECT_EQ(c.mesh.vertex_count, c.count);
    }
}

}  // namespace
