#include "game_src/loading/dropped_files.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "aawait_src/asyncawait.h"
#include "game_src/die_or_ski.h"
#include "game_src/globals.h"
#include "game_src/loading/dropped_terrain.h"
#include "game_src/loading/start_scene_steps.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/ground_mesh.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_data.h"
#include "game_src/serialization/scene_loader.h"
#include "game_src/serialization/scene_paths.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/skimarks/skimarks_handler.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "math_src/camera_math.h"
#include "misc_src/file_io.h"
#include "misc_src/live_file.h"
#include "misc_src/png_io.h"
#include "util_src/exception.h"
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

// Render data made for the mountain before is dropped.
void QueueRestart(queue_adder& adder, GlobalsImpl& g) {
    adder.add("Restart", [&g](queue_adder) {
        g.Session(g.die_or_ski_->WaitForWorker()).Data().scene_generation_ =
            static_cast<std::uint32_t>(util::next_object_id());
    });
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
        QueueRestart(adder, g);
        adder.add("Flush GL", [&g](queue_adder) { FlushSceneGLStep(g); });
    });
}

std::vector<unsigned char> ReadWhole(std::string const& path) {
    std::optional<std::vector<unsigned char>> bytes = misc::file_io::file_to_ubytevec(path);
    if (!bytes)
        throw util::exception("cannot read " + path);
    return std::move(*bytes);
}

std::string_view Stem(std::string_view path) {
    std::string_view const name = FileName(path);
    return name.substr(0, name.rfind('.'));
}

// Runs one step of a dropped file: whatever the file does wrong is logged and changes nothing, so a
// bad file never ends the session on the loading-failure screen.
template <typename F>
void Guarded(std::string const& path, F&& step) {
    try {
        step();
    } catch (std::exception const& e) {
        LOG_W << "Dropped file not loaded:" << path << e.what();
    }
}

// Shadows of no terrain: every texel lit. A terrain made or changed by a drop casts none, and the
// shadows of the mountain drawn before must not stay on it.
math::marray<unsigned char> LitOcclusion() {
    constexpr std::int32_t kSide = 4;
    return math::marray<unsigned char>({kSide, kSide}, std::vector<unsigned char>(kSide * kSide, 255));
}

// A mountain of nothing but the given terrain: no items, the world centred on the origin, ordinary
// snow, its ground, untouched ski marks, no occlusion. Everything is built before the mountain in
// play is touched.
struct height_scene_t {
    std::unique_ptr<EditorScene> editor;
    std::unique_ptr<SceneData> data;
    std::unique_ptr<ns_scene::SceneInfo> info;
    ns_skimarkshandler::SkimarksHandler marks;
};

// Off the main thread: it touches nothing of the session.
height_scene_t BuildHeightScene(math::marray<float> heights, math::Vec2<float> world, std::uint64_t random_first) {
    math::marray_size_t const grid = heights.size();
    math::marray<unsigned char> materials(grid, std::vector<unsigned char>(static_cast<std::size_t>(grid.product()), 100));
    height_scene_t s;
    s.editor = std::make_unique<EditorScene>(std::vector<GameItem>{}, world * -0.5f, world * 0.5f,
                                             SceneGrids(heights, materials), math::Vec2<float>{1.0f, 1.0f});
    math::marray_size_t const marks = ns_dropped::SkimarkGridSize(world);
    s.data = std::make_unique<SceneData>();
    s.data->Reset(s.editor->world_min_.x, s.editor->world_min_.y, s.editor->world_max_.x, s.editor->world_max_.y);
    ns_ground::InstallGroundBlocks(
        *s.data, ns_dropped::GroundOfTerrain(heights, materials, s.editor->world_min_, s.editor->world_max_));
    math::marray_size_t const half{grid.width / 2 + grid.width / 2 % 2, grid.height / 2 + grid.height / 2 % 2};
    auto const filled = [](math::marray_size_t size, unsigned char value) {
        return math::marray<unsigned char>(size, std::vector<unsigned char>(static_cast<std::size_t>(size.product()), value));
    };
    s.data->height_grid_ = std::move(heights);
    s.data->material_grid_ = std::move(materials);
    s.data->env_occlusion_ = filled(half, 255);
    s.data->occlusion_soft_ = LitOcclusion();
    s.data->occlusion_hard_ = LitOcclusion();
    s.data->editor_grids_[0] = filled(half, 255);
    s.data->editor_grids_[1] = filled(half, 255);
    s.data->editor_grids_[2] = filled(marks, 0);
    s.data->avoid_data_ = math::marray_bool(grid);
    s.info = std::make_unique<ns_scene::SceneInfo>(*s.editor);
    s.marks = ns_skimarkshandler::SkimarksHandler(ns_dropped::FreshSkimarkGrid(marks, random_first));
    return s;
}

// A dropped height map on its way into the game: read and checked on the main thread, its ground (or
// its whole new mountain) built on a thread of its own, installed on the main thread.
struct height_drop_t {
    std::string path;
    math::marray<float> heights;
    // Heights of the size of the mountain in play replace its heights: that mountain (compared, never
    // followed: the install checks it is still the one in play) and a copy of what its ground needs.
    EditorScene const* in_place = nullptr;
    math::marray<unsigned char> materials;
    math::Vec2<float> world_min;
    math::Vec2<float> world_max;
    // Otherwise a new mountain of this world size (metres), its ski marks from the shared random
    // floats at random_first.
    math::Vec2<float> world;
    std::uint64_t random_first = 0;

    std::map<EGroundMaterial, ns_ground::BlockHandler> ground;  // in place: built off the main thread
    height_scene_t scene;                                       // new: built off the main thread
};

// Main thread: the heights and their ground replace those of the mountain in play, or the new
// mountain replaces it.
void InstallHeightData(GlobalsImpl& g, height_drop_t& drop) {
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    MiscImmortalData& session = g.Session(idle);
    immortal_data_t& d = session.Data();
    if (drop.in_place != nullptr) {
        if (d.editor_scene_.get() != drop.in_place || !d.scene_data_ ||
            !(d.editor_scene_->grids_.heights_.size() == drop.heights.size()))
            throw util::exception("the mountain changed while the ground of its new heights was built");
        math::marray_size_t const grid = drop.heights.size();
        d.editor_scene_->grids_.heights_ = std::move(drop.heights);
        SceneData& data = *d.scene_data_;
        ns_ground::InstallGroundBlocks(data, std::move(drop.ground));
        data.occlusion_soft_compressed_.reset();
        data.occlusion_hard_compressed_.reset();
        data.occlusion_soft_ = LitOcclusion();
        data.occlusion_hard_ = LitOcclusion();
        if (data.height_grid_)
            data.height_grid_ = d.editor_scene_->grids_.heights_;
        LOG_I << "Dropped height map replaced the heights and their ground:" << grid.width << "x" << grid.height
              << "cells," << drop.path;
        return;
    }
    height_scene_t& scene = drop.scene;
    math::marray_size_t const grid = scene.editor->grids_.heights_.size();
    session.ClearScene();
    session.SetScene(scene.editor, std::move(scene.data), std::move(scene.info), g.frame_clock_.game_time_f_,
                     std::move(scene.marks));
    LOG_I << "Dropped height map installed as a new mountain:" << grid.width << "x" << grid.height << "cells,"
          << drop.world.x << "x" << drop.world.y << "m";
}

// Own thread, then the main thread: a failure anywhere leaves the mountain in play as it was.
void QueueHeightDataInstall(GlobalsImpl& g, std::shared_ptr<height_drop_t> drop) {
    g.asyncawait_loading_->add_async("Building ground", [&g, drop](queue_adder adder) {
        Guarded(drop->path, [&] {
            if (drop->in_place != nullptr)
                drop->ground = ns_dropped::GroundOfTerrain(drop->heights, drop->materials, drop->world_min, drop->world_max);
            else
                drop->scene = BuildHeightScene(std::move(drop->heights), drop->world, drop->random_first);
            // The session is the main thread's while loading frames run.
            adder.add("Installing height data", [&g, drop](queue_adder next) {
                Guarded(drop->path, [&] {
                    InstallHeightData(g, *drop);
                    QueueRestart(next, g);
                    next.add("Flush GL", [&g](queue_adder) { FlushSceneGLStep(g); });
                });
            });
        });
    });
}

// Main thread: the file is read and checked whole; whether its heights replace those of the mountain
// in play or become a new mountain is decided here, where the session may be read.
void LoadHeightData(GlobalsImpl& g, std::string const& path) {
    auto drop = std::make_shared<height_drop_t>();
    drop->path = path;
    std::vector<unsigned char> bytes = ReadWhole(path);
    drop->heights = Extension(FileName(path)) == "png"
                        ? ns_dropped::HeightsFromTerrainRgb(misc::load_png_rgba_f(std::move(bytes)))
                        : ns_dropped::HeightsFromR32(bytes, path);
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    immortal_data_t& d = g.Session(idle).Data();
    if (d.editor_scene_ && d.scene_data_ && d.editor_scene_->grids_.heights_.size() == drop->heights.size()) {
        drop->in_place = d.editor_scene_.get();
        drop->materials = d.editor_scene_->grids_.material_idx_;
        drop->world_min = d.editor_scene_->world_min_;
        drop->world_max = d.editor_scene_->world_max_;
    } else {
        drop->world = ns_dropped::HeightMapWorldSize(Stem(path), drop->heights.size());
        drop->random_first = d.random_cursor_;
        d.random_cursor_ += static_cast<std::uint64_t>(ns_dropped::SkimarkGridSize(drop->world).product());
    }
    QueueHeightDataInstall(g, std::move(drop));
}

// Main thread: the current mountain's material grid marked from a map of its size.
void LoadMaterialData(GlobalsImpl& g, std::string const& path) {
    bool const image = Extension(FileName(path)) == "png";
    std::vector<unsigned char> bytes = ReadWhole(path);
    std::optional<math::marray<math::Vec4<float>>> pixels;
    if (image)
        pixels = misc::load_png_rgba_f(std::move(bytes));
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    immortal_data_t& d = g.Session(idle).Data();
    if (!d.editor_scene_)
        throw util::exception("no mountain to mark");
    math::marray_size_t const grid = d.editor_scene_->grids_.material_idx_.size();
    std::vector<float> const values = image ? ns_dropped::MaterialValuesFromImage(*pixels, grid)
                                            : ns_dropped::MaterialValuesFromR32(bytes, grid);
    d.editor_scene_->grids_.material_idx_ =
        ns_dropped::MaterialsFromValues(values, grid, ns_dropped::MaterialThreshold(Stem(path), image));
    LOG_I << "Dropped material map marked the ground:" << path;
}

// Main thread: the decoded image over the stored ski-mark image (the live grid when the mountain has
// none stored), which becomes the live grid as well.
void InstallSkimarkImage(GlobalsImpl& g, math::marray<unsigned char> const& image) {
    static bool const box_map = misc::live_file::get_bool("editor.skimarkimport.boxmap.enabled", false);
    static float const k = misc::live_file::get_float("editor.skimarkimport.boxmap.k", 1.0f);
    static float const mul = misc::live_file::get_float("editor.skimarkimport.boxmap.mul", 1.0f);
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    immortal_data_t& d = g.Session(idle).Data();
    if (!d.editor_scene_ || !d.scene_data_)
        throw util::exception("no mountain for ski marks");
    ns_skimarkshandler::SkimarksHandler& live = d.skimarks_handler_;
    math::marray<unsigned char> stored = d.scene_data_->editor_grids_[2];
    if (stored.empty() && live.HasCells())
        stored = math::marray<unsigned char>(live.size_, std::vector<unsigned char>(live.marks_));
    math::marray<unsigned char> marks = box_map ? ns_dropped::BoxMapSkimarkImage(stored.size(), image, *d.editor_scene_, k, mul)
                                                : ns_dropped::TileSkimarkImage(std::move(stored), image);
    live.marks_ = marks.data();
    live.size_ = marks.size();
    live.dirty_rects_.clear();
    live.needs_full_upload_ = true;
    live.grid_id_ = util::next_object_id();
    d.scene_data_->editor_grids_[2] = std::move(marks);
    LOG_I << "Dropped ski-mark image installed:" << live.size_.width << "x" << live.size_.height;
}

// Main thread, at once: a Custom_Custom item on the terrain under the pointer.
void PlaceModel(GlobalsImpl& g, std::string const& path) {
    if (g.die_or_ski_ == nullptr)
        throw util::exception("no game running");
    WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
    immortal_data_t& d = g.Session(idle).Data();
    if (!d.editor_scene_)
        throw util::exception("no mountain to place a model on");
    math::Vec2<float> const pointer = kestel::env::the().input().primary_touch_rel.pos;
    math::Camera const& camera = d.camera_;
    std::array<int, 4> const viewport{0, 0, 10000, 10000};
    math::Vec3<float> near = camera.eye;
    math::Vec3<float> far = camera.target;
    float const wx = pointer.x * 10000.0f;
    float const wy = 10000.0f - pointer.y * 10000.0f;
    bool const ray = math::UnProject(camera.view_t, camera.projection_t, viewport, near.x, near.y, near.z, wx, wy, 0.0f) &&
                     math::UnProject(camera.view_t, camera.projection_t, viewport, far.x, far.y, far.z, wx, wy, 1.0f);
    if (!ray)
        throw util::exception("no pick ray from this camera");
    GameItem item;
    item.subtype_ = EGameItemSub::Custom_Custom;
    item.pos_ = ns_dropped::PickTerrainPoint(*d.editor_scene_, near, far);
    item.properties_["blend_path"] = path;
    d.editor_scene_->AddGameItem(item);
    LOG_I << "Dropped model placed at" << item.pos_.x << item.pos_.y << item.pos_.z << ":" << path;
}

void QueueFileSteps(EDroppedFileKind kind, std::string const& path, GlobalsImpl& g) {
    aawait::asyncawait& queue = *g.asyncawait_loading_;
    switch (kind) {
        case EDroppedFileKind::Overlay:
            // Decoded to tell a bad file from a good one; the import itself needs a scratch folder the
            // game does not keep, so nothing is imported.
            queue.add_async("Overlay import", [path](queue_adder) {
                Guarded(path, [&] {
                    math::marray<math::Vec4<float>> const image = misc::load_png_rgba_f(ReadWhole(path));
                    LOG_W << "Dropped overlay of" << image.size().width << "x" << image.size().height
                          << "pixels not imported: overlay import is not available";
                });
            });
            return;
        case EDroppedFileKind::HeightMap:
            // A throw in any of its steps queues nothing more.
            queue.add("Loading height data...", [&g, path](queue_adder) { Guarded(path, [&] { LoadHeightData(g, path); }); });
            return;
        case EDroppedFileKind::MaterialMap:
            queue.add("Loading material data...", [&g, path](queue_adder) { Guarded(path, [&] { LoadMaterialData(g, path); }); });
            return;
        case EDroppedFileKind::SkiMarkImage:
            queue.add_async("Skimarking", [&g, path](queue_adder adder) {
                Guarded(path, [&] {
                    std::vector<unsigned char> bytes = ReadWhole(path);
                    auto image = std::make_shared<math::marray<unsigned char>>(
                        Extension(FileName(path)) == "png" ? ns_dropped::GreyFromRgba(misc::load_png_rgba_f(std::move(bytes)))
                                                           : misc::load_png_grey_u8_or_throw(std::move(bytes)));
                    if (image->empty())
                        throw util::exception("an empty image");
                    // The session is the main thread's while loading frames run.
                    adder.add("Installing ski marks", [&g, path, image](queue_adder) {
                        Guarded(path, [&] { InstallSkimarkImage(g, *image); });
                    });
                });
            });
            return;
        default:
            return;
    }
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
        case EDroppedFileKind::Model:
            LOG_I << "Dropped model:" << path;
            Guarded(path, [&] { PlaceModel(g, path); });
            return;
        case EDroppedFileKind::Overlay:
        case EDroppedFileKind::HeightMap:
        case EDroppedFileKind::MaterialMap:
        case EDroppedFileKind::SkiMarkImage:
            if (g.asyncawait_loading_ == nullptr) {
                LOG_W << "Dropped file not loaded: no loading queue";
                return;
            }
            LOG_I << "Dropped file:" << path;
            QueueFileSteps(DroppedFileKind(path), path, g);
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
