#pragma once
// The general handler "fog_of_war": keeps, per mountain, the 64 x 64 grid of where the player has been
// (one byte per cell over the scene's horizontal bounds, 0 unseen, 255 fully seen), which the piste map
// uncovers from the saved copy. The grid is taken from the mountain's saved
// achievements when a mountain loads, painted around the player while it skis (never lowered), and
// written back to the saved game when the game pauses: the menu opens, a lift ride starts or the
// player rewinds.
//
//   PaintFogOfWar(grid, FogOfWarCell(player_xy, world_min, world_max, grid.size()));
//
// Worker thread (the game update).

#include <cstdint>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

inline constexpr std::int32_t kFogOfWarSide = 64;

// The cell of `p` in a grid of `size` laid over [min, max]: (p - min) x (size - 1) / (max - min) per
// axis, clamped into the grid and rounded half away from zero. Cell 0 on an axis without extent.
math::Vec2<std::int32_t> FogOfWarCell(math::Vec2<float> p, math::Vec2<float> min, math::Vec2<float> max,
                                      math::marray_size_t size);
// Raises the 3 x 3 cells around `cell` (clamped into the grid) to at least the brush
//   64 128  64
//  128 255 128
//   64 128  64.
void PaintFogOfWar(math::marray<unsigned char>& grid, math::Vec2<std::int32_t> cell);
// The saved grid when it is 64 x 64 and holds exactly that many bytes; otherwise the all-zero default.
math::marray<unsigned char> const& UsableFogOfWar(math::marray<unsigned char> const& saved);

struct fog_of_war_renderdata_t {};

class FogOfWarHandler final : public GeneralHandler<fog_of_war_renderdata_t> {
public:
    FogOfWarHandler();

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

    // This mountain's grid; empty until the first update on a mountain.
    math::marray<unsigned char> const& Grid() const { return grid_; }

private:
    math::marray<unsigned char> grid_;
};

}  // namespace game
