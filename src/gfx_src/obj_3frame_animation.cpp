/*
 * Turns a model text with three key frames into one ObjVBO whose vertices carry the position and
 * normal of all three. Frame 0 leads: its vertex count decides how many are kept, and its welding
 * decides the triangle strip, which is then read at the same corners from the other frames. Frames
 * are matched by index alone, so vertex i must be the same point of the model in each. Normals and
 * streams are made first, then the strip, and the holders are built last.
 */
#include "gfx_src/obj_3frame_animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "gfx_src/basic_mesh.h"
#include "gfx_src/obj_parser.h"
#include "gl_src/gl_headers.h"
#include "kestel_src/assets.h"
#include "math_src/triangle3.h"
#include "math_src/triangle_strip_generator.h"
#include "math_src/vertex_pack.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace gfx {
namespace {

using math::Vec3;

// Vertices of one frame closer than 0.01 share their smoothing.
constexpr double same_place_sq = 1e-4;
// How far each vertex normal leans towards its flat normal: the single-precision 0.95.
constexpr double flat_weight = static_cast<double>(0.95f);

std::vector<Vec3<float>> to_float(std::vector<Vec3<double>> const& points, std::size_t count) {
    std::vector<Vec3<float>> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back({static_cast<float>(points[i].x), static_cast<float>(points[i].y), static_cast<float>(points[i].z)});
    return out;
}

std::vector<packed_normal_t> packed_normals(std::vector<Vec3<double>> const& normals, std::size_t count) {
    std::vector<packed_normal_t> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t const bits = math::pack_snorm16x3(normals[i]);
        // The three components lie in 16-bit lanes, the first one lowest. The cast brings back the
        // sign, so a lane of 0xFFFF becomes -1.
        out.push_back({static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>((bits >> 16) & 0xFFFF),
                       static_cast<std::int16_t>((bits >> 32) & 0xFFFF)});
    }
    return out;
}

std::vector<Vec3<float>> positions_at_corners(std::vector<Vec3<double>> const& positions,
                                              std::vector<std::size_t> const& corners) {
    std::vector<Vec3<double>> picked;
    picked.reserve(corners.size());
    for (std::size_t const i : corners)
        picked.push_back(positions.at(i));
    return to_float(picked, picked.size());
}

// Soup corners that frame 0 welds into a strip vertex but `frame` puts elsewhere than that vertex's
// first corner.
std::size_t split_corner_count(std::vector<Vec3<double>> const& frame, strip_corners_t const& topology) {
    std::vector<bool> in_strip(topology.welded_to.size(), false);
    for (std::size_t const i : topology.corners)
        in_strip[i] = true;
    std::size_t split = 0;
    for (std::size_t i = 0; i < topology.welded_to.size(); ++i) {
        std::size_t const first = topology.welded_to[i];
        // Soup corners welded together share one strip vertex, which cannot follow them all when a
        // later frame pulls them apart, even slightly: the comparison is exact. Corners whose
        // vertex the strip does not use are left out.
        if (in_strip[first] && frame[i] != frame[first])
            ++split;
    }
    return split;
}

// The key frames by name prefix; the last group of each prefix in name order wins.
struct key_frames_t {
    ObjParsedGroup const* frame0 = nullptr;
    ObjParsedGroup const* frame1 = nullptr;
    ObjParsedGroup const* frame2 = nullptr;
};

key_frames_t find_key_frames(obj_groups_t const& groups, std::string_view name) {
    key_frames_t k;
    for (auto const& [group_name, group] : groups) {
        // The word may stand anywhere in the name: "frame0_ignore" is skipped too.
        if (group_name.find("ignore") != std::string::npos)
            continue;
        if (group_name.starts_with("frame0"))
            k.frame0 = &group;
        else if (group_name.starts_with("frame1"))
            k.frame1 = &group;
        else if (group_name.starts_with("frame2"))
            k.frame2 = &group;
    }
    ObjParsedGroup const* const frame0 = k.frame0;
    ObjParsedGroup const* const frame1 = k.frame1;
    ObjParsedGroup const* const frame2 = k.frame2;
    KESTEL_ASSERT_MSG(frame0 != nullptr, name);
    KESTEL_ASSERT_MSG(frame1 != nullptr, name);
    KESTEL_ASSERT_MSG(frame2 != nullptr, name);
    // Frame 0 sets the vertex count. Later frames may be longer, but a shorter one would be read
    // past its end when it is converted.
    std::size_t const n = frame0->positions.size();
    KESTEL_ASSERT_MSG(frame1->positions.size() >= n && frame2->positions.size() >= n,
                      "later frame shorter than frame0 in" << name << "frame0:" << n << "frame1:"
                                                           << frame1->positions.size() << "frame2:"
                                                           << frame2->positions.size());
    return k;
}

}  // namespace

std::vector<Vec3<double>> ComputeFrameNormals(std::vector<Vec3<double>> const& positions) {
    // With 8 positions n is 6, and vertices 6 and 7 keep a zero flat normal, as do those of a
    // triangle that triangle_is_valid_d refuses.
    std::size_t const n = positions.size() - positions.size() % 3;
    std::vector<Vec3<double>> flat(positions.size());
    for (std::size_t i = 0; i < n; i += 3) {
        math::Triangle3<double> const t{positions[i], positions[i + 1], positions[i + 2]};
        if (math::triangle_is_valid_d(t))
            flat[i] = flat[i + 1] = flat[i + 2] = math::triangle_normal_d(t);
    }
    // Neighbours are looked for among the vertices of a slab along x, sorted by x, rather than among
    // all vertices (quadratic: the characters took seconds to load). The slab is a little wider than
    // the smoothing distance so rounding cannot hide a neighbour; the distance test itself and the
    // order of the sum (by vertex index) are those of the plain double loop. A vertex with a
    // coordinate that is not finite is near no vertex, itself included.
    std::vector<std::size_t> by_x;
    by_x.reserve(positions.size());
    // NaN must also stay out because std::sort needs a consistent order.
    for (std::size_t w = 0; w < positions.size(); ++w)
        if (std::isfinite(positions[w].x) && std::isfinite(positions[w].y) && std::isfinite(positions[w].z))
            by_x.push_back(w);
    std::sort(by_x.begin(), by_x.end(),
              [&positions](std::size_t a, std::size_t b) { return positions[a].x < positions[b].x; });
    double const slab = std::sqrt(same_place_sq) * 1.01;

    std::vector<Vec3<double>> normals(positions.size());
    std::vector<std::size_t> near;
    for (std::size_t v = 0; v < positions.size(); ++v) {
        near.clear();
        Vec3<double> const p = positions[v];
        auto w = std::lower_bound(by_x.begin(), by_x.end(), p.x - slab,
                                  [&positions](std::size_t i, double x) { return positions[i].x < x; });
        for (; w != by_x.end() && positions[*w].x <= p.x + slab; ++w)
            if (math::length_sq(positions[*w] - p) <= same_place_sq)
                near.push_back(*w);
        // Rounding makes a sum depend on its order, and vertices with equal x leave the first sort
        // in no fixed order; sorting by index makes the result repeatable.
        std::sort(near.begin(), near.end());
        Vec3<double> sum;
        for (std::size_t const i : near)
            sum += flat[i];
        // Opposite flat normals may cancel out, and a vertex with no neighbours has a zero sum.
        // The smooth normal is then zero, which avoids the division, and the vertex gets 0.95 of
        // its flat normal.
        double const len_sq = math::length_sq(sum);
        Vec3<double> const smooth =
            len_sq <= math::zero_length_sq_d ? Vec3<double>{} : sum / std::sqrt(len_sq);
        // For flat (0, 0, 1) meeting a face of (1, 0, 0), smooth is (0.707, 0, 0.707) and the
        // result about (0.035, 0, 0.985). It is not brought back to length 1.
        normals[v] = smooth + (flat[v] - smooth) * flat_weight;
    }
    return normals;
}

// Builds the strip on welded vertices, then names each by the first soup corner that has its
// coordinates, so the same strip can be picked out of other frames. Soup A B C, C B D has
// welded_to 0 1 2 2 1 5; a strip A B C D becomes corners 0 1 2 5.
strip_corners_t StripCorners(std::vector<Vec3<double>> const& positions) {
    std::vector<math::Triangle3<double>> triangles;
    triangles.reserve(positions.size() / 3);
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        triangles.push_back({positions[i], positions[i + 1], positions[i + 2]});
    gfx::BasicMesh const mesh = gfx::TrianglesToBasicMesh(triangles);
    // Without faces both lists are empty, so the caller gets empty strips and a split count of 0.
    if (mesh.faces.empty())
        return {};
    int builder = -1;
    std::vector<std::uint32_t> const strip = math::FacesToTriangleStrip(mesh.faces, &builder);

    // Welding is exact, so a corner finds its vertex by equal coordinates.
    std::map<std::array<double, 3>, std::size_t> vertex_at;
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
        vertex_at.emplace(std::array{mesh.vertices[v].x, mesh.vertices[v].y, mesh.vertices[v].z}, v);
    constexpr std::size_t none = SIZE_MAX;
    std::vector<std::size_t> first_corner(mesh.vertices.size(), none);
    strip_corners_t out;
    out.welded_to.reserve(triangles.size() * 3);
    for (std::size_t i = 0; i < triangles.size() * 3; ++i) {
        std::size_t const v = vertex_at.at({positions[i].x, positions[i].y, positions[i].z});
        if (first_corner[v] == none)
            first_corner[v] = i;
        out.welded_to.push_back(first_corner[v]);
    }
    out.corners.reserve(strip.size());
    for (std::uint32_t const v : strip)
        out.corners.push_back(first_corner.at(v));
    return out;
}

ObjVBO LoadObj3FrameAnimationFromText(std::string_view name, std::string_view text) {
    obj_groups_t const groups = ParseObjGroups(text, name);
    key_frames_t const k = find_key_frames(groups, name);
    std::array<ObjParsedGroup const*, 3> const frames = {k.frame0, k.frame1, k.frame2};
    std::size_t const n = k.frame0->positions.size();

    // Keep every stream alive until the holder has interleaved them.
    std::array<std::vector<Vec3<float>>, 3> positions;
    std::array<std::vector<packed_normal_t>, 3> normals;
    std::vector<Vec3<float>> all_positions;
    gl::VertexData vertices{.vertex_count = static_cast<std::uint32_t>(n), .streams = {}};
    for (int f = 0; f < 3; ++f) {
        positions[f] = to_float(frames[f]->positions, n);
        // Normals are computed on the whole frame and then cut to n, so vertices past n still
        // affect the smoothing of those near them.
        normals[f] = packed_normals(ComputeFrameNormals(frames[f]->positions), n);
        // The streams run position then normal, frame by frame: 12 bytes as three floats, then 6
        // bytes as three shorts.
        vertices.streams.push_back({positions[f].data(), 12, 3, GL_FLOAT, 4});
        vertices.streams.push_back({normals[f].data(), 6, 3, GL_SHORT, 2});
        // Taken from all frames, extra vertices included, so the box holds each key pose.
        std::vector<Vec3<float>> const whole = to_float(frames[f]->positions, frames[f]->positions.size());
        all_positions.insert(all_positions.end(), whole.begin(), whole.end());
    }

    strip_corners_t const topology = StripCorners(k.frame0->positions);
    std::array<std::vector<Vec3<float>>, 3> strips;
    // The same corners are read from each frame, so the three strips have equal length, as the
    // streams of one buffer must.
    for (int f = 0; f < 3; ++f)
        strips[f] = positions_at_corners(frames[f]->positions, topology.corners);
    for (int f = 1; f < 3; ++f) {
        if (std::size_t const split = split_corner_count(frames[f]->positions, topology); split > 0) {
            LOG_W << "Strip loading error for three frame animation" << strips[0].size() << "frame" << f << "splits"
                  << split << "welded corners";
            // One split in either frame gives up the animated strip: both later strips become
            // frame 0's, so it stands still while the vertex buffer keeps the moving frames. The
            // copies must precede the data() calls below, which point into these vectors.
            strips[1] = strips[0];
            strips[2] = strips[0];
            break;
        }
    }
    gl::VertexData strip{.vertex_count = static_cast<std::uint32_t>(strips[0].size()), .streams = {}};
    for (auto const& s : strips)
        strip.streams.push_back({s.data(), 12, 3, GL_FLOAT, 4});

    ObjVBO model;
    model.vertex_buffer = gl::GLVBOHolder(vertices);
    model.strip_buffer = gl::GLVBOHolder(strip);
    // One part covers all n vertices. Its positions and faces stay empty, as the frames live in
    // the vertex buffer alone.
    model.parts.push_back(ObjGroup{
        .name = "animation_frame",
        .positions = {},
        .faces = {},
        .first_vertex = 0,
        .vertex_count = static_cast<std::uint32_t>(n),
        .material_name = {},
        .material = {},
        .color = {},
        .bounds = {},  // the canonical empty box
    });
    // MultiObjVBO::AddMesh makes the entry's bounds from these corners, not from the part's empty
    // box.
    model.corners = ModelBoxCorners(all_positions);
    return model;
}

ObjVBO ObjVBO::LoadObj3FrameAnimation(std::string_view asset_name) {
    std::optional<std::string> const text = kestel::assets::load_text_found(asset_name);
    KESTEL_ASSERT_MSG(text.has_value(), "model not in the assets:" << asset_name);
    return LoadObj3FrameAnimationFromText(asset_name, *text);
}

}  // namespace gfx
