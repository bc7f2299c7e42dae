/*
 * Puts text on the screen in two ways. Functions given a SessionMutator describe an animation by
 * its start and end position and size and pass it through Add to the session's timed list; their
 * placement is worked out once, at the call. Functions given a FrameInfoMutator write into a
 * single frame, so they must be called again for each frame in which the text should show, and
 * they derive movement and fading from the session time. The big message is the only text whose id
 * is kept, since a later one has to remove it.
 */
#include "game_src/general_handlers/game_texts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/playbuttons/screen_button.h"
#include "game_src/player/player_state.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/renderers/simple_renderer.h"
#include "game_src/texts/text_dictionary.h"
#include "game_src/update_context.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "loc_src/languages.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_game_texts {
namespace {

// The display language; before the dictionary is bound, the system's preferred one.
std::uint32_t DisplayLanguage(SessionInfo const& info) {
    // The argument of value_or is evaluated before the call, so the preferred tag is looked up
    // even when a dictionary is bound.
    return BoundDisplayLanguage().value_or(
        ns_loc::language_index_for_tag(info.game_data_.preferred_language_));
}

// Returns an owned string that can be moved into the text data, which lives on after the caller's
// font view may have ended.
std::string LanguageFont(SessionInfo const& info, std::string_view font) {
    return std::string(ns_loc::font_for_language(DisplayLanguage(info), font));
}

// Callers give milliseconds while the session time is in seconds: 2500 becomes 2.5.
float Seconds(int ms) {
    return static_cast<float>(ms) / 1000.0f;
}

// Adds the text at the session time and returns its id.
std::uint32_t Add(SessionInfo const& info, SessionMutator& mutator, SimpleAnimatedTextData data,
                  text_alive_fn alive) {
    // The text joins the list at the current time even if data.start lies later; a delay is
    // carried by the data alone. The id is read from the renderer made here, so it can be used for
    // removal later.
    SimpleRenderer r = MakeSimpleAnimatedText(std::move(data), std::move(alive));
    mutator.AddSimpleRenderer(r, info.time_);
    return r.id_;
}

// Only the first player counts. The result is a snapshot: a text placed with it does not follow
// the player afterwards.
math::Vec2<float> PlayerOnScreen(SessionInfo const& info) {
    return ScreenFractionOf(info, GetPlayerCenterPosition(info.players_[0]));
}

math::Vec2<float> ScreenOf(FrameInfo const& frame) {
    return {static_cast<float>(frame.target_sizes_.screen.x),
            static_cast<float>(frame.target_sizes_.screen.y)};
}

// The text's bounds in fractions of the screen; empty for an unknown screen size.
math::Rect<float> BoundsOf(FrameInfo const& frame, gfx::TextDrawItem const& item) {
    // Turns pixel bounds into fractions: an edge at 192 on a screen 1920 wide becomes 0.1. The
    // check avoids dividing by zero, and DrawLineList recognises the empty result by x1 < x0.
    math::Vec2<float> const screen = ScreenOf(frame);
    if (screen.x <= 0.0f || screen.y <= 0.0f)
        return ns_gamemenu::kEmptyRect;
    return {item.bounds.x / screen.x, item.bounds.y / screen.y, item.bounds.z / screen.x,
            item.bounds.w / screen.y};
}

}  // namespace

std::u32string Translate(std::string_view key) {
    return TranslateKey(key);
}

math::Vec2<float> ScreenFractionOf(SessionInfo const& info, math::Vec3<float> world) {
    // The matrix is read row by row with the translation in the fourth column. The depth row, m[8]
    // to m[11], is not needed for a screen position.
    auto const& m = info.camera_.view_projection.m;
    float const x = m[0] * world.x + m[1] * world.y + m[2] * world.z + m[3];
    float const y = m[4] * world.x + m[5] * world.y + m[6] * world.z + m[7];
    float const w = m[12] * world.x + m[13] * world.y + m[14] * world.z + m[15];
    if (w == 0.0f)
        return {0.0f, 0.0f};
    // Maps -1..1 after the division by w to 0..1 and flips y: x / w = 0.5 gives 0.75, y / w = 0.5
    // gives 0.25. The result is not clamped, so a point outside the view gives fractions outside
    // 0..1.
    return {0.5f * x / w + 0.5f, 1.0f - (0.5f * y / w + 0.5f)};
}

void AddCenteredText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     std::string_view font, text_alive_fn alive, float x, float y, float size,
                     math::Vec3<float> colour) {
    // Both positions and both sizes are equal, which leaves the fade as the only animation.
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, font),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{x, y}, {x, y}},
         .sizes = {size, size},
         .start = info.time_,
         .duration = Seconds(duration_ms),
         .colour = colour},
        std::move(alive));
}

void AddWorldText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                  int line, text_alive_fn alive, math::Vec3<float> colour, float scale,
                  math::Vec2<float> offset, math::Vec2<float> end_offset) {
    math::Vec2<float> const s = PlayerOnScreen(info);
    float const h = 0.08f * scale;
    float const c = static_cast<float>(line);
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, "staatliches"),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{s.x + 0.05f + offset.x, s.y + h * c + offset.y},
                       {s.x + 0.2f + offset.x + end_offset.x,
                        s.y + h * (c - 1.0f) + offset.y + end_offset.y}},
         .sizes = {h, h},
         .start = info.time_,
         .duration = Seconds(duration_ms),
         .colour = colour},
        std::move(alive));
}

void AddTrickLineText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int line,
                      text_alive_fn alive) {
    // Lines are 0.08 apart for a text height of 0.06, which leaves a gap of 0.02 between them.
    // Both x values are equal, so the text moves only vertically.
    math::Vec2<float> const s = PlayerOnScreen(info);
    float const c = static_cast<float>(line);
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, "staatliches"),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{s.x - 0.1f, s.y + 0.08f * c + 0.2f}, {s.x - 0.1f, s.y + 0.08f * c + 0.3f}},
         .sizes = {0.06f, 0.06f},
         .start = info.time_,
         .duration = 3.0f},
        std::move(alive));
}

void AddAnimatedText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     int line, int delay_ms, text_alive_fn alive, math::Vec3<float> colour, float size_step,
                     std::optional<std::string_view> font) {
    float const c = static_cast<float>(line);
    float const size = 0.07f * size_step;
    Add(info, mutator,
        {.text = std::move(text),
         .font = std::string(font.value_or("lobster")),
         .anchor = 4,
         .fade = {0.1f, 0.9f},
         .positions = {{0.0f, 0.07f * c - 0.07f}, {0.0f, 0.07f * c - 0.077f}},
         .sizes = {size, size},
         .start = info.time_ + Seconds(delay_ms),
         .duration = Seconds(duration_ms),
         .colour = colour},
        std::move(alive));
}

void AddBigMessage(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                   text_alive_fn alive, float size_step) {
    // A reference into the game data, so the assignment below stores the new id for the next call.
    // Zero means that no message has been recorded; the old text must be removed before its id is
    // overwritten, or it could no longer be found.
    std::uint32_t& current = mutator.context_.game_data_.big_message_id_;
    if (current != 0)
        mutator.RemoveSimpleRenderer(current);
    // The position depends on the height: 1 - 1.1 s leaves a margin of a tenth of the text height.
    // At step 1, s is 0.045 and y is 0.9505.
    float const s = 0.045f * size_step;
    current = Add(info, mutator,
                  {.text = std::move(text),
                   .font = LanguageFont(info, "lobster"),
                   .anchor = 0,
                   .fade = {0.1f, 0.9f},
                   .positions = {{0.0f, 1.0f - 1.1f * s}, {0.0f, 1.0f - 1.1f * s}},
                   .sizes = {s, s},
                   .start = info.time_,
                   .duration = Seconds(duration_ms)},
                  std::move(alive));
}

void AddNewSceneMaxText(SessionInfo const& info, SessionMutator& mutator, std::u32string text) {
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, "staatliches"),
         .anchor = 0,
         .fade = {0.1f, 0.7f},
         .positions = {{0.5f, 0.8f}, {0.5f, 0.9f}},
         .sizes = {0.06f, 0.066f},
         .start = info.time_,
         .duration = 3.0f,
         .colour = {0.8f, 1.0f, 0.8f}},
        [](SessionInfo const& i, SimpleRenderer const&) {
            // The test uses the session info it is handed at each check and captures nothing, so
            // it does not hold on to the `info` of the call that added the text.
            return i.event_history_.IsFreeRoaming() ? EDeadOrAliveText::Alive : EDeadOrAliveText::Dead;
        });
}

void AddUpperLeftText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                      text_alive_fn alive) {
    // Being static, the colour is read at the first call and keeps that value for the rest of the
    // process.
    static math::Vec3<float> const colour =
        misc::live_file::get_vec3("ingame.upperlefttext_color_negative", {1.0f, 1.0f, 1.0f});
    math::Rect<float> const r = info.game_data_.play_button_rects_.participants;
    // Starts a tenth of the button's width to its right and centres the 0.045 text height on the
    // button. For a button from y 0.02 to 0.11 this gives 0.0425, so the text spans 0.0425 to
    // 0.0875 around the middle at 0.065.
    math::Vec2<float> const at{r.x1 + 0.1f * (r.x1 - r.x0), r.y0 + 0.5f * (r.y1 - r.y0 - 0.045f)};
    Add(info, mutator,
        {.text = std::move(text),
         .font = LanguageFont(info, "staatliches"),
         .anchor = 0,
         .fade = {1.0f, 1.0f},
         .positions = {at, at},
         .sizes = {0.045f, 0.045f},
         .start = info.time_,
         .duration = Seconds(duration_ms),
         .colour = colour},
        std::move(alive));
}

void DrawLineList(SessionInfo const& info, std::span<hud_line_t const> lines, math::Vec3<float> colour,
                  FrameInfoMutator& mutator, math::Vec2<float> from, math::Vec2<float> to, float alpha,
                  float hold_time) {
    // lines.back() below needs at least one line.
    if (lines.empty())
        return;
    FrameInfo& frame = mutator.frame;
    math::Vec2<std::int32_t> const drawable = frame.target_sizes_.drawable;
    float const ratio =
        drawable.y > 0 ? static_cast<float>(drawable.x) / static_cast<float>(drawable.y) : 1.0f;
    // Narrow drawables get smaller text: 4:3 is about 1.33, so the largest size falls from 0.07 to
    // 0.042. The fallback ratio of 1 for a zero height takes this path too.
    float const g = ratio < 1.55f ? 0.6f : 1.0f;
    std::array<float, 3> const sizes = {0.07f * g, 0.05f * g, 0.03f * g};
    float const now = info.time_;
    // Follows the newest push, so both lines move together and a new push sends them back to
    // `from`. The move waits 0.1 s: with a hold time of 2.1 s, m is 0.5 at 1.1 s after the push.
    float const m = math::remap_clamped(now - lines.back().push_time, 0.1f, hold_time, 0.0f, 1.0f);
    math::Vec2<float> const at = from + (to - from) * m;
    // Each row starts where the one above ends. At full size and at.y = 0.2 the rows are at 0.2,
    // 0.27 and 0.32.
    std::array<float, 3> const rows = {at.y, at.y + sizes[0], at.y + sizes[0] + sizes[1]};
    std::string const font = LanguageFont(info, "contrailone");

    math::Rect<float> box = ns_gamemenu::kEmptyRect;
    float largest = 0.0f;
    // The size is unsigned, so subtracting 2 from a list of one would wrap around. Both lines use
    // the same rows, which puts the older one as a faint ghost in the newest one's place.
    std::size_t const first = lines.size() >= 2 ? lines.size() - 2 : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        hud_line_t const& line = lines[i];
        float const own = i + 1 == lines.size() ? 1.0f : 0.1f;
        // Each line fades by its own age. With a hold time of 3 s, an age of 3.25 s gives half the
        // alpha and 3.5 s gives none.
        float const a =
            own * alpha * math::remap_clamped(now - line.push_time, hold_time, hold_time + 0.5f, 1.0f, 0.0f);
        largest = std::max(largest, a);
        for (std::size_t k = 0; k < line.texts.size(); ++k) {
            std::u32string const& text = line.texts[k];
            if (text.empty())
                continue;
            gfx::TextDrawItem const& item =
                AddTextToLayer(frame, text.data(), text.size(), font, 2, 0, 0, at.x, rows[k], sizes[k],
                               colour.x, colour.y, colour.z, a, {1, 1});
            math::Rect<float> const b = BoundsOf(frame, item);
            // An empty rectangle means the screen size is unknown; merging its corners would spoil
            // the box.
            if (b.x1 < b.x0)
                continue;
            box = ns_gamemenu::ExpandRect(box, {b.x0, b.y0});
            box = ns_gamemenu::ExpandRect(box, {b.x1, b.y1});
        }
    }
    // No background when no text had usable bounds or when each line has faded out.
    if (box.x1 < box.x0 || largest <= 0.0f)
        return;
    // Grows the box by 5% around its centre: 0.4 to 0.6 becomes 0.395 to 0.605.
    float const cx = 0.5f * (box.x0 + box.x1);
    float const cy = 0.5f * (box.y0 + box.y1);
    float const hw = 0.5f * 1.05f * (box.x1 - box.x0);
    float const hh = 0.5f * 1.05f * (box.y1 - box.y0);
    box = {cx - hw, cy - hh, cx + hw, cy + hh};
    math::Vec2<float> const screen = ScreenOf(frame);
    // The aspect is taken in pixels because fractions distort it on a screen that is not square:
    // 0.2 by 0.1 at 1920 x 1080 is 384 by 108, about 3.56. The minimum of one pixel prevents a
    // division by zero.
    float const pixel_aspect = (box.x1 - box.x0) * screen.x / std::max((box.y1 - box.y0) * screen.y, 1.0f);
    // Added after the texts because the box is known only from their bounds. Its alpha follows the
    // most visible line, so it fades out together with the texts.
    AddTextureSpriteToLayer(
        frame, ns_gamemenu::PickClosestAspectTexture(ns_gamemenu::kRoundedSolidBackgrounds, pixel_aspect),
        box, {0.3f * colour.x, 0.3f * colour.y, 0.3f * colour.z, 0.3f * largest}, 1, 0.0f,
        {0.0f, 0.0f, 1.0f, 1.0f});
}

void AddUnlockBannerText(game_data_t const& globals, FrameInfoMutator& mutator, std::u32string_view text,
                         float red, float green, float blue, float alpha) {
    // The layout needs a font; none is loaded while the first loading steps run.
    if (gfx::Fonts::loaded_count() == 0)
        return;
    // The layout scales with the button: the gap is 5% of its width and the text height 40% of its
    // height. With vertical centring, the y passed is the button's middle.
    math::Rect<float> const r = globals.play_button_rects_.rewind;
    AddTextToLayer(mutator.frame, text.data(), text.size(), "contrailone", 1, 0,
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Vertical), r.x1 + 0.05f * (r.x1 - r.x0),
                   0.5f * (r.y0 + r.y1), 0.4f * (r.y1 - r.y0), red, green, blue, alpha, {0, 0});
}

void DrawTapToContinue(SessionInfo const& info, FrameInfoMutator& mutator, float alpha) {
    // Read once, at the first call, and then kept.
    static math::Vec3<float> const colour =
        misc::live_file::get_vec3("tutorial_game_long.press_to_continue.text.color", {1.0f, 1.0f, 1.0f});
    float const now = info.time_;
    // A triangle wave without a jump at the wrap: time 0 gives 1, time 1 gives 0.5, time 1.5 gives
    // 0.75, and just before 2 it is back near 1.
    float const blink = math::remap_clamped(std::abs(1.0f - std::fmod(now, 2.0f)), 0.0f, 1.0f, 0.5f, 1.0f);
    // The English sentence is itself the dictionary key, so rewording it here also changes which
    // translation is looked up.
    std::u32string const text = Translate("Tap to continue...");
    // Centred a little above the bottom edge, where the callers' notices leave room for it.
    AddTextToLayer(mutator.frame, text.data(), text.size(), LanguageFont(info, "staatliches"), 1, 0,
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.5f, 0.9f, 0.06f, colour.x,
                   colour.y, colour.z, blink * alpha, {0, 0});
}

}  // namespace game::ns_game_texts
