#pragma once
// The HUD of a running challenge: up to six label-and-value groups (time, score, distance, gates,
// targets, records) at configured screen points, chosen by the challenge's kind, sub-kind and trial
// flag. ChallengeHudGroups decides what each group shows; DrawChallengeHud puts them on the screen.
//
//   for (game::hud_group_t const& g : game::ChallengeHudGroups(info))   // "Time", "12:34s", ...
//       ...;
//   game::DrawChallengeHud(info, frame);                              // into 2D layer 1
//
// Worker thread, inside the render-data job (the metric texts handler). The configured points and
// colours are read once per process.

#include <cstdint>
#include <string>

#include <boost/container/static_vector.hpp>

#include "math_src/vec.h"

namespace game {

struct FrameInfoMutator;
struct SessionInfo;

// How a value is coloured and sized.
enum class EHudStyle : std::uint8_t {
    Neutral = 0,
    Completed = 1,
    CompletedSmall = 2,
    Negative = 3,
    Positive = 4,
    NeutralSmall = 5,
};

// Pop age meaning "no bump".
inline constexpr float kNoPop = 99.0f;

struct hud_group_t {
    int group = 0;         // 0 to 5: which configured point pair
    std::u32string label;  // localised; empty draws the value alone
    std::u32string value;
    EHudStyle style = EHudStyle::Neutral;
    float pop_age = kNoPop;  // seconds since the value last changed
};
using hud_groups_t = boost::container::static_vector<hud_group_t, 6>;

// What the running challenge shows; empty while the menu is open or no challenge runs, and for a
// start that names no challenge of the scene.
hud_groups_t ChallengeHudGroups(SessionInfo const& info);

// A configured x (fraction of the width) on a screen of this width over height: narrow screens
// (below 1.55) spread the points leftwards from 0.94.
float HudPointX(float x, float aspect);
// A value's text height (fraction of the screen height): 0.07, bumped up to 0.082 0.25 s after a
// change and back by 0.5 s; 0.6 of that for the small styles.
float HudValueSize(EHudStyle style, float pop_age);

// The groups of ChallengeHudGroups into 2D layer 1.
void DrawChallengeHud(SessionInfo const& info, FrameInfoMutator& frame);

}  // namespace game
