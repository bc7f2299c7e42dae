/*
 * Builds what the render passes need for one frame from the game state. CreateFrameRenderData runs
 * the steps in a fixed order: empty the reused frame, copy session values into it, derive fades,
 * post-processing and the sun's occlusion camera, find the visible entities, let renderers and
 * handlers add their draw data, then build sprite batches, start sounds and cull quads. Later
 * steps read what earlier ones left in the frame, so moving one can feed it stale or empty data.
 * The other public functions work from their arguments alone.
 */
#include "game_src/frame/render_frame.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game_src/environment/env_definitions.h"
#include "game_src/audio/wave_pool.h"
#include "game_src/events/event_history.h"
#include "game_src/events/menu_page_ids.h"
#include "game_src/frame/frame_info.h"
#include "game_src/skimarks/frame_skimarks.h"
#include "game_src/session/game_data.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/frame/render_thread_data.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/renderers/simple_renderer.h"
#include "game_src/update_context.h"
#include "gfx_src/render_loop_data.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_screen.h"
#include "gl_src/gl_task_list.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "math_src/fade_times.h"
#include "math_src/remap.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "misc_src/live_file.h"

namespace game {
namespace {

constexpr float kAbsent = 1000000.0f;  // the time since an event type that never happened

math::Vec3<float> Normalised(math::Vec3<float> v, math::Vec3<float> fallback) {
    // A vector too short to give a direction, such as eye minus target when both coincide, yields
    // the fallback. The fallback is returned as it is, so callers pass a unit vector, or zero
    // where no direction should count.
    float const len_sq = math::dot(v, v);
    return len_sq <= math::zero_length_sq ? fallback : v / std::sqrt(len_sq);
}

// --- 2. Resets.

void ResetFrame(FrameInfo& frame, UpdateContext const& context) {
    // A frame from the pool still has its last contents. Lists are emptied here, but
    // item_render_data_ and handler_render_data_ are left alone, because renderers and handlers
    // find their objects from earlier frames in them. target_sizes_ also stays as the caller set
    // it.
    frame.into_bound_framebuffer_ = 0;
    frame.after_layers_ = nullptr;
    frame.quality_ = {3, 3};
    frame.gfx_quality_ = {3, 3};
    // A missing preference counts as 1. The value later picks the occlusion camera: 1 takes
    // MakeOcclusionCamera, 0 the configured lines.
    frame.perspective_ = context.preferences_.GetUInt("perspective", 1) != 0 ? 1 : 0;
    ClearInstanceLists(frame.occlusion_batches_);
    ClearInstanceLists(frame.meshid_batches_);
    ClearInstanceLists(frame.material_batches_);
    ClearInstanceLists(frame.coloured_batches_);
    // ComputeVisibility refills visible_items_ just for base types that have a renderer; without
    // this the others would keep ids from an older frame and look them up in the current tree.
    for (auto* lists : {&frame.visible_items_, &frame.occlusion_only_items_, &frame.camera_frustum_items_})
        for (auto& list : *lists)
            list.clear();
    frame.quad_batches_.clear();
    frame.beam_batches_.clear();
    for (Layer2D& layer : frame.layers_)
        layer.Clear();
    frame.debug_text_left_.clear();
    frame.debug_text_right_.clear();
    frame.sound_requests_.clear();
    frame.markers_.clear();
}

// --- 3. Copies.

void CopySession(FrameInfo& frame, UpdateContext const& context, float time, float step) {
    immortal_data_t const& d = context.immortal_.Data();
    // Without an editor scene the proxy is a default one; ComputeVisibility tests its
    // editor_scene_ pointer before asking about terrain.
    frame.height_query_ = d.editor_scene_ ? MakeSceneProxy(*d.editor_scene_, d.scene_info_.get()) : SceneProxy{};
    frame.frame_number_ = context.game_data_.update_count_;
    frame.player_centre_ = GetPlayerCenterPosition(d.players_[0]);
    frame.render_switches_ = d.render_switches_;
    frame.scene_generation_ = static_cast<std::int32_t>(d.scene_generation_);
    frame.time_ = time;
    frame.step_ = step;
    frame.camera_ = d.camera_;
    frame.session_option_.reset();
    frame.cover_ = context.game_data_.menu_cover_;
    // SetPostProcess takes the gamma from this light and the quad packing at the end its
    // amplitude. With no session a default light stands in.
    frame.light_ = d.sessionstate_ ? d.sessionstate_->light_ : gfx::LightEnv{};
    // The sky breathes slowly, so consecutive pictures of a run differ in a known way.
    float const breathe = 0.5f + 0.5f * std::sin(time * 0.5f);
    // breathe swings between 0 and 1 in about 12.6 s (2 pi / 0.5), so red and green gain 0 to 0.05
    // while blue stays constant. At time 0 the gain is 0.025.
    frame.sky_colour_ = {d.season_env_.sky_colour_.x + 0.05f * breathe, d.season_env_.sky_colour_.y + 0.05f * breathe,
                         d.season_env_.sky_colour_.z};
}

// --- 4. Fade channels and post-processing.

float TimeSince(EventHistory const& history, EEvent type, float now) {
    // An event that never happened counts as 1000000 s ago, so a fade of a few seconds computed
    // from it has long run out and callers need no separate case.
    return history.TimeSinceLast(type, now).value_or(kAbsent);
}

float Envelope(EventHistory const& history, event_types_t starts, event_types_t ends, float now, float in,
               float out) {
    // The history reduces the two event sets to one window, and the envelope follows from that
    // window and the current time. No fade state is kept between frames.
    event_window_t const w = history.WindowAfterLatest(starts, ends, 0.0f);
    return math::fade_envelope(math::FadeTimes{.start = w.start, .end = w.end, .now = now}, in, out);
}

// For pairs whose last times the caller has looked up; an event that never happened arrives as an
// empty optional.
float Envelope(std::optional<float> start, std::optional<float> end, float now, float in, float out) {
    return math::fade_envelope(math::FadeTimes{.start = start, .end = end, .now = now}, in, out);
}

// v clamped to the range between the two bounds, whichever is larger.
float ClampBetween(float v, float a, float b) {
    // std::clamp is undefined when its lower bound exceeds the upper, and the configured bounds
    // may come in either order. With bounds 0.06 and 0.03, a v of 0.05 stays 0.05.
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

// Reads render_switches_, light_ and time_ from the frame, so CopySession must have run. The
// channels have to be computed for the same time.
void SetPostProcess(FrameInfo& frame, EventHistory const& history, std::array<float, 9> const& channels) {
    post_process_params_t& pp = frame.post_process_;
    pp.menu_newer = history.IsMenuOpen() ? 1 : 0;
    pp.popup_open = history.IsPopupOpen() ? 1 : 0;
    post_process_settings_t& s = pp.settings;
    s.gamma.reset();
    // Bit 0 alone switches gamma off and leaves the optional empty; a value of 2 still gives a
    // gamma.
    if ((frame.render_switches_.gamma_off & 1) == 0)
        s.gamma = FrameGamma(frame.light_);
    // Grain and colour fringes grow while the menu opens over the game.
    static math::Vec2<float> const grain = misc::live_file::get_vec2("postprocess.filmgrain_", {});
    // Both configured pairs are static: read on the first call and kept for the process. For the
    // fringes x is the value at m = 0 and y the one at m = 1.
    static math::Vec2<float> const aberration =
        misc::live_file::get_vec2("postprocess.chromatic_abbreviation_", {});
    float const m = Envelope(history, {EEvent::MenuOpened}, {EEvent::MenuClosed}, frame.time_, 0.333f, 0.333f);
    // At m = 0 the grain is 0.03125, at m = 1 it is 0.0625, before the configured pair bounds it.
    s.film_grain = ClampBetween(1.0f / 32.0f + m / 32.0f, grain.x, grain.y);
    s.chromatic_aberration =
        ClampBetween(aberration.x + m * (aberration.y - aberration.x), aberration.x, aberration.y);
    // The minimap page replaces the blended values with fixed ones, so this has to come after
    // them.
    if (history.IsMenuOpen() && SessionInfo::CurrentMenuPage(history) == ns_gamemenu::kPageMinimap) {
        s.film_grain = 1.0f / 32.0f;
        s.chromatic_aberration = 0.0f;
    }
    s.dither = 0;
    s.anti_aliasing = frame.render_switches_.anti_aliasing;
    s.tone_mapping = 0;
    s.fog = 0;
    s.vignette_amount = 0.0f;
    // The strongest channel wins instead of a sum, so a popup over the menu does not darken twice.
    // Channel 0 runs up to 100 while channels 3 and 4 stop at 1 and 0.33, so a scene change soon
    // outweighs them.
    if (frame.render_switches_.vignette != 0)
        s.vignette_amount = *std::max_element(channels.begin(), channels.end());
    s.vignette_colour = {0.0f, 0.0f, 0.0f};
}

// --- 5. Occlusion camera: orthographic, looking along the sun at a focus 70 m ahead of the eye.

math::Camera MakeOcclusionCamera(math::Camera const& camera, math::Vec3<float> sun, math::Vec2<std::int32_t> occlusion) {
    // d points from the scene towards the sun. A zero sun direction is taken as straight up and a
    // zero view as +y, so the steps below have a direction to work with.
    math::Vec3<float> const d = Normalised(sun, {0.0f, 0.0f, 1.0f});
    math::Vec3<float> const e = camera.eye;
    math::Vec3<float> const t = camera.target;
    math::Vec3<float> const view = Normalised(t - e, {0.0f, 1.0f, 0.0f});
    math::Vec3<float> focus = e + view * 70.0f;
    math::Vec3<float> sun_point = focus + d * 70.0f;

    // A zero target size counts as 1, which keeps the aspect and the texel size g from dividing by
    // zero.
    float const occ_w = occlusion.x != 0 ? static_cast<float>(occlusion.x) : 1.0f;
    float const occ_h = occlusion.y != 0 ? static_cast<float>(occlusion.y) : 1.0f;
    float const aspect = occ_w / occ_h;
    // Beyond an aspect of 1.25 the covered width grows at three quarters of the pace, and it does
    // not fall below 150 m. Aspect 1 gives 1.25 * 120 = 150; aspect 2 gives 1.8125 * 120 = 217.5,
    // rounded to 218.
    float const width = std::round(((std::max(aspect, 1.25f) - 1.25f) * 0.75f + 1.25f) * 120.0f);
    float const height = 120.0f;

    // The camera's up and its backward direction projected onto the plane across the sun direction;
    // looking down steeply the backward direction gives the better up.
    auto const project = [&](math::Vec3<float> v) { return v - d * math::dot(v, d); };
    // Taking away the part along d leaves vectors at right angles to the camera's viewing line, as
    // its up vector must be.
    math::Vec3<float> const up_p = project(camera.up);
    math::Vec3<float> const back_p = project(Normalised(e - t, {0.0f, 0.0f, 0.0f}));
    // Compares the projected lengths: with up longer by 0.2 or more f is 0 and up is kept, with
    // backward longer by 0.2 f is 1, and equal lengths give 0.5. Blending over this band keeps the
    // shadow picture from turning suddenly at one view angle.
    float const f = math::remap_clamped(std::sqrt(math::dot(up_p, up_p)) - std::sqrt(math::dot(back_p, back_p)),
                                        0.2f, -0.2f, 0.0f, 1.0f);
    math::Vec3<float> up = up_p + (back_p - up_p) * f;
    if (math::dot(up, up) > math::zero_length_sq)
        up = up / std::sqrt(math::dot(up, up));

    // Looking away from the sun, the focus moves up so the shadows in view stay inside the target.
    math::Vec2<float> const view_xy{t.x - e.x, t.y - e.y};
    math::Vec2<float> const sun_xy{-d.x, -d.y};
    // p is the cosine between the horizontal view and the horizontal direction away from the sun:
    // -1 facing the sun, 1 with the sun behind. It stays 0 when either has no horizontal part, as
    // with the sun overhead.
    float p = 0.0f;
    float const lv = math::dot(view_xy, view_xy);
    float const ls = math::dot(sun_xy, sun_xy);
    if (lv > math::zero_length_sq && ls > math::zero_length_sq)
        p = math::dot(view_xy, sun_xy) / std::sqrt(lv * ls);
    // Facing the sun the shift is 0 m, at p = -0.5 it is 9 m, and from p = 0 on it holds at 18 m.
    // Focus and sun point move together, which keeps the light direction.
    float const shift = math::remap_clamped(p, -1.0f, 0.0f, 0.0f, 18.0f);
    focus = focus + up * shift;
    sun_point = sun_point + up * shift;

    // Snapped to whole texels so the shadows do not crawl as the camera moves.
    float const g = width / occ_w;
    // g is the width of one texel in metres, 0.1 for 150 m over 1500 texels. The same remainder
    // comes off both points below, so the direction between them does not change.
    math::Vec3<float> const r{std::fmod(sun_point.x, g), std::fmod(sun_point.y, g), std::fmod(sun_point.z, g)};
    // The depth grows as the view turns away from the sun: 125 m at p = -1, 162.5 m at 0 and 200 m
    // at 1.
    float const far_plane = math::remap_clamped(p, -1.0f, 1.0f, 125.0f, 200.0f);
    math::Camera occ;
    occ.SetOrthographic({occ_w, occ_h}, {1.0f, far_plane}, sun_point - r, focus - r, up, width, height);
    return occ;
}

// The configuration's occlusion lines, read once per process.
occlusion_lines_t const& ConfiguredOcclusionLines() {
    // Each vector is a line for EvalConfigLine: x and y are two camera distances, z and w the
    // values at them.
    static occlusion_lines_t const lines{
        .size_x = misc::live_file::get_vec4("custom_occlusion.size_eq_x_", {}),
        .size_y = misc::live_file::get_vec4("custom_occlusion.size_eq_y_", {}),
        .focus_to_sun = misc::live_file::get_vec4("custom_occlusion.focus_to_sun_dist_eq_", {}),
        .far_plane = misc::live_file::get_vec4("custom_occlusion.far_eq_", {}),
        .up_offset = misc::live_file::get_vec4("custom_occlusion.up_offset_eq_", {}),
    };
    return lines;
}

// --- 8. Visibility.

void ComputeVisibility(FrameInfo& frame, EntityTree const& tree, item_renderers_t const& renderers) {
    // The ids collected here are looked up in the same tree further down, so the tree must not
    // change meanwhile.
    tree.CollectVisibleByBaseType(frame.camera_.frustum, frame.camera_frustum_items_);
    tree.CollectVisibleByBaseType(frame.occlusion_camera_.frustum, frame.occlusion_only_items_);
    std::vector<std::uint32_t>& scratch = frame.scratch_ids_;
    for (auto const& renderer : renderers) {
        std::size_t const b = to_index(renderer->BaseType());
        // A base type outside the table has no lists; skipping it keeps the indexing in range.
        if (b >= kBaseTypeCount)
            continue;
        auto& camera_list = frame.camera_frustum_items_[b];
        auto& occlusion_list = frame.occlusion_only_items_[b];
        auto& visible = frame.visible_items_[b];
        // The set operations need sorted input. With camera ids {3, 5} and occlusion ids {5, 9},
        // visible becomes {3, 5, 9} and the occlusion list shrinks to {9}: what the sun's camera
        // sees and the player's does not.
        std::sort(camera_list.begin(), camera_list.end());
        std::sort(occlusion_list.begin(), occlusion_list.end());
        visible.clear();
        std::set_union(camera_list.begin(), camera_list.end(), occlusion_list.begin(), occlusion_list.end(),
                       std::back_inserter(visible));
        scratch.clear();
        std::set_difference(occlusion_list.begin(), occlusion_list.end(), camera_list.begin(), camera_list.end(),
                            std::back_inserter(scratch));
        // The swap makes the difference the new list and leaves the old buffer as scratch for the
        // next renderer. A second renderer of the same base type repeats the step with the same
        // result: {3, 5} and {9} still unite to {3, 5, 9}.
        occlusion_list.swap(scratch);
    }
    math::Vec3<float> const eye = frame.camera_.eye;
    bool const has_terrain = frame.height_query_.editor_scene_ != nullptr;
    for (auto& visible : frame.visible_items_) {
        // An item counts as hidden when the line from the top middle of its box to the eye is
        // blocked, so one whose top shows over a ridge stays. The occlusion-only lists are not
        // filtered.
        if (has_terrain)
            std::erase_if(visible, [&](std::uint32_t id) {
                math::BoundingBox const& box = tree.entity(id).box_;
                math::Vec3<float> const top{box.centre.x, box.centre.y, box.max.z};
                return frame.height_query_.IsLineOccluded(top, eye);
            });
        auto const distance_sq = [&](std::uint32_t id) {
            math::Vec3<float> const v = tree.entity(id).box_.centre - eye;
            return math::dot(v, v);
        };
        // Nearest first, by squared distance, which gives the same order without a root. The union
        // left the ids ascending, and the stable sort keeps that order for equal distances, so
        // ties do not flicker between frames.
        std::stable_sort(visible.begin(), visible.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return distance_sq(a) < distance_sq(b); });
    }
}

// --- 9 to 11. Producers.

GameItemRendererParams_CreateRenderData MakeParams(FrameInfo& frame, SessionInfo const& info,
                                                   std::vector<std::uint32_t> const& visible,
                                                   std::vector<std::uint32_t> const& occlusion_only,
                                                   boost::any& renderdata, std::span<Entity const> entities) {
    // Producers receive the frame's shared batches and layers, so their output gathers in the same
    // containers in the order they are called.
    return GameItemRendererParams_CreateRenderData{.visible = visible,
                                                   .occlusion_only = occlusion_only,
                                                   .sessioninfo = info,
                                                   .occlusion_camera = frame.occlusion_camera_,
                                                   .renderdata = renderdata,
                                                   .material_batches = frame.material_batches_,
                                                   .coloured_batches = frame.coloured_batches_,
                                                   .occlusion_batches = frame.occlusion_batches_,
                                                   .quad_batches = frame.quad_batches_,
                                                   .beam_batches = frame.beam_batches_,
                                                   .layers = frame.layers_,
                                                   .meshid_batches = frame.meshid_batches_,
                                                   .entities = entities};
}

void CreateItemRenderData(FrameInfo& frame, SessionInfo const& info, item_renderers_t& renderers,
                          std::span<Entity const> entities) {
    for (auto& renderer : renderers) {
        std::uint8_t const base = to_index(renderer->BaseType());
        // Render data is kept per base type and outlives the frame. The first renderer of a type
        // constructs the object; another with the same base type is given the same one.
        auto it = std::find_if(frame.item_render_data_.begin(), frame.item_render_data_.end(),
                               [base](item_render_data_t const& e) { return e.base_type == base; });
        if (it == frame.item_render_data_.end()) {
            frame.item_render_data_.push_back({.base_type = base, .data = renderer->doConstructRenderData()});
            it = std::prev(frame.item_render_data_.end());
        }
        std::size_t const b = std::min<std::size_t>(base, kBaseTypeCount - 1);
        GameItemRendererParams_CreateRenderData params =
            MakeParams(frame, info, frame.visible_items_[b], frame.occlusion_only_items_[b], it->data, entities);
        renderer->doCreateRenderData(params);
    }
}

void RunSimpleRenderers(FrameInfo& frame, SessionInfo const& info, SessionState const* session,
                        std::span<Entity const> entities) {
    // Simple renderers belong to the session, so without one there is nothing to run.
    if (session == nullptr)
        return;
    // Simple renderers have no base type to look ids up by, so both id lists are empty. The
    // render-data object is new for each call, and what a renderer stores in it is gone after its
    // turn.
    std::vector<std::uint32_t> const none;
    for (SimpleRenderer const& renderer : session->simple_renderers_) {
        boost::any empty;
        GameItemRendererParams_CreateRenderData params = MakeParams(frame, info, none, none, empty, entities);
        if (renderer.create_render_data_)
            renderer.create_render_data_(params, renderer);
    }
}

void CreateHandlerRenderData(FrameInfo& frame, SessionInfo const& info,
                             std::vector<std::unique_ptr<IGeneralHandler>> const& handlers) {
    auto& table = frame.handler_render_data_;
    FrameInfoMutator mutator{frame};
    for (auto const& handler : handlers) {
        // Entries are found by id, not by position, so handlers may change order between frames
        // and still get their own data. Two handlers with one id would share an entry.
        std::int32_t const id = handler->Id();
        auto it = std::find_if(table.begin(), table.end(),
                               [id](handler_render_data_t const& e) { return e.handler_id == id; });
        if (it == table.end()) {
            table.push_back({.handler_id = id, .data = {}});  // the 47th throws: too many handlers
            it = std::prev(table.end());
        }
        // Covers a new entry and also one whose object is still empty after an earlier frame:
        // construction is then tried again.
        if (it->data.empty())
            it->data = handler->impl_construct_renderdata();
        handler->impl_create_render_data(info, mutator, it->data);
    }
}

// --- 12, 13. Layers.

void PrepareTexts(Layer2D& layer) {
    // Texts without glyph rectangles have nothing to draw. The rest are grouped by font with a
    // sort that is not stable, so texts of one font may change order; one that must cover another
    // belongs in a higher layer.
    std::erase_if(layer.texts, [](gfx::TextDrawItem const& t) { return t.screen_rects.empty(); });
    std::sort(layer.texts.begin(), layer.texts.end(),
              [](gfx::TextDrawItem const& a, gfx::TextDrawItem const& b) { return a.font < b.font; });
}

void BuildSpriteBatch(std::vector<gfx::SpriteItem>& sprites, gfx::SpriteBatch& batch) {
    // Drops sprites that would hardly show: alpha below 0.01, or an area under a millionth of the
    // screen, about 2 pixels at 1920 x 1080. The area is taken absolute so that a mirrored
    // destination, with x1 below x0, survives.
    std::erase_if(sprites, [](gfx::SpriteItem const& s) {
        float const area = (s.destination.x1 - s.destination.x0) * (s.destination.y1 - s.destination.y0);
        return s.color.w < 0.01f || std::abs(area) < 1e-6f;
    });
    // Brings sprites of one texture together. Within a texture the order of adding is kept, but
    // between textures the name decides, not the order of the calls.
    std::stable_sort(sprites.begin(), sprites.end(), [](gfx::SpriteItem const& a, gfx::SpriteItem const& b) {
        return a.texture.view() < b.texture.view();
    });
    // Last frame's arrays move into the spare and are cleared, which keeps their capacity, before
    // Build receives them along with the emptied batch.
    gfx::SpriteBatch spare = std::move(batch);
    spare.src_rects.clear();
    spare.dst_rects.clear();
    spare.colors.clear();
    spare.rotations.clear();
    spare.groups.clear();
    gfx::SpriteBatch::Build(batch, sprites, spare);
    // The batch now stands for these sprites; one added to the list after this point would miss
    // the frame's batch.
    sprites.clear();
}

// A soft panel behind every glyph, in a tint between the panel colour and the text's.
void AddTextBackgrounds(Layer2D& layer) {
    static math::Vec3<float> const panel = misc::live_file::get_vec3("foo.textbkg.color", {});
    for (gfx::TextDrawItem const& text : layer.texts) {
        // Glyph rectangles are in pixels as x, y, width and height; dividing by the canvas size
        // gives screen fractions. A canvas size of zero counts as 1 to avoid a division by zero.
        float const sw = text.canvas_size.x > 0.0f ? text.canvas_size.x : 1.0f;
        float const sh = text.canvas_size.y > 0.0f ? text.canvas_size.y : 1.0f;
        // The tint lies 30 % of the way from the panel colour to the text's: panel 0 and text 1
        // give 0.3.
        math::Vec3<float> const tint = panel + (text.colour - panel) * 0.3f;
        for (math::Vec4<float> const& g : text.screen_rects) {
            float const cx = g.x + g.z * 0.5f;
            float const cy = g.y + g.w * 0.5f;
            // Adds 0.35 of the glyph's width on each of the four sides: a 10 x 20 glyph gets a 17
            // x 27 panel, 3.5 pixels beyond it all round.
            float const w = 1.7f * g.z;
            float const h = g.w + 0.7f * g.z;
            layer.text_backgrounds.push_back(gfx::SpriteItem{
                .texture = "glyph_textbkg_r",
                .source = {0.0f, 0.0f, 1.0f, 1.0f},
                .destination = {(cx - w * 0.5f) / sw, (cy - h * 0.5f) / sh, (cx + w * 0.5f) / sw, (cy + h * 0.5f) / sh},
                .color = {tint.x, tint.y, tint.z, text.alpha * 0.5f},
                .rotation = 0.0f});
        }
    }
}

void PrepareLayers(FrameInfo& frame) {
    for (Layer2D& layer : frame.layers_) {
        PrepareTexts(layer);
        BuildSpriteBatch(layer.sprites_rgba, layer.batch_rgba);
        BuildSpriteBatch(layer.sprites_red, layer.batch_red);
        BuildSpriteBatch(layer.sprites_alpha, layer.batch_alpha);
        // Comes after the sprite batches because BuildSpriteBatch replaces the whole of batch_red;
        // panels appended earlier would be lost.
        AddTextBackgrounds(layer);
        if (!layer.text_backgrounds.empty()) {
            // Appended to the red-channel batch after its sprites.
            gfx::SpriteBatch backgrounds;
            gfx::SpriteBatch spare;
            // The panels share one texture and go to Build directly, without the sorting and the
            // alpha and area limits of BuildSpriteBatch.
            gfx::SpriteBatch::Build(backgrounds, layer.text_backgrounds, spare);
            // Taken before the inserts, while it still counts the sprites alone. A panel group's
            // first index starts from its own batch and has to move past them: with 12 sprites
            // present, 0 becomes 12.
            std::uint64_t const base = layer.batch_red.dst_rects.size();
            gfx::SpriteBatch& red = layer.batch_red;
            // A group addresses the arrays by a shared index, so the four are extended together
            // and in the same order.
            red.src_rects.insert(red.src_rects.end(), backgrounds.src_rects.begin(), backgrounds.src_rects.end());
            red.dst_rects.insert(red.dst_rects.end(), backgrounds.dst_rects.begin(), backgrounds.dst_rects.end());
            red.colors.insert(red.colors.end(), backgrounds.colors.begin(), backgrounds.colors.end());
            red.rotations.insert(red.rotations.end(), backgrounds.rotations.begin(), backgrounds.rotations.end());
            for (gfx::SpriteGroup group : backgrounds.groups) {
                group.first += base;
                red.groups.push_back(group);
            }
            layer.text_backgrounds.clear();
        }
    }
}

// 14. Sounds: the waves start from the worker; the audio handler takes them from any game thread.
void StartSounds(FrameInfo const& frame, ns_audio::WavePool const* waves) {
    // A missing wave pool, a frame without requests or a missing environment ends here without a
    // sound. The environment is tested before the() is called on it.
    if (waves == nullptr || frame.sound_requests_.empty() || !kestel::env::exists())
        return;
    kestel::audio::audio_handler& audio = kestel::env::the().audio();
    // The callback borrows the audio handler by reference; StartFrameSounds calls it before
    // returning and does not keep it.
    StartFrameSounds(frame.sound_requests_, waves->Names(), waves->Ids(),
                     [&audio](std::uint64_t wave, float volume, float pan) {
                         audio.play(wave, true, volume, pan, 0.0f);
                     });
}

void AddFingerMarkers(kestel::input_state const& input, FrameInfo& frame) {
    for (auto const& touch : input.touches_rel) {
        // A touching finger gives a white marker (1, 1, 1), the other phases an orange one (1,
        // 0.6, 0.2).
        bool const down = touch.phase == kestel::einput_phase::began || touch.phase == kestel::einput_phase::held;
        frame.markers_.push_back({.pos = touch.pos, .colour = {1.0f, down ? 1.0f : 0.6f, down ? 1.0f : 0.2f}});
    }
}

}  // namespace

std::array<float, 9> FrameFadeChannels(EventHistory const& history, float now) {
    // Channel 2 is not assigned below and stays 0, so it cannot raise the maximum that
    // SetPostProcess takes.
    std::array<float, 9> c{};
    // 0: a scene change; rises over 2 s while loading, falls over 2 s once the scene is in.
    {
        float const since_load = TimeSince(history, EEvent::LoadScene, now);
        float const since_new = TimeSince(history, EEvent::NewScene, now);
        float const t = std::min(since_load, since_new);
        // A tie counts as a new scene. That matters when neither event has happened: both times
        // are 1000000, the falling ramp is clamped to 0 and the picture stays clear, where the
        // rising one would give 100.
        bool const new_is_recent = since_new <= since_load;
        // After LoadScene the ramp reaches 100 at 2 s and stays there until NewScene arrives,
        // however long loading takes; the falling ramp then starts from 100.
        float const r = new_is_recent ? math::remap_clamped(t, 0.0f, 2.0f, 100.0f, 0.0f)
                                      : math::remap_clamped(t, 0.0f, 2.0f, 0.0f, 100.0f);
        // The fourth power holds back the weak part of the fade: r = 50 gives 0.0625 * 100 = 6.25.
        c[0] = std::pow(r / 100.0f, 4.0f) * 100.0f;
    }
    // 1: the menu.
    c[1] = Envelope(history, {EEvent::MenuOpened}, {EEvent::MenuClosed}, now, 1.0f, 1.0f) *
           (SessionInfo::CurrentMenuPage(history) == ns_gamemenu::kPageMinimap ? 0.6f : 0.8f);
    // 3: the pulse at a challenge's end.
    {
        float const t = TimeSince(history, EEvent::ChallengeEnded, now);
        // Up for 0.75 s, then down for 0.75 s: t = 0.375 gives 0.5, 0.75 gives 1 and 1.5 gives 0.
        // Later times turn negative and the clamp makes them 0.
        float const v = t <= 0.75f ? t / 0.75f : 1.0f - (t - 0.75f) / 0.75f;
        c[3] = std::clamp(v, 0.0f, 1.0f);
    }
    // 4: challenge events.
    {
        // The most recent of the three events counts, so a new one restarts the pulse.
        float const t = std::min({TimeSince(history, EEvent::SkiPassCollected, now),
                                  TimeSince(history, EEvent::ChallengeResult, now),
                                  TimeSince(history, EEvent::SkiPassesAwarded, now)});
        // Rises for 0.75 s, holds until 2.75 s and is gone at 3.5 s; the factor below limits it to
        // 0.33.
        float const v = t < 0.75f ? t / 0.75f : (t <= 2.75f ? 1.0f : 1.0f - (t - 2.75f) / 0.75f);
        c[4] = std::clamp(v, 0.0f, 1.0f) * 0.33f;
    }
    // 5: a lift ride.
    c[5] = Envelope(history, {EEvent::LiftRideStarted},
                    {EEvent::LiftRideEnded, EEvent::Restart, EEvent::LiftRideCancelled, EEvent::LoadScene,
                     EEvent::NewScene},
                    now, 0.35f, 0.35f) *
           0.5f;
    // 6: a popup; softer unless the newest menu page carries its flag.
    {
        float v = Envelope(history.LastTime(EEvent::PopupOpened), history.LastTime(EEvent::PopupClosed), now, 0.5f,
                           0.5f);
        // With no menu page on record the pointer is null and the popup keeps its full strength.
        if (auto const* page = history.NewestPayload<EEvent::MenuPage>(); page != nullptr && page->flag == 0)
            v *= 0.7f;
        c[6] = v;
    }
    // 7: the telescope.
    c[7] = Envelope(history, {EEvent::TelescopeOn},
                    {EEvent::TelescopeOff, EEvent::NewScene, EEvent::LiftRideStarted, EEvent::LiftRideEnded,
                     EEvent::Restart, EEvent::PlayerMoved, EEvent::WentToBackground},
                    now, 0.5f, 0.5f);
    // 8: a replay.
    c[8] = Envelope(history.LastTime(EEvent::ReplayStarted), history.LastTime(EEvent::ReplayEnded), now, 0.5f, 0.5f);
    return c;
}

float FrameGamma(gfx::LightEnv const& light) {
    // The test below is written as a negation so that NaN fails it too. Zero, negative, NaN and
    // infinite values take the denominator of a default light.
    float const denominator = light.gamma_denominator_;
    // A light definition may hold any number; the post-processing must not divide by zero.
    if (!(denominator > 0.0f) || !std::isfinite(denominator))
        return 1.0f / gfx::LightEnv{}.gamma_denominator_;
    return 1.0f / denominator;
}

gfx::post_process_variant_t GenericPostProcessBase(RenderSwitches const& switches) {
    // Tests the same gamma bit as SetPostProcess, so the variant and the settings agree on whether
    // gamma applies.
    return {.fxaa = switches.anti_aliasing != 0, .gamma = (switches.gamma_off & 1) == 0, .film_grain = 1.0f};
}

float EvalConfigLine(math::Vec4<float> const& line, float x) {
    // The line runs through (line.x, line.z) and (line.y, line.w) and goes on beyond both: {10,
    // 30, 100, 200} gives 150 at x = 20 and 250 at x = 40. Two equal positions would divide by
    // zero, so the first value is returned.
    if (line.y == line.x)
        return line.z;
    return line.z + (line.w - line.z) * (x - line.x) / (line.y - line.x);
}

math::Camera MakeOcclusionCameraFromLines(math::Camera const& camera, math::Vec3<float> sun,
                                    math::Vec2<std::int32_t> occlusion, occlusion_lines_t const& lines) {
    math::Vec3<float> const d = Normalised(sun, {0.0f, 0.0f, 1.0f});
    math::Vec3<float> const e = camera.eye;
    math::Vec3<float> const t = camera.target;
    math::Vec3<float> const back = e - t;
    // c, the distance from eye to target, is the position at which the configured lines are
    // evaluated, so the covered area follows the camera's distance.
    float const c = std::sqrt(math::dot(back, back));
    // Perpendicular to the sun in its vertical plane, pointing up. A sun straight above has no such
    // plane (any horizontal up will do), one on the horizon has the vertical.
    float const dz2 = d.z * d.z;
    math::Vec3<float> const fallback = std::abs(d.z) > 0.5f ? math::Vec3<float>{0.0f, 1.0f, 0.0f}
                                                            : math::Vec3<float>{0.0f, 0.0f, 1.0f};
    // For d = (0.6, 0, 0.8) the vector is (-0.384, 0, 0.288), normalised (-0.8, 0, 0.6), and its
    // dot product with d is 0. It vanishes when d has no horizontal part or d.z is 0, and the
    // fallback steps in.
    math::Vec3<float> const up = Normalised({-dz2 * d.x, -dz2 * d.y, d.z * (d.x * d.x + d.y * d.y)}, fallback);

    // Sizes below a metre or a far plane before the near one would give no projection.
    float const width = std::max(EvalConfigLine(lines.size_x, c), 1.0f);
    float const height = std::max(EvalConfigLine(lines.size_y, c), 1.0f);
    float const far_plane = std::max(EvalConfigLine(lines.far_plane, c), 2.0f);
    // back points from the target to the eye, so the focus lies beyond the target by 0.8 of the
    // camera distance before the configured offset along up is added.
    math::Vec3<float> const focus = t - back * 0.8f + up * EvalConfigLine(lines.up_offset, c);
    math::Vec3<float> const sun_point = focus + d * EvalConfigLine(lines.focus_to_sun, c);

    float const occ_w = occlusion.x != 0 ? static_cast<float>(occlusion.x) : 1.0f;
    float const occ_h = occlusion.y != 0 ? static_cast<float>(occlusion.y) : 1.0f;
    float const g = width / occ_w;
    // Both points lose the same remainder, so the direction to the sun is kept.
    math::Vec3<float> const r{std::fmod(sun_point.x, g), std::fmod(sun_point.y, g), std::fmod(sun_point.z, g)};
    math::Camera occ;
    occ.SetOrthographic({occ_w, occ_h}, {1.0f, far_plane}, sun_point - r, focus - r, up, width, height);
    return occ;
}

std::size_t StartFrameSounds(std::span<sound_request_frame_t const> requests,
                             std::span<std::string const> wave_names, std::span<std::uint64_t const> wave_ids,
                             std::function<void(std::uint64_t wave, float volume, float pan)> const& play) {
    std::size_t started = 0;
    for (sound_request_frame_t const& request : requests) {
        // wave_names must be sorted for the binary search, and wave_ids must match it index by
        // index. lower_bound finds the first name not below the request: asking for "b" in {"a",
        // "c"} lands on "c", so the names are compared and the request is skipped.
        auto const it = std::lower_bound(wave_names.begin(), wave_names.end(), request.wave);
        std::size_t const at = static_cast<std::size_t>(it - wave_names.begin());
        if (it == wave_names.end() || *it != request.wave || at >= wave_ids.size())
            continue;
        play(wave_ids[at], static_cast<float>(request.volume), static_cast<float>(request.pan));
        ++started;
    }
    return started;
}

RenderTargetSizes MakeRenderTargetSizes(kestel::int2 screen, kestel::int2 drawable, std::uint32_t gfx_resolution,
                                        kestel::int2 occlusion) {
    // Setting 1 renders at a third, 2 and 3 at half, other values in full. A 1920 x 1080 drawable
    // gives 640 x 360 or 960 x 540; integer division drops the remainder, so 1081 becomes 540.
    std::int32_t const divisor = gfx_resolution == 1 ? 3 : (gfx_resolution == 2 || gfx_resolution == 3 ? 2 : 1);
    RenderTargetSizes s;
    s.screen = {screen.x, screen.y};
    s.drawable = {drawable.x, drawable.y};
    s.render = {drawable.x / divisor, drawable.y / divisor};
    s.drawable_again = s.drawable;
    s.occlusion = {occlusion.x, occlusion.y};
    s.render_f = {static_cast<float>(s.render.x), static_cast<float>(s.render.y)};
    s.drawable_f = {static_cast<float>(drawable.x), static_cast<float>(drawable.y)};
    return s;
}

// The caller sets target_sizes_ beforehand, since the occlusion camera and the text layout read it
// and no step here fills it. An entity tree must be in place.
void CreateFrameRenderData(UpdateContext& context, FrameInfo& frame, float time, float step,
                           kestel::input_state const& input) {
    immortal_data_t& d = context.immortal_.Data();
    EventHistory const& history = d.event_history_;
    FrameEvents const frame_events(history.ThisFrame());
    SessionInfo const info = BuildSessionInfo(context, time, step, frame_events, d.head_flags_.head_byte,
                                              context.game_data_.update_count_);
    ResetFrame(frame, context);
    CopySession(frame, context, time, step);
    SetPostProcess(frame, history, FrameFadeChannels(history, time));
    // Needs the camera and sun that CopySession stored, and has to precede ComputeVisibility,
    // which collects with this camera's frustum.
    frame.occlusion_camera_ =
        frame.perspective_ != 0
            ? MakeOcclusionCamera(frame.camera_, frame.height_query_.sun_dir_, frame.target_sizes_.occlusion)
            : MakeOcclusionCameraFromLines(frame.camera_, frame.height_query_.sun_dir_,
                                           frame.target_sizes_.occlusion, ConfiguredOcclusionLines());
    // Set after ResetFrame, which puts it back to 0, so the request holds just for a frame whose
    // events contain it.
    frame.into_bound_framebuffer_ = frame_events.Contains(EEvent::PostPassIntoBoundFramebuffer) ? 1 : 0;
    StageSkiMarkRegions(d.skimarks_handler_, frame.skimarks_);
    ComputeVisibility(frame, *d.entity_tree_, d.item_renderers_);
    std::span<Entity const> const entities = d.entity_tree_->entities();
    CreateItemRenderData(frame, info, d.item_renderers_, entities);
    RunSimpleRenderers(frame, info, d.sessionstate_ ? &*d.sessionstate_ : nullptr, entities);
    CreateHandlerRenderData(frame, info, context.general_handlers_);
    // Renderers and handlers have to be done by now: sprites they added later would miss the
    // batches, and their sound requests would not be started.
    PrepareLayers(frame);
    StartSounds(frame, context.wave_pool_);
    // Quads are packed after the producers have added theirs, against this frame's camera.
    for (NamedQuadBatch& batch : frame.beam_batches_)
        CullSortPackQuadBatch(batch, frame.camera_, frame.light_.lightsource_amplitude_);
    for (NamedQuadBatch& batch : frame.quad_batches_)
        CullSortPackQuadBatch(batch, frame.camera_, frame.light_.lightsource_amplitude_);
    if (frame.render_switches_.touch_markers != 0)
        AddFingerMarkers(input, frame);
}

}  // namespace game
