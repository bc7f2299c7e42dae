#pragma once
// The renderer of the Character base type: every rider seen in the world. It owns no items. At load
// it puts the direction arrow and every catalogue outfit into the shared "vnf" buffer and builds each
// outfit's piece table; every frame it poses the local rider and turns the pose into drawable part
// instances (drawn by the material pass), and places the direction arrow shown while the rider
// stands or moves slowly (a late material batch).
//
//   CharacterRenderer renderer;
//   renderer.doLoadGL(load_params);              // main thread, once
//   renderer.doCreateRenderData(frame_params);   // worker, every frame

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game_src/renderers/character_mesh.h"
#include "game_src/renderers/igame_item_renderer.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gfx {
class MultiObjVBO;
struct SubObjVBO;
}

namespace game {

struct PlayerState;

namespace ns_framedata {

struct CharacterRenderData {
    std::vector<CharacterPartInstance> main_instances;         // the local rider
    std::vector<CharacterPartInstance> translucent_instances;  // other riders or the ghost
    std::uint8_t translucent_flag = 0;
    float translucent_alpha = 0.0f;  // opacity of the translucent instances
    std::vector<math::Vec3<float>> outline_points;   // pairs of segment ends
    std::vector<math::Vec4<float>> outline_colours;  // RGBA, one per point
};

}  // namespace ns_framedata

// The loaded outfits: piece tables by catalogue index, and the indices in load order (the allowed
// values of the model preference).
struct CharacterModelStore {
    std::map<std::uint8_t, CharacterPieceTable> piece_tables;
    std::vector<std::uint8_t> indices;
};

// The arrow's opacity at `speed` m/s: 1 up to 10 km/h, falling to 0 at 20 km/h.
float DirectionArrowAlpha(float speed);
// The arrow's direction: `forward` with its angle from +z held within [20, 160] degrees, so it
// never points steeply down or up.
math::Vec3<float> DirectionArrowForward(math::Vec3<float> forward);
// Green ahead, red while riding switch, both lightened.
math::Vec3<float> DirectionArrowColour(bool riding_switch);
// Whether the session lets the arrow show this frame (no telescope, lift ride, menu, replay
// selection, take-off or rail window, pending switch turn, ...). Speed is judged separately.
bool DirectionArrowAllowed(SessionInfo const& info, PlayerState const& player);

class CharacterRenderer final : public IGameItemRenderer {
public:
    CharacterRenderer() : IGameItemRenderer(EGameItemBaseType::Character) {}
    boost::any doConstructRenderData() const override;
    void doCreateRenderData(GameItemRendererParams_CreateRenderData& params) override;
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The rider is the session's player, not a placed item.
    void doEdited(GameItemRendererParams_Edited&) override {}

    // The arrow and every outfit into the shared buffer (CPU side; the loading step uploads it), and
    // the outfits' piece tables into the store. Throws what the mesh loading throws.
    void LoadModels(gfx::MultiObjVBO& vnf);
    CharacterModelStore const& store() const { return store_; }
    // Worker: the frame's rider instances into `data` and the arrow into `batches`.
    void FillRenderData(SessionInfo const& info, ns_framedata::CharacterRenderData& data,
                        material_batches_t& batches) const;

private:
    // Written by doLoadGL before the first frame, read-only afterwards.
    CharacterModelStore store_;
    gfx::SubObjVBO const* arrow_ = nullptr;  // an entry of the "vnf" buffer, which outlives frames
};

}  // namespace game
