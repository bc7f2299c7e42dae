#pragma once
// The occlusion depth pass: depth of the frame's shadow casters seen from the sun's occlusion
// camera, into this frame's occlusion texture, which the lit programs sample for their shadows.
// Main thread; the render passes bind and clear the target first. Only the programs of graphics
// quality 5 and 7 take shadow taps: at any other quality nothing reads the texture, and the pass,
// most of whose cost is the casters' geometry on the main thread, is not drawn.

#include <cstdint>

namespace gfx {
struct RenderLoopData;
}  // namespace gfx

namespace game {

struct FrameInfo;

// What the pass has to do for a frame.
enum class EOcclusionWork : std::uint8_t {
    None,          // the switch is off, no program of the frame's quality reads the texture, or nothing
                   // casts and the target holds only the cleared depth
    Clear,         // nothing casts, but the target still holds an older frame's casters
    ClearAndDraw,  // the casters are drawn into the cleared target
};

// Whether the lit programs of this quality of programs (the frame's first graphics quality byte)
// sample the occlusion texture: 5 and 7 do; 3, and any other value, which picks the quality-3
// programs, do not. Pure.
bool ProgramsReadSunDepth(std::uint8_t program_quality);

// Whether anything of the frame casts a shadow: an occlusion batch with instances, a lift cable, a
// net, a rail, an animated character or the local rider. Pure.
bool FrameHasShadowCasters(FrameInfo const& frame);

// The work for the frame, with `target_cleared` when this frame's target is known to hold nothing
// but the cleared depth. A frame without casters costs nothing once its target is clear, nor does a
// frame whose programs take no shadow taps; a target left untouched keeps what it held, so its
// cleared state stays known. Pure.
EOcclusionWork OcclusionPassWork(FrameInfo const& frame, bool target_cleared);

// Draws the frame's casters in this order: the occlusion batches (each entry with instances), the
// lift cables (as lines), the nets, the animated characters (blended between their key frames), the
// rails, then the local rider's pieces. Depth writes only, polygon offset 3.5; culling off for batch
// entries of kind 1, at quality 7, and for the cables, nets and rails.
void DrawOcclusionPass(FrameInfo const& frame, gfx::RenderLoopData const& loop);

}  // namespace game
