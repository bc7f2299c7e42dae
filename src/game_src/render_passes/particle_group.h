#pragma once
// The material pass's particle-system group: the draw groups of the particle renderer as instanced
// camera-facing squares of their atlas texture. First every group's quads at the sun-offset
// positions (the lit rims, dimmer), then every group's quads at the particles themselves, which the
// unlit mix pulls toward the group's own colour (smoke keeps its grey whatever the light). Blended,
// depth-tested, no depth writes. GL thread only.

#include "math_src/vec.h"

namespace game {

struct MaterialPassInput;

void DrawParticleSystemsGroup(MaterialPassInput const& input);

// The colours of one draw: (uColor, uColorOccluded), from the snow tint, the sun light A, the sky
// light B, the group's colour and, for the quads at the particles themselves (`at_particles`), its
// unlit mix.
struct particle_colours_t {
    math::Vec3<float> lit;
    math::Vec3<float> occluded;
};
particle_colours_t ParticleDrawColours(math::Vec3<float> tint, math::Vec3<float> sun, math::Vec3<float> sky,
                                       math::Vec3<float> color, float unlit_mix, bool at_particles);

}  // namespace game
