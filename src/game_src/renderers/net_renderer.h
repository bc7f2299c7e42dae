#pragma once
// The renderer of the Net base type: coloured fabric nets, wooden and metal fences, bridge railings
// and stone walls. When a scene is loaded it joins the net items of each sub-type into polylines and
// builds them into entities: poles, rails, planks and stones (each an instance of one of six shared
// models, with capsules the player bounces from or grinds on) and one body per fabric net, whose
// triangles all go into the scene's shared buffer "net_fabrics". Every frame it hands the visible
// poles, rails and stones to the material batches and the visible fabric nets, as vertex ranges of
// that buffer, to its render data, which the material pass's net group draws.
//
//   NetRenderer renderer;
//   renderer.doLoadGL(load_params);             // main thread, once: the six models
//   renderer.doEdited(edit_params);             // main thread, per scene: entities and "net_fabrics"
//   renderer.doFlushGL(flush_params);           // main thread: uploads "net_fabrics"
//   renderer.doCreateRenderData(frame_params);  // worker, every frame

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/scene/entity_tree.h"
#include "math_src/bounds.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gl {
class GLVBOHolder;
}
namespace gfx {
struct SubObjVBO;
}

namespace game {

// The material of a pole, post, rail or plank, chosen from the item texts.
enum class ENetPoleMaterial : std::uint8_t {
    Wood = 0,
    Plank = 1,
    Birch = 2,
    MetalPipe = 3,
    WhiteWood = 4,
    MetalFence = 5,
    RedWood = 6,
};

namespace ns_entitydata {

// The payload of every pole, post, rail, plank and wall-stone body.
struct alignas(64) NetPole : entity_data_base_t {
    math::Vec3<float> position;                // base of a pole, start of a bar
    math::Vec3<float> axis{0.0f, 0.0f, 1.0f};  // unit
    math::BoundingBox bounds;                  // the box the body was added with
    math::Mat4 model = math::mat4_identity();  // of the drawn mesh
    std::array<float, 9> normal{1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows, of the drawn mesh
    // Added to the drawn height of a railable bar: the bend under a grinding rider, -0.25..0.
    float draw_lift = 0.0f;
    ENetPoleMaterial material = ENetPoleMaterial::Wood;
};

// The payload of a fabric net's body: its colour, its poles and its vertex range in "net_fabrics".
struct NetData : entity_data_base_t {
    math::Vec3<float> colour;
    std::vector<NetPole> poles;  // in polyline order
    std::uint64_t first_vertex = 0;
    std::uint64_t vertex_count = 0;
};

}  // namespace ns_entitydata

namespace ns_framedata {

struct NetFabricDraw {
    math::Vec3<float> colour;
    std::uint64_t first_vertex = 0;
    std::uint64_t vertex_count = 0;
    friend bool operator==(NetFabricDraw const&, NetFabricDraw const&) = default;
};

struct NetRenderData {
    // Sorted by colour, then first vertex; adjacent ranges of one colour merged.
    std::vector<NetFabricDraw> fabric_draws;
    std::shared_ptr<gl::GLVBOHolder> fabric_mesh;  // "net_fabrics" of the loaded scene; may be empty
};

}  // namespace ns_framedata

// The name under which the fabric nets' shared buffer is kept in the scene data.
inline constexpr char const* kNetFabricsName = "net_fabrics";

// The six models every net body is drawn with, in this order (indices used by the drawing).
inline constexpr std::array<char const*, 6> kNetModelFiles = {
    "net_fabric_pole.obj", "net_stone.obj",      "net_wood_log.obj",
    "net_wood_plank.obj",  "net_metalpipe.obj",  "net_metalfence.obj",
};
// The loader's normal up-blend of each model.
inline constexpr std::array<float, 6> kNetModelUpBlend = {0.95f, 0.95f, 0.95f, 0.95f, 0.0f, 0.855f};

// The model drawn for a bar of this material: 3 for planks, 4 metal pipe, 5 metal fence, else 2.
std::size_t NetModelForMaterial(ENetPoleMaterial material);

// Merges the draw ranges as the net group wants them: sorted by colour then first vertex, a range
// that continues the previous one of the same colour joined to it, empty ranges dropped.
void MergeFabricDraws(std::vector<ns_framedata::NetFabricDraw>& draws);

// The fence material and thickness multipliers the item texts of one polyline choose, the last
// text naming a material or giving numbers winning.
struct net_text_choice_t {
    ENetPoleMaterial material = ENetPoleMaterial::Wood;
    float first = 1.0f;
    float second = 1.0f;
};
void ApplyNetItemText(std::string const& text, net_text_choice_t& choice);

// What building one scene's nets gives besides the bodies: the three vertex lists of all fabric nets.
struct net_build_result_t {
    std::vector<math::Vec3<float>> upright;
    std::vector<math::Vec3<float>> outward;
    std::vector<math::Vec3<float>> inward;
};

// Builds every net entity of the items into the tree: fabric nets, fences, railings and walls.
// `fabric_pole_top` is the top z of the fabric pole model (its height). Pure apart from the tree.
net_build_result_t BuildNetEntities(SceneProxy const& proxy, std::vector<GameItem> const& items,
                                    EntityTree& tree, float fabric_pole_top);

class NetRenderer final : public GameItemRenderer<ns_framedata::NetRenderData> {
public:
    NetRenderer() : GameItemRenderer(EGameItemBaseType::Net) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;
    void doFlushGL(GameItemRendererParams_FlushGL& params) override;

    // The model of index i in the shared "vnf" buffer; null before loading (or in tests).
    gfx::SubObjVBO const* model(std::size_t i) const { return models_[i]; }
    void SetModel(std::size_t i, gfx::SubObjVBO const* mesh) { models_[i] = mesh; }

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::NetRenderData& data) override;

    std::array<gfx::SubObjVBO const*, 6> models_{};  // entries of "vnf", which outlives frames
};

}  // namespace game
