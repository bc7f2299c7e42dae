#pragma once
// The loading steps of the GL programs, with the binary shader blob of the preference folder: the
// first start compiles every program from its GLSL source and writes the blob; later starts link
// the blob's stored program binaries instead. A blob written for other shader sources, another GL
// driver or another build is ignored and written anew (gl_src/shader_blob.h).

#include <string>
#include <vector>

namespace aawait {
class asyncawait;
}

namespace game::ns_loaders {

// Appends the five steps to the loading queue. `catalogue` holds the full names of the programs to
// build ("Text_Blit:GFX_QUALITY 3", ...); a program whose ".glsl" file the assets lack is skipped.
//   "Preloading binary shader data." (own thread): the key of this run from the catalogue's
//     sources, then the blob read; logs "ShaderBlobRead" with 1 (trusted) or 0.
//   "Compiling shaders" (main): with a trusted blob, its programs go into the cache (a program
//     already there stays) and each is linked by a task of its own ("Parse binary shader", or
//     "Compile shader" from its stored sources when it has no binary).
//   "Preloading shaders" (own thread): a "Load Shader" task per catalogue program not yet cached.
//   "Free up compiler resources" (main): releases the GLSL compiler; without a trusted blob, takes
//     the snapshot of the cache to store.
//   "Save Binary Shader Blob" (own thread): writes the snapshot; logs "ShaderBlobWrite" with 1 or 0.
// Main thread with the GL context current (the driver's identity is read here).
void LoadShaders(aawait::asyncawait& queue, int quality, std::vector<std::string> catalogue);

}  // namespace game::ns_loaders
