#include "game_src/start_scene_steps.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/misc_immortal_data.h"
#include "game_src/platform_load_progress.h"
#include "game_src/preferences_local.h"
#include "game_src/render_passes/ground_group.h"
#include "game_src/render_thread_data.h"
#include "game_src/saved_game_holder.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/serialization/scene_loader.h"
#include "kestel_src/env.h"
#include "util_src/aawait/asyncawait.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game {
namespace {

using util::aawait::queue_adder;

// Handed from step to step: the chosen mountain, then what was read of it. The steps run one after
// the other, so only one thread touches it at a time.
struct start_scene_t {
    SceneHeader header;
    std::optional<ns_serialization::loaded_scene_t> loaded;
};

void set_info(std::string_view key, std::string_view value) {
    if (kestel::env::exists())
        kestel::env::the().set_info(key, value);
}

// Main thread: the scene list into the session and the start mountain chosen from it.
void LoadSceneHeaders(GlobalsImpl& g, start_scene_t& start) {
    std::vector<SceneHeader> headers = FindAllSceneHeaders();
    KESTEL_ASSERT_MSG(!headers.empty(), "Scene headers is empty");
    for (SceneHeader const& h : headers)
        set_info(h.firstname_, "sh");
    set_info("als_num_headers", std::to_string(headers.size()));

    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    std::string const wanted = g.Preferences(idle).GetString("start_location", "");
    std::optional<std::size_t> const index = StartSceneIndex(headers, wanted);
    set_info("als_idx", index ? std::to_string(*index) : std::string("-1"));
    start.header = headers[index.value_or(0)];
    g.Session(idle).Data().scene_headers_ = std::move(headers);
}

// Own thread: reads the whole mountain. A load that throws fails the step naming the mountain.
void LoadStartScene(start_scene_t& start) {
    set_info("als_start", "1");
    std::string const& name = start.header.firstname_;
    ns_serialization::scene_parts_wanted_t const wanted{
        .editor_scene_ = true, .scene_data_ = true, .scene_info_ = true, .ski_marks_ = true};
    try {
        start.loaded = ns_serialization::LoadSceneFromAssets(ESceneBuildQuality::GQ3, name, wanted,
                                                             PlatformLoadProgress());
    } catch (std::exception const& e) {
        bool const success_scene = false;
        KESTEL_ASSERT_MSG(success_scene, name << ":" << e.what());
    }
}

// Main thread: the loaded mountain becomes the session's scene.
void InstallStartScene(GlobalsImpl& g, start_scene_t& start, float time) {
    KESTEL_ASSERT(start.loaded.has_value());
    ns_serialization::loaded_scene_t& loaded = *start.loaded;
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    MiscImmortalData& session = g.Session(idle);
    auto editor_scene = std::make_unique<EditorScene>(std::move(*loaded.editor_scene_));
    ns_skimarkshandler::SkimarksHandler marks;
    if (loaded.ski_marks_)
        marks = ns_skimarkshandler::SkimarksHandler(*loaded.ski_marks_);
    session.SetScene(editor_scene, std::move(loaded.scene_data_),
                     std::make_unique<ns_scene::SceneInfo>(std::move(*loaded.scene_info_)), time,
                     std::move(marks));
    session.Data().current_scene_ = std::make_unique<SceneHeader>(start.header.firstname_);
    g.SavedGame(idle).AddLoadedSceneHeader(start.header);
    LOG_I << "Installed scene" << start.header.firstname_;
    start.loaded.reset();
}

// Main thread: the scene's occlusion textures and ground buffers go to GL, so the first game frame
// has nothing left to upload.
void FlushSceneGL(GlobalsImpl& g) {
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    immortal_data_t& data = g.Session(idle).Data();
    auto& textures = g.render_thread_data_.scene_textures_;
    if (data.scene_data_) {
        SceneData::UploadOcclusionTexturesGL(*data.scene_data_, textures[0], textures[1]);
        ShareGroundMeshes(*data.scene_data_, g.render_thread_data_.ground_meshes_);
    }
}

}  // namespace

std::optional<std::size_t> StartSceneIndex(std::vector<SceneHeader> const& headers,
                                           std::string_view start_location) {
    auto const found = std::find_if(headers.begin(), headers.end(), [start_location](SceneHeader const& h) {
        return h.firstname_ == start_location;
    });
    if (found == headers.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - headers.begin());
}

void AddStartSceneSteps(GlobalsImpl& g, util::aawait::asyncawait& queue) {
    auto start = std::make_shared<start_scene_t>();
    queue.add("Load SceneHeaders", [&g, start](queue_adder) { LoadSceneHeaders(g, *start); });
    queue.add_async("Loading scene", [start](queue_adder) { LoadStartScene(*start); });
    queue.add("Installing scene",
              [&g, start](queue_adder) { InstallStartScene(g, *start, g.frame_clock_.game_time_f_); });
    queue.add("Flush GL", [&g](queue_adder) { FlushSceneGL(g); });
}

}  // namespace game
