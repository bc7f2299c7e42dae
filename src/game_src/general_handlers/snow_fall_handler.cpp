/*
 * Draws two layers of snowflakes while a menu or popup calls for them. A flake's place, colour,
 * size and turn are computed afresh from its index, the layer's seed and the time, so no flake has
 * stored state; what carries over between updates is the pointer motion, which brings in and
 * brightens the denser layer. The update rebuilds both sprite lists and the render step copies
 * them into the frame. The sprites name their textures, which the GL load step must have put into
 * the pool under the same names.
 */
#include "game_src/general_handlers/snow_fall_handler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/events/menu_page_ids.h"
#include "game_src/frame/frame_info.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/loading/game_texture_loader.h"
#include "game_src/session/game_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_texture_holder.h"
#include "kestel_src/input_state.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;

// Added to every table key of a layer, so flakes with the same index differ between the two
// layers.
constexpr std::int64_t kFirstSeed = 1234;
constexpr std::int64_t kDenseSeed = 6767;
constexpr float kPointerMoved = 3.0f;  // pixels between two updates

// The per-flake keys Bn + v x Sn of the random table.
struct flake_key_t {
    // Where flake 0 reads this property; every further flake reads `stride` entries on. Different
    // bases and strides keep the properties of one flake from following each other.
    std::int64_t base;
    std::int64_t stride;
};
constexpr flake_key_t kXStart{1001, 52};
constexpr flake_key_t kYStart{2002, 103};
constexpr flake_key_t kXSpeed{3003, 154};
constexpr flake_key_t kYSpeed{4004, 205};
constexpr flake_key_t kSwayFrequency{5005, 256};
constexpr flake_key_t kSwayAmplitude{6006, 307};
constexpr flake_key_t kAlphaPhase{7007, 358};
constexpr flake_key_t kColourPhase{8008, 409};
constexpr flake_key_t kSize{9009, 460};
constexpr flake_key_t kXScalePhase{10010, 511};
constexpr flake_key_t kYScalePhase{11011, 562};
constexpr flake_key_t kRotationSpeed{12012, 613};
constexpr flake_key_t kRotationDirection{13013, 664};

// The seven flake textures, drawn in turn.
std::array<gfx::SpriteTextureName, 7> const kFlakeTextures = {"snowflake0_r", "snowflake1_r", "snowflake2_r",
                                                              "snowflake3_r", "snowflake4_r", "snowflake5_r",
                                                              "snowflake6_r"};

float Lerp(V2 range, float t) { return range.x + (range.y - range.x) * t; }

// Accepts its limits in either order, since a configured range may be reversed and std::clamp is
// undefined when the lower limit is above the upper one.
float ClampBetween(float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

// The scale of one axis's pulse: from `amp` to 1 as sin runs from -1 to 1.
float PulseScale(float amp, float p) { return ClampBetween(amp + (p + 1.0f) * (1.0f - amp) / 2.0f, amp, 1.0f); }

}  // namespace

snowflake_params_t const& FirstSnowLayer() {
    // The configuration is read once, on the first call. Callers get a reference to this shared
    // object and must copy it before changing anything, as impl_update does.
    static snowflake_params_t const params{
        .count = 100,
        .alpha = misc::live_file::get_vec2("gamemenu.splash.snowflakes.minmax_alpha", {}),
        .size = misc::live_file::get_vec2("gamemenu.splash.snowflakes.minmax_size", {}),
        .x_speed = misc::live_file::get_vec2("gamemenu.splash.snowflakes.x_speed", {}),
        .y_speed = misc::live_file::get_vec2("gamemenu.splash.snowflakes.y_speed", {}),
        .scale_pulse_speed = misc::live_file::get_vec2("gamemenu.splash.snowflakes.xy_scale_speed", {}),
        .scale_pulse_amplitude = misc::live_file::get_vec2("gamemenu.splash.snowflakes.xy_scale_amp", {}),
        .colour0 = misc::live_file::get_vec4("gamemenu.splash.snowflakes.color0", {}),
        .colour1 = misc::live_file::get_vec4("gamemenu.splash.snowflakes.color1", {}),
        .sway_frequency = 0.25f,
        .sway_amplitude = 0.4f,
        .alpha_pulse_speed = 5.0f,
        .colour_pulse_speed = 2.0f,
        .rotation_speed = misc::live_file::get_vec2("gamemenu.splash.snowflakes.minmax_rotation_speed", {}),
    };
    return params;
}

// Takes its parameters by value, so the shared first layer stays as it was. The 100 flakes become
// 1500.
snowflake_params_t DenseSnowLayer(snowflake_params_t p, float motion) {
    p.count *= 15;
    p.sway_frequency += 0.5f;
    p.sway_amplitude += 0.25f;
    p.y_speed = p.y_speed * 2.0f;
    // The factor grows with the motion from 0.01 to 3: a motion of 0.5 gives 0.01 + 0.5 x 2.99 =
    // 1.505. The layer therefore starts nearly invisible and does not pop in.
    p.alpha = p.alpha * std::clamp(0.01f + motion * (3.0f - 0.01f), 0.01f, 3.0f);
    p.rotation_speed = p.rotation_speed * 2.0f;
    return p;
}

// The list is passed in and returned by move, so its storage is reused from one update to the
// next.
std::vector<gfx::SpriteItem> UpdateSnowflakes(std::vector<gfx::SpriteItem> list, std::int64_t seed, V2 screen,
                                              snowflake_params_t const& p, float now) {
    list.clear();
    float const t = now;
    // Positions are fractions of the screen, so equal fractions are unequal in pixels. At 1920 x
    // 1080 this is 0.5625, which narrows the width to match the height.
    float const aspect = screen.x != 0.0f ? screen.y / screen.x : 1.0f;  // the flakes are square on screen
    for (std::uint64_t v = 0; v < p.count; ++v) {
        // With seed 1234 the x start of flake 2 has the key 1234 + 1001 + 2 x 52 = 2339.
        auto const key = [&](flake_key_t k) { return seed + k.base + static_cast<std::int64_t>(v) * k.stride; };
        // The mask keeps the table index within 0..65535. Keys do exceed that: the last dense
        // flake's rotation direction has the key 1015116, which wraps to 32076.
        auto const r = [&](flake_key_t k) { return RandomFloatAt(static_cast<std::uint64_t>(key(k)) & 0xFFFF); };
        // Uses the unmasked key directly as an angle; the sine is periodic, so large values merely
        // spread the flakes over its cycle.
        auto const phase = [&](flake_key_t k) { return static_cast<float>(key(k)); };

        // Wraps at 1.2, and 0.1 is taken off below, so a flake moving in the positive direction
        // runs from -0.1 to 1.1 and wraps outside the screen, before the sway is added. A sum of
        // 1.25 wraps to 0.05 and lands at -0.05.
        float const x0 = std::fmod(r(kXStart) + t * Lerp(p.x_speed, r(kXSpeed)), 1.2f);
        float const y0 = std::fmod(r(kYStart) + t * Lerp(p.y_speed, r(kYSpeed)), 1.2f);
        float const sway = std::sin(t * p.sway_frequency * r(kSwayFrequency)) * p.sway_amplitude * r(kSwayAmplitude);
        // Maps the sine's -1..1 onto the alpha range: for 0.2..0.8 a sine of 0 gives 0.5.
        float const alpha = ClampBetween(
            p.alpha.x + (std::sin(t * p.alpha_pulse_speed + phase(kAlphaPhase)) + 1.0f) * (p.alpha.y - p.alpha.x) / 2.0f,
            p.alpha.x, p.alpha.y);
        float const mix =
            std::clamp((std::sin(t * p.colour_pulse_speed + phase(kColourPhase)) + 1.0f) / 2.0f, 0.0f, 1.0f);
        // The fourth component of this mix is not used; the sprite takes the pulsing alpha from
        // above.
        math::Vec4<float> const colour = p.colour0 + (p.colour1 - p.colour0) * mix;

        float const s = Lerp(p.size, r(kSize));
        float const left = x0 - 0.1f + sway - aspect * s / 2.0f;
        float const top = y0 - 0.1f - s / 2.0f;
        math::Rect<float> rect{left, top, left + aspect * s, top + s};
        // An amplitude of 0.6 gives a scale of 0.8 when the sine is 0, and 1 at its peak. The axes
        // have separate phases, so a flake changes shape as well as size.
        float const fx = PulseScale(p.scale_pulse_amplitude.x,
                                    std::sin(p.scale_pulse_speed.x * t + phase(kXScalePhase)));
        float const fy = PulseScale(p.scale_pulse_amplitude.y,
                                    std::sin(p.scale_pulse_speed.y * t + phase(kYScalePhase)));
        // Scaling about the centre keeps the pulse from shifting the flake.
        V2 const centre{(rect.x0 + rect.x1) / 2.0f, (rect.y0 + rect.y1) / 2.0f};
        rect = {centre.x + (rect.x0 - centre.x) * fx, centre.y + (rect.y0 - centre.y) * fy,
                centre.x + (rect.x1 - centre.x) * fx, centre.y + (rect.y1 - centre.y) * fy};

        float rotation = t * Lerp(p.rotation_speed, r(kRotationSpeed));
        if (RandomDoubleAt(static_cast<std::uint64_t>(key(kRotationDirection)) & 0xFFFF) < 0.5)
            rotation = -rotation;

        list.push_back({.texture = kFlakeTextures[v % kFlakeTextures.size()],
                        .source = {0.0f, 0.0f, 1.0f, 1.0f},
                        .destination = rect,
                        .color = {colour.x, colour.y, colour.z, alpha},
                        .rotation = rotation});
    }
    // Puts flakes with the same texture next to each other. The sort is stable, so those flakes
    // keep their index order and overlap the same way in every frame.
    std::stable_sort(list.begin(), list.end(), [](gfx::SpriteItem const& a, gfx::SpriteItem const& b) {
        return a.texture.view() < b.texture.view();
    });
    return list;
}

// The minimap page keeps the menu from bringing snow, but a popup open at the same time still
// does.
bool SnowFalls(EventHistory const& history) {
    if (SessionInfo::IsMenuOpen(history) && SessionInfo::CurrentMenuPage(history) != ns_gamemenu::kPageMinimap)
        return true;
    return history.IsPopupOpen();
}

float StepSnowMotion(float motion, bool pointer_moved, float step) {
    // Rises faster than it falls: from 0 to 1 takes 2 units of step time with the pointer moving,
    // and the way back takes 5.
    return std::clamp(motion + (pointer_moved ? 0.5f : -0.2f) * step, 0.0f, 1.0f);
}

template class GeneralHandler<fallingsnow_renderdata_t>;

Handler_SnowFall::Handler_SnowFall() : GeneralHandler("snowfall") {}

Handler_SnowFall::~Handler_SnowFall() = default;

void Handler_SnowFall::impl_load_gl(IGeneralHandler_LoadParams& params) {
    std::vector<std::string> names{"minimap_snow_r"};
    for (gfx::SpriteTextureName const& flake : kFlakeTextures)
        names.emplace_back(flake.view());
    for (std::string const& name : names) {
        gl::GLTextureHolder texture = LoadTextureByFirstnameGL(name);
        // Stored under the full name that kFlakeTextures gives the sprites; a different key here
        // would leave them without their texture.
        gfx::TexturePool::InsertOrAssign(params.texture_pool, name, texture);
    }
}

void Handler_SnowFall::impl_update(SessionInfo const& info, SessionMutator&, kestel::input_state const& input,
                                   inputhandled_t&) {
    // Cleared before the check, so no flakes are left to draw once the snow should stop.
    first_.clear();
    dense_.clear();
    EventHistory const& history = info.event_history_;
    if (SnowFalls(history)) {
        // A copy, because the alpha may be halved below; that happens before DenseSnowLayer is
        // called, so it dims both layers.
        snowflake_params_t params = FirstSnowLayer();
        if (SessionInfo::IsMenuOpen(history) && SessionInfo::CurrentMenuPage(history) == ns_gamemenu::kPageHelp)
            params.alpha = params.alpha * 0.5f;
        V2 screen = info.game_data_.drawable_size_;
        // With either side at zero the screen counts as square, since a height of 0 would give
        // flakes without width.
        if (screen.x == 0.0f || screen.y == 0.0f)
            screen = {1.0f, 1.0f};
        first_ = UpdateSnowflakes(std::move(first_), kFirstSeed, screen, params, info.time_);
        // Spares computing and sorting 1500 flakes while the pointer has been at rest long enough.
        if (motion_ > 0.01f)
            dense_ = UpdateSnowflakes(std::move(dense_), kDenseSeed, screen, DenseSnowLayer(params, motion_),
                                      info.time_);
    }
    kestel::touch_t const& pointer = input.primary_touch_px;
    // More than 3 pixels along one axis are needed, so a diagonal move of exactly 3 by 3 does not
    // count.
    bool const moved = std::abs(pointer.pos.x - pointer.prev_pos.x) > kPointerMoved ||
                       std::abs(pointer.pos.y - pointer.prev_pos.y) > kPointerMoved;
    // Updated whether or not it snows, and after the layers were built, so a movement shows from
    // the next update on.
    motion_ = StepSnowMotion(motion_, moved, info.step_);
}

void Handler_SnowFall::CreateRenderData(SessionInfo const&, FrameInfoMutator& frame, fallingsnow_renderdata_t&) {
    std::vector<gfx::SpriteItem>& sprites = frame.frame.layers_[0].sprites_red;
    // Copied, not moved, so the lists stay intact until the next update rebuilds them. The dense
    // layer comes second, which keeps the texture order within each layer only.
    sprites.insert(sprites.end(), first_.begin(), first_.end());
    sprites.insert(sprites.end(), dense_.begin(), dense_.end());
}

}  // namespace game
