#pragma once
// Data of the render side only, its GL objects included (main thread). The update never writes it:
// it queues requests through the session mutator, and the frame driver runs them on the main thread
// while the worker is idle, so the render side sees a change from the next frame on.

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "game_src/environment/season_env.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"

namespace game {

struct RenderThreadData {
    SeasonEnv season_env_;  // the environment the render passes apply
    // The scene's GL textures (the occlusion images first), filled by the "Flush SceneData" step.
    std::array<gl::GLTextureHolder, 6> scene_textures_;
    // The ski marks of the scene: one 8-bit channel, 3 mipmap levels. Uploaded whole by the frame
    // driver while the worker is idle, changed cells from each frame's render data.
    gl::GLTextureHolder skimarks_texture_;
    std::int32_t skimarks_grid_id_ = 0;  // the SkimarksHandler::grid_id_ of its last full upload
    // The scene's ground meshes by ground kind, uploaded; replaced whole by the "Flush SceneData"
    // step of every scene (ShareGroundMeshes), so the ground group never draws another scene's.
    std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>> ground_meshes_;
    // Their coarser versions by ground kind (BlockHandler::lod_vbo_), shared in the same step.
    std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>> ground_lod_meshes_;
    // The index buffers of both by ground kind, for the kinds whose buffers were indexed: a block's
    // range is then a range of indices.
    std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>> ground_indices_;
    std::map<std::uint8_t, std::shared_ptr<gl::GLVBOHolder const>> ground_lod_indices_;
};

}  // namespace game
