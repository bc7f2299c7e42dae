#pragma once
// One frame's render data: built by the worker's render-data job, read by the main thread's render
// passes by const&. Plain values only: no pointers into the live session, no GL names. Frames are
// pooled by the frame driver and refilled with Clear(), so their buffers keep their capacity.
//
// So far it carries the sky and one marker per finger, which is what the render passes draw until
// the scene's renderers fill it, one render-data slot per general handler, and the ski-mark cells
// the frame's stamps changed.

#include <cstdint>
#include <vector>

#include <boost/any.hpp>

#include "game_src/skimarks/skimarks_patch.h"
#include "math_src/vec.h"

namespace game {

struct frame_marker_t {
    math::Vec2<float> pos;  // fraction of the drawable, x right, y down
    math::Vec3<float> colour;
};

struct alignas(64) FrameInfo {
    std::uint32_t scene_generation_ = 0;  // the scene this frame was built for
    float time_ = 0.0f;                   // game seconds of the frame
    float step_ = 0.0f;
    math::Vec3<float> sky_colour_;
    std::vector<frame_marker_t> markers_;
    // One slot per general handler, in list order, made once by the handler's
    // impl_construct_renderdata and refilled every frame.
    std::vector<boost::any> handler_data_;
    // The ski-mark cells the stamps changed since the last frame, for the texture.
    ns_skimarkshandler::skimarks_patch_t skimarks_patch_;

    // Empties the per-frame lists, keeping their capacity and the handlers' slots.
    void Clear() {
        markers_.clear();
        skimarks_patch_.clear();
    }
};

// The writer the render-data job hands to every producer of render data.
struct FrameInfoMutator {
    FrameInfo& frame;
};

}  // namespace game
