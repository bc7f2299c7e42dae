#pragma once
// The render loop's own GL resources, shared by every pass: the game's textures by name, its shared
// mesh buffers, the lit materials, the fallback occlusion texture and the quad every sprite is drawn
// from. Only what the sprite batch and the lit-material binding read so far; the render loop adds
// its frame buffers and fences.
//
// Lives on the GL thread for the whole session: the loading sequence fills it, the passes read it
// by const& (gfx_src/render_context.h borrows it for one pass). Unlike the frame's render data it
// owns GL objects, so it is never handed to the worker.

#include "gfx_src/mesh_map.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_texture_holder.h"
#include "gl_src/gl_vbo_holder.h"
#include "gl_src/material_set.h"

namespace game {

struct RenderLoopData {
    gfx::TexturePool textures;
    // The shared mesh buffers by name; renderers keep their models under "vnf".
    gfx::MeshMap meshes;
    gl::MaterialSet materials;
    // Bound as the occlusion depth texture when a pass has none with texels: a depth texture whose
    // depth is the far plane, so nothing is shadowed.
    gl::GLTextureHolder fallback_texture;
    // The unit square as a triangle fan of four corners, one stream of two floats ("aVertex").
    gl::GLVBOHolder sprite_quad;
};

}  // namespace game
