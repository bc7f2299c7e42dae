#pragma once
// How hard each ski (or the board) throws snow off its edge this frame, and where to: the snow
// spray of the world update throws its pebbles with these. A rider on the snow sprays when the skis
// bite into a turn or skid across the travel direction; the outer ski of the turn throws the most.
//
//   std::array<game::ski_spray_t, 2> const spray = game::SkiSpray(player.motion_);
//   if (spray[0].strength > 0.0f) ...   // the left ski (posture segment 0) throws along spray[0].direction
//
// Pure; any thread.

#include <array>

#include "math_src/vec.h"

namespace game {

struct PlayerMotion;

struct ski_spray_t {
    float strength = 0.0f;                          // in [0, kMaxSkiSprayStrength]; 0 throws nothing
    math::Vec3<float> direction{0.0f, 1.0f, 0.0f};  // unit
};

// The strength of the outer ski in the hardest turn or skid. It is both the chance per frame that
// the ski throws a pebble and, times 12 m/s, the pebble's launch speed: at 0.4 a hard turn throws
// some forty pebbles a second at up to 4.8 m/s. A larger value buries the slope in pebbles.
inline constexpr float kMaxSkiSprayStrength = 0.4f;

// The spray of the left ski (0) and the right ski (1). The edge amount is the larger of the turn
// rate over 1 rad/s and the skid (the sine of the angle between the skis and the travel direction)
// over 0.5, at most 1. The ski on the outside of the turn (the side the heading turns away from;
// without a turn, the side the rider slides towards) sprays the full strength, edge amount times
// kMaxSkiSprayStrength, the inner one half of it. A board has one edge in the snow: it sprays once,
// at the full strength, as ski 0, and ski 1 throws nothing. Both throw outward from the turn, along
// the ground and a little up (a rise of 0.3 over 1 outward). In the air, off the terrain (water,
// rails, object tops) or tumbling nothing is thrown.
std::array<ski_spray_t, 2> SkiSpray(PlayerMotion const& motion);

}  // namespace game
