#pragma once
// The cheap test the families of the world update make before expensive work: is a point within a
// margin of the camera's view volume? Snow pebbles and vehicle tracks use 10 m, lift cables 50 m.
//
//   if (!game::InsideViewVolume(info.view_volume_, position, 10.0f)) return;

#include "math_src/frustum.h"
#include "math_src/vec.h"

namespace game {

// True when the point's signed distance to each of the six planes is at least -margin (metres); the
// test stops at the first plane that fails. The planes' normals point into the volume (the
// camera's frustum), so positive distances are inside.
bool InsideViewVolume(math::Frustum const& view, math::Vec3<float> point, float margin);

}  // namespace game
