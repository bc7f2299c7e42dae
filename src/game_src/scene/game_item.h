#pragma once
// One placed item of the editor scene: a tree, a house, a lift station, a star, a sign.
//
// A value: copies carry every field. The meaning of the integer, value, text and property fields
// depends on the sub-type and belongs to the code that reads them (the scene-info builder, the item
// renderers); this record only carries them.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include <boost/container/static_vector.hpp>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/vec.h"

namespace game {

struct GameItem {
    EGameItemSub subtype_ = EGameItemSub::None;
    math::Vec3<float> pos_;  // metres, z up
    math::Vec3<float> scale_{1.0f, 1.0f, 1.0f};
    float rot_z_ = 0.0f;        // radians about the vertical axis
    float rot_x_ = 0.0f;        // radians of tilt about the item's own x axis, after rot_z_
    math::Vec3<float> offset_;  // added to pos_: every user places the item at pos_ + offset_
    std::array<std::int32_t, 6> ints_{};
    boost::container::static_vector<float, 4> values_;  // a fifth value is a container failure
    std::string text_;
    std::int32_t int_param_ = 0;
    float float_param_ = 0.0f;
    bool flag_ = false;
    std::map<std::string, std::string> properties_;

    // The position every user places the item at.
    math::Vec3<float> placed() const { return pos_ + offset_; }

    friend bool operator==(GameItem const&, GameItem const&) = default;
};

}  // namespace game
