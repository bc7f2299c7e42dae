#pragma once
// The material pass's group of objects that carry their own normal texture: the moving renderer's
// three ball lists. Each ball is one record drawn as a single instance with its own material and
// normal texture, in three sub-groups: `other_balls` with SnowBalls_Instanced, the rolling ice balls
// with IceBalls_Instanced (and a reflection of the backdrop), the snow sliders and rollers with
// SimpleMaterial_NormalMap_Instanced. A sub-group whose list is empty binds nothing.
//
// The group is planned first (BallSubGroups, plain data, no GL) and then drawn (DrawBallsGroup, GL
// thread only).

#include <span>
#include <string_view>
#include <vector>

namespace game {

struct MaterialPassInput;
namespace ns_framedata {
struct BallDrawRecord;
struct MovingRenderData;
}  // namespace ns_framedata

// One binding of a ball program with the records it draws, in order.
struct ball_subgroup_t {
    std::string_view program;
    std::span<ns_framedata::BallDrawRecord const> records;
    bool reflection = false;  // binds the backdrop on "uTextureReflection" and the canvas size
};

// The sub-groups that draw, in drawing order; none without render data.
std::vector<ball_subgroup_t> BallSubGroups(ns_framedata::MovingRenderData const* data);

// Draws the frame's balls: mask "rgbad", depth test on, blend off, culling on (left so).
void DrawBallsGroup(MaterialPassInput const& input);

}  // namespace game
