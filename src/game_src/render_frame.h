#pragma once
// The worker's end of one frame's render data: the render-data job fills a FrameInfo from the
// session; the main thread's render passes (render_passes/render_passes.h) draw a finished one.
//
// The job, in order:
//   1. session view: its own SessionInfo for the frame;
//   2. resets: every list, batch, layer, text and callback the frame info kept from its last use;
//   3. copies: camera, scene generation, time, height query, player centre, sizes, switches;
//   4. fade channels and post-processing parameters;
//   5. the occlusion (sun) camera;
//   6. the type-26 flag;
//   7. ski-mark regions (frame_skimarks.h);
//   8. visibility: entity indices by base type in the camera's and the sun's view, minus those
//      hidden by terrain, nearest first;
//   9. item renderers, in list order (render data constructed once per frame info);
//  10. simple renderers;
//  11. general handlers, in list order (render data constructed once per frame info, at most 46);
//  12. layers: texts without glyphs dropped, texts sorted by font;
//  13. layers: faint or empty sprites dropped, sprites sorted by texture and batched, text
//      backgrounds;
//  14. (sound requests: none are produced yet);
//  15. light batches culled, sorted and packed.
// An exception (a handler's, a renderer's, a full handler table) ends the job; the frame driver
// rethrows it on the main thread and the frame is not drawn.

#include <array>
#include <cstdint>

#include "kestel_src/basic_types.h"

namespace kestel {
struct input_state;
}

namespace game {

struct UpdateContext;
struct FrameInfo;
struct RenderTargetSizes;
class EventHistory;

// Worker thread: fills `frame` for game time `time` (seconds) and `step`. The frame's target sizes
// are the driver's, set before the job. Takes the ski marks' changed rectangles from the session.
void CreateFrameRenderData(UpdateContext& context, FrameInfo& frame, float time, float step,
                           kestel::input_state const& input);

// The nine fade channels of the frame at `now` (see the table in render_frame.cpp); the largest is
// the vignette amount.
std::array<float, 9> FrameFadeChannels(EventHistory const& history, float now);

// The sizes of the targets for a screen, a drawable, the "gfx_resolution" preference and the
// occlusion target size.
RenderTargetSizes MakeRenderTargetSizes(kestel::int2 screen, kestel::int2 drawable, std::uint32_t gfx_resolution,
                                        kestel::int2 occlusion);

}  // namespace game
