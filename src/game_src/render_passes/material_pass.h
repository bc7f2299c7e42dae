#pragma once
// The lit 3D scene of one frame. The render passes call RenderMaterialPass once per frame on the GL
// thread, after the occlusion depth pass and with the scene framebuffer bound and cleared; it draws
// its groups in a fixed order (player parts, rails, material batches, trees, balls, lift cables,
// birds and characters, the ground, then the late groups) from the frame's render data only.

#include <cstdint>

#include "gfx_src/render_context.h"

namespace gl {
class GLSyncer;
}

namespace game {

struct FrameInfo;
struct RenderThreadData;

// Built by the render passes for one call; the pass keeps nothing of it.
struct MaterialPassInput {
    FrameInfo& frame;                           // the frame being drawn (no longer written by the worker)
    RenderPassContext const& context;           // light, quality and render-loop resources
    std::uint32_t occlusion_depth_texture = 0;  // GL name of this frame's occlusion depth texture
    ShadingRecord shading;                      // flag 1 (full lit binding) and the frame time
    // The render side's data: the season, the scene's occlusion textures and ground meshes, the
    // ski-mark texture. The ground group draws nothing without it.
    RenderThreadData const* render_thread = nullptr;
    // The fence of the ski-mark uploads (RenderLoopData::skimarks_fence); the ground group waits on
    // it before it writes the texture and replaces it after its draws that read the texture.
    gl::GLSyncer* skimarks_fence = nullptr;
};

void RenderMaterialPass(MaterialPassInput const& input);

// The mountain's ground, kind by kind, with the ski marks blended in; runs when the frame's ground
// switch is 1 (render_passes/ground_group.cpp).
void DrawGroundGroup(MaterialPassInput const& input);

}  // namespace game
