#pragma once
// The texts gameplay code puts on the screen during play: centred notices, texts beside the player,
// trick lines, animated texts, the one big message and the new-best text of a mountain. Each is an
// animated text (MakeSimpleAnimatedText, simple_renderers.h) added to the session's timed list at
// the session time (later by a delay where one is given); it animates and removes itself when its
// duration has passed or its keep-alive test answers dead. Every text has a one-pixel shadow.
//
//   game::ns_game_texts::AddAnimatedText(info, mutator, U"Out of bounds", 2500);
//
// Positions are fractions of the drawable (x right, y down), sizes fractions of its height,
// durations milliseconds. DrawLineList, AddUnlockBannerText and DrawTapToContinue instead draw
// straight into the frame's 2D layers while render data is built. The fonts "staatliches",
// "lobster" and "contrailone" become "mplus" when the display language has no Latin script, except
// in AddAnimatedText, which keeps the name it is given.
//
// Worker thread, inside the game update.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game_src/renderers/simple_renderers.h"
#include "math_src/vec.h"

namespace game {

struct FrameInfoMutator;
struct SessionInfo;
struct SessionMutator;
struct game_data_t;

namespace ns_game_texts {

// The text shown for a dictionary key: its translation into the display language by the globals'
// dictionary (text_dictionary.h); the key itself before the dictionary is bound or when it lacks
// the key.
std::u32string Translate(std::string_view key);

// Fixed at (x, y), of constant height `size`; fades (0.1, 0.7).
void AddCenteredText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     std::string_view font, text_alive_fn alive, float x, float y, float size,
                     math::Vec3<float> colour);
// Beside the player on line `line`: starts 0.05 right of the player's centre on screen and drifts
// 0.15 further right and one line up; height 0.08 x `scale`; font "staatliches".
void AddWorldText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                  int line, text_alive_fn alive = {}, math::Vec3<float> colour = {1.0f, 1.0f, 1.0f},
                  float scale = 1.0f, math::Vec2<float> offset = {}, math::Vec2<float> end_offset = {});
// Below the player on line `line` for 3 s, white, rising by 0.1.
void AddTrickLineText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int line,
                      text_alive_fn alive = {});
// Centred on the screen on line `line` (0.07 apart), starting `delay_ms` after now; height
// 0.07 x `size_step`; font "lobster" unless one is given.
void AddAnimatedText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     int line = 0, int delay_ms = 0, text_alive_fn alive = {},
                     math::Vec3<float> colour = {1.0f, 1.0f, 1.0f}, float size_step = 1.0f,
                     std::optional<std::string_view> font = std::nullopt);
// At the top of the screen, white; replaces the big message on screen, if any (at most one shows).
void AddBigMessage(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                   text_alive_fn alive = {}, float size_step = 1.0f);
// A new best on this mountain, for 3 s, gone as soon as the player stops roaming freely.
void AddNewSceneMaxText(SessionInfo const& info, SessionMutator& mutator, std::u32string text);

// Beside the participants button at the top left, for `duration_ms`, fading in over its whole life.
void AddUpperLeftText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                      text_alive_fn alive = {});

// One line of a HUD line list: when it was pushed (game seconds) and its three texts, largest first.
struct hud_line_t {
    float push_time = 0.0f;
    std::array<std::u32string, 3> texts;
};
// The newest two lines of `lines` (oldest first in the list) at a place that moves from `from` to
// `to` over `hold_time` seconds after the newest push, each fading out 0.5 s after its hold time, the
// older at a tenth of the alpha, on a rounded background. Render-data job.
void DrawLineList(SessionInfo const& info, std::span<hud_line_t const> lines, math::Vec3<float> colour,
                  FrameInfoMutator& frame, math::Vec2<float> from, math::Vec2<float> to, float alpha,
                  float hold_time);
// The unlock banner's text, right of the rewind button and centred on its height, in layer 1;
// nothing before a font is loaded. Render-data job.
void AddUnlockBannerText(game_data_t const& globals, FrameInfoMutator& frame, std::u32string_view text,
                         float red, float green, float blue, float alpha);
// "Tap to continue..." blinking between half and full `alpha` every 2 s, centred near the bottom of
// the screen. Render-data job.
void DrawTapToContinue(SessionInfo const& info, FrameInfoMutator& frame, float alpha);

// (x, y) of a world point in fractions of the screen, y down; (0, 0) for a point on the camera plane.
math::Vec2<float> ScreenFractionOf(SessionInfo const& info, math::Vec3<float> world);

}  // namespace ns_game_texts
}  // namespace game
