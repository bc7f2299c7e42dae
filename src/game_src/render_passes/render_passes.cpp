#include "game_src/render_passes/render_passes.h"

#include <chrono>
#include <string>

#include "game_src/frame/frame_info.h"
#include "game_src/skimarks/frame_skimarks.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/render_passes/frame_stats.h"
#include "game_src/render_passes/layer_draw.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/render_passes/occlusion_pass.h"
#include "game_src/frame/render_thread_data.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_syncer.h"
#include "gl_src/gl_task_list.h"

namespace game {
namespace {

using clock_t_ = std::chrono::steady_clock;

// Times one pass for the frame statistics; with pass timing on, the pass's GPU work is waited for.
class PassTimer {
public:
    explicit PassTimer(ERenderPass pass) : pass_(pass), start_(clock_t_::now()) {}
    void Next(ERenderPass pass) {
        End();
        pass_ = pass;
        start_ = clock_t_::now();
    }
    void End() {
        if (!FrameStatsTimePasses())
            return;
        gl::FinishGL();
        FrameStatsRecordPass(pass_,
                             std::chrono::duration<double, std::milli>(clock_t_::now() - start_).count());
    }

private:
    ERenderPass pass_;
    clock_t_::time_point start_;
};

struct target_format_t {
    GLenum internal_format;
    GLenum format;
    GLenum type;
};

constexpr target_format_t kDepth24{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
constexpr target_format_t kRgba8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
constexpr target_format_t kRgb8{GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
constexpr target_format_t kRgba32f{GL_RGBA32F, GL_RGBA, GL_FLOAT};

// Storage of the same shape is kept: no GL call unless the size or format changed.
void EnsureTarget(gl::GLTextureHolder& target, math::Vec2<std::int32_t> size, target_format_t f,
                  std::string_view label) {
    math::Vec2<std::int32_t> const s{std::max(size.x, 1), std::max(size.y, 1)};
    target.upload_impl(1, s, f.type, nullptr, f.format, f.internal_format, GL_TEXTURE_2D, label);
}

void SetViewport(gl::GLGlobalState& gls, math::Vec2<std::int32_t> origin, math::Vec2<std::int32_t> size) {
    gl::RenderState& r = gls.requested();
    r.viewport_x = origin.x;
    r.viewport_y = origin.y;
    r.viewport_width = size.x;
    r.viewport_height = size.y;
    gls.mark_out_of_sync();
}

// 1. The frame's ski-mark bytes go to the next buffer of the ring, where the ground group takes
// them from. The buffer is unbound afterwards so that other texture uploads read client memory.
void StageSkiMarkBytes(FrameInfo const& frame, gfx::RenderLoopData& loop, gl::GLGlobalState& gls,
                       skimarks_render_record_t& record) {
    gl::GLuint const buffer = loop.unpack_ring.Advance();
    skimarks_staging_t const& staging = frame.skimarks_;
    if (staging.length != 0 && buffer != 0) {
        gls.bind_pixel_unpack_buffer(buffer);
        gls.set_pixel_store_alignment(GL_UNSIGNED_BYTE, 1);
        gls.write_bound_pixel_unpack_buffer(
            staging.bytes.data(), static_cast<std::size_t>(std::min<std::uint64_t>(staging.length, staging.bytes.size())));
        gls.bind_pixel_unpack_buffer(0);
    }
    record.staging_buffer = buffer;
}

// 4. The targets of the frame's sizes; q is the second graphics-quality byte.
void PrepareTargets(FrameInfo const& frame, gfx::RenderLoopData& loop) {
    bool const high = frame.gfx_quality_[1] == 7;
    math::Vec2<std::int32_t> const render = frame.target_sizes_.render;
    EnsureTarget(loop.camera_color, render, high ? kRgba32f : kRgba8, "camera_color_ref");
    EnsureTarget(loop.camera_depth, render, kDepth24, "camera_depth_ref");
    EnsureTarget(loop.depthblur_color[0], render, high ? kRgba32f : kRgb8, "depthblur_color_0");
    EnsureTarget(loop.depthblur_color[1], render, high ? kRgba32f : kRgb8, "depthblur_color_1");
    EnsureTarget(loop.occlusion_depth[frame.frame_number_ & 1], frame.target_sizes_.occlusion, kDepth24,
                 "occlusion_depth_ref");
    loop.scene_colour = &loop.GetTexture("ocamera_color", 0);
    loop.menu_color_texture = loop.depthblur_color[0].texture.value_or(0);
    loop.menu_color_width = loop.depthblur_color[0].width;
}

// The target is cleared and the casters drawn only when that changes what the lit programs read: a
// frame without casters whose target already holds the cleared depth skips the pass (a whole-target
// clear is most of its cost under a software renderer).
void RenderOcclusionPass(FrameInfo const& frame, gfx::RenderLoopData& loop, gl::GLGlobalState& gls) {
    std::size_t const parity = frame.frame_number_ & 1;
    gl::GLTextureHolder const& depth = loop.occlusion_depth[parity];
    gfx::RenderLoopData::cleared_depth_t& cleared = loop.occlusion_depth_cleared[parity];
    gfx::RenderLoopData::cleared_depth_t const now{.texture = depth.texture.value_or(0),
                                              .generation = depth.generation};
    bool const known_clear = now.texture != 0 && cleared == now;
    EOcclusionWork const work = OcclusionPassWork(frame, known_clear);
    if (work == EOcclusionWork::None)
        return;
    cleared = work == EOcclusionWork::Clear ? now : gfx::RenderLoopData::cleared_depth_t{};
    math::Vec2<std::int32_t> const size{depth.width, depth.height};
    gl::GLFBOHolder& fbo = loop.occlusion_framebuffers[parity];
    fbo.set_texture_attachment(GL_DEPTH_ATTACHMENT, depth);
    gls.requested().mask = "d";
    gls.requested().clear_depth = 1.0f;
    SetViewport(gls, {0, 0}, size);
    fbo.push_and_clear();
    // A one-texel border keeps the cleared depth: beyond the target nothing casts a shadow.
    SetViewport(gls, {1, 1}, {std::max(size.x - 2, 1), std::max(size.y - 2, 1)});
    if (work == EOcclusionWork::ClearAndDraw)
        DrawOcclusionPass(frame, loop);
}

gfx::RenderPassContext MakePassContext(FrameInfo const& frame, render_frame_resources_t const& r) {
    return gfx::RenderPassContext{.environment = {.sun_direction = frame.height_query_.sun_dir_,
                                             .second_light = frame.height_query_.shadow_dir_},
                             .scene_min = frame.height_query_.world_min_,
                             .scene_max = frame.height_query_.world_max_,
                             .lighting = frame.light_,
                             .brightness = 1.0f,
                             .shader_quality = static_cast<gfx::EShaderQuality>(frame.gfx_quality_[0]),
                             .render_loop_data = &r.loop,
                             .textures = &r.textures};
}

// Binds the scene framebuffer with "ocamera_color" and "ocamera_depth" at the render size and
// clears it to the sky.
void BindSceneTarget(FrameInfo const& frame, gfx::RenderLoopData& loop, gl::GLGlobalState& gls) {
    bool const high = frame.gfx_quality_[1] == 7;
    math::Vec2<std::int32_t> const render = frame.target_sizes_.render;
    gl::GLTextureHolder& colour = loop.GetTexture("ocamera_color", 0);
    gl::GLTextureHolder& depth = loop.GetTexture("ocamera_depth", 0);
    EnsureTarget(colour, render, high ? kRgba32f : kRgba8, "ocamera_color");
    EnsureTarget(depth, render, kDepth24, "ocamera_depth");
    gl::GLFBOHolder& fbo = loop.framebuffers[3];
    fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, colour);
    fbo.set_texture_attachment(GL_DEPTH_ATTACHMENT, depth);
    RequestOpaqueState(gls, true);
    SetViewport(gls, {0, 0}, {colour.width, colour.height});
    gls.set_clear_colour(SceneClearColour(frame.light_, frame.sky_colour_));
    fbo.push_and_clear();
    loop.scene_colour = &colour;
}

void RenderScenePass(FrameInfo const& frame, render_frame_resources_t const& r, gl::GLGlobalState& gls) {
    gfx::RenderLoopData& loop = r.loop;
    BindSceneTarget(frame, loop, gls);
    gl::GLTextureHolder const& occlusion = loop.occlusion_depth[frame.frame_number_ & 1];
    gfx::RenderPassContext const context = MakePassContext(frame, r);
    RenderMaterialPass({.frame = frame,
                        .context = context,
                        .occlusion_depth_texture = occlusion.texture.value_or(0),
                        .shading = {.flag = 1, .time = frame.time_},
                        .occlusion_texture = &occlusion,
                        .render_state = &r.render_state,
                        .skimarks_fence = &r.loop.skimarks_fence});
}

// The query-then-render rule of the handlers' passes; a name not in the list draws nothing.
IGeneralHandler* WantsRender(render_frame_resources_t const& r, std::string const& name,
                             FrameInfo const& frame) {
    IGeneralHandler* handler = FindHandlerByName(r.handlers, name);
    return handler != nullptr && handler->impl_wants_render(frame) ? handler : nullptr;
}

void RenderHandler(render_frame_resources_t const& r, std::string const& name, FrameInfo const& frame) {
    if (IGeneralHandler* handler = WantsRender(r, name, frame))
        handler->impl_render(frame);
}

void RenderHandlerPasses(FrameInfo const& frame, render_frame_resources_t const& r, gl::GLGlobalState& gls) {
    static std::string const kBefore[] = {"depth_blur", "metrics_texts"};
    static std::string const kAfter[] = {"playbuttons", "arw", "ingame_instructions", "snowfall"};
    for (std::string const& name : kBefore)
        RenderHandler(r, name, frame);
    static std::string const kMenu = "gamemenu";
    if (WantsRender(r, kMenu, frame) != nullptr) {
        // The menu draws over the scene colour (depth-blur target 0 once the blur has drawn, else the
        // scene target), so that the post-process pass shows it.
        gfx::RenderLoopData& loop = r.loop;
        gl::GLTextureHolder const& colour =
            loop.scene_colour != nullptr ? *loop.scene_colour : loop.depthblur_color[0];
        gl::GLFBOHolder& fbo = loop.framebuffers[2];
        fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, colour);
        fbo.set_texture_attachment(GL_DEPTH_ATTACHMENT, loop.camera_depth);
        fbo.push();
        SetViewport(gls, {0, 0}, {colour.width, colour.height});
        RenderHandler(r, kMenu, frame);
    }
    for (std::string const& name : kAfter)
        RenderHandler(r, name, frame);
}

// Until a post-process handler exists the scene target reaches the window unchanged. The copy is a
// quad over the whole window with blending and depth off, so it writes every pixel: clearing the
// window first only cost time (a whole-window pass under a software renderer). Nothing drawn after
// it reads the window's depth.
void CopySceneToWindow(FrameInfo const& frame, render_frame_resources_t const& r, gl::GLGlobalState& gls) {
    gfx::RenderLoopData& loop = r.loop;
    SetViewport(gls, {0, 0}, {r.framebuffer.x, r.framebuffer.y});
    gl::RenderState& s = gls.requested();
    s.mask = "rgba";
    s.blend = false;
    s.cull = false;
    s.depth_test = false;
    gls.mark_out_of_sync();
    gl::BindScreen();
    gl::GLTextureHolder const& colour = loop.GetTexture("ocamera_color", 0);
    gl::ShaderUse use =
        gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("PostProcess_Blit", frame.gfx_quality_[0]));
    use.SetSampler("uTexture", colour);
    use.EnableAttribute("aVertex", loop.postprocess_quad, 0);
    use.DrawFan();
}

void DrawFingerMarkers(FrameInfo const& frame, kestel::int2 framebuffer, gl::GLGlobalState& gls) {
    if (frame.markers_.empty())
        return;
    gl::RenderState const saved = gls.requested();
    gls.requested().mask = "rgba";
    gls.mark_out_of_sync();
    float const size = 0.08f * static_cast<float>(std::min(framebuffer.x, framebuffer.y));
    for (frame_marker_t const& m : frame.markers_) {
        float const x = m.pos.x * static_cast<float>(framebuffer.x);
        float const y = (1.0f - m.pos.y) * static_cast<float>(framebuffer.y);  // GL rows start at the bottom
        gls.set_scissor(gl::scissor_box_t{.x = static_cast<std::int32_t>(x - size / 2),
                                          .y = static_cast<std::int32_t>(y - size / 2),
                                          .width = static_cast<std::int32_t>(size),
                                          .height = static_cast<std::int32_t>(size)});
        gls.set_clear_colour({m.colour.x, m.colour.y, m.colour.z, 1.0f});
        gls.clear(true, false);
    }
    gls.set_scissor(std::nullopt);
    gls.requested() = saved;
    gls.mark_out_of_sync();
}

// The 2D text items the layers draw: every text the render-data job kept (it drops those without
// glyphs).
std::uint32_t CountTextItems(FrameInfo const& frame) {
    std::size_t count = 0;
    for (Layer2D const& layer : frame.layers_)
        count += layer.texts.size();
    return static_cast<std::uint32_t>(count);
}

}  // namespace

math::Vec4<float> SceneClearColour(gfx::LightEnv const& light, math::Vec3<float> fallback_sky) {
    math::Vec4<float> const sky = light.colorSky_;
    if (sky.w <= 0.0f)
        return {fallback_sky.x, fallback_sky.y, fallback_sky.z, 0.0f};
    float const k = 0.5f * sky.w * light.scale_;
    return {sky.x * k, sky.y * k, sky.z * k, 0.0f};
}

void UploadUndrawnSkiMarks(FrameInfo const& frame, RenderThreadData const& render_state,
                           skimarks_render_record_t& record) {
    UploadSkiMarkRegions(frame.skimarks_, render_state.skimarks_texture_, render_state.skimarks_grid_id_);
    ++record.region_uploads;
}

void RenderFrame(std::uint32_t scene_generation, render_frame_resources_t const& r, FrameInfo const& frame) {
    if (static_cast<std::uint32_t>(frame.scene_generation_) != scene_generation)
        return;
    FrameStatsBeginFrame();
    auto& gls = gl::GLGlobalState::instance();
    gfx::RenderLoopData& loop = r.loop;
    PassTimer timer(ERenderPass::Targets);

    // The changed ski-mark cells reach their texture first, whether or not the ground is drawn, so no
    // stamp is lost.
    UploadSkiMarkRegions(frame.skimarks_, r.render_state.skimarks_texture_, r.render_state.skimarks_grid_id_);
    ++r.skimarks.region_uploads;
    FrameStatsRecordSkiMarkCells(StagedSkiMarkCells(frame.skimarks_));
    StageSkiMarkBytes(frame, loop, gls, r.skimarks);
    RequestOpaqueState(gls, true);
    gls.requested().clear_depth = 1.0f;
    gls.requested().depth_range_near = 0.0f;
    gls.requested().depth_range_far = 1.0f;
    PrepareTargets(frame, loop);

    bool const scene_visible = frame.cover_ < 1.0f;
    if (scene_visible) {
        gl::RenderState const saved = gls.requested();
        timer.Next(ERenderPass::Occlusion);
        RenderOcclusionPass(frame, loop, gls);
        timer.Next(ERenderPass::Scene);
        RenderScenePass(frame, r, gls);
        RenderHandler(r, "background_sphere", frame);
        gls.requested() = saved;
        gls.mark_out_of_sync();
    }

    if (!scene_visible) {
        // A covered scene still has its target, cleared to the sky, before the handlers draw: a page
        // that covers the screen (the map) draws into it, and so does layer 0 after them.
        gl::RenderState const saved = gls.requested();
        BindSceneTarget(frame, loop, gls);
        gls.requested() = saved;
        gls.mark_out_of_sync();
    }
    timer.Next(ERenderPass::Handlers);
    RenderHandlerPasses(frame, r, gls);
    timer.Next(ERenderPass::Layer0);
    static std::string const kPostProcess = "post_process";
    bool const post_process_handler = FindHandlerByName(r.handlers, kPostProcess) != nullptr;
    // Layer 0 belongs to the scene's picture: drawn at the render size into whatever target the
    // handlers left bound, it goes through the post-process pass with it.
    SetViewport(gls, {0, 0}, frame.target_sizes_.render);
    DrawLayer(frame, 0, loop.sprite_quad, r.textures);
    timer.Next(ERenderPass::PostProcess);
    if (IGeneralHandler* post = WantsRender(r, kPostProcess, frame))
        post->impl_render(frame);
    else if (!post_process_handler)
        CopySceneToWindow(frame, r, gls);
    timer.Next(ERenderPass::Layers);
    for (std::size_t layer = 1; layer < kLayerCount; ++layer)
        DrawLayer(frame, layer, loop.sprite_quad, r.textures);
    FrameStatsRecordTextItems(CountTextItems(frame));
    DrawFingerMarkers(frame, r.framebuffer, gls);
    if (frame.after_layers_)
        frame.after_layers_(frame);
    timer.Next(ERenderPass::Overlay);
    DrawDebugOverlay(frame);
    gl::detail::run_gl_tasks();
    timer.End();
}

}  // namespace game
