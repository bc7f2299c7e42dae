/*
 * Keeps the grid of the current mountain in step with the player, in the order load, paint, save
 * within each update. Loading comes first, so that paint and save work on the grid of the mountain
 * named by the session data and not on the one before. Between saves the newly painted cells exist
 * only in this handler's copy. Painting only raises values, so crossing the same ground again
 * cannot darken it.
 */
#include "game_src/general_handlers/fog_of_war_handler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"

namespace game {
namespace {

using enum EEvent;

// Indexed [dy + 1][dx + 1], so the middle entry falls on the player's own cell.
constexpr std::array<std::array<unsigned char, 3>, 3> kBrush = {{{64, 128, 64}, {128, 255, 128}, {64, 128, 64}}};

// The negated comparison also catches a NaN extent, and the finite test keeps a NaN position away
// from the cast to an integer, which would be undefined.
std::int32_t CellOnAxis(float p, float min, float max, std::int32_t cells) {
    if (cells <= 0 || !(max - min > 0.0f) || !std::isfinite(p))
        return 0;
    // The first and last cells are centred on the bounds. With 64 cells over 0 to 630, p = 100
    // gives 100 x 63 / 630 = 10, p = 105 gives 10.5 and rounds to 11, and p = 900 is clamped to
    // 63.
    float const g = std::clamp((p - min) * static_cast<float>(cells - 1) / (max - min), 0.0f,
                               static_cast<float>(cells - 1));
    return static_cast<std::int32_t>(std::round(g));
}

// Painting waits after a mountain loads until the player has been placed by a warp.
bool MayPaint(EventHistory const& h) {
    // A load at 10 s with the last warp at 4 s blocks painting, as the player's position may still
    // belong to the previous mountain. A warp at 10 s or later allows it, equal times included.
    std::optional<float> const loaded = h.LastTime(NewScene);
    std::optional<float> const warped = h.LastTime(Warp);
    if (loaded && (!warped || *loaded > *warped))
        return false;
    return h.ActiveLiftRidePayload() == nullptr && !h.IsMenuOpen();
}

}  // namespace

math::Vec2<std::int32_t> FogOfWarCell(math::Vec2<float> p, math::Vec2<float> min, math::Vec2<float> max,
                                      math::marray_size_t size) {
    return {CellOnAxis(p.x, min.x, max.x, size.width), CellOnAxis(p.y, min.y, max.y, size.height)};
}

void PaintFogOfWar(math::marray<unsigned char>& grid, math::Vec2<std::int32_t> cell) {
    math::marray_size_t const size = grid.size();
    // std::clamp is undefined when its upper bound is below its lower one, as size - 1 would be
    // here.
    if (size.width <= 0 || size.height <= 0)
        return;
    for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            // At an edge, neighbours fold back onto the border cell: for cell 63 of 64, dx = 1
            // lands on 63 again with 128. Taking the maximum keeps the 255 already written there.
            std::int32_t const x = std::clamp(cell.x + dx, 0, size.width - 1);
            std::int32_t const y = std::clamp(cell.y + dy, 0, size.height - 1);
            unsigned char& value = grid(x, y);
            value = std::max(value, kBrush[static_cast<std::size_t>(dy + 1)][static_cast<std::size_t>(dx + 1)]);
        }
}

// Returns a reference, either to `saved` itself or to the shared default, so a caller that wants
// to paint must copy it first, as impl_update does by assigning.
math::marray<unsigned char> const& UsableFogOfWar(math::marray<unsigned char> const& saved) {
    bool const square = saved.size().width == kFogOfWarSide && saved.size().height == kFogOfWarSide;
    if (square && saved.data().size() == static_cast<std::size_t>(kFogOfWarSide * kFogOfWarSide))
        return saved;
    return SceneAchievements::InitScratchBuffer();
}

template class GeneralHandler<fog_of_war_renderdata_t>;

FogOfWarHandler::FogOfWarHandler() : GeneralHandler("fog_of_war") {}

void FogOfWarHandler::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                                  inputhandled_t&) {
    immortal_data_t const& d = info.context_.immortal_.Data();
    if (!d.current_scene_ || !d.scene_info_)
        return;
    // A new scene replaces the grid even when one is held. The empty test covers the first update
    // with a scene, whether or not its event is in this update.
    math::marray<unsigned char>& grid = grid_;

    // 1. Load.
    if (grid.size().product() == 0 || info.frame_events_.Contains(NewScene))
        grid = UsableFogOfWar(info.context_.saved_game_.GetSceneAchivements(*d.current_scene_, *d.scene_info_).fog_of_war_);

    // 2. Paint.
    EventHistory const& h = info.event_history_;
    // The editor scene supplies the bounds that map the position to a cell, so nothing is painted
    // without it.
    if (info.editor_scene_ && MayPaint(h)) {
        math::Vec3<float> const c = GetPlayerCenterPosition(info.players_[0]);
        PaintFogOfWar(grid, FogOfWarCell({c.x, c.y}, info.editor_scene_->world_min_, info.editor_scene_->world_max_,
                                         grid.size()));
    }

    // 3. Save when the game pauses.
    FrameEvents const& frame = info.frame_events_;
    if (frame.Contains(MenuOpened) || frame.Contains(LiftRideStarted) || frame.Contains(Restart)) {
        // The whole grid is copied into the record before the conversion to strings is asked for,
        // with only the fog flag set.
        mutator.saved_game_._GetSceneAchivements_Mutable(*d.current_scene_, *d.scene_info_).fog_of_war_ = grid;
        mutator.saved_game_.SceneAchievementsToStrings(*d.current_scene_, SceneAchivementFilter{.fog_ = 1});
    }
}

}  // namespace game
