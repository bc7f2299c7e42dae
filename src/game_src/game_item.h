#pragma once
// One placed item of the editor scene: a tree, a lift station, a star, a sign.
//
// For now the record holds the placement alone; the sub-type, scales, angles and parameters join it
// with the scene files that fill them. An item is a value: copies carry every field.

#include "math_src/vec.h"

namespace game {

struct GameItem {
    math::Vec3<float> pos_;     // metres, z up
    math::Vec3<float> offset_;  // added to pos_: every user places the item at pos_ + offset_
};

}  // namespace game
