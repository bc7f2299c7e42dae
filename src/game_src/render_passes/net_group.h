#pragma once
// The material pass's net group (step 17): the fabric nets of the frame, drawn from the scene's
// shared buffer "net_fabrics" with the "Net" program, one draw per merged range of one colour. The
// poles, rails and stones of nets are material batches and drawn by the batch groups. GL thread only.

namespace game {

struct MaterialPassInput;

void DrawNetGroup(MaterialPassInput const& input);

}  // namespace game
