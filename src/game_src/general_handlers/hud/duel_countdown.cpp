/*
 * Draws the duel screen afresh each frame from the event history. An open proposal gives the
 * countdown time; without one, the newest challenge start gives the time since the run began. Both
 * feed the same clock, so one drawing path serves the fade in and the fade out, and the presence
 * of a proposal picks the direction. The challenge index is checked against the scene before it is
 * used, then the fade scales the opacity of the texts, the bands and the lights.
 */
#include "game_src/general_handlers/hud/duel_countdown.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game_src/events/event_history.h"
#include "game_src/events/popup_kinds.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/hud/hud_draw.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/saves/records_and_discoveries.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "gfx_src/fonts.h"
#include "gfx_src/text_layout.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using enum EEvent;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kFade = 0.3f;        // s
constexpr float kLightSize = 0.06f;  // a beep light's side, fractions of the screen height
// The centre of the row of lights, 0.15 of the height, which is also the middle of the pale band
// drawn from 0.08 to 0.22.
constexpr float kLightsY = 0.115f + 0.035f;

struct beep_light_t {
    // Steps from the middle of the screen. The odd values -3, -1, 1 and 3 keep the row symmetrical
    // with equal gaps of two steps.
    int slot;
    std::array<float, 3> rgb;  // 0..255
};
constexpr std::array<beep_light_t, 4> kLights = {{
    {-3, {108.0f, 14.0f, 29.0f}},
    {-1, {168.0f, 39.0f, 28.0f}},
    {1, {188.0f, 91.0f, 8.0f}},
    {3, {3.0f, 110.0f, 138.0f}},
}};

// A mode label on its rounded box, the inactive one dimmed.
void ModeButton(SessionInfo const& info, FrameInfoMutator& frame, char const* key, float x, bool active,
                float h) {
    // Read on the first call and kept for the rest of the process.
    static V2 const box_scale = misc::live_file::get_vec2("countdown.weapons_rect_scale", {0.0f, 0.0f});
    if (gfx::Fonts::loaded_count() == 0)
        return;
    V2 const screen = HudScreen(info, frame);
    std::u32string const text = ns_game_texts::Translate(key);
    float const b = active ? 1.0f : 0.7f;
    // AddHudText may add nothing, so the count is compared before and after. Without that check
    // back() could be another text's item, or be called on an empty list.
    std::size_t const before = frame.frame.layers_[2].texts.size();
    AddHudText(info, frame, text, "staatliches", 2, 0, kCentred, {x, 0.9f}, 0.05f, {b, b, b}, h);
    if (frame.frame.layers_[2].texts.size() == before)
        return;
    math::Vec4<float> const r = frame.frame.layers_[2].texts.back().bounds;
    // The bounds are corners in pixels, so the extents are divided by the screen to become
    // fractions. A label 300 pixels wide on a 1920 pixel screen with a scale of 1.2 gives 0.5 *
    // 1.2 * 300 / 1920 = 0.094 on either side of x.
    float const hw = 0.5f * box_scale.x * (r.z - r.x) / screen.x;
    float const hh = 0.5f * box_scale.y * (r.w - r.y) / screen.y;
    math::Rect<float> const box{x - hw, 0.9f - hh, x + hw, 0.9f + hh};
    AddTextureSpriteToLayer(
        frame.frame,
        ns_gamemenu::PickClosestAspectTexture(
            ns_gamemenu::kRoundedSolidBackgrounds.data(),
            ns_gamemenu::kRoundedSolidBackgrounds.data() + ns_gamemenu::kRoundedSolidBackgrounds.size(), box,
            screen.x, screen.y),
        box, {b, b, b, 0.2f * h}, 1, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
}

}  // namespace

// At c = 0.1 the result is 1/3 for a proposal and 2/3 for a starting run. The clamp holds the end
// value after 0.3 s.
float DuelCountdownFade(float c, bool starting) {
    return starting ? math::remap_clamped(c, 0.0f, kFade, 1.0f, 0.0f)
                    : math::remap_clamped(c, 0.0f, kFade, 0.0f, 1.0f);
}

// Light 2 is dark up to 1.95 s, a third on at 2.0 s and full from 2.1 s. Light 0 is already a
// third on at c = 0.
float DuelBeepLight(float c, int light) {
    auto const at = static_cast<float>(light);
    return math::remap_clamped(c, at - 0.05f, at + 0.1f, 0.0f, 1.0f);
}

void DrawDuelCountdown(SessionInfo const& info, FrameInfoMutator& frame) {
    if (!InMultiplayerRoom(info) || !info.scene_info_)
        return;
    EventHistory const& h = info.event_history_;
    float const now = info.time_;
    std::optional<float> c = info.DuelCountdownTime(now);
    // Must be taken before c is filled in from the start event below, because after that c holds a
    // value in both cases.
    bool const starting = !c;
    std::uint32_t challenge = 0;
    std::uint64_t proposer = 0;
    if (c) {
        auto const* proposal = h.NewestPayload<Participant>();
        challenge = proposal->challenge;
        proposer = proposal->participant_id;
    } else if (GameEvent const* start = h.Newest(ChallengeStarted)) {
        auto const* run = start->PayloadIf<ChallengeStarted>();
        if (!run)
            return;
        // From here c counts from the run's start, so the same fade and light functions serve both
        // phases.
        c = now - start->time;
        challenge = run->challenge;
    } else {
        return;
    }
    // The index came from an event, possibly a peer's: it must name a challenge of this scene.
    auto const& challenges = info.scene_info_->challenges_;
    if (challenge >= challenges.size())
        return;
    float const fade = DuelCountdownFade(*c, starting);
    // This ends the screen after a start: the start event stays the newest one, but its fade is 0
    // from 0.3 s on.
    if (fade < 0.005f)
        return;
    ChallengeInfo const& ch = challenges[challenge];

    // The name moves from 0.57 of the height down to 0.67 as the fade goes from 0 to 1, and back
    // up while it fades out. The description below it keeps its place.
    AddHudText(info, frame, ch.name_u32_, "contrailone", 2, 0, kTopLeft, {0.1f, 0.67f - 0.1f * (1.0f - fade)},
               0.1f, {1.0f, 1.0f, 1.0f}, fade, {0, 2});
    AddHudText(info, frame, GetChallengeDescription(ch), "staatliches", 2, 0, kTopLeft, {0.105f, 0.765f},
               0.035f, {1.0f, 1.0f, 1.0f}, fade, {0, 1});
    // The right edge is the fade itself, so the line grows from the left edge to the full width
    // and shrinks back with the fade out.
    AddNamedQuadToLayer(frame.frame, "loadingline_rgba", {0.0f, 0.81f, fade, 0.83f}, 1, fade, 0.0f,
                        {0.0f, 0.0f, 1.0f, 1.0f});
    AddTextureSpriteToLayer(frame.frame, "empty_white_r", {0.0f, 0.65f, 1.0f, 0.81f},
                            {1.0f, 1.0f, 1.0f, 0.25f * fade}, 1, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});

    // The screen's mode: the room's choice (1 battle, 2 race).
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    // Without a session, or with a mode other than 1, the race label is shown.
    bool const battle = room && room->duel_mode_ == 1;
    // The local proposer sees both modes with the chosen one bright. Other players, and everyone
    // once the run starts, see the chosen mode alone.
    bool const own = !starting && proposer == info.game_data_.local_id_;
    if (own) {
        ModeButton(info, frame, "Race Mode", 0.3f, !battle, fade);
        ModeButton(info, frame, "Battle Mode", 0.7f, battle, fade);
    } else {
        AddHudText(info, frame, ns_game_texts::Translate(battle ? "Battle Mode" : "Race Mode"), "staatliches",
                   2, 0, kCentred, {0.5f, 0.9f}, 0.05f, {1.0f, 1.0f, 1.0f}, fade);
    }

    V2 const screen = HudScreen(info, frame);
    // Height over width turns a distance measured in heights into a fraction of the width, so the
    // row keeps its shape on any screen. At 16:9 a step is 0.15 * 0.5625 * 0.4 = 0.034, neighbours
    // are two steps apart at 0.0675, and a light is 0.034 wide.
    float const spacing = 0.15f * screen.y / screen.x * 0.4f;
    float const half_w = 0.5f * kLightSize * screen.y / screen.x;
    float const half_h = 0.5f * kLightSize;
    for (std::size_t i = 0; i < kLights.size(); ++i) {
        beep_light_t const& light = kLights[i];
        auto const slot = static_cast<float>(light.slot);
        float const strength = DuelBeepLight(*c, static_cast<int>(i)) * fade;
        // A small sway of 0.0025 either way. Adding the slot to the phase keeps the lights from
        // moving in step.
        float const x = 0.5f + slot * spacing + 0.0025f * std::sin(7.0f * now + slot);
        float const y = kLightsY + 0.0025f * std::sin(8.0f * now + slot);
        math::Rect<float> const r{x - half_w, y - half_h, x + half_w, y + half_h};
        V3 const rgb{light.rgb[0] / 255.0f, light.rgb[1] / 255.0f, light.rgb[2] / 255.0f};
        // The back shows at 0.35 even before its second has come, so a waiting light is visible;
        // the front covers the same rectangle at the light's own strength.
        AddTextureSpriteToLayer(frame.frame, "countdown_beeplight_back_r", r,
                                {rgb.x, rgb.y, rgb.z, 0.35f * fade}, 2, 8.0f * now, {0.0f, 0.0f, 1.0f, 1.0f});
        AddTextureSpriteToLayer(frame.frame, "countdown_beeplight_front_r", r,
                                {rgb.x, rgb.y, rgb.z, strength}, 2, -8.0f * now, {0.0f, 0.0f, 1.0f, 1.0f});
    }
    AddTextureSpriteToLayer(frame.frame, "empty_white_r", {0.0f, 0.08f, 1.0f, 0.22f},
                            {1.0f, 1.0f, 1.0f, 0.08f * fade}, 1, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f});
}

}  // namespace game
