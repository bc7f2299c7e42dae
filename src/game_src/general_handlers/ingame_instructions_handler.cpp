/*
 * Teaches the controls one prompt at a time: it picks a control the player has yet to learn,
 * counts attempts at it, marks it learned and draws the text and gesture glyphs. The event history
 * is the record of what is shown, so the update pushes shown, completed and withdrawn events and
 * both the update and the drawing read the newest one back. An update goes through suppression,
 * choice, withdrawal and progress in that order. Progress is recounted from events since the
 * prompt appeared, while state_ and pad_ carry the latest result over to the drawing. Layout
 * depends on control id and time alone, apart from the view and the pole positions.
 */
#include "game_src/general_handlers/ingame_instructions_handler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/playbuttons/screen_button.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/log.h"

namespace game {
namespace {

using enum EEvent;
namespace tut = ns_tutorial;

constexpr std::uint32_t kOverlay = 4;
constexpr float kGestureThreshold = 0.05f;  // a trick channel above this performs the gesture
constexpr float kChooseAfterSeconds = 3.0f;  // of play since the newest completion or interruption
// Closes the window in which the tap reminder may appear: it opens at kChooseAfterSeconds, so the
// reminder can start from 3 s up to just before 5 s of play after the event that restarted the
// wait.
constexpr float kReminderUntilSeconds = 5.0f;
// The fade in CreateRenderData ends at 1.5 s through its own literals, so a change here needs the
// same change there, or the text is cut off or stays invisible for a while.
constexpr float kCompletionSeconds = 1.5f;
constexpr float kFadeSeconds = 0.16f;
constexpr float kGlyphHeight = 0.25f;  // of the screen height

// Indexed by control id, as kPadPrompts is, so the order of both tables must follow the
// ns_tutorial ids. Entry 0 is empty because ids start at 1. The strings are handed to Translate,
// and an empty title or instruction is not drawn.
constexpr std::array<tutorial_texts_t, 17> kTexts = {{
    {},
    {"Rewind", "Press to rewind to earlier point", "Rewound!"},
    {"Piste map", "Press to show map", "Map opened!"},
    {"Get Speed", "Tap!", "Skiing!"},
    {"Brake", "Drag pole downward", "Braked!"},
    {"Sharp turns", "Drag pole outward while turning", "Sharp turns!"},
    {"Drift turns", "Drag pole inward or upward while turning", "Drifting!"},
    {"Jump", "Tap both sides at the same time", "Jumped!"},
    {"Do a Backflip", "Drag both poles upward", "Flipping!"},
    {"Do a spin", "Drag both poles to the left", "Spinning!"},
    {"Slap stuff", "Double tap one of the poles", "Slapped!"},
    {"Do a Lincoln Flip", "Drag poles in opposite direction", "Rolling!"},
    {"Do a Rodeo Flip", "Drag poles outward and up", "Rodeo!"},
    {"Turn back to regular", "Swipe pole down quickly", "Turned back!"},
    {"", "Tap!", ""},
    {"Toggle Zoom", "Press player to change zoom level", "Great!"},
    {"Reverse Turn?", "In the settings menu you can reverse the controls", ""},
}};

// On a controller: the left stick steers (pushes off), B brakes, A jumps, X swings the pole, Y
// rewinds, the right shoulder turns sharp, the left one drifts, the right stick spins and flips, the
// left stick rolls, a press of the left stick zooms and right on the pad opens the map
// (input/player_input.h, playbuttons/play_buttons_input.cpp).
constexpr std::array<tutorial_pad_prompt_t, 17> kPadPrompts = {{
    {},
    {"Press to rewind to earlier point", "action_up_r"},
    {"Press to show map", "dpad_right_r"},
    {"Push the left stick left and right", "stick_left_r"},
    {"Press to brake", "action_right_r"},
    {"Hold the right shoulder button while turning", ""},
    {"Hold the left shoulder button while turning", ""},
    {"Press to jump", "action_down_r"},
    {"Move the right stick up or down in the air", "stick_right_r"},
    {"Move the right stick left or right in the air", "stick_right_r"},
    {"Press to slap", "action_left_r"},
    {"Move the left stick up or down in the air", "stick_left_r"},
    {"Move the left stick up or down and the right stick sideways", ""},
    {"Press to turn back", "action_right_r"},
    {"Push the left stick left and right", "stick_left_r"},
    {"Press the left stick to change zoom level", "stick_left_r"},
    {"In the settings menu you can reverse the controls", ""},
}};
constexpr float kPadGlyphHeight = 0.09f;     // of the screen height
constexpr float kPadGlyphBelowText = 0.17f;  // its centre below the instruction's top, clear of the progress

// The newest prompt event: shown, completed or withdrawn.
GameEvent const* NewestPromptEvent(EventHistory const& h) {
    // InstructionShown as the newest of the three means a prompt is current; either of the others,
    // or null, means there is none.
    return h.LatestOf({InstructionShown, InstructionCompleted, InstructionWithdrawn});
}

}  // namespace

// Gives 0 for a withdrawal or a missing payload. No control has that id, so the lookups and
// switches that receive it take their fallback branch.
std::uint8_t TutorialControlOf(GameEvent const& e) {
    bool const carries = e.type == InstructionShown || e.type == InstructionCompleted;
    if (auto const* id = e.payload.GetIf<ns_events::byte_t<39>>(); carries && id)
        return id->value;
    return 0;
}

// Overwrites type, time, position and payload of the caller's event. The payload type must stay
// the one TutorialControlOf asks for, otherwise the id reads back as 0.
void MakeEventTutorialControl(GameEvent& e, EEvent type, std::uint8_t id, float time) {
    e.type = type;
    e.time = time;
    e.position = kNoEventPosition;
    e.payload.value.emplace<ns_events::byte_t<39>>(ns_events::byte_t<39>{id});
}

namespace {

// Kind 3 counts whatever its other fields are; kind 2 counts unless it is a trial with a param_
// other than 7. A kind 2 trial with param_ 3 is therefore no trick challenge, and with param_ 7 it
// is one.
bool IsTrickChallenge(ChallengeInfo const& c) {
    return c.kind_ == 3 || (c.kind_ == 2 && (c.is_trial_ == 0 || c.param_ == 7));
}

// Takes one snapshot of the situation, so that the rules for starting and withdrawing a prompt
// work on plain values. It reads player 0, who must exist. mountain_level is the number of caught
// stars recorded for the current scene.
tutorial_context_t GatherContext(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    PlayerMotion const& motion = info.players_[0].motion_;
    tutorial_context_t ctx{
        .lift_ride = h.ActiveLiftRidePayload() != nullptr,
        .menu_open = h.IsMenuOpen(),
        .riding = IsGrounded(motion) && !h.IsAirborne(),
        .riding_switch = motion.riding_switch_ != 0,
        .speed_ratio = SpeedFraction(motion),
        .mountain_level = static_cast<std::uint32_t>(info.CurrentSceneAchievementsEntry().stars_catched_.size()),
        .sport = info.GetPlayerSport(),
        .perspective = info.context_.preferences_.GetUInt("perspective", 1) != 0,
    };
    if (ns_events::challenge_started_t const* c = h.ActiveChallengePayload()) {
        // Set before the index is checked: a challenge that cannot be looked up still counts as
        // running, while the trick flag and the sub kind keep their defaults.
        ctx.challenge = true;
        // An index from a peer or an old event may not name a challenge of this mountain.
        if (info.scene_info_ && c->challenge < info.scene_info_->challenges_.size()) {
            ChallengeInfo const& challenge = info.scene_info_->challenges_[c->challenge];
            ctx.trick_challenge = IsTrickChallenge(challenge);
            ctx.challenge_sub_kind = challenge.param_;
        }
    }
    return ctx;
}

// Takes the larger magnitude of two opposite controls, so a gesture registers in either direction.
// SteerLeft at 0 and SteerRight at 0.3 give a push of 0.3, above kGestureThreshold.
tutorial_channels_t ChannelsOf(control_record_t const& c) {
    auto const pair = [&](EControl a, EControl b) { return std::max(std::abs(c[a].value), std::abs(c[b].value)); };
    return {.push = pair(EControl::SteerLeft, EControl::SteerRight),
            .spin = pair(EControl::SpinLeft, EControl::SpinRight),
            .flip = pair(EControl::Frontflip, EControl::Backflip),
            .roll = pair(EControl::RollLeft, EControl::RollRight)};
}

// Situations that end a prompt outright. A popup that is not modal is not among them: the prompt
// stays current and CreateRenderData merely stops drawing it while the popup is open.
bool Suppressed(SessionInfo const& info) {
    EventHistory const& h = info.event_history_;
    return h.CrashTimeIfActive().has_value() || (h.IsPopupOpen() && h.IsOpenPopupModal()) ||
           h.IsTelescopeActive() || h.ActiveLiftRidePayload() != nullptr || info.session_state_.multiplayer_;
}

void PushControlEvent(SessionMutator& mutator, EEvent type, std::uint8_t id, float now) {
    GameEvent e;
    MakeEventTutorialControl(e, type, id, now);
    mutator.event_history_.PushEvent(std::move(e));
}

// The configured name is mapped to the font for the player's preferred language, so the language
// is looked up again at each call and a change of it takes effect at once.
std::string ConfiguredFont(SessionInfo const& info, std::string const& name) {
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    return std::string(ns_loc::font_for_language(language, name));
}

// The static is filled at the first call and kept for the life of the process, so a later edit of
// the configured value has no effect until a restart. The same holds for the two functions below.
std::string const& TitleFont() {
    static std::string const font = misc::live_file::get_string("ct.str_1.font", "");
    return font;
}
std::string const& InstructionFont() {
    static std::string const font = misc::live_file::get_string("ct.str_2.font", "");
    return font;
}
std::string const& ProgressFont() {
    static std::string const font = misc::live_file::get_string("ct.str_3.font", "");
    return font;
}

// Turns the latest start event and its end into an envelope with ramps of kFadeSeconds.
// CreateRenderData reads the result as how far a menu, crash or popup covers the prompt.
float WindowFade(EventHistory const& h, event_types_t starts, event_types_t ends, float now) {
    event_window_t const w = h.WindowAfterLatest(starts, ends, 0.0f);
    return math::fade_envelope(math::FadeTimes{.start = w.start, .end = w.end, .now = now}, kFadeSeconds,
                               kFadeSeconds);
}

// One press glyph: where, how large and how visible.
struct glyph_t {
    math::Vec2<float> at;
    float alpha = 0.0f;
    // Multiplies kGlyphHeight for touch and kPadGlyphHeight for the controller.
    float scale = 1.0f;
};

// Sine ease with no speed at either end: 0 gives 0, 0.5 gives 0.5 and 1 gives 1. The input must
// lie in 0..1, which the callers ensure by clamping, because the curve turns back outside it.
float Ease(float a) { return (std::sin(std::numbers::pi_v<float> * a - std::numbers::pi_v<float> / 2.0f) + 1.0f) / 2.0f; }

struct motion_t {
    // False in the pause that opens each cycle; the layout then holds no glyph at all.
    bool visible = false;
    float e = 0.0f;  // eased travel 0..1
    float alpha = 0.0f;
};
// A 1.5 s loop: hidden for 0.25 s, travelling until 1.0 s, resting until 1.25 s, then fading out.
// At now = 3.625 the phase is 0.625, so a is 0.5 and the glyph is halfway at full alpha; at phase
// 1.375 it has arrived and alpha is 0.5.
motion_t LongGesture(float now) {
    float const p = std::fmod(now, 1.5f);
    float const a = std::clamp((p - 0.25f) / 0.75f, 0.0f, 1.0f);
    float const b = std::clamp(1.0f - 4.0f * (p - 1.25f), 0.0f, 1.0f);
    return {.visible = p > 0.25f, .e = Ease(a), .alpha = Ease(b)};
}
// A 1.2 s loop without the rest: hidden for 0.2 s, travelling until 1.0 s and fading from there to
// 1.2 s. At phase 0.6 the glyph is halfway.
motion_t ShortGesture(float now) {
    float const p = std::fmod(now, 1.2f);
    float const a = std::clamp((p - 0.2f) / 0.8f, 0.0f, 1.0f);
    float const b = std::clamp(1.0f - (p - 1.0f) / 0.2f, 0.0f, 1.0f);
    return {.visible = p > 0.2f, .e = Ease(a), .alpha = Ease(b)};
}
// Alpha follows a cosine, so each 1.5 s cycle starts opaque, reaches 0 at 0.75 s and returns. The
// glyph is half size, which LayoutPadPrompt overrides.
glyph_t Pulse(math::Vec2<float> at, float now) {
    float const p = std::fmod(now, 1.5f);
    return {.at = at, .alpha = 0.5f + 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * p / 1.5f), .scale = 0.5f};
}

// An empty optional means that the part is not drawn. Two glyph slots suffice because a gesture
// uses at most both poles.
struct prompt_layout_t {
    std::optional<math::Vec2<float>> title;
    std::optional<math::Vec2<float>> instruction;
    float instruction_alpha = 1.0f;
    std::array<std::optional<glyph_t>, 2> glyphs;
};

// Where control `id`'s texts and glyphs are at `now`: text positions are offsets from the top centre,
// glyph positions fractions of the screen.
prompt_layout_t LayoutPrompt(std::uint8_t id, float now, bool perspective, math::Vec2<float> pole_left,
                             math::Vec2<float> pole_right) {
    float const y_title = perspective ? 0.68f : 0.6f;
    float const y_text = perspective ? 0.75f : 0.67f;
    prompt_layout_t l;
    l.title = math::Vec2<float>{0.0f, y_title};
    l.instruction = math::Vec2<float>{0.0f, y_text};
    // The glyph starts on its pole and travels by dir, in screen fractions with y pointing down.
    // For the brake, {0, 0.1} halfway through adds 0.05 to the pole's y.
    auto const moving = [&](motion_t m, math::Vec2<float> pole, math::Vec2<float> dir) -> std::optional<glyph_t> {
        if (!m.visible)
            return std::nullopt;
        return glyph_t{.at = pole + dir * m.e, .alpha = m.alpha, .scale = 1.0f};
    };
    switch (id) {
    // Points at a button in the top left corner instead of at the poles. The text offset of -0.2
    // from the centre is x = 0.3 of the screen, and the map prompt mirrors this on the right.
    case tut::kRewind:
        l.title = {{-0.2f, 0.05f}};
        l.instruction = {{-0.2f, 0.12f}};
        l.glyphs[0] = Pulse({0.03f, 0.075f}, now);
        break;
    case tut::kMap:
        l.title = {{0.2f, 0.05f}};
        l.instruction = {{0.2f, 0.12f}};
        l.glyphs[0] = Pulse({0.97f, 0.075f}, now);
        break;
    case tut::kGetSpeed:
    case tut::kTapReminder: {
        // Sides swap every 0.25 s to suggest alternating taps, and the text sways with them by
        // 0.01. At now = 1.3 the phase is 0.3, which is the left pole.
        bool const left = std::fmod(now, 0.5f) > 0.25f;
        l.instruction = {{left ? -0.01f : 0.01f, y_text}};
        // The text brightens once per side: within each 0.25 s the sine runs through half a wave,
        // so alpha goes from 0.5 to 1 and back, with the peak at 0.125 s. The reminder keeps a
        // steady alpha and has no title.
        if (id == tut::kGetSpeed)
            l.instruction_alpha = 0.5f + 0.5f * std::sin(std::clamp(4.0f * std::numbers::pi_v<float> * std::fmod(now, 0.25f),
                                                                    0.0f, std::numbers::pi_v<float>));
        else
            l.title.reset();
        l.glyphs[0] = glyph_t{.at = left ? pole_left : pole_right, .alpha = 1.0f, .scale = 1.0f};
        break;
    }
    case tut::kBrake: l.glyphs[0] = moving(LongGesture(now), pole_left, {0.0f, 0.1f}); break;
    case tut::kSharpTurn: l.glyphs[0] = moving(LongGesture(now), pole_left, {-0.1f, 0.0f}); break;
    case tut::kDriftTurn: l.glyphs[0] = moving(LongGesture(now), pole_left, {0.1f, 0.0f}); break;
    case tut::kJump: {
        // Both glyphs appear in the same instant, without travel, to show a simultaneous tap:
        // hidden for 0.75 s, opaque until 1.25 s and faded out by 1.5 s.
        float const p = std::fmod(now, 1.5f);
        if (p > 0.75f) {
            float const alpha = Ease(std::clamp(1.0f - 4.0f * (p - 1.25f), 0.0f, 1.0f));
            l.glyphs[0] = glyph_t{.at = pole_left, .alpha = alpha};
            l.glyphs[1] = glyph_t{.at = pole_right, .alpha = alpha};
        }
        break;
    }
    case tut::kFlip: {
        // In the perspective view the glyphs move down by 0.2, which does not match the wording
        // "Drag both poles upward", and the instruction is left out. In the other view they move
        // up by 0.1 and the text stays.
        if (perspective)
            l.instruction.reset();
        else
            l.instruction = {{0.0f, 0.67f}};
        math::Vec2<float> const dir = perspective ? math::Vec2<float>{0.0f, 0.2f} : math::Vec2<float>{0.0f, -0.1f};
        l.glyphs[0] = moving(ShortGesture(now), pole_left, dir);
        l.glyphs[1] = moving(ShortGesture(now), pole_right, dir);
        break;
    }
    case tut::kSpin:
        l.glyphs[0] = moving(ShortGesture(now), pole_left, {-0.1f, 0.0f});
        l.glyphs[1] = moving(ShortGesture(now), pole_right, {-0.1f, 0.0f});
        break;
    case tut::kSlap:
        // Two blinks and a gap read as a double tap. Within 0.9 s the glyph is present at
        // 0.15-0.3, 0.45-0.6 and 0.75-0.9, and the second test gives the last of these alpha 0,
        // which the drawing skips.
        if (std::fmod(now, 0.3f) > 0.15f)
            l.glyphs[0] = glyph_t{.at = pole_left, .alpha = std::fmod(now, 0.9f) <= 0.6f ? 1.0f : 0.0f};
        break;
    case tut::kRoll:
        l.glyphs[0] = moving(ShortGesture(now), pole_left, {0.0f, -0.1f});
        l.glyphs[1] = moving(ShortGesture(now), pole_right, {0.0f, 0.1f});
        break;
    case tut::kRodeo:
        l.glyphs[0] = moving(ShortGesture(now), pole_left, {-0.1f, 0.0f});
        l.glyphs[1] = moving(ShortGesture(now), pole_right, {0.0f, -0.1f});
        break;
    case tut::kTurnBack: l.glyphs[0] = moving(ShortGesture(now), pole_left, {0.0f, 0.1f}); break;
    case tut::kZoom:
        l.title = {{0.0f, 0.05f}};
        l.instruction = {{0.0f, 0.12f}};
        l.glyphs[0] = Pulse({0.5f, perspective ? 0.7f : 0.3f}, now);
        break;
    // The reverse-turn hint and unknown ids keep the centred texts and get no glyph.
    default: break;
    }
    return l;
}

// The controller's prompt: texts where the touch prompt has them (still, and the instruction always
// shown), the button's glyph pulsing under the instruction.
prompt_layout_t LayoutPadPrompt(std::uint8_t id, float now, bool perspective) {
    // The poles can be passed as zero because they affect nothing but the touch glyphs, which are
    // discarded below.
    prompt_layout_t l = LayoutPrompt(id, now, perspective, {}, {});
    float const y_text = perspective ? 0.75f : 0.67f;
    // Undoes what suits touch alone: the sideways sway of the two tapping prompts and the
    // instruction that the flip drops in the perspective view.
    if (id == tut::kGetSpeed || id == tut::kTapReminder || id == tut::kFlip)
        l.instruction = math::Vec2<float>{0.0f, y_text};
    l.instruction_alpha = 1.0f;
    l.glyphs = {};
    // A prompt whose table entry names no glyph is text only. Text x is an offset from the centre
    // and glyph x a screen fraction, hence the added 0.5: the rewind text at {-0.2, 0.12} puts its
    // glyph at {0.3, 0.29}.
    if (!TutorialPadPrompt(id).glyph.empty() && l.instruction) {
        glyph_t pulse = Pulse({0.5f + l.instruction->x, l.instruction->y + kPadGlyphBelowText}, now);
        pulse.scale = 1.0f;
        l.glyphs[0] = pulse;
    }
    return l;
}

// The position is the glyph's centre. Height is a fraction of the screen height and width one of
// the screen width, so dividing by the aspect keeps the sprite square: at aspect 2, a height of
// 0.09 needs a width of 0.045. Glow lowers blue and so tints the sprite yellow.
void DrawPadGlyph(FrameInfo& frame, std::string_view texture, glyph_t const& g, float glow, float aspect) {
    float const h = kPadGlyphHeight * g.scale;
    float const w = h / aspect;
    AddTextureSpriteToLayer(frame, texture, {g.at.x - 0.5f * w, g.at.y - 0.5f * h, g.at.x + 0.5f * w, g.at.y + 0.5f * h},
                            {1.0f, 1.0f, 1.0f - 0.35f * glow, g.alpha}, kOverlay, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
}

// The size, at most `size`, at which `text` spans at most 0.9 of the screen's width: the longer
// instructions are wider than a phone held upright at their own size, and the fitted layout only
// shrinks a text by a tenth.
float SizeWithinWidth(FrameInfo const& frame, std::u32string_view text, std::string_view font, float size) {
    math::Vec2<std::int32_t> const screen = frame.target_sizes_.screen;
    // Without a usable screen size there is nothing to measure against, and the divisions below
    // would be by zero.
    if (screen.x <= 0 || screen.y <= 0 || text.empty())
        return size;
    gfx::TextDrawItem probe;
    // Lays the text out into a temporary item just to read its bounds; nothing reaches the frame.
    gfx::LayoutText(probe, text.data(), text.size(), font, {0.0f, 0.0f}, screen.x, screen.y, {1.0f, 1.0f, 1.0f},
                    size * static_cast<float>(screen.y), 1.0f, 0);
    float const width = (probe.bounds.z - probe.bounds.x) / static_cast<float>(screen.x);
    // Width is taken to grow in proportion to size, so one division is enough: a size of 0.05 that
    // spans 1.2 screens becomes 0.05 * 0.9 / 1.2 = 0.0375.
    return width > 0.9f ? size * 0.9f / width : size;
}

// Differs from DrawPadGlyph in its fixed texture, its yellower base colour and the centre raised
// by 0.02 of the screen height above the given position.
void DrawGlyph(FrameInfo& frame, glyph_t const& g, float glow, float aspect) {
    float const h = kGlyphHeight * g.scale;
    float const w = h / aspect;
    float const cy = g.at.y - 0.02f;
    AddTextureSpriteToLayer(frame, "pressglyph_r", {g.at.x - 0.5f * w, cy - 0.5f * h, g.at.x + 0.5f * w, cy + 0.5f * h},
                            {1.0f, 1.0f, 0.7f - 0.56f * glow, g.alpha}, kOverlay, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
}

}  // namespace

// Id 0 and ids past the table get a generic completion text but no title or instruction, so such a
// prompt shows no text while it is current.
tutorial_texts_t TutorialTexts(std::uint8_t id) {
    if (id >= 1 && id < kTexts.size())
        return kTexts[id];
    return {.completed = "Great!"};
}

// Id 0 and ids past the table give an empty prompt, which shows neither an instruction nor a glyph
// on the controller.
tutorial_pad_prompt_t TutorialPadPrompt(std::uint8_t id) {
    if (id >= 1 && id < kPadPrompts.size())
        return kPadPrompts[id];
    return {};
}

// Decides between controller and touch wording by the latest sign of use. Controller activity wins
// over a touch in the same update, and a touch or a detached controller switches to touch. With
// neither, a newly attached controller switches to its prompts and anything else keeps the earlier
// choice. After a touch with an idle controller attached, the touch prompts therefore stay until
// the controller is used.
tutorial_pad_use_t NextTutorialPadUse(tutorial_pad_use_t before, kestel::input_state const& input) {
    bool const attached = input.joypad_kind.has_value();
    tutorial_pad_use_t next{.attached = attached, .prompts = before.prompts};
    if (kestel::is_controller_active(input))
        next.prompts = true;
    else if (!input.touches_rel.empty() || !attached)
        next.prompts = false;
    else if (!before.attached)
        next.prompts = true;
    return next;
}

// Decides whether a prompt may start now. The level thresholds compare against the number of
// caught stars, so drift turns wait for 24 of them and spins for 12. Unknown ids never start.
bool IsTutorialStepApplicable(std::uint8_t id, tutorial_context_t const& c) {
    bool const free = c.riding && !c.challenge && !c.menu_open;
    bool const fast = c.speed_ratio > 0.3f;
    switch (id) {
    case tut::kRewind:
    case tut::kMap: return !c.challenge && !c.menu_open;
    case tut::kGetSpeed: return c.riding && !c.challenge;
    case tut::kBrake: return c.riding && !c.challenge && fast;
    case tut::kSharpTurn: return c.riding && !c.challenge && c.mountain_level >= 18 && fast;
    case tut::kDriftTurn: return c.riding && !c.challenge && c.mountain_level >= 24 && fast;
    case tut::kJump: return free && c.mountain_level != 0;
    case tut::kFlip: return fast && c.trick_challenge;
    case tut::kSpin: return fast && c.mountain_level >= 12 && c.trick_challenge;
    case tut::kSlap: return c.challenge && (c.challenge_sub_kind == 1 || c.challenge_sub_kind == 2);
    case tut::kRoll: return fast && c.mountain_level >= 14 && c.trick_challenge;
    case tut::kRodeo: return fast && c.mountain_level >= 16 && c.trick_challenge;
    case tut::kTurnBack: return c.riding && !c.challenge && fast && c.riding_switch && c.sport == 2;
    // Starts below a speed ratio of 0.2 and is completed above 0.2, so it cannot be fulfilled in
    // the state that started it. It is also allowed during a challenge.
    case tut::kTapReminder: return c.riding && c.speed_ratio < 0.2f && c.mountain_level < 4;
    case tut::kZoom: return c.riding && !c.challenge && !c.menu_open && c.mountain_level > 7;
    case tut::kReverseTurn: return free && !c.perspective;
    default: return false;
    }
}

// Looser than the starting rule on purpose of stability: speed, level and ground contact are not
// checked again, so a brake prompt started at a ratio of 0.31 survives slowing down or a jump.
// Trick and slap prompts leave when the challenge ends, most others when one starts.
bool IsTutorialStepWithdrawn(std::uint8_t id, tutorial_context_t const& c) {
    switch (id) {
    case tut::kFlip:
    case tut::kSpin:
    case tut::kSlap:
    case tut::kRoll:
    case tut::kRodeo: return c.lift_ride || !c.challenge;
    // The same as being on a lift, in a challenge or no longer riding switch.
    case tut::kTurnBack: return !(!c.lift_ride && !c.challenge && c.riding_switch);
    case tut::kTapReminder: return c.lift_ride;
    case tut::kReverseTurn: return c.lift_ride || c.challenge || c.perspective;
    default: return c.lift_ride || c.challenge;
    }
}

// Returns the count so far, the count required and whether the gesture is being performed right
// now. It keeps nothing between calls: each total is rebuilt from the events since `shown`, so a
// new prompt starts from zero without any reset.
tutorial_progress_t TutorialStepProgress(std::uint8_t id, EventHistory const& h, float shown, float speed_ratio,
                                         tutorial_channels_t const& ch) {
    auto const count = [&](EEvent type) -> std::uint64_t { return h.LowerBoundByTime(type, shown).size(); };
    // Takes the largest count of a single type, not the sum, so the events must share a direction:
    // three FlipNeg and three FlipPos give 0, while five FlipPos give 1.
    auto const more_than_four = [&](std::initializer_list<EEvent> types) -> std::uint64_t {
        std::uint64_t most = 0;
        for (EEvent t : types)
            most = std::max(most, count(t));
        return most > 4 ? 1 : 0;
    };
    // SteerOn begins steering to either side, SteerLeftOn to the left: a tap on the left raises both.
    auto const right_taps = [&]() -> std::uint64_t {
        // Right taps are what remains of all taps without the left ones: 5 SteerOn and 2
        // SteerLeftOn give 3. The comparison keeps the unsigned subtraction from wrapping around.
        std::uint64_t const any = count(SteerOn);
        std::uint64_t const left = count(SteerLeftOn);
        return any > left ? any - left : 0;
    };
    // True while the gesture is held, that is, when its latest event is the beginning and not the
    // end; false when neither has happened.
    auto const newer_is = [&](EEvent on, EEvent off) {
        GameEvent const* e = h.LatestOf({on, off});
        return e && e->type == on;
    };
    switch (id) {
    case tut::kRewind: return {count(Restart), 1, false};
    case tut::kMap: return {count(MenuOpened), 1, false};
    case tut::kGetSpeed: {
        // Alternating sides: a run of taps on one side counts one more than the other side's taps.
        std::uint64_t const a = right_taps();
        std::uint64_t const b = count(SteerLeftOn);
        std::uint64_t const m = std::min(a, b);
        // Each side is capped at one more than the weaker side. Six right taps and two left ones
        // give m = 2 and 3 + 2 = 5 of 10; five on each side complete the step.
        return {std::min(a, m + 1) + std::min(b, m + 1), 10, ch.push > kGestureThreshold};
    }
    // Counts endings, so an attempt scores when the gesture is released, and the active flag
    // covers the time while it is held. The two turn steps work the same way.
    case tut::kBrake: return {count(BrakeOff), 2, newer_is(BrakeOn, BrakeOff)};
    case tut::kSharpTurn: return {count(SharpTurnOff), 4, newer_is(SharpTurnOn, SharpTurnOff)};
    case tut::kDriftTurn: return {count(SlideTurnOff), 4, newer_is(SlideTurnOn, SlideTurnOff)};
    case tut::kJump: return {count(Jump), 2, false};
    case tut::kFlip: return {more_than_four({FlipNeg, FlipPos}), 1, ch.flip > kGestureThreshold};
    case tut::kSpin: return {more_than_four({SpinPos, SpinNeg}), 1, ch.spin > kGestureThreshold};
    case tut::kSlap: return {count(PoleSwing), 3, false};
    case tut::kRoll: return {more_than_four({RollNeg, RollPos}), 1, ch.roll > kGestureThreshold};
    case tut::kRodeo:
        // The four types are the combinations of roll and spin direction, and more than four
        // events of one of them are needed. The gesture counts as active when both channels are in
        // use.
        return {more_than_four({RollNegSpinPos, RollPosSpinNeg, RollNegSpinNeg, RollPosSpinPos}), 1,
                ch.roll > kGestureThreshold && ch.spin > kGestureThreshold};
    case tut::kTurnBack: return {count(TurnBackFromSwitch) > 0 ? 1u : 0u, 1, false};
    // Judged by the current speed and not by events, so any way of gaining speed fulfils it.
    case tut::kTapReminder: return {speed_ratio > 0.2f ? 1u : 0u, 1, ch.push > kGestureThreshold};
    case tut::kZoom: return {count(CameraZoomChanged), 3, false};
    // Any six taps count, with no need to alternate as in the get-speed step.
    case tut::kReverseTurn: return {right_taps() + count(SteerLeftOn), 6, false};
    default: return {0, 1, false};
    }
}

// Emits the base class's members for this render-data type here, which is why the detail
// implementation header is included above.
template class GeneralHandler<dummy_ingameinstr_handler_renderdata_t>;

IngameInstructionsHandler::IngameInstructionsHandler() : GeneralHandler("ingame_instructions") {}

// Takes at most one step per update: withdraw, choose or measure. The input is observed but never
// marked as handled. Pointers into the history are read before an event is pushed, an order worth
// keeping because a push may move the stored events.
void IngameInstructionsHandler::impl_update(SessionInfo const& info, SessionMutator& mutator,
                                            kestel::input_state const& input, inputhandled_t&) {
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    GameEvent const* newest = NewestPromptEvent(h);

    // Runs before the suppression check, so a controller attached or a touch made during a crash
    // or a popup is still noticed.
    tutorial_pad_use_t const pad = NextTutorialPadUse(pad_, input);
    if (pad.prompts != pad_.prompts)
        LOG_I << "Tutorial prompts for" << (pad.prompts ? "the controller" : "touch");
    pad_ = pad;

    // 1. Suppressed: the prompt is withdrawn once (not at every update while it lasts).
    if (Suppressed(info)) {
        // Clears progress and activity, so that neither glow nor counter carries over to a later
        // prompt.
        state_ = {};
        if (!newest || newest->type != InstructionWithdrawn)
            mutator.event_history_.PushEmpty(InstructionWithdrawn, now);
        return;
    }
    tutorial_context_t const ctx = GatherContext(info);

    // 2-4. Without a shown prompt: choose one after a while of play.
    if (!newest || newest->type != InstructionShown) {
        // The newest of these events restarts the wait. A withdrawal is not among them, so a
        // prompt can return without a fresh wait when enough play time has already passed.
        GameEvent const* q = h.LatestOf({InstructionCompleted, MenuClosed, LiftRideEnded, ChallengeEnded,
                                         SkiPassesLackingToo, ChallengeResult, ChallengeStarted, Warp, PopupClosed,
                                         PopupOpened});
        float const played = q ? h.PlayTimeBetween(q->time, now) : 0.0f;
        // With none of these events in the history there is no wait at all, but the reminder
        // further down does require one.
        if (q && played < kChooseAfterSeconds)
            return;
        // The first applicable id wins, so the order of the pending list is the order of priority.
        for (std::uint8_t const id : info.pending_tutorial_controls_)
            if (IsTutorialStepApplicable(id, ctx)) {
                PushControlEvent(mutator, InstructionShown, id, now);
                LOG_I << "Tutorial prompt" << int{id} << "shown";
                mutator.PlayMenuSound(now, "tutorial_start", 0.75f);
                return;
            }
        // Reached when no pending control suits the situation; the reminder starts without a
        // sound.
        if (q && played < kReminderUntilSeconds && IsTutorialStepApplicable(tut::kTapReminder, ctx))
            PushControlEvent(mutator, InstructionShown, tut::kTapReminder, now);
        return;
    }

    // 3. A shown prompt leaves when the situation no longer suits it.
    std::uint8_t const id = TutorialControlOf(*newest);
    if (IsTutorialStepWithdrawn(id, ctx)) {
        mutator.event_history_.PushEmpty(InstructionWithdrawn, now);
        return;
    }

    // 5. Progress.
    tutorial_progress_t const p =
        TutorialStepProgress(id, h, newest->time, ctx.speed_ratio, ChannelsOf(info.players_[0].controls_));
    // Compares totals, so several events arriving between two updates cause one pulse and one
    // sound.
    bool const grew = p.progress > state_.progress;
    state_.active = p.active;
    if (grew)
        state_.last_progress_time = now;
    state_.progress = p.progress;
    state_.required = p.required;
    state_.done = p.progress >= p.required;
    if (state_.done) {
        // The learned mark is stored in the local preferences under the control's lower-case name;
        // a control without a name is not stored.
        std::string key(TutorialControlName(id));
        // std::tolower is undefined for negative values other than EOF, hence the unsigned char
        // parameter.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (!key.empty())
            mutator.preferences_local_.SetInt(key, 1);
        PushControlEvent(mutator, InstructionCompleted, id, now);
        LOG_I << "Tutorial prompt" << int{id} << "learned";
        state_ = {};
        // The two hints end silently here, and the drawing shows no completion text for them
        // either.
        if (id != tut::kTapReminder && id != tut::kReverseTurn)
            mutator.PlayMenuSound(now, "tutorial_completed", 0.5f);
    } else if (grew) {
        LOG_I << "Tutorial prompt" << int{id} << "progress" << p.progress << "of" << p.required;
        static constexpr std::array<std::string_view, 4> kSteps = {"tutorial_0", "tutorial_1", "tutorial_2",
                                                                   "tutorial_3"};
        // Growth means a progress of at least 1, so the index cannot wrap: 1 to 4 select
        // tutorial_0 to tutorial_3, and from 5 on tutorial_4 repeats.
        mutator.PlayMenuSound(now, p.progress <= 4 ? kSteps[p.progress - 1] : "tutorial_4", 0.5f);
    }
}

// Uses state_ and pad_ as the last update left them and writes texts and sprites straight into the
// frame, so the render-data record stays untouched. Update and render data both run on the worker
// thread.
void IngameInstructionsHandler::CreateRenderData(SessionInfo const& info, FrameInfoMutator& mutator,
                                                 dummy_ingameinstr_handler_renderdata_t&) {
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    if (h.IsTelescopeActive() || h.ActiveReplay() || info.session_state_.multiplayer_)
        return;
    GameEvent const* newest = NewestPromptEvent(h);
    if (!newest)
        return;
    FrameInfo& frame = mutator.frame;
    float const aspect = ScreenAspect(info);

    if (newest->type != InstructionShown) {
        // Looked up separately because a withdrawal may be newer than the completion, whose text
        // should still play to its end.
        GameEvent const* done = h.Newest(InstructionCompleted);
        if (!done || now - done->time >= kCompletionSeconds)
            return;
        std::uint8_t const id = TutorialControlOf(*done);
        if (id == tut::kTapReminder || id == tut::kReverseTurn)
            return;
        float const t = now - done->time;
        // Rises over 0.3 s, holds until 1.2 s and falls to 0 at 1.5 s; at 0.15 s and at 1.35 s
        // alpha is 0.5.
        float const alpha = math::remap_clamped(t, 0.0f, 0.3f, 0.0f, 1.0f) * math::remap_clamped(t, 1.2f, 1.5f, 1.0f, 0.0f);
        std::u32string const text = ns_game_texts::Translate(TutorialTexts(id).completed);
        AddTextToLayer(frame, text.data(), text.size(), ConfiguredFont(info, TitleFont()), kOverlay,
                       static_cast<std::uint8_t>(gfx::ETextOffsetSource::TopCenter),
                       static_cast<std::uint8_t>(gfx::ETextCenterMode::None), 0.0f, 0.5f, 0.1f, 1.0f, 1.0f,
                       0.5f, alpha, {0, 2});
        return;
    }

    float const m = WindowFade(h, {MenuOpened}, {MenuClosed}, now);
    float const c = WindowFade(h, {Crash}, {Restart, LiftRideStarted, CrashCleared, LoadScene, NewScene}, now);
    float const p = WindowFade(h, {PopupOpened}, {PopupClosed}, now);
    // The product decides whether to draw and does not dim anything: a menu faded in by half gives
    // 0.5 and the prompt is still drawn at its usual strength.
    if ((1.0f - m) * (1.0f - c) * (1.0f - p) < 0.01f)
        return;

    std::uint8_t const id = TutorialControlOf(*newest);
    float g = 0.0f;
    // Each gain in progress gives half a sine wave lasting pi / 15, about 0.21 s. The test for
    // zero matters because last_progress_time says nothing about this prompt before its first
    // gain.
    if (state_.progress != 0)
        g = std::sin(std::clamp(15.0f * (now - state_.last_progress_time), 0.0f, std::numbers::pi_v<float>));
    // A gesture in progress adds a flicker between 0.1 and 0.3 on top of the pulse.
    if (state_.active)
        g += 0.2f + 0.1f * std::sin(30.0f * now);
    // Glow ends up in 0..0.5, so at its peak the title grows from 0.07 to 0.085 of the screen
    // height.
    float const glow = std::clamp(g, 0.0f, 1.0f) * 0.5f;

    bool const perspective = info.context_.preferences_.GetUInt("perspective", 1) != 0;
    play_button_positions_t const poles = GetPlayButtonsPositions(aspect, false);
    bool const pad = pad_.prompts;
    prompt_layout_t const layout =
        pad ? LayoutPadPrompt(id, now, perspective) : LayoutPrompt(id, now, perspective, poles.pole_left, poles.pole_right);
    math::Vec3<float> const colour{1.0f, 1.0f, 1.0f - 0.35f * glow};
    // Measured from the top centre, which already centres the text's box on x.
    auto const placement = gfx::TextPlacement(gfx::ETextOffsetSource::TopCenter, gfx::ETextCenterMode::None);
    tutorial_texts_t const texts = TutorialTexts(id);
    if (layout.title && !texts.title.empty())
        AddTextToLayerFitted(mutator, ns_game_texts::Translate(texts.title), ConfiguredFont(info, TitleFont()),
                             *layout.title, colour, kOverlay, 0.07f + 0.03f * glow, 1.0f, placement);
    std::string_view const instruction = pad ? TutorialPadPrompt(id).instruction : texts.instruction;
    if (layout.instruction && !instruction.empty()) {
        std::u32string const text = ns_game_texts::Translate(instruction);
        std::string const font = ConfiguredFont(info, InstructionFont());
        AddTextToLayerFitted(mutator, text, font, *layout.instruction, colour, kOverlay,
                             SizeWithinWidth(frame, text, font, 0.05f + 0.03f * glow), layout.instruction_alpha,
                             placement);
        // Steps that need a single success show no counter, and the others show it from the first
        // success on, for example "2/4". Digits and slash are ASCII, so widening them one by one
        // yields valid UTF-32.
        if (state_.required >= 2 && state_.progress != 0) {
            std::string const n = std::to_string(state_.progress) + "/" + std::to_string(state_.required);
            AddTextToLayerFitted(mutator, std::u32string(n.begin(), n.end()), ConfiguredFont(info, ProgressFont()),
                                 {layout.instruction->x, layout.instruction->y + 0.06f}, colour, kOverlay,
                                 0.05f + 0.03f * glow, 1.0f, placement);
        }
    }
    for (std::optional<glyph_t> const& glyph : layout.glyphs) {
        // Skips glyphs that are fully faded, including the silent third blink of the slap prompt.
        if (!glyph || glyph->alpha <= 0.0f)
            continue;
        if (pad)
            DrawPadGlyph(frame, TutorialPadPrompt(id).glyph, *glyph, glow, aspect);
        else
            DrawGlyph(frame, *glyph, glow, aspect);
    }
}

}  // namespace game
