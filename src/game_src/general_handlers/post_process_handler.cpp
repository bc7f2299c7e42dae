/*
 * Draws the finished scene colour and depth as one full-screen quad, through either a configurable
 * program or a cheaper fog and gamma program. CreateRenderData copies what the pass needs from the
 * session into the frame's record, and impl_render works from that record, the frame and the
 * render-loop data. The loop pointer has to be set through impl_load_gl or UseRenderLoopData
 * first, since until then impl_render returns without drawing. The configurable program's name is
 * cached between frames and rebuilt when the settings or the quality change.
 */
#include "game_src/general_handlers/post_process_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/events/event_history.h"
#include "game_src/events/menu_page_ids.h"
#include "game_src/frame/frame_info.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/frame/render_frame.h"
#include "game_src/environment/season_env.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/render_loop_data.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_texture_holder.h"
#include "math_src/mat4.h"

namespace game {
namespace {

// Compares the floats exactly, so the smallest change counts as different. A setting that starts
// to influence the program name must be compared here too, or GenericProgramName::Get keeps
// returning the old name.
bool SameSettings(post_process_settings_t const& a, post_process_settings_t const& b) {
    return a.gamma == b.gamma && a.film_grain == b.film_grain && a.dither == b.dither &&
           a.anti_aliasing == b.anti_aliasing && a.tone_mapping == b.tone_mapping &&
           a.chromatic_aberration == b.chromatic_aberration && a.fog == b.fog &&
           a.vignette_amount == b.vignette_amount && a.vignette_colour.x == b.vignette_colour.x &&
           a.vignette_colour.y == b.vignette_colour.y && a.vignette_colour.z == b.vignette_colour.z;
}

// A texture without a size yields 1 instead of a division by zero. The product is formed in 64
// bits because two large 32-bit sides could overflow.
math::Vec2<float> InverseSize(gl::GLTextureHolder const& t) {
    if (static_cast<std::int64_t>(t.width) * t.height == 0)
        return {1.0f, 1.0f};
    return {1.0f / static_cast<float>(t.width), 1.0f / static_cast<float>(t.height)};
}

// Works on its own copy, so the frame's camera matrix keeps its values.
math::Mat4 Scaled(math::Mat4 m, float k) {
    for (float& v : m.m)
        v *= k;
    return m;
}

}  // namespace

std::int32_t PostProcessQuality(std::uint32_t gfx_quality) { return gfx_quality == 1 ? 1 : 3; }

EPostProcessCase ChoosePostProcessCase(bool into_bound_framebuffer, std::uint8_t post_process_on,
                                       std::int32_t quality) {
    // Tested first, so a bound framebuffer gets the generic pass even with quality 1 or the switch
    // off. Otherwise both conditions below must hold: switch 1 with quality 1 still ends in
    // LowQuality.
    if (into_bound_framebuffer)
        return EPostProcessCase::IntoBound;
    if (post_process_on == 1 && quality == 3)
        return EPostProcessCase::Generic;
    return EPostProcessCase::LowQuality;
}

// The first call finds last_ null and so builds the name. The returned reference is to the member,
// whose text changes with the next rebuild, so a caller that keeps it longer needs a copy.
std::string const& GenericProgramName::Get(post_process_settings_t const& s, std::uint8_t quality) {
    if (last_ && SameSettings(*last_, s) && last_quality_ == quality)
        return name_;
    name_ = gfx::PostProcessGenericProgramName({.dither = s.dither != 0,
                                                .fog = s.fog != 0,
                                                .fxaa = s.anti_aliasing != 0,
                                                .gamma = s.gamma.has_value(),
                                                .tone_mapping = s.tone_mapping != 0,
                                                .chromatic_aberration = s.chromatic_aberration,
                                                .vignette = s.vignette_amount,
                                                .film_grain = s.film_grain},
                                               quality);
    // Held by pointer because the header only forward-declares the settings type.
    last_ = std::make_unique<post_process_settings_t>(s);
    last_quality_ = quality;
    ++builds_;
    return name_;
}

struct Handler_PostProcess::Impl {
    gfx::RenderLoopData* loop = nullptr;  // borrowed from the globals, which outlive every handler
    GenericProgramName generic_name;
};

// Explicit instantiation of the base for this data type, which emits its member code in this
// translation unit.
template class GeneralHandler<PostProcessRenderData>;

Handler_PostProcess::Handler_PostProcess()
    : GeneralHandler("post_process"), impl_(std::make_unique<Impl>()) {}

// Defaulted here and not in the header because destroying the unique_ptr needs the complete Impl.
Handler_PostProcess::~Handler_PostProcess() = default;

void Handler_PostProcess::impl_load_gl(IGeneralHandler_LoadParams& params) { UseRenderLoopData(params.render_loop_data); }

void Handler_PostProcess::UseRenderLoopData(gfx::RenderLoopData& loop) { impl_->loop = &loop; }

// Runs on the worker thread, so the fog, quality and page are copied into the record and the main
// thread need not read the session while drawing.
void Handler_PostProcess::CreateRenderData(SessionInfo const& info, FrameInfoMutator&,
                                           PostProcessRenderData& data) {
    data.fog = info.session_state_.fog_;
    data.quality = PostProcessQuality(info.context_.preferences_.GetUInt("gfx_quality", 3));
    data.map_page = SessionInfo::IsMenuOpen(info.event_history_) &&
                    SessionInfo::CurrentMenuPage(info.event_history_) == ns_gamemenu::kPageMinimap;
}

// Sets the render state and target first, then draws one of two programs. IntoBound and Generic
// share the second path and differ only in target, viewport size, colour mask and clearing.
void Handler_PostProcess::impl_render(FrameInfo const& frame) {
    PostProcessRenderData const* data = RenderDataIn(frame);
    if (data == nullptr || impl_->loop == nullptr)
        return;
    gfx::RenderLoopData& loop = *impl_->loop;
    // The scene colour as the passes before left it: the depth blur's output when it drew.
    gl::GLTextureHolder const& colour =
        loop.scene_colour != nullptr ? *loop.scene_colour : loop.GetTexture("ocamera_color", 0);
    gl::GLTextureHolder const& depth = loop.GetTexture("ocamera_depth", 0);

    auto& gls = gl::GLGlobalState::instance();
    gl::RenderState& r = gls.requested();
    // The quad has to replace every pixel: blending would mix in the old contents, and a depth
    // test could reject parts of it. In OpenGL, a disabled depth test also stops depth writes.
    r.blend = false;
    r.cull = false;
    r.depth_test = false;
    r.viewport_x = 0;
    r.viewport_y = 0;
    EPostProcessCase const which = ChoosePostProcessCase(
        frame.into_bound_framebuffer_ != 0, frame.render_switches_.post_process_on, data->quality);
    math::Vec2<std::int32_t> const viewport =
        which == EPostProcessCase::IntoBound ? frame.target_sizes_.render : frame.target_sizes_.drawable;
    // On the screen the draw leaves alpha untouched; a bound framebuffer receives alpha as well.
    r.mask = which == EPostProcessCase::IntoBound ? "rgba" : "rgb";
    r.viewport_width = viewport.x;
    r.viewport_height = viewport.y;
    gls.mark_out_of_sync();
    // For IntoBound the caller's framebuffer stays bound and is not cleared here.
    if (which != EPostProcessCase::IntoBound)
        gl::BindScreenAndClear();

    // A separate value from data->quality: that one chose the pass above, this one selects the
    // program variant by name.
    std::uint8_t const quality = frame.gfx_quality_[0];
    math::Camera const& camera = frame.camera_;
    if (which == EPostProcessCase::LowQuality) {
        // The map page ignores the scene's light and uses gamma 1; its fog range is replaced below
        // as well.
        float const g = data->map_page ? 1.0f : FrameGamma(frame.light_);
        gl::ShaderUse use =
            gl::GLShaderFetcher::UseShader(gfx::FixedProgramName("PostProcess_LowQualityGfx", quality));
        use.SetSamplerByHash(gl::name_hash("uTexture"), colour, GL_NEAREST);
        use.SetSamplerByHash(gl::name_hash("uDepthTexture"), depth, GL_NEAREST);
        use.SetVec3("uFogColor", data->fog.colour);
        use.SetVec3("uFogPosition", data->fog.position);
        use.SetVec2("uFogRange", data->map_page ? math::Vec2<float>{0.0f, 100000.0f} : data->fog.range);
        // The factor 2 is already applied here, as the uniform's name says; the generic pass
        // uploads the same inverse without it. Both transpose before the upload.
        use.SetMat4("uViewProjectionInverseMul2Matrix",
                    math::mat4_transpose(Scaled(camera.inverse_view_projection, 2.0f)));
        use.SetFloat("uGamma", g);
        use.EnableAttribute("aVertex", loop.postprocess_quad, 0);
        use.DrawFan();
        return;
    }

    post_process_settings_t const& s = frame.post_process_.settings;
    float const far_plane = camera.near_far.y;
    bool const perspective = frame.perspective_ != 0;
    gl::ShaderUse use = gl::GLShaderFetcher::UseShader(impl_->generic_name.Get(s, quality));
    use.SetFloat("uVignette", s.vignette_amount);
    use.SetVec3("uVignetteColor", s.vignette_colour);
    use.SetVec3("uFogColor", data->fog.colour);
    // The generic pass derives its fog range from the far plane and takes only the colour from
    // data->fog. With a far plane of 1000, perspective gives 920 to 1050, and otherwise 1000 to
    // 1100.
    use.SetVec2("uFogRange", perspective ? math::Vec2<float>{0.92f * far_plane, 1.05f * far_plane}
                                         : math::Vec2<float>{far_plane, 1.1f * far_plane});
    use.SetFloat("uTime", frame.time_);
    use.SetFloat("uFilmGrainIntensity", s.film_grain);
    use.SetFloat("uChromaticAbberation", s.chromatic_aberration);
    use.SetVec2("uScreenSize", {static_cast<float>(viewport.x), static_cast<float>(viewport.y)});
    use.SetMat4("uViewProjectionInverseMatrix", math::mat4_transpose(camera.inverse_view_projection));
    use.SetCamera(camera);
    // At equal sizes each texel falls on one pixel and needs no filtering. A 960 x 540 scene on a
    // 1920 x 1080 viewport is stretched, so it is interpolated.
    bool const same_size = colour.width == viewport.x && colour.height == viewport.y;
    use.SetSamplerByHash(gl::name_hash("uColorTexture"), colour, same_size ? GL_NEAREST : GL_LINEAR);
    use.SetVec2("uColorTextureSizeInverse", InverseSize(colour));
    use.SetVec2("uDepthTextureSizeInverse", InverseSize(depth));
    // A constant in this pass: the settings' gamma only decides, by being set or not, which
    // program variant is used.
    use.SetFloat("uGamma", 0.454545f);
    // Nearest even when the sizes differ, since interpolating across an edge would produce a depth
    // that belongs to neither surface.
    use.SetSamplerByHash(gl::name_hash("uDepthTexture"), depth, GL_NEAREST);
    use.EnableAttribute("aVertex", loop.postprocess_quad, 0);
    use.DisableUnusedAttributes();
    use.DrawFan();
}

}  // namespace game
