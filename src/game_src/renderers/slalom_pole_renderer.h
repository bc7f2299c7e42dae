#pragma once
// The renderer of the SlalomPole base type: the furniture of the challenges. It reads no items; from
// the scene info's challenge list it makes one body per gate pole (sub-type GateCornerProxy0, with a
// SlalomPole payload) and one per piece of the ground beams along a course's borders (sub-type
// GroundBeamProxy0). Every frame it draws the poles of the challenges that show, the light beam
// above each pole (flashing white when its gate is passed, black when it is missed), the ground
// beams of the running challenge and the ring of light around the finish of a top-to-bottom run.
//
//   slalom_pole_models_t models;
//   LoadSlalomPoleModels(vnf, models);                        // GL thread, once
//   auto bodies = MakeSlalomPoleEntities(info.challenges_, proxy, models);
//
// Pole bodies carry no collision shape of their own: the world update gives a live pole its thin
// hit capsule and takes it away again (slalom_pole_update.cpp).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "game_src/scene/entity_tree.h"
#include "math_src/capsule.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace gfx {
class MultiObjVBO;
struct SubObjVBO;
}  // namespace gfx

namespace game {

struct ChallengeInfo;
struct SceneProxy;

namespace ns_entitydata {

// The payload of a gate pole body.
struct alignas(64) SlalomPole : entity_data_base_t {
    std::uint32_t challenge_ = 0;  // index in the scene info's challenge list
    std::uint32_t gate_ = 0;       // index of the gate in the challenge's gate list
    math::Vec3<float> pole_color_;
    math::Vec3<float> base_point_;  // where the pole stands
    std::uint32_t subtype_ = 0;     // the challenge's sub-type
    math::Capsule capsule_;         // the pole model's capsule under the pole transform
    math::Mat4 beam_transform_ = math::mat4_identity();
    collision_shape_t hit_capsule_;  // the shape a live pole is hit through
    std::optional<float> hit_time_;  // session seconds of the last hit
    std::uint32_t hitter_ = 0xFFFFFFFFu;
};

// The payload of a ground beam piece.
struct ground_beam_t : entity_data_base_t {
    std::uint32_t challenge_ = 0;
    math::Vec3<float> from_;
    math::Vec3<float> to_;
};

}  // namespace ns_entitydata

namespace ns_framedata {
// Everything the renderer draws goes into the frame's shared lists.
struct DummySlalomPoleRenderData {};
}  // namespace ns_framedata

// The pole models, one per family of challenge kinds (kSlalomPoleModelNames), and the beam.
struct slalom_pole_models_t {
    std::array<gfx::SubObjVBO const*, 10> poles{};
    gfx::SubObjVBO const* beam = nullptr;
};

// The model slot of a challenge sub-type; none for a sub-type without a pole model.
std::optional<std::size_t> SlalomPoleModelSlot(std::int32_t subtype);
// The challenges with a single gate: the distance, drop and time-trick records, the invincible,
// top-to-bottom, time-trick trial and various kinds.
bool IsSlalomPoleSub(std::int32_t subtype);
bool IsInvincibleSlalomPoleSub(std::int32_t subtype);
bool IsTopToBottomSlalomPoleSub(std::int32_t subtype);

// Takes each model from the multi-buffer, loading its file when the buffer lacks it. GL thread.
void LoadSlalomPoleModels(gfx::MultiObjVBO& vnf, slalom_pole_models_t& models,
                          ModelPrefetch* ahead = nullptr);

// Ground beam pieces along a border line of this 3D length: ceil(length / 5) - 1, none below 2.
std::size_t GroundBeamPieceCount(float length);

// The bodies of every challenge: two poles per gate (the first gate only for single-gate kinds),
// then the ground beam pieces along the borders. Throws util::exception for a challenge whose
// sub-type has no pole model, or when a model is missing.
std::vector<pending_entity_t> MakeSlalomPoleEntities(std::span<ChallengeInfo const> challenges,
                                                     SceneProxy const& terrain, slalom_pole_models_t const& models);

// The beam above a pole: its colour and its scale.
struct gate_beam_look_t {
    math::Vec3<float> colour;
    float scale = 1.0f;
};
// The newest gate event as a pole's beam sees it.
struct gate_flash_t {
    float elapsed = 0.0f;  // seconds since the event
    bool missed = false;
};
// `size` is the pole's scale J; a trial's beams stand at 0.75 of it. A flash of the pole's gate
// turns the colour towards white (black when missed) over 0.3 s and shrinks the beam from 0.2 s on
// to a tenth at 0.4 s.
gate_beam_look_t GateBeamLook(math::Vec3<float> pole_colour, float size, bool trial,
                              std::optional<gate_flash_t> flash);

// The finish ring's blend from the active towards the finished colour, d seconds after the finish.
float FinishRingBlend(float d);

class SlalomPoleRenderer final : public GameItemRenderer<ns_framedata::DummySlalomPoleRenderData> {
public:
    SlalomPoleRenderer() : GameItemRenderer(EGameItemBaseType::SlalomPole) {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();
    void doEdited(GameItemRendererParams_Edited& params) override;
    // Clears the hit state of every pole.
    void doUpdate(GameItemRendererParams_Edited& params) override;

    // For loaders and tests that hold the meshes themselves.
    void SetModels(slalom_pole_models_t const& models) { models_ = models; }

private:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::DummySlalomPoleRenderData& data) override;

    slalom_pole_models_t models_;
};

}  // namespace game
