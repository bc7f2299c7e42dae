#pragma once
// The camera record of every view of the game (the player's camera, the sun's occlusion camera,
// previews). Only what the draw helpers read so far: the eye and the view-projection matrix. The
// camera's own operations (perspective, orthographic, derived matrices, the frustum) come with the
// camera itself.
//
// A plain record: any thread may use the records it owns; the frame's copies are read by const&.

#include "math_src/mat4.h"
#include "math_src/vec.h"

struct Camera {
    math::Vec3<float> eye;                                // world position, metres
    math::Mat4 view_projection = math::mat4_identity();  // rows, translation in elements 3, 7, 11
};
