#pragma once
// The renderer of the NPC base type: the people, animals and vehicles that move about the mountain
// on their own. At load time it takes one model per kind, a three-frame animated model ("3f") for
// the animals and a static one ("vnf", split into body, window and glow parts) for the others. Its
// edit pass makes one entity per placed character with an NPCData record, which the character step
// then moves every frame. Every frame it turns the visible characters into instances: static figures
// into the frame's material and occlusion batches, animals into per-kind instance lists that the
// material pass's birds-and-characters group and the occlusion pass draw blended between their key
// frames.
//
//   npc_models_t models;                                  // doLoadGL, or a test's own meshes
//   renderer.SetModels(std::move(models));
//   auto const* data = NPCRenderer::RenderDataIn(frame, EGameItemBaseType::NPC);   // render passes

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_src/npc/npc_data.h"
#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/renderers/standing_renderer.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

namespace ns_framedata {

// The instances of one animated kind, parallel lists, one element per instance.
struct NPCInstanceLists {
    InstanceMatrices model_records_;                   // drawn figures: model and normal matrices
    std::vector<float> frame_values_;                  // 0..2, the key-frame position
    std::vector<math::Mat4> view_model_matrices_;      // shadow casters: (occlusion camera x model), transposed
    std::vector<math::Vec3<float>> instance_colors_;   // linear RGB, before the light's colour scale
    void clear() {
        model_records_.clear();
        frame_values_.clear();
        view_model_matrices_.clear();
        instance_colors_.clear();
    }
    std::size_t size() const { return frame_values_.size(); }
};

struct NPCRenderData {
    sorted_batches_t<EGameItemSub, NPCInstanceLists> main_instances_;       // drawn by the material pass
    sorted_batches_t<EGameItemSub, NPCInstanceLists> occlusion_instances_;  // drawn by the occlusion pass
    // Each animated kind drawn so far and its model in "3f", sorted by kind; entries are only added.
    std::vector<std::pair<EGameItemSub, gfx::SubObjVBO const*>> animated_meshes_;

    // The model of an animated kind; null when the kind was never drawn.
    gfx::SubObjVBO const* AnimatedMesh(EGameItemSub sub) const;
};

}  // namespace ns_framedata

struct npc_models_t {
    standing_models_t statics;                           // body, window and glow parts per kind
    std::map<EGameItemSub, gfx::SubObjVBO> animated;     // in the "3f" buffer
};

// The model file of a static kind: its lower-case name with ".obj"; the snow groomers and cars take
// the standing props' models ("npc_" becomes "standing_").
std::string NPCStaticModelFile(EGameItemSub sub);

// Loads the models of every NPC kind whose file the assets hold into the mesh map ("3f" for the
// animals, "vnf" for the others) and records them. A kind whose file is missing is logged and left
// out: its characters still get their entities but are not drawn. The models `ahead` parsed are taken
// from it.
npc_models_t LoadNPCModels(gfx::MeshMap& meshes, ModelPrefetch* ahead = nullptr);

// A character's placement: its position and heading (a turn of heading - pi/2 about z, the models
// looking along +y), rocked by `sway` radians about the model's x axis, scaled by 1.33.
math::Mat4 NPCModelMatrix(ns_entitydata::NPCData const& data, float sway);

// The shape a character of this figure collides with: the corners of the model's box and its
// capsule, at the size the figure is drawn.
npc_body_model_t NPCFigureBodyModel(gfx::SubObjVBO const& mesh);

class NPCRenderer final : public GameItemRenderer<ns_framedata::NPCRenderData> {
public:
    NPCRenderer() : GameItemRenderer(EGameItemBaseType::NPC) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    // One entity per placed character (MakeNPCEntities); a kind with a model gets its model's shape
    // (NPCFigureBodyModel) and box.
    void doEdited(GameItemRendererParams_Edited& params) override;

    // For tests that hold the meshes themselves.
    void SetModels(npc_models_t models) { models_ = std::move(models); }
    npc_models_t const& models() const { return models_; }

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::NPCRenderData& data) override;

    npc_models_t models_;
};

}  // namespace game
