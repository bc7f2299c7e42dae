#pragma once
// The worker's end of one frame's render data: the render-data job fills a FrameInfo from the
// session; the main thread's render passes (render_passes/render_passes.h) draw a finished one.
//
// The job, in order:
//   1. session view: its own SessionInfo for the frame;
//   2. resets: every list, batch, layer, text and callback the frame info kept from its last use;
//   3. copies: camera, scene generation, time, height query, player centre, sizes, switches;
//   4. fade channels and post-processing parameters (gamma from the light, film grain and colour
//      fringes from "postprocess.*");
//   5. the occlusion (sun) camera: a fixed construction ahead of the chase camera, or with the
//      "perspective" preference at 0 the "custom_occlusion.*" lines;
//   6. whether the post-process pass draws into the bound framebuffer (PostPassIntoBoundFramebuffer);
//   7. ski-mark regions (frame_skimarks.h);
//   8. visibility: entity indices by base type in the camera's and the sun's view, minus those
//      hidden by terrain, nearest first;
//   9. item renderers, in list order (render data constructed once per frame info);
//  10. simple renderers;
//  11. general handlers, in list order (render data constructed once per frame info, at most 46);
//  12. layers: texts without glyphs dropped, texts sorted by font;
//  13. layers: faint or empty sprites dropped, sprites sorted by texture and batched, text
//      backgrounds;
//  14. sound requests: the waves of the globals' wave list started (none while it is absent);
//  15. light batches culled, sorted and packed, their alpha times the light's source amplitude.
// An exception (a handler's, a renderer's, a full handler table) ends the job; the frame driver
// rethrows it on the main thread and the frame is not drawn.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "gfx_src/render_context.h"
#include "gfx_src/shader_catalogue.h"
#include "kestel_src/basic_types.h"
#include "math_src/camera.h"
#include "math_src/vec.h"

namespace kestel {
struct input_state;
}

namespace game {

struct UpdateContext;
struct RenderSwitches;
struct FrameInfo;
struct RenderTargetSizes;
class EventHistory;
struct sound_request_frame_t;

// Worker thread: fills `frame` for game time `time` (seconds) and `step`. The frame's target sizes
// are the driver's, set before the job. Takes the ski marks' changed rectangles from the session.
void CreateFrameRenderData(UpdateContext& context, FrameInfo& frame, float time, float step,
                           kestel::input_state const& input);

// The nine fade channels of the frame at `now` (see the table in render_frame.cpp); the largest is
// the vignette amount.
std::array<float, 9> FrameFadeChannels(EventHistory const& history, float now);

// The post-processing gamma of a light: 1 / its gamma denominator; a denominator that is not a
// positive number counts as the default 2.2.
float FrameGamma(gfx::LightEnv const& light);

// The generic post-process settings every frame under `switches` draws with (step 4): gamma unless
// switched off, anti-aliasing as switched, film grain on, no dither, fog or tone mapping. Only the
// chromatic aberration (with the menu) and the vignette (with the fade channels) vary, so the
// loading sequence precompiles this base with each of them off and on. Pure.
gfx::post_process_variant_t GenericPostProcessBase(RenderSwitches const& switches);

// A configuration line (x0, x1, y0, y1) at x: y0 + (y1 - y0) (x - x0) / (x1 - x0), not clamped; y0
// when x0 == x1.
float EvalConfigLine(math::Vec4<float> const& line, float x);

// The occlusion camera's lines over the distance from the camera's eye to its target (metres).
struct occlusion_lines_t {
    math::Vec4<float> size_x;        // width of the orthographic box, metres
    math::Vec4<float> size_y;        // height
    math::Vec4<float> focus_to_sun;  // from the focus towards the sun to the eye, metres
    math::Vec4<float> far_plane;     // metres from the eye (the near plane is at 1)
    math::Vec4<float> up_offset;     // the focus raised along the box's up, metres
};

// The occlusion camera of the chase view: orthographic along the sun `sun` (towards it) at a focus
// beyond the camera's target (0.8 of the eye's distance), sized by the lines at that distance,
// snapped to whole texels of an `occlusion`-sized target.
math::Camera MakeOcclusionCameraFromLines(math::Camera const& camera, math::Vec3<float> sun,
                                    math::Vec2<std::int32_t> occlusion, occlusion_lines_t const& lines);

// Starts the wave of each request, in order, through `play`; a request whose name is not in
// `wave_names` (sorted, `wave_ids` parallel) is skipped. Returns how many started.
std::size_t StartFrameSounds(std::span<sound_request_frame_t const> requests,
                             std::span<std::string const> wave_names, std::span<std::uint64_t const> wave_ids,
                             std::function<void(std::uint64_t wave, float volume, float pan)> const& play);

// The sizes of the targets for a screen, a drawable, the "gfx_resolution" preference and the
// occlusion target size.
RenderTargetSizes MakeRenderTargetSizes(kestel::int2 screen, kestel::int2 drawable, std::uint32_t gfx_resolution,
                                        kestel::int2 occlusion);

}  // namespace game
