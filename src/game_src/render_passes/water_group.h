#pragma once
// Two see-through groups of the material pass. The glass (step 14): the frame's glass batches
// (windows of cabins, trains and houses), all in the season's "Glass_Glass" with a blurred sky
// reflection. The water (step 15): the lakes the water renderer hands over, one triangle strip each,
// with an animated ripple texture, a sky reflection and their flow. Both blend over what is drawn
// before them. GL thread only.

namespace game {

struct MaterialPassInput;

// Cull and depth test on, blending on; left so for the groups after it.
void DrawGlassGroup(MaterialPassInput const& input);
// Uploads a lake mesh on its first draw; blending on and culling off only while it draws.
void DrawWaterGroup(MaterialPassInput const& input);

}  // namespace game
