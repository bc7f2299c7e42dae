#pragma once
// The piste map's cache of what it shows of every mountain, filled in the background by its loader
// queue. So far it caches scene infos, which the unlock rules read for the mountains before the
// current one; the minimap data joins them with the minimap screen.
//
//   auto info = db.get_sceneinfo(header, game::MinimapDatabase::kReadPolicyCached, false);
//   if (!info) ...   // not cached yet: a load is queued, a later call finds it
//
// Any thread: the cache is guarded by a shared mutex, loads run one at a time on the loader queue's
// threads. The globals wait for the queue before destroying the database.

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>

#include "game_src/scene/scene_header.h"
#include "kestel_src/async_que.h"

namespace game {

namespace ns_scene {
struct SceneInfo;
}

class MinimapDatabase {
public:
    using scene_info_ptr = std::shared_ptr<ns_scene::SceneInfo const>;
    // Reads one mountain's scene info; throws when it cannot. Runs on a loader thread.
    using scene_info_loader_fn = std::function<ns_scene::SceneInfo(SceneHeader const&)>;

    // The read policy the unlock rules use: answer from the cache, queue a load when missing.
    static constexpr int kReadPolicyCached = 3;

    // Loads scene infos from the assets at build quality 3.
    MinimapDatabase();
    explicit MinimapDatabase(scene_info_loader_fn loader);
    ~MinimapDatabase();
    MinimapDatabase(MinimapDatabase const&) = delete;
    MinimapDatabase& operator=(MinimapDatabase const&) = delete;

    // The mountain's scene info from the cache. When it is missing, its load is queued (once) and,
    // with `wait`, the call waits for it; without, it answers none at once. A load that failed
    // throws its failure to every caller that asks for that mountain (kestel::exception naming it).
    scene_info_ptr get_sceneinfo(SceneHeader const& header, int read_policy, bool wait);

    // Returns once every queued load has finished.
    void Wait() { loader_que_.wait(); }

private:
    void QueueLoad(SceneHeader const& header);

    scene_info_loader_fn loader_;
    std::shared_mutex mutex_;
    std::map<SceneHeader, scene_info_ptr> scene_infos_;          // by header hash
    std::map<SceneHeader, std::exception_ptr> failed_;           // loads that threw
    std::set<SceneHeader> queued_;                               // loads queued or running
    // Last: destroyed first, so a load still running finishes while the maps exist.
    kestel::async_que loader_que_;
};

}  // namespace game
