/*
 * Fills a FrameInfo from the session, then draws a finished one on the GL thread. Filling copies
 * the scene generation, times, sky colour, touches and changed ski-mark cells, and ends with the
 * general handlers adding their own data. Drawing runs the queued GL tasks, uploads the ski-mark
 * cells, clears the screen to the sky colour and paints the touches over it. The FrameInfo carries
 * the results from one half to the other, so filling must be finished before drawing starts.
 */
#include "game_src/render_frame.h"

#include <algorithm>
#include <cmath>

#include "game_src/event_history.h"
#include "game_src/frame_info.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/game_data.h"
#include "game_src/misc_immortal_data.h"
#include "game_src/render_thread_data.h"
#include "game_src/session_info.h"
#include "game_src/skimarks/skimarks_upload.h"
#include "game_src/update_context.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_task_list.h"
#include "kestel_src/input_state.h"

namespace game {
namespace {

// A sky that slowly breathes, so consecutive pictures of a run differ in a known way.
math::Vec3<float> SkyColour(SeasonEnv const& env, float time) {
    // Swings between 0 and 1 once in 4 pi seconds, about 12.6; red and green gain at most 0.05.
    float const breathe = 0.5f + 0.5f * std::sin(time * 0.5f);
    return {env.sky_colour_.x + 0.05f * breathe, env.sky_colour_.y + 0.05f * breathe, env.sky_colour_.z};
}

void AddFingerMarkers(kestel::input_state const& input, FrameInfo& frame) {
    for (auto const& touch : input.touches_rel) {
        // White while the finger is down, orange in the other phases.
        bool const down =
            touch.phase == kestel::einput_phase::began || touch.phase == kestel::einput_phase::held;
        frame.markers_.push_back(
            {.pos = touch.pos, .colour = {1.0f, down ? 1.0f : 0.6f, down ? 1.0f : 0.2f}});
    }
}

void CreateHandlerRenderData(UpdateContext& context, FrameInfo& frame, float time, float step) {
    auto& handlers = context.general_handlers_;
    // Entry i belongs to handler i. A differing count is the one thing that rebuilds the entries.
    if (frame.handler_data_.size() != handlers.size()) {
        frame.handler_data_.clear();
        for (auto const& handler : handlers)
            frame.handler_data_.push_back(handler->impl_construct_renderdata());
    }
    if (handlers.empty())
        return;
    EventHistory const& history = context.immortal_.Data().event_history_;
    FrameEvents const frame_events(history.ThisFrame());
    SessionInfo const info = BuildSessionInfo(context, time, step, frame_events,
                                              context.immortal_.Data().head_flags_.head_byte,
                                              context.game_data_.update_count_);
    FrameInfoMutator mutator{frame};
    for (std::size_t i = 0; i < handlers.size(); ++i)
        handlers[i]->impl_create_render_data(info, mutator, frame.handler_data_[i]);
}

}  // namespace

void CreateFrameRenderData(UpdateContext& context, FrameInfo& frame, float time, float step,
                           kestel::input_state const& input) {
    immortal_data_t& d = context.immortal_.Data();
    // Must come first: the frame info is reused, and the markers below are appended to its list.
    frame.Clear();
    frame.scene_generation_ = d.scene_generation_;
    frame.time_ = time;
    frame.step_ = step;
    frame.sky_colour_ = SkyColour(d.season_env_, time);
    AddFingerMarkers(input, frame);
    ns_skimarkshandler::CopyDirtyCells(d.skimarks_handler_, frame.skimarks_patch_);
    CreateHandlerRenderData(context, frame, time, step);
}

void RenderFrame(std::uint32_t scene_generation, RenderThreadData const& render_state, FrameInfo const& frame,
                 kestel::int2 framebuffer) {
    (void)scene_generation;
    // GL objects dropped on the worker or a loading thread are deleted here, on the GL thread.
    gl::detail::run_gl_tasks();
    ns_skimarkshandler::UploadDirtyCells(frame.skimarks_patch_, render_state.skimarks_texture_,
                                         render_state.skimarks_grid_id_);
    auto& gls = gl::GLGlobalState::instance();
    gls.requested().viewport_x = 0;
    gls.requested().viewport_y = 0;
    gls.requested().viewport_width = framebuffer.x;
    gls.requested().viewport_height = framebuffer.y;
    // GL clears obey the write masks, so a narrower mask left by an earlier pass would keep old
    // colour or depth on screen.
    gls.requested().mask = "rgbad";
    gls.mark_out_of_sync();
    gls.set_clear_colour({frame.sky_colour_.x, frame.sky_colour_.y, frame.sky_colour_.z, 1.0f});
    gl::BindScreenAndClear();
    if (frame.markers_.empty())
        return;
    // For 1080 x 2400 this is 0.08 * 1080 = 86.4, cut to 86 pixels; a touch at y 0.25 has its
    // centre at 1800 and its box starting at 1756.
    float const size = 0.08f * static_cast<float>(std::min(framebuffer.x, framebuffer.y));
    for (frame_marker_t const& m : frame.markers_) {
        float const x = m.pos.x * static_cast<float>(framebuffer.x);
        float const y = (1.0f - m.pos.y) * static_cast<float>(framebuffer.y);  // GL rows start at the bottom
        gls.set_scissor(gl::scissor_box_t{.x = static_cast<std::int32_t>(x - size / 2),
                                          .y = static_cast<std::int32_t>(y - size / 2),
                                          .width = static_cast<std::int32_t>(size),
                                          .height = static_cast<std::int32_t>(size)});
        // A clear confined to the scissor box paints a flat square without a shader; where squares
        // overlap, the later marker wins.
        gls.set_clear_colour({m.colour.x, m.colour.y, m.colour.z, 1.0f});
        gls.clear(true, false);
    }
    // The scissor is lasting GL state: left set, it would confine later draws and clears to the
    // last marker's box.
    gls.set_scissor(std::nullopt);
}

}  // namespace game
