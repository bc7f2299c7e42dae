/*
 * Turns the raw bytes or decoded pixels of a dropped file into the grids a mountain is built from:
 * heights, materials, ski marks and ground blocks. Grid sizes, height range, world size and
 * material threshold come from number tokens in the file name, with defaults for all but the raw
 * grid size. A material map goes through one of two readers to plain floats, then through
 * MaterialsFromValues with the threshold. Results are returned as new values and the scene is only
 * read, so an exception here leaves it unchanged.
 */
#include "game_src/loading/dropped_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "game_src/loading/dropped_files.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/ground_mesh.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/random_sequences.h"
#include "misc_src/png_io.h"
#include "util_src/exception.h"

namespace game::ns_dropped {
namespace {

constexpr float kDefaultHeightRange = 500.0f;  // metres, without a "z" token
constexpr float kMetresPerHeightCell = 0.5f;   // without "w" and "h" tokens
constexpr float kMetresPerSkimarkCell = 0.11f;
constexpr float kMaxSkimarkSide = 15360.0f;
constexpr float kMaxSkimarkCells = 134217728.0f;  // 2^27
// Applied to both sides at once, so a ski mark grid that is too large keeps its proportions while
// it shrinks.
constexpr float kShrink = 0.999f;

// "maps/run_z300.r32" gives "run_z300". A name without a dot is kept whole, because rfind then
// returns npos and substr takes everything.
std::string_view FileStem(std::string_view path) {
    std::size_t const cut = path.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    return name.substr(0, name.rfind('.'));
}

// Kept apart from FloatsOf so that HeightsFromR32 can judge the size before any float is copied.
// Zero bytes pass this check.
void CheckWholeFloats(std::span<unsigned char const> bytes) {
    if (bytes.size() % sizeof(float) != 0)
        throw util::exception("a raw file of " + std::to_string(bytes.size()) +
                              " bytes holds no whole number of 32-bit floats");
}

std::vector<float> FloatsOf(std::span<unsigned char const> bytes) {
    CheckWholeFloats(bytes);
    std::vector<float> values(bytes.size() / sizeof(float));
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), bytes.size());  // little-endian, as the file is
    return values;
}

// One side may be left out of the name and is then worked out from the float count: 262144 floats
// with "x512" give y = 512. With neither side named it throws, since a square is not assumed.
math::marray_size_t RawGridSize(std::string_view path, std::size_t count) {
    std::int64_t x = ParseNamedIntInName(path, "x").value_or(0);
    std::int64_t y = ParseNamedIntInName(path, "y").value_or(0);
    auto const n = static_cast<std::int64_t>(count);
    if (x > 0 && y <= 0)
        y = n / x;
    else if (y > 0 && x <= 0)
        x = n / y;
    constexpr std::int64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
    // The division above drops any remainder, and the product test catches that: 1000 floats with
    // x 300 give y = 3, and 900 is not 1000. The side limits are tested before the multiplication,
    // so x * y fits in 64 bits. A count of zero always fails here.
    if (x <= 0 || y <= 0 || x > kMaxSide || y > kMaxSide || x * y != n)
        throw util::exception("Could not parse size: " + std::to_string(count) + " floats, x " + std::to_string(x) +
                              ", y " + std::to_string(y));
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// Needs n of at least 1, since std::clamp is undefined when its upper bound is below its lower
// one.
std::int32_t ClampCell(std::int32_t i, std::int32_t n) { return std::clamp(i, 0, n - 1); }

// fmod keeps the sign of u, so a negative result is moved up by n: -0.25 with n = 4 becomes 3.75.
// A tiny negative u can round to exactly n, which SampleWrapped allows for.
float Wrap(float u, std::int32_t n) {
    float const w = std::fmod(u, static_cast<float>(n));
    return w < 0.0f ? w + static_cast<float>(n) : w;
}

// The image (0..1 per byte) at (u, v) pixels, wrapped, bilinear.
float SampleWrapped(math::marray<unsigned char> const& image, float u, float v) {
    std::int32_t const w = image.size().width;
    std::int32_t const h = image.size().height;
    float const x = Wrap(u, w);
    float const y = Wrap(v, h);
    // Holds the index inside the image when Wrap returns exactly w. The fraction is then 1, so the
    // sample falls wholly on the wrapped neighbour, cell 0, which is the right one.
    auto const x0 = std::min(static_cast<std::int32_t>(x), w - 1);
    auto const y0 = std::min(static_cast<std::int32_t>(y), h - 1);
    // The last column blends into the first, and the last row likewise, so repeats of the image
    // join without a seam.
    std::int32_t const x1 = (x0 + 1) % w;
    std::int32_t const y1 = (y0 + 1) % h;
    float const fx = x - static_cast<float>(x0);
    float const fy = y - static_cast<float>(y0);
    auto const at = [&](std::int32_t i, std::int32_t j) { return static_cast<float>(image(i, j)) / 255.0f; };
    float const top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    float const bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return top + (bottom - top) * fy;
}

// The terrain normal of a height cell by central differences, one unit per cell; the border cells
// take their inner neighbour's.
math::Vec3<float> CellNormal(math::marray<float> const& heights, std::int32_t x, std::int32_t y) {
    math::marray_size_t const n = heights.size();
    // A grid this small has no inner cell, and the clamps below would get an upper bound under
    // their lower one.
    if (n.width < 3 || n.height < 3)
        return {0.0f, 0.0f, 1.0f};
    x = std::clamp(x, 1, n.width - 2);
    y = std::clamp(y, 1, n.height - 2);
    // The normal leans away from the rise: heights climbing by 1 per cell along x give (-2, 0, 2),
    // which is about (-0.71, 0, 0.71) at unit length.
    math::Vec3<float> const v{heights(x - 1, y) - heights(x + 1, y), heights(x, y - 1) - heights(x, y + 1), 2.0f};
    return v / math::length(v);  // never zero: z is 2
}

// pow of a negative base with a fractional exponent is NaN, so the magnitude is used there. A
// whole exponent keeps pow's sign, so an odd k gives negative weights for negative normal
// components.
float Power(float base, float k) {
    if (k == std::floor(k))
        return std::pow(base, k);
    return std::pow(std::fabs(base), k);
}

}  // namespace

// Stretches the stored values so that the lowest becomes 0 and the highest the "z" range: with
// "z300" and values from 10 to 20, a 15 becomes 150. The file's own units are therefore lost.
// RawGridSize has already thrown for an empty file, so the minimum and maximum exist.
math::marray<float> HeightsFromR32(std::span<unsigned char const> bytes, std::string_view path) {
    CheckWholeFloats(bytes);
    math::marray_size_t const size = RawGridSize(path, bytes.size() / sizeof(float));
    // No larger than an image height map may be, checked before the floats are copied out.
    if (size.width > misc::max_image_side || size.height > misc::max_image_side || size.product() > misc::max_image_pixels)
        throw util::exception("a raw height map of " + std::to_string(size.width) + " x " +
                              std::to_string(size.height) + " points, larger than a height map may be (" +
                              std::to_string(misc::max_image_side) + " a side, " +
                              std::to_string(misc::max_image_pixels) + " in all)");
    std::vector<float> values = FloatsOf(bytes);
    // Must come before the minimum and maximum are taken: a NaN breaks their ordering, and an
    // infinity would spoil the scaling of every cell.
    if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }))
        throw util::exception("a raw height file holds a value that is not a finite number");
    float const z_token = static_cast<float>(ParseNamedIntInName(FileStem(path), "z").value_or(-1));
    // A missing token reads as -1 and a negative one is treated the same way, while "z0" is
    // accepted and gives flat ground.
    float const range = z_token < 0.0f ? kDefaultHeightRange : z_token;
    auto const [lo, hi] = std::minmax_element(values.begin(), values.end());
    float const min = *lo;
    float const span = *hi - *lo;
    for (float& v : values)
        v = span > 0.0f ? range * (v - min) / span : 0.0f;  // equal values: flat ground at 0
    return math::marray<float>(size, std::move(values));
}

// Each pixel holds one 24-bit number in tenths of a metre, offset by 10000 m. Bytes (1, 134, 160)
// make 65536 + 34304 + 160 = 100000, which is height 0. Alpha is ignored, and unlike the raw map
// the heights are not rescaled.
math::marray<float> HeightsFromTerrainRgb(math::marray<math::Vec4<float>> const& image) {
    std::vector<float> heights;
    heights.reserve(image.data().size());
    for (math::Vec4<float> const& p : image.data()) {
        double const code = double{p.x} * 255.0 * 65536.0 + double{p.y} * 255.0 * 256.0 + double{p.z} * 255.0;
        heights.push_back(static_cast<float>(code * 0.1 - 10000.0));
    }
    return math::marray<float>(image.size(), std::move(heights));
}

math::Vec2<float> HeightMapWorldSize(std::string_view stem, math::marray_size_t grid) {
    std::int64_t const w = ParseNamedIntInName(stem, "w").value_or(0);
    std::int64_t const h = ParseNamedIntInName(stem, "h").value_or(0);
    // Both tokens are needed; one alone is ignored. Without them a grid of 1024 x 512 covers 512 x
    // 256 metres.
    if (w > 0 && h > 0)
        return {static_cast<float>(w), static_cast<float>(h)};
    return {static_cast<float>(grid.width) * kMetresPerHeightCell, static_cast<float>(grid.height) * kMetresPerHeightCell};
}

std::map<EGroundMaterial, ns_ground::BlockHandler> GroundOfTerrain(math::marray<float> const& heights,
                                                                   math::marray<unsigned char> const& materials,
                                                                   math::Vec2<float> world_min,
                                                                   math::Vec2<float> world_max) {
    // A material grid of another size than the heights' is read at the cell over each height point.
    math::marray_size_t const n = heights.size();
    math::marray_size_t const m = materials.size();
    std::vector<unsigned char> kinds;
    kinds.reserve(static_cast<std::size_t>(n.product()));
    for (std::int32_t j = 0; j < n.height; ++j)
        for (std::int32_t i = 0; i < n.width; ++i) {
            // An empty material grid counts as 100 everywhere. Otherwise the index is scaled down:
            // height column 1023 of 1024 over 512 materials reads column 511. As i stays below
            // n.width the result stays below m.width, and the 64-bit product cannot overflow.
            unsigned char const material =
                m.product() == 0 ? 100
                                 : materials(static_cast<std::int32_t>(std::int64_t{i} * m.width / n.width),
                                             static_cast<std::int32_t>(std::int64_t{j} * m.height / n.height));
            kinds.push_back(ns_ground::GroundMeshKind(material, 0));
        }
    math::marray<unsigned char> const kind_grid(n, std::move(kinds));
    return ns_ground::MakeGroundHandlers(
        {.world_min = world_min, .world_max = world_max, .heights = heights, .kinds = kind_grid},
        ns_ground::GroundMeshStep(heights.size()));
}

// A world 1024 m wide gives 9309 cells, rounded down to 9304. Sides come out as multiples of 8,
// and a side of fewer than 8 cells becomes 0, so callers must expect an empty grid.
math::marray_size_t SkimarkGridSize(math::Vec2<float> world_size) {
    math::Vec2<float> s{world_size.x / kMetresPerSkimarkCell, world_size.y / kMetresPerSkimarkCell};
    // Also guards the loops below: infinity times 0.999 stays infinity, and the first loop would
    // never end.
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || s.x <= 0.0f || s.y <= 0.0f)
        return {0, 0};
    while (s.x > kMaxSkimarkSide || s.y > kMaxSkimarkSide)
        s = {s.x * kShrink, s.y * kShrink};
    // The side limit alone is not enough, since 15360 x 15360 is about 236 million cells, above
    // the 2^27 allowed.
    while (s.x * s.y > kMaxSkimarkCells)
        s = {s.x * kShrink, s.y * kShrink};
    auto const side = [](float v) {
        auto const cells = std::min(static_cast<std::int32_t>(v), static_cast<std::int32_t>(kMaxSkimarkSide));
        return std::max(cells / 8 * 8, 0);
    };
    return {side(s.x), side(s.y)};
}

// Cell i uses the random number at index first + i, so a grid takes size.product() consecutive
// indices. The size must not be negative, or the cast would ask for an enormous vector.
math::marray<unsigned char> FreshSkimarkGrid(math::marray_size_t size, std::uint64_t first) {
    std::vector<unsigned char> cells(static_cast<std::size_t>(size.product()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Maps a random 0..1 to whole values from 192 to 255; 0.5 gives 223.5, which rounds to
        // 224.
        float const v = std::round(std::clamp(RandomFloatAt(first + i) * 63.0f + 192.0f, 192.0f, 255.0f));
        cells[i] = v < 193.0f ? 192 : static_cast<unsigned char>(std::min(v, 255.0f));
    }
    return math::marray<unsigned char>(size, std::move(cells));
}

// The "th" token counts thousandths: "th250" is 0.25, and anything above 1000 is held at 1.
float MaterialThreshold(std::string_view stem, bool image) {
    if (std::optional<std::int64_t> const th = ParseNamedIntInName(stem, "th"))
        return std::clamp(static_cast<float>(*th) / 1000.0f, 0.0f, 1.0f);
    return image ? 0.5f : 0.01f;
}

math::marray<unsigned char> MaterialsFromValues(std::span<float const> values, math::marray_size_t grid,
                                                float threshold) {
    if (values.size() != static_cast<std::size_t>(grid.product()))
        throw util::exception("Wrong dimensions: " + std::to_string(values.size()) + " values for a grid of " +
                              std::to_string(grid.width) + " x " + std::to_string(grid.height));
    std::vector<unsigned char> cells(values.size());
    // A value equal to the threshold counts as 200. A NaN fails the comparison and becomes 100.
    std::transform(values.begin(), values.end(), cells.begin(),
                   [&](float v) -> unsigned char { return v <= threshold ? 200 : 100; });
    return math::marray<unsigned char>(grid, std::move(cells));
}

// The grid comes from the caller here and not from the file name, so the float count has to match
// it.
std::vector<float> MaterialValuesFromR32(std::span<unsigned char const> bytes, math::marray_size_t grid) {
    std::vector<float> values = FloatsOf(bytes);
    if (values.size() != static_cast<std::size_t>(grid.product()))
        throw util::exception("Wrong dimensions: " + std::to_string(values.size()) + " floats for a grid of " +
                              std::to_string(grid.width) + " x " + std::to_string(grid.height));
    return values;
}

std::vector<float> MaterialValuesFromImage(math::marray<math::Vec4<float>> const& image, math::marray_size_t grid) {
    if (!(image.size() == grid))
        throw util::exception("Wrong dimensions: an image of " + std::to_string(image.size().width) + " x " +
                              std::to_string(image.size().height) + " for a grid of " + std::to_string(grid.width) +
                              " x " + std::to_string(grid.height));
    std::vector<float> values;
    values.reserve(image.data().size());
    // The strongest colour channel decides, so a pure blue pixel counts as 1, just like a white
    // one. Alpha plays no part.
    for (math::Vec4<float> const& p : image.data())
        values.push_back(std::max({p.x, p.y, p.z}));
    return values;
}

math::marray<unsigned char> GreyFromRgba(math::marray<math::Vec4<float>> const& image) {
    std::vector<unsigned char> grey;
    grey.reserve(image.data().size());
    // The cast drops the fraction: a mean of 0.5 is 127.5 and is stored as 127.
    for (math::Vec4<float> const& p : image.data())
        grey.push_back(static_cast<unsigned char>(std::clamp((p.x + p.y + p.z) / 3.0f * 255.0f, 0.0f, 255.0f)));
    return math::marray<unsigned char>(image.size(), std::move(grey));
}

// Repeats the image at full size over the whole grid, then overwrites the right half with repeats
// at half size. The old contents of stored survive only when the image or the grid is empty.
math::marray<unsigned char> TileSkimarkImage(math::marray<unsigned char> stored,
                                             math::marray<unsigned char> const& image) {
    math::marray_size_t const size = stored.size();
    math::marray_size_t const tile = image.size();
    if (tile.width <= 0 || tile.height <= 0 || size.width <= 0 || size.height <= 0)
        return stored;
    // Columns are counted from x_start, so the pattern begins with a whole tile at the left edge
    // of its area.
    auto const tile_over = [&](auto const& sample, math::marray_size_t t, std::int32_t x_start) {
        for (std::int32_t y = 0; y < size.height; ++y)
            for (std::int32_t x = x_start; x < size.width; ++x)
                stored(x, y) = sample((x - x_start) % t.width, y % t.height);
    };
    tile_over([&](std::int32_t x, std::int32_t y) { return image(x, y); }, tile, 0);
    // An image one pixel wide or high would otherwise give a half size of 0 and a remainder by
    // zero in tile_over.
    math::marray_size_t const half{std::max(tile.width / 2, 1), std::max(tile.height / 2, 1)};
    tile_over(
        [&](std::int32_t x, std::int32_t y) {
            // Picks a single source pixel without averaging. With a 256-wide image and a 1024-wide
            // grid, column 600 is 88 into the right half and reads image column 176.
            return image(ClampCell(x * tile.width / half.width, tile.width), ClampCell(y * tile.height / half.height, tile.height));
        },
        half, size.width / 2);
    return stored;
}

// Projects the image onto the terrain along the three axes and blends the results by the terrain
// normal, so steep slopes are not smeared by a top-down projection. mul is image pixels per world
// unit; a larger positive k lets the dominant axis win more sharply.
math::marray<unsigned char> BoxMapSkimarkImage(math::marray_size_t size, math::marray<unsigned char> const& image,
                                               EditorScene const& scene, float k, float mul) {
    // 255 is what the caller gets in every cell when the image or the heights are empty.
    std::vector<unsigned char> cells(static_cast<std::size_t>(std::max(size.product(), std::int64_t{0})), 255);
    math::marray<unsigned char> out(size, std::move(cells));
    math::marray<float> const& heights = scene.grids_.heights_;
    if (image.empty() || heights.empty())
        return out;
    math::Rect<float> const r = scene.skimarks_bounds_;
    math::Vec2<float> const lo = scene.world_min_;
    math::Vec2<float> const hi = scene.world_max_;
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x) {
            // Samples the low edge of each cell: bounds of -100 to 100 over 1000 cells run from
            // -100 to 99.8, so x1 itself is not reached.
            float const wx = r.x0 + (r.x1 - r.x0) * static_cast<float>(x) / static_cast<float>(size.width);
            float const wy = r.y0 + (r.y1 - r.y0) * static_cast<float>(y) / static_cast<float>(size.height);
            float const wz = ns_scene::SampleGridBilinear(heights, lo, hi, {wx, wy});
            std::int32_t const cx = ns_scene::NearestCell(ns_scene::WorldToGrid(wx, lo.x, hi.x, heights.size().width));
            std::int32_t const cy = ns_scene::NearestCell(ns_scene::WorldToGrid(wy, lo.y, hi.y, heights.size().height));
            math::Vec3<float> const n = CellNormal(heights, cx, cy);
            // Each sample leaves out the axis it is projected along, and the weights below pair up
            // in the same order: s1 with n.x, s2 with n.y, s3 with n.z. Flat ground with a
            // positive k uses s3 alone.
            float const s1 = SampleWrapped(image, wy * mul, wz * mul);
            float const s2 = SampleWrapped(image, wz * mul, wx * mul);
            float const s3 = SampleWrapped(image, wx * mul, wy * mul);
            float const a = Power(n.x, k);
            float const b = Power(n.y, k);
            float const c = Power(n.z, k);
            float const sum = a + b + c;
            // Signed weights can cancel: with k = 1 a normal of (-0.71, 0, 0.71) sums to 0. A
            // negative k turns a zero component into infinity. Both cases fall back to the
            // top-down sample.
            float const v = std::isfinite(sum) && sum != 0.0f ? (a * s1 + b * s2 + c * s3) / sum : s3;
            // Negative weights can push v outside 0..1, so it is clamped before the cast to a
            // byte.
            out(x, y) = static_cast<unsigned char>(std::round(std::clamp(v * 255.0f, 0.0f, 255.0f)));
        }
    return out;
}

// Walks from near to far in 1000 coarse steps until the ground is above the ray, then steps back
// finely to the crossing. A ridge thinner than a coarse step can be passed over. A ray that meets
// no ground ends at far, which is then pulled inside the world.
math::Vec3<float> PickTerrainPoint(EditorScene const& scene, math::Vec3<float> near, math::Vec3<float> far) {
    math::marray<float> const& heights = scene.grids_.heights_;
    math::Vec2<float> const lo = scene.world_min_;
    math::Vec2<float> const hi = scene.world_max_;
    auto const ground = [&](float l) {
        math::Vec3<float> const p = near + (far - near) * l;
        return ns_scene::SampleGridBilinear(heights, lo, hi, {p.x, p.y});
    };
    auto const ray_z = [&](float l) { return near.z + l * (far.z - near.z); };
    math::Vec3<float> hit = far;
    for (int i = 0; i <= 1000; ++i) {
        float const l = static_cast<float>(i) * 0.001f;
        if (!(ground(l) > ray_z(l)))
            continue;
        float taken = l;
        // Steps back by a twentieth of a coarse step to the first point no longer under the
        // ground: a crossing at 0.45052 is noticed at 0.451 and settled at 0.4505. If every step
        // back is still under the ground, the coarse position stands.
        for (int j = 1; j <= 1000; ++j) {
            float const back = l - static_cast<float>(j) * 0.00005f;
            if (!(ground(back) > ray_z(back))) {
                taken = back;
                break;
            }
        }
        hit = near + (far - near) * taken;
        break;
    }
    // std::clamp needs its bounds in order, so min and max allow for world corners given either
    // way round.
    math::Vec2<float> const at{std::clamp(hit.x, std::min(lo.x, hi.x), std::max(lo.x, hi.x)),
                               std::clamp(hit.y, std::min(lo.y, hi.y), std::max(lo.y, hi.y))};
    // The height is sampled again at the clamped point and not taken from the ray, whose z is off
    // the surface after a miss or a clamp.
    return {at.x, at.y,
            ns_scene::SampleHeight(heights, scene.grids_.material_idx_, lo, hi, at)};
}

}  // namespace game::ns_dropped
