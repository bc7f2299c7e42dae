#pragma once
// The general handler "depth_blur": blurs the rendered scene by distance from a focus point and plane (deeper while a
// menu or popup covers the game), lays scrolling cloud shadows over the ground and applies the distance fog
// of the session's fog record, in two full-screen passes between the scene and the post-process pass.
//
//   update (worker):  blur step and range ease towards the situation's targets, the menu weight climbs
//                     while blur is wanted and pulls the focus plane onto the eye, the fog is copied,
//                     and the cloud light follows a two-minute cycle of passing clouds;
//   render (main):    horizontal pass of the scene colour into depth-blur target 1, then the vertical
//                     pass (clouds, fog, gamma) into depth-blur target 0, which becomes the scene colour
//                     the game menu, layer 0 and the post-process pass draw on. Only at the full
//                     graphics setting with the render switch depth_blur_on at 1.
//
// impl_update and impl_create_render_data: worker thread; impl_load_gl and impl_render: main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "game_src/environment/fog_state.h"
#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace gfx {
struct RenderLoopData;
class TexturePool;
}  // namespace gfx

namespace game {

class EventHistory;

// The handler's state, copied whole into every frame's render data.
struct depth_blur_state_t {
    float step = 4.0f;                                   // blur radius scale
    math::Vec2<float> range{0.0f, 0.1f};                 // uBlurRange
    float menu_weight = 1.0f;                            // in [0, 0.95]; grows while blur is wanted
    math::Vec3<float> focus_position{0.0f, 0.0f, 0.0f};  // a point on the focus plane, metres
    math::Vec3<float> focus_normal{0.0f, 0.0f, 1.0f};    // unit
    FogState fog;                                        // the session's fog record of this update
    math::Vec2<float> cloud_offset{0.0f, 0.0f};          // scroll of the cloud texture
    float cloud_scale = 0.0f;                            // world metres to cloud texture, 0.003 once updated
    math::Vec3<float> cloud_colour{0.0f, 0.0f, 0.0f};    // the configured shadow colour times its alpha
    float cloud_light = 0.0f;                            // in [0, 1]: 1 no cloud shadow, lower darkens
};

struct DepthBlurRenderData {
    depth_blur_state_t state;
    std::int32_t quality = 3;  // 1: nothing is drawn; 3: both passes
};

// The configuration's values: "postprocess.depthblur.range_", "postprocess.moving_clouds.dir" (drift per
// second, scaled by 0.04) and "postprocess.moving_clouds.color" (rgb and alpha).
struct depth_blur_config_t {
    math::Vec2<float> range;
    math::Vec2<float> cloud_drift;
    math::Vec4<float> cloud_colour;
};
depth_blur_config_t const& ConfiguredDepthBlur();

// What one update of the state depends on, gathered from the session.
struct depth_blur_situation_t {
    bool blur_wanted = false;
    bool menu_page = false;    // the menu shows a page other than the title (9) and the map (10)
    bool slow_easing = false;  // a crash window (Crash newer than its ends) is open
    math::Vec3<float> focus;   // the replayed rider while a replay runs, else the player's centre
    math::Vec3<float> eye;
    math::Vec3<float> target;
    math::Vec3<float> up;
    bool portrait = false;  // the drawable is no wider than high
    FogState fog;
    bool clouds_allowed = false;  // no telescope, replay or challenge
    float band_weight = 0.0f;     // CloudBandWeight of the player's height
    float now = 0.0f;             // seconds
    float step = 0.0f;            // seconds since the last update
};

// Blur is wanted while the menu is open, or while a popup is open and the newest menu page event has
// its flag set (or there is none).
bool DepthBlurWanted(EventHistory const& history);

// The fractions of the scene's height span where clouds pass, by the mountain's first name.
math::Vec2<float> CloudBand(std::string_view mountain);

// 1 inside the band [z0 + span x band.x, z0 + span x band.y] widened by 10 on either side, falling
// linearly to 0 (and below) over the outer 10 of each side.
float CloudBandWeight(float z, float z0, float z1, math::Vec2<float> band);

// The cloud light the state eases towards: 1 - 0.5 x c, with c the smoothstep fade of (now mod 120)
// in over 60..65 s and out over 85..90 s times the clamped band weight; 1 when clouds are not allowed.
float CloudLightTarget(bool clouds_allowed, float now, float band_weight);

// One update of the state. Pure.
void StepDepthBlur(depth_blur_state_t& state, depth_blur_situation_t const& s,
                   depth_blur_config_t const& config);

// (1, yaw, polar angle) of the unit view direction from eye to target ((0, 1, 0) when they coincide).
math::Vec3<float> LookDirSpherical(math::Vec3<float> eye, math::Vec3<float> target);

// The kernel size of the blur programs: the render switch below program quality 7, 7 from there.
std::int32_t BlurKernelSize(std::int32_t switch_kernel, std::uint8_t program_quality);

class Handler_DepthBlur final : public GeneralHandler<DepthBlurRenderData> {
public:
    Handler_DepthBlur();
    ~Handler_DepthBlur() override;

    // Resets the state and keeps the render-loop data, whose targets the passes use.
    void impl_load_gl(IGeneralHandler_LoadParams& params) override;
    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;
    bool impl_wants_render(FrameInfo const&) const override { return true; }
    void impl_render(FrameInfo const& frame) override;

    depth_blur_state_t const& state() const { return state_; }
    // Uses `config` instead of the configuration's values.
    void SetConfig(depth_blur_config_t const& config) { config_ = config; }

private:
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          DepthBlurRenderData& data) override;

    depth_blur_state_t state_;
    std::optional<depth_blur_config_t> config_;
    // Borrowed from the globals, which outlive every handler; set by impl_load_gl.
    gfx::RenderLoopData* loop_ = nullptr;
    gfx::TexturePool const* textures_ = nullptr;
    // The loaded scene's lowest and highest terrain height, found once per installed scene.
    struct height_span_t {
        void const* scene = nullptr;
        float low = 0.0f;
        float high = 0.0f;
    };
    height_span_t span_;
};

}  // namespace game
