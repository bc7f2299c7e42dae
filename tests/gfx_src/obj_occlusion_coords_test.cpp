#include "gfx_src/detail/obj_occlusion_coords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using gfx::detail::EEdgeClass;
using gfx::detail::occlusion_uv_t;
using math::Face;
using uv = math::Vec2<double>;
using v3 = math::Vec3<double>;

void expect_uv_near(occlusion_uv_t const& got, occlusion_uv_t const& want, char const* what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k].x, want[k].x, 1e-12) << what << " corner " << k;
        EXPECT_NEAR(got[k].y, want[k].y, 1e-12) << what << " corner " << k;
    }
}

// The first use: a lone triangle has open borders all round, the first pattern, each corner pulled a
// quarter of the way towards the middle.
TEST(ObjOcclusionCoords, LoneTriangleTakesTheOpenPatternPulledInward) {
    std::vector<v3> const v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<Face> const f = {{0, 1, 2}};
    math::FaceMesh const mesh = math::FaceMesh::Make(f);
    expect_uv_near(gfx::detail::crease_occlusion_coords(mesh, v, f, f[0]),
                   {{{0.5625, 1.0 / 48}, {0.9375, 1.0 / 48}, {0.75, 5.0 / 24}}}, "lone triangle");
}

// The corner codes of a triangle whose edges 0, 1 and 2 are of these classes (corner k ends edge k - 1
// and starts edge k), as the crease mode builds them.
std::array<int, 3> corner_codes(std::array<EEdgeClass, 3> const& edges) {
    auto code = [](EEdgeClass ending, EEdgeClass starting) {
        return gfx::detail::crease_corner_code({.edge_class = ending}, {.edge_class = starting}).code;
    };
    return {code(edges[2], edges[0]), code(edges[0], edges[1]), code(edges[1], edges[2])};
}

double signed_area(occlusion_uv_t const& t) {
    return 0.5 * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y));
}

bool inside(occlusion_uv_t const& t, uv p) {
    for (int k = 0; k < 3; ++k) {
        uv const a = t[k];
        uv const b = t[(k + 1) % 3];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0)
            return false;
    }
    return true;
}

// The eleven patterns are the triangles' edge classes up to rotation: every one of the 27 ways to
// classify a triangle's three edges finds a region of the bevel texture, turning the edges turns the
// region's corners with them (three edges alike keep the corners as they are), and the regions keep
// the face's winding. Apart from the flat
// triangle's, the regions tile the texture: every point of it lies in exactly one.
TEST(ObjOcclusionCoords, EveryWayToClassifyATrianglesEdgesFindsItsOwnRegionOfTheTexture) {
    constexpr std::array<EEdgeClass, 3> kClasses = {EEdgeClass::Convex, EEdgeClass::Flat, EEdgeClass::ConcaveOrOpen};
    std::vector<occlusion_uv_t> regions;
    occlusion_uv_t flat{};
    for (EEdgeClass const e0 : kClasses)
        for (EEdgeClass const e1 : kClasses)
            for (EEdgeClass const e2 : kClasses) {
                SCOPED_TRACE(testing::Message() << int(e0) << int(e1) << int(e2));
                occlusion_uv_t const t = gfx::detail::crease_table_coords(corner_codes({e0, e1, e2}));
                EXPECT_GT(signed_area(t), 1e-3);
                for (uv const& corner : t) {
                    EXPECT_GE(corner.x, 0.0);
                    EXPECT_LE(corner.x, 1.0);
                    EXPECT_GE(corner.y, 0.0);
                    EXPECT_LE(corner.y, 1.0);
                }
                occlusion_uv_t const turned = gfx::detail::crease_table_coords(corner_codes({e1, e2, e0}));
                if (e0 == e1 && e1 == e2)
                    expect_uv_near(turned, t, "edges all alike, turned once");  // the same codes
                else
                    expect_uv_near(turned, {t[1], t[2], t[0]}, "edges turned once");
                bool const known = std::any_of(regions.begin(), regions.end(), [&](occlusion_uv_t const& r) {
                    return std::abs(signed_area(r) - signed_area(t)) < 1e-12 && (r == t || r == turned ||
                                                                                 r == occlusion_uv_t{t[2], t[0], t[1]});
                });
                if (e0 == EEdgeClass::Flat && e1 == EEdgeClass::Flat && e2 == EEdgeClass::Flat)
                    flat = t;
                else if (!known)
                    regions.push_back(t);
            }
    EXPECT_EQ(regions.size() + 1, 11u);
    EXPECT_GT(signed_area(flat), 0.0);

    // Points of a grid off every region's edges.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            uv const p{(i + 0.37) / 40.0, (j + 0.61) / 40.0};
            int const holding = static_cast<int>(
                std::count_if(regions.begin(), regions.end(), [&](occlusion_uv_t const& r) { return inside(r, p); }));
            EXPECT_EQ(holding, 1) << p.x << " " << p.y;
        }
}

TEST(ObjOcclusionCoords, UnknownCodeTriplesGetZeroCoordinates) {
    for (std::array<int, 3> const codes : {std::array<int, 3>{1, 1, 2}, {0, 0, 4}, {8, 8, 8}, {1, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << codes[0] << codes[1] << codes[2]);
        expect_uv_near(gfx::detail::crease_table_coords(codes), {}, "no pattern");
    }
}

// Two triangles over the edge (0,0,0)-(1,0,0), the second's third corner at (0.5, -1, h): a valley
// for h > 0, a ridge for h < 0, flat for h = 0.
struct fold_t {
    std::vector<v3> vertices;
    std::vector<Face> faces = {{0, 1, 2}, {1, 0, 3}};
    math::FaceMesh mesh;
    explicit fold_t(double first_h, double second_h)
        : vertices{{0, 0, 0}, {1, 0, 0}, {0.5, 1, first_h}, {0.5, -1, second_h}}, mesh(math::FaceMesh::Make(faces)) {}
};

TEST(ObjOcclusionCoords, EdgesAreClassedByTheFaceAcross) {
    struct case_t {
        char const* name;
        double first_h, second_h;
        EEdgeClass edge_class;
        double value;
    };
    case_t const cases[] = {
        {"coplanar", 0.0, 0.0, EEdgeClass::Flat, 0.0},
        {"valley at a right angle", 1.0, 1.0, EEdgeClass::ConcaveOrOpen, 1.0},
        {"ridge at a right angle", -1.0, -1.0, EEdgeClass::Convex, 1.0},
        {"slight fold counts as flat", 0.2, 0.2, EEdgeClass::Flat, 0.0},
        {"shallow valley", 0.5, 0.5, EEdgeClass::ConcaveOrOpen, 0.4},
        {"shallow ridge", -0.5, -0.5, EEdgeClass::Convex, 0.4},
        {"folded right back", 3.0, 3.0, EEdgeClass::ConcaveOrOpen, 1.0},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.name);
        fold_t const fold(c.first_h, c.second_h);
        gfx::detail::crease_edge_t const e = gfx::detail::classify_crease_edge(fold.mesh, fold.vertices, fold.faces, {0, 1});
        EXPECT_EQ(e.edge_class, c.edge_class);
        EXPECT_NEAR(e.value, c.value, 1e-12);
        gfx::detail::crease_edge_t const open = gfx::detail::classify_crease_edge(fold.mesh, fold.vertices, fold.faces, {1, 2});
        EXPECT_EQ(open.edge_class, EEdgeClass::ConcaveOrOpen) << "border edge";
        EXPECT_EQ(open.value, 0.0);
    }
}

// Every face of a closed cube has two convex cube edges and one flat diagonal: corner codes 6, 4, 5 in
// some rotation, each corner moved 1 % towards the middle (values 0).
TEST(ObjOcclusionCoords, CubeFacesTakeTheConvexPattern) {
    std::vector<v3> v;
    for (int i = 0; i < 8; ++i) v.push_back({double(i >> 2 & 1), double(i >> 1 & 1), double(i & 1)});
    std::vector<Face> const faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                     {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    math::FaceMesh const mesh = math::FaceMesh::Make(faces);
    occlusion_uv_t const base = {{{0.0, 0.5}, {0.5, 0.5}, {0.5, 1.0}}};
    uv const middle = (base[0] + base[1] + base[2]) / 3.0;
    occlusion_uv_t pulled;
    for (int k = 0; k < 3; ++k) pulled[k] = base[k] + (middle - base[k]) * 0.01;
    for (Face const& f : faces) {
        occlusion_uv_t got = gfx::detail::crease_occlusion_coords(mesh, v, faces, f);
        // Rotate so that the corner holding (0, 0.5) comes first.
        while (std::abs(got[0].x - pulled[0].x) > 1e-9 || std::abs(got[0].y - pulled[0].y) > 1e-9)
            got = {got[1], got[2], got[0]};
        expect_uv_near(got, pulled, "cube face");
    }
}

TEST(ObjOcclusionCoords, PlanarCoordinatesLayTheTriangleFlat) {
    using gfx::detail::planar_occlusion_coords;
    // Horizontal, its x edge the model's longest: u runs 0 to 1 along it.
    expect_uv_near(planar_occlusion_coords({{0, 0, 2}, {4, 0, 2}, {2, 1, 2}}, 4.0), {{{0, 0}, {1, 0}, {0.5, 0.25}}}, "up");
    // Facing down: still mapped by its unrotated x and y.
    expect_uv_near(planar_occlusion_coords({{0, 0, 2}, {0, 1, 2}, {4, 0, 2}}, 8.0), {{{0, 0}, {0, 0.125}, {0.5, 0}}}, "down");
    // A wall in the x-z plane is turned flat with its lengths kept; without a longer model edge, its
    // own longest side (the hypotenuse, sqrt 5) sets the scale.
    occlusion_uv_t const wall = planar_occlusion_coords({{0, 0, 0}, {2, 0, 0}, {0, 0, 1}}, 0.0);
    EXPECT_NEAR(math::length(wall[1] - wall[0]), 2.0 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(math::length(wall[2] - wall[0]), 1.0 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(math::length(wall[2] - wall[1]), 1.0, 1e-12);
    // Degenerate: a fixed small triangle of coordinates.
    expect_uv_near(planar_occlusion_coords({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 1.0), {{{0, 0}, {0, 0.1}, {0.1, 0.1}}}, "flat");
}

}  // namespace
