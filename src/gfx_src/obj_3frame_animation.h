#pragma once
// Three-frame animated models (birds, animals, NPCs): one OBJ file whose groups "frame0", "frame1" and
// "frame2" (any name starting so; names containing "ignore" are skipped) hold three key frames of the
// same triangle soup. The GPU blends the frames with the weights in "uFrameInterpolations".
//
//   gfx::ObjVBO bird = gfx::ObjVBO::LoadObj3FrameAnimation("moving_bird.obj");
//
// Vertex buffer: per vertex, frame-0 position and normal, frame-1 position and normal, frame-2 position
// and normal ("aVertex0", "aNormal0", ..., 60 bytes). Strip buffer: per strip vertex the three frames'
// positions ("aVertex0", "aVertex1", "aVertex2", 36 bytes). One part, "animation_frame", covers the
// whole vertex buffer. Pure functions of the file; no GL call, any thread.
//
// Frame 0 sets the vertex count: a file whose frame 1 or 2 has fewer positions is rejected (its
// vertices would be read past the end); extra positions of later frames are unused. Soup corner i is
// the same corner in every frame, in the vertex buffer and in the strip: the strip is built once from
// frame 0's welded topology, and every frame's strip positions are taken at the same soup corners.
// (Stripping each frame on its own paired strip vertex k of one frame with another corner of the
// next as soon as welding or stripping ordered the frames differently.) A frame that moves apart
// corners frame 0 welds into one strip vertex cannot follow that strip: frame 0's strip positions are
// then used for all three with the warning "Strip loading error for three frame animation".

#include <cstddef>
#include <string_view>
#include <vector>

#include "gfx_src/obj_vbo.h"
#include "math_src/vec.h"

namespace gfx {

// Per soup vertex (three per triangle): the normalised sum of the flat normals of every vertex of the
// frame within 0.01 of it, blended 95 % towards its own flat normal. Degenerate triangles give their
// vertices a zero flat normal, so they add nothing to their neighbours.
std::vector<math::Vec3<double>> ComputeFrameNormals(std::vector<math::Vec3<double>> const& positions);

// The soup welded exactly and turned into one triangle strip, as soup corners: strip vertex k lies
// at `corners[k]`, the first soup corner welded into that vertex; `welded_to[i]` is that first corner
// for every soup corner i of a whole triangle. Empty for a soup without a proper triangle.
struct strip_corners_t {
    std::vector<std::size_t> corners;
    std::vector<std::size_t> welded_to;
};
strip_corners_t StripCorners(std::vector<math::Vec3<double>> const& positions);

// The loader on a text already read; `name` names the file in log lines and errors.
ObjVBO LoadObj3FrameAnimationFromText(std::string_view name, std::string_view text);

}  // namespace gfx
