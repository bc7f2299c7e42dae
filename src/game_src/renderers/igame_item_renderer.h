#pragma once
// The interface of the renderers that draw the placed items of one base type (houses, trees,
// lifts, ...). The immortal data owns one per base type. Only the passes the frame driver calls
// exist so far; the render-data and GL-loading slots join them with the renderers.

#include <memory>
#include <vector>

namespace game {

class MiscImmortalData;
class SceneData;

class IGameItemRenderer {
public:
    virtual ~IGameItemRenderer() = default;

    // Main thread, after a new scene or changed items: hands the renderer the items of its base
    // type, from which it creates its world entities.
    virtual void doEdited(MiscImmortalData& immortal) = 0;
    // Main thread: uploads the GL buffers that doEdited prepared.
    virtual void doFlushGL(SceneData& scene_data) = 0;
};

using item_renderers_t = std::vector<std::unique_ptr<IGameItemRenderer>>;

// The new-scene pass: every renderer's doEdited, in list order.
void OnNewSceneLoaded(item_renderers_t& renderers, MiscImmortalData& immortal);
// The pass after the items changed; the same calls for now.
void RefreshGameItemRenderers(item_renderers_t& renderers, MiscImmortalData& immortal);

}  // namespace game
