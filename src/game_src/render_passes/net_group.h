#pragma once
// The material pass's net group (step 17): the fabric nets of the frame, drawn from the scene's
// shared buffer "net_fabrics" with the "Net" program, one draw per merged range of one colour. The
// poles, rails and stones of nets are material batches and drawn by the batch groups. GL thread only.

namespace gl {
class GLVBOHolder;
class ShaderUse;
}  // namespace gl

namespace game {

struct MaterialPassInput;

void DrawNetGroup(MaterialPassInput const& input);

// Binds the fabric buffer's six streams (the rest pose and the two swing poses, each with its
// normals) to the net programs' attributes; the occlusion pass draws the same buffer.
void EnableNetFabricAttributes(gl::ShaderUse& use, gl::GLVBOHolder const& mesh);

}  // namespace game
