#include "game_src/general_handlers/playbuttons/play_buttons_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "game_src/control_record.h"
#include "game_src/event_history.h"
#include "game_src/frame_info.h"
#include "game_src/frame_layers.h"
#include "game_src/game_data.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/preferences_local.h"
#include "game_src/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"

namespace game {
namespace {

using enum EEvent;

constexpr std::uint32_t kLayerGlyphs = 1;
constexpr std::uint32_t kLayerButtons = 2;
constexpr std::uint32_t kLayerOverlay = 4;
constexpr float kFadeSeconds = 0.333f;
constexpr float kPressedScale = 1.5f;

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kGlyphs = {{
    {"icon_play_r", "action_right_r"},
    {"icon_rewind_r", "action_up_r"},
    {"icon_minimap_r", "dpad_right_r"},
    {"icon_inventory_r", "dpad_down_r"},
    {"icon_telescope_r", "dpad_up_r"},
    {"icon_replay_bkw_r", "dpad_left_r"},
    {"icon_replay_fwd_r", "dpad_right_r"},
    {"icon_replay_stop_r", "action_right_r"},
    {"icon_replay_play_r", "action_down_r"},
    {"icon_replay_pause_r", "action_down_r"},
    {"perspective_forward_r", "dpad_left_r"},
    {"perspective_original_r", "dpad_left_r"},
    {"icon_replay_speed_100_r", "dpad_up_r"},
}};

constexpr std::array<std::pair<float, std::string_view>, 9> kPromptBoxes = {{
    {2.0f, "glyph_rect_rounded1_ratio02_r"},
    {3.0f, "glyph_rect_rounded1_ratio03_r"},
    {4.0f, "glyph_rect_rounded1_ratio04_r"},
    {5.0f, "glyph_rect_rounded1_ratio05_r"},
    {6.0f, "glyph_rect_rounded1_ratio06_r"},
    {8.0f, "glyph_rect_rounded1_ratio08_r"},
    {10.0f, "glyph_rect_rounded1_ratio10_r"},
    {12.0f, "glyph_rect_rounded1_ratio12_r"},
    {16.0f, "glyph_rect_rounded1_ratio16_r"},
}};

float WindowFade(EventHistory const& h, event_types_t starts, event_types_t ends, float now) {
    event_window_t const w = h.WindowAfterLatest(starts, ends, 0.0f);
    return util::fade_envelope(FadeTimes{.start = w.start, .end = w.end, .now = now}, kFadeSeconds, kFadeSeconds);
}

math::Rect<float> Scaled(math::Rect<float> r, float sx, float sy) {
    float const cx = 0.5f * (r.x0 + r.x1);
    float const cy = 0.5f * (r.y0 + r.y1);
    float const hw = 0.5f * (r.x1 - r.x0) * sx;
    float const hh = 0.5f * (r.y1 - r.y0) * sy;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

// A square icon of height `h` (of the screen height) centred at `c`.
math::Rect<float> IconRect(math::Vec2<float> c, float h, float aspect) {
    float const w = h / aspect;
    return {c.x - 0.5f * w, c.y - 0.5f * h, c.x + 0.5f * w, c.y + 0.5f * h};
}

std::string LanguageFont(SessionInfo const& info, std::string_view font) {
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    return std::string(util::font_for_language(language, font));
}

// One steering side: whether its control is held and how far it is dragged (screen units, y down).
struct pole_control_t {
    bool held = false;
    math::Vec2<float> deflection;
};

pole_control_t PoleControl(control_record_t const& control, int side) {
    auto const v = [&](std::size_t slot) { return control.slots[slot].value; };
    if (side == 0)
        return {.held = std::abs(v(9)) > kControlActiveThreshold, .deflection = {v(6) - v(7), v(12) - v(11)}};
    return {.held = std::abs(v(10)) > kControlActiveThreshold, .deflection = {v(4) - v(5), v(16) - v(15)}};
}

void DrawMarkers(SessionInfo const& info, FrameInfo& frame, PlayButtonsState const& state, float marker_alpha,
                 play_button_positions_t const& p, float aspect) {
    EventHistory const& h = info.event_history_;
    PreferencesLocal const& prefs = info.context_.preferences_;
    if (h.ActiveType23Payload() || h.ActiveLiftRidePayload() || prefs.GetUInt("skipole_icons", 1) == 0 ||
        h.IsType34Active() || state.controller_active)
        return;
    bool const board = info.GetPlayerSport() >= 3;
    std::string_view const left = board ? "icon_glove_left_r" : "icon_pole_left_r";
    std::string_view const right = board ? "icon_glove_right_r" : "icon_pole_right_r";
    bool const swapped = prefs.GetUInt("perspective", 1) != 0 || prefs.GetUInt("reverse_turn", 0) != 0;
    pole_control_t const c0 = PoleControl(info.control_, 0);
    pole_control_t const c1 = PoleControl(info.control_, 1);
    auto const draw = [&](std::string_view texture, math::Vec2<float> at, int control, float tilt) {
        pole_control_t const& pc = control == 0 ? c0 : c1;
        math::Vec2<float> const offset = control == 0 ? pc.deflection * 0.03f
                                                      : math::Vec2<float>{-0.03f * pc.deflection.x, 0.03f * pc.deflection.y};
        float const alpha = pc.held ? marker_alpha : 0.75f * marker_alpha;
        AddTextureSpriteToLayer(frame, texture, IconRect(at + offset, p.pole_size, aspect), {1.0f, 1.0f, 1.0f, alpha},
                                kLayerButtons, pc.held ? tilt : 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    };
    float const sixth = std::numbers::pi_v<float> / 6.0f;
    draw(left, p.pole_left, swapped ? 1 : 0, -sixth);
    draw(right, p.pole_right, swapped ? 0 : 1, sixth);
}

void DrawButtons(FrameInfo& frame, PlayButtonsState const& state, bool controller) {
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        ScreenButton const& b = state.buttons[i];
        float const s = state.pressed && state.pressed_index == i ? kPressedScale : 1.0f;
        AddTextureSpriteToLayer(frame, b.texture_name, Scaled(b.rect, s, s), b.colour, kLayerButtons, 0.0f,
                                {0.0f, 0.0f, 1.0f, 1.0f});
        if (!controller)
            continue;
        auto const glyph = ControllerGlyphFor(b.texture_name);
        if (!glyph)
            continue;
        float const w = 0.4f * (b.rect.x1 - b.rect.x0);
        float const h = 0.4f * (b.rect.y1 - b.rect.y0);
        float const cx = 0.5f * (b.rect.x0 + b.rect.x1);
        float const cy = b.rect.y0 + 1.4f * (b.rect.y1 - b.rect.y0);
        AddTextureSpriteToLayer(frame, *glyph, {cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h}, b.colour,
                                kLayerGlyphs, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    }
}

void DrawLiftPrompt(SessionInfo const& info, FrameInfoMutator& mutator, PlayButtonsState const& state) {
    if (state.lift_prompt_fade <= 0.01f || state.lift_prompt_text.empty())
        return;
    FrameInfo& frame = mutator.frame;
    float const now = info.time_;
    float const q = (std::sin(now) + 1.0f) / 4.0f;
    math::Vec3<float> const colour = state.lift_prompt_colour + (math::Vec3<float>{1.0f, 1.0f, 1.0f} - state.lift_prompt_colour) * q;
    auto const alignment = gfx::TextPlacement(gfx::ETextOffsetSource::BottomCenter, gfx::ETextCenterMode::Both);
    gfx::TextDrawItem const& text =
        AddTextToLayerFitted(mutator, state.lift_prompt_text, LanguageFont(info, "staatliches"), {0.0f, -0.12f},
                             colour, kLayerGlyphs, 0.08f, state.lift_prompt_fade, alignment);
    math::Vec2<float> const screen{static_cast<float>(frame.target_sizes_.screen.x),
                                   static_cast<float>(frame.target_sizes_.screen.y)};
    if (screen.x <= 0.0f || screen.y <= 0.0f)
        return;
    math::Rect<float> box{text.bounds.x / screen.x, text.bounds.y / screen.y, text.bounds.z / screen.x,
                          text.bounds.w / screen.y};
    float const sy = std::clamp(1.1f + 0.05f * (std::sin(now / 4.0f) + 1.0f), 1.1f, 1.2f);
    if (info.game_data_.is_ipad_) {
        if (box.x1 - box.x0 < 0.6f)
            box = {0.5f * (box.x0 + box.x1) - 0.3f, box.y0, 0.5f * (box.x0 + box.x1) + 0.3f, box.y1};
        box = Scaled(box, std::clamp(1.0f + 0.05f * (std::sin(2.0f * now) + 1.0f), 1.0f, 1.1f), sy);
    } else {
        box = Scaled(box, std::clamp(1.3f + 0.1f * (std::sin(2.0f * now) + 1.0f), 1.3f, 1.5f), sy);
    }
    float const pixel_aspect = (box.x1 - box.x0) * screen.x / std::max((box.y1 - box.y0) * screen.y, 1.0f);
    std::string_view const texture = ns_gamemenu::PickClosestAspectTexture(kPromptBoxes, pixel_aspect);
    AddTextureSpriteToLayer(frame, texture, box, {colour.x, colour.y, colour.z, 0.3f}, kLayerGlyphs, 0.0f,
                            {0.0f, 0.0f, 1.0f, 1.0f});
}

void DrawSportQuestion(SessionInfo const& info, FrameInfo& frame) {
    if (info.event_history_.IsMenuOpen() || info.IsSportSelected())
        return;
    std::u32string const text = ns_game_texts::Translate("Skier or Snowboarder?");
    AddTextToLayer(frame, text.data(), text.size(), LanguageFont(info, "contrailone"), kLayerOverlay,
                   0, static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f, 0.3f, 0.05f, 1.0f, 1.0f, 1.0f,
                   1.0f, {0, 0});
}

}  // namespace

std::optional<std::string_view> ControllerGlyphFor(std::string_view button_texture) {
    if (button_texture == "icon_replay_speed_025_r" || button_texture == "icon_replay_speed_050_r")
        return "dpad_up_r";
    for (auto const& [texture, glyph] : kGlyphs)
        if (texture == button_texture)
            return glyph;
    return std::nullopt;
}

float MarkerStartsAlpha(unsigned num_session_starts) {
    return util::remap_clamped(static_cast<float>(num_session_starts), 0.0f, 5.0f, 1.0f, 0.4f);
}

void DrawPlayButtons(SessionInfo const& info, FrameInfoMutator& mutator, PlayButtonsState const& state) {
    FrameInfo& frame = mutator.frame;
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    float const m = WindowFade(h, {MenuOpened}, {MenuClosed}, now);
    float const c = WindowFade(h, {Crash}, {Restart, LiftRideStarted, CrashCleared, LoadScene, NewScene}, now);
    float const p = WindowFade(h, {PopupOpened}, {PopupClosed}, now);
    float const marker_alpha =
        MarkerStartsAlpha(info.context_.preferences_.GetUInt("num_session_starts", 0)) * (1.0f - m) * (1.0f - c) * (1.0f - p);
    float const aspect = ScreenAspect(info);
    play_button_positions_t const positions = GetPlayButtonsPositions(aspect, false);

    DrawMarkers(info, frame, state, marker_alpha, positions, aspect);
    DrawButtons(frame, state, state.controller_active);
    DrawLiftPrompt(info, mutator, state);
    DrawSportQuestion(info, frame);
}

}  // namespace game
