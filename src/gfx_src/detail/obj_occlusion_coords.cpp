/*
 * Gives a triangle its three texture coordinates, either from the folds along its edges or from
 * its flattened shape. On the crease path crease_occlusion_coords classes the three directed
 * edges, joins each two that meet into a corner code, looks the three codes up and pulls the
 * result inward. The planar path needs only the corners and a length, and ignores the neighbours.
 * The integer values of EEdgeClass index the corner code table, so the two must change together.
 */
#include "gfx_src/detail/obj_occlusion_coords.h"

#include <algorithm>
#include <cmath>

namespace gfx::detail {
namespace {

using math::Vec2;
using math::Vec3;

// Corner codes of a pattern and the coordinate that goes with each code position.
struct crease_pattern_t {
    std::array<int, 3> codes;
    occlusion_uv_t coords;
};

// Eleven corner patterns over the bevel texture: the open triangle (0), flat surroundings (1), convex
// creases all round (2), and mixtures of border, flat and crease corners.
constexpr std::array<crease_pattern_t, 11> crease_patterns = {{
    {{0, 0, 0}, {{{0.5, 0.0}, {1.0, 0.0}, {0.75, 0.25}}}},
    {{1, 1, 1}, {{{0.166, 0.166}, {0.332, 0.332}, {0.166, 0.332}}}},
    {{4, 4, 4}, {{{1.0, 0.0}, {1.0, 0.5}, {0.75, 0.25}}}},
    {{3, 2, 1}, {{{0.0, 0.0}, {0.5, 0.0}, {0.5, 0.5}}}},
    {{2, 3, 0}, {{{0.0, 0.0}, {0.5, 0.5}, {0.0, 0.5}}}},
    {{5, 1, 6}, {{{0.0, 0.5}, {0.5, 1.0}, {0.0, 1.0}}}},
    {{6, 4, 5}, {{{0.0, 0.5}, {0.5, 0.5}, {0.5, 1.0}}}},
    {{8, 7, 4}, {{{0.5, 0.5}, {1.0, 1.0}, {0.5, 1.0}}}},
    {{8, 0, 7}, {{{0.5, 0.5}, {1.0, 0.5}, {1.0, 1.0}}}},
    {{8, 2, 6}, {{{0.5, 0.0}, {0.75, 0.25}, {0.5, 0.5}}}},
    {{3, 7, 5}, {{{0.75, 0.25}, {1.0, 0.5}, {0.5, 0.5}}}},
}};

// An index past the vertices throws std::out_of_range here.
math::Triangle3<double> corners_of(math::Face f, std::vector<Vec3<double>> const& vertices) {
    return {vertices.at(f.a), vertices.at(f.b), vertices.at(f.c)};
}

Vec3<double> centroid(math::Triangle3<double> const& t) { return (t.p0 + t.p1 + t.p2) / 3.0; }

}  // namespace

// The neighbour is found through the reversed edge, since two faces wound alike run along their
// shared edge in opposite directions. A border has no fold to measure and gets value 0; a face
// that is not found or is degenerate has no usable normal, so the edge counts as flat.
crease_edge_t classify_crease_edge(math::FaceMesh const& mesh, std::vector<Vec3<double>> const& vertices,
                                   std::vector<math::Face> const& faces, math::FaceEdge edge) {
    math::FaceEdge const back = math::reversed(edge);
    if (mesh.edge_is_open(back))
        return {EEdgeClass::ConcaveOrOpen, 0.0};
    std::optional<math::Face> const f1 = mesh.edge_face(faces, edge);
    std::optional<math::Face> const f2 = mesh.edge_face(faces, back);
    if (!f1 || !f2)
        return {EEdgeClass::Flat, 0.0};
    math::Triangle3<double> const t1 = corners_of(*f1, vertices);
    math::Triangle3<double> const t2 = corners_of(*f2, vertices);
    if (!math::triangle_is_valid_d(t1) || !math::triangle_is_valid_d(t2))
        return {EEdgeClass::Flat, 0.0};

    Vec3<double> const c1 = centroid(t1), c2 = centroid(t2);
    Vec3<double> const n1 = math::triangle_normal_d(t1), n2 = math::triangle_normal_d(t2);
    double const d2 = math::length_sq(c1 - c2);
    // The step is a tenth of the distance between the centroids, which makes the test independent
    // of the model's scale: centroids 2 apart move by 0.2.
    double const s = std::sqrt(d2 / 100.0);
    // Stepping both centroids a little along their normals brings them closer when the faces turn
    // towards each other.
    bool const concave = math::length_sq((c1 + n1 * s) - (c2 + n2 * s)) < d2;
    double const cosine = math::dot(n1, n2);
    // Normals 60 degrees apart have cosine 0.5 and give 0.5; from 90 degrees on the value stays 1.
    // The min keeps a cosine rounded above 1 from making it negative.
    double const value = cosine < 0.0 ? 1.0 : 1.0 - std::min(cosine, 1.0);
    // The limit corresponds to a cosine of 0.9, about 26 degrees. A fold of 20 degrees gives 0.06
    // and counts as flat.
    if (value < 0.1)
        return {EEdgeClass::Flat, 0.0};
    return {concave ? EEdgeClass::ConcaveOrOpen : EEdgeClass::Convex, value};
}

corner_code_t crease_corner_code(crease_edge_t const& ending, crease_edge_t const& starting) {
    int const e = static_cast<int>(ending.edge_class);
    int const s = static_cast<int>(starting.edge_class);
    double const mean = 1.0 - (ending.value + starting.value) / 2.0;
    // Indexed by (ending class, starting class): convex 0, flat 1, concave or open 2.
    constexpr int codes[3][3] = {{4, 5, 8}, {6, 1, 3}, {7, 2, 0}};
    // The order of the two edges matters: convex then flat is code 5, flat then convex is code 6.
    int const code = codes[e][s];
    if (e == 1 && s == 1)
        return {code, 0.0};
    // With one flat edge only the other one counts, so a flat edge does not dilute the fold: an
    // ending value of 0.3 gives 0.7.
    if (s == 1)
        return {code, 1.0 - ending.value};
    if (e == 1)
        return {code, 1.0 - starting.value};
    return {code, mean};
}

occlusion_uv_t crease_table_coords(std::array<int, 3> const& codes) {
    for (crease_pattern_t const& p : crease_patterns) {
        // The three rotations are tried, but no mirrored order, and the coordinates turn with the
        // codes. Codes (2, 1, 3) match the pattern (3, 2, 1) one step on, so corner 0 gets that
        // pattern's second coordinate, (0.5, 0.0).
        auto const [t1, t2, t3] = p.codes;
        auto const& c = p.coords;
        if (codes == std::array<int, 3>{t1, t2, t3})
            return {c[0], c[1], c[2]};
        if (codes == std::array<int, 3>{t2, t3, t1})
            return {c[1], c[2], c[0]};
        if (codes == std::array<int, 3>{t3, t1, t2})
            return {c[2], c[0], c[1]};
    }
    return {};
}

occlusion_uv_t crease_occlusion_coords(math::FaceMesh const& mesh, std::vector<Vec3<double>> const& vertices,
                                       std::vector<math::Face> const& faces, math::Face face) {
    // Edge k runs from corner k to the next one; the pairing into corners below relies on this
    // order.
    std::array<crease_edge_t, 3> const edges = {
        classify_crease_edge(mesh, vertices, faces, {face.a, face.b}),
        classify_crease_edge(mesh, vertices, faces, {face.b, face.c}),
        classify_crease_edge(mesh, vertices, faces, {face.c, face.a}),
    };
    // Corner k ends edge k - 1 (mod 3) and starts edge k.
    std::array<corner_code_t, 3> const corners = {
        crease_corner_code(edges[2], edges[0]),
        crease_corner_code(edges[0], edges[1]),
        crease_corner_code(edges[1], edges[2]),
    };
    occlusion_uv_t uv = crease_table_coords({corners[0].code, corners[1].code, corners[2].code});
    // The middle must be fixed before the loop, which overwrites uv. For codes (1, 1, 1) it is
    // about (0.221, 0.277), and corner 0 moves one hundredth of the way, from (0.166, 0.166) to
    // about (0.1666, 0.1671).
    Vec2<double> const middle = (uv[0] + uv[1] + uv[2]) / 3.0;
    for (int k = 0; k < 3; ++k)
        uv[k] = uv[k] + (middle - uv[k]) * (corners[k].value * 0.24 + 0.01);
    return uv;
}

occlusion_uv_t planar_occlusion_coords(math::Triangle3<double> const& corners, double longest_edge) {
    if (!math::triangle_is_valid_d(corners))
        return {{{0.0, 0.0}, {0.0, 0.1}, {0.1, 0.1}}};

    // Rodrigues' rotation of the unit normal n onto +z: R p = c p + w x p + w (w . p) / (1 + c), with
    // w = n x z and c = n . z; identity when n is (anti)parallel to z.
    Vec3<double> const n = math::triangle_normal_d(corners);
    Vec3<double> const up{0.0, 0.0, 1.0};
    Vec3<double> const w = math::cross(n, up);
    double const c = math::dot(n, up);
    // Besides skipping a needless turn, this guards the division in flat: a normal along -z has c
    // = -1, which makes 1 + c zero.
    bool const rotate = math::length_sq(w) > math::zero_length_sq_d;
    auto const flat = [&](Vec3<double> const& p) {
        Vec3<double> const r = rotate ? p * c + math::cross(w, p) + w * (math::dot(w, p) / (1.0 + c)) : p;
        return Vec2<double>{r.x, r.y};
    };
    std::array<Vec2<double>, 3> const xy = {flat(corners.p0), flat(corners.p1), flat(corners.p2)};

    // Raising the scale to the triangle's own longest side keeps the quotients within 1 even if
    // longest_edge is too small, so the clamp has only rounding to remove. With scale 10, a corner
    // 4 to the right of the leftmost one gets 0.4.
    double scale = longest_edge;
    for (int k = 0; k < 3; ++k)
        scale = std::max(scale, math::length(xy[k] - xy[(k + 1) % 3]));
    double const min_x = std::min({xy[0].x, xy[1].x, xy[2].x});
    double const min_y = std::min({xy[0].y, xy[1].y, xy[2].y});
    occlusion_uv_t uv;
    for (int k = 0; k < 3; ++k)
        uv[k] = {std::clamp((xy[k].x - min_x) / scale, 0.0, 1.0), std::clamp((xy[k].y - min_y) / scale, 0.0, 1.0)};
    return uv;
}

}  // namespace gfx::detail
