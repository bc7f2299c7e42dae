/*
 * Builds coarser versions of ground blocks from their vertex data and picks the version to draw at
 * a distance. For each strip block, AddGroundLods recovers the grid of points behind the strip,
 * triangulates it at each factor and measures how far the result strays in height. That work runs
 * in parallel per block; a serial pass then copies the chosen vertices into one shared buffer and
 * fills in the ranges, which are not valid before it. A block whose points do not form a complete
 * grid gets no versions and is drawn as it is. GroundLodLevel later compares the stored errors
 * with what the distance allows.
 */
#include "game_src/scene/ground_lod.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "gl_src/gl_headers.h"
#include "util_src/parallel.h"

namespace game::ns_ground {
namespace {

// Marks a grid point that no vertex has claimed yet.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The vertex positions of a buffer, read from its interleaved bytes.
struct positions_t {
    // Held by reference, so the buffer must outlive this reader.
    gl::GLVBOHolder const& vbo;
    std::size_t offset;

    math::Vec3<float> operator()(std::size_t k) const {
        math::Vec3<float> p;
        // Copied bytewise because the interleaved data is raw bytes, not float objects.
        // AddGroundLods checks that the attribute is three floats before making a reader.
        std::memcpy(&p, vbo.raw_data().data() + k * vbo.stride() + offset, sizeof p);
        return p;
    }
};

// The grid points a block's strip passes through: their distinct x and y, and for each point the
// first vertex that sits on it.
struct block_grid_t {
    std::vector<float> xs;
    std::vector<float> ys;
    // Holds indices into the whole vertex buffer, not into the block's range.
    std::vector<std::uint32_t> vertex;  // (xs.size() x ys.size()), row by row

    // Counts cells, one fewer than the points: 9 distinct x values make 8 cells.
    std::int32_t nx() const { return static_cast<std::int32_t>(xs.size()) - 1; }
    std::int32_t ny() const { return static_cast<std::int32_t>(ys.size()) - 1; }
    std::uint32_t at(std::int32_t i, std::int32_t j) const {
        // With 9 columns, point (2, 3) is at 3 * 9 + 2 = 29.
        return vertex[static_cast<std::size_t>(j) * xs.size() + static_cast<std::size_t>(i)];
    }
};

// Values are merged only when exactly equal, so coordinates that differ by rounding become
// separate columns or rows.
std::vector<float> distinct(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// v must be present in the list, otherwise the result is the position of the next larger value or
// the end.
std::size_t index_of(std::vector<float> const& sorted, float v) {
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
}

// The grid of a strip block that covers every cell of the rectangle its points span, else nothing.
std::optional<block_grid_t> complete_grid(positions_t const& pos, GroundBlock const& block) {
    std::size_t const first = block.value_a_;
    std::size_t const count = block.value_b_;
    // Turns away blocks of separate triangles, ranges with fewer than three vertices besides the
    // linking ones, and ranges that run past the buffer.
    if (block.value_c_ == 0 || count <= block.value_c_ + 2 || first + count > pos.vbo.vertex_count())
        return std::nullopt;
    block_grid_t g;
    std::vector<float> xs;
    std::vector<float> ys;
    for (std::size_t k = first; k < first + count; ++k) {
        math::Vec3<float> const p = pos(k);
        // A NaN would break the ordering that the sort and the binary search depend on.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return std::nullopt;
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    g.xs = distinct(std::move(xs));
    g.ys = distinct(std::move(ys));
    if (g.nx() < 1 || g.ny() < 1)
        return std::nullopt;
    g.vertex.assign(g.xs.size() * g.ys.size(), kNone);
    std::vector<std::uint32_t> point(count);  // the grid point of each vertex of the range
    for (std::size_t k = 0; k < count; ++k) {
        math::Vec3<float> const p = pos(first + k);
        std::size_t const cell = index_of(g.ys, p.y) * g.xs.size() + index_of(g.xs, p.x);
        point[k] = static_cast<std::uint32_t>(cell);
        // The first vertex at a point represents it; the coarse versions use that vertex's normal
        // and other attributes.
        if (g.vertex[cell] == kNone)
            g.vertex[cell] = static_cast<std::uint32_t>(first + k);
    }
    // A grid point without a vertex means that the block does not fill its rectangle.
    if (std::find(g.vertex.begin(), g.vertex.end(), kNone) != g.vertex.end())
        return std::nullopt;
    // Each cell of the kind is two triangles of the strip; the linking triangles repeat a point.
    std::size_t triangles = 0;
    std::size_t const drawn = count - block.value_c_;
    // Starts at 1 to pass the leading linking vertex, and ends before the trailing ones. A single
    // cell with value_c_ = 2 has 6 vertices, 4 of them drawn, so k = 1 and 2 give its two
    // triangles.
    for (std::size_t k = 1; k + 2 < 1 + drawn; ++k)
        if (point[k] != point[k + 1] && point[k] != point[k + 2] && point[k + 1] != point[k + 2])
            ++triangles;
    // Every point can be present while a cell is still missing; the triangle count catches that.
    if (triangles != 2 * static_cast<std::size_t>(g.nx()) * static_cast<std::size_t>(g.ny()))
        return std::nullopt;
    return g;
}

// The triangles (grid points, counter-clockwise from above) of the version with this factor.
std::vector<std::pair<std::int32_t, std::int32_t>> coarse_triangles(block_grid_t const& g, std::int32_t f) {
    using point_t = std::pair<std::int32_t, std::int32_t>;
    // f must divide both nx and ny, or the last cells would reach past the grid; the caller checks
    // this.
    std::vector<point_t> out;
    std::int32_t const nx = g.nx();
    std::int32_t const ny = g.ny();
    for (std::int32_t y0 = 0; y0 < ny; y0 += f) {
        for (std::int32_t x0 = 0; x0 < nx; x0 += f) {
            std::int32_t const x1 = x0 + f;
            std::int32_t const y1 = y0 + f;
            // A cell away from the border needs only its four corners, because its neighbours use
            // the same full-length edges.
            if (x0 != 0 && y0 != 0 && x1 != nx && y1 != ny) {
                // The diagonal of the block's own cells, lower left to upper right.
                out.insert(out.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}});
                continue;
            }
            // A side on the block's border keeps all of its grid points, so the rim is the same in
            // every version; inner sides step by f. Each side leaves out its end corner, which the
            // next side adds. With f = 4, the lower left cell of a larger grid gets 4 + 1 + 1 + 4
            // = 10 points.
            std::vector<point_t> ring;  // the cell's outline, counter-clockwise from its lower left
            for (std::int32_t i = x0; i < x1; i += y0 == 0 ? 1 : f)
                ring.emplace_back(i, y0);
            for (std::int32_t j = y0; j < y1; j += x1 == nx ? 1 : f)
                ring.emplace_back(x1, j);
            for (std::int32_t i = x1; i > x0; i -= y1 == ny ? 1 : f)
                ring.emplace_back(i, y1);
            for (std::int32_t j = y1; j > y0; j -= x0 == 0 ? 1 : f)
                ring.emplace_back(x0, j);
            point_t const centre{x0 + f / 2, y0 + f / 2};
            // A fan around the middle point, one triangle per ring point; the modulo joins the
            // last point to the first.
            for (std::size_t k = 0; k < ring.size(); ++k)
                out.insert(out.end(), {centre, ring[k], ring[(k + 1) % ring.size()]});
        }
    }
    return out;
}

// The largest height difference between the block's grid points and the coarse surface over them.
float coarse_error(positions_t const& pos, block_grid_t const& g,
                   std::vector<std::pair<std::int32_t, std::int32_t>> const& triangles) {
    auto const p = [&](std::int32_t i, std::int32_t j) { return pos(g.at(i, j)); };
    float error = 0.0f;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        math::Vec3<float> const a = p(triangles[t].first, triangles[t].second);
        math::Vec3<float> const b = p(triangles[t + 1].first, triangles[t + 1].second);
        math::Vec3<float> const c = p(triangles[t + 2].first, triangles[t + 2].second);
        // Twice the signed area seen from above, positive for counter-clockwise. Triangles without
        // area are skipped, as the weights below divide by it.
        float const area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area <= 0.0f)
            continue;
        // Only grid points in the triangle's index rectangle are candidates, which keeps the
        // search local.
        std::int32_t const i0 = std::min({triangles[t].first, triangles[t + 1].first, triangles[t + 2].first});
        std::int32_t const i1 = std::max({triangles[t].first, triangles[t + 1].first, triangles[t + 2].first});
        std::int32_t const j0 = std::min({triangles[t].second, triangles[t + 1].second, triangles[t + 2].second});
        std::int32_t const j1 = std::max({triangles[t].second, triangles[t + 1].second, triangles[t + 2].second});
        for (std::int32_t j = j0; j <= j1; ++j) {
            for (std::int32_t i = i0; i <= i1; ++i) {
                math::Vec3<float> const q = p(i, j);
                // Barycentric weights in the xy plane: each is the share of the area opposite its
                // corner, and together they make 1.
                float const wb = ((q.x - a.x) * (c.y - a.y) - (c.x - a.x) * (q.y - a.y)) / area;
                float const wc = ((b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y)) / area;
                float const wa = 1.0f - wb - wc;
                // The small tolerance keeps points on an edge from being lost to rounding in both
                // triangles that share it.
                constexpr float kInside = -1e-4f;
                if (wa < kInside || wb < kInside || wc < kInside)
                    continue;
                // Where the coarse surface runs midway between heights 0 and 2 it stands at 1; a
                // grid point of height 1.5 there gives an error of 0.5.
                error = std::max(error, std::fabs(q.z - (wa * a.z + wb * b.z + wc * c.z)));
            }
        }
    }
    return error;
}

}  // namespace

void AddGroundLods(BlockHandler& handler) {
    // Old versions are dropped before the checks, so an early return leaves no ranges into a
    // replaced buffer and a repeated call starts afresh.
    for (GroundBlock& block : handler.blocks_)
        block.lods_.clear();
    handler.lod_vbo_ = gl::GLVBOHolder();
    gl::GLVBOHolder const& vbo = handler.vbo_;
    // The reader needs attribute 0 to be three floats that fit in the stride, and the bytes of all
    // the vertices to be in memory.
    if (vbo.layout().empty() || vbo.layout()[0].component_type != GL_FLOAT ||
        vbo.layout()[0].component_count != 3 || vbo.stride() < vbo.layout()[0].offset + 12 ||
        vbo.raw_data().size() < std::size_t{vbo.vertex_count()} * vbo.stride())
        return;
    positions_t const pos{vbo, static_cast<std::size_t>(vbo.layout()[0].offset)};

    // Per version, per block: the vertices of its triangles.
    std::vector<std::vector<std::vector<std::uint32_t>>> versions(
        kGroundLodFactors.size(), std::vector<std::vector<std::uint32_t>>(handler.blocks_.size()));
    // Blocks are independent: each part of the loop writes only its own blocks' entries.
    util::par_for(0, handler.blocks_.size(), [&](unsigned long b) {
        std::optional<block_grid_t> const grid = complete_grid(pos, handler.blocks_[b]);
        if (!grid)
            return;
        for (std::size_t level = 0; level < kGroundLodFactors.size(); ++level) {
            std::int32_t const f = kGroundLodFactors[level];
            // Stops instead of skipping, so that lods_[level] always matches versions[level]. A
            // block of 8 by 4 cells passes a factor of 4 but ends at a factor of 8.
            if (grid->nx() % f != 0 || grid->ny() % f != 0)
                break;
            auto const triangles = coarse_triangles(*grid, f);
            // first and count stay 0 here, since the place in the shared buffer depends on the
            // other blocks.
            handler.blocks_[b].lods_.push_back(GroundBlockLod{.error = coarse_error(pos, *grid, triangles)});
            for (auto const& [i, j] : triangles)
                versions[level][b].push_back(grid->at(i, j));
        }
    });

    std::uint32_t const stride = vbo.stride();
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    // Serial because each range starts where the one before it ended. The buffer holds all blocks
    // of one level, then those of the next.
    for (std::size_t level = 0; level < versions.size(); ++level) {
        for (std::size_t b = 0; b < handler.blocks_.size(); ++b) {
            std::vector<std::uint32_t> const& vertices = versions[level][b];
            if (vertices.empty())
                continue;
            GroundBlockLod& lod = handler.blocks_[b].lods_[level];
            lod.first = count;
            lod.count = static_cast<std::uint32_t>(vertices.size());
            count += lod.count;
            // Vertices are copied whole and repeated for each triangle that uses them, so the
            // result keeps the source layout and needs no indices.
            for (std::uint32_t const v : vertices) {
                std::uint8_t const* src = vbo.raw_data().data() + std::size_t{v} * stride;
                bytes.insert(bytes.end(), src, src + stride);
            }
        }
    }
    // With no versions at all, lod_vbo_ stays the empty holder set at the start.
    if (count == 0)
        return;
    handler.lod_vbo_ = gl::GLVBOHolder(gl::vbo_contents_t{.raw_data = std::move(bytes),
                                                          .vertex_count = count,
                                                          .stride = stride,
                                                          .target = vbo.target(),
                                                          .usage = vbo.usage(),
                                                          .layout = vbo.layout()});
}

// Returns 0 for the block itself and k + 1 for lods[k]; an empty span gives 0.
std::size_t GroundLodLevel(std::span<GroundBlockLod const> lods, float distance, float error_per_metre) {
    std::size_t level = 0;
    // Runs through all versions, so the last one that passes wins. With errors 0.1 and 0.3 and
    // 0.002 allowed per metre, 100 m allows 0.2 and gives level 1, while 200 m allows 0.4 and
    // gives level 2. Versions without vertices are passed over.
    for (std::size_t k = 0; k < lods.size(); ++k)
        if (lods[k].count != 0 && lods[k].error <= error_per_metre * distance)
            level = k + 1;
    return level;
}

}  // namespace game::ns_ground
