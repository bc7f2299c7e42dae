#pragma once
// The occlusion depth pass: depth of the frame's shadow casters seen from the sun's occlusion
// camera, into this frame's occlusion texture, which the lit programs sample for their shadows.
// Main thread; the render passes bind and clear the target first.

namespace game {

struct FrameInfo;
struct RenderLoopData;

// Draws the frame's occlusion batches (each entry with instances; the shadow casters of the other
// kinds come with their renderers' render data). Depth writes only, polygon offset 3.5, culling
// off for entries of kind 1 and at quality 7.
void DrawOcclusionPass(FrameInfo const& frame, RenderLoopData const& loop);

}  // namespace game
