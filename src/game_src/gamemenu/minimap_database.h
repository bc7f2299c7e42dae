#pragma once
// The piste map's cache of the two records it needs of any mountain, loaded or not: the scene info
// (lifts, challenges, ski passes, stars, names) and the minimap data (the grids the map is drawn
// from). Each is read from the generated scene files on the database's own loader queue the first
// time somebody asks for it, and kept for the rest of the run.
//
//   auto info = db.get_sceneinfo(header, game::ESceneBuildQuality::GQ3, game::EReadPolicy::NoWait);
//   if (!info) ...   // not cached yet (a load is queued; a later call finds it) or unavailable
//
// Per mountain and record: absent, then pending (a load is queued or running), then loaded (final,
// never replaced) or unavailable. A record that cannot be read (missing or corrupt file) is logged
// once as an error naming the mountain and the file, and the mountain's record is unavailable for the
// rest of the run: every read answers none and `sceneinfo_state`/`minimap_state` say so. It is never
// thrown to the reader, so one broken mountain does not end the game and the others keep working.
//
// Any thread: each cache is guarded by a shared mutex of its own, never two held together; loads run
// one at a time on the loader queue's threads. The handed-out records are never changed after they
// are stored, so callers read them without locks.

#include <functional>
#include <memory>

#include "game_src/scene/scene_header.h"
#include "game_src/serialization/scene_paths.h"

namespace game {

struct MiniMap;
namespace ns_scene {
struct SceneInfo;
}

// How long a read may wait.
enum class EReadPolicy : int {
    Wait = 0,    // block until the record is loaded (or known to be unavailable)
    NoWait = 1,  // answer at once what the cache holds, possibly none; any other value acts the same
};

// Where a mountain's record stands in the cache.
enum class EMapRecordState {
    Absent,       // nobody asked yet
    Pending,      // a load is queued or running
    Loaded,
    Unavailable,  // its load failed; it is not tried again
};

class MinimapDatabase {
public:
    using scene_info_ptr = std::shared_ptr<ns_scene::SceneInfo const>;
    using minimap_ptr = std::shared_ptr<MiniMap const>;
    // Read one mountain's record at a build quality; throw when they cannot. Run on a loader thread,
    // one at a time.
    using scene_info_loader_fn = std::function<ns_scene::SceneInfo(SceneHeader const&, ESceneBuildQuality)>;
    using minimap_loader_fn = std::function<MiniMap(SceneHeader const&, ESceneBuildQuality)>;

    // Both records from the assets ("Scenes/<first name>/").
    MinimapDatabase();
    // Other sources (tests); an empty minimap loader reads the minimap data from the assets.
    explicit MinimapDatabase(scene_info_loader_fn scene_info_loader, minimap_loader_fn minimap_loader = {});
    // Drops the loads that have not started and waits for the running one.
    ~MinimapDatabase();
    MinimapDatabase(MinimapDatabase const&) = delete;
    MinimapDatabase& operator=(MinimapDatabase const&) = delete;

    // The mountain's scene info, or none. A miss queues its load once. With `Wait` the call blocks
    // until the load has finished and answers its result (none when it failed); with any other
    // policy it answers at once. Every caller passes quality 3.
    scene_info_ptr get_sceneinfo(SceneHeader const& header, ESceneBuildQuality quality, EReadPolicy policy) const;
    // The mountain's minimap data, or none; a miss queues its load once. Never blocks: every caller
    // reads during frames, so `Wait` acts as `NoWait` here.
    minimap_ptr get_minimap(SceneHeader const& header, ESceneBuildQuality quality, EReadPolicy policy) const;

    EMapRecordState sceneinfo_state(SceneHeader const& header) const;
    EMapRecordState minimap_state(SceneHeader const& header) const;

    // Returns once every load queued so far has finished.
    void Wait() const;

    // The shared state; loader tasks hold a share of it, so it outlives the database while one runs.
    struct MinimapDatabaseImpl;

private:
    std::shared_ptr<MinimapDatabaseImpl> impl_;
};

// The database's default loaders: the record alone from "Scenes/<first name>/" in the assets; they
// throw when it cannot be read, naming the file.
ns_scene::SceneInfo LoadSceneInfoFromAssets(SceneHeader const& header, ESceneBuildQuality quality);
MiniMap LoadMinimapFromAssets(SceneHeader const& header, ESceneBuildQuality quality);

}  // namespace game
