#pragma once
// The item renderers' model files, parsed on threads of their own ahead of the renderers' loading
// steps (model_prefetch.h): begun at process start when it can be, else when the renderers' steps
// are queued; each step takes its renderer's parsed models and adds them to the shared buffers.

#include <memory>

namespace game {
class ModelPrefetch;
}

namespace game::ns_loaders {

// Starts parsing every item renderer's model files (at process start); the next TakeModelsAhead takes
// the parse instead of starting its own. Any thread.
void LoadModelsAhead();
// The parse started ahead and not yet taken, else one started now. Any thread.
std::shared_ptr<ModelPrefetch> TakeModelsAhead();
// Stops and drops a parse started ahead that nobody took (before the program ends).
void DropModelsAhead();

}  // namespace game::ns_loaders
