// The pictures the piste map shows of a mountain that is still locked: views of the mountain from
// below its valley floor, drawn from the model's terrain, materials and trees with a height-field
// column renderer (each screen column marches away from the eye and fills the rows the terrain rises
// above what nearer ground already covers), then JPEG-encoded.

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "game_src/scene/entity_subtypes.h"
#include "mountain/mountain.h"

namespace mountain {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr std::int32_t kWidth = 384;   // 16:9, small: the map shows them 0.45 of the screen high
constexpr std::int32_t kHeight = 216;
constexpr float kTreeCell = 4.0f;      // metres per cell of the forest grid
constexpr float kTreeHeight = 10.0f;   // metres a tree's top stands above the ground

struct rgb_t {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};
rgb_t mix(rgb_t a, rgb_t b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
rgb_t scale(rgb_t a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// Where trees stand, one cell per kTreeCell metres.
struct forest_grid_t {
    V2 min;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::vector<unsigned char> cells;
    // Metres a tree rises above the ground at `p`: a cone standing in the middle of its cell.
    float height(V2 p) const {
        float const fx = (p.x - min.x) / kTreeCell;
        float const fy = (p.y - min.y) / kTreeCell;
        auto const i = static_cast<std::int32_t>(std::floor(fx));
        auto const j = static_cast<std::int32_t>(std::floor(fy));
        if (i < 0 || j < 0 || i >= w || j >= h || cells[static_cast<std::size_t>(j) * w + i] == 0)
            return 0.0f;
        float const d = std::hypot(fx - static_cast<float>(i) - 0.5f, fy - static_cast<float>(j) - 0.5f);
        return std::max(0.0f, kTreeHeight * (1.0f - 2.2f * d));
    }
};

forest_grid_t forest_grid(model_t const& m) {
    forest_grid_t f;
    f.min = m.world_min;
    f.w = static_cast<std::int32_t>((m.world_max.x - m.world_min.x) / kTreeCell) + 1;
    f.h = static_cast<std::int32_t>((m.world_max.y - m.world_min.y) / kTreeCell) + 1;
    f.cells.assign(static_cast<std::size_t>(f.w) * f.h, 0);
    for (game::GameItem const& item : m.items) {
        if (game::GetBaseTypeOfEntityType(item.subtype_) != game::EGameItemBaseType::Tree)
            continue;
        V3 const p = item.placed();
        auto const i = static_cast<std::int32_t>((p.x - f.min.x) / kTreeCell);
        auto const j = static_cast<std::int32_t>((p.y - f.min.y) / kTreeCell);
        if (i >= 0 && j >= 0 && i < f.w && j < f.h)
            f.cells[static_cast<std::size_t>(j) * f.w + i] = 1;
    }
    return f;
}

// The terrain, and outside the world rectangle a skirt that falls from the edge's height to the
// valley floor over about 150 m, so that the picture shows no wall where the terrain ends.
float GroundAt(model_t const& m, V2 p, float floor) {
    V2 const inside{std::clamp(p.x, m.world_min.x, m.world_max.x), std::clamp(p.y, m.world_min.y, m.world_max.y)};
    float const edge = HeightAt(m, inside);
    float const out = std::hypot(p.x - inside.x, p.y - inside.y);
    return floor + (edge - floor) * std::exp(-out / 150.0f);
}

unsigned char material_at(model_t const& m, V2 p) {
    auto const& size = m.materials.size();
    float const fx = (p.x - m.world_min.x) / (m.world_max.x - m.world_min.x) * static_cast<float>(size.width - 1);
    float const fy = (p.y - m.world_min.y) / (m.world_max.y - m.world_min.y) * static_cast<float>(size.height - 1);
    auto const i = std::clamp(static_cast<std::int32_t>(std::lround(fx)), 0, size.width - 1);
    auto const j = std::clamp(static_cast<std::int32_t>(std::lround(fy)), 0, size.height - 1);
    return m.materials.data()[static_cast<std::size_t>(j) * size.width + i];
}

rgb_t ground_colour(model_t const& m, unsigned char material) {
    if (material == m.piste_material)
        return {0.86f, 0.9f, 0.98f};
    if (material >= 100 && material < 200)
        return {0.97f, 0.98f, 1.0f};
    if (material == 202)
        return {0.42f, 0.55f, 0.3f};
    if (material == 204 || material == 200 || (m.water_material != 0 && material == m.water_material))
        return {0.62f, 0.76f, 0.86f};
    return {0.55f, 0.53f, 0.5f};  // stone, asphalt
}

// A view: the eye `back` metres behind the valley-side edge's centre, `side` metres to the east,
// `rise` metres above the summit, looking at the mountain's middle.
struct view_t {
    float side = 0.0f;
    float back = 0.0f;
    float rise = 0.0f;
};

std::vector<unsigned char> render(model_t const& m, forest_grid_t const& forest, view_t const& view) {
    float const top = *std::max_element(m.heights.data().begin(), m.heights.data().end());
    float const bottom = *std::min_element(m.heights.data().begin(), m.heights.data().end());
    V2 const centre = (m.world_min + m.world_max) * 0.5f;
    V3 const eye{centre.x + view.side, m.world_min.y - view.back, top + view.rise};
    V2 forward = V2{centre.x, centre.y} - V2{eye.x, eye.y};
    forward = forward / std::sqrt(forward.x * forward.x + forward.y * forward.y);
    V2 const right{forward.y, -forward.x};
    float const focal = static_cast<float>(kWidth) * 0.5f / std::tan(0.5f * 1.05f);  // 60 degrees wide
    // The horizon row: the middle height of the mountain at its centre sits 55 % down the picture.
    float const centre_depth = std::sqrt((centre.x - eye.x) * (centre.x - eye.x) + (centre.y - eye.y) * (centre.y - eye.y));
    float const horizon = 0.55f * kHeight - (eye.z - 0.5f * (top + bottom)) / centre_depth * focal;
    V3 const sun = [&] {
        V3 const s{m.sun_direction.x, m.sun_direction.y, 1.0f};
        return s / math::length(s);
    }();
    rgb_t const sky_top{0.32f, 0.52f, 0.82f};
    rgb_t const haze{0.8f, 0.87f, 0.95f};

    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
    auto put = [&](std::int32_t x, std::int32_t y, rgb_t c) {
        std::size_t const i = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        pixels[i] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        pixels[i + 1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        pixels[i + 2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    float const far = centre_depth * 2.5f;
    float const e = 2.0f;  // metres between the samples of the normal
    for (std::int32_t x = 0; x < kWidth; ++x) {
        float const u = (static_cast<float>(x) + 0.5f - 0.5f * kWidth) / focal;
        V2 const dir = forward + right * u;
        std::int32_t covered = kHeight;  // rows from here down are drawn
        for (float z = 4.0f; z < far && covered > 0; z += std::max(1.0f, z * 0.004f)) {
            V2 const p = V2{eye.x, eye.y} + dir * z;
            float const tree = forest.height(p);
            float const h = GroundAt(m, p, bottom) + tree;
            auto const row = static_cast<std::int32_t>(std::floor((eye.z - h) / z * focal + horizon));
            if (row >= covered)
                continue;
            V3 n{GroundAt(m, {p.x - e, p.y}, bottom) - GroundAt(m, {p.x + e, p.y}, bottom),
                 GroundAt(m, {p.x, p.y - e}, bottom) - GroundAt(m, {p.x, p.y + e}, bottom), 2.0f * e};
            n = n / math::length(n);
            float const light = 0.55f + 0.45f * std::max(0.0f, math::dot(n, sun));
            rgb_t c = tree > 0.0f ? rgb_t{0.16f, 0.3f, 0.2f} : ground_colour(m, material_at(m, p));
            c = mix(scale(c, light), haze, 1.0f - std::exp(-z / 2500.0f));
            for (std::int32_t y = std::max(row, 0); y < covered; ++y)
                put(x, y, c);
            covered = std::max(row, 0);
        }
        for (std::int32_t y = 0; y < covered; ++y)
            put(x, y, mix(sky_top, haze, std::clamp(static_cast<float>(y) / std::max(horizon, 1.0f), 0.0f, 1.0f)));
    }
    return pixels;
}

std::vector<unsigned char> jpg_rgb(std::vector<unsigned char> const& pixels) {
    std::vector<unsigned char> out;
    auto write = [](void* context, void* data, int size) {
        auto* o = static_cast<std::vector<unsigned char>*>(context);
        auto const* b = static_cast<unsigned char const*>(data);
        o->insert(o->end(), b, b + size);
    };
    if (stbi_write_jpg_to_func(write, &out, kWidth, kHeight, 3, pixels.data(), 85) == 0)
        throw std::runtime_error("JPEG encoding failed");
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<unsigned char>>> MakeScreenshots(model_t const& m) {
    forest_grid_t const forest = forest_grid(m);
    float const width = m.world_max.x - m.world_min.x;
    float const depth = m.world_max.y - m.world_min.y;
    std::array<view_t, 3> const views = {{
        {.side = 0.0f, .back = 0.45f * depth, .rise = 60.0f},
        {.side = 0.9f * width, .back = 0.25f * depth, .rise = 140.0f},
        {.side = -0.9f * width, .back = 0.25f * depth, .rise = 140.0f},
    }};
    std::vector<std::pair<std::string, std::vector<unsigned char>>> shots;
    for (std::size_t k = 0; k < views.size(); ++k)
        shots.emplace_back(ScreenshotFileName(m.name, k), jpg_rgb(render(m, forest, views[k])));
    return shots;
}

std::string ScreenshotFileName(std::string const& scene, std::size_t k) {
    return scene + "_" + std::to_string(k) + ".jpg";
}

}  // namespace mountain
