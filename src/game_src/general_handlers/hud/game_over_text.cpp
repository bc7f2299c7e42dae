/*
 * Turns the newest crash in the event history into a fading line of text. DrawGameOverText asks
 * GameOverStrength first and goes on to read the crash event and its reason when the strength is
 * above zero. GameOverKey then maps that reason to a dictionary key, which is translated and
 * drawn.
 */
#include "game_src/general_handlers/hud/game_over_text.h"

#include <array>

#include "game_src/events/event_history.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/hud/hud_draw.h"
#include "game_src/session/session_info.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"
#include "util_src/exception.h"

namespace game {
namespace {

using enum EEvent;

constexpr float kShownAbove = 0.01f;  // window fades at or below this draw nothing

}  // namespace

char const* GameOverKey(std::uint8_t reason, std::uint8_t sport) {
    static constexpr std::array<char const*, 9> kKeys = {
        "An edge cut",      "Flat landing",           "Tangled up",
        "A hard collision", "Wrecked skis",           "A wild encounter",
        "Bubble trouble",   "An unfortunate landing", "Got jammed",
    };
    // Reason 5 is the wrecked skis entry of the table, so snowboard sports are answered before the
    // lookup.
    if (reason == 5 && (sport == 3 || sport == 4))
        return "Wrecked snowboard";
    // The table starts at reason 1: reason 3 reads kKeys[2], "Tangled up". The range test also
    // keeps 0 from wrapping round to a huge index.
    return reason >= 1 && reason <= kKeys.size() ? kKeys[reason - 1u] : "Game over";
}

float GameOverStrength(EventHistory const& history, float now) {
    event_window_t const w = history.WindowAfterLatest(
        {Crash}, {Restart, LiftRideStarted, CrashCleared, LoadScene, NewScene}, 0.0f);
    if (!w.start)
        return 0.0f;
    float const f =
        math::fade_envelope(math::FadeTimes{.start = w.start, .end = w.end, .now = now}, 3.6f, 0.1f);
    if (f <= kShownAbove)
        return 0.0f;
    // Nothing shows during the first second; at 1.5 s the window's fade counts half.
    return f * math::remap_clamped(now - *w.start, 1.0f, 2.0f, 0.0f, 1.0f);
}

void DrawGameOverText(SessionInfo const& info, FrameInfoMutator& frame) {
    float const strength = GameOverStrength(info.event_history_, info.time_);
    if (strength <= 0.0f)
        return;
    // A strength above zero means the window has a start, so a crash event exists here.
    GameEvent const* crash = info.event_history_.Newest(Crash);
    auto const* payload = crash->PayloadIf<Crash>();
    KESTEL_ASSERT_MSG(payload != nullptr, "crash event without its reason");
    std::u32string const text = ns_game_texts::Translate(GameOverKey(payload->value, info.GetPlayerSport()));
    // The text grows slightly as it appears and shrinks again as it fades.
    float const size = math::remap_clamped(strength, 0.0f, 1.0f, 0.067165f, 0.072485f);
    AddHudText(info, frame, text, "lobster", 1, 4, kTopLeft, {0.0f, 0.05f}, size,
               {0.03137255f, 0.016078433f, 0.00882353f}, 0.4f * strength);
}

}  // namespace game
