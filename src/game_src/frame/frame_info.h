#pragma once
// One frame's render data: everything the main thread's render passes need to draw a frame, and
// nothing else. The worker's render-data job (render_frame.h) fills it; the passes read it by
// const&, never the live session, and write nothing back: what they keep between frames is the
// render side's (render_passes.h). Plain values: no pointers into the session, no GL names.
//
// A frame info is large and never copied: the frame pool (frame_pool.h) allocates it once, 64-byte
// aligned, and hands it between the threads; the job refills it frame after frame, clearing its
// containers so their capacity survives. The render data of item renderers and general handlers is
// constructed the first time they run on a frame info and refilled on every later use.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <boost/container/static_vector.hpp>

#include "game_src/frame/render_switches.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/frame/render_target_sizes.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/scene_proxy.h"
#include "gfx_src/render_context.h"
#include "math_src/camera.h"
#include "math_src/vec.h"

namespace game {

// The post-processing inputs the render-data job derives from the session.
struct post_process_settings_t {
    std::optional<float> gamma;  // 1 / the light's gamma denominator; empty with gamma off
    float film_grain = 0.0f;
    std::uint8_t dither = 0;
    std::uint8_t anti_aliasing = 0;
    std::uint8_t tone_mapping = 0;
    float chromatic_aberration = 0.0f;
    std::uint8_t fog = 0;
    float vignette_amount = 0.0f;
    math::Vec3<float> vignette_colour;
};

struct post_process_params_t {
    std::uint8_t menu_newer = 0;  // the newest menu opening is newer than every closing
    std::uint8_t popup_open = 0;
    post_process_settings_t settings;
};

// One rectangle of ski-mark texels in the staging bytes: `level` is the mipmap level; x and y are
// already divided by 2^level.
struct skimarks_region_t {
    std::uint64_t offset = 0;  // into the staging bytes
    std::int32_t level = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The changed ski-mark texels of one frame, for the texture. One frame uploads at most 32 regions
// and 4096 bytes; what does not fit stays in the session's dirty list for the next frame.
struct skimarks_staging_t {
    static constexpr std::size_t kMaxBytes = 4096;
    static constexpr std::size_t kMaxRegions = 32;

    math::Vec2<std::int32_t> grid_size;  // of the session's ski-mark image
    std::int32_t grid_id = 0;            // its SkimarksHandler::grid_id_
    std::array<std::uint8_t, kMaxBytes> bytes{};
    std::uint64_t length = 0;
    std::array<skimarks_region_t, kMaxRegions> regions{};
    std::uint64_t region_count = 0;
    // The job's working images of one rectangle: level 0, 1 and 2.
    std::array<std::vector<std::uint8_t>, 3> scratch;
};

struct sound_request_frame_t {
    std::string wave;
    std::uint32_t volume = 0;
    std::uint32_t pan = 0;
};

struct item_render_data_t {
    std::uint8_t base_type = 0;
    boost::any data;  // the renderer's own render-data record
};

struct handler_render_data_t {
    std::int32_t handler_id = 0;
    boost::any data;  // the handler's own render-data record
};

// One finger on the screen, marked while the touch-marker render switch is on (debugging input).
struct frame_marker_t {
    math::Vec2<float> pos;  // fraction of the drawable, x right, y down
    math::Vec3<float> colour;
};

struct alignas(64) FrameInfo {
    static constexpr std::size_t kMaxHandlers = 46;

    FrameInfo();
    ~FrameInfo();
    FrameInfo(FrameInfo const&) = delete;
    FrameInfo& operator=(FrameInfo const&) = delete;

    std::vector<std::uint32_t> scratch_ids_;
    // Entity indices by base type: to draw (nearest first); only in the occlusion camera's view
    // (ascending); in the camera's view (the job's intermediate result).
    std::array<std::vector<std::uint32_t>, kBaseTypeCount> visible_items_;
    std::array<std::vector<std::uint32_t>, kBaseTypeCount> occlusion_only_items_;
    std::array<std::vector<std::uint32_t>, kBaseTypeCount> camera_frustum_items_;
    material_batches_t material_batches_;
    occlusion_batches_t occlusion_batches_;
    named_quad_batches_t quad_batches_;
    named_quad_batches_t beam_batches_;
    meshid_batches_t meshid_batches_;
    coloured_batches_t coloured_batches_;
    std::int32_t scene_generation_ = 0;  // of the session the frame was built for
    float time_ = 0.0f;                  // game seconds the frame was built for
    float step_ = 0.0f;
    math::Camera camera_;
    math::Camera occlusion_camera_;  // orthographic, looking along the sun
    std::vector<item_render_data_t> item_render_data_;
    std::optional<std::uint8_t> session_option_;
    std::uint64_t frame_number_ = 0;  // its lowest bit alternates the two occlusion targets
    SceneProxy height_query_;
    skimarks_staging_t skimarks_;
    float cover_ = 0.0f;  // at 1 or more no 3D pass is drawn
    gfx::LightEnv light_;
    post_process_params_t post_process_;
    layers_t layers_;
    std::vector<sound_request_frame_t> sound_requests_;
    std::uint8_t into_bound_framebuffer_ = 0;  // 1: a PostPassIntoBoundFramebuffer event this update
    std::int32_t perspective_ = 1;
    std::function<void(FrameInfo const&)> after_layers_;  // cleared by every job
    RenderSwitches render_switches_;
    RenderTargetSizes target_sizes_;
    math::Vec3<float> player_centre_;
    boost::container::static_vector<handler_render_data_t, kMaxHandlers> handler_render_data_;
    std::array<std::int32_t, 2> quality_{3, 3};
    std::array<std::uint8_t, 2> gfx_quality_{3, 3};
    std::string debug_text_left_;
    std::string debug_text_right_;

    // Drawn by the render passes until the environment draws the sky.
    math::Vec3<float> sky_colour_;
    std::vector<frame_marker_t> markers_;  // empty unless the touch-marker switch is on
};

// The writer every create-render-data function gets: the frame being built. Never kept beyond the
// call it is handed to.
struct FrameInfoMutator {
    FrameInfo& frame;
};

}  // namespace game
