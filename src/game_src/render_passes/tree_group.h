#pragma once
// The material pass's tree group: every visible tree's crown and trunk, per tree kind, with the
// TreeLeaves program, and birch trunks (also the loose birch meshes of the frame's mesh-id batches)
// with the Tree_BirchTrunk program. Colours and snow come per instance from the tree render data.
//
// The group is planned first (TreeGroupDraws, plain data, no GL) and then drawn (DrawTreeGroup, GL
// thread only).

#include <cstdint>
#include <string_view>
#include <vector>

#include "game_src/renderers/render_batches.h"
#include "math_src/vec.h"

namespace gfx {
struct SubObjVBO;
}

namespace game {

struct MaterialPassInput;
namespace ns_framedata {
struct TreeRenderData;
}

enum class ETreeProgram : std::uint8_t { Leaves, BirchTrunk };
enum class ETreeSnow : std::uint8_t { Leaves, Trunk, None };

// One instanced draw of the group, in drawing order.
struct tree_draw_t {
    ETreeProgram program = ETreeProgram::Leaves;
    std::string_view material;  // the season's material of that name
    ETreeSnow snow = ETreeSnow::Leaves;
    bool cull = true;
    float birch_z_scale = 1.0f;  // the birch texture's repeat along the trunk
    gfx::SubObjVBO const* mesh = nullptr;
    InstanceMatrices const* instances = nullptr;
    // One RGB + snow level per instance; null: white without snow for every instance.
    std::vector<math::Vec4<float>> const* colours = nullptr;
};

// The draws of a frame. `quality` is the frame's first quality level: at 7 and above every crown is
// drawn two-sided, below only the leaf-card crowns. A mesh-id batch's id is the address of the
// birch mesh it draws.
std::vector<tree_draw_t> TreeGroupDraws(ns_framedata::TreeRenderData const* data, meshid_batches_t const& loose,
                                        std::uint8_t quality);

void DrawTreeGroup(MaterialPassInput const& input);

}  // namespace game
