// Marker items of a demo mountain that are read, not drawn as objects: the shore of every open lake
// as a ring of water markers (the scene info's water areas, and the lakes the water renderer draws)
// and the groomed piste as a row of piste markers down its middle. Both are worked out from the
// built terrain, so they follow the description without lines of their own.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "game_src/scene/entity_subtypes.h"
#include "mountain/mountain.h"

namespace mountain {
namespace {

using V2 = math::Vec2<float>;

// Markers of one line must lie closer than the builder's linking distances (20 m for water, 40 m
// for ground paths).
constexpr float kWaterSpacing = 12.0f;
constexpr float kPisteSpacing = 15.0f;

game::GameItem marker(model_t const& m, game::EGameItemSub sub, V2 at, float scale) {
    game::GameItem item;
    item.subtype_ = sub;
    item.pos_ = {at.x, at.y, HeightAt(m, at)};
    item.scale_ = {scale, scale, scale};
    return item;
}

// The markers of an open lake ring its shore, at the water level; the water is drawn over them. A
// frozen lake has none: its ice is ground to ride on, not water.
void add_lake_outlines(desc_t const& d, model_t& m) {
    for (lake_t const& lake : d.lakes) {
        float const r = lake.radius - kLakeShoreInset;
        if (lake.frozen || !(r > 0.0f))
            continue;
        auto const count = std::max<std::int32_t>(
            3, static_cast<std::int32_t>(std::ceil(2.0f * std::numbers::pi_v<float> * r / kWaterSpacing)));
        for (std::int32_t k = 0; k < count; ++k) {
            float const a =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(count);
            m.items.push_back(marker(m, game::EGameItemSub::Water_Water0,
                                     lake.at + V2{std::cos(a), std::sin(a)} * r, 1.0f));
        }
    }
}

// One marker every kPisteSpacing metres down the fall line, in the middle of that row's piste
// cells, as wide as they reach.
void add_piste_line(model_t& m) {
    math::marray_size_t const n = m.materials.size();
    if (n.width < 2 || n.height < 2)
        return;
    float const cell_x = (m.world_max.x - m.world_min.x) / static_cast<float>(n.width - 1);
    float const cell_y = (m.world_max.y - m.world_min.y) / static_cast<float>(n.height - 1);
    auto const rows = static_cast<std::int32_t>(std::max(1.0f, std::round(kPisteSpacing / cell_y)));
    for (std::int32_t j = n.height - 1 - rows / 2; j >= 0; j -= rows) {
        std::int32_t lo = -1;
        std::int32_t hi = -1;
        for (std::int32_t i = 0; i < n.width; ++i) {
            if (m.materials(i, j) != m.piste_material)
                continue;
            if (lo < 0)
                lo = i;
            hi = i;
        }
        if (lo < 0)
            continue;
        float const y = m.world_min.y + static_cast<float>(j) * cell_y;
        float const x0 = m.world_min.x + static_cast<float>(lo) * cell_x;
        float const x1 = m.world_min.x + static_cast<float>(hi) * cell_x;
        m.items.push_back(marker(m, game::EGameItemSub::Ground_GroomedPist0, {0.5f * (x0 + x1), y}, x1 - x0));
    }
}

}  // namespace

void AddSceneryItems(desc_t const& desc, model_t& model) {
    add_lake_outlines(desc, model);
    add_piste_line(model);
}

}  // namespace mountain
