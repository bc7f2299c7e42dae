#pragma once
// The rider's snow spray: on special snow (ground materials 100..199) of a slope, at speed, each ski
// throws snow pebbles off its edge (SkiSpray, player/ski_spray.h), each pebble a world entity of its
// own with a particle trail (snow_pebble_data.h). The player's proxy calls it after laying the
// tracks, never during a lift ride.
//
//   game::ThrowSnowPebbles(info, mutator);   // worker thread, inside the world update

namespace game {

struct PlayerMotion;
struct SessionInfo;
struct SessionMutator;

// How much of the skis' spray the speed lets fly, in [0, 1]: the speed over the effective top speed,
// from 0 at a tenth of it to 1 at three tenths.
float SpraySpeedFactor(PlayerMotion const& motion);

// Draws one random float per ski from the session's cursor and throws a pebble off each ski whose
// spray strength times SpraySpeedFactor exceeds it, above 40 km/h, when the ground under the rider's
// centre is of a special material (100..199) and slopes more than 3 degrees. Adds the pebbles and
// their trails to the entity index, which may move every entity in memory.
void ThrowSnowPebbles(SessionInfo const& info, SessionMutator& mutator);

}  // namespace game
