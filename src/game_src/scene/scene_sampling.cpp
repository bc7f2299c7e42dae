/*
 * Turns world positions into grid cells and reads material, height, normal and fall line from
 * them. Each query maps its position through WorldToGrid, then either rounds to a cell or
 * interpolates. The results build on one another: the material shifts the height, six such heights
 * make a normal, and the normal gives the fall line. Nothing is stored between calls.
 */
#include "game_src/scene/scene_sampling.h"

#include <cmath>

#include "math_src/grid_sample.h"
#include "util_src/exception.h"

namespace game::ns_scene {
namespace {

bool is_special(unsigned char m) {
    return m >= 100 && m <= 199;
}

// A zero width or height leaves no valid index to clamp to, so the samplers that read a grid
// directly call this first.
template <typename T>
void require_cells(math::marray<T> const& grid) {
    math::marray_size_t const size = grid.size();
    KESTEL_ASSERT_MSG(size.product() > 0, "width:" << size.width << "height:" << size.height);
}

math::Vec3<float> normalised_or_up(math::Vec3<float> const& v) {
    float const len_sq = math::length_sq(v);
    if (len_sq <= math::zero_length_sq)
        return {0.0f, 0.0f, 1.0f};
    return v / std::sqrt(len_sq);
}

std::int32_t nearest_index(float p, float lo, float hi, std::int32_t n) {
    std::int32_t const i = NearestCell(WorldToGrid(p, lo, hi, n));
    return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

}  // namespace

float WorldToGrid(float p, float lo, float hi, std::int32_t n) {
    float const last = static_cast<float>(n - 1);
    // For p = 30 on [0, 100] with n = 5 this is 30 * 4 / 100 = 1.2. If hi equals lo, the division
    // gives an infinity or NaN, which the next line turns into an end cell.
    float const g = ((p - lo) * last) / (hi - lo);
    // NaN fails g > 0 and so ends as 0; swapping the comparisons round would let it through to the
    // integer casts.
    return g > 0.0f ? (g < last ? g : last) : 0.0f;
}

std::int32_t NearestCell(float g) {
    // The cast cuts towards zero, hence the half added first: 2.4 becomes 2.9 and gives 2, while
    // 2.5 becomes 3.0 and gives 3. Zero takes the minus branch, and -0.5 is cut to 0.
    return static_cast<std::int32_t>(g > 0.0f ? g + 0.5f : g - 0.5f);
}

float MaterialDepthOffset(unsigned char material) {
    switch (material) {
        case 200:
        case 205:
            return -1.5f;
        case 201:
        case 204:
        case 206:
            return -0.025f;
        case 202:
        case 203:
            return -0.05f;
        default:
            return 0.0f;
    }
}

unsigned char SampleMaterialIdx(math::marray<unsigned char> const& materials, math::Vec2<float> world_min,
                                math::Vec2<float> world_max, math::Vec2<float> pos) {
    require_cells(materials);
    math::marray_size_t const size = materials.size();
    std::int32_t const i = nearest_index(pos.x, world_min.x, world_max.x, size.width);
    std::int32_t const j = nearest_index(pos.y, world_min.y, world_max.y, size.height);
    unsigned char const c = materials(i, j);
    if (is_special(c))
        return c;
    // Cells on the outer ring lack some neighbours, so they return here; the loop below can then
    // index all eight without bounds checks.
    if (i <= 0 || j <= 0 || i + 1 >= size.width || j + 1 >= size.height)
        return c;
    // The order decides between several special neighbours: with 120 at (i+1, j-1) and 150 at
    // (i-1, j), the result is 120, because its entry comes earlier.
    constexpr std::int32_t kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (auto const& d : kNeighbours) {
        unsigned char const n = materials(i + d[0], j + d[1]);
        if (is_special(n))
            return n;
    }
    return c;
}

float SampleHeight(math::marray<float> const& heights, math::marray<unsigned char> const& materials,
                   math::Vec2<float> world_min, math::Vec2<float> world_max, math::Vec2<float> pos) {
    float const h = SampleGridBilinear(heights, world_min, world_max, pos);
    // The height is interpolated but the offset comes from a single material, so the ground can
    // step at a cell boundary. Material 200 over a height of 10 gives 8.5; if a special neighbour
    // is reported instead, the offset is 0.
    return h + MaterialDepthOffset(SampleMaterialIdx(materials, world_min, world_max, pos));
}

math::Vec3<float> SampleGroundNormal(math::marray<float> const& heights,
                                     math::marray<unsigned char> const& materials,
                                     math::Vec2<float> world_min, math::Vec2<float> world_max, float x,
                                     float y, float a, float b) {
    float const r = 0.8f * (a < b ? a : b);
    auto point = [&](float px, float py) {
        return math::Vec3<float>{px, py, SampleHeight(heights, materials, world_min, world_max, {px, py})};
    };
    // The second triangle is the first turned by half a turn about (x, y), so averaging the two
    // balances their lopsided shapes. Both list their corners counter-clockwise, which keeps both
    // normals pointing up.
    math::Vec3<float> const a0 = point(x, y + r);
    math::Vec3<float> const a1 = point(x - r / 2.0f, y - r);
    math::Vec3<float> const a2 = point(x + r / 2.0f, y - r);
    math::Vec3<float> const na = normalised_or_up(math::cross(a1 - a0, a2 - a0));
    math::Vec3<float> const b0 = point(x, y - r);
    math::Vec3<float> const b1 = point(x + r / 2.0f, y + r);
    math::Vec3<float> const b2 = point(x - r / 2.0f, y + r);
    math::Vec3<float> const nb = normalised_or_up(math::cross(b1 - b0, b2 - b0));
    // This is the midpoint of the two normals, which is shorter than 1 when they differ, so it is
    // normalised again.
    return normalised_or_up(na + (nb - na) * 0.5f);
}

std::optional<math::Vec3<float>> SampleFallLine(math::marray<float> const& heights,
                                                math::marray<unsigned char> const& materials,
                                                math::Vec2<float> world_min, math::Vec2<float> world_max,
                                                float x, float y, float a, float b) {
    math::Vec3<float> const n = SampleGroundNormal(heights, materials, world_min, world_max, x, y, a, b);
    math::Vec3<float> const h{n.x, n.y, 0.0f};
    // c is horizontal and runs across the slope; crossing n with it gives the uphill tangent,
    // negated at the end. For n = (0.6, 0, 0.8), c is (0, 0.48, 0), d is (-0.384, 0, 0.288) and
    // the result is (0.8, 0, -0.6).
    math::Vec3<float> const c = math::cross(n, h);
    math::Vec3<float> const d = math::cross(n, c);
    float const len_sq = math::length_sq(d);
    // On level ground n has no horizontal part, so h, c and d are all zero and no direction
    // exists.
    if (len_sq <= math::zero_length_sq)
        return std::nullopt;
    return -d / std::sqrt(len_sq);
}

float SampleGridBilinear(math::marray<float> const& grid, math::Vec2<float> world_min,
                         math::Vec2<float> world_max, math::Vec2<float> pos) {
    require_cells(grid);
    math::marray_size_t const size = grid.size();
    return math::grid_sample_bilinear(grid, WorldToGrid(pos.x, world_min.x, world_max.x, size.width),
                                      WorldToGrid(pos.y, world_min.y, world_max.y, size.height));
}

float SampleGridNearest(math::marray<float> const& grid, math::Vec2<float> world_min,
                        math::Vec2<float> world_max, math::Vec2<float> pos) {
    require_cells(grid);
    math::marray_size_t const size = grid.size();
    return grid(nearest_index(pos.x, world_min.x, world_max.x, size.width),
                nearest_index(pos.y, world_min.y, world_max.y, size.height));
}

math::Vec3<float> SampleGroundPointNearest(math::marray<float> const& grid, math::Vec2<float> world_min,
                                           math::Vec2<float> world_max, math::Vec2<float> pos) {
    return {pos.x, pos.y, SampleGridNearest(grid, world_min, world_max, pos)};
}

}  // namespace game::ns_scene
