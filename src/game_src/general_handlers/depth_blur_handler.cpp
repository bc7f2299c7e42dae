/*
 * Eases a depth-of-field state on each update and draws it as two full-screen blur passes, the
 * second adding cloud shadows, fog and gamma. impl_update gathers the session into a
 * depth_blur_situation_t for StepDepthBlur, which works from its arguments alone. CreateRenderData
 * copies the result into the frame, and impl_render draws from that copy instead of state_.
 * Loading has to come first, because rendering returns early while the borrowed pointers are null.
 * The vertical pass reads what the horizontal one wrote, and its target then becomes the loop's
 * scene colour.
 */
#include "game_src/general_handlers/depth_blur_handler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/camera/camera_update.h"
#include "game_src/events/event_history.h"
#include "game_src/events/menu_page_ids.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/render_frame.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/general_handlers/post_process_handler.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_header.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_shader_fetcher.h"
#include "gl_src/gl_shader_use.h"
#include "gl_src/gl_texture_holder.h"
#include "math_src/mat4.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

constexpr float kMenuWeightStep = 0.02f;  // per update
// Staying below 1 keeps the focus point off the eye: at 0.95, a focus 20 m away ends up 1 m from
// it.
constexpr float kMenuWeightMax = 0.95f;
constexpr float kCloudScale = 0.003f;  // cloud texture repeats per metre
constexpr float kCloudDriftScale = 0.04f;
constexpr float kBandMargin = 10.0f;      // metres the cloud band fades over on either side
constexpr float kCloudCycle = 120.0f;     // seconds from one passing cloud to the next
constexpr float kStepPerUnit = 0.00055f;  // uOriginalStep per unit of blur step, texture widths

// A squared length at or below math::zero_length_sq yields the fallback, which avoids dividing by
// zero. The fallback is returned unchanged, so it must already have unit length where a unit
// vector is needed.
V3 Normalised(V3 v, V3 fallback) {
    float const len_sq = math::dot(v, v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

// The clamp lets callers pass values outside 0..1. An input of 0.25 gives 0.0625 * 2.5 = 0.156.
float Smoothstep(float x) {
    float const t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Smoothstep fade in over [start, start + d] and out over [end - d, end]; 0 outside.
float FadeInOut(float x, float start, float end, float d) {
    // The product reaches 1 only if the two ramps don't overlap, so end - start must be at least 2
    // * d. A d of zero would divide by zero.
    return Smoothstep((x - start) / d) * Smoothstep((end - x) / d);
}

// Takes the matrix by value, so the caller's camera matrix keeps its entries.
math::Mat4 Scaled(math::Mat4 m, float k) {
    for (float& v : m.m)
        v *= k;
    return m;
}

// The product is formed in 64 bits so that two large dimensions cannot overflow it. If either
// dimension is zero the result is {1, 1} instead of an infinite inverse.
V2 InverseSize(gl::GLTextureHolder const& t) {
    if (static_cast<std::int64_t>(t.width) * t.height == 0)
        return {1.0f, 1.0f};
    return {1.0f / static_cast<float>(t.width), 1.0f / static_cast<float>(t.height)};
}

}  // namespace

depth_blur_config_t const& ConfiguredDepthBlur() {
    // Read on the first call and kept for the life of the process, so values looked up afterwards
    // don't change it. SetConfig is the way to use others.
    static depth_blur_config_t const config{
        .range = misc::live_file::get_vec2("postprocess.depthblur.range_", {}),
        .cloud_drift = misc::live_file::get_vec2("postprocess.moving_clouds.dir", {}),
        .cloud_colour = misc::live_file::get_vec4("postprocess.moving_clouds.color", {}),
    };
    return config;
}

bool DepthBlurWanted(EventHistory const& history) {
    if (history.IsMenuOpen())
        return true;
    if (!history.IsPopupOpen())
        return false;
    ns_events::menu_page_t const* page = history.NewestPayload<EEvent::MenuPage>();
    return page == nullptr || page->flag != 0;
}

V2 CloudBand(std::string_view mountain) {
    if (mountain == "hirschalm")
        return {0.8f, 1.0f};
    if (mountain == "waldtal")
        return {0.4f, 0.6f};
    // Also the band for an empty name, which impl_update passes when no scene header is set.
    return {0.3f, 0.7f};
}

// With heights 0 to 1000 and band {0.3, 0.7}, lo is 290 and hi is 710: z = 295 gives 0.5, 300 to
// 700 gives 1, and 705 gives 0.5 again. Beyond lo and hi the weight turns negative, so
// CloudLightTarget clamps it before use.
float CloudBandWeight(float z, float z0, float z1, V2 band) {
    float const lo = z0 + (z1 - z0) * band.x - kBandMargin;
    float const hi = z0 + (z1 - z0) * band.y + kBandMargin;
    if (z < lo + kBandMargin)
        return (z - lo) / kBandMargin;
    if (z > hi - kBandMargin)
        return 1.0f - (z - (hi - kBandMargin)) / kBandMargin;
    return 1.0f;
}

float CloudLightTarget(bool clouds_allowed, float now, float band_weight) {
    if (!clouds_allowed)
        return 1.0f;
    // At now = 182.5 the cycle stands at 62.5 s, halfway through the fade in. The fade is then
    // 0.5, and with a full band weight the target is 0.75. Between 65 and 85 s it bottoms out at
    // 0.5.
    float const c =
        FadeInOut(std::fmod(now, kCloudCycle), 60.0f, 90.0f, 5.0f) * std::clamp(band_weight, 0.0f, 1.0f);
    return 1.0f - 0.5f * c;
}

void StepDepthBlur(depth_blur_state_t& state, depth_blur_situation_t const& s,
                   depth_blur_config_t const& config) {
    // 1-3. Blur step and range ease towards their targets, and snap once close.
    float const step_target = s.blur_wanted ? (s.menu_page ? 6.0f : 4.0f) : 2.0f;
    // Both targets switch at once when blur_wanted flips; the easing below is what hides the jump.
    V2 const range_target = s.blur_wanted ? V2{0.0f, 0.1f} : config.range;
    // A fraction of the remaining distance per update, not per second, so the pace follows the
    // update rate. From step 2 towards 4 the first normal update gives 2.1, a slow one 2.001.
    float const k = s.slow_easing ? 0.0005f : 0.05f;
    state.step += (step_target - state.step) * k;
    // Easing by a fraction only creeps closer to its target, so the snap is what ends the
    // approach.
    if (std::abs(step_target - state.step) < 0.01f)
        state.step = step_target;
    state.range += (range_target - state.range) * k;
    V2 const off = range_target - state.range;
    // This compares a squared length, so the range snaps once it is within 0.01 of the target.
    if (math::dot(off, off) < 0.0001f)
        state.range = range_target;

    // 4-6. The menu weight pulls the focus plane onto the eye and turns it across the view.
    float const w = std::clamp(state.menu_weight + (s.blur_wanted ? kMenuWeightStep : -kMenuWeightStep), 0.0f,
                               kMenuWeightMax);
    // From 0 the weight needs 48 updates to reach 0.95. The state starts at 1, and the clamp
    // brings it down to 0.95 on the first update whether blur is wanted or not.
    state.menu_weight = w;
    state.focus_position = s.focus + (s.eye - s.focus) * w;
    // Points from the target back to the eye, against the view direction.
    V3 const n = Normalised(s.eye - s.target, {0.0f, 0.0f, 1.0f});
    // In landscape the resting normal points sideways, so the focus plane contains the line of
    // sight. In portrait it already faces the eye. When the view runs parallel to the up vector
    // the cross product vanishes and n takes its place.
    V3 const base = s.portrait ? n : Normalised(math::cross(n, s.up), n);
    // Blending two unit vectors shortens the result, hence the second normalisation. At w = 0 this
    // is the resting normal, and near 0.95 it almost equals n.
    state.focus_normal = Normalised(base + (n - base) * w, n);

    // 7. The fog as the fog handler left it.
    state.fog = s.fog;

    // 8-11. Passing clouds.
    float const light_target = CloudLightTarget(s.clouds_allowed, s.now, s.band_weight);
    // Here the share is the elapsed time in seconds: a step of 1/60 s closes 1/60 of the gap. The
    // clamp bounds the overshoot that a step longer than a second could cause.
    state.cloud_light =
        std::clamp(state.cloud_light + (light_target - state.cloud_light) * s.step, 0.0f, 1.0f);
    // Derived from the absolute time instead of being accumulated, so skipped or uneven updates
    // cannot shift the scroll.
    state.cloud_offset = config.cloud_drift * (s.now * kCloudDriftScale);
    state.cloud_scale = kCloudScale;
    state.cloud_colour =
        V3{config.cloud_colour.x, config.cloud_colour.y, config.cloud_colour.z} * config.cloud_colour.w;
}

// asin covers only half a turn, so directions with negative x are mirrored through pi: d = (-0.6,
// 0.8, 0) gives asin(0.8) = 0.927 and a yaw of 2.214. Yaw therefore runs from -pi/2 to 3pi/2.
// Looking straight up or down leaves no horizontal part, and the tiny substitute makes the yaw 0
// instead of NaN. The clamps keep rounding errors inside the domains of asin and acos.
V3 LookDirSpherical(V3 eye, V3 target) {
    V3 const d = Normalised(target - eye, {0.0f, 1.0f, 0.0f});
    float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
    if (horizontal == 0.0f)
        horizontal = 0.000001f;
    float yaw = std::asin(std::clamp(d.y / horizontal, -1.0f, 1.0f));
    if (d.x < 0.0f)
        yaw = std::numbers::pi_v<float> - yaw;
    return {1.0f, yaw, std::acos(std::clamp(d.z, -1.0f, 1.0f))};
}

std::int32_t BlurKernelSize(std::int32_t switch_kernel, std::uint8_t program_quality) {
    return program_quality < 7 ? switch_kernel : 7;
}

// The base's member templates are defined in the detail header, so this instantiation emits them
// for this record type.
template class GeneralHandler<DepthBlurRenderData>;

Handler_DepthBlur::Handler_DepthBlur() : GeneralHandler("depth_blur") {}

Handler_DepthBlur::~Handler_DepthBlur() = default;

void Handler_DepthBlur::impl_load_gl(IGeneralHandler_LoadParams& params) {
    // Only the eased state restarts here; a configuration given through SetConfig and the cached
    // height span stay.
    state_ = {};
    loop_ = &params.render_loop_data;
    textures_ = &params.texture_pool;
}

void Handler_DepthBlur::impl_update(SessionInfo const& info, SessionMutator&, kestel::input_state const&,
                                    inputhandled_t&) {
    EventHistory const& history = info.event_history_;
    PlayerState const& player = info.players_[0];
    V3 const centre = GetPlayerCenterPosition(player);

    // The terrain's height span, found again only when another scene is installed.
    EditorScene const* scene = info.editor_scene_;
    // The address alone is not enough, since a new scene may be allocated where the old one was;
    // the NewScene event covers that case.
    if (scene != span_.scene || info.frame_events_.Contains(EEvent::NewScene)) {
        // Low and high fall back to 0 here, and stay there if the scene is null or has no heights.
        span_ = {.scene = scene};
        if (scene != nullptr && !scene->grids_.heights_.empty()) {
            auto const [low, high] = std::minmax_element(scene->grids_.heights_.data().begin(),
                                                         scene->grids_.heights_.data().end());
            span_.low = *low;
            span_.high = *high;
        }
    }
    SceneHeader const* header = info.context_.immortal_.Data().current_scene_.get();
    V2 const band = CloudBand(header != nullptr ? std::string_view(header->firstname_) : std::string_view());
    V2 const drawable = info.game_data_.drawable_size_;

    std::optional<V3> const replayed = ReplayFocus(info);
    // The focus follows the replayed rider, but the cloud band is always measured at the player's
    // own height. That doesn't matter during a replay, because clouds are not allowed then and the
    // light target is 1.
    depth_blur_situation_t const s{
        .blur_wanted = DepthBlurWanted(history),
        .menu_page = SessionInfo::IsMenuOpen(history) &&
                     SessionInfo::CurrentMenuPage(history) != ns_gamemenu::kPageSplash &&
                     SessionInfo::CurrentMenuPage(history) != ns_gamemenu::kPageMinimap,
        .slow_easing = history.IsNewerThanAll(
            EEvent::Crash, {EEvent::Restart, EEvent::LiftRideStarted, EEvent::CrashCleared, EEvent::LoadScene,
                            EEvent::NewScene}),
        .focus = replayed.value_or(centre),
        .eye = info.camera_.eye,
        .target = info.camera_.target,
        .up = info.camera_.up,
        .portrait = drawable.x <= drawable.y,
        .fog = info.session_state_.fog_,
        .clouds_allowed = !history.IsTelescopeActive() && !history.ActiveReplay().has_value() &&
                          history.ActiveChallengePayload() == nullptr,
        .band_weight = scene != nullptr ? CloudBandWeight(centre.z, span_.low, span_.high, band) : 0.0f,
        .now = info.time_,
        .step = info.step_,
    };
    StepDepthBlur(state_, s, config_ ? *config_ : ConfiguredDepthBlur());
}

void Handler_DepthBlur::CreateRenderData(SessionInfo const& info, FrameInfoMutator&,
                                         DepthBlurRenderData& data) {
    // A full copy, so the next update can change state_ while this frame is still being drawn.
    data.state = state_;
    data.quality = PostProcessQuality(info.context_.preferences_.GetUInt("gfx_quality", 3));
}

void Handler_DepthBlur::impl_render(FrameInfo const& frame) {
    // Returning here leaves scene_colour alone, so later passes carry on with the unblurred
    // picture.
    DepthBlurRenderData const* data = RenderDataIn(frame);
    if (data == nullptr || loop_ == nullptr || textures_ == nullptr ||
        frame.render_switches_.depth_blur_on != 1 || data->quality != 3)
        return;
    gfx::RenderLoopData& loop = *loop_;
    // Uses the picture an earlier pass published, and the camera's own colour target if none did.
    gl::GLTextureHolder const& scene =
        loop.scene_colour != nullptr ? *loop.scene_colour : loop.GetTexture("ocamera_color", 0);
    gl::GLTextureHolder const& depth = loop.GetTexture("ocamera_depth", 0);
    // The blurred picture lands in depth-blur target 0, the game menu's target, so that the menu and
    // layer 0 draw over the blurred scene; target 1 holds the horizontal pass.
    gl::GLTextureHolder const& temp = loop.depthblur_color[1];
    gl::GLTextureHolder const& out = loop.depthblur_color[0];
    // Tested before the GL state is touched, because this return skips the restore at the end.
    if (!scene.texture || !depth.texture || !temp.texture || !out.texture)
        return;
    depth_blur_state_t const& st = data->state;

    auto& gls = gl::GLGlobalState::instance();
    // A copy, unlike r below, which refers to the live requested state that both passes edit.
    gl::RenderState const saved = gls.requested();
    gl::RenderState& r = gls.requested();
    r.blend = false;
    r.cull = false;
    r.depth_test = false;
    r.mask = "rgb";
    r.viewport_x = 0;
    r.viewport_y = 0;

    math::Camera const& camera = frame.camera_;
    // The substitute of 1 keeps the ratio w / h finite for an empty texture.
    float const w = scene.width > 0 ? static_cast<float>(scene.width) : 1.0f;
    float const h = scene.height > 0 ? static_cast<float>(scene.height) : 1.0f;
    std::uint8_t const quality = frame.gfx_quality_[0];
    std::int32_t const kernel = BlurKernelSize(frame.render_switches_.blur_kernel_size, quality);
    // Both passes must agree on focus, range and step, or the two halves of the separable blur
    // would not match.
    auto const shared = [&](gl::ShaderUse& use) {
        use.SetFloat("uTime", frame.time_);
        use.SetVec2("uBlurRange", st.range);
        use.SetVec3("uFocusPosition", st.focus_position);
        use.SetVec3("uFocusNormal", st.focus_normal);
        // The w / h factor makes the step equally long in pixels on both axes. At 1920x1080 a step
        // of 4 gives 0.0022 of the width, or 4.2 pixels, and 0.0039 of the height, again 4.2
        // pixels.
        use.SetVec2("uOriginalStep", {st.step * kStepPerUnit, st.step * kStepPerUnit * (w / h)});
        use.SetMat4("uViewProjectionInverseMatrix", math::mat4_transpose(camera.inverse_view_projection));
        use.SetMat4("uViewProjectionInverseMul2Matrix",
                    math::mat4_transpose(Scaled(camera.inverse_view_projection, 2.0f)));
        use.SetSamplerByHash(gl::name_hash("uDepthTexture"), depth, GL_NEAREST);
        use.EnableAttribute("aVertex", loop.postprocess_quad, 0);
    };

    // 1. Horizontal pass. Neither target is cleared first: the quad writes every pixel.
    {
        // The viewport follows the target's size, which need not equal the scene's.
        r.viewport_width = temp.width;
        r.viewport_height = temp.height;
        gls.mark_out_of_sync();
        gl::GLFBOHolder& fbo = loop.framebuffers[0];
        fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, temp);
        fbo.push();
        // Gamma and clouds stay off here, so that they are applied once, in the vertical pass.
        gl::ShaderUse use = gl::GLShaderFetcher::UseShader(gfx::DepthAwareBlurProgramName(
            {.gamma = false, .horizontal = true, .moving_clouds = false, .kernel_size = kernel}, quality));
        shared(use);
        use.SetSamplerByHash(gl::name_hash("uColorTexture"), scene, GL_LINEAR);
        use.SetVec2("uColorTextureSizeInverse", InverseSize(scene));
        use.DisableUnusedAttributes();
        use.DrawFan();
    }

    // 2. Vertical pass with clouds, fog and gamma.
    {
        gl::RenderState& r2 = gls.requested();
        r2.viewport_width = out.width;
        r2.viewport_height = out.height;
        gls.mark_out_of_sync();
        gl::GLFBOHolder& fbo = loop.framebuffers[1];
        fbo.set_texture_attachment(GL_COLOR_ATTACHMENT0, out);
        fbo.push();
        bool const gamma =
            frame.render_switches_.post_process_on == 1 && frame.render_switches_.blur_gamma_on == 1;
        // At exactly 1 nothing is darkened, and the program variant without clouds is enough.
        bool const clouds = st.cloud_light < 1.0f;
        gl::ShaderUse use = gl::GLShaderFetcher::UseShader(gfx::DepthAwareBlurProgramName(
            {.gamma = gamma, .horizontal = false, .moving_clouds = clouds, .kernel_size = kernel}, quality));
        shared(use);
        // If the lookup gives null, the sampler is left unset. Mirrored repeat lets the growing
        // offset run past the texture's edge without a seam.
        if (gl::GLTextureHolder const* clouds_texture =
                gfx::TextureOrFallback(loop, *textures_, "moving_clouds_r", "emptyTexture2D_R_Fill0"))
            use.SetSamplerByHash(gl::name_hash("uMovingCloudsTexture"), *clouds_texture, std::nullopt,
                                 GL_MIRRORED_REPEAT);
        use.SetVec3("uMovingCloudOffset_Scale", {st.cloud_offset.x, st.cloud_offset.y, st.cloud_scale});
        // The fourth component carries the cloud light itself, so the shader gets colour and light
        // in one uniform.
        use.SetVec4("uMovingCloudOccludedColor_MinOcclusion",
                    {st.cloud_colour.x, st.cloud_colour.y, st.cloud_colour.z, st.cloud_light});
        use.SetVec3("uLookDirSpherical", LookDirSpherical(camera.eye, camera.target));
        use.SetVec3("uFogColor", st.fog.colour);
        use.SetVec3("uFogPosition", st.fog.position);
        use.SetVec2("uFogRange", st.fog.range);
        use.SetFloat("uFogMaxAlpha", st.fog.max_alpha);
        use.SetVec3("uCameraPosition", camera.eye);
        use.SetVec3("uPlayerPosition", frame.player_centre_);
        use.SetFloat("uGamma", gamma ? FrameGamma(frame.light_) : 1.0f);
        // The colour source is now the first pass's target, so the texel size comes from temp, not
        // from the scene.
        use.SetVec2("uColorTextureSizeInverse", InverseSize(temp));
        use.SetVec2("uDepthTextureSizeInverse", InverseSize(depth));
        use.SetSamplerByHash(gl::name_hash("uColorTexture"), temp, GL_LINEAR);
        use.DisableUnusedAttributes();
        use.DrawFan();
    }

    // 3. The requested state as before; the blurred picture is the scene colour from here on.
    gls.requested() = saved;
    gls.mark_out_of_sync();
    // Points at a target owned by the loop, so it stays usable after this call. Set only once both
    // passes have drawn.
    loop.scene_colour = &out;
}

}  // namespace game
