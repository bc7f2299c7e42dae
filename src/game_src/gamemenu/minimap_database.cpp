#include "game_src/gamemenu/minimap_database.h"

#include <utility>

#include "game_src/scene/scene_info.h"
#include "game_src/serialization/scene_loader.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {
namespace {

ns_scene::SceneInfo LoadSceneInfoFromAssets(SceneHeader const& header) {
    auto loaded = ns_serialization::LoadSceneFromAssets(ESceneBuildQuality::GQ3, header.firstname_,
                                                        {.scene_info_ = true});
    if (!loaded.scene_info_)
        throw kestel::exception("scene info of " + header.firstname_ + " was not read");
    return std::move(*loaded.scene_info_);
}

}  // namespace

MinimapDatabase::MinimapDatabase() : MinimapDatabase(&LoadSceneInfoFromAssets) {}

MinimapDatabase::MinimapDatabase(scene_info_loader_fn loader) : loader_(std::move(loader)) {}

MinimapDatabase::~MinimapDatabase() {
    loader_que_.wait();
}

void MinimapDatabase::QueueLoad(SceneHeader const& header) {
    {
        std::unique_lock lock(mutex_);
        if (!queued_.insert(header).second)
            return;
    }
    loader_que_.add([this, header] {
        try {
            auto info = std::make_shared<ns_scene::SceneInfo const>(loader_(header));
            std::unique_lock lock(mutex_);
            scene_infos_.insert_or_assign(header, std::move(info));
        } catch (std::exception const& e) {
            LOG_E << "Scene info of" << header.firstname_ << "failed:" << e.what();
            std::unique_lock lock(mutex_);
            failed_.insert_or_assign(header, std::make_exception_ptr(kestel::exception(
                                                 "scene info of " + header.firstname_ + ": " + e.what())));
        }
    });
}

MinimapDatabase::scene_info_ptr MinimapDatabase::get_sceneinfo(SceneHeader const& header, int, bool wait) {
    auto const cached = [&]() -> scene_info_ptr {
        std::shared_lock lock(mutex_);
        if (auto const it = failed_.find(header); it != failed_.end())
            std::rethrow_exception(it->second);
        auto const it = scene_infos_.find(header);
        return it != scene_infos_.end() ? it->second : nullptr;
    };
    if (scene_info_ptr info = cached())
        return info;
    QueueLoad(header);
    if (!wait)
        return nullptr;
    loader_que_.wait();
    return cached();
}

}  // namespace game
