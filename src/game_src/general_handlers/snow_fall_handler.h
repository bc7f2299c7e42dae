#pragma once
// The general handler "snowfall": while a game-menu page (other than the map) or a popup covers the game,
// the screen fills with drifting, swaying, pulsing and spinning snowflake sprites in front of the scene; a
// second, denser layer joins while the pointer moves and fades out after it stops. The flakes are pure
// functions of the time and a seed (UpdateSnowflakes), recomputed every update, and reach the screen
// through the red-channel sprite list of 2D layer 0, so the post-process pass draws them with the scene.
//
//   std::vector<gfx::SpriteItem> flakes =
//       game::UpdateSnowflakes(std::move(flakes), 1234, {1280, 720}, game::FirstSnowLayer(), now);
//
// impl_update and impl_create_render_data: worker thread; impl_load_gl: main thread.

#include <cstdint>
#include <vector>

#include "game_src/general_handlers/general_handler.h"
#include "gfx_src/sprite_batch.h"
#include "math_src/vec.h"

namespace game {

class EventHistory;

// The flakes of one layer. Speeds are screen widths (x) and heights (y) per second, sizes fractions of
// the screen height, rotation speeds radians per second, pulse speeds radians per second.
struct snowflake_params_t {
    std::uint64_t count = 0;
    math::Vec2<float> alpha;  // min, max
    math::Vec2<float> size;
    math::Vec2<float> x_speed;
    math::Vec2<float> y_speed;
    math::Vec2<float> scale_pulse_speed;      // x, y
    math::Vec2<float> scale_pulse_amplitude;  // x, y: the smallest scale of the pulse
    math::Vec4<float> colour0;
    math::Vec4<float> colour1;
    float sway_frequency = 0.0f;
    float sway_amplitude = 0.0f;
    float alpha_pulse_speed = 0.0f;
    float colour_pulse_speed = 0.0f;
    math::Vec2<float> rotation_speed;  // min, max
};

// The first layer: 100 flakes with the configuration's ranges ("gamemenu.splash.snowflakes.*"), read
// once, and the fixed sway and pulse factors.
snowflake_params_t const& FirstSnowLayer();

// The dense layer made from `first` for the pointer motion m in [0, 1]: 15 times the flakes, more sway,
// twice the fall and spin speeds, the alphas scaled by m mapped onto 0.01..3.
snowflake_params_t DenseSnowLayer(snowflake_params_t first, float motion);

// Takes over `list` (emptied), appends one sprite per flake of `params` at time `now` (seconds) and
// returns it sorted by texture name. `screen` (pixels) gives the flakes' aspect. Pure: the same seed and
// time give the same flakes.
std::vector<gfx::SpriteItem> UpdateSnowflakes(std::vector<gfx::SpriteItem> list, std::int64_t seed,
                                              math::Vec2<float> screen, snowflake_params_t const& params,
                                              float now);

// Snow falls while the menu is open on a page other than the map, or while a popup is open.
bool SnowFalls(EventHistory const& history);

// The pointer motion after an update of `step` seconds: up 0.5 per second while the pointer moved, down
// 0.2 per second otherwise, within [0, 1].
float StepSnowMotion(float motion, bool pointer_moved, float step);

// The flakes reach the frame through layer 0; the record itself carries nothing.
struct fallingsnow_renderdata_t {};

class Handler_SnowFall final : public GeneralHandler<fallingsnow_renderdata_t> {
public:
    Handler_SnowFall();
    ~Handler_SnowFall() override;

    // Loads "minimap_snow_r" and "snowflake0_r" .. "snowflake6_r" into the texture pool.
    void impl_load_gl(IGeneralHandler_LoadParams& params) override;
    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;
    bool impl_wants_render(FrameInfo const&) const override { return true; }

    std::vector<gfx::SpriteItem> const& first_layer() const { return first_; }
    std::vector<gfx::SpriteItem> const& dense_layer() const { return dense_; }
    float motion() const { return motion_; }

private:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, fallingsnow_renderdata_t& data) override;

    std::vector<gfx::SpriteItem> first_;
    std::vector<gfx::SpriteItem> dense_;
    float motion_ = 0.0f;  // in [0, 1]
};

}  // namespace game
