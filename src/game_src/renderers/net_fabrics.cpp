// Fabric nets: a row of poles with a coloured net sagging between them. Each polyline gives a pole
// body per point, a segment body per gap (collision only), one net body and the net's triangles in
// three poses (upright, leaning out and leaning in), which the net program blends as a rider comes
// near.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "game_src/renderers/net_builders.h"
#include "game_src/renderers/net_geometry.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/random_sequences.h"
#include "math_src/model_matrix.h"

namespace game::net_renderer_util {
namespace {

using V3 = math::Vec3<float>;
using S = EGameItemSub;
using namespace net_geometry;

constexpr std::uint64_t kGolden = 0x9e3779b9u;

// A post of the net strip: a box 0.14 wide and 2.5 long standing on its local origin, each face cut
// into four triangles around its centre.
std::vector<std::array<V3, 3>> const& PostTemplate() {
    // Built on the first call and shared afterwards. 6 faces x 4 triangles = 24 triangles, so a
    // post adds 72 vertices to a strip.
    static std::vector<std::array<V3, 3>> const triangles = [] {
        std::vector<std::array<V3, 3>> out;
        // The bits of the corner number pick the side: 4 for x, 2 for y, 1 for z, so corner 5 is
        // (0.07, -0.07, 2.5). The quads in `faces` rely on this numbering.
        auto const corner = [](int i) {
            return V3{(i & 4) ? 0.07f : -0.07f, (i & 2) ? 0.07f : -0.07f, (i & 1) ? 2.5f : 0.0f};
        };
        // Faces as corner quads, counter-clockwise seen from outside.
        constexpr std::array<std::array<int, 4>, 6> faces{{{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                            {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}}};
        for (auto const& f : faces) {
            V3 centre{};
            for (int i : f)
                centre = centre + corner(i) * 0.25f;
            for (int e = 0; e < 4; ++e)
                out.push_back({corner(f[e]), corner(f[(e + 1) % 4]), centre});
        }
        return out;
    }();
    return triangles;
}

// Tilts the template from +z onto `dir`, then moves it to `at`; the right-hand matrix applies
// first. Item scale does not change the post's length.
void AppendPost(std::vector<V3>& out, V3 at, V3 dir) {
    math::Mat4 const m = math::mat4_mul(math::mat4_translation(at), math::rotation_between({0.0f, 0.0f, 1.0f}, dir));
    for (auto const& t : PostTemplate())
        for (V3 const& v : t)
            out.push_back(math::transform_point(m, v));
}

// Turns n values into 2n - 1: originals land on even indices, midpoints on odd ones, and
// BuildFabricStrip tells poles from midpoints by that parity. A, B, C become A, AB, B, BC, C.
template <typename T>
std::vector<T> SubdivideMidpoints(std::vector<T> const& in) {
    std::vector<T> out;
    // For an empty input, size() * 2 - 1 would wrap round to a huge reserve.
    if (in.empty())
        return out;
    out.reserve(in.size() * 2 - 1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (i > 0)
            out.push_back((in[i - 1] + in[i]) * 0.5f);
        out.push_back(in[i]);
    }
    return out;
}

// The triangles of one strip through q with the net standing along d.
std::vector<V3> BuildFabricStrip(std::vector<V3> const& q, std::vector<V3> const& d, point_scale_map_t const& scales) {
    std::size_t const m = q.size();
    // Half the net's height at each point. `scales` is keyed by exact position, so inserted
    // midpoints normally miss and stay unset, as does an item whose scale is zero, negative or not
    // a number.
    std::vector<float> h(m, 0.0f);
    std::vector<bool> set(m, false);
    for (std::size_t k = 0; k < m; ++k) {
        auto const it = scales.find(q[k]);
        if (it != scales.end() && it->second > 0.0f) {
            h[k] = it->second;
            set[k] = true;
        }
    }
    // An unset point takes the average of the nearest set heights on both sides, the one side that
    // has any, or 1. `set` is not updated, so a filled-in height is no source for another.
    for (std::size_t k = 0; k < m; ++k) {
        if (set[k])
            continue;
        std::optional<float> before, after;
        for (std::size_t b = k; b-- > 0;)
            if (set[b]) {
                before = h[b];
                break;
            }
        for (std::size_t a = k + 1; a < m; ++a)
            if (set[a]) {
                after = h[a];
                break;
            }
        h[k] = before && after ? (*before + *after) / 2.0f : before ? *before : after ? *after : 1.0f;
    }
    // Smooths the filled-in heights in place from left to right, so the left neighbour may already
    // be smoothed: in 1, 2.5, 2.5, 2.5, 4 the middle three become 2, 2.33 and 2.94.
    if (m >= 3)
        for (std::size_t k = 1; k + 1 < m; ++k)
            if (!set[k])
                h[k] = (h[k - 1] + h[k] + h[k + 1]) / 3.0f;

    std::vector<V3> out;
    // The offset depends on the point's index alone, so neighbouring quads meet at the same
    // vertices and the three poses are displaced alike.
    auto const jitter = [](std::size_t k) { return RandomUnitVectorFromTable(static_cast<std::uint32_t>(k)) * 0.05f; };
    for (std::size_t k = 1; k < m; ++k) {
        float ha = 0.0f, hb = 0.0f;
        // Pole points (even) get the full height 2h, midpoints (odd) 0.85 + 0.1r of it, so r = 0.5
        // gives 0.9. Both branches read the table at the midpoint's index; otherwise the two quads
        // sharing it would not meet at the top.
        if ((k - 1) % 2 == 0) {
            ha = 2.0f * h[k - 1];
            hb = (RandomFloatAt(k) * 0.099999964f + 0.85f) * 2.0f * h[k];
        } else {
            ha = (RandomFloatAt(k - 1) * 0.099999964f + 0.85f) * 2.0f * h[k - 1];
            hb = 2.0f * h[k];
        }
        V3 const a = q[k - 1] + jitter(k - 1);
        V3 const b = q[k] + jitter(k);
        V3 const a_top = q[k - 1] + d[k - 1] * ha + jitter(k - 1);
        V3 const b_top = q[k] + d[k] * hb + jitter(k);
        out.insert(out.end(), {a, a_top, b_top, b_top, b, a});
        // A post stands at the start of a gap that begins on a pole point, and the last point gets
        // its own below. For n >= 2 poles that makes 12(n - 1) + 72n vertices, 156 for two,
        // whatever `d` holds; a single pole gives none.
        if ((k - 1) % 2 == 0)
            AppendPost(out, a, d[k - 1]);
        if (k == m - 1)
            AppendPost(out, b, d[m - 1]);
    }
    return out;
}

// +0 and -0 compare equal but differ in their bits; one shared key keeps the seed the same for
// equal positions.
std::uint64_t FloatKey(float f) {
    return f == 0.0f ? kGolden : std::uint64_t{std::bit_cast<std::uint32_t>(f)} + kGolden;
}

std::uint64_t Combine(float x, float y) {
    std::uint64_t const kx = FloatKey(x);
    return ((kx >> 2) + (kx << 6) + FloatKey(y)) ^ kx;
}

V3 GroundNormal(SceneProxy const& proxy, V3 p) {
    if (proxy.editor_scene_ == nullptr || proxy.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(proxy.heights(), *proxy.material_grid_, proxy.world_min_, proxy.world_max_,
                                        p.x, p.y, proxy.cell_size_.x, proxy.cell_size_.y);
}

}  // namespace

// Bodies of these sub-types are the poles and carry a NetPole. The net and segment bodies use
// proxy sub-types, which give false here; CreateRenderData relies on that split.
bool IsFabricNetSub(EGameItemSub sub) {
    switch (sub) {
    case S::Net_Blue0:
    case S::Net_Blue1:
    case S::Net_Blue2:
    case S::Net_Red0:
    case S::Net_Red1:
    case S::Net_Red2:
    case S::Net_Orange0:
    case S::Net_Orange1:
    case S::Net_Orange2:
        return true;
    default:
        return false;
    }
}

V3 NetColorForSub(EGameItemSub sub) {
    switch (sub) {
    case S::Net_Red0:
    case S::Net_Red1:
    case S::Net_Red2:
        return {1.0f, 0.0f, 0.0f};
    case S::Net_Blue0:
    case S::Net_Blue1:
    case S::Net_Blue2:
        return {0.0f, 0.0f, 1.0f};
    default:
        return {1.0f, 0.375f, 0.0f};
    }
}

void BuildFabricNet(SceneProxy const& proxy, std::span<V3 const> points, EGameItemSub sub,
                    point_scale_map_t const& scales, EntityTree& tree, net_build_result_t& lists, float pole_top) {
    std::size_t const n = points.size();
    if (n == 0)
        return;
    float const model_height = pole_top > 0.0f ? pole_top : 1.0f;
    std::vector<V3> up(n), out_dir, in_dir;
    for (std::size_t i = 0; i < n; ++i) {
        V3 const g = GroundNormal(proxy, points[i]);
        // Nine tenths vertical, one tenth ground normal: (0.6, 0, 0.8) becomes (0.06, 0, 0.98)
        // before it is made unit.
        up[i] = Unit(g + (V3{0.0f, 0.0f, 1.0f} - g) * 0.9f, {0.0f, 0.0f, 1.0f});
    }
    out_dir = up;
    in_dir = up;
    // The end poles keep `up` in all three poses, so the net swings only between them. An inner
    // pole leans almost flat to either side of the line joining its neighbours.
    if (n >= 3) {
        for (std::size_t i = 1; i + 1 < n; ++i) {
            V3 const a = points[i - 1];
            V3 const b = points[i + 1];
            math::Vec2<float> const ab{b.x - a.x, b.y - a.y};
            math::Vec2<float> s{0.0f, 1.0f}, t{0.0f, 1.0f};
            if (math::length_sq(ab) > math::zero_length_sq) {
                math::Vec2<float> const u = ab / math::length(ab);
                s = {-u.y, u.x};
                t = {u.y, -u.x};
            }
            out_dir[i] = Unit({s.x, s.y, 0.05f}, up[i]);
            in_dir[i] = Unit({t.x, t.y, 0.05f}, up[i]);
            std::uint64_t const h1 = Combine(a.x, a.y) + kGolden;
            std::uint64_t const h2 = Combine(b.x, b.y);
            std::uint64_t const seed = ((h1 << 6) + kGolden + (h1 >> 2) + h2) ^ h1;
            // A table value of 0.5 gives f = 0.5, where the two side leans cancel and `lean` is
            // vertical; other values tip it to one side. The upright pole then moves at most a
            // quarter of the way there for table values up to 1.
            float const f = RandomFloatAt(seed + 31162) * 0.20000002f + 0.4f;
            V3 const lean = Unit(out_dir[i] + (in_dir[i] - out_dir[i]) * f, up[i]);
            up[i] = Unit(up[i] + (lean - up[i]) * (RandomFloatAt(seed + 31163) * 0.25f), up[i]);
        }
    }

    std::vector<ns_entitydata::NetPole> poles;
    poles.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        V3 const p = points[i];
        auto const it = scales.find(p);
        float const s = it == scales.end() ? 1.0f : it->second;
        std::uint64_t const h = std::hash<V3>{}(p);
        // Applied from right to left: scale, roll about the pole's own axis, tilt onto `up`, move
        // to the point. With a model 4 high and s = 1.5 the z factor is 0.75, giving a pole 3 = 2s
        // high, the strip's height there.
        math::Mat4 model = math::mat4_mul(math::mat4_translation(p), math::rotation_between({0.0f, 0.0f, 1.0f}, up[i]));
        model = math::mat4_mul(model, math::mat4_rotation_z(2.0f * std::numbers::pi_v<float> * RandomFloatAt(h + 1)));
        model = math::mat4_mul(model, math::mat4_scaling({3.0f, 3.0f, 2.0f * s / model_height}));
        V3 const top = p + up[i] * (2.0f * s);
        ns_entitydata::NetPole pole;
        pole.position = p;
        pole.axis = up[i];
        pole.bounds = GrownBox({p, top, p + V3{0.1f, 0.1f, 0.1f}}, 1.1f);
        SetModel(pole, model);
        std::uint32_t const id = AddNetPoleBody(tree, sub, pole);
        AppendCapsule(tree.entity(id), p, top == p ? V3{p.x, p.y, p.z - 0.005f} : top, 0.1f);
        poles.push_back(pole);
    }

    std::vector<V3> const q = SubdivideMidpoints(std::vector<V3>(points.begin(), points.end()));
    std::vector<V3> const upright = BuildFabricStrip(q, SubdivideMidpoints(up), scales);
    std::vector<V3> const outward = BuildFabricStrip(q, SubdivideMidpoints(out_dir), scales);
    std::vector<V3> const inward = BuildFabricStrip(q, SubdivideMidpoints(in_dir), scales);
    // Read before appending. One offset serves all three lists because a strip's vertex count does
    // not depend on its directions, so the lists grow in step.
    std::uint64_t const first_vertex = lists.upright.size();
    lists.upright.insert(lists.upright.end(), upright.begin(), upright.end());
    lists.outward.insert(lists.outward.end(), outward.begin(), outward.end());
    lists.inward.insert(lists.inward.end(), inward.begin(), inward.end());

    math::BoundingBox const bounds =
        n == 1 ? math::box_from_min_max(points[0], points[0] + V3{1.0f, 1.0f, 1.0f}) : math::make_bounds_sphere(points);

    for (std::size_t i = 0; i + 1 < n; ++i) {
        ns_entitydata::NetPole const& a = poles[i];
        ns_entitydata::NetPole const& b = poles[i + 1];
        std::uint32_t const id =
            tree.AddBody(S::Net_Proxy_FabricSegment, GrownBox({a.position, b.position, a.position + a.axis}, 1.1f));
        Entity& e = tree.entity(id);
        // Two capsules close the gap, one along the feet and one half an axis higher. Coinciding
        // ends are pulled 0.033 apart so that the capsule keeps a length.
        auto const add = [&e](V3 from, V3 to) {
            if (from == to)
                to = {from.x, from.y, from.z - 0.033f};
            e.shapes_.push_back({.geometry = math::Capsule{from, to, 0.66f}});
        };
        add(a.position, b.position);
        add(a.position + a.axis * 0.5f, b.position + b.axis * 0.5f);
    }

    auto data = std::make_unique<ns_entitydata::NetData>();
    data->colour = NetColorForSub(sub);
    // Moved out only now, as the segment loop above still reads `poles`.
    data->poles = std::move(poles);
    data->first_vertex = first_vertex;
    data->vertex_count = upright.size();
    std::uint32_t const id = tree.AddBody(S::Net_Proxy_Fabric, bounds);
    tree.entity(id).data_ = std::move(data);
}

}  // namespace game::net_renderer_util
