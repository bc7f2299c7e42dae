/*
 * Loads a scene by running one asynchronous task per wanted part and assembling the results on the
 * calling thread. The two entry points only work out a name and a scene_source_t, and LoadScene
 * does the rest without knowing where the files lie. It normalises and checks the name, launches
 * the tasks, waits for them and collects their results. The scene data is built last because it
 * needs the world rectangle of the finished editor scene. Time spent in asset reads adds up in one
 * counter shared by all loads.
 */
#include "game_src/serialization/scene_loader.h"

#include <chrono>
#include <future>
#include <mutex>
#include <optional>

#include "game_src/scene/ground_mesh.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_header.h"
#include "game_src/serialization/blockhandler_file.h"
#include "game_src/serialization/part_loaders.h"
#include "kestel_src/assets.h"
#include "misc_src/file_io.h"
#include "misc_src/png_io.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game::ns_serialization {
namespace {

// The cast cuts off fractions, so 1999 microseconds count as 1 ms.
std::int64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// "ms_LoadScene_FullScene" on every exit of LoadScene.
struct full_scene_timer {
    load_progress_t const& progress;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~full_scene_timer() {
        report_progress(progress, "ms_LoadScene_FullScene", std::to_string(elapsed_ms(start)));
    }
};

// The suffix is cut before the letters are lowered, so only a lower-case ".scene" matches, and its
// last occurrence goes even in mid-name: "Firn Horn.scene" becomes "firn_horn" and "a.scene.b"
// becomes "a.b". Bytes other than blanks and A to Z stay as they are.
std::string normalise_name(std::string name) {
    std::size_t const at = name.rfind(".scene");
    if (at != std::string::npos)
        name.erase(at, 6);
    for (char& c : name) {
        if (c == ' ')
            c = '_';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The process-wide time spent reading scene files from the assets, guarded by its own mutex.
std::mutex disc_time_lock;
std::int64_t disc_time_ms = 0;

// An occlusion image from its PNG part: 16 x 16 bytes of 255 unless the provider delivers the file.
math::marray<unsigned char> load_occlusion_png(ScenePaths const& paths, ESceneBuildQuality quality,
                                               std::string const& base, stream_provider_t const& provider) {
    math::marray<unsigned char> image({16, 16}, std::vector<unsigned char>(16 * 16, 255));
    std::string const path = filename_to_priopath(paths, quality, paths.plain_name(base, "png"));
    if (std::unique_ptr<streamholder_t> holder = provider(path, EOnStreamHolderError::ReturnNull)) {
        // The provider is called before the try, so its own exceptions pass unchanged. Decoding
        // errors get the path put in front, as the decoder is given bytes and no file name.
        try {
            image = misc::load_png_grey_u8_or_throw(holder->grab_raw_data());
        } catch (std::exception const& e) {
            throw util::exception(path + ": " + e.what());
        }
    }
    return image;
}

template <typename T>
std::optional<std::future<std::optional<T>>> launch_if(bool wanted, std::function<std::optional<T>()> load) {
    if (!wanted)
        return std::nullopt;
    // The async policy forces a thread; under the default policy the work could be deferred until
    // wait() and run on the caller. An exception from load is kept in the future and comes out of
    // get().
    return std::async(std::launch::async, std::move(load));
}

}  // namespace

loaded_scene_t LoadScene(ESceneBuildQuality quality, std::string name, scene_parts_wanted_t const& wanted,
                         scene_source_t const& source, load_progress_t const& progress) {
    full_scene_timer const timer{progress};
    // The numbers rise in order, 0 to 10 for "als_ls" and 0 to 6 for "als_ls_lsd", so the last one
    // reported shows which phase a failed load had reached.
    auto step = [&](char const* key, int value) { report_progress(progress, key, std::to_string(value)); };
    name = normalise_name(std::move(name));
    KESTEL_ASSERT_MSG(IsSceneNameSafe(name), "name:" << name);
    KESTEL_ASSERT(!wanted.scene_data_ || wanted.editor_scene_);

    step("als_ls", 0);
    ScenePaths const paths{source.path_fn, source.exists_fn, name};
    step("als_ls", 1);
    step("als_ls", 2);

    step("als_ls", 3);
    bool const with_data = wanted.scene_data_;
    bool const compressed = source.compressed_textures;
    stream_provider_t const& provider = source.provider;
    // The inner lambda copies loader, a parameter that is gone once run returns, but refers to
    // quality, provider, paths and progress. These must outlive the tasks, and do: the futures are
    // declared after them, and the destructor of a future from std::async blocks until its task
    // ends, even if a later launch throws.
    auto run = [&](auto loader) {
        return [&, loader] { return loader(quality, provider, paths, progress); };
    };
    auto f_scene = launch_if<EditorScene>(wanted.editor_scene_, run(load_editor_scene_func));
    auto f_skimarks = launch_if<math::marray<unsigned char>>(wanted.ski_marks_, run(load_skimarks_func));
    auto f_minimap = launch_if<MiniMap>(wanted.minimap_, run(load_minimap_func));
    auto f_sceneinfo = launch_if<ns_scene::SceneInfo>(wanted.scene_info_, run(load_sceneinfo_func));
    auto f_envocc = launch_if<math::marray<unsigned char>>(with_data, run(load_envocc_func));
    auto f_blockhandlers = launch_if<blockhandlers_t>(with_data, run(load_blockhandlers_func));
    auto f_avoid = launch_if<math::marray_bool>(with_data, run(load_avoiddata_func));
    auto f_textures =
        launch_if<loaded_compressed_textures_t>(with_data && compressed, run(load_compressed_textures_func));

    step("als_ls", 4);
    // wait() does not rethrow, so every launched task has finished before a failure surfaces
    // below.
    auto wait = [](auto& f) {
        if (f)
            f->wait();
    };
    wait(f_scene), wait(f_skimarks), wait(f_minimap), wait(f_sceneinfo);
    wait(f_envocc), wait(f_blockhandlers), wait(f_avoid), wait(f_textures);

    step("als_ls", 5);
    // get() rethrows what the task threw, so with several failures the caller sees the first in
    // the order below: a failed editor scene hides a failed minimap. A part that was not launched
    // gives an empty optional.
    auto get = [](auto& f) { return f ? f->get() : std::nullopt; };
    loaded_scene_t loaded;
    loaded.editor_scene_ = get(f_scene);
    loaded.ski_marks_ = get(f_skimarks);
    loaded.minimap_ = get(f_minimap);
    loaded.scene_info_ = get(f_sceneinfo);
    auto new_env_occ = get(f_envocc);
    auto new_blockhandlers = get(f_blockhandlers);
    auto new_avoid_data = get(f_avoid);
    auto new_compressed_textures = get(f_textures);
    step("als_ls", 6);
    step("als_ls", 7);

    // Unwanted parts are empty by design, so only wanted ones are tested.
    if (wanted.editor_scene_)
        KESTEL_ASSERT(loaded.editor_scene_.has_value());
    if (wanted.minimap_)
        KESTEL_ASSERT(loaded.minimap_.has_value());
    if (wanted.scene_info_)
        KESTEL_ASSERT(loaded.scene_info_.has_value());
    if (wanted.ski_marks_)
        KESTEL_ASSERT(loaded.ski_marks_.has_value());
    step("als_ls", 8);
    if (with_data) {
        step("als_ls_lsd", 0);
        KESTEL_ASSERT(new_env_occ.has_value());
        KESTEL_ASSERT(new_blockhandlers.has_value());
        KESTEL_ASSERT(new_avoid_data.has_value());
        // A grid without cells is still an engaged optional, so its size needs a test of its own;
        // 0 x 512 gives a product of 0.
        KESTEL_ASSERT(new_avoid_data->voxels().product() > 0);
        if (compressed) {
            KESTEL_ASSERT(new_compressed_textures.has_value());
            KESTEL_ASSERT(new_compressed_textures->soft_.size().x * new_compressed_textures->soft_.size().y >
                          0);
            KESTEL_ASSERT(new_compressed_textures->hard_.size().x * new_compressed_textures->hard_.size().y >
                          0);
        }

        step("als_ls_lsd", 1);
        // Engaged here: the assertion at the top ties scene data to the editor scene, and its
        // value was tested after get().
        EditorScene const& editor = *loaded.editor_scene_;
        auto scene_data = std::make_unique<SceneData>();
        scene_data->Reset(editor.world_min_.x, editor.world_min_.y, editor.world_max_.x, editor.world_max_.y);
        scene_data->env_occlusion_ = std::move(*new_env_occ);

        step("als_ls_lsd", 2);
        ns_ground::InstallGroundBlocks(*scene_data, std::move(*new_blockhandlers));

        step("als_ls_lsd", 3);
        if (compressed) {
            scene_data->occlusion_soft_compressed_ = std::move(new_compressed_textures->soft_);
            scene_data->occlusion_hard_compressed_ = std::move(new_compressed_textures->hard_);
        }
        step("als_ls_lsd", 4);
        // The PNGs are read here on the calling thread, after the tasks have ended, and go into
        // other members than the compressed textures do.
        if (!compressed) {
            scene_data->occlusion_soft_ = load_occlusion_png(paths, quality, "occlusion_soft_r", provider);
            scene_data->occlusion_hard_ = load_occlusion_png(paths, quality, "occlusion_hard_r", provider);
        }
        step("als_ls_lsd", 5);
        scene_data->avoid_data_ = std::move(*new_avoid_data);
        step("als_ls_lsd", 6);
        loaded.scene_data_ = std::move(scene_data);
    }
    step("als_ls", 9);
    step("als_ls", 10);
    return loaded;
}

stream_provider_t MakeAssetStreamProvider(load_progress_t progress) {
    // std::function needs a copyable target and a mutex is not copyable, so copies of the provider
    // share one through the pointer and still exclude each other.
    auto lock = std::make_shared<std::mutex>();
    return [lock, progress = std::move(progress)](
               std::string const& vpath, EOnStreamHolderError mode) -> std::unique_ptr<streamholder_t> {
        KESTEL_ASSERT(!vpath.empty());
        std::lock_guard const guard(*lock);
        // Taken after the lock, so time spent waiting for another thread's read is not counted.
        auto const start = std::chrono::steady_clock::now();
        // A destructor does the accounting so that the null returns and the throws below are
        // counted too. It runs while guard is still held. Each read is cut to whole milliseconds
        // before it is added: three reads of 0.7 ms add 0.
        struct disc_timer {
            load_progress_t const& progress;
            std::chrono::steady_clock::time_point start;
            ~disc_timer() {
                // The stream mutex is not enough here, because each provider has its own while the
                // total is shared. Reporting under this lock keeps the totals going out in order.
                std::lock_guard const g(disc_time_lock);
                disc_time_ms += elapsed_ms(start);
                report_progress(progress, "ms_LoadScene_Disc", std::to_string(disc_time_ms));
            }
        } const timer{progress, start};

        std::optional<std::vector<unsigned char>> bytes = kestel::assets::load_raw(vpath);
        if (!bytes) {
            if (mode == EOnStreamHolderError::ReturnNull)
                return nullptr;
            LOG_W << "Error loading raw: " + vpath;
            throw util::exception("Error loading raw: " + vpath);
        }
        // A zero-byte asset is handled like a missing one but with its own text, so a holder
        // returned here has at least one byte.
        if (bytes->empty()) {
            if (mode == EOnStreamHolderError::ReturnNull)
                return nullptr;
            throw util::exception("Data was empty for path: " + vpath);
        }
        return std::make_unique<streamholder_t>(std::move(*bytes));
    };
}

stream_provider_t MakeFileSystemStreamProvider() {
    auto lock = std::make_shared<std::mutex>();
    return [lock](std::string const& path, EOnStreamHolderError mode) -> std::unique_ptr<streamholder_t> {
        std::lock_guard const guard(*lock);
        if (path.empty()) {
            if (mode == EOnStreamHolderError::ReturnNull)
                return nullptr;
            throw util::exception("Cannot find path: " + path);
        }
        bool const exists = misc::file_io::file_exists(path);
        LOG_I << "file_io::file_exists(path)"
              << "=" << exists;
        if (exists)
            LOG_I << "file_io::file_size(path)"
                  << "=" << static_cast<unsigned long long>(misc::file_io::file_size(path));
        std::optional<std::vector<unsigned char>> raw_data = misc::file_io::file_to_ubytevec(path);
        KESTEL_ASSERT_MSG(raw_data.has_value(), path);
        return std::make_unique<streamholder_t>(std::move(*raw_data));
    };
}

loaded_scene_t LoadSceneFromAssets(ESceneBuildQuality quality, std::string const& ifirstname,
                                   scene_parts_wanted_t const& wanted, load_progress_t const& progress) {
    KESTEL_ASSERT(ifirstname.empty() == false);
    std::string const firstname = ifirstname;
    // path_fn keeps the name as passed for the folder, while LoadScene normalises its own copy for
    // the file names. "firnhorn" and "a.json" give "Scenes/firnhorn/a.json".
    scene_source_t const source{
        .path_fn = [firstname](std::string const& file) { return "Scenes/" + firstname + "/" + file; },
        .exists_fn = [](std::string const& vpath) { return kestel::assets::is_vpath_in_assets(vpath); },
        .provider = MakeAssetStreamProvider(progress),
        .compressed_textures = true};
    return LoadScene(quality, firstname, wanted, source, progress);
}

loaded_scene_t LoadSceneFromFileSystem(ESceneBuildQuality quality, std::string_view path,
                                       scene_parts_wanted_t const& wanted, load_progress_t const& progress) {
    // The folder keeps its separator; the scene's name is the file name up to its first '.'.
    std::size_t const cut = path.find_last_of("/\\");
    std::string const folder(cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1));
    std::string_view const filename = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // Without a dot, find gives npos and the whole file name is taken. A bare "alp.scene.json"
    // gives the name "alp" and an empty folder, so its files are looked up relative to the working
    // directory.
    std::string const first_name(filename.substr(0, filename.find('.')));
    scene_source_t const source{.path_fn = [folder](std::string const& file) { return folder + file; },
                                .exists_fn = [](std::string const& p) { return misc::file_io::file_exists(p); },
                                .provider = MakeFileSystemStreamProvider(),
                                .compressed_textures = false};
    return LoadScene(quality, first_name, wanted, source, progress);
}

}  // namespace game::ns_serialization
