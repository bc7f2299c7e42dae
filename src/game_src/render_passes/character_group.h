#pragma once
// The material pass's groups that draw the riders and the frame's material batches (the direction
// arrow among them): step 3 the early material batches, step 4 the local rider, step 5 the coloured batches, step 13 the late
// (blended) material batches and the translucent riders. GL thread only.

#include <cstdint>
#include <span>

namespace gl {
class ShaderUse;
}

namespace game {

struct CharacterPartInstance;
struct FrameInfo;
struct MaterialPassInput;
namespace ns_framedata {
struct CharacterRenderData;
}

// The character renderer's render data of the frame; null before the renderer has run on it.
ns_framedata::CharacterRenderData const* FindCharacterRenderData(FrameInfo const& frame);

// One single-instance draw per piece, "uMaterialColor" = its colour x `colour_scale`. The program is
// current and the "vnf" attributes are enabled.
void DrawCharacterModelParts(gl::ShaderUse& use, std::span<CharacterPartInstance const> instances,
                             float colour_scale);

// The opaque material batches of the group (1 early, 0 late), each with its own depth test, culling
// and snow cover; the late ones blended.
void DrawMaterialBatchesGroup(MaterialPassInput const& input, std::uint8_t first_group);
// The coloured batches: each vertex range drawn instanced, every instance in its own colour (loose
// skis, boards, poles and sledges).
void DrawColouredBatchesGroup(MaterialPassInput const& input);
// The rails of the railways in view: ranges of the shared rail mesh in one colour.
void DrawTrainRailsGroup(MaterialPassInput const& input);
// The local rider, opaque.
void DrawPlayerModelGroup(MaterialPassInput const& input);
// The translucent riders (other players, the ghost) at the render data's alpha, blended.
void DrawTranslucentCharacters(MaterialPassInput const& input);

}  // namespace game
