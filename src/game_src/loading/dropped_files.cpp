#include "game_src/loading/dropped_files.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "aawait_src/asyncawait.h"
#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/loading/start_scene_steps.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_data.h"
#include "game_src/serialization/scene_loader.h"
#include "game_src/serialization/scene_paths.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace game {
namespace {

using aawait::queue_adder;

constexpr std::size_t kMaxPathBytes = 4096;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

std::string_view FileName(std::string_view path) {
    std::size_t const cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view Extension(std::string_view file_name) {
    std::size_t const dot = file_name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : file_name.substr(dot + 1);
}

bool Holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The scene read off the main thread, waiting for its installation there.
struct dropped_scene_t {
    std::string name;
    ns_serialization::loaded_scene_t loaded;
};

void InstallDroppedScene(GlobalsImpl& g, dropped_scene_t& scene) {
    ns_serialization::loaded_scene_t& loaded = scene.loaded;
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    MiscImmortalData& session = g.Session(idle);
    auto editor_scene = std::make_unique<EditorScene>(std::move(*loaded.editor_scene_));
    ns_skimarkshandler::SkimarksHandler marks;
    if (loaded.ski_marks_)
        marks = ns_skimarkshandler::SkimarksHandler(*loaded.ski_marks_);
    session.ClearScene();
    session.SetScene(editor_scene, std::move(loaded.scene_data_),
                     std::make_unique<ns_scene::SceneInfo>(std::move(*loaded.scene_info_)),
                     g.frame_clock_.game_time_f_, std::move(marks));
    session.SetCurrentScene(scene.name);
    LOG_I << "Installed dropped scene" << scene.name;
}

void QueueSceneLoad(ESceneBuildQuality quality, std::string const& path, GlobalsImpl& g) {
    aawait::asyncawait& queue = *g.asyncawait_loading_;
    queue.add_async("Loading scene", [&g, quality, path](queue_adder adder) {
        auto scene = std::make_shared<dropped_scene_t>();
        std::string_view const file = FileName(path);
        scene->name = std::string(file.substr(0, file.find('.')));
        try {
            scene->loaded = ns_serialization::LoadSceneFromFileSystem(
                quality, path, {.editor_scene_ = true, .scene_data_ = true, .scene_info_ = true, .ski_marks_ = true});
        } catch (std::exception const& e) {
            // The mountain in play stays: nothing of it was touched yet.
            LOG_W << "Dropped scene not loaded:" << path << e.what();
            return;
        } catch (...) {
            LOG_W << "Dropped scene not loaded:" << path;
            return;
        }
        if (!scene->loaded.editor_scene_ || !scene->loaded.scene_data_ || !scene->loaded.scene_info_) {
            LOG_W << "Dropped scene incomplete, not loaded:" << path;
            return;
        }
        // The session is the main thread's while loading frames run.
        adder.add("Installing scene", [&g, scene](queue_adder) { InstallDroppedScene(g, *scene); });
        adder.add("Restart", [&g](queue_adder) {
            g.Session(g.die_or_ski_->WaitForWorker()).Data().scene_generation_ =
                static_cast<std::uint32_t>(util::next_object_id());
        });
        adder.add("Flush GL", [&g](queue_adder) { FlushSceneGLStep(g); });
    });
}

}  // namespace

EDroppedFileKind DroppedFileKind(std::string_view path) {
    std::string_view const name = FileName(path);
    std::string_view const ext = Extension(name);
    if (ext == "yaml")
        return EDroppedFileKind::Nothing;
    if (Holds(path, ".scene.json"))
        return EDroppedFileKind::Scene;
    if (ext == "png" && Holds(name, "overlay"))
        return EDroppedFileKind::Overlay;
    if ((ext == "r32" || (ext == "png" && Holds(name, "mapbox"))) && !Holds(name, "material"))
        return EDroppedFileKind::HeightMap;
    if (Holds(name, "material") && (ext == "r32" || ext == "png"))
        return EDroppedFileKind::MaterialMap;
    if (ext == "png" || ext == "jpg" || ext == "jpeg")
        return EDroppedFileKind::SkiMarkImage;
    if (ext == "blend")
        return EDroppedFileKind::Model;
    return EDroppedFileKind::Nothing;
}

std::optional<std::int64_t> ParseNamedIntInName(std::string_view text, std::string_view key) {
    while (true) {
        std::size_t const cut = text.find('_');
        std::string_view const part = text.substr(0, cut);
        if (part.starts_with(key)) {
            std::string_view const rest = part.substr(key.size());
            std::int64_t value = 0;
            auto const [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
            if (error == std::errc() && end != rest.data())
                return value;
        }
        if (cut == std::string_view::npos)
            return std::nullopt;
        text.remove_prefix(cut + 1);
    }
}

std::optional<std::string> CheckDroppedPath(std::string const& path) {
    if (path.empty())
        return "empty path";
    if (path.find('\0') != std::string::npos)
        return "the path holds a NUL";
    if (path.size() > kMaxPathBytes)
        return "the path is longer than 4096 bytes";
    std::error_code error;
    std::filesystem::file_status const status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return "no such file";
    if (!std::filesystem::is_regular_file(status))
        return "not a regular file";
    std::uintmax_t const size = std::filesystem::file_size(path, error);
    if (error)
        return "unreadable size";
    if (size > kMaxFileBytes)
        return "larger than 1 GiB";
    return std::nullopt;
}

void LoadPathOfAnyType(ESceneBuildQuality quality, std::string const& path, GlobalsImpl& g) {
    if (std::optional<std::string> const refused = CheckDroppedPath(path)) {
        LOG_W << "Dropped file refused:" << *refused;
        return;
    }
    switch (DroppedFileKind(path)) {
        case EDroppedFileKind::Scene:
            if (g.asyncawait_loading_ == nullptr) {
                LOG_W << "Dropped scene not loaded: no loading queue";
                return;
            }
            LOG_I << "Dropped scene:" << path;
            QueueSceneLoad(quality, path, g);
            return;
        case EDroppedFileKind::Overlay:
        case EDroppedFileKind::HeightMap:
        case EDroppedFileKind::MaterialMap:
        case EDroppedFileKind::SkiMarkImage:
        case EDroppedFileKind::Model:
            LOG_I << "Dropped file of a kind this build does not load:" << path;
            return;
        case EDroppedFileKind::Nothing:
            LOG_I << "Dropped file ignored:" << path;
            return;
    }
}

void OnDroppedFiles(std::vector<std::string> const& files) {
    if (files.empty())
        return;
    if (files.size() > 1)
        LOG_I << "Only the first of" << files.size() << "dropped files is used";
    LoadPathOfAnyType(ESceneBuildQuality::GQ1, files.front(), Globals::Instance().Impl());
}

}  // namespace game
