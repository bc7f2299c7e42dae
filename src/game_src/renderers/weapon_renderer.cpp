/*
 * Turns the weapon entities of one frame into draw batches: solid models for snowballs and ramps,
 * and streaks, smoke and puffs around the balls. CreateRenderData walks the visible ids, bundles
 * what the helpers need in one draw_t, and each helper appends to the batches of the frame's
 * params. The effects keep no state between frames: each is worked out again from the game time
 * and the times stored in the entity, so it plays the same at any frame rate. The two meshes come
 * from doLoadGL; while one is null its model is skipped. Last come the local rider's charge glow
 * and ramp preview, which follow from the held buttons, not from an entity.
 */
#include "game_src/renderers/weapon_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "game_src/character/character_models.h"
#include "game_src/environment/season_env.h"
#include "game_src/events/weapon_trigger_state.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/renderers/render_batches.h"
#include "game_src/scene/editor_scene.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "game_src/world/weapon_data.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_loader.h"
#include "kestel_src/assets.h"
#include "math_src/direction.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/log.h"

namespace game {
namespace {

using S = EGameItemSub;
using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;
using ns_entitydata::WeaponBullet;
using ns_entitydata::WeaponObstacle;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr V4 kWholeTexture{0.5f, 0.5f, 1.0f, 1.0f};  // the soft bright half of "lights_fade_r"
constexpr std::string_view kStreaks = "lights_fade_r";
constexpr std::string_view kSmoke = "smoke_animation0_anim16f_r";
constexpr std::string_view kPuff = "avalanche0_anim16f_r";
constexpr V2 kStreakWidths{0.15f, 0.05f};  // m
constexpr float kPuffHalfSize = 1.5f;      // m: the puff spans about 3 m

// Only elements 0, 2, 8 and 10 differ from the identity, so the y axis stays fixed. The ball uses
// this for its roll before it is turned to its flight.
math::Mat4 RotationY(float radians) {
    math::Mat4 m = math::mat4_identity();
    float const c = std::cos(radians), s = std::sin(radians);
    m.m[0] = c;
    m.m[2] = s;
    m.m[8] = -s;
    m.m[10] = c;
    return m;
}

// Yaw and pitch of a direction: yaw in the ground plane from +x, pitch from the vertical.
std::pair<float, float> YawPitch(V3 v) {
    float const len = math::length(v);
    // A zero vector has no direction; it reads as level along +x, so a ball at rest or a capsule
    // with equal ends still gets a finite rotation.
    if (len <= 0.0f)
        return {0.0f, kPi / 2.0f};
    V3 const u = v / len;
    // The floor keeps a vertical direction from dividing by zero: (0, 0, 1) gives yaw 0 and pitch
    // 0.
    float const across = std::max(std::hypot(u.x, u.y), 1e-6f);
    // The arcsine covers only the half plane with x >= 0, so the next step mirrors the rest. For
    // (-1, 0, 0) it gives 0, which becomes pi, with pitch pi / 2. The clamps here and below keep
    // rounding errors from producing NaN.
    float yaw = std::asin(std::clamp(u.y / across, -1.0f, 1.0f));
    if (u.x < 0.0f)
        yaw = kPi - yaw;
    return {yaw, std::acos(std::clamp(u.z, -1.0f, 1.0f))};
}

// A rise and fall in [0, 1]: up over `rise` s, then down from `fall_from` over `fall` s.
float Envelope(float s, float rise, float fall_from, float fall) {
    // The clamp does two jobs: a negative s gives 0, and a gap between `rise` and `fall_from`
    // becomes a plateau at 1. With 0.03, 0.1 and 0.6 the value is 1 from 0.03 s to 0.1 s, 0.5 at
    // 0.4 s and 0 from 0.7 s on.
    float const up = s < rise ? s / rise : 1.0f - (s - fall_from) / fall;
    return std::clamp(up, 0.0f, 1.0f);
}

// The rectangle of frame `frame` of a 4 x 4 animation atlas.
V4 AnimationFrame(std::uint32_t frame) {
    // Frames run along x first and wrap after 16, so callers may pass an ever-growing count. Frame
    // 6 gives x 0.5 and y 0.25, and so does frame 22.
    float const x = 0.25f * static_cast<float>(frame % 4);
    float const y = 0.25f * static_cast<float>((frame / 4) % 4);
    return {x, y, x + 0.25f, y + 0.25f};
}

// The ground height under a ramp. Without a scene, or with either grid empty, the ground counts as
// flat at 0, so ramps can still be shaped.
float HeightAt(SessionInfo const& info, V2 p) {
    EditorScene const* scene = info.editor_scene_;
    if (!scene || scene->grids_.heights_.empty() || scene->grids_.material_idx_.empty())
        return 0.0f;
    return ns_scene::SampleHeight(scene->grids_.heights_, scene->grids_.material_idx_, scene->world_min_,
                                  scene->world_max_, p);
}

V3 Colour(client_uid_t uid) {
    return ParticipantColor(uid);
}

// What the drawing helpers share during one CreateRenderData call. It holds references to the
// frame's params and session, so it must not outlive that call; its const methods still append to
// the batches through them. The two materials are the untinted season ones.
struct draw_t {
    GameItemRendererParams_CreateRenderData& params;
    SessionInfo const& info;
    EnvMaterial bullet_material;
    EnvMaterial obstacle_material;

    // Adds the model to the occlusion batches alone; a mesh that should also be seen needs Add as
    // well.
    void Register(gfx::SubObjVBO const* mesh, math::Mat4 const& model) const {
        AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, mesh, model, 1.0f);
    }
    // `first` is 1 for solid models and 0 for see-through ones (a fading ball, the ramp preview).
    // `inverse` is true for capsules, whose matrix scales the axes unequally, and false for the
    // evenly scaled ball. The material, tint included, is part of the batch key, so models of
    // different colours have different keys.
    void Add(gfx::SubObjVBO const* mesh, math::Mat4 const& model, EnvMaterial const& material,
             std::uint8_t first, bool inverse) const {
        math::ModelMatrices block;
        if (inverse)
            math::make_model_matrices_inverse(block, model);
        else
            math::make_model_matrices(block, model);
        AddMaterialInstance(params.material_batches,
                            MaterialBatchKey{.first_group = first,
                                             .opaque = 1,
                                             .mesh = mesh,
                                             .state_a = 0,
                                             .state_b = 0,
                                             .fixed_param = 1,
                                             .material = material,
                                             .part_colours = 0},
                            block);
    }
    // Strength travels as the fourth colour component; zero or less adds no quad.
    void Streak(V3 from, V3 to, V3 colour, float strength, V2 widths = kStreakWidths) const {
        if (strength <= 0.0f)
            return;
        AddBeamToNamedBatch(params.beam_batches, kStreaks,
                            MakeBeamQuad({from, to}, info.camera_, {colour.x, colour.y, colour.z, strength},
                                         kWholeTexture, std::nullopt, widths));
    }
};

// Takes the material by value, so the season's own stays untouched. It always overwrites alpha_: a
// caller that wants to keep the material's value has to pass it back in.
EnvMaterial Tinted(EnvMaterial m, V3 colour, float first_parameter) {
    m.color_ = {colour.x, colour.y, colour.z, 1.0f};
    m.alpha_ = first_parameter;
    return m;
}

// 18 streaks bursting upward from where a snowball hit a rider, for about 0.8 s.
void HitRiderBurst(draw_t const& d, WeaponBullet const& b, float s) {
    float const strength = 0.7f * Envelope(s, 0.1f, 0.1f, 0.7f);
    if (strength <= 0.0f)
        return;
    V3 const at = b.hit_position.value_or(b.position);
    // The random indices depend only on the ball's id and the streak's number, so a streak asks
    // for the same entries in every frame and keeps its direction and colour while it moves.
    std::uint64_t const base = b.id & 0xFFFFu;
    for (std::uint64_t k = 0; k < 18; ++k) {
        std::uint64_t const r = base + 3 * k;
        float const azimuth = RandomFloatAt(r) * 2.0f * kPi;
        // Measured from the vertical: a random value of 0.5 gives 75 degrees, so the streaks leave
        // flat rather than steep.
        float const from_vertical = RandomFloatAt(r + 1) * kPi / 6.0f + kPi / 3.0f;
        V3 const dir{std::sin(from_vertical) * std::cos(azimuth), std::sin(from_vertical) * std::sin(azimuth),
                     std::cos(from_vertical)};
        V3 const colour{RandomFloatAt(r + 2), RandomFloatAt(r + 122), RandomFloatAt(r + 242)};
        // The far end moves faster than the near one, so a streak stretches as it flies: at 0.4 s
        // it reaches from 3.2 m to 6.4 m.
        d.Streak(at + dir * (8.0f * s), at + dir * (11.0f * s + 2.0f), colour, strength);
    }
}

// 16 streaks in a cone along the flight from where a snowball hit an obstacle, darkening.
void HitObstacleBurst(draw_t const& d, WeaponBullet const& b, float s, V3 colour) {
    float const strength = 0.5f * Envelope(s, 0.03f, 0.1f, 0.6f);
    if (strength <= 0.0f)
        return;
    V3 const at = b.hit_position.value_or(b.position);
    // The velocity stored at the hit is preferred, with the current one as the fallback when none
    // was stored.
    auto const [yaw, pitch] = YawPitch(b.hit_velocity.value_or(b.velocity));
    float const dark = math::remap_clamped(s, 0.0f, 0.4f, 0.0f, 0.7f);
    V3 const c = colour * (1.0f - dark);
    std::uint64_t const base = b.id & 0xFFFFu;
    for (std::uint64_t k = 0; k < 16; ++k) {
        // Yaw spreads 20 degrees to either side of the flight. Pitch, next, only goes down by up
        // to 20 degrees, which tips the streaks toward the vertical; random values of 0.5 give no
        // yaw change and 10 degrees of lift.
        float const y = yaw + (RandomFloatAt(base + 2 * k) * 0.6981317f - 0.34906584f);
        float const p = pitch + (RandomFloatAt(base + 2 * k + 1) * 0.34906584f - 0.34906584f);
        V3 const dir{std::sin(p) * std::cos(y), std::sin(p) * std::sin(y), std::cos(p)};
        // The last term shifts the streak in height over time, the far end twice as much as the
        // near one, so it tilts upward. At 0.3 s the ends are raised by 0.5 m and 1 m; before 0.1
        // s both are lowered instead.
        V3 const from = at + dir * (8.0f * s) + V3{0.0f, 0.0f, 0.5f * (s - 0.1f) * 5.0f};
        V3 const to = at + dir * (8.0f * s + 2.0f) + V3{0.0f, 0.0f, (s - 0.1f) * 5.0f};
        d.Streak(from, to, c, strength);
    }
}

// Ten white streaks around a slap, for a second.
void SlapBurst(draw_t const& d, weapon_touch_t const& touch, float a) {
    // The strength is back at 0 after 0.4 s, which ends the burst.
    float const strength = 0.7f * Envelope(a, 0.05f, 0.1f, 0.3f);
    if (strength <= 0.0f)
        return;
    // Two rings, 80 and 60 degrees from the vertical, of five streaks each, 72 degrees apart. The
    // directions are fixed, so every slap has the same shape.
    static constexpr std::array<float, 2> kElevations = {1.3962634f, 1.0471976f};
    static constexpr std::array<float, 5> kAzimuths = {0.0f, 1.2566371f, 2.5132742f, 3.769911f, 5.0265484f};
    for (float const e : kElevations)
        for (float const z : kAzimuths) {
            V3 const dir{std::sin(e) * std::cos(z), std::sin(e) * std::sin(z), std::cos(e)};
            V3 const from = touch.position + dir * (6.0f * a) + V3{0.0f, 0.0f, 0.25f};
            V3 const to = touch.position + dir * (8.5f * a + 0.5f) - V3{0.0f, 0.0f, 0.25f};
            d.Streak(from, to, {1.0f, 1.0f, 1.0f}, strength);
        }
}

// Draws the path of a ball as one smoke quad per pair of neighbouring trail samples, lit by the
// scene's sun and sky and tinted with the last toucher's colour. `fade` is the ball's own fade, so
// the smoke vanishes together with the ball.
void SmokeTrail(draw_t const& d, WeaponBullet const& b, float now, float fade, V3 colour) {
    // Read on the first call and kept for the rest of the run.
    static V2 const widths = misc::live_file::get_vec2("weapon.render.light.widths", {0.6f, 0.6f});
    gfx::LightEnv const& light = d.info.session_state_.light_;
    V3 const sun{light.colorSun_.x, light.colorSun_.y, light.colorSun_.z};
    V3 const sky{light.colorSky_.x, light.colorSky_.y, light.colorSky_.z};
    // Dividing both lights by the one brightest channel keeps their ratio while bringing them into
    // [0, 1]; the floor guards against a scene with no light at all.
    float const brightest = std::max({sun.x, sun.y, sun.z, sky.x, sky.y, sky.z, 1e-3f});
    // 30 percent of the way from the light to the tint, then dimmed. A white sun at full
    // brightness and a red tint give (0.6, 0.42, 0.42).
    V3 const first = (sun / brightest + (colour - sun / brightest) * 0.3f) * 0.6f;
    V3 const second = (sky / brightest + (colour - sky / brightest) * 0.3f) * 0.05f;
    for (std::size_t i = 1; i < b.trail.size(); ++i) {
        weapon_trail_sample_t const& p = b.trail[i - 1];
        weapon_trail_sample_t const& q = b.trail[i];
        // The limit is a squared length: segments under 0.1 m are dropped.
        if (math::length_sq(q.position - p.position) < 0.01f)
            continue;
        // The age is that of the newer end. A segment is gone at 0.5 s, and one with an age of 0
        // or less is skipped too, so the conversion to unsigned below never sees a negative
        // number.
        float const age = now - q.time;
        float const strength = fade * 0.7f * Envelope(age, 0.15f, 0.1f, 0.4f);
        if (strength <= 0.0f)
            continue;
        // The bits of the sample's time serve as a fixed starting frame, so neighbouring segments
        // do not animate in step. From there the animation runs at 30 frames per second.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &q.time, sizeof bits);
        auto const frame = static_cast<std::uint32_t>(std::floor(age * 30.0f)) + bits % 65535u;
        // The smoke widens by 3 m per second of age: 0.6 m has become 1.2 m after 0.2 s.
        V2 const w = widths + V2{3.0f * age, 3.0f * age};
        AddBeamToNamedBatch(
            d.params.beam_batches, kSmoke,
            MakeBeamQuad({p.position, q.position}, d.info.camera_, {first.x, first.y, first.z, strength},
                         AnimationFrame(frame), second, w));
    }
}

// The charge colours, read at twice the game time and blended between neighbours.
V3 ChargeColour(float now) {
    static constexpr std::array<V3, 7> kColours = {{{1.0f, 0.6f, 0.6f},
                                                    {1.0f, 0.6f, 1.0f},
                                                    {0.6f, 1.0f, 0.6f},
                                                    {0.6f, 0.6f, 1.0f},
                                                    {1.0f, 1.0f, 0.6f},
                                                    {0.6f, 1.0f, 0.6f},
                                                    {1.0f, 0.8f, 0.6f}}};
    // One colour lasts half a second and the cycle 3.5 s. At 1.25 s x is 2.5, halfway between
    // entries 2 and 3; at 6.5 the upper index wraps from 7 to 0. Negative times are held at 0
    // because they could not be turned into an index.
    float const x = std::max(2.0f * now, 0.0f);
    float const lower = std::floor(x);
    auto const a = static_cast<std::size_t>(lower) % kColours.size();
    auto const b = static_cast<std::size_t>(std::ceil(x)) % kColours.size();
    return kColours[a] + (kColours[b] - kColours[a]) * (x - lower);
}

// The glow of an armed button along the rider's arm and leg on its side: the hand, the lower and
// upper arm and the lower and upper leg, each shortened toward its middle as the glow is weaker.
void ChargeGlow(draw_t const& d, CharacterParts const& parts, V3 centre, V2 ski, bool left, float strength,
                V3 colour) {
    if (strength <= 0.0f)
        return;
    static constexpr std::array<std::string_view, 5> kGlowing = {"hand", "armlower", "armupper", "leglower",
                                                                 "legupper"};
    // The ski direction turned a quarter turn, to the left or to the right. The names in the list
    // carry no side, so a part belongs to the side its middle lies on; one exactly on the centre
    // line glows for neither.
    V2 const side = left ? V2{-ski.y, ski.x} : V2{ski.y, -ski.x};
    // Full length from strength 0.5 on, which is also the most the caller passes; 0.25 leaves half
    // the length.
    float const keep = std::min(strength / 0.5f, 1.0f);
    for (CharacterPart const& part : parts) {
        std::string_view const name = CharacterPartName(part.kind);
        if (std::find(kGlowing.begin(), kGlowing.end(), name) == kGlowing.end())
            continue;
        V3 const middle = (part.from + part.to) * 0.5f;
        if (math::dot(V2{middle.x - centre.x, middle.y - centre.y}, side) <= 0.0f)
            continue;
        V3 const half = (part.to - part.from) * (0.5f * keep);
        AddQuadToNamedBatch(d.params.quad_batches, kStreaks,
                            MakeBeamQuad({middle - half, middle + half}, d.info.camera_,
                                         {colour.x, colour.y, colour.z, strength}, kWholeTexture, std::nullopt,
                                         {0.3f, 0.3f}));
    }
}

}  // namespace

// Turns a model's +y axis onto the direction with this yaw and pitch, in the angles YawPitch
// returns. For yaw 0 and pitch 90 degrees, the turn about x takes +y to -y and the turn about z
// takes that to +x.
math::Mat4 WeaponYawPitchMatrix(float yaw, float pitch) {
    return math::mat4_mul(math::mat4_rotation_z(yaw + kPi / 2.0f), math::mat4_rotation_x(pitch + kPi / 2.0f));
}

// Fits a model one unit in size and centred on its origin to the capsule. The scaling has to apply
// first, while the long axis is still y. Ends at (0, 0, 0) and (4, 0, 0) with radius 0.5 give a
// scale of (1, 4, 1) and a centre at (2, 0, 0).
math::Mat4 WeaponCapsuleMatrix(math::Capsule const& capsule) {
    V3 const along = capsule.b - capsule.a;
    auto const [yaw, pitch] = YawPitch(along);
    float const d = 2.0f * capsule.radius;
    return math::mat4_mul(math::mat4_mul(math::mat4_translation((capsule.a + capsule.b) * 0.5f),
                                         WeaponYawPitchMatrix(yaw, pitch)),
                          math::mat4_scaling({d, math::length(along), d}));
}

// Fades in over 0.05 s and, once ended, out over 0.1 s: 0.04 s after the end it is 0.6. Only the
// fade-in is capped at 1, so `now` must not lie before `ended`.
float WeaponBulletFade(float now, float created, std::optional<float> ended) {
    float const f = ended ? 1.0f - (now - *ended) / 0.1f : std::min(1.0f, (now - created) / 0.05f);
    return std::max(f, 0.0f);
}

// Emits the base template's members for this data type here, where their definitions are included.
template class GameItemRenderer<ns_framedata::WeaponRenderData>;

WeaponRenderer::WeaponRenderer() : GameItemRenderer(EGameItemBaseType::Weapon) {}

namespace {

// The order matters: doLoadGL takes entry 0 as the ball and entry 1 as the ramp.
constexpr std::array kWeaponModels{S::Weapon_Proxy_WeaponBullet0, S::Weapon_Proxy_WeaponObstacle0};

// Shared by ModelFiles and doLoadGL, so the request made ahead and the later read describe the
// same file in the same way.
model_file_t WeaponModelFile(S sub) {
    return {.file = GetEntityTypeNames()[to_index(sub)] + ".obj", .mode = 1, .flatness = 1.0f};
}

}  // namespace

std::vector<model_file_t> WeaponRenderer::ModelFiles() {
    std::vector<model_file_t> files;
    for (S const sub : kWeaponModels)
        if (model_file_t file = WeaponModelFile(sub); kestel::assets::can_find_vpath(file.file))
            files.push_back(std::move(file));
    return files;
}

// Fills the two mesh pointers from the shared "vnf" cache, adding a model only if the cache lacks
// it. The pointers refer to meshes the cache holds, so it has to outlive their use here. A missing
// file is logged and leaves a null pointer.
void WeaponRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    gfx::MultiObjVBO& vnf = params.mesh_caches.GetOrInsert("vnf");
    auto const load = [&](S sub) -> gfx::SubObjVBO const* {
        std::string const& name = GetEntityTypeNames()[to_index(sub)];
        if (gfx::SubObjVBO const* mesh = vnf.Find(name))
            return mesh;
        std::string const file = name + ".obj";
        if (!kestel::assets::can_find_vpath(file)) {
            LOG_W << "No model" << file << ": those weapons are not drawn";
            return nullptr;
        }
        return &vnf.AddMesh(name, ReadModelFile(params.models_ahead, WeaponModelFile(sub)));
    };
    bullet_mesh_ = load(kWeaponModels[0]);
    obstacle_mesh_ = load(kWeaponModels[1]);
}

void WeaponRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                                      ns_framedata::WeaponRenderData&) {
    SessionInfo const& info = params.sessioninfo;
    float const now = info.time_;
    SeasonEnv const& season = info.context_.immortal_.Data().season_env_;
    draw_t const d{.params = params,
                   .info = info,
                   .bullet_material = season.MaterialOrBase("weapon_bullet"),
                   .obstacle_material = season.MaterialOrBase("weapon_obstacle")};
    auto const height_at = [&](V2 p) { return HeightAt(info, p); };

    for (std::uint32_t id : params.visible) {
        Entity const& e = params.entities[id];
        // Such an entity is outside the view but may still hide things, so its model goes to the
        // occlusion batches and gets no material instance.
        bool const occlusion_only = ContainsSortedIndex(params.occlusion_only, id);
        if (e.subtype_ == S::Weapon_Proxy_WeaponObstacle0 && obstacle_mesh_) {
            auto const* o = dynamic_cast<WeaponObstacle const*>(e.data_.get());
            if (!o)
                continue;
            // The tag of a weapon entity serves as its creation time, for the ball's fade too. The
            // shapes are made anew each frame from the ramp's age and the ground below it.
            weapon_obstacle_shapes_t const shapes = MakeWeaponObstacleShapes(height_at, *o, now - e.tag_);
            EnvMaterial const material =
                Tinted(d.obstacle_material, Colour(o->owner), d.obstacle_material.alpha_);
            for (auto const* list : {&shapes.beams, &shapes.posts})
                for (math::Capsule const& c : *list) {
                    math::Mat4 const model = WeaponCapsuleMatrix(c);
                    d.Register(obstacle_mesh_, model);
                    if (!occlusion_only)
                        d.Add(obstacle_mesh_, model, material, 1, true);
                }
            continue;
        }
        if (e.subtype_ != S::Weapon_Proxy_WeaponBullet0)
            continue;
        auto const* b = dynamic_cast<WeaponBullet const*>(e.data_.get());
        // The trail must not be empty, since its last sample is where the ball is drawn.
        if (!b || b->trail.empty())
            continue;
        bool const flying = b->state == WeaponBullet::Flying;
        // The last participant to touch the ball gives it its colour, so a slap recolours the
        // ball, its smoke and its obstacle burst at once.
        V3 const colour = Colour(b->touches.empty() ? 0 : b->touches.back().participant);
        V3 const p = b->trail.back().position;
        // A ball that is no longer flying but has no hit time counts as not ended and stays at
        // full strength.
        float const fade = WeaponBulletFade(now, e.tag_, flying ? std::nullopt : b->hit_time);
        if (bullet_mesh_ && fade > 0.0f) {
            auto const [yaw, pitch] = YawPitch(b->velocity);
            float const scale = b->radius / WeaponBullet::kRadius * 0.35f;
            math::Mat4 const placed =
                math::mat4_mul(math::mat4_translation(p), math::mat4_scaling({scale, scale, scale}));
            // Read from the right: roll about the model's own y axis, turn to the flight, then
            // scale and move. The roll follows the distance flown, one radian per 2 m, so it stops
            // when the ball does.
            math::Mat4 const model = math::mat4_mul(math::mat4_mul(placed, WeaponYawPitchMatrix(yaw, pitch)),
                                                    RotationY(-0.5f * b->distance));
            // A ball that has hit something stops hiding what is behind it, even while it is still
            // fading.
            if (flying)
                d.Register(bullet_mesh_, model);
            if (!occlusion_only) {
                // Below the threshold the fade replaces the material's alpha and the ball joins
                // the see-through group. That covers the fade-in as well: at 0.02 s the fade is
                // 0.4.
                bool const whole = fade >= 0.999f;
                d.Add(bullet_mesh_, model,
                      Tinted(d.bullet_material, colour, whole ? d.bullet_material.alpha_ : fade),
                      whole ? 1 : 0, false);
            }
        }
        if (b->hit_time && b->state == WeaponBullet::HitParticipant)
            HitRiderBurst(d, *b, now - *b->hit_time);
        if (b->hit_time && b->state == WeaponBullet::HitObstacle)
            HitObstacleBurst(d, *b, now - *b->hit_time, colour);
        // Starts at the second touch; the first one gives the ball its colour but no burst.
        for (std::size_t k = 1; k < b->touches.size(); ++k)
            if (float const a = now - b->touches[k].time; a >= 0.0f && a <= 1.0f)
                SlapBurst(d, b->touches[k], a);
        SmokeTrail(d, *b, now, fade, colour);
        if (flying) {
            // The quad's axis is a diagonal through the ball, 1.35 m to either side on each axis.
            // The frame comes from the game time alone, at 8 per second, so all flying balls show
            // the same one.
            V3 const e3{kPuffHalfSize, kPuffHalfSize, kPuffHalfSize};
            AddBeamToNamedBatch(
                params.beam_batches, kPuff,
                MakeBeamQuad({p - e3 * 0.9f, p + e3 * 0.9f}, info.camera_, {1.0f, 1.0f, 1.0f, 0.5f},
                             AnimationFrame(static_cast<std::uint32_t>(std::lround(8.0f * now))),
                             std::nullopt, {2.0f * kPuffHalfSize, 2.0f * kPuffHalfSize}));
        }
    }

    // The local rider's armed buttons glow along its arm and leg on their side.
    WeaponTriggerState const& trigger = info.session_state_.weapon_trigger_;
    if (trigger.press_a || trigger.press_b) {
        PlayerState const& player = info.players_[0];
        // The larger difference belongs to the button pressed first. With both held, the second
        // button takes over that time: if the first has been down for 0.3 s, the second glows at
        // its full 0.5 at once. A single button reaches 0.25 after 0.1 s and 0.5 after 0.2 s.
        float const both =
            trigger.press_a && trigger.press_b
                ? std::min(1.0f, std::max(now - *trigger.press_a, now - *trigger.press_b))
                : 0.0f;
        auto const glow = [&](std::optional<float> const& press) {
            float const own = press ? std::min(1.0f, now - *press) : 0.0f;
            return math::remap_clamped(std::max(own, both), 0.0f, 0.2f, 0.0f, 0.5f);
        };
        CharacterParts parts;
        MakeCharacterParts(parts, player);
        V3 const colour = ChargeColour(now);
        V3 const centre = GetPlayerCenterPosition(player);
        V2 const ski = GetSkiDirectionXY(player);
        ChargeGlow(d, parts, centre, ski, true, trigger.press_a ? glow(trigger.press_a) : 0.0f, colour);
        ChargeGlow(d, parts, centre, ski, false, trigger.press_b ? glow(trigger.press_b) : 0.0f, colour);
    }

    // While both buttons are held, the ramp being charged in front of the local rider, see-through.
    if (obstacle_mesh_ && trigger.press_a && trigger.press_b) {
        PlayerState const& player = info.players_[0];
        // A temporary ramp that never enters the entity tree, filled with just what its shape
        // needs. Its charge counts from the earlier press and is full after one second.
        WeaponObstacle preview;
        preview.position = GetPlayerCenterPosition(player);
        preview.direction = GetSkiDirectionXY(player);
        preview.charge = std::min(1.0f, std::max(now - *trigger.press_a, now - *trigger.press_b));
        MultiplayerSession const* room = info.session_state_.multiplayer_.get();
        V3 const own = Colour(room ? room->participants_.local_id_ : 0);
        // Halfway to white and with alpha 0.7, to tell it from a finished ramp: red (1, 0, 0)
        // becomes (1, 0.5, 0.5).
        EnvMaterial const material = Tinted(d.obstacle_material, (own + V3{1.0f, 1.0f, 1.0f}) * 0.5f, 0.7f);
        // Only the beams are drawn, not the posts, and nothing is registered for occlusion. Naming
        // the member directly in the loop keeps the returned shapes alive until it ends; a
        // reference returned by a method call on them might not.
        for (math::Capsule const& c : MakeWeaponObstacleShapes(height_at, preview, 0.01f).beams)
            d.Add(obstacle_mesh_, WeaponCapsuleMatrix(c), material, 0, true);
    }
}

}  // namespace game
