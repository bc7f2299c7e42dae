#pragma once
// The renderer of the House base type: buildings, barns, chapels, huts, windmills, bridges. One model
// per sub-type, whose named parts are painted with flat colours (house_colours.h): wall, border,
// base, wood and, on about half of the houses, the shutters ("lucka"); the glass is drawn in the glass
// pass; some windows carry a glowing light quad. Which colours a house gets and which windows are lit
// follow from a hash of its position, so a house looks the same at every load.
//
//   HouseRenderer r;  r.doLoadGL(params);                       // GL thread, once
//   house_anchors_t a = BuildHouseCollisionMesh(item);          // lights and chimney points
//
// Houses also stop riders: each house body carries a ring of vertical capsules along its model's wall
// parts (a model without walls, a bridge or a jump, is ridden over).
//
// doLoadGL and doEdited: GL thread; CreateRenderData: worker thread. The models and part ranges are
// read-only once loaded.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/house_colours.h"
#include "game_src/renderers/model_file.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_tree.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/capsule.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game {

struct GameItem;

struct HouseLight {
    math::Vec3<float> position;  // world, metres
    math::Vec3<float> normal;    // world, unit
    friend bool operator==(HouseLight const&, HouseLight const&) = default;
};

namespace ns_entitydata {
// The payload of a house body.
struct HouseEntityData : entity_data_base_t {
    std::vector<HouseLight> lights_;  // the lit windows
    std::uint64_t hash_ = 0;          // HousePositionHash
    bool object_colors_ = false;      // "colorization" is "ObjectColors": one material, no part colours
};
}  // namespace ns_entitydata

namespace ns_framedata {
struct HouseRenderData {};
}  // namespace ns_framedata

// The light and chimney anchors of a placed house.
struct house_anchors_t {
    std::vector<HouseLight> lights;
    std::vector<math::Vec3<float>> chimneys;
};

// Vertex ranges (first vertex, count) of a house model's painted parts; (0, 0) where it has none.
enum class EHousePart : std::uint8_t { Wall, Border, Roof, Window, Lucka, Base, Wood, Snow };
using house_part_ranges_t = std::array<vertex_range_key_t, 8>;

// Parts classified by their lower-cased names' first words (names shorter than four characters are
// skipped); of two parts of one kind the later wins, with a warning naming `subtype_name`.
house_part_ranges_t MakeHousePartRanges(gfx::SubObjVBO const& model, std::string_view subtype_name);

// T(position + offset) x Rz(rot_z) x Rx(rot_x) x S(mean scale).
math::Mat4 MakeHouseTransform(GameItem const& item);

// From the bit patterns of x and y of the item's position (no offset; -0 counts as 0).
std::uint64_t HousePositionHash(GameItem const& item);

// The anchors of the model placed by `m`: per triangle of every "id_light..." part its centroid and
// unit normal, per triangle of every "id_chimney..." part its centroid.
house_anchors_t HouseAnchors(gfx::SubObjVBO const& model, math::Mat4 const& m);

// The anchors of a placed house from the published house renderer's models; none when no house
// renderer is loaded or it has no model of the item's sub-type.
house_anchors_t BuildHouseCollisionMesh(GameItem const& item);

// The lit windows: the lights shuffled by the hash, then n <= 1 keep all, 2 lose one when
// D[h mod 65536] < 0.25, 3 lose one when it is < 0.75, 4 or 5 lose one, more lose n / 3.
std::vector<HouseLight> KeptHouseLights(std::vector<HouseLight> lights, std::uint64_t hash);

// The capsules that stop riders: vertical posts of radius up to 1 m all round the wall parts' box,
// flush with its sides, from the walls' foot to their top; none without wall parts.
std::vector<math::Capsule> HouseCollisionCapsules(gfx::SubObjVBO const& model, math::Mat4 const& m);

// Every chimney point of the scene's houses, in item order (for the scene info's chimney list).
std::vector<math::Vec3<float>> HouseChimneyPoints(std::span<GameItem const> items);

class HouseRenderer final : public GameItemRenderer<ns_framedata::HouseRenderData> {
public:
    HouseRenderer() : GameItemRenderer(EGameItemBaseType::House) {}
    ~HouseRenderer() override;
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;

    // For tests that hold the models themselves; the colour combinations are made here too.
    void SetModel(EGameItemSub sub, gfx::SubObjVBO const& model);
    gfx::SubObjVBO const* Model(EGameItemSub sub) const;
    // One body per item whose sub-type has a model: the model's box under MakeHouseTransform, the
    // payload (kept lights, hash, colouring mode) and the collision capsules. The ids made, in order.
    std::vector<std::uint32_t> AddBodies(std::span<GameItem const> items, EntityTree& tree) const;

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::HouseRenderData& data) override;

    std::map<EGameItemSub, gfx::SubObjVBO> house_models_;
    std::map<EGameItemSub, gfx::SubObjVBO> window_models_;
    std::map<EGameItemSub, gfx::SubObjVBO> body_models_;
    std::map<EGameItemSub, house_part_ranges_t> part_ranges_;
    std::vector<HouseColorCombination> color_combinations_;
};

}  // namespace game
