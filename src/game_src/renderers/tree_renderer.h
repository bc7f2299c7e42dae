#pragma once
// The renderer of the Tree base type. At load it puts one model per tree kind into the shared "vnf"
// buffer and splits each into its trunk parts (names containing "trunk") and its crown parts (names
// containing "lea"); dead birches borrow the dead trees' models. On a new scene it turns the scene's
// tree placements into bodies with a tree payload and a trunk capsule, and gives about a third of the
// taller trees a light-beam proxy body. Every frame it lists the visible trees per kind, swaying in
// the wind, shaking when touched and tilted while they fall, for the material pass's tree group, and
// the visible proxies as beams.
//
//   TreeRenderer renderer;
//   renderer.doLoadGL(load_params);              // main thread, once
//   renderer.doEdited(edit_params);              // main thread, each new scene
//   renderer.doCreateRenderData(frame_params);   // worker, every frame

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/renderers/render_batches.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/vec.h"

namespace gfx {
class ObjVBO;
}

namespace game {

namespace ns_sceneinfo_types {
struct TreeInfo;
}

// How a tree kind moves and is drawn.
struct tree_kind_t {
    float sway = 0.05f;    // sway amplitude per m/s of wind, radians
    float rustle = 0.05f;  // shake amplitude of a touched tree, radians
    std::uint8_t hide_trunk_from_axis = 1;
    std::uint8_t leaf_card = 0;
};
tree_kind_t TreeKindOf(EGameItemSub sub);
// The dead trees and dead birches: they never rustle.
bool IsDeadTree(EGameItemSub sub);
// Drawn with the leaf-card crown (culling off); birch kinds with the birch trunk program.
bool IsLeafCardTree(EGameItemSub sub);
bool IsBirchTree(EGameItemSub sub);

// Tree kinds by sub-type, sorted, at most kCapacity (one more throws std::length_error).
class TreeMeshTable {
public:
    static constexpr std::size_t kCapacity = 98;
    // Replaces the record of a sub-type already present.
    void insert(EGameItemSub sub, gfx::SubObjVBO mesh);
    gfx::SubObjVBO const* find(EGameItemSub sub) const;
    std::size_t size() const { return entries_.size(); }
    std::vector<std::pair<EGameItemSub, gfx::SubObjVBO>> const& entries() const { return entries_; }

private:
    std::vector<std::pair<EGameItemSub, gfx::SubObjVBO>> entries_;
};

struct tree_meshes_t {
    TreeMeshTable full;
    TreeMeshTable leaves;
    TreeMeshTable trunks;
};

// The model file of a tree kind ("tree_gran_tall0.obj"); none for kinds without one (dead birches,
// fall triggers, the beam proxy).
std::optional<std::string> TreeModelFile(EGameItemSub sub);
// Loads every tree kind's model into `vnf` (by `load`, which gives none for a file that is missing:
// that kind is left out; it is called from several threads at once) and fills the three tables.
using tree_model_loader_t = std::function<std::optional<gfx::ObjVBO>(std::string const& file)>;
void LoadTreeMeshes(gfx::MultiObjVBO& vnf, tree_model_loader_t const& load, tree_meshes_t& meshes);

// The new-scene pass: a body with a tree payload and a trunk capsule per placement whose kind has a
// model, and a light-beam proxy body for about a third of the trees taller than 0.4 m that are not
// challenge-only. `to_sun` is the unit vector towards the sun.
void BuildTreeBodies(std::vector<ns_sceneinfo_types::TreeInfo> const& placements, tree_meshes_t const& meshes,
                     math::Vec3<float> to_sun, EntityTree& tree);
// The items-changed pass: every tree stands upright again with its snow and its box back.
void ResetTrees(tree_meshes_t const& meshes, EntityTree& tree);

namespace ns_framedata {

// One tree kind's instances of the frame: crowns and trunks, each with an RGB colour and a snow
// level per instance.
struct TreeRenderEntry {
    EGameItemSub subtype = EGameItemSub::None;
    InstanceMatrices crowns;
    std::vector<math::Vec4<float>> crown_colours;
    InstanceMatrices trunks;
    std::vector<math::Vec4<float>> trunk_colours;
    gfx::SubObjVBO const* full = nullptr;  // null for a kind without a model
    gfx::SubObjVBO const* leaves = nullptr;
    gfx::SubObjVBO const* trunk = nullptr;
};

struct TreeRenderData {
    std::vector<TreeRenderEntry> entries;  // one per tree sub-type, sorted; made on first use
};

}  // namespace ns_framedata

// What a frame of trees depends on beyond the entities.
struct tree_frame_inputs_t {
    float time = 0.0f;
    math::Camera const* camera = nullptr;
    math::Camera const* occlusion_camera = nullptr;
    bool challenge_active = false;
    float colour_scale = 1.0f;
    math::Vec3<float> wind;
    float beam_alpha = 0.0f;
    math::Vec2<float> beam_widths{1.0f, 1.0f};
    math::Vec3<float> beam_colour{1.0f, 1.0f, 1.0f};
};

// The tree part of a frame: per visible tree its instances into `data`, its occlusion instance into
// `occlusion`; per visible proxy a beam into `beams`. `data` is made on first use.
void FillTreeRenderData(tree_frame_inputs_t const& in, std::vector<std::uint32_t> const& visible,
                        std::vector<std::uint32_t> const& occlusion_only, std::span<Entity const> entities,
                        tree_meshes_t const& meshes, ns_framedata::TreeRenderData& data,
                        occlusion_batches_t& occlusion, named_quad_batches_t& beams);

class TreeRenderer final : public GameItemRenderer<ns_framedata::TreeRenderData> {
public:
    TreeRenderer() : GameItemRenderer(EGameItemBaseType::Tree) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;
    void doUpdate(GameItemRendererParams_Edited& params) override;

    tree_meshes_t& meshes() { return meshes_; }
    tree_meshes_t const& meshes() const { return meshes_; }

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::TreeRenderData& data) override;

    tree_meshes_t meshes_;  // written at load, read-only afterwards
};

// The birch-trunk program of the quality level ("Tree_BirchTrunk:GFX_QUALITY 5"; 3 below 5).
std::string BirchTrunkProgram(std::uint8_t quality);

}  // namespace game
