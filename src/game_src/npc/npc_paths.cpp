/*
 * Lays out the points a character walks through, working in the horizontal plane and taking
 * heights from the terrain through on_ground and TerrainHeight. append_zigzag does the shared
 * work: BuildZigzagPath calls it once, while BuildTrackPath calls it for each leg between
 * neighbouring TrackPoint crossings and joins the results. Nothing is kept between calls except
 * the caller's random cursor, so the order and number of draws decide what later callers get.
 */
#include "game_src/npc/npc_paths.h"

#include <array>
#include <cmath>
#include <numbers>

#include "game_src/session/random_sequences.h"
#include "game_src/scene/scene_proxy.h"

namespace game {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = kPi / 180.0f;

math::Vec3<float> on_ground(SceneProxy const& terrain, float x, float y) {
    return {x, y, TerrainHeight(terrain, x, y)};
}

// The angle between two headings, in [0, pi].
float angle_between(float a, float b) {
    // The remainder drops whole turns, so neither heading has to be normalised first. 350 and 10
    // degrees differ by 340, which is more than half a turn and so becomes 20.
    float d = std::fmod(std::fabs(a - b), 2.0f * kPi);
    return d > kPi ? 2.0f * kPi - d : d;
}

// Zigzag points from `start` to `end` appended to `path`.
void append_zigzag(npc_path_t& path, math::Vec3<float> const& start, math::Vec3<float> const& end, float width,
                   SceneProxy const& terrain, std::uint64_t& random_cursor) {
    math::Vec3<float> const way = end - start;
    float const length = math::length(way);
    // This default stays when the way has no horizontal extent, where dividing by `flat` would
    // divide by zero.
    math::Vec2<float> normal{0.0f, 1.0f};
    float const flat = std::sqrt(way.x * way.x + way.y * way.y);
    if (flat > 0.0f)
        normal = {-way.y / flat, way.x / flat};

    // Drawn before the length test, so a short way uses up a table entry too and later draws do
    // not depend on how long this way was.
    double const coin = RandomDoubleAt(++random_cursor);
    if (length > 10.0f) {
        float side = coin < 0.5 ? -1.0f : 1.0f;
        // `t` is in metres along the way. For 22 m the points fall at 5, 10 and 15, since 20 is
        // past the limit of 17.
        for (float t = 5.0f; t < length - 5.0f; t += 5.0f) {
            math::Vec3<float> const along = start + way * (t / length);
            path.push_back(on_ground(terrain, along.x + normal.x * width * side, along.y + normal.y * width * side));
            side = -side;
        }
    }
    // The end keeps the height it came with. The start is never added, so legs can be chained
    // without doubling the point where they meet.
    path.push_back(end);
}

}  // namespace

float TerrainHeight(SceneProxy const& terrain, float x, float y) {
    return terrain.GetGroundPoint({x, y}).z;
}

math::Vec3<float> TrackPoint(ground_paths_t const& paths, std::size_t t, std::size_t j, std::uint32_t id,
                             SceneProxy const& terrain) {
    std::vector<math::Vec4<float>> const& path = paths[t];
    math::Vec4<float> const& p = path[j];
    // At either end of the path the missing neighbour is replaced by the point itself, so the
    // direction comes from one side only. A path of one point gives a run of zero, and both
    // crossing ends then fall on the point.
    math::Vec4<float> const& a = path[j == 0 ? j : j - 1];
    math::Vec4<float> const& b = path[j + 1 < path.size() ? j + 1 : j];
    math::Vec2<float> across{0.0f, 0.0f};
    float const run = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    if (run > 0.0f)
        across = {-(b.y - a.y) / run, (b.x - a.x) / run};  // the path's direction turned by +90 degrees
    float const w = p.w;
    math::Vec2<float> const first{p.x - across.x * w, p.y - across.y * w};
    math::Vec2<float> const second{p.x + across.x * w, p.y + across.y * w};
    // Picked by id and indices instead of the cursor, so repeated calls agree: the end of one leg
    // in BuildTrackPath is exactly the start of the next.
    float const r = RandomFloatAt(std::uint64_t(id) + j + t);
    float const z0 = TerrainHeight(terrain, first.x, first.y);
    float const z1 = TerrainHeight(terrain, second.x, second.y);
    return {first.x + (second.x - first.x) * r, first.y + (second.y - first.y) * r, z0 + (z1 - z0) * r};
}

npc_path_t BuildZigzagPath(math::Vec3<float> const& start, math::Vec3<float> const& end, float width,
                           SceneProxy const& terrain, std::uint64_t& random_cursor) {
    npc_path_t path;
    append_zigzag(path, start, end, width, terrain, random_cursor);
    return path;
}

npc_path_t BuildRandomWalk(math::Vec3<float> const& position, float heading, float spread,
                           SceneProxy const& terrain, std::uint64_t& cursor) {
    npc_path_t path;
    math::Vec3<float> at = position;
    for (int k = 0; k < 10; ++k) {
        float const turn = RandomFloatAt(cursor + 1);
        float const stride = RandomFloatAt(cursor + 2);
        cursor += 2;
        // A draw of 0.5 goes straight on; with a spread of 90 degrees, 0.75 turns by 67.5 - 45 =
        // 22.5 degrees. The heading carries over, so turns add up from step to step.
        heading += turn * spread - spread / 2.0f;
        float const step = 5.0f + 5.0f * stride;
        at = on_ground(terrain, at.x + std::cos(heading) * step, at.y + std::sin(heading) * step);
        path.push_back(at);
    }
    return path;
}

npc_path_t BuildGroomerLine(math::Vec3<float> const& position, float heading, SceneProxy const& terrain) {
    float best = 0.0f;
    for (float const axis : {0.0f, 90.0f * kDegree, 180.0f * kDegree, 270.0f * kDegree}) {
        if (angle_between(axis, heading) < angle_between(best, heading))
            best = axis;
    }
    // Whole quarter turns, so that the line runs exactly along a grid axis.
    std::array<math::Vec2<float>, 4> constexpr axes{{{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}}};
    // Rounding comes before the cast because the division may land just below a whole number, and
    // truncation would then pick the neighbouring axis.
    math::Vec2<float> const dir = axes[static_cast<std::size_t>(std::lround(best / (90.0f * kDegree))) % 4];
    math::Vec2<float> const left{-dir.y, dir.x};
    math::Vec2<float> const start{position.x + left.x * 2.0f, position.y + left.y * 2.0f};
    npc_path_t path;
    for (int k = 0; k < 10; ++k) {
        // Dividing by 9 puts the first of the ten points at 0 m and the last at 150 m, about 16.7
        // m apart.
        float const along = 150.0f * static_cast<float>(k) / 9.0f;
        path.push_back(on_ground(terrain, start.x + dir.x * along, start.y + dir.y * along));
    }
    return path;
}

std::optional<math::Vec3<float>> FindDownhillProbe(math::Vec3<float> const& position, float heading,
                                                   SceneProxy const& terrain) {
    float const first = heading - 60.0f * kDegree;
    // Eighteen probes have 17 gaps, so the last one lands on +60 degrees. None points straight
    // ahead: the middle two lie about 3.5 degrees to either side.
    float const step = 120.0f / 17.0f * kDegree;
    std::optional<math::Vec3<float>> lowest;
    for (int k = 0; k < 18; ++k) {
        float const a = first + step * static_cast<float>(k);
        math::Vec3<float> const p =
            on_ground(terrain, position.x + std::cos(a) * 10.0f, position.y + std::sin(a) * 10.0f);
        // The first probe is always taken, which makes the dereference after the loop valid. Among
        // equally low probes the earliest angle stays.
        if (!lowest || p.z < lowest->z)
            lowest = p;
    }
    // A probe counts only when it lies at least 1 m lower: with "no more than 1 m higher" every probe
    // on flat ground would qualify and a character with nothing to do would walk circles instead of
    // standing idle.
    if (lowest->z > TerrainHeight(terrain, position.x, position.y) - 1.0f)
        return std::nullopt;
    return lowest;
}

std::optional<npc_path_t> BuildTrackPath(ground_paths_t const& paths, math::Vec3<float> const& position,
                                         std::uint32_t id, float width, SceneProxy const& terrain,
                                         std::uint64_t& random_cursor) {
    std::optional<std::pair<std::size_t, std::size_t>> chosen;
    float nearest_sq = 0.0f;
    for (std::size_t t = 0; t < paths.size(); ++t) {
        std::vector<math::Vec4<float>> const& path = paths[t];
        if (path.size() < 3)
            continue;
        // Leaving out the last two points guarantees at least two legs ahead of the chosen one.
        // The size check above also drops paths too short for that.
        for (std::size_t j = 0; j + 2 < path.size(); ++j) {
            math::Vec3<float> const p{path[j].x, path[j].y, path[j].z};
            if (p.z > position.z - 5.0f)
                continue;
            // The distance includes height and is compared squared, 400 standing for 20 m. With
            // the 5 m drop already required, a point can be at most about 19.4 m away
            // horizontally.
            float const d_sq = math::length_sq(p - position);
            if (d_sq >= 400.0f)
                continue;
            if (!chosen || d_sq < nearest_sq) {
                chosen = std::pair{t, j};
                nearest_sq = d_sq;
            }
        }
    }
    if (!chosen)
        return std::nullopt;
    auto const [t, j] = *chosen;
    // On a path of ten points, j = 2 gives last = 7 and five legs, while j = 7 gives last = 9 and
    // two. Each leg moves the cursor on by one.
    std::size_t const last = std::min(j + 5, paths[t].size() - 1);
    npc_path_t result;
    for (std::size_t k = j; k < last; ++k)
        append_zigzag(result, TrackPoint(paths, t, k, id, terrain), TrackPoint(paths, t, k + 1, id, terrain),
                      width, terrain, random_cursor);
    if (result.empty())
        result.push_back(TrackPoint(paths, t, j, id, terrain));
    return result;
}

npc_path_t BuildDetourPath(math::Vec3<float> const& position, math::Vec3<float> const& detour) {
    npc_path_t path;
    path.push_back((position + detour) * 0.5f);
    path.push_back(detour);
    return path;
}

}  // namespace game
