/*
 * Shows the outfits as a grid of turning previews and lets the player pick one or recolour the one
 * in use. Update refills buttons_ and models_ in step, poses the first player in each outfit's
 * pieces and runs a press; CreateRenderData copies the models into the render data and adds names
 * and lines to the frame; Render draws the previews from that copy, each in its own viewport. The
 * alpha that Update stores decides whether the other two do anything. LoadGL has to run first,
 * since it supplies the render loop, the textures and the outfit pieces.
 */
#include "game_src/gamemenu/page_skins.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>

#include "game_src/character/character_models.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/player/player_state.h"
#include "game_src/render_passes/character_group.h"
#include "game_src/render_passes/material_pass.h"
#include "game_src/renderers/character_renderer.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "gfx_src/lit_material.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/render_loop_data.h"
#include "gfx_src/shader_catalogue.h"
#include "gfx_src/text_layout.h"
#include "gl_src/gl_global_state.h"
#include "gl_src/gl_headers.h"
#include "kestel_src/input_state.h"
#include "math_src/camera.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_gamemenu {

template class MenuPage<SkinsState, skins_renderdata_t>;

namespace {

// The hues that presses on the selected outfit step through, as shares of the colour circle.
constexpr std::array<float, 4> kHues = {0.0f, 0.25f, 0.5f, 0.75f};
// How far outside a button a press may land and still count, in shares of the screen.
constexpr float kPressReach = 0.01f;
constexpr float kPi = 3.14159265358979f;
constexpr float kEyeDistance = 16.0f;  // metres from the focus
constexpr float kEyePolar = 1.26f;     // radians from the vertical
constexpr float kPreviewFov = 20.0f;   // degrees
constexpr float kColumnStep = 0.19f;   // screen widths from one column's centre to the next
constexpr float kLabelSize = 0.04f;    // screen heights
// Used when the configured planes are unusable; the focus, 16 from the eye, lies between the two.
constexpr math::Vec2<float> kFallbackNearFar{10.0f, 60.0f};

bool HasEntry(SessionInfo const& info, std::uint8_t page) {
    auto const& fades = info.game_data_.menu_page_fades_;
    return std::any_of(fades.begin(), fades.end(), [page](PageFade const& f) { return f.page_id == page; });
}

// The catalogue's outfits by ascending index.
std::vector<CharacterModelInfo const*> Outfits() {
    // The catalogue has to be set up before it is read. The list holds pointers into it and owns
    // nothing.
    InitCharacterModelInfos();
    std::vector<CharacterModelInfo const*> list;
    for (CharacterModelInfo const& i : cmodelinfos)
        list.push_back(&i);
    std::sort(list.begin(), list.end(), [](auto a, auto b) { return a->cmodel_idx_ < b->cmodel_idx_; });
    return list;
}

// A press on the outfit in use moves its hue on, one on another available outfit selects it, and
// one on an unavailable outfit only plays the refusal sound.
void Press(SessionInfo const& info, SessionMutator& mutator, SkinsState& s, std::uint8_t index, bool selected,
           bool available) {
    // Recorded whatever the outcome, because Update shrinks the preview for a moment after any
    // press, a refused one included.
    s.press_times_[index] = info.time_;
    if (selected) {
        mutator.PlayMenuSound(info.time_, "menu_click1", 1.0f);
        float const stored = info.context_.preferences_.GetFloat("character_color_hue");
        // A stored hue outside -1 to 1, or NaN, counts as 0. So 0.5 leads to 0.75, while 7 is
        // taken as 0 and leads to 0.25.
        float const hue = std::clamp(NextCharacterHue(std::abs(stored) <= 1.0f ? stored : 0.0f), -1.0f, 1.0f);
        std::string const text = fmt::format("{:.6f}", hue);
        // The new text is tried on a local map first; the live preferences are written and saved
        // only when SetValue returns true.
        preference_map_t map = mutator.preferences_local_.Map();
        if (PreferencesUtil::SetValue(map, "character_color_hue", text)) {
            mutator.preferences_local_.SetString("character_color_hue", text);
            mutator.preferences_local_._Save();
        }
    } else if (available) {
        mutator.PlayMenuSound(info.time_, "menu_click0", 1.0f);
        mutator.preferences_local_.SetInt("character_model_idx", index);
    } else {
        mutator.PlayMenuSound(info.time_, "menu_denied", 1.0f);
    }
}

math::Vec2<float> Centre(math::Rect<float> const& r) {
    return {0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)};
}

// A vector without length gives the zero vector instead of a division by zero.
math::Vec3<float> Unit(math::Vec3<float> v) {
    float const n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0.0f ? math::Vec3<float>{v.x / n, v.y / n, v.z / n} : math::Vec3<float>{};
}

// The angle in radians of preview i at time t. The 0.25 per place keeps neighbours from facing the
// same way, and the selected outfit turns 2.5 times as fast: a full turn takes about 2.5 units of
// t instead of 6.3.
float TurnAngle(std::size_t i, bool selected, float t) {
    return 0.25f * static_cast<float>(i) + (selected ? 2.5f : 1.0f) * t;
}

// The rider's current pose with its centre at the origin, in `outfit`'s pieces, seen by a camera
// like the previews' (the instances' matrices are placed in that centred frame).
void PoseInOutfit(PlayerState const& player, CharacterPieceTable const& outfit, math::Vec2<float> screen,
                  std::vector<CharacterPartInstance>& out) {
    CharacterParts posed;
    MakeCharacterParts(posed, player);
    CharacterParts centred;
    // Subtracting the player's centre makes the pose independent of where the rider stands, so one
    // focus point serves all previews.
    OffsetCharacterParts(centred, posed, -GetPlayerCenterPosition(player));
    math::Camera camera;
    camera.SetPerspective(screen, {10.0f, 60.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
                          60.0f);
    // Only the instances are asked for; they are what Render later hands to
    // DrawCharacterModelParts.
    BuildCharacterRenderParts(centred, outfit, camera, {.instances = &out});
}

}  // namespace

// The eye circles the focus at a fixed height while the model stands still. With the constants
// above it stays 16 * sin(1.26) = 15.2 away horizontally and 16 * cos(1.26) = 4.9 above the focus.
math::Camera SkinsPreviewCamera(std::size_t i, bool selected, float t, math::Vec3<float> focus,
                                math::Vec2<float> near_far, math::Vec2<float> viewport) {
    float const w = TurnAngle(i, selected, t);
    math::Vec3<float> const eye{focus.x + kEyeDistance * std::sin(kEyePolar) * std::cos(w),
                                focus.y + kEyeDistance * std::sin(kEyePolar) * std::sin(w),
                                focus.z + kEyeDistance * std::cos(kEyePolar)};
    // Up: the vertical with its part along the line of sight taken away.
    math::Vec3<float> const sight = Unit(focus - eye);
    // sight.z is the vertical's share along the line of sight. What is left cannot vanish, because
    // the polar angle is fixed well away from the vertical.
    math::Vec3<float> const up = Unit(math::Vec3<float>{0.0f, 0.0f, 1.0f} - sight * sight.z);
    // Rejects planes that are infinite, NaN, not positive or in the wrong order; any of these
    // would spoil the projection.
    bool const usable = std::isfinite(near_far.x) && std::isfinite(near_far.y) && near_far.x > 0.0f &&
                        near_far.y > near_far.x;
    math::Camera camera;
    // At least one pixel each way, so the aspect ratio never divides by zero.
    camera.SetPerspective({std::max(viewport.x, 1.0f), std::max(viewport.y, 1.0f)},
                          usable ? near_far : kFallbackNearFar, eye, focus, up, kPreviewFov);
    return camera;
}

// Taking 3t from the preview's angle leaves -2t for a plain preview and -0.5t for the selected
// one, so the light circles against the camera. `random_turn` is a share of a full turn and gives
// each place its own starting direction.
skins_light_t SkinsPreviewLight(std::size_t i, bool selected, float t, float random_turn) {
    float const u = TurnAngle(i, selected, t) - 3.0f * t + 2.0f * kPi * random_turn;
    // The height is constant while the direction turns: the sun stays about 46 degrees above the
    // horizon.
    math::Vec3<float> const sun = Unit({13.778429f * std::cos(u), 13.778429f * std::sin(u), 14.496719f});
    // The second light is level and comes from the side opposite the sun.
    return {sun, Unit({-sun.x, -sun.y, 0.0f})};
}

// The button is square in pixels, so its two sides differ as shares of the screen. At 1920 by 1080
// with a fill of 1 the side is min(259.2, 364.8) = 259.2 pixels, and button 0 covers x 0.0525 to
// 0.1875 and y 0.14 to 0.38.
math::Rect<float> SkinsButtonRect(std::size_t n, math::Vec2<float> screen, float column_fill) {
    float const w = screen.x > 0.0f ? screen.x : 1.0f;
    float const h = screen.y > 0.0f ? screen.y : 1.0f;
    // A fill outside the range above 0 up to 1 counts as 1, so a button never grows wider than its
    // column.
    float const fill = column_fill > 0.0f && column_fill <= 1.0f ? column_fill : 1.0f;
    float const side = std::min(0.24f * h, fill * kColumnStep * w);  // pixels
    // Five columns with centres at 0.12, 0.31, 0.5, 0.69 and 0.88, even about the middle; the
    // first two rows are centred at 0.26 and 0.66.
    float const cx = 0.025f + kColumnStep * static_cast<float>(n % 5) + 0.095f;
    float const cy = 0.06f + 0.4f * static_cast<float>(n / 5) + 0.2f;
    float const half_x = 0.5f * side / w;
    float const half_y = 0.5f * side / h;
    return {cx - half_x, cy - half_y, cx + half_x, cy + half_y};
}

// Goes from the nearest listed hue to the one after it, wrapping at the end: 0.9 is nearest to
// 0.75 and gives 0. On a tie the lower hue wins, so 0.125 counts as 0 and gives 0.25. Distance is
// measured along the line, not around the circle.
float NextCharacterHue(float current) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < kHues.size(); ++i)
        if (std::abs(kHues[i] - current) < std::abs(kHues[nearest] - current))
            nearest = i;
    return kHues[(nearest + 1) % kHues.size()];
}

void GameMenuRenderer_Skins::LoadGL(IGeneralHandler_LoadParams& params, SkinsState& state) {
    state = SkinsState{};
    // The page keeps plain pointers to the loop and the texture pool, so both must outlive its use
    // of them.
    loop_ = &params.render_loop_data;
    textures_ = &params.texture_pool;
    // The outfit pieces belong to the character renderer, which is found by its type among the
    // item renderers. If there are several, the last one counts.
    for (auto const& renderer : params.immortal.Data().item_renderers_)
        if (auto const* characters = dynamic_cast<CharacterRenderer const*>(renderer.get()))
            outfits_ = &characters->store();
}

void GameMenuRenderer_Skins::Update(SessionInfo const& info, SessionMutator& mutator,
                                    kestel::input_state const& input, SkinsState& s,
                                    inputhandled_t& handled) const {
    if (!HasEntry(info, kPageSkins)) {
        // Stale buttons and models may remain, but zero alpha makes CreateRenderData and, through
        // the render data, Render skip them.
        s.alpha_ = 0.0f;
        return;
    }
    s.alpha_ = PageAlpha(info.game_data_.menu_page_fades_, kPageSkins);
    if (s.alpha_ <= 0.01f)
        return;
    std::vector<CharacterModelInfo const*> const outfits = Outfits();
    std::vector<std::uint8_t> allowed;
    for (auto const* o : outfits)
        allowed.push_back(o->cmodel_idx_);
    std::uint8_t const current = info.context_.preferences_.GetCharacterModelIdx(allowed);
    math::Vec2<float> const screen = MenuScreenSize(info);
    static float const column_fill = misc::live_file::get_float("skins.column_fill", 1.0f);
    // Both lists are emptied and refilled together, because entry i must mean the same outfit in
    // each: CreateRenderData pairs them by index.
    s.buttons_.clear();
    s.buttons_.reserve(11);
    s.models_.clear();
    for (std::size_t n = 0; n < outfits.size() && n < 40; ++n) {
        CharacterModelInfo const& o = *outfits[n];
        math::Rect<float> const rect = SkinsButtonRect(n, screen, column_fill);
        bool const selected = o.cmodel_idx_ == current;
        bool const available = true;  // the catalogue names no mountain that unlocks an outfit
        std::uint8_t const index = o.cmodel_idx_;
        // The closure writes the press time through this pointer, so the state has to stay in
        // place until the action has run; Update runs it in the same call.
        SkinsState* state = &s;
        s.buttons_.push_back(MakeButtonRecordWithState(
            rect, o.display_name_,
            selected ? math::Vec4<float>{1, 1, 1, 1} : math::Vec4<float>{0.6f, 0.6f, 0.6f, 1},
            [state, index, selected, available](SessionInfo const& i, SessionMutator& m) {
                Press(i, m, *state, index, selected, available);
            }));
        // An outfit never pressed gets a very large age and so its full size. After a press the
        // factor climbs from 0.85 to 1 within 0.2: at age 0.1 it is 0.925, and an unselected
        // preview is drawn at 0.85 * 0.925 = 0.79 of its button.
        auto const pressed = s.press_times_.find(index);
        float const age = pressed == s.press_times_.end() ? 100000.0f : info.time_ - pressed->second;
        float const k = (selected ? 1.0f : 0.85f) * math::remap_clamped(age, 0.0f, 0.2f, 0.85f, 1.0f);
        math::Vec2<float> const c = Centre(rect);
        float const hw = 0.5f * (rect.x1 - rect.x0) * k;
        float const hh = 0.5f * (rect.y1 - rect.y0) * k;
        cmodel_render_t& model = s.models_.emplace_back();
        // Only the drawn rectangle shrinks, about the button's centre; the area that takes presses
        // keeps its size.
        model.rect = {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
        model.cmodel_index = index;
        model.selected = selected;
        model.available = available;
        model.scale = selected ? 0.45f : 0.4f;
        // Without a piece table for this outfit the parts stay empty: Render passes over the
        // model, while its name is still shown and it can still be chosen.
        if (outfits_ != nullptr)
            if (auto const table = outfits_->piece_tables.find(index); table != outfits_->piece_tables.end())
                PoseInOutfit(info.players_[0], table->second, screen, model.parts);
    }
    // Tested only after the lists are built, so the previews go on moving while the input is
    // claimed elsewhere.
    if (handled.handled != 0 || s.buttons_.empty())
        return;
    std::optional<math::Vec2<float>> point;
    // A touch acts as soon as it goes down. The cursor's click is looked at only when no touch has
    // just begun.
    if (input.primary_phase == kestel::einput_phase::began ||
        input.primary_phase == kestel::einput_phase::began_ended)
        point = input.primary_touch_rel.pos;
    else if (info.game_data_.menu_cursor_click_ == 4)
        point = info.game_data_.menu_cursor_;
    if (!point)
        return;
    // Picks the button with the nearest centre first and checks its edge afterwards, so at most
    // one button answers even where the reach of two overlaps.
    std::size_t best = 0;
    float best_d = 1e30f;
    for (std::size_t i = 0; i < s.buttons_.size(); ++i) {
        math::Vec2<float> const c = Centre(s.buttons_[i].rect);
        float const d = (c.x - point->x) * (c.x - point->x) + (c.y - point->y) * (c.y - point->y);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    math::Rect<float> const& r = s.buttons_[best].rect;
    // Each distance is 0 while the point lies between the two edges. A button starting at x 0.0525
    // still takes a press at 0.045, 0.0075 outside, but not one at 0.04.
    float const dx = std::max({r.x0 - point->x, 0.0f, point->x - r.x1});
    float const dy = std::max({r.y0 - point->y, 0.0f, point->y - r.y1});
    if (std::sqrt(dx * dx + dy * dy) >= kPressReach)
        return;
    handled.handled = 1;
    // Called through a copy, so the running function is not itself an element of the state it
    // writes to.
    menu_action_fn const action = s.buttons_[best].action;
    action(info, mutator);
}

void GameMenuRenderer_Skins::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                              SkinsState const& s, skins_renderdata_t& out) const {
    // Written before the early return because Render decides by this value; the other fields may
    // still hold an earlier frame's data.
    out.alpha = s.alpha_;
    if (s.alpha_ <= 0.01f)
        return;
    static math::Vec4<float> const gridline = misc::live_file::get_vec4("skins.gridline.color", {});
    static float const label_room = misc::live_file::get_float("skins.label_room", 1.0f);
    float const a = s.alpha_;
    float const dx = GetPageSlideOffset(info, kPageSkins);
    out.offset = {dx, 0.0f};
    out.time = info.time_;
    out.models.clear();
    math::Vec2<float> const screen = MenuScreenSize(info);
    // One size for all names, small enough that the widest keeps to its column: on a narrow screen a
    // wider one would run into its neighbour's.
    float size = kLabelSize;
    for (MenuButton const& b : s.buttons_)
        size = std::min(size, TextSizeWithin(b.label, "raleway", kLabelSize, label_room * kColumnStep, screen));
    for (std::size_t i = 0; i < s.buttons_.size() && i < s.models_.size(); ++i) {
        cmodel_render_t const& m = s.models_[i];
        math::Rect<float> const& r = m.rect;
        out.models.push_back(m);
        if (m.selected) {
            // Converts 0.005 of the width into a share of the height, so all four edges are
            // equally thick in pixels: 9.6 on a 1920 by 1080 screen.
            float const t = 0.005f * screen.x / screen.y;
            for (math::Rect<float> const edge : {math::Rect<float>{r.x0, r.y0, r.x1, r.y0 + t},
                                                 math::Rect<float>{r.x0, r.y1 - t, r.x1, r.y1},
                                                 math::Rect<float>{r.x0, r.y0, r.x0 + 0.005f, r.y1},
                                                 math::Rect<float>{r.x1 - 0.005f, r.y0, r.x1, r.y1}})
                AddTextureSpriteToLayer(frame.frame, "white_square_r", edge, {1, 1, 1, 0.025f}, 2, 0.0f,
                                        {0, 0, 1, 1});
        }
        std::u32string const& label = s.buttons_[i].label;
        float const la = m.selected ? 1.0f : m.available ? 0.5f : 0.33f;
        // Placed by the button's rectangle, not the model's, so the name stays put while a pressed
        // preview shrinks.
        AddTextToLayer(frame.frame, label.data(), label.size(), "raleway", 2,
                       static_cast<std::uint8_t>(gfx::ETextOffsetSource::TopLeft),
                       static_cast<std::uint8_t>(gfx::ETextCenterMode::Horizontal),
                       dx + 0.5f * (s.buttons_[i].rect.x0 + s.buttons_[i].rect.x1), s.buttons_[i].rect.y0,
                       size, 1.0f, 1.0f, 1.0f, la * a, {0, 0});
    }
    // The line is centred at 0.46, halfway between the first two rows' centres at 0.26 and 0.66.
    AddTextureSpriteToLayer(frame.frame, "white_square_r", {0.0f, 0.456f, 1.0f, 0.464f},
                            {gridline.x, gridline.y, gridline.z, gridline.w * a}, 2, 0.0f, {0, 0, 1, 1});
}

void GameMenuRenderer_Skins::Render(FrameInfo const& frame, skins_renderdata_t const& data) const {
    if (data.alpha <= 0.01f || data.models.empty() || loop_ == nullptr)
        return;
    // All pieces are drawn from this one mesh buffer; until it is uploaded the page draws no
    // previews.
    gfx::MultiObjVBO const* vnf = UploadedMeshBuffer(*loop_, "vnf");
    if (vnf == nullptr)
        return;
    static math::Vec3<float> const focus = misc::live_file::get_vec3("skins.focus", {});
    static math::Vec2<float> const near_far = misc::live_file::get_vec2("skins.nearfar", {});
    gl::GLGlobalState& gls = gl::GLGlobalState::instance();
    gl::RenderState& r = gls.requested();
    // The menu pass has set the whole target as the viewport; each preview gets its own part of it.
    float const W = static_cast<float>(std::max(r.viewport_width, 1));
    float const H = static_cast<float>(std::max(r.viewport_height, 1));
    // The origin is kept because each preview's viewport is placed relative to it, and to put it
    // back at the end.
    std::int32_t const x_origin = r.viewport_x;
    std::int32_t const y_origin = r.viewport_y;
    // The mask must allow depth writes before the clear below, since OpenGL's clear obeys the
    // write mask.
    r.mask = "rgbad";
    r.depth_test = true;
    r.depth_func = GL_LEQUAL;
    r.cull = true;
    gls.mark_out_of_sync();
    gls.clear(false, true);

    gfx::RenderPassContext context{.lighting = frame.light_, .render_loop_data = loop_, .textures = textures_};
    gl::GLTextureHolder const none;
    gl::GLTextureHolder const* lit_everywhere = loop_->FallbackTexture("emptyTexture2D_R_Fill1");
    // The shader is bound once for all previews; in the loop only the light, material, viewport
    // and camera change.
    gl::ShaderUse use = gfx::BindLitMaterialShader(
        context, gfx::FixedProgramName("SimpleMaterial_Flat_Instanced", frame.gfx_quality_[0]), "PlayerMaterial",
        frame.camera_, frame.occlusion_camera_, none, lit_everywhere != nullptr ? *lit_everywhere : none,
        gfx::ShadingRecord{.flag = 1, .time = data.time}, gfx::LitPass{.value = 0, .mode = 2});
    use.EnableAttribute("aVertex", vnf->gl_vertex_buffer(), 0);
    use.EnableAttribute("aNormal", vnf->gl_vertex_buffer(), 1);
    use.EnableAttribute("aFlatAmbientOcclusionCoord", vnf->gl_vertex_buffer(), 2);
    use.DisableUnusedAttributes();
    use.UseIndices(vnf->gl_indices());
    use.SetVec2("uSnowyMaterial", {10.0f, 0.0f});
    gl::Material material = gl::MaterialByName(loop_->materials, "PlayerMaterial");
    std::span<float const> const turns = RandomFloatSequence();
    for (std::size_t i = 0; i < data.models.size(); ++i) {
        cmodel_render_t const& m = data.models[i];
        // Skipping a model leaves `i` counting, so the remaining ones keep their own angle and
        // light.
        if (m.parts.empty())
            continue;
        // The modulo lets a short sequence serve any number of previews; an empty one gives no
        // random turn.
        skins_light_t const light =
            SkinsPreviewLight(i, m.selected, data.time, turns.empty() ? 0.0f : turns[i % turns.size()]);
        use.SetVec3(gfx::lit_uniform_names::kSunDirection, light.sun);
        use.SetVec3(gfx::lit_uniform_names::kSecondLight, light.second);
        // Carries the page's fade into the material, so the models fade along with the names.
        material.p0 = data.alpha;
        use.SetMaterialUniforms(material, 1.0f);
        float const x0 = (m.rect.x0 + data.offset.x) * W;
        float const width = (m.rect.x1 - m.rect.x0) * W;
        float const height = (m.rect.y1 - m.rect.y0) * H;
        // Rectangles count y from the top, OpenGL's viewport from the bottom, so the lower edge
        // becomes 1 - y1. For y 0.14 to 0.38 and H = 1080 that is 0.62 * 1080 = 669.6, rounded to
        // 670.
        float const y0 = (1.0f - (m.rect.y0 + data.offset.y) - (m.rect.y1 - m.rect.y0)) * H;
        r.viewport_x = x_origin + static_cast<std::int32_t>(std::lround(x0));
        r.viewport_y = y_origin + static_cast<std::int32_t>(std::lround(y0));
        // Rounding could give 0 for a tiny preview; one pixel is the least that is asked for.
        r.viewport_width = std::max(static_cast<std::int32_t>(std::lround(width)), 1);
        r.viewport_height = std::max(static_cast<std::int32_t>(std::lround(height)), 1);
        // The changed viewport has to be marked before the draw call, or the preview could land in
        // the previous one's rectangle.
        gls.mark_out_of_sync();
        use.SetCamera(SkinsPreviewCamera(i, m.selected, data.time, focus, near_far, {width, height}));
        DrawCharacterModelParts(use, m.parts, m.scale);
    }
    // Puts the whole target back as the viewport for whatever is drawn next. The mask, depth and
    // culling settings made above stay as they are.
    r.viewport_x = x_origin;
    r.viewport_y = y_origin;
    r.viewport_width = static_cast<std::int32_t>(W);
    r.viewport_height = static_cast<std::int32_t>(H);
    gls.mark_out_of_sync();
}

}  // namespace game::ns_gamemenu
