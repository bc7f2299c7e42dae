#pragma once
// The renderer of the Character base type: every rider seen in the world. It owns no items. At load
// it puts the direction arrow and every catalogue outfit into the shared "vnf" buffer and builds each
// outfit's piece table; every frame it poses the local rider and turns the pose into drawable part
// instances (drawn by the material pass), adds the riders of the other participants of a room or,
// outside a room, the ghost of the running challenge as translucent instances, draws the run chosen
// in the map panel at the replay viewer's time in place of the rider, and places the
// direction arrow shown while the rider stands or moves slowly (a late material batch).
//
//   CharacterRenderer renderer;
//   renderer.doLoadGL(load_params);              // main thread, once
//   renderer.doCreateRenderData(frame_params);   // worker, every frame

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "game_src/renderers/character_mesh.h"
#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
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
    // 1 after the riders of a room were added, 0 after the ghost. It and the alpha keep their last
    // values through frames that draw neither.
    std::uint8_t translucent_flag = 0;
    float translucent_alpha = 0.0f;  // opacity of the translucent instances, in [0, 1]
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

// The tint of a participant's rider: RGB and, in w, how far its colours blend towards it. None
// (all 0) outside a room; in one, the participant's colour at 0.4, flashing nearly white when a hit
// (BulletHit) names it: full for 0.5 s, back to the colour 1.7 s after the hit.
math::Vec4<float> ParticipantTint(SessionInfo const& info, std::uint32_t participant_id);
// The ghost's opacity `distance` metres from the rider: 0.1 within 2 m, rising to 0.5 from 5 m, and
// never above `fade`.
float GhostAlpha(float distance, float fade);
// How much of the ghost is left `past_end` seconds after its recorded run's last key: 1 until the
// run ends, 0 one second later.
float GhostFade(float past_end);

class CharacterRenderer final : public GameItemRenderer<ns_framedata::CharacterRenderData> {
public:
    CharacterRenderer() : GameItemRenderer(EGameItemBaseType::Character) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    // The rider is the session's player, not a placed item: a new scene gets the one entity through
    // which the world sees the rider (the world update moves it with the player).
    void doEdited(GameItemRendererParams_Edited& params) override;

    // The arrow and every outfit into the shared buffer (CPU side; the loading step uploads it), and
    // the outfits' piece tables into the store. Throws what the mesh loading throws.
    void LoadModels(gfx::MultiObjVBO& vnf, ModelPrefetch* ahead = nullptr);
    CharacterModelStore const& store() const { return store_; }
    // Worker: the frame's rider instances into `data` and the arrow into `batches`.
    void FillRenderData(SessionInfo const& info, ns_framedata::CharacterRenderData& data,
                        material_batches_t& batches) const;

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::CharacterRenderData& data) override;

    // Written by doLoadGL before the first frame, read-only afterwards.
    CharacterModelStore store_;
    gfx::SubObjVBO const* arrow_ = nullptr;  // an entry of the "vnf" buffer, which outlives frames
};

}  // namespace game
