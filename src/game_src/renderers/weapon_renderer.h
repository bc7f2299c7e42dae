#pragma once
// The renderer of the Weapon base type: what the weapons handler keeps in the entity index. A flying
// snowball is a rolling mesh in its thrower's colour with a smoke trail and a snow puff; a slap, a hit
// on a rider and a hit on an obstacle each throw a short burst of light streaks; a ramp obstacle is
// drawn as stretched meshes along its beams and posts; an armed weapon button glows along the local
// rider's arm and leg on its side, and while both are held the ramp being charged shows as a
// see-through preview. It builds no entities of its own.
//
//   WeaponRenderer renderer;
//   renderer.doLoadGL(load_params);                  // GL thread: the two meshes
//   renderer.doCreateRenderData(frame_params);       // worker, every frame
//
// Worker thread for the render data; it only reads the entities and the session.

#include <cstdint>
#include <vector>

#include "game_src/renderers/game_item_renderer.h"
#include "game_src/renderers/model_file.h"
#include "math_src/capsule.h"
#include "math_src/mat4.h"

namespace gfx {
struct SubObjVBO;
}

namespace game {

namespace ns_framedata {
// The weapons go to the frame's shared batches; the record itself carries nothing.
struct WeaponRenderData {};
}  // namespace ns_framedata

// RotationZ(yaw + pi/2) x RotationX(pitch + pi/2): the mesh's y axis turned to (yaw, pitch).
math::Mat4 WeaponYawPitchMatrix(float yaw, float pitch);
// The mesh stretched along its y axis from the capsule's A to B, its diameter across.
math::Mat4 WeaponCapsuleMatrix(math::Capsule const& capsule);
// A snowball's visibility: in over its first 0.05 s of flight, out over 0.1 s after it ends.
float WeaponBulletFade(float now, float created, std::optional<float> ended);

class WeaponRenderer final : public GameItemRenderer<ns_framedata::WeaponRenderData> {
public:
    WeaponRenderer();
    void doEdited(GameItemRendererParams_Edited&) override {}
    void doLoadGL(GameItemRendererParams_Load& params) override;
    // The model files doLoadGL reads into empty buffers, in its order: what is parsed ahead for it.
    static std::vector<model_file_t> ModelFiles();

protected:
    void CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                          ns_framedata::WeaponRenderData& data) override;

private:
    gfx::SubObjVBO const* bullet_mesh_ = nullptr;
    gfx::SubObjVBO const* obstacle_mesh_ = nullptr;
};

}  // namespace game
