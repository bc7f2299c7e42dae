/*
 * Turns a polyline of points into the poles and stones of fences, bridges and walls, each added to
 * the entity tree as a body with its own model matrix, bounds and, mostly, collision capsules.
 * FindNetBuilder picks the builder for an item sub-type, and the builders share one signature so
 * that its table can hold them all. Apart from the staket, a builder derives its seed from the
 * first point through PolylineSeed and takes its random draws at consecutive indices from there,
 * so the same polyline is rebuilt with the same look. That makes the order of draws part of the
 * result: adding, dropping or reordering a bar that draws changes the bars after it. Heights come
 * from the points, their scales and, for bridges and walls, the terrain.
 */
#include "game_src/renderers/net_builders.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>

#include "game_src/renderers/net_geometry.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/random_sequences.h"
#include "math_src/model_matrix.h"
#include "math_src/polyline.h"
#include "util_src/log.h"

namespace game::net_renderer_util {
namespace {

using V3 = math::Vec3<float>;
using S = EGameItemSub;
using namespace net_geometry;

// Also added to the seeds of the rail fences and the stone wall, while the bridges start from
// PolylineSeed unchanged.
constexpr std::uint64_t kGolden = 0x9e3779b9u;

// The lookup is by the exact position, so the point must be passed as it was stored. A point
// without an entry counts as scale 1, which gives a bridge no support there because supports need
// a scale above 1.
float ScaleAt(point_scale_map_t const& scales, V3 const& p) {
    auto const it = scales.find(p);
    return it == scales.end() ? 1.0f : it->second;
}

// A level post, rail or brace: mode 2, no counter.
std::uint32_t AddLevelBar(EntityTree& tree, V3 a, V3 b, ENetPoleMaterial material, std::optional<float> collision,
                          bool plain, float thickness) {
    // Mode 2 takes no random draw, so the counter that AddNetBar asks for is never advanced and
    // can be thrown away.
    std::uint64_t unused = 0;
    return AddNetBar(tree, unused, a, b, material, collision, plain, 2, thickness);
}

// The posts of a rail fence (straight or aligned): `tilt_index` picks the post's lean.
void AddRailFencePost(EntityTree& tree, V3 p, float s, bool end_post, std::uint64_t tilt_index,
                      ENetPoleMaterial material, float k2) {
    // The height follows the point's scale: 4.2 at scale 1, 8.4 at scale 2.
    float const height = 4.2f * s;
    float const top = p.z + height;
    // The radius of the collision capsule only: the first and last posts of a fence get a thin
    // one, and the drawn width does not change with it.
    float const r = end_post ? 0.1f : 0.75f;
    V3 const v = RandomUnitVectorFromTable(static_cast<std::uint32_t>(tilt_index));
    // Moves the upright axis 2.5% of the way towards the random vector. With v = (1, 0, 0) it
    // becomes (0.025, 0, 0.975) before normalising, a lean of about 1.5 degrees.
    V3 const axis = Unit({0.025f * v.x, 0.025f * v.y, 1.0f + 0.025f * (v.z - 1.0f)}, {0.0f, 0.0f, 1.0f});
    ns_entitydata::NetPole pole;
    pole.position = p;
    // The stored axis and the capsule stay upright; only the drawn model leans.
    pole.axis = {0.0f, 0.0f, 1.0f};
    pole.bounds = WidenedBox({p, {p.x, p.y, top}}, 0.1f);
    SetModel(pole, MakeAxesTransform({0.0f, 1.0f, 0.0f}, axis, p, 3.5f * k2, 3.5f * k2, height));
    pole.material = material;
    std::uint32_t const id = AddNetPoleBody(tree, S::Net_Proxy_HardPole0, pole);
    // The capsule's upper centre sits one radius below the top, so its round cap ends at the
    // post's height instead of rising above it.
    AppendCapsule(tree.entity(id), p, {p.x, p.y, top - r}, r);
}

// One rail of a rail fence between its (already jittered) ends.
struct rail_fence_rail_t {
    V3 a;
    V3 b;
    float roll = 0.0f;  // fraction of a turn
    // Shortens the collision capsule, not the drawn rail.
    bool first_gap = false;
    // Lowers the collision capsule, not the drawn rail.
    bool topmost = false;
};

// Makes one rail as a pole body. The model and bounds follow the ends as given, while the capsule
// may be shortened and lowered first.
void AddRailFenceRail(EntityTree& tree, rail_fence_rail_t const& rail, ENetPoleMaterial material, float k1) {
    V3 const d = rail.b - rail.a;
    float const length = math::length(d);
    V3 const dir = Unit(d, {0.0f, 1.0f, 0.0f});
    math::Mat4 model = math::mat4_mul(math::mat4_translation(rail.a), math::rotation_between({0.0f, 0.0f, 1.0f}, dir));
    // The roll must stand between the scaling and the turn towards `dir`: there it spins the rail
    // about its own length and leaves its direction alone.
    model = math::mat4_mul(model, math::mat4_rotation_z(2.0f * std::numbers::pi_v<float> * rail.roll));
    model = math::mat4_mul(model, math::mat4_scaling({3.5f * k1, 3.5f * k1, length}));
    ns_entitydata::NetPole pole;
    pole.position = rail.a;
    pole.axis = dir;
    pole.bounds = WidenedBox({rail.a, rail.b}, 0.1f);
    SetModel(pole, model);
    pole.material = material;
    std::uint32_t const id = AddNetPoleBody(tree, S::Net_Proxy_HardPole0, pole);
    V3 ca = rail.a;
    V3 cb = rail.b;
    // Pulls both capsule ends 10% towards the middle, so a rail 10 long collides over 9.
    if (rail.first_gap) {
        V3 const mid = (ca + cb) * 0.5f;
        ca = mid + (ca - mid) * 0.9f;
        cb = mid + (cb - mid) * 0.9f;
    }
    // The drop equals the capsule's radius, which brings the upper side of a level capsule to the
    // rail's own line rather than 0.75 above it.
    if (rail.topmost) {
        ca.z -= 0.75f;
        cb.z -= 0.75f;
    }
    AppendCapsule(tree.entity(id), ca, cb, 0.75f);
}

// True, with a warning, once a gap has its most rails.
bool TooManyRails(std::vector<float> const& heights, V3 const& at) {
    // The callers test this last in their loop condition, after the height limit. The warning
    // therefore appears only when a further rail would still have fitted, and once for the gap,
    // because true ends the loop.
    if (heights.size() < kMaxRailsPerGap)
        return false;
    LOG_W << "Rail fence at" << at.x << at.y << "cut to" << kMaxRailsPerGap << "rails in a gap: its scale is too large";
    return true;
}

// Scales the distance from `mid` by `f`: two ends 10 apart stretched by 1.1 end up 11 apart.
V3 StretchFromMiddle(V3 p, V3 mid, float f) { return mid + (p - mid) * f; }

// The bridge's side points A and B of point i, 3.5 apart across the polyline.
struct bridge_side_t {
    V3 a;  // x, y only; z unused
    V3 b;
};

// Takes only the middle and the direction from the corner offset and sets the width anew, so the
// sides are 3.5 apart at bends as well as on straight runs.
std::vector<bridge_side_t> BridgeSides(std::vector<V3> const& points) {
    std::vector<math::Vec2<float>> flat;
    flat.reserve(points.size());
    for (V3 const& p : points)
        flat.push_back({p.x, p.y});
    std::vector<bridge_side_t> sides;
    sides.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        math::Line2<float> const across = math::polyline_corner_offset(flat, i);
        math::Vec2<float> const mid = (across.start + across.end) * 0.5f;
        math::Vec2<float> d = across.end - across.start;
        float const len = math::length(d);
        // A corner offset without length has no direction; the zero vector then puts both side
        // points on the middle instead of dividing by zero.
        d = len > 0.0f ? d / len : math::Vec2<float>{0.0f, 0.0f};
        sides.push_back({{mid.x - d.x * 1.75f, mid.y - d.y * 1.75f, 0.0f},
                         {mid.x + d.x * 1.75f, mid.y + d.y * 1.75f, 0.0f}});
    }
    return sides;
}

V3 At(V3 xy, float z) { return {xy.x, xy.y, z}; }

// What every bridge builder reads of point i.
struct bridge_point_t {
    V3 p;
    float s = 1.0f;
    float h = 0.0f;   // rail height
    V3 a;             // side points at their terrain heights
    V3 b;
};

// Gathers the values once per point, in point order, so that builders can read the next point's
// entry for the rail between them. The rail height is p.z + s - 1: a point at 10 with scale 3 has
// its rail at 12, and with scale 1 at the point itself.
std::vector<bridge_point_t> BridgePoints(SceneProxy const& proxy, std::vector<V3> const& points,
                                         point_scale_map_t const& scales) {
    std::vector<bridge_side_t> const sides = BridgeSides(points);
    std::vector<bridge_point_t> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        V3 const p = points[i];
        float const s = ScaleAt(scales, p);
        V3 const a = sides[i].a;
        V3 const b = sides[i].b;
        out.push_back({.p = p,
                       .s = s,
                       .h = p.z + s - 1.0f,
                       .a = {a.x, a.y, TerrainHeight(proxy, a.x, a.y)},
                       .b = {b.x, b.y, TerrainHeight(proxy, b.x, b.y)}});
    }
    return out;
}

// Chooses the support frame under a raised point; the rail from point to point is the same for the
// three kinds.
enum class EBridgeKind { A, B, C };

// Shared by bridge rails A, B and C. Every bar here is made in mode 0 and takes one draw from the
// common counter, point by point: first the supports, then the rail to the next point.
void BuildBridgeRailPosts(SceneProxy const& proxy, std::vector<V3> points, point_scale_map_t const& scales,
                          ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree, EBridgeKind kind) {
    // Reading the first point for the seed needs a non-empty list, and a single point has no gap
    // to span.
    if (points.size() < 2)
        return;
    std::uint64_t counter = PolylineSeed(points.front());
    std::vector<bridge_point_t> const bp = BridgePoints(proxy, points, scales);
    float const post_w = 6.0f * k.second;
    auto const bar = [&](V3 a, V3 b) { AddNetBar(tree, counter, a, b, m, k.second, true, 0, post_w); };
    for (std::size_t i = 0; i < bp.size(); ++i) {
        bridge_point_t const& q = bp[i];
        float const h = q.h;
        if (q.s > 1.0f) {
            V3 const top = At(q.p, h);
            switch (kind) {
            case EBridgeKind::A:
                // With more than 4 of clearance over the higher side, the slanted braces fill only
                // the top 4 and upright legs carry them, tied by a cross bar. For a rail at 12
                // over sides at 5 and 6 the clearance is 6, so the legs reach up to 8 and the
                // braces go from there to 12.
                if (h - std::max(q.a.z, q.b.z) > 4.0f) {
                    bar(At(q.a, h - 4.0f), top);
                    bar(At(q.b, h - 4.0f), top);
                    bar(q.a, At(q.a, h - 4.0f));
                    bar(q.b, At(q.b, h - 4.0f));
                    bar(At(q.a, h - 4.0f), At(q.b, h - 4.0f));
                } else {
                    // On low ground the two braces start at the terrain itself, with no legs or
                    // cross bar.
                    bar(q.a, top);
                    bar(q.b, top);
                }
                break;
            case EBridgeKind::B:
                bar(q.a, At(q.a, h));
                bar(q.b, At(q.b, h));
                bar(At(q.a, h), At(q.b, h));
                break;
            case EBridgeKind::C:
                bar(At(q.p, TerrainHeight(proxy, q.p.x, q.p.y)), top);
                break;
            }
        }
        // The rail is laid whether or not this point has a support, so unscaled points still carry
        // it.
        if (i + 1 < bp.size())
            AddNetBar(tree, counter, At(q.p, h), At(bp[i + 1].p, bp[i + 1].h), m, k.first, false, 0, 8.0f * k.first);
    }
}

}  // namespace

// Mixes the x and y of the first point; z plays no part, so raising or lowering the polyline keeps
// its seed. The unsigned arithmetic wraps on overflow.
std::uint64_t PolylineSeed(V3 const& first) {
    auto const key = [](float f) -> std::uint64_t {
        // The zero test matters for -0.0, which equals 0.0 but has other bits; without it the two
        // would give different seeds for the same place.
        return f == 0.0f ? kGolden : std::uint64_t{std::bit_cast<std::uint32_t>(f)} + kGolden;
    };
    std::uint64_t const kx = key(first.x);
    std::uint64_t const ky = key(first.y);
    return ((kx >> 2) + (kx << 6) + ky) ^ kx;
}

// Without an editor scene or a material grid the ground counts as height 0, and supports and walls
// are then built from there.
float TerrainHeight(SceneProxy const& proxy, float x, float y) {
    if (proxy.editor_scene_ == nullptr || proxy.material_grid_ == nullptr)
        return 0.0f;
    return proxy.GetGroundPoint({x, y}).z;
}

// Makes one bar from `a` to `b` and returns its entity id. Mode 0 rolls the bar by a random full
// turn about its length, mode 2 keeps it level without a draw, and other modes roll it slightly.
// An empty `collision` leaves the body without a capsule, so it is only drawn.
std::uint32_t AddNetBar(EntityTree& tree, std::uint64_t& counter, V3 a, V3 b, ENetPoleMaterial material,
                        std::optional<float> collision, bool plain, int mode, float thickness) {
    V3 const d = b - a;
    // Coinciding ends have no direction, so +Y stands in and the division by zero is avoided; the
    // model then has length 0.
    V3 const dir = math::length_sq(d) <= math::zero_length_sq ? V3{0.0f, 1.0f, 0.0f} : d / math::length(d);
    math::Mat4 rotation;
    // Tilts +Z about X and then turns it about Z, which keeps the bar's own X axis horizontal, so
    // its cross-section does not twist with the direction. For dir = (1, 0, 0) the pitch is 90
    // degrees and the yaw 0 + 90, which carries +Z onto +X.
    if (mode == 2) {
        float const pitch = std::acos(std::clamp(dir.z / math::length(dir), -1.0f, 1.0f));
        float xy = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        // An upright bar has no horizontal part; the tiny value makes the next division 0 instead
        // of 0 / 0.
        if (xy == 0.0f)
            xy = 0.000001f;
        float yaw = std::asin(std::clamp(dir.y / xy, -1.0f, 1.0f));
        // The arcsine covers only -90 to 90 degrees, so directions with negative x are mirrored:
        // (-1, 0, 0) gives 0, then 180.
        if (dir.x < 0.0f)
            yaw = std::numbers::pi_v<float> - yaw;
        yaw += std::numbers::pi_v<float> / 2.0f;
        rotation = math::mat4_mul(math::mat4_rotation_z(yaw), math::mat4_rotation_x(pitch));
    } else {
        // Advanced before the draw, so the first bar uses the index after the seed.
        ++counter;
        float const r = RandomFloatAt(counter);
        // Mode 0 scales the draw to a whole turn; otherwise a draw from 0 to 1 becomes -10 to +10
        // degrees, in radians.
        float const roll = mode == 0 ? 2.0f * std::numbers::pi_v<float> * r : r * 0.34906584f - 0.17453292f;
        rotation = math::mat4_mul(math::rotation_between({0.0f, 0.0f, 1.0f}, dir), math::mat4_rotation_z(roll));
    }
    math::Mat4 model = math::mat4_mul(math::mat4_translation(a), rotation);
    model = math::mat4_mul(model, math::mat4_scaling({thickness, thickness, math::length(d)}));
    ns_entitydata::NetPole pole;
    pole.position = a;
    pole.axis = dir;
    pole.bounds = WidenedBox({a, b}, 0.1f);
    SetModel(pole, model);
    pole.material = material;
    std::uint32_t const id =
        AddNetPoleBody(tree, plain ? S::Net_Proxy_HardPole0 : S::Net_Proxy_HardPole_Railable0, pole);
    if (collision)
        AppendCapsule(tree.entity(id), a, b, *collision * 0.54f);
    return id;
}

// Rails keep one absolute height across a gap, apart from a small jitter at each end, even where
// the ground slopes. `base` never moves, so every gap reads the same draws from its start and all
// posts share one lean.
void BuildGarsGardStraight(SceneProxy const&, std::vector<V3> points, point_scale_map_t const& scales,
                           ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree) {
    if (points.empty())
        return;
    std::uint64_t const base = PolylineSeed(points.front()) + kGolden;
    std::size_t const n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        V3 const a = points[i];
        float const sa = ScaleAt(scales, a);
        AddRailFencePost(tree, a, sa, i == 0 || i + 1 == n, base + 1, m, k.second);
        if (i + 1 == n)
            break;
        V3 const b = points[i + 1];
        float const sb = ScaleAt(scales, b);
        // Rails stop at the lower of the two ends' limits: points at 10 and 12 with scale 1 give
        // 14 and 16, so 14. The first rail lies 1 below the points' mean height, here at 10.
        float const limit = std::min(a.z + 4.0f * sa, b.z + 4.0f * sb);
        std::vector<float> heights;
        float t = (a.z - 1.0f + b.z - 1.0f) / 2.0f;
        for (std::uint64_t q = base + 2; t <= limit && !TooManyRails(heights, a); ++q) {
            heights.push_back(t);
            t += RandomFloatAt(q) * 0.36f + 0.44f;
        }
        // The heights used base + 2 up to base + 1 + size, so the first rail's j - 3 is the next
        // free index. Each rail then takes four draws: two end heights, the stretch and the roll.
        std::uint64_t j = base + 5 + heights.size();
        for (std::size_t r = 0; r < heights.size(); ++r, j += 4) {
            float const h = heights[r];
            V3 ea{a.x, a.y, h + RandomFloatAt(j - 3) * 0.44f - 0.22f};
            V3 eb{b.x, b.y, h + RandomFloatAt(j - 2) * 0.44f - 0.22f};
            V3 const mid = (ea + eb) * 0.5f;
            // For a draw from 0 to 1 the rail grows by up to a quarter, an eighth of its length
            // past each post.
            float const f = RandomFloatAt(j - 1) * 0.25f + 1.0f;
            AddRailFenceRail(tree,
                             {.a = StretchFromMiddle(ea, mid, f),
                              .b = StretchFromMiddle(eb, mid, f),
                              .roll = RandomFloatAt(j),
                              .first_gap = i == 0,
                              .topmost = r + 1 == heights.size()},
                             m, k.first);
        }
    }
}

// Unlike the straight fence, heights are measured from each end's own point, so the rails follow
// the slope, and `c` moves on after each gap, so the gaps and post leans differ.
void BuildGarsGardAligned(SceneProxy const&, std::vector<V3> points, point_scale_map_t const& scales,
                          ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree) {
    if (points.empty())
        return;
    std::uint64_t c = PolylineSeed(points.front()) + kGolden;
    std::size_t const n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        V3 const a = points[i];
        float const sa = ScaleAt(scales, a);
        AddRailFencePost(tree, a, sa, i == 0 || i + 1 == n, c + 1, m, k.second);
        if (i + 1 == n)
            break;
        V3 const b = points[i + 1];
        float const sb = ScaleAt(scales, b);
        // The smaller scale decides for both ends: at scale 1 the rails lie from 1 up to below 3.5
        // over the points.
        float const span = 0.7f * (1.0f + 4.0f * std::min(sa, sb));
        std::vector<float> heights;
        if (span > 1.0f) {
            float t = 1.0f;
            for (std::uint64_t q = c + 2; t < span && !TooManyRails(heights, a); ++q) {
                heights.push_back(t);
                t += RandomFloatAt(q) * 0.36f + 0.44f;
            }
        }
        // Scales too small for a rail leave only the post, whose lean took one draw, so `c` moves
        // by one.
        if (heights.empty()) {
            c += 1;
            continue;
        }
        std::uint64_t j = c + 5 + heights.size();
        for (std::size_t r = 0; r < heights.size(); ++r, j += 4) {
            float const h = heights[r];
            V3 ea{a.x, a.y, a.z + h + RandomFloatAt(j - 3) * 0.4f - 0.2f};
            V3 eb{b.x, b.y, b.z + h + RandomFloatAt(j - 2) * 0.4f - 0.2f};
            V3 const mid = (ea + eb) * 0.5f;
            float const f = RandomFloatAt(j - 1) * 0.100000024f + 1.0f;
            AddRailFenceRail(tree,
                             {.a = StretchFromMiddle(ea, mid, f),
                              .b = StretchFromMiddle(eb, mid, f),
                              .roll = RandomFloatAt(j),
                              .first_gap = i == 0,
                              .topmost = r + 1 == heights.size()},
                             m, k.first);
        }
        // Leaves `c` on the last index used. With three rails that is c + 16: one draw for the
        // post, three for the heights and twelve for the rails.
        c = j - 4;
    }
}

// Uses no random draws. The posts are only drawn; collision comes from the two rails between them.
void BuildStaket(SceneProxy const&, std::vector<V3> points, point_scale_map_t const& scales, ENetPoleMaterial m,
                 net_radiuses_mul_t k, EntityTree& tree) {
    auto const top_of = [&](V3 const& p) { return p.z + 4.0f * ScaleAt(scales, p); };
    for (std::size_t i = 0; i < points.size(); ++i) {
        V3 const p = points[i];
        float const top = top_of(p);
        AddLevelBar(tree, {p.x, p.y, p.z - 1.0f}, {p.x, p.y, top}, m, std::nullopt, true, 3.5f * k.second);
        if (i + 1 == points.size())
            break;
        V3 const q = points[i + 1];
        float const qtop = top_of(q);
        AddLevelBar(tree, {p.x, p.y, top}, {q.x, q.y, qtop}, m, 0.75f * k.first, false, 3.5f * k.first);
        // The lower rail sits three quarters of the way from the post's foot to its top: a point
        // at 0 with scale 1 has foot -1 and top 4, so the rail is at 2.75.
        float const plow = p.z - 1.0f + 0.75f * (top - (p.z - 1.0f));
        float const qlow = q.z - 1.0f + 0.75f * (qtop - (q.z - 1.0f));
        AddLevelBar(tree, {p.x, p.y, plow}, {q.x, q.y, qlow}, m, 0.75f * k.first, true, 3.5f * k.first);
    }
}

void BuildBridgeRailA(SceneProxy const& proxy, std::vector<V3> points, point_scale_map_t const& scales,
                      ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree) {
    BuildBridgeRailPosts(proxy, std::move(points), scales, m, k, tree, EBridgeKind::A);
}

void BuildBridgeRailB(SceneProxy const& proxy, std::vector<V3> points, point_scale_map_t const& scales,
                      ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree) {
    BuildBridgeRailPosts(proxy, std::move(points), scales, m, k, tree, EBridgeKind::B);
}

void BuildBridgeRailC(SceneProxy const& proxy, std::vector<V3> points, point_scale_map_t const& scales,
                      ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree) {
    BuildBridgeRailPosts(proxy, std::move(points), scales, m, k, tree, EBridgeKind::C);
}

// Carries three parallel rails instead of one. Supports, rails and ties all draw from the same
// counter in the order they are made.
void BuildBridgeRailWide(SceneProxy const& proxy, std::vector<V3> points, point_scale_map_t const& scales,
                         ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree) {
    if (points.size() < 2)
        return;
    std::uint64_t counter = PolylineSeed(points.front());
    std::vector<bridge_point_t> const bp = BridgePoints(proxy, points, scales);
    float const w = 6.0f * k.second;
    auto const bar = [&](V3 a, V3 b, std::optional<float> collision, bool plain) {
        AddNetBar(tree, counter, a, b, m, collision, plain, 0, w);
    };
    for (std::size_t i = 0; i < bp.size(); ++i) {
        bridge_point_t const& q = bp[i];
        float const h = q.h;
        if (q.s > 1.0f) {
            V3 const mid = (q.a + q.b) * 0.5f;
            // With more than 5 of clearance a single stem from the terrain forks into two arms
            // over the top 5; otherwise two crossed braces run from each side's ground to the
            // opposite side's rail height.
            if (h - std::max(q.a.z, q.b.z) > 5.0f) {
                bar(At(mid, h - 5.0f), At(q.b, h), k.second, true);
                bar(At(mid, h - 5.0f), At(q.a, h), k.second, true);
                bar(At(mid, TerrainHeight(proxy, mid.x, mid.y)), At(mid, h - 5.0f), k.second, true);
            } else {
                bar(q.a, At(q.b, h), k.second, true);
                bar(q.b, At(q.a, h), k.second, true);
            }
            bar(At(q.a, h), At(q.b, h), std::nullopt, true);
        }
        if (i + 1 == bp.size())
            break;
        bridge_point_t const& r = bp[i + 1];
        std::array<std::pair<V3, V3>, 3> rails;
        for (std::size_t f = 0; f < 3; ++f) {
            float const t = 0.25f * static_cast<float>(f + 1);
            V3 const across = q.a + (q.b - q.a) * t;
            // Rails run at a quarter, a half and three quarters of the width. The sideways offset
            // is taken at this point and used at both ends, so the three stay parallel within the
            // gap.
            V3 const offset{across.x - q.p.x, across.y - q.p.y, 0.0f};
            rails[f] = {At(q.p + offset, h), At(r.p + offset, r.h)};
            bar(rails[f].first, rails[f].second, k.first, false);
        }
        // The tie joins the middles of the outer rails and lies 0.2 lower, so that it passes
        // beneath them.
        V3 const lower{0.0f, 0.0f, 0.2f};
        bar((rails[0].first + rails[0].second) * 0.5f - lower, (rails[2].first + rails[2].second) * 0.5f - lower,
            std::nullopt, true);
    }
}

void BuildBridgePlanks(SceneProxy const& proxy, std::vector<V3> points, point_scale_map_t const& scales,
                       ENetPoleMaterial m, net_radiuses_mul_t k, EntityTree& tree) {
    if (points.size() < 2)
        return;
    std::vector<bridge_point_t> const bp = BridgePoints(proxy, points, scales);
    // The plank spacing comes from item text: a spacing that is not a positive number never reaches
    // the end of a gap, and a tiny one lays planks beyond counting.
    double longest = 0.0;
    // The limit on planks is checked against the longest gap before anything is built, so a
    // refused bridge leaves no bodies behind.
    for (std::size_t i = 0; i + 1 < bp.size(); ++i)
        longest = std::max(longest, static_cast<double>(math::length(At(bp[i + 1].p, bp[i + 1].h) - At(bp[i].p, bp[i].h))));
    // Written as a negated comparison so that a NaN spacing is refused too.
    if (!(k.first > 0.0f) || !std::isfinite(k.first) || longest / k.first > kMaxPlanksPerGap) {
        LOG_W << "Bridge planks at" << points.front().x << points.front().y << "refused: plank spacing" << k.first
              << "is not a usable positive number";
        return;
    }
    std::uint64_t counter = PolylineSeed(points.front());
    float const post_w = 6.0f * k.second;
    for (std::size_t i = 0; i < bp.size(); ++i) {
        bridge_point_t const& q = bp[i];
        if (q.s > 1.0f) {
            AddNetBar(tree, counter, q.a, At(q.a, q.h), m, k.second, true, 2, post_w);
            AddNetBar(tree, counter, q.b, At(q.b, q.h), m, k.second, true, 2, post_w);
        }
        if (i + 1 == bp.size())
            break;
        bridge_point_t const& r = bp[i + 1];
        float const gap = math::length(At(r.p, r.h) - At(q.p, q.h));
        float const step = k.first / gap;
        // Stops half a spacing short of the next point, whose own gap begins with a plank there. A
        // gap of 10 with spacing 2 has step 0.2 and end 0.9, so planks lie at 0, 0.2, 0.4, 0.6 and
        // 0.8.
        float const end = 1.0f - 0.5f * k.first / gap;
        for (std::uint32_t n = 0;; ++n) {
            float const t = static_cast<float>(n) * step;
            // Two points at the same place make `t` NaN (0 times infinity); the negated test ends
            // the loop then, where `t >= end` would not.
            if (!(t < end))
                break;
            float const z = q.h + (r.h - q.h) * t;
            V3 const a = q.a + (r.a - q.a) * t;
            V3 const b = q.b + (r.b - q.b) * t;
            AddNetBar(tree, counter, At(a, z), At(b, z), m, k.second, true, 1, 8.0f * k.first);
        }
        // The two side beams and the middle one run half of `k.second` above the planks' line.
        float const lift = 0.5f * k.second;
        V3 const mq = (q.a + q.b) * 0.5f;
        V3 const mr = (r.a + r.b) * 0.5f;
        for (auto const& [from, to] : {std::pair{q.a, r.a}, std::pair{mq, mr}, std::pair{q.b, r.b}})
            AddNetBar(tree, counter, At(from, q.h + lift), At(to, r.h + lift), m, k.second, false, 2, post_w);
    }
}

// Builds each gap as stacked layers, one stone body per layer, from the lower ground to `top`.
// Draws run on through layers and gaps, so the layers vary.
void BuildStoneWall(SceneProxy const& proxy, std::vector<V3> points, point_scale_map_t const& scales,
                    ENetPoleMaterial m, net_radiuses_mul_t, EntityTree& tree) {
    if (points.size() < 2)
        return;
    std::uint64_t c = PolylineSeed(points.front()) + kGolden;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        V3 const a = points[i];
        V3 const b = points[i + 1];
        auto const found = scales.find(a);
        // Unlike ScaleAt, a missing scale is an error here. It is looked up for the start of each
        // gap, so the last point needs none.
        if (found == scales.end())
            throw std::out_of_range("Couldn't find key.");
        float const g = found->second;
        float const ga = TerrainHeight(proxy, a.x, a.y);
        float const gb = TerrainHeight(proxy, b.x, b.y);
        float const lo = std::min(ga, gb);
        // The wall clears the higher ground by its scale: grounds 3 and 5 with scale 2 give a top
        // of 7 over a base of 3, which makes two layers of 2.
        float const top = g + std::max(ga, gb);
        if (!std::isfinite(top - lo)) {
            LOG_W << "Stone wall gap at" << a.x << a.y << "has no height (scale" << g << "): no stones";
            continue;
        }
        float const wanted = std::ceil((top - lo) / 2.0f);
        if (wanted > static_cast<float>(kMaxWallLayers))
            LOG_W << "Stone wall gap at" << a.x << a.y << "cut to" << kMaxWallLayers << "layers: its scale is too large";
        // Clamped while still a float, because converting a value beyond the range of int is
        // undefined; a flat wall still gets one layer.
        int const layers = static_cast<int>(std::clamp(wanted, 1.0f, static_cast<float>(kMaxWallLayers)));
        float const thickness = (top - lo) / static_cast<float>(layers);
        math::Vec2<float> const flat{b.x - a.x, b.y - a.y};
        float const len = math::length(flat);
        V3 const dir = math::length_sq(flat) <= math::zero_length_sq ? V3{0.0f, 1.0f, 0.0f}
                                                                      : V3{flat.x / len, flat.y / len, 0.0f};
        float const u = len - 1.0f;
        // About two capsules per unit and at least two. A gap of 5 has u = 4, so 8 capsules spaced
        // 4/7 apart, from 1 past `a` to exactly `b`.
        int const count = static_cast<int>(std::ceil(std::max(2.0f, 2.0f * u)));
        float const spacing = u / static_cast<float>(std::max(count - 1, 1));
        // Equals 0.55 of the gap's length, a tenth more than half: 2.75 for a gap of 5.
        float const half = std::sqrt(len * len * 0.25f * 1.21f);
        V3 const mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0.0f};
        for (int layer = 1; layer <= layers; ++layer) {
            float const zb = lo + static_cast<float>(layer - 1) * thickness;
            float const zt = lo + static_cast<float>(layer) * thickness;
            c += 2;
            // Turns about half the layers end for end, then bends the direction 5% towards a
            // random vector, so that the same mesh does not repeat visibly up the wall.
            V3 row = RandomDoubleAt(c - 1) < 0.5 ? -dir : dir;
            V3 const v = RandomUnitVectorFromTable(static_cast<std::uint32_t>(c));
            row = Unit(row + (v - row) * 0.05f, dir);
            V3 const centre{mid.x, mid.y, (zb + zt) * 0.5f};
            ns_entitydata::NetPole pole;
            pole.position = centre;
            pole.axis = {0.0f, 0.0f, 1.0f};
            pole.bounds = WidenedBox({At(a, zb), At(a, zt), At(b, zb)}, 1.0f);
            SetModel(pole, MakeAxesTransform(row, {0.0f, 0.0f, 1.0f}, centre, 1.0f, half, thickness / 2.0f));
            pole.material = m;
            std::uint32_t const id = AddNetPoleBody(tree, S::Net_Stone0, pole);
            Entity& e = tree.entity(id);
            // Every layer's body gets capsules over the wall's full height, not just its own
            // slice.
            for (int s = 0; s < count; ++s) {
                V3 const at = a + dir * (static_cast<float>(s) * spacing + 1.0f);
                V3 const bottom = At(at, lo);
                // Equal heights would give a capsule without length, so the upper end is moved
                // down by 0.025.
                V3 const upper = lo == top ? At(at, lo - 0.025f) : At(at, top);
                e.shapes_.push_back({.geometry = math::Capsule{bottom, upper, 0.5f}});
            }
        }
    }
}

// Returns null for a sub-type that has no builder here. The pointer leads into a static map that
// is not changed after its creation, so callers may keep it.
NetBuilderFn const* FindNetBuilder(EGameItemSub sub) {
    static std::map<EGameItemSub, NetBuilderFn> const builders = {
        {S::Net_Stone0, BuildStoneWall},
        {S::Net_Stone1, BuildStoneWall},
        {S::Net_GarsGard_Straight0, BuildGarsGardStraight},
        {S::Net_GarsGard_Straight1, BuildGarsGardStraight},
        {S::Net_GarsGard_Aligned0, BuildGarsGardAligned},
        {S::Net_GarsGard_Aligned1, BuildGarsGardAligned},
        {S::Net_Bridge_RailTypeA0, BuildBridgeRailA},
        {S::Net_Bridge_RailTypeA1, BuildBridgeRailA},
        {S::Net_Bridge_RailTypeB0, BuildBridgeRailB},
        {S::Net_Bridge_RailTypeB1, BuildBridgeRailB},
        {S::Net_Bridge_RailTypeC0, BuildBridgeRailC},
        {S::Net_Bridge_RailTypeC1, BuildBridgeRailC},
        {S::Net_Bridge_RailWideA0, BuildBridgeRailWide},
        {S::Net_Bridge_RailWideA1, BuildBridgeRailWide},
        {S::Net_Staket0, BuildStaket},
        {S::Net_Staket1, BuildStaket},
        {S::Net_Bridge_Planks0, BuildBridgePlanks},
        {S::Net_Bridge_Planks1, BuildBridgePlanks},
    };
    auto const it = builders.find(sub);
    return it == builders.end() ? nullptr : &it->second;
}

}  // namespace game::net_renderer_util
