/*
 * Holds a mountain's terrain and placed items and keeps the ski-mark rectangle in step with them.
 * Items enter through AddGameItem, which cleans their text, drops an older start position and
 * recomputes the rectangle when a bounds marker arrives. ComputeSkiMarksBounds derives that
 * rectangle from the markers and falls back to the world rectangle. Because of this fallback, the
 * world corners have to be set before items are added.
 */
#include "game_src/scene/editor_scene.h"

#include <algorithm>
#include <string>
#include <utility>

#include "util_src/log.h"

namespace game {
namespace {

std::string trim_blanks(std::string const& text) {
    std::size_t const first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    std::size_t const last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string trim_space_class(std::string const& text) {
    constexpr char const* kSpace = " \a\b\f\n\r\t\v";
    std::size_t const first = text.find_first_not_of(kSpace);
    if (first == std::string::npos)
        return {};
    std::size_t const last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace

// The cast widens the column count before the multiplication, so the cell count is not computed in
// 32-bit int.
SceneGrids::SceneGrids(std::int32_t columns, std::int32_t rows)
    : heights_({columns, rows}, std::vector<float>(static_cast<std::size_t>(columns) * rows, 0.0f)),
      material_idx_({columns, rows},
                    std::vector<unsigned char>(static_cast<std::size_t>(columns) * rows, 100)) {}

// The body runs after the in-class initialisers, so the rectangle is computed from the default
// world corners and an empty item list.
EditorScene::EditorScene() {
    skimarks_bounds_ = ComputeSkiMarksBounds(items_, world_min_, world_max_);
}

EditorScene::EditorScene(std::vector<GameItem> const& items, math::Vec2<float> world_min,
                         math::Vec2<float> world_max, SceneGrids&& grids, math::Vec2<float> sun_polar)
    : grids_(std::move(grids)),
      world_min_(world_min),
      world_max_(world_max),
      sun_polar_(sun_polar),
      skimarks_bounds_{0.0f, 0.0f, 10.0f, 10.0f} {
    items_.reserve(items.size());
    for (GameItem const& item : items)
        AddGameItem(item);
    // Needed even though AddGameItem recomputes the rectangle: without any bounds marker it never
    // does, and the placeholder from the initialiser list would remain.
    skimarks_bounds_ = ComputeSkiMarksBounds(items_, world_min_, world_max_);
}

void EditorScene::AddGameItem(GameItem const& item) {
    std::string text = trim_blanks(item.text_);
    GameItem copy = item;
    // Tabs and line breaks are removed, not replaced, so "Ski\tlift" becomes "Skilift". This can
    // expose blanks at the ends, as in "\t Hut", which is why the text is trimmed once more
    // afterwards.
    std::erase_if(text, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    copy.text_ = trim_space_class(text);

    // The old start position goes before the new item is appended; the other way round the new one
    // would be erased too.
    if (item.subtype_ == EGameItemSub::Various_StartPosition) {
        std::erase_if(items_,
                      [](GameItem const& i) { return i.subtype_ == EGameItemSub::Various_StartPosition; });
    }
    if (item.subtype_ == EGameItemSub::Various_StartPosition_RetailDemoMode) {
        // Retail demo start positions may coexist. The count is taken before the append, hence the
        // + 1 in the log.
        auto const count = std::count_if(items_.begin(), items_.end(), [](GameItem const& i) {
            return i.subtype_ == EGameItemSub::Various_StartPosition_RetailDemoMode;
        });
        LOG_I << "Num retail start positions" << static_cast<long long>(count + 1);
    }
    items_.push_back(std::move(copy));
    if (item.subtype_ == EGameItemSub::Various_SkiMarksBounds)
        skimarks_bounds_ = ComputeSkiMarksBounds(items_, world_min_, world_max_);
}

// Swaps member by member, so a field added to the class has to be added here as well or it stays
// behind with its old scene.
void EditorScene::swap(EditorScene& other) noexcept {
    using std::swap;
    swap(grids_.heights_, other.grids_.heights_);
    swap(grids_.material_idx_, other.grids_.material_idx_);
    swap(world_min_, other.world_min_);
    swap(world_max_, other.world_max_);
    swap(items_, other.items_);
    swap(sun_polar_, other.sun_polar_);
    swap(skimarks_bounds_, other.skimarks_bounds_);
}

math::Rect<float> ComputeSkiMarksBounds(std::span<GameItem const> items, math::Vec2<float> world_min,
                                        math::Vec2<float> world_max) {
    math::Rect<float> r{0.0f, 0.0f, -1.0f, 0.0f};  // empty: x1 below x0
    int count = 0;
    for (GameItem const& item : items) {
        if (item.subtype_ != EGameItemSub::Various_SkiMarksBounds)
            continue;
        math::Vec3<float> const p = item.placed();
        // The first marker replaces the empty rectangle with a single point. From then on x1 is at
        // least x0, and later markers only widen it.
        if (r.x1 < r.x0) {
            r = {p.x, p.y, p.x, p.y};
        } else {
            r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
        }
        ++count;
    }
    float const w = r.x1 - r.x0;
    float const h = r.y1 - r.y0;
    // Markers at (2, 3) and (8, 3) span 6 m by 0 m and are refused, since a flat rectangle covers
    // no area.
    if (!(r.x1 < r.x0) && w >= 1.0f && h >= 1.0f && w * h != 0.0f && count >= 2)
        return r;
    // For a world from (0, 0) to (1024, 1024) the size is 921.6 and the centre 512, giving a
    // rectangle from 51.2 to 972.8 on both axes.
    math::Vec2<float> const size = (world_max - world_min) * 0.9f;
    math::Vec2<float> const min = (world_min + world_max) / 2.0f - size / 2.0f;
    math::Vec2<float> const max = min + size;
    return {min.x, min.y, max.x, max.y};
}

}  // namespace game
