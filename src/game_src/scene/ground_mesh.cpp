// A block is a square of the height grid. Within it, each row of cells is cut into runs of one
// kind; a run is a triangle strip along the row, and the runs of one kind are chained into a single
// strip by repeating the last vertex of a run and the first of the next (the two degenerate
// triangles keep the winding, since every run has an even vertex count). The block's range adds one
// copy of the strip's first vertex before it and one of its last after it, so two ranges that follow
// each other in the buffer join into one strip when the renderer merges them.

#include "game_src/scene/ground_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game_src/scene/ground_lod.h"
#include "game_src/scene/scene_data.h"
#include "gl_src/gl_headers.h"
#include "math_src/bounds.h"
#include "math_src/vertex_pack.h"
#include "util_src/exception.h"

namespace game::ns_ground {
namespace {

constexpr float kBlockMetres = 64.0f;
constexpr float kNormalMapMetres = 8.0f;  // one repeat of the normal map
constexpr float kProbeLift = 0.3f;        // metres above the block the occlusion probes sit
constexpr float kTreeMargin = 5.0f;       // metres the block tree reaches past the blocks

// The vertex streams of one kind's mesh while it is built.
struct streams_t {
    std::vector<math::Vec3<float>> positions;
    std::vector<std::array<std::int16_t, 3>> normals;
    std::vector<std::array<std::uint16_t, 2>> occlusion;
    std::vector<math::Vec2<float>> normal_uv;

    std::size_t size() const { return positions.size(); }
    void push_copy(std::size_t k) {
        positions.push_back(positions[k]);
        normals.push_back(normals[k]);
        occlusion.push_back(occlusion[k]);
        normal_uv.push_back(normal_uv[k]);
    }
};

struct grid_t {
    ground_terrain_t const& t;
    math::marray_size_t n;
    math::Vec2<float> cell;  // metres between grid points

    math::Vec3<float> position(std::int32_t i, std::int32_t j) const {
        return {t.world_min.x + cell.x * static_cast<float>(i),
                t.world_min.y + cell.y * static_cast<float>(j), t.heights(i, j)};
    }
    // Central differences over the neighbouring grid points (one-sided at the edges).
    math::Vec3<float> normal(std::int32_t i, std::int32_t j) const {
        std::int32_t const i0 = std::max(0, i - 1);
        std::int32_t const i1 = std::min(n.width - 1, i + 1);
        std::int32_t const j0 = std::max(0, j - 1);
        std::int32_t const j1 = std::min(n.height - 1, j + 1);
        float const gx = (t.heights(i1, j) - t.heights(i0, j)) / (cell.x * static_cast<float>(i1 - i0));
        float const gy = (t.heights(i, j1) - t.heights(i, j0)) / (cell.y * static_cast<float>(j1 - j0));
        math::Vec3<float> const v{-gx, -gy, 1.0f};
        return v / math::length(v);
    }
    void push(streams_t& s, std::int32_t i, std::int32_t j) const {
        math::Vec3<float> const p = position(i, j);
        math::Vec3<float> const nrm = normal(i, j);
        s.positions.push_back(p);
        s.normals.push_back(
            {math::pack_snorm16(nrm.x), math::pack_snorm16(nrm.y), math::pack_snorm16(nrm.z)});
        auto unorm16 = [](float v) {
            return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
        };
        s.occlusion.push_back({unorm16((p.x - t.world_min.x) / (t.world_max.x - t.world_min.x)),
                               unorm16((p.y - t.world_min.y) / (t.world_max.y - t.world_min.y))});
        s.normal_uv.push_back({p.x / kNormalMapMetres, p.y / kNormalMapMetres});
    }
};

// The grid columns (or rows) a block spans with the given step: from `from` to `to`, the last one
// always included.
std::vector<std::int32_t> Stops(std::int32_t from, std::int32_t to, std::int32_t step) {
    std::vector<std::int32_t> out;
    for (std::int32_t k = from; k < to; k += step)
        out.push_back(k);
    out.push_back(to);
    return out;
}

// Points along one side of `points` grid points at `step`, the last one always included.
std::int64_t PointsAtStep(std::int32_t points, std::int32_t step) {
    return (std::int64_t{points} - 1 + step - 1) / step + 1;
}

// Appends the strip of one ground kind over one block to `s`; returns false when the kind has no
// cell in the block. The cell between stops (xs[a], ys[b]) and (xs[a + 1], ys[b + 1]) takes the
// kind of its lower left grid point.
bool AppendBlockStrip(grid_t const& g, std::vector<std::int32_t> const& xs,
                      std::vector<std::int32_t> const& ys, unsigned char kind, streams_t& s) {
    auto const kind_at = [&](std::int32_t i, std::int32_t j) { return g.t.kinds(i, j); };
    bool any = false;
    for (std::size_t b = 0; b + 1 < ys.size(); ++b) {
        std::size_t a = 0;
        while (a + 1 < xs.size()) {
            if (kind_at(xs[a], ys[b]) != kind) {
                ++a;
                continue;
            }
            std::size_t end = a;
            while (end + 1 < xs.size() && kind_at(xs[end], ys[b]) == kind)
                ++end;
            // Cells a .. end - 1 of this row: a strip over columns a .. end.
            if (any) {
                s.push_copy(s.size() - 1);
                g.push(s, xs[a], ys[b + 1]);
            } else {
                g.push(s, xs[a], ys[b + 1]);  // the range's leading copy
            }
            any = true;
            for (std::size_t k = a; k <= end; ++k) {
                g.push(s, xs[k], ys[b + 1]);
                g.push(s, xs[k], ys[b]);
            }
            a = end;
        }
    }
    if (any)
        s.push_copy(s.size() - 1);  // the range's trailing copy
    return any;
}

GroundBlock MakeBlock(streams_t const& s, std::size_t first, unsigned char kind) {
    math::BoundingBox box;
    for (std::size_t k = first; k < s.size(); ++k)
        box = math::merge_bounds(box, s.positions[k]);
    GroundBlock block;
    block.value_a_ = static_cast<std::uint32_t>(first);
    block.value_b_ = static_cast<std::uint32_t>(s.size() - first);
    block.value_c_ = 2;
    block.box_ = box;
    block.byte_ = kind;
    float const top = box.max.z + kProbeLift;
    math::Vec3<float> const centre = (box.min + box.max) * 0.5f;
    float const radius = math::length(box.max - box.min) * 0.5f;
    block.points_ = {{box.min.x, box.min.y, top},
                     {box.max.x, box.min.y, top},
                     {box.max.x, box.max.y, top},
                     {box.min.x, box.max.y, top},
                     {centre.x, centre.y, centre.z + radius + kProbeLift}};
    return block;
}

gl::GLVBOHolder MakeVbo(streams_t const& s, bool normal_mapped) {
    gl::VertexData data{.vertex_count = static_cast<std::uint32_t>(s.size()), .streams = {}};
    data.streams.push_back({s.positions.data(), 12, 3, GL_FLOAT, 4});
    data.streams.push_back({s.normals.data(), 6, 3, GL_SHORT, 2});
    data.streams.push_back({s.occlusion.data(), 4, 2, GL_UNSIGNED_SHORT, 2});
    if (normal_mapped)
        data.streams.push_back({s.normal_uv.data(), 8, 2, GL_FLOAT, 4});
    return gl::GLVBOHolder(data);
}

// Throws for a terrain no mesh can be made of, before anything is allocated.
void CheckTerrain(ground_terrain_t const& t, std::int32_t step) {
    math::marray_size_t const n = t.heights.size();
    auto const sides = [](math::marray_size_t s) {
        return std::to_string(s.width) + " x " + std::to_string(s.height);
    };
    if (n.width < 2 || n.height < 2)
        throw util::exception("a ground mesh needs at least 2 x 2 height points, not " + sides(n));
    if (!(t.kinds.size() == n))
        throw util::exception("ground kinds of " + sides(t.kinds.size()) + " points for heights of " +
                              sides(n));
    math::Vec2<float> const extent = t.world_max - t.world_min;
    if (!std::isfinite(extent.x) || !std::isfinite(extent.y) || !(extent.x > 0.0f) || !(extent.y > 0.0f))
        throw util::exception("a ground mesh needs a world rectangle of positive finite extent");
    if (PointsAtStep(n.width, step) * PointsAtStep(n.height, step) > 4 * kMaxGroundMeshPoints)
        throw util::exception("a ground mesh of " + sides(n) + " height points at step " +
                              std::to_string(step) + " is larger than the ground may be");
    if (!std::all_of(t.heights.data().begin(), t.heights.data().end(),
                     [](float h) { return std::isfinite(h); }))
        throw util::exception("a ground mesh over a height that is not a finite number");
}

}  // namespace

unsigned char GroundMeshKind(unsigned char material, unsigned char water_material) {
    if (material > 100 && material < 200)
        return 100;
    if (water_material != 0 && material == water_material)
        return 204;
    return material;
}

std::int32_t GroundMeshStep(math::marray_size_t size, std::int64_t max_points) {
    std::int32_t step = 1;
    while (PointsAtStep(size.width, step) * PointsAtStep(size.height, step) >
               std::max<std::int64_t>(max_points, 4) &&
           step < std::max(size.width, size.height))
        ++step;
    return step;
}

std::map<EGroundMaterial, BlockHandler> MakeGroundHandlers(ground_terrain_t const& terrain,
                                                           std::int32_t step) {
    step = std::max(1, step);
    CheckTerrain(terrain, step);
    math::marray_size_t const n = terrain.heights.size();
    grid_t const g{terrain,
                   n,
                   {(terrain.world_max.x - terrain.world_min.x) / static_cast<float>(n.width - 1),
                    (terrain.world_max.y - terrain.world_min.y) / static_cast<float>(n.height - 1)}};
    // Cells per block side, a multiple of the step; never more than the grid has.
    float const per_block = std::clamp(kBlockMetres / g.cell.x, 1.0f, static_cast<float>(n.width));
    std::int32_t const block_cells =
        std::max(step, static_cast<std::int32_t>(std::lround(per_block)) / step * step);

    std::map<unsigned char, streams_t> streams;
    std::map<unsigned char, std::vector<GroundBlock>> blocks;
    for (unsigned char const kind : terrain.kinds.data())
        streams.try_emplace(kind);
    for (std::int32_t j0 = 0; j0 < n.height - 1; j0 += block_cells) {
        std::vector<std::int32_t> const ys = Stops(j0, std::min(j0 + block_cells, n.height - 1), step);
        for (std::int32_t i0 = 0; i0 < n.width - 1; i0 += block_cells) {
            std::vector<std::int32_t> const xs = Stops(i0, std::min(i0 + block_cells, n.width - 1), step);
            for (auto& [kind, s] : streams) {
                std::size_t const first = s.size();
                if (AppendBlockStrip(g, xs, ys, kind, s))
                    blocks[kind].push_back(MakeBlock(s, first, kind));
            }
        }
    }

    std::map<EGroundMaterial, BlockHandler> handlers;
    for (auto& [kind, list] : blocks) {
        BlockHandler handler;
        handler.blocks_ = std::move(list);
        handler.vbo_ = MakeVbo(streams.at(kind), IsNormalMappedGround(static_cast<EGroundMaterial>(kind)));
        handlers.emplace(static_cast<EGroundMaterial>(kind), std::move(handler));
    }
    return handlers;
}

void InstallGroundBlocks(SceneData& scene, std::map<EGroundMaterial, BlockHandler> handlers) {
    math::BoundingBox all;
    for (auto const& [kind, handler] : handlers)
        for (GroundBlock const& block : handler.blocks_)
            all = math::box_union(all, block.box_);
    scene.ResetBlockTree({all.min.x - kTreeMargin, all.min.y - kTreeMargin},
                         {all.max.x + kTreeMargin, all.max.y + kTreeMargin});
    for (auto& [kind, handler] : handlers) {
        AddGroundLods(handler);
        handler.indexed_ = gl::IndexIdenticalVertices(handler.vbo_);
        handler.lod_indexed_ = gl::IndexIdenticalVertices(handler.lod_vbo_);
        for (GroundBlock const& block : handler.blocks_)
            scene.BlockTreeInsert(0, block, block.box_);
    }
    scene.blockhandlers_ = std::move(handlers);
}

}  // namespace game::ns_ground
