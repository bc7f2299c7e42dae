#pragma once
// The render passes of one frame, main thread, GL context current. They turn a finished FrameInfo
// into pixels, reading the frame (const: nothing is written back into it), the render side's data
// and the render loop's GL resources, never the live session:
//   0. the frame's changed ski-mark cells into their texture (ski-mark record: one upload more);
//   1. staging: the frame's ski-mark bytes into the next pixel-unpack buffer of the ring (ski-mark
//      record: that buffer);
//   2. base state;
//   3. (the scene's whole ski-mark grid is uploaded by the frame driver while the worker is idle);
//   4. targets, created or resized by name;
//   5. with the frame's cover below 1: the occlusion depth pass (occlusion_pass.h), the scene pass
//      into "ocamera_color" and "ocamera_depth" (the material pass, then the "background_sphere"
//      handler);
//   6. the handlers "depth_blur", "metrics_texts", "gamemenu", "playbuttons", "arw",
//      "ingame_instructions" and "snowfall", each when it wants to render; the depth blur replaces
//      the scene colour (RenderLoopData::scene_colour) by its blurred, fogged picture, which the menu
//      draws over;
//   7. 2D layer 0, into the scene colour;
//   8. the "post_process" handler, from the scene colour; without one, the scene target is copied to
//      the window as it is;
//   9. 2D layers 1 to 4 (and the finger markers the play buttons do not draw yet);
//  10. the frame's after-layers callback;
//  11. the debug overlay;
//  12. the GL task list.
// With --frame-stats every pass is timed (frame_stats.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "kestel_src/basic_types.h"
#include "math_src/vec.h"

namespace gfx {
class TexturePool;
}

namespace gfx {
struct RenderLoopData;
struct LightEnv;
}  // namespace gfx

namespace game {

struct FrameInfo;
struct RenderThreadData;
class IGeneralHandler;

// What the render side did with the ski marks of the frames it took, kept by the main thread (the
// frame driver owns one) rather than written back into the worker's frames.
struct skimarks_render_record_t {
    // The pixel-unpack buffer of the ring the last drawn frame's ski-mark bytes were staged in; 0
    // before the first.
    std::uint32_t staging_buffer = 0;
    // How many frames have handed their changed cells to the texture, drawn or dropped.
    std::uint64_t region_uploads = 0;
};

// What the passes draw with besides the frame. Borrowed for one call.
struct render_frame_resources_t {
    gfx::RenderLoopData& loop;                // targets, framebuffers, shared quads, fallbacks
    RenderThreadData const& render_state;  // season, scene textures, ski-mark texture
    gfx::TexturePool const& textures;    // the game's textures by name
    std::vector<std::unique_ptr<IGeneralHandler>> const& handlers;
    kestel::int2 framebuffer;  // the window's pixels
    skimarks_render_record_t& skimarks;  // written by the passes
};

// Draws `frame` when it was built for `scene_generation`; a frame of another generation draws
// nothing (and records nothing). Throws gl::GLException on a GL error.
void RenderFrame(std::uint32_t scene_generation, render_frame_resources_t const& resources,
                 FrameInfo const& frame);

// The changed ski-mark cells of a frame that is not drawn reach the texture all the same, so that
// no stamp is lost; the record counts the upload. Main thread.
void UploadUndrawnSkiMarks(FrameInfo const& frame, RenderThreadData const& render_state,
                           skimarks_render_record_t& record);

// The scene target's clear colour: 0.5 x the light's sky colour x its weight x the light's scale;
// a light without sky weight (no light environment yet) clears to `fallback_sky`. Alpha 0. Pure.
math::Vec4<float> SceneClearColour(gfx::LightEnv const& light, math::Vec3<float> fallback_sky);

}  // namespace game
