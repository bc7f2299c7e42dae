#pragma once
// What differs between the kinds of non-player character: the states a kind may enter, whom it
// hunts, follows or shrugs off, its speeds and its body's habits. Made from the sub-type on every
// call of the character step; a plain value.
//
//   game::NPCProfile const p = game::MakeNPCProfile(game::EGameItemSub::NPC_Kid);
//   if (p.Allows(5)) ...   // kids follow fast skiers passing by

#include <cstdint>

#include <boost/container/static_vector.hpp>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/vec.h"

namespace game {

struct Entity;

struct NPCProfile {
    using sub_list_t = boost::container::static_vector<EGameItemSub, 10>;

    bool leans_ = false;  // the body rolls into turns
    boost::container::static_vector<std::uint32_t, 14> allowed_states_;  // ascending
    sub_list_t prey_;         // hunted (state 8)
    sub_list_t followed_;     // followed when they pass fast (state 5)
    sub_list_t unshaken_by_;  // whose touch does not make this kind tumble (state 12)
    float cruise_speed_ = 10.0f / 3.6f;  // m/s
    float hunt_speed_ = 10.0f / 3.6f;    // m/s
    float top_speed_ = 30.0f / 3.6f;     // m/s
    bool aligns_to_ground_ = false;      // takes the slope at once instead of easing into it
    float zigzag_width_ = 0.0f;          // metres of sideways swing
    float look_ahead_ = 15.0f;           // metres

    bool Allows(std::uint32_t state) const;
};

NPCProfile MakeNPCProfile(EGameItemSub sub);

// True when `p` lies on the side of the line through `a` square to `d` into which `d` points (x, y
// only); a point abreast of `a` is not ahead.
bool IsAheadOf(math::Vec3<float> const& a, math::Vec3<float> const& d, math::Vec3<float> const& p);

// The largest squared speed among the entity's shapes; 0 without shapes.
float FastestShapeSpeedSq(Entity const& entity);
// The direction and speed of that shape ((0, 1, 0) and 0 without shapes).
math::Vec4<float> FastestShapeMotion(Entity const& entity);

}  // namespace game
