/*
 * Loads the parts of a scene: each loader picks a path by build quality, opens it through the
 * provider, and hands the stream or its raw bytes to the matching reader or decoder. The editor
 * scene combines three such parts read on parallel threads. Failures travel as exceptions, so an
 * optional that is returned always holds a value. Most loaders nest the same helpers,
 * marking_failures outside, then progress_scope, then timing_scope, with naming_file around the
 * decoding, and that nesting fixes the order of the reports.
 */
#include "game_src/serialization/part_loaders.h"

#include <chrono>
#include <exception>
#include <future>

#include "game_src/serialization/blockhandler_file.h"
#include "game_src/serialization/compressed_height.h"
#include "game_src/serialization/editor_scene_file.h"
#include "game_src/serialization/minimap_file.h"
#include "game_src/serialization/sceneinfo_file.h"
#include "gfx_src/compress_texture.h"
#include "misc_src/png_io.h"
#include "util_src/exception.h"

namespace game::ns_serialization {
namespace {

// "als_" + label: "started", then "ended", or the count of exceptions in flight when one passes.
class progress_scope {
public:
    // The count of exceptions already in flight is kept as a baseline. A scope built during
    // unwinding starts at 1, and a normal end then compares 1 with 1 and still reports "ended".
    progress_scope(load_progress_t const& progress, std::string label)
        : progress_(progress), key_("als_" + std::move(label)), in_flight_(std::uncaught_exceptions()) {
        report_progress(progress_, key_, "started");
    }
    // With a baseline of 0 and one exception passing, the value reported is "1". The count belongs
    // to the current thread, so a failure in an async task shows here once get() has rethrown it.
    // Destructors are noexcept by default: a sink that throws from this call ends the program.
    ~progress_scope() {
        int const now = std::uncaught_exceptions();
        report_progress(progress_, key_, now > in_flight_ ? std::to_string(now) : std::string("ended"));
    }
    progress_scope(progress_scope const&) = delete;
    progress_scope& operator=(progress_scope const&) = delete;

private:
    // Held by reference, so the sink must outlive the scope; the loaders pass on their own
    // caller's reference.
    load_progress_t const& progress_;
    std::string key_;
    int in_flight_;
};

// "ms_LoadScene_" + label: whole milliseconds from construction to destruction.
class timing_scope {
public:
    // start_ is the last member and is initialised last, so building the key is not part of the
    // measured time.
    timing_scope(load_progress_t const& progress, std::string label)
        : progress_(progress),
          key_("ms_LoadScene_" + std::move(label)),
          start_(std::chrono::steady_clock::now()) {}
    ~timing_scope() {
        // duration_cast cuts off the fraction: 1999 microseconds are reported as 1. The destructor
        // also runs when an exception passes, so a failed read reports its time too.
        auto const ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        report_progress(progress_, key_, std::to_string(ms.count()));
    }
    timing_scope(timing_scope const&) = delete;
    timing_scope& operator=(timing_scope const&) = delete;

private:
    load_progress_t const& progress_;
    std::string key_;
    std::chrono::steady_clock::time_point start_;
};

// Runs `read`; any failure leaves as a util::exception whose text names `path`.
template <typename F>
auto naming_file(std::string const& path, F&& read) {
    try {
        return read();
    } catch (util::exception const& e) {
        // A reader that was given the path has usually put it into its text; such an exception is
        // rethrown as it is, so the path does not appear twice. Otherwise "bad count" from a file
        // a.pbin becomes "a.pbin: bad count".
        if (std::string_view(e.what()).find(path) != std::string_view::npos)
            throw;
        throw util::exception(path + ": " + e.what());
    } catch (std::exception const& e) {
        throw util::exception(path + ": " + e.what());
    }
}

// The wrapper of the minimap, scene-info, ski-mark, environment-occlusion, avoid-data and
// block-handler loaders: a failure marks "als_except" and leaves as util::exception.
template <typename F>
auto marking_failures(load_progress_t const& progress, F&& body) {
    try {
        return body();
    } catch (std::exception const& e) {
        // The scopes inside body have been destroyed by now. For a failing minimap read the sink
        // therefore sees "started", the milliseconds, the exception count and then "als_except".
        report_progress(progress, "als_except", "operator()");
        // A bare throw keeps the original object and its type. Any other standard exception is
        // replaced by a util::exception with the same text; no path is added here, as that is the
        // work of naming_file.
        if (dynamic_cast<util::exception const*>(&e) != nullptr)
            throw;
        throw util::exception(e.what());
    }
}

// The mode is part of the contract with the provider: several callers that pass Throw use the
// holder without testing it for null, so in that mode a provider has to throw when it cannot open
// the path.
std::unique_ptr<streamholder_t> open_part(stream_provider_t const& provider, std::string const& path,
                                          EOnStreamHolderError mode) {
    return provider(path, mode);
}

SceneParts load_scene_parts_func(ESceneBuildQuality quality, stream_provider_t const& provider,
                                 ScenePaths const& paths, load_progress_t const& progress) {
    std::string const path = paths.load_gen_scene_pbin(quality);
    std::unique_ptr<streamholder_t> stream_holder = open_part(provider, path, EOnStreamHolderError::Throw);
    // Tested before the timing starts, so an empty scene file is refused under its path without a
    // timing report.
    KESTEL_ASSERT_MSG(!stream_holder->empty(), path);
    timing_scope const timing(progress, "EditorScene");
    return naming_file(path, [&] { return ReadSceneFile(stream_holder->get_stream_mutable(), path); });
}

math::marray<float> load_heights_func(ESceneBuildQuality quality, stream_provider_t const& provider,
                                      ScenePaths const& paths, load_progress_t const& progress) {
    std::string const path = paths.load_gen_game_height_data_compressed_pbin(quality);
    std::unique_ptr<streamholder_t> stream_holder = open_part(provider, path, EOnStreamHolderError::Throw);
    KESTEL_ASSERT_MSG(stream_holder != nullptr, path);
    timing_scope const timing(progress, "HeightData");
    // Reading, expanding the blocks and the size check all sit inside naming_file, so a failure in
    // any of the three names the height file.
    return naming_file(path, [&] {
        ns_compressed_hdata::CompressedHeightDataBlocks const blocks =
            ns_compressed_hdata::ReadCompressedHeights(stream_holder->get_stream_mutable(), path);
        math::marray<float> heights = blocks.to_marrayf_par();
        // Every height query samples this grid: an empty one is a broken file, not a flat mountain.
        KESTEL_ASSERT_MSG(heights.size().product() > 0, path);
        return heights;
    });
}

math::marray<unsigned char> load_materials_func(ESceneBuildQuality quality, stream_provider_t const& provider,
                                                ScenePaths const& paths, load_progress_t const& progress) {
    std::string const path = paths.load_gen_game_material_idx_png(quality);
    std::unique_ptr<streamholder_t> stream_holder = open_part(provider, path, EOnStreamHolderError::Throw);
    KESTEL_ASSERT_MSG(stream_holder != nullptr, path);
    timing_scope const timing(progress, "MaterialData");
    // The throwing decoder is used here, so an undecodable image needs no size check afterwards,
    // unlike the ski marks, whose decoder answers with an empty grid.
    return naming_file(path, [&] { return misc::load_png_grey_u8_or_throw(stream_holder->grab_raw_data()); });
}

// An image part decoded with the checking grey decoder.
math::marray<unsigned char> load_grey_png_part(stream_provider_t const& provider, std::string const& path,
                                               char const* timing_label, load_progress_t const& progress) {
    std::unique_ptr<streamholder_t> stream_holder = open_part(provider, path, EOnStreamHolderError::Throw);
    timing_scope const timing(progress, timing_label);
    return naming_file(path, [&] { return misc::load_png_grey_u8_or_throw(stream_holder->grab_raw_data()); });
}

}  // namespace

// A grey of 1 marks a cell just as 255 does. Cells with 0 are not written, so the result relies on
// a new marray_bool starting out all false. An empty image gives an empty grid.
math::marray_bool AvoidBitsFromGrey(math::marray<unsigned char> const& grey) {
    math::marray_bool bits(grey.size());
    for (std::int32_t y = 0; y < grey.size().height; ++y) {
        for (std::int32_t x = 0; x < grey.size().width; ++x) {
            if (grey(x, y) != 0)
                bits.set(x, y, true);
        }
    }
    return bits;
}

std::optional<EditorScene> load_editor_scene_func(ESceneBuildQuality quality,
                                                  stream_provider_t const& provider, ScenePaths const& paths,
                                                  load_progress_t const& progress) {
    progress_scope const progress_marker(progress, "editscene");
    // std::launch::async gives each task its own thread, so the provider and the progress sink are
    // called from three threads at once. The lambdas capture this function's parameters by
    // reference; that holds because the function does not return before the tasks are done.
    auto scene_task = std::async(std::launch::async,
                                 [&] { return load_scene_parts_func(quality, provider, paths, progress); });
    auto height_task =
        std::async(std::launch::async, [&] { return load_heights_func(quality, provider, paths, progress); });
    auto material_task = std::async(std::launch::async,
                                    [&] { return load_materials_func(quality, provider, paths, progress); });
    // All three tasks are finished before the first get() can throw, so none is still reading or
    // reporting when this function unwinds. If several fail, the caller sees the first in get()
    // order: scene, then heights, then materials; the other exceptions are dropped.
    scene_task.wait();
    height_task.wait();
    material_task.wait();
    SceneParts parts = scene_task.get();
    math::marray<float> heights = height_task.get();
    math::marray<unsigned char> materials = material_task.get();
    return EditorScene(parts.items_, parts.world_min_, parts.world_max_,
                       SceneGrids(std::move(heights), std::move(materials)), parts.sun_polar_);
}

std::optional<math::marray<unsigned char>> load_skimarks_func(ESceneBuildQuality quality,
                                                              stream_provider_t const& provider,
                                                              ScenePaths const& paths,
                                                              load_progress_t const& progress) {
    return marking_failures(progress, [&] {
        progress_scope const progress_marker(progress, "skimarks");
        std::string const path = paths.load_gen_ski_marks_jpg(quality);
        // ReturnNull makes a missing image arrive as a null holder, which the assertion below
        // turns into a failure with the path.
        std::unique_ptr<streamholder_t> stream_holder_jpg =
            open_part(provider, path, EOnStreamHolderError::ReturnNull);
        KESTEL_ASSERT_MSG(stream_holder_jpg != nullptr, path);
        timing_scope const timing(progress, "SkiMarks_JPG");
        math::marray<unsigned char> image =
            naming_file(path, [&] { return misc::load_png_grey_u8(stream_holder_jpg->grab_raw_data()); });
        // An image that does not decode comes back as 0 x 0: a grid without cells, which every stamp
        // would write past. The load fails here instead, naming the file.
        if (image.size().product() == 0)
            throw util::exception(path + ": the ski-mark image does not decode to any cells (" +
                                    std::to_string(image.size().width) + " x " +
                                    std::to_string(image.size().height) + ")");
        return std::optional<math::marray<unsigned char>>(std::move(image));
    });
}

std::optional<MiniMap> load_minimap_func(ESceneBuildQuality quality, stream_provider_t const& provider,
                                         ScenePaths const& paths, load_progress_t const& progress) {
    return marking_failures(progress, [&] {
        // Declared before the timing scope and so destroyed after it: the milliseconds are
        // reported first, then "ended". Opening the stream happens in between, which puts it under
        // the part's marker but outside the measured time.
        progress_scope const progress_marker(progress, "minimap");
        std::string const path = paths.load_gen_minimap_pbin(quality);
        std::unique_ptr<streamholder_t> stream_holder =
            open_part(provider, path, EOnStreamHolderError::Throw);
        timing_scope const timing(progress, "Minimap");
        return std::optional<MiniMap>(
            naming_file(path, [&] { return ReadMinimapFile(stream_holder->get_stream_mutable(), path); }));
    });
}

std::optional<ns_scene::SceneInfo> load_sceneinfo_func(ESceneBuildQuality quality,
                                                       stream_provider_t const& provider,
                                                       ScenePaths const& paths,
                                                       load_progress_t const& progress) {
    return marking_failures(progress, [&] {
        progress_scope const progress_marker(progress, "sceneinfo");
        std::string const path = paths.load_gen_sceneinfo_pbin(quality);
        std::unique_ptr<streamholder_t> stream_holder =
            open_part(provider, path, EOnStreamHolderError::Throw);
        timing_scope const timing(progress, "SceneInfo");
        // The stream belongs to stream_holder, which stays alive until the reader has returned a
        // complete value. The same holds for the minimap and block-handler loaders.
        return std::optional<ns_scene::SceneInfo>(
            naming_file(path, [&] { return ReadSceneInfoFile(stream_holder->get_stream_mutable(), path); }));
    });
}

std::optional<math::marray<unsigned char>> load_envocc_func(ESceneBuildQuality quality,
                                                            stream_provider_t const& provider,
                                                            ScenePaths const& paths,
                                                            load_progress_t const& progress) {
    return marking_failures(progress, [&] {
        progress_scope const progress_marker(progress, "envocc");
        // The opening, timing and decoding happen in load_grey_png_part; this loader adds the
        // markers and wraps the grid.
        return std::optional<math::marray<unsigned char>>(
            load_grey_png_part(provider, paths.load_gen_occlusion_env_png(quality), "EnvOcc", progress));
    });
}

std::optional<std::map<EGroundMaterial, ns_ground::BlockHandler>> load_blockhandlers_func(
    ESceneBuildQuality quality, stream_provider_t const& provider, ScenePaths const& paths,
    load_progress_t const& progress) {
    return marking_failures(progress, [&] {
        progress_scope const progress_marker(progress, "bh");
        std::string const path = paths.load_gen_blockhandlers_pbin(quality);
        std::unique_ptr<streamholder_t> stream_holder =
            open_part(provider, path, EOnStreamHolderError::Throw);
        timing_scope const timing(progress, "BlockHandlers");
        return std::optional<blockhandlers_t>(naming_file(
            path, [&] { return ReadBlockHandlerFile(stream_holder->get_stream_mutable(), path); }));
    });
}

std::optional<math::marray_bool> load_avoiddata_func(ESceneBuildQuality quality,
                                                     stream_provider_t const& provider,
                                                     ScenePaths const& paths,
                                                     load_progress_t const& progress) {
    return marking_failures(progress, [&] {
        progress_scope const progress_marker(progress, "avoid");
        // The "Avoiddata" time ends when the helper returns, so it covers decoding the image but
        // not the conversion to bits below.
        math::marray<unsigned char> const grey =
            load_grey_png_part(provider, paths.load_gen_avoiddata_png(quality), "Avoiddata", progress);
        return std::optional<math::marray_bool>(AvoidBitsFromGrey(grey));
    });
}

std::optional<loaded_compressed_textures_t> load_compressed_textures_func(ESceneBuildQuality quality,
                                                                          stream_provider_t const& provider,
                                                                          ScenePaths const& paths,
                                                                          load_progress_t const& progress) {
    progress_scope const progress_marker(progress, "comptex");
    loaded_compressed_textures_t rtextures;
    // One texture of the pair. A null holder is tolerated here and leaves `out` as it was
    // constructed; the size checks after both reads decide whether that is a failure. The timing
    // is reported either way, so a missing file shows up as a time near zero.
    auto read = [&](std::string const& path, char const* timing_label, gl::CompressedTexture& out) {
        std::unique_ptr<streamholder_t> holder = open_part(provider, path, EOnStreamHolderError::ReturnNull);
        timing_scope const timing(progress, timing_label);
        if (holder != nullptr)
            out = gfx::CompressTexture::LoadCompressedTexture(holder->grab_raw_data(), path);
    };
    read(paths.load_gen_occlusion_soft_r_etc2(quality), "OccTexSoft", rtextures.soft_);
    read(paths.load_gen_occlusion_hard_r_etc2(quality), "OccTexHard", rtextures.hard_);
    // Widened before multiplying: 65536 x 65536 is 2^32, which in 32 bits would wrap to 0 and make
    // a huge texture look empty. The test also relies on an unread texture having a zero side.
    auto empty = [](gl::CompressedTexture const& t) { return std::uint64_t{t.width} * t.height == 0; };
    // Checked after both reads, so the timings of both textures are reported even if the first is
    // empty. The text carries paths.firstname_ and not the path of the texture.
    KESTEL_ASSERT_MSG(!empty(rtextures.soft_), paths.firstname_);
    KESTEL_ASSERT_MSG(!empty(rtextures.hard_), paths.firstname_);
    return rtextures;
}

}  // namespace game::ns_serialization
