#include "game_src/loading/load_models.h"

#include <cstdint>

#include "game_src/renderers/item_renderer_list.h"
#include "game_src/renderers/model_prefetch.h"
#include "util_src/handoff.h"

namespace game::ns_loaders {
namespace {

// Four threads: the renderers' models take about half a second of one core, and the texture
// decoding, the fonts and the start mountain's read run beside them; with fewer, the first
// renderers' steps still wait for their models.
std::shared_ptr<ModelPrefetch> StartParsing() {
    constexpr std::int32_t kParseThreads = 4;
    return std::make_shared<ModelPrefetch>(ItemRendererModelFiles(), kParseThreads);
}

util::handoff<std::shared_ptr<ModelPrefetch>>& ParsingAhead() {
    static util::handoff<std::shared_ptr<ModelPrefetch>> early;
    return early;
}

}  // namespace

void LoadModelsAhead() {
    ParsingAhead().put(StartParsing());
}

std::shared_ptr<ModelPrefetch> TakeModelsAhead() {
    return ParsingAhead().take_or(StartParsing);
}

void DropModelsAhead() {
    (void)ParsingAhead().take();
}

}  // namespace game::ns_loaders
