#pragma once
// The two ends of one frame's render data. The worker's render-data job fills a FrameInfo from the
// session; the main thread's render passes draw a finished one. So far the frame is the sky and one
// marker per finger, which keeps headless runs and input scripts checkable by their pictures, plus
// every general handler's render data.

#include <cstdint>

#include "kestel_src/basic_types.h"

namespace kestel {
struct input_state;
}

namespace game {

struct UpdateContext;
struct FrameInfo;
struct RenderThreadData;

// Worker thread: fills `frame` for game time `time` (seconds) and `step`, from the session side of
// the globals and the frame's input. Takes the ski marks' changed cells, clearing their dirty list.
void CreateFrameRenderData(UpdateContext& context, FrameInfo& frame, float time, float step,
                           kestel::input_state const& input);

// Main thread: draws `frame` (built for `scene_generation`) to the window's framebuffer of
// `framebuffer` pixels, with the render side's own data; first writes the frame's ski-mark cells
// into the ski-mark texture.
void RenderFrame(std::uint32_t scene_generation, RenderThreadData const& render_state, FrameInfo const& frame,
                 kestel::int2 framebuffer);

}  // namespace game
