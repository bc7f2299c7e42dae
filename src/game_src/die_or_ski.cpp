#include "game_src/die_or_ski.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <vector>

#include "game_src/globals.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_holders.h"
#include "kestel_src/env.h"
#include "kestel_src/host_options.h"
#include "kestel_src/input_state.h"
#include "util_src/frame_thread.h"
#include "util_src/log.h"
#include "util_src/worker_thread.h"

namespace game {

// What the main thread draws: plain values built by the worker, no references into live state.
struct DieOrSki::FrameData {
    struct Marker {
        float x = 0;  // drawable pixels, origin bottom left
        float y = 0;
        float size = 0;
        float r = 1, g = 1, b = 1;
    };
    float sky_r = 0, sky_g = 0, sky_b = 0;
    std::vector<Marker> markers;
    bool valid = false;

    void clear() {
        markers.clear();
        valid = false;
    }
};

namespace {

// Until the loading sequence exists, the frame shows a sky that slowly breathes and one marker per
// finger, so that headless runs and input scripts produce pictures that can be checked.
void BuildFrame(kestel::input_state const& input, kestel::int2 drawable, double seconds,
                DieOrSki::FrameData& out);

}  // namespace

DieOrSki::DieOrSki(GlobalsImpl& globals)
    : globals_(globals),
      worker_(std::make_unique<util::worker_thread>()),
      building_(std::make_unique<FrameData>()),
      ready_(std::make_unique<FrameData>()) {}

DieOrSki::~DieOrSki() {
    try {
        worker_->wait();
    } catch (std::exception const& e) {
        LOG_E << "Exception" << e.what();
    } catch (...) {
        LOG_E << "Exception unknown";
    }
}

void DieOrSki::WaitForWorker() { worker_->wait(); }

void DieOrSki::doDraw(kestel::edraw_info info) {
    (void)info;
    kestel::env& env = kestel::env::the();
    util::record_frame_thread_once();
    gl::detail::run_gl_tasks();
    if (!gl::GLGlobalState::is_constructed()) gl::GLGlobalState::construct();

    worker_->wait();
    Globals::Instance().RunMainThreadTasks(env);

    // The worker has finished: what it built is now the frame to show.
    std::swap(building_, ready_);
    kestel::frame_input_snapshot() = env.input();

    double const seconds = static_cast<double>(kestel::frame_time_ns()) * 1e-9;
    kestel::int2 const drawable = env.framebuffer_size();
    FrameData* target = building_.get();
    worker_->push_task([target, drawable, seconds] {
        BuildFrame(kestel::frame_input_snapshot(), drawable, seconds, *target);
    });
    worker_->start_batch();

    RenderFrame(env, *ready_);
    if (env.present_cb()) env.present_cb()(env);
    ++frame_count_;
}

void DieOrSki::RenderFrame(kestel::env& env, FrameData const& frame) {
    auto& gls = gl::GLGlobalState::instance();
    kestel::int2 const size = env.framebuffer_size();
    gls.requested().viewport_x = 0;
    gls.requested().viewport_y = 0;
    gls.requested().viewport_width = size.x;
    gls.requested().viewport_height = size.y;
    gls.requested().mask = "rgbad";
    gls.mark_out_of_sync();
    glClearColor(frame.sky_r, frame.sky_g, frame.sky_b, 1.0f);
    gl::BindScreenAndClear();
    if (!frame.valid) return;
    glEnable(GL_SCISSOR_TEST);
    for (auto const& m : frame.markers) {
        glScissor(static_cast<GLint>(m.x - m.size / 2), static_cast<GLint>(m.y - m.size / 2),
                  static_cast<GLsizei>(m.size), static_cast<GLsizei>(m.size));
        glClearColor(m.r, m.g, m.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

namespace {

void BuildFrame(kestel::input_state const& input, kestel::int2 drawable, double seconds,
                DieOrSki::FrameData& out) {
    out.clear();
    float const breathe = 0.5f + 0.5f * static_cast<float>(std::sin(seconds * 0.5));
    out.sky_r = 0.35f + 0.05f * breathe;
    out.sky_g = 0.55f + 0.05f * breathe;
    out.sky_b = 0.85f;
    float const size = 0.08f * static_cast<float>(std::min(drawable.x, drawable.y));
    for (auto const& touch : input.touches_px) {
        bool const down = touch.phase == kestel::einput_phase::began || touch.phase == kestel::einput_phase::held;
        out.markers.push_back({.x = touch.pos.x,
                               .y = static_cast<float>(drawable.y) - touch.pos.y,
                               .size = size,
                               .r = 1.0f,
                               .g = down ? 1.0f : 0.6f,
                               .b = down ? 1.0f : 0.2f});
    }
    out.valid = true;
}

}  // namespace

}  // namespace game
