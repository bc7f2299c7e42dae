#pragma once
// The general handler "background_sphere": the sky behind the mountain. A unit sphere seen from its
// centre, turned with the main camera but drawn through a narrower lens of its own (30 degrees), so
// the sky moves less than the mountain in front of it; coloured by the program "BackgroundSphere"
// from the frame's light and the cloud map "backdrop2_r". The render passes draw it right after
// the material pass, behind the mountain already in the depth buffer, while the frame's render
// switch background_on is 1.
//
// impl_load_gl and impl_render: main thread. It keeps no state the update touches, so it has no
// update and its render data is empty.

#include <memory>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/camera.h"
#include "math_src/vec.h"

namespace game {

struct bkg_dummy_t {};

// The sky's camera: a 30-degree vertical field of view at the aspect of `render_size` (square when
// either side is 0), the main camera's planes, the eye at the origin looking along the main
// camera's view direction with its up vector. Any thread.
math::Camera BackgroundSphereCamera(math::Camera const& main, math::Vec2<float> render_size);

class Handler_BackgroundSphere final : public GeneralHandler<bkg_dummy_t> {
public:
    Handler_BackgroundSphere();
    ~Handler_BackgroundSphere() override;

    // Finds the sphere in the shared meshes ("vnf"; loading it from its OBJ model when the object
    // pool lacks it) and loads the cloud map into the texture pool, replacing an earlier copy. A
    // sphere that cannot be had is logged; the sky then stays the clear colour.
    void impl_load_gl(IGeneralHandler_LoadParams& params) override;
    bool impl_wants_render(FrameInfo const&) const override { return true; }
    void impl_render(FrameInfo const& frame) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace game
