#include "game_src/gamemenu/minimap_database.h"

#include <boost/container/flat_map.hpp>

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "game_src/scene/minimap.h"
#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "kestel_src/async_que.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {

ns_scene::SceneInfo LoadSceneInfoFromAssets(SceneHeader const& header, ESceneBuildQuality quality) {
    auto loaded = ns_serialization::LoadSceneFromAssets(quality, header.firstname_, {.scene_info_ = true});
    if (!loaded.scene_info_)
        throw util::exception("scene info of " + header.firstname_ + " was not read");
    return std::move(*loaded.scene_info_);
}

MiniMap LoadMinimapFromAssets(SceneHeader const& header, ESceneBuildQuality quality) {
    auto loaded = ns_serialization::LoadSceneFromAssets(quality, header.firstname_, {.minimap_ = true});
    if (!loaded.minimap_)
        throw util::exception("minimap of " + header.firstname_ + " was not read");
    return std::move(*loaded.minimap_);
}

namespace {

// The asset path of a record's file, for the log line of a failed load.
std::string AssetPathOf(SceneHeader const& header, ESceneBuildQuality quality, bool minimap) {
    ns_serialization::ScenePaths const paths{
        .path_fn_ = [&](std::string const& file) { return "Scenes/" + header.firstname_ + "/" + file; },
        .exists_fn_ = {},
        .firstname_ = header.firstname_};
    if (!is_valid_enum(quality))
        return "Scenes/" + header.firstname_ + "/";
    return minimap ? paths.load_gen_minimap_pbin(quality) : paths.load_gen_sceneinfo_pbin(quality);
}

// One mountain's entry: no value and not unavailable is a pending load.
template <typename T>
struct record_t {
    std::shared_ptr<T const> value;
    bool unavailable = false;
};

template <typename T>
struct cache_t {
    // Sorted by the header's hash: a binary search per read, and the records stay contiguous.
    boost::container::flat_map<SceneHeader, record_t<T>> records;
    mutable std::shared_mutex mutex;

    EMapRecordState state(SceneHeader const& header) const {
        std::shared_lock lock(mutex);
        auto const it = records.find(header);
        if (it == records.end())
            return EMapRecordState::Absent;
        if (it->second.value)
            return EMapRecordState::Loaded;
        return it->second.unavailable ? EMapRecordState::Unavailable : EMapRecordState::Pending;
    }
    // The entry's record, or none when there is no entry.
    std::optional<record_t<T>> find(SceneHeader const& header) const {
        std::shared_lock lock(mutex);
        auto const it = records.find(header);
        return it != records.end() ? std::optional<record_t<T>>(it->second) : std::nullopt;
    }
    // Inserts a pending entry; false when an entry was already there.
    bool insert_pending(SceneHeader const& header) {
        std::unique_lock lock(mutex);
        return records.try_emplace(header).second;
    }
    // Takes back a pending entry whose load could not be queued, so that a later read tries again.
    void erase_pending(SceneHeader const& header) {
        std::unique_lock lock(mutex);
        if (auto const it = records.find(header); it != records.end() && !it->second.value)
            records.erase(it);
    }
    void store(SceneHeader const& header, record_t<T> record) {
        std::unique_lock lock(mutex);
        record_t<T>& slot = records[header];
        KESTEL_ASSERT_MSG(!slot.value && !slot.unavailable, header.firstname_);
        slot = std::move(record);
    }
};

}  // namespace

struct MinimapDatabase::MinimapDatabaseImpl {
    scene_info_loader_fn scene_info_loader_;
    minimap_loader_fn minimap_loader_;
    // Held by a loader for the whole time it reads scene files, never together with a cache's mutex.
    std::mutex load_mutex_;
    cache_t<MiniMap> minimaps_;
    cache_t<ns_scene::SceneInfo> sceneinfos_;
    // Last: destroyed first, so a load still running finishes while the caches exist.
    kestel::async_que que_;
};

namespace {

// Runs on a loader thread. Holds only a weak share while queued, so a task thread never ends up
// owning (and destroying) the queue it runs on.
template <typename T, typename Loader>
void RunLoad(std::weak_ptr<MinimapDatabase::MinimapDatabaseImpl> const& weak, SceneHeader const& header,
             ESceneBuildQuality quality, cache_t<T> MinimapDatabase::MinimapDatabaseImpl::*cache,
             Loader MinimapDatabase::MinimapDatabaseImpl::*loader, bool minimap) {
    std::shared_ptr<MinimapDatabase::MinimapDatabaseImpl> const impl = weak.lock();
    if (!impl)
        return;
    record_t<T> record;
    auto const unavailable = [&](std::string_view why) {
        record.unavailable = true;
        LOG_E << "Mountain" << header.firstname_ << "is unavailable on the map:" << (minimap ? "minimap" : "scene info")
              << AssetPathOf(header, quality, minimap) << "could not be read:" << why;
    };
    try {
        std::unique_lock lock(impl->load_mutex_);
        record.value = std::make_shared<T const>((impl.get()->*loader)(header, quality));
    } catch (std::exception const& e) {
        unavailable(e.what());
    } catch (...) {
        unavailable("unknown failure");
    }
    (impl.get()->*cache).store(header, std::move(record));
}

// Queues the load of a record that has just been marked pending; when no loader thread can be
// started the mark is taken back and the failure goes to the caller.
template <typename T>
void QueueLoad(kestel::async_que& que, cache_t<T>& cache, SceneHeader const& header, std::function<void()>&& task) {
    try {
        que.add(std::move(task));
    } catch (...) {
        cache.erase_pending(header);
        throw;
    }
}

template <typename T>
std::shared_ptr<T const> ValueOrNone(std::optional<record_t<T>> const& record) {
    return record ? record->value : nullptr;
}

}  // namespace

MinimapDatabase::MinimapDatabase() : MinimapDatabase(&LoadSceneInfoFromAssets, &LoadMinimapFromAssets) {}

MinimapDatabase::MinimapDatabase(scene_info_loader_fn scene_info_loader, minimap_loader_fn minimap_loader)
    : impl_(std::make_shared<MinimapDatabaseImpl>()) {
    impl_->scene_info_loader_ = std::move(scene_info_loader);
    impl_->minimap_loader_ = minimap_loader ? std::move(minimap_loader) : minimap_loader_fn(&LoadMinimapFromAssets);
}

MinimapDatabase::~MinimapDatabase() {
    try {
        impl_->que_.clear();
        impl_->que_.wait();
    } catch (...) {
        LOG_E << "Minimap database: waiting for its loads failed";
    }
}

MinimapDatabase::scene_info_ptr MinimapDatabase::get_sceneinfo(SceneHeader const& header, ESceneBuildQuality quality,
                                                               EReadPolicy policy) const {
    bool const wait = policy == EReadPolicy::Wait;
    if (auto const record = impl_->sceneinfos_.find(header)) {
        if (!wait || record->value || record->unavailable)
            return record->value;
    } else if (impl_->sceneinfos_.insert_pending(header)) {
        QueueLoad(impl_->que_, impl_->sceneinfos_, header, [weak = std::weak_ptr(impl_), header, quality] {
            RunLoad(weak, header, quality, &MinimapDatabaseImpl::sceneinfos_, &MinimapDatabaseImpl::scene_info_loader_,
                    false);
        });
    }
    if (!wait)
        return nullptr;
    // A pending entry that another thread inserted is queued by that thread right after; wait until
    // its load has answered.
    for (;;) {
        impl_->que_.wait();
        auto const record = impl_->sceneinfos_.find(header);
        if (!record || record->value || record->unavailable)
            return ValueOrNone(record);
        std::this_thread::yield();
    }
}

MinimapDatabase::minimap_ptr MinimapDatabase::get_minimap(SceneHeader const& header, ESceneBuildQuality quality,
                                                          EReadPolicy) const {
    if (auto const record = impl_->minimaps_.find(header))
        return record->value;
    if (impl_->minimaps_.insert_pending(header)) {
        QueueLoad(impl_->que_, impl_->minimaps_, header, [weak = std::weak_ptr(impl_), header, quality] {
            RunLoad(weak, header, quality, &MinimapDatabaseImpl::minimaps_, &MinimapDatabaseImpl::minimap_loader_, true);
        });
    }
    return nullptr;
}

EMapRecordState MinimapDatabase::sceneinfo_state(SceneHeader const& header) const {
    return impl_->sceneinfos_.state(header);
}

EMapRecordState MinimapDatabase::minimap_state(SceneHeader const& header) const {
    return impl_->minimaps_.state(header);
}

void MinimapDatabase::Wait() const {
    impl_->que_.wait();
}

}  // namespace game
