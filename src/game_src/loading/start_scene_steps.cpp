#include "game_src/loading/start_scene_steps.h"

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/loading/platform_load_progress.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/render_passes/ground_group.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/serialization/scene_loader.h"
#include "game_src/skimarks/skimarks_upload.h"
#include "gl_src/gl_global_state.h"
#include "kestel_src/env.h"
#include "kestel_src/storage.h"
#include "aawait_src/asyncawait.h"
#include "util_src/exception.h"
#include "util_src/handoff.h"
#include "util_src/log.h"

namespace game {

// Handed from step to step: the chosen mountain, its read started as soon as it is chosen, then
// what was read of it. The steps run one after the other, so only one thread touches it at a time.
struct start_scene_t {
    SceneHeader header;
    ESceneBuildQuality quality = ESceneBuildQuality::GQ3;
    std::future<ns_serialization::loaded_scene_t> reading;  // a task of its own; reads assets only
    std::optional<ns_serialization::loaded_scene_t> loaded;
};

namespace {

using aawait::queue_adder;

// The start mountain's files, read and parsed: everything the session's scene is made of.
ns_serialization::loaded_scene_t ReadStartScene(std::string const& name,
                                                ESceneBuildQuality quality = ESceneBuildQuality::GQ3) {
    ns_serialization::scene_parts_wanted_t const wanted{
        .editor_scene_ = true, .scene_data_ = true, .scene_info_ = true, .ski_marks_ = true};
    return ns_serialization::LoadSceneFromAssets(quality, name, wanted, PlatformLoadProgress());
}

// The read off the loading queue: it depends on nothing but the assets, so it overlaps the steps
// between choosing the mountain and "Loading scene" (the item renderers, the handlers, the mesh
// upload), which the player would otherwise wait for in turn.
std::future<ns_serialization::loaded_scene_t> StartReadingScene(std::string const& name) {
    return std::async(std::launch::async, [name] { return ReadStartScene(name); });
}

// The start mountain's read begun at process start, before the session exists: the mountain the
// "Load SceneHeaders" step will choose, from the same list and the same preference, known once the
// list is read (a few milliseconds in), and its read.
struct read_ahead_t {
    std::shared_future<std::string> name;
    std::future<ns_serialization::loaded_scene_t> reading;
};

util::handoff<read_ahead_t>& ReadAhead() {
    static util::handoff<read_ahead_t> early;
    return early;
}

std::string StartLocationPreference() {
    auto const bytes = kestel::storage::read(PreferencesLocal::kFileName);
    if (!bytes)
        return {};
    std::string_view const text(reinterpret_cast<char const*>(bytes->data()), bytes->size());
    preference_map_t const values =
        raw_string_to_map(text, [](std::string_view, std::string value) { return value; });
    auto const found = values.find("start_location");
    return found == values.end() ? std::string() : found->second;
}

// The name of the mountain the headers step will choose; empty when there is none to choose.
std::string ChooseStartScene() {
    std::vector<SceneHeader> const headers = FindAllSceneHeaders();
    if (headers.empty())
        return {};
    return headers[StartSceneIndex(headers, StartLocationPreference()).value_or(0)].firstname_;
}

// The read of `name` when it was begun ahead, else an empty future. A read begun for another
// mountain is waited for and dropped.
std::future<ns_serialization::loaded_scene_t> TakeReadAhead(std::string const& name) {
    std::optional<read_ahead_t> early = ReadAhead().take();
    if (!early)
        return {};
    if (early->name.get() != name) {
        LOG_W << "The start mountain read ahead was" << early->name.get() << ", not" << name;
        return {};
    }
    return std::move(early->reading);
}

void set_info(std::string_view key, std::string_view value) {
    if (kestel::env::exists())
        kestel::env::the().set_info(key, value);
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
    session.ClearScene();
    set_info("als_lsfsh", "2");
    session.SetScene(editor_scene, std::move(loaded.scene_data_),
                     std::make_unique<ns_scene::SceneInfo>(std::move(*loaded.scene_info_)), time,
                     std::move(marks));
    set_info("als_lsfsh", "3");
    session.SetCurrentScene(start.header.firstname_);
    g.SavedGame(idle).AddLoadedSceneHeader(*session.Data().current_scene_, session.Data().scene_info_.get());
    set_info("als_lsfsh", "4");
    // SetScene has posted the new-scene event.
    set_info("als_lsfsh", "5");
    LOG_I << "Installed scene" << start.header.firstname_;
    start.loaded.reset();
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

void ReadStartSceneAhead() {
    try {
        auto chosen = std::make_shared<std::promise<std::string>>();
        read_ahead_t early{.name = chosen->get_future().share(), .reading = {}};
        early.reading = std::async(std::launch::async, [chosen] {
            std::string name;
            try {
                name = ChooseStartScene();
            } catch (...) {
                // The headers step reports a broken list itself.
            }
            chosen->set_value(name);
            if (name.empty())
                throw std::runtime_error("no start mountain");
            return ReadStartScene(name);
        });
        ReadAhead().put(std::move(early));
    } catch (std::system_error const& e) {
        LOG_W << "The start mountain is read when its step comes:" << e.what();
    }
}

void DropReadAhead() {
    if (std::optional<read_ahead_t> early = ReadAhead().take(); early && early->reading.valid())
        early->reading.wait();
}

std::shared_ptr<start_scene_t> MakeStartScene() {
    return std::make_shared<start_scene_t>();
}

void LoadSceneHeadersStep(GlobalsImpl& g, start_scene_t& start) {
    std::vector<SceneHeader> headers = FindAllSceneHeaders();
    set_info("als_num_headers", std::to_string(headers.size()));
    KESTEL_ASSERT_MSG(!headers.empty(), "Scene headers is empty");
    for (SceneHeader const& h : headers)
        set_info(h.firstname_, "sh");

    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    std::string const wanted = g.Preferences(idle).GetString("start_location", "");
    std::optional<std::size_t> const index = StartSceneIndex(headers, wanted);
    set_info("als_idx", index ? std::to_string(*index) : std::string("-1"));
    start.header = headers[index.value_or(0)];
    g.Session(idle).Data().scene_headers_ = std::move(headers);
    if (!start.header.firstname_.empty()) {
        start.reading = TakeReadAhead(start.header.firstname_);
        if (start.reading.valid())
            return;
        try {
            start.reading = StartReadingScene(start.header.firstname_);
        } catch (std::system_error const& e) {
            // No thread to spare: "Loading scene" reads it itself.
            LOG_W << "The start mountain is read when its step comes:" << e.what();
        }
    }
}

void LoadStartSceneStep(GlobalsImpl& g, std::shared_ptr<start_scene_t> start, queue_adder adder) {
    set_info("als_start", "1");
    set_info("als_lsfsh", "0");
    std::string const& name = start->header.firstname_;
    KESTEL_ASSERT_MSG(!name.empty(), "Scene headers is empty");
    set_info("als_lsfsh", "1");
    try {
        if (start->reading.valid())
            start->loaded = start->reading.get();
        else
            start->loaded = ReadStartScene(name, start->quality);
    } catch (std::exception const& e) {
        bool const success_scene = false;
        KESTEL_ASSERT_MSG(success_scene, name << ":" << e.what());
    }
    // The session is the main thread's while the loading screen draws from it.
    adder.add("Installing scene",
              [&g, start](queue_adder) { InstallStartScene(g, *start, g.frame_clock_.game_time_f_); });
}

void LoadSceneStep(GlobalsImpl& g, SceneHeader const& header, ESceneBuildQuality quality, queue_adder adder) {
    auto start = MakeStartScene();
    start->header = header;
    start->quality = quality;
    LoadStartSceneStep(g, std::move(start), adder);
}

void UploadSkimarksStep(GlobalsImpl& g) {
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    auto& marks = g.Session(idle).Data().skimarks_handler_;
    auto& texture = g.render_thread_data_.skimarks_texture_;
    if (!ns_skimarkshandler::NeedsFullUpload(marks, texture))
        return;
    std::optional<std::int32_t> limit;
    if (gl::GLGlobalState const* gl_state = gl::GLGlobalState::instance_if_constructed();
        gl_state != nullptr && gl_state->hardware_limits())
        limit = static_cast<std::int32_t>(gl_state->hardware_limits()->max_texture_size);
    ns_skimarkshandler::FullUploadGL(marks, texture, limit);
    g.render_thread_data_.skimarks_grid_id_ = marks.grid_id_;
}

void FlushSceneGLStep(GlobalsImpl& g) {
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    immortal_data_t& data = g.Session(idle).Data();
    auto& textures = g.render_thread_data_.scene_textures_;
    if (data.scene_data_) {
        SceneData::UploadOcclusionTexturesGL(*data.scene_data_, textures[0], textures[1]);
        ShareGroundMeshes(*data.scene_data_, g.render_thread_data_.ground_meshes_,
                          g.render_thread_data_.ground_indices_);
        ShareGroundLodMeshes(*data.scene_data_, g.render_thread_data_.ground_lod_meshes_,
                             g.render_thread_data_.ground_lod_indices_);
    }
}

}  // namespace game
