/*
 * Draws the controls that lie over the picture during play: steering markers, weapon buttons,
 * on-screen buttons with controller glyphs, prompts, the replay time line and the room's badge
 * with its energy pips. DrawPlayButtons works out fades, aspect and layout once and hands them to
 * helpers, which add sprites and text to the frame's layers. Positions and sizes are fractions of
 * the screen, so whatever must look square is corrected by the aspect. The looks of weapon buttons
 * and pips come from functions that return values and draw nothing.
 */
#include "game_src/general_handlers/playbuttons/play_buttons_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "game_src/input/control_record.h"
#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/playbuttons/play_buttons_state.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/session/session_state.h"
#include "misc_src/live_file.h"
#include "util_src/string_util.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"

namespace game {
namespace {

using enum EEvent;

// Stacked from back to front. Shadows go to layer 1 and icons to 2, so a shadow can't cover a
// neighbouring button, whatever the order of the calls.
constexpr std::uint32_t kLayerGlyphs = 1;
constexpr std::uint32_t kLayerButtons = 2;
constexpr std::uint32_t kLayerBadge = 3;
constexpr std::uint32_t kLayerOverlay = 4;
constexpr float kFadeSeconds = 0.333f;
constexpr float kPressedScale = 1.5f;
// The icons are white and the snow behind them is too: each casts a dark shadow, offset down and to
// the right by this share of its height, in this colour and this share of its alpha.
constexpr float kShadowOffset = 0.08f;
constexpr math::Vec3<float> kShadowColour{0.02f, 0.07f, 0.16f};
constexpr float kShadowAlpha = 0.6f;

// Pairs a button texture with the controller glyph drawn under it. The array size has to follow
// the number of rows: with a larger size the spare entries would be empty pairs.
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

// Weight of the window that the latest start event opens, ramping over kFadeSeconds on both sides.
// DrawPlayButtons multiplies by 1 minus this weight, so an open window hides the controls
// gradually.
float WindowFade(EventHistory const& h, event_types_t starts, event_types_t ends, float now) {
    event_window_t const w = h.WindowAfterLatest(starts, ends, 0.0f);
    return math::fade_envelope(math::FadeTimes{.start = w.start, .end = w.end, .now = now}, kFadeSeconds, kFadeSeconds);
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
    // x counts in screen widths and y in heights, so on a screen twice as wide as high an icon of
    // height 0.1 is 0.05 wide.
    float const w = h / aspect;
    return {c.x - 0.5f * w, c.y - 0.5f * h, c.x + 0.5f * w, c.y + 0.5f * h};
}

// The icon's shadow, in the layer below the icons: the same texture, dark, a little down and right.
// `aspect` the screen's width over height.
void AddIconShadow(FrameInfo& frame, std::string_view texture, math::Rect<float> r, float alpha, float rotation,
                   float aspect) {
    if (alpha <= 0.0f)
        return;
    float const dy = kShadowOffset * (r.y1 - r.y0);
    // Dividing by the aspect makes both offsets equal in pixels.
    float const dx = dy / aspect;
    AddTextureSpriteToLayer(frame, texture, {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy},
                            {kShadowColour.x, kShadowColour.y, kShadowColour.z, kShadowAlpha * alpha}, kLayerGlyphs,
                            rotation, {0.0f, 0.0f, 1.0f, 1.0f});
}

std::string LanguageFont(SessionInfo const& info, std::string_view font) {
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    return std::string(ns_loc::font_for_language(language, font));
}

// One steering side: whether its control is held and how far it is dragged (screen units, y down).
struct pole_control_t {
    bool held = false;
    math::Vec2<float> deflection;
};

// A screen side's pole as the input left it in the control record's further values: held, and
// dragged by up to one unit (x right, y down); a held side's y word carries 4 more.
pole_control_t PoleControl(control_record_t const& control, int side) {
    float const x = control.tail[2 * side];
    float const y = control.tail[2 * side + 1];
    // A drag stays within -1 to 1, so a held y lies in 3 to 5 and a free one at or below 1; 2
    // separates them. A y of 4.5 means held and dragged half a unit down.
    bool const held = y > 2.0f;
    return {.held = held, .deflection = held ? math::Vec2<float>{x, y - 4.0f} : math::Vec2<float>{}};
}

void DrawMarkers(SessionInfo const& info, FrameInfo& frame, PlayButtonsState const& state, float marker_alpha,
                 play_button_positions_t const& p, float aspect, bool weapons) {
    EventHistory const& h = info.event_history_;
    PreferencesLocal const& prefs = info.context_.preferences_;
    // Markers give way to a replay, a lift ride, the telescope and a controller. Switching them
    // off in the preferences doesn't count in a weapon fight, and an unset preference means on.
    if (h.ActiveReplay() || h.ActiveLiftRidePayload() ||
        (prefs.GetUInt("skipole_icons", 1) == 0 && !weapons) || h.IsTelescopeActive() ||
        state.controller_active)
        return;
    bool const board = info.GetPlayerSport() >= 3;
    std::string_view const left = board ? "icon_glove_left_r" : "icon_pole_left_r";
    std::string_view const right = board ? "icon_glove_right_r" : "icon_pole_right_r";
    auto const draw = [&](std::string_view texture, math::Vec2<float> at, int side, float tilt) {
        pole_control_t const pc = PoleControl(info.control_, side);
        // A full drag moves the marker by 0.03 of the screen's width or height. A free side has
        // zero deflection, so it rests at its place, upright and at three quarters of the alpha.
        math::Vec2<float> const offset = pc.deflection * 0.03f;
        float const alpha = pc.held ? marker_alpha : 0.75f * marker_alpha;
        math::Rect<float> const r = IconRect(at + offset, p.pole_size, aspect);
        float const rotation = pc.held ? tilt : 0.0f;
        AddIconShadow(frame, texture, r, alpha, rotation, aspect);
        AddTextureSpriteToLayer(frame, texture, r, {1.0f, 1.0f, 1.0f, alpha}, kLayerButtons, rotation,
                                {0.0f, 0.0f, 1.0f, 1.0f});
    };
    float const sixth = std::numbers::pi_v<float> / 6.0f;
    // The side index must match the pairs that PoleControl reads: 0 left, 1 right. The tilts of 30
    // degrees are mirrored.
    draw(left, p.pole_left, 0, -sixth);
    draw(right, p.pole_right, 1, sixth);
}

void DrawButtons(FrameInfo& frame, PlayButtonsState const& state, bool controller, float aspect) {
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        ScreenButton const& b = state.buttons[i];
        // pressed_index counts only while pressed is set; otherwise an index left at 0 would
        // enlarge the first button.
        float const s = state.pressed && state.pressed_index == i ? kPressedScale : 1.0f;
        AddIconShadow(frame, b.texture_name, Scaled(b.rect, s, s), b.colour.w, 0.0f, aspect);
        AddTextureSpriteToLayer(frame, b.texture_name, Scaled(b.rect, s, s), b.colour, kLayerButtons, 0.0f,
                                {0.0f, 0.0f, 1.0f, 1.0f});
        if (!controller)
            continue;
        auto const glyph = ControllerGlyphFor(b.texture_name);
        if (!glyph)
            continue;
        // The glyph is sized from the unscaled rectangle, so it keeps still while its button is
        // pressed. Its centre lies 1.4 button heights below the top: for a button from 0.8 to 0.9
        // the glyph spans 0.92 to 0.96.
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
    // q swings between 0 and 0.5, so the colour pulses from the prompt's own to halfway to white
    // and back in about 6.3 seconds.
    float const q = (std::sin(now) + 1.0f) / 4.0f;
    math::Vec3<float> const colour = state.lift_prompt_colour + (math::Vec3<float>{1.0f, 1.0f, 1.0f} - state.lift_prompt_colour) * q;
    auto const alignment = gfx::TextPlacement(gfx::ETextOffsetSource::BottomCenter, gfx::ETextCenterMode::Both);
    // The text has to be added first because its measured bounds decide the size of the box.
    gfx::TextDrawItem const& text =
        AddTextToLayerFitted(mutator, state.lift_prompt_text, LanguageFont(info, "staatliches"), {0.0f, -0.12f},
                             colour, kLayerGlyphs, 0.08f, state.lift_prompt_fade, alignment);
    math::Vec2<float> const screen{static_cast<float>(frame.target_sizes_.screen.x),
                                   static_cast<float>(frame.target_sizes_.screen.y)};
    // The bounds are in pixels and get divided by the screen size; with a zero size the text stays
    // and only the box is left out.
    if (screen.x <= 0.0f || screen.y <= 0.0f)
        return;
    math::Rect<float> box{text.bounds.x / screen.x, text.bounds.y / screen.y, text.bounds.z / screen.x,
                          text.bounds.w / screen.y};
    float const sy = std::clamp(1.1f + 0.05f * (std::sin(now / 4.0f) + 1.0f), 1.1f, 1.2f);
    if (info.game_data_.is_ipad_) {
        // A narrower box is set to 0.6 of the screen width about its centre: 0.4 to 0.6 becomes
        // 0.2 to 0.8. The pulsing widening that follows is smaller here, at most 1.1 against 1.5
        // on other devices.
        if (box.x1 - box.x0 < 0.6f)
            box = {0.5f * (box.x0 + box.x1) - 0.3f, box.y0, 0.5f * (box.x0 + box.x1) + 0.3f, box.y1};
        box = Scaled(box, std::clamp(1.0f + 0.05f * (std::sin(2.0f * now) + 1.0f), 1.0f, 1.1f), sy);
    } else {
        box = Scaled(box, std::clamp(1.3f + 0.1f * (std::sin(2.0f * now) + 1.0f), 1.3f, 1.5f), sy);
    }
    // The ratio is taken in pixels and after scaling, so that the background picked fits the box
    // as drawn; the floor of one pixel prevents a division by zero.
    float const pixel_aspect = (box.x1 - box.x0) * screen.x / std::max((box.y1 - box.y0) * screen.y, 1.0f);
    std::string_view const texture = ns_gamemenu::PickClosestAspectTexture(ns_gamemenu::kRoundedBackgrounds, pixel_aspect);
    AddTextureSpriteToLayer(frame, texture, box, {colour.x, colour.y, colour.z, 0.3f}, kLayerGlyphs, 0.0f,
                            {0.0f, 0.0f, 1.0f, 1.0f});
}

// After a crash the popup waits for a tap that sends the rider back; the prompt says so once the
// rider has come to rest (it fades in with the crash's game-over text, 1 to 2 s after the crash).
void DrawCrashPrompt(SessionInfo const& info, FrameInfoMutator& mutator) {
    EventHistory const& h = info.event_history_;
    std::optional<float> const crash = h.CrashTimeIfActive();
    std::optional<std::uint8_t> const kind = h.OpenPopupKind();
    // Both are needed: the crash gives the time to fade by, and the popup kind keeps the prompt
    // off other popups.
    if (!crash || !kind || *kind != ns_popup::kGameOver)
        return;
    float const alpha = math::remap_clamped(info.time_ - *crash, 1.0f, 2.0f, 0.0f, 1.0f);
    if (alpha > 0.0f)
        ns_game_texts::DrawTapToContinue(info, mutator, alpha);
}

void DrawSportQuestion(SessionInfo const& info, FrameInfo& frame) {
    if (info.event_history_.IsMenuOpen() || info.IsSportSelected())
        return;
    std::u32string const text = ns_game_texts::Translate("Skier or Snowboarder?");
    AddTextToLayer(frame, text.data(), text.size(), LanguageFont(info, "contrailone"), kLayerOverlay,
                   0, static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f, 0.3f, 0.05f, 1.0f, 1.0f, 1.0f,
                   1.0f, {0, 0});
}

// In a room with weapons: the two weapon buttons, growing and spinning while their shot charges.
void DrawWeaponButtons(SessionInfo const& info, FrameInfo& frame, float marker_alpha, play_button_positions_t const& p,
                       float aspect) {
    // Being static, each colour is looked up on the first call only and kept for later frames.
    static math::Vec4<float> const no_energy =
        misc::live_file::get_vec4("playbuttons.weapons.color_no_energy", {0.5f, 0.5f, 0.5f, 0.5f});
    static math::Vec4<float> const has_energy =
        misc::live_file::get_vec4("playbuttons.weapons.color_has_energy", {1.0f, 1.0f, 1.0f, 1.0f});
    static math::Vec4<float> const min_power =
        misc::live_file::get_vec4("playbuttons.weapons.color_minpower", {1.0f, 1.0f, 1.0f, 1.0f});
    static math::Vec4<float> const max_power =
        misc::live_file::get_vec4("playbuttons.weapons.color_maxpower", {1.0f, 1.0f, 1.0f, 1.0f});
    WeaponTriggerState const& trigger = info.session_state_.weapon_trigger_;
    weapon_button_looks_t const looks =
        WeaponButtonLooks(trigger, info.time_, p.weapon_size, {no_energy, has_energy, min_power, max_power});
    float const alpha = std::min(marker_alpha, 1.0f);
    auto const draw = [&](weapon_button_look_t const& look, math::Vec2<float> at, float spin) {
        math::Vec4<float> colour = look.colour;
        colour.w *= alpha;
        AddTextureSpriteToLayer(frame, "icon_weapon0_r", IconRect(at, look.size, aspect), colour, kLayerButtons,
                                look.active ? spin : 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    };
    // The spin comes from the session time and not from the press, one turn in about 1.6 s, and
    // the two buttons turn opposite ways.
    draw(looks.left, p.weapon_left, 4.0f * info.time_);
    draw(looks.right, p.weapon_right, -4.0f * info.time_);
}

// The replay's time line at the bottom, for a moment after each scrub.
void DrawReplayTimeLine(SessionInfo const& info, FrameInfo& frame, float aspect) {
    replay_view_t const& replay = info.session_state_.replay_;
    if (!info.event_history_.ActiveReplay() || !replay.scrub_time)
        return;
    float const since = info.time_ - *replay.scrub_time;
    if (since >= 2.5f)
        return;
    float const f = math::remap_clamped(since, 1.25f, 2.5f, 1.0f, 0.0f);
    // Keeps the tick, 0.002 wide and centred on the scrub position, between 0.1 and 0.9 of the
    // width: a scrub at 0.5 draws 0.499 to 0.501.
    float const x = replay.scrub_x < 0.1f ? 0.099f : std::min(replay.scrub_x, 0.9f) - 0.001f;
    math::Vec4<float> const grey{0.3f, 0.3f, 0.3f, 0.8f * f};
    // A thickness in height units, scaled by the aspect to equal the tick's width in pixels.
    float const t = 0.002f * aspect;
    AddTextureSpriteToLayer(frame, "white_square_r", {x, 0.9f, x + 0.002f, 1.0f}, grey, kLayerGlyphs, 0.0f,
                            {0.0f, 0.0f, 1.0f, 1.0f});
    AddTextureSpriteToLayer(frame, "white_square_r", {0.0f, 0.9f - 0.5f * t, 1.0f, 0.9f + 0.5f * t}, grey,
                            kLayerGlyphs, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
}

// In a room: the number of participants on the badge, and whom the telescope follows.
void DrawParticipantsBadge(SessionInfo const& info, FrameInfo& frame, float button_alpha, math::Rect<float> r,
                           float aspect) {
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    if (!room || button_alpha <= 0.01f)
        return;
    float const w = r.x1 - r.x0;
    float const h = r.y1 - r.y0;
    float const middle = 0.5f * (r.y0 + r.y1);
    std::string const font = LanguageFont(info, "contrailone");
    std::u32string const count = U"x " + util::to_u32string(std::to_string(room->participants_.clients_.size()));
    AddTextToLayer(frame, count.data(), count.size(), font, kLayerBadge, 0,
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), r.x0 + 0.75f * w, middle, 0.5f * h, 1.0f,
                   1.0f, 1.0f, button_alpha, {0, 0});
    float const icon_w = 0.6f * w;
    float const icon_h = icon_w * aspect;  // square in pixels
    float const cx = r.x0 + 0.25f * w;
    AddTextureSpriteToLayer(frame, "multiplayer_participant_r",
                            {cx - 0.5f * icon_w, middle - 0.5f * icon_h, cx + 0.5f * icon_w, middle + 0.5f * icon_h},
                            {1.0f, 1.0f, 1.0f, button_alpha}, kLayerBadge, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    // The comparison also fails when there is no telescope state at all, so the name shows only in
    // state 2.
    if (info.TelescopeState() == std::optional<std::uint8_t>(2)) {
        std::u32string const name =
            room->participants_.get_name_u32(room->participants_.telescope_followed_id_);
        AddTextToLayer(frame, name.data(), name.size(), font, kLayerBadge, 0, 0, r.x0 + 0.05f * w, r.y1 - 0.05f * h,
                       0.3f * h, 1.0f, 1.0f, 1.0f, button_alpha, {0, 0});
    }
}

// Beside the badge: three pips that fill with the weapon energy, one shot each.
void DrawEnergyPips(SessionInfo const& info, FrameInfo& frame, float button_alpha, play_button_rects_t const& rects,
                    float aspect) {
    if (button_alpha <= 0.01f)
        return;
    WeaponTriggerState const& trigger = info.session_state_.weapon_trigger_;
    float const h = rects.rewind.y1 - rects.rewind.y0;
    float const s = h / aspect;  // the pip's square side in width units
    float const middle = 0.5f * (rects.rewind.y0 + rects.rewind.y1);
    for (int i = 1; i <= 3; ++i) {
        energy_pip_t const pip = EnergyPip(trigger, info.time_, i);
        float const size = s * pip.scale;
        // With s 0.05 and the badge ending at 0.3, the pips are centred at 0.35, 0.40125 and
        // 0.4525.
        float const cx = rects.participants.x1 + s + 1.025f * s * static_cast<float>(i - 1);
        // size is a width, and IconRect wants a height, hence the factor. The alpha factor can
        // reach 3.5, so the product is capped: with button_alpha at 0.4, a fully charged pip still
        // shows at full strength.
        AddTextureSpriteToLayer(frame, "icon_weapon0_r", IconRect({cx, middle}, size * aspect, aspect),
                                {1.0f, 1.0f, 1.0f, std::min(pip.alpha_factor * button_alpha, 1.0f)}, kLayerBadge,
                                pip.spinning ? 4.0f * info.time_ : 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
    }
}

}  // namespace

// A press runs from 0 to 1 in one second and then stays there; without a press the progress is 0.
// With an energy of 3 or more a press shows its charge in size and colour; below that the energy
// alone sets them.
weapon_button_looks_t WeaponButtonLooks(WeaponTriggerState const& trigger, float now, float size,
                                        weapon_colours_t const& colours) {
    auto const progress_of = [now](std::optional<float> t) { return t ? std::min(now - *t, 1.0f) : 0.0f; };
    float left = progress_of(trigger.press_a);
    float right = progress_of(trigger.press_b);
    // With both pressed the longer press counts for both, so they charge in step: presses at 10.0
    // and 10.4 seen at 10.6 give 0.6 to each.
    if (trigger.press_a && trigger.press_b)
        left = right = std::min(std::max(now - *trigger.press_a, now - *trigger.press_b), 1.0f);
    float const energy = trigger.charge;
    auto const look = [&](float progress) {
        bool const active = progress > 0.0f;
        // Fast at first and slowing towards the end: half a second gives 0.75, and the size below
        // is then 1.2375 times the normal one.
        float const eased = progress <= 0.0f ? 0.0f : progress >= 1.0f ? 1.0f : 1.0f - (progress - 1.0f) * (progress - 1.0f);
        weapon_button_look_t out{.active = active};
        if (energy >= 3.0f) {
            out.size = active ? size * (1.05f + 0.25f * eased) : size;
            out.colour = active ? colours.min_power + (colours.max_power - colours.min_power) * eased : colours.has_energy;
        } else {
            // Grows from half size at no energy to full size at 3, so 1.5 gives 0.75.
            out.size = size * (0.5f + 0.5f * std::clamp(energy, 0.0f, 3.0f) / 3.0f);
            out.colour = colours.no_energy;
        }
        return out;
    };
    return {.left = look(left), .right = look(right)};
}

// Each pip covers 3 units of energy: pip 2, for example, fills between 3 and 6. The fill sets its
// resting size, and a press enlarges only the pip in whose range the energy currently ends.
energy_pip_t EnergyPip(WeaponTriggerState const& trigger, float now, int pip) {
    float const lo = 3.0f * static_cast<float>(pip - 1);
    float const hi = 3.0f * static_cast<float>(pip);
    float const energy = trigger.charge;
    float const fill = math::remap_clamped(energy, lo, hi, 0.0f, 1.0f);
    std::optional<float> charge;
    if (trigger.press_a && trigger.press_b)
        charge = std::min(std::max(now - *trigger.press_a, now - *trigger.press_b), 1.0f);
    else if (trigger.press_a || trigger.press_b)
        charge = std::min(now - trigger.press_a.value_or(trigger.press_b.value_or(now)), 1.0f);
    float k = 0.0f;
    bool spinning = false;
    // Open below and closed above, so that at most one pip reacts: energy 6 belongs to pip 2, and
    // energy 0 to none.
    if (charge && energy > lo && energy <= hi) {
        k = *charge;
        spinning = true;
    }
    // The scale runs from 0.2 to 0.68. With energy 4.5 pip 2 is half full and rests at 0.44; a
    // quarter second into a press it reaches 0.56 with an alpha factor of 1.625.
    return {.scale = math::remap_clamped(fill + k, 0.0f, 1.0f, 0.25f, 0.85f) * 0.8f,
            .alpha_factor = math::remap_clamped(k, 0.0f, 1.0f, 1.0f, 3.5f),
            .spinning = spinning};
}

// A texture without an entry gives none, and DrawButtons then draws no glyph. The views point at
// string literals, so callers may keep them.
std::optional<std::string_view> ControllerGlyphFor(std::string_view button_texture) {
    if (button_texture == "icon_replay_speed_025_r" || button_texture == "icon_replay_speed_050_r")
        return "dpad_up_r";
    for (auto const& [texture, glyph] : kGlyphs)
        if (texture == button_texture)
            return glyph;
    return std::nullopt;
}

// Dims the markers as sessions add up: each start takes off 0.12 until the fifth, so 2 starts give
// 0.76, and 5 or more give 0.4.
float MarkerStartsAlpha(unsigned num_session_starts) {
    return math::remap_clamped(static_cast<float>(num_session_starts), 0.0f, 5.0f, 1.0f, 0.4f);
}

void DrawPlayButtons(SessionInfo const& info, FrameInfoMutator& mutator, PlayButtonsState const& state) {
    FrameInfo& frame = mutator.frame;
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    float const m = WindowFade(h, {MenuOpened}, {MenuClosed}, now);
    // A crash can end in several ways, a lift ride and a scene load among them; each needs its
    // event here for the controls to come back after it.
    float const c = WindowFade(h, {Crash}, {Restart, LiftRideStarted, CrashCleared, LoadScene, NewScene}, now);
    float const p = WindowFade(h, {PopupOpened}, {PopupClosed}, now);
    // A product, so that one fully open window is enough to hide the markers. After five starts
    // and with a menu half faded in it is 0.4 * 0.5 = 0.2.
    float const marker_alpha =
        MarkerStartsAlpha(info.context_.preferences_.GetUInt("num_session_starts", 0)) * (1.0f - m) * (1.0f - c) * (1.0f - p);
    float const aspect = ScreenAspect(info);
    bool const weapons = !h.IsPopupOpen() && !h.IsMenuOpen() && LocalParticipantFightsWithWeapons(info);
    play_button_positions_t const positions = GetPlayButtonsPositions(aspect, weapons);
    float const button_alpha =
        SessionStartsAlpha(info.context_.preferences_.GetUInt("num_session_starts", 0)) * (1.0f - m) * (1.0f - c) * (1.0f - p);
    // Kept apart from weapons, which also selects the layout: a replay or the telescope hides the
    // weapon buttons and pips without moving the other positions.
    bool const weapon_buttons = weapons && !h.ActiveReplay() && !h.IsTelescopeActive();
    play_button_rects_t const& rects = info.game_data_.play_button_rects_;

    DrawMarkers(info, frame, state, marker_alpha, positions, aspect, weapons);
    if (weapon_buttons)
        DrawWeaponButtons(info, frame, marker_alpha, positions, aspect);
    // The buttons take no fade from here; they are drawn with the alpha held in their own colours
    // in state.
    DrawButtons(frame, state, state.controller_active, aspect);
    DrawReplayTimeLine(info, frame, aspect);
    DrawLiftPrompt(info, mutator, state);
    DrawSportQuestion(info, frame);
    // Takes none of the fades above, as the crash and the popup it waits for are what hide the
    // other controls.
    DrawCrashPrompt(info, mutator);
    DrawParticipantsBadge(info, frame, button_alpha, rects.participants, aspect);
    if (weapon_buttons)
        DrawEnergyPips(info, frame, button_alpha, rects, aspect);
}

}  // namespace game
