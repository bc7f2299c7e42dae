/*
 * Turns the gates of challenges into pole and ground-beam entities, and the visible ones into mesh
 * instances and beam quads each frame. The models must be loaded first: building entities asserts
 * on them, and drawing skips poles without them. Entities carry a challenge index and gate number,
 * which the drawing checks against the current scene and compares with the event history to decide
 * what shows, how large and in which colour. The finish ring has no entity and is computed from
 * the challenge's last gate. Hit times stored in a pole drive its wobble until doUpdate clears
 * them.
 */
#include "game_src/renderers/slalom_pole_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/events/event_history.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/player/player_state.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_loader.h"
#include "math_src/fade_times.h"
#include "math_src/model_matrix.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"
#include "util_src/exception.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_entitydata::ground_beam_t;
using ns_entitydata::SlalomPole;

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.2831855f;
// Compared with squared lengths, so points closer than about 0.0007 count as the same.
constexpr float kDegenerateSq = 4.7683716e-7f;  // 2^-21
constexpr float kGroundBeamPieceLength = 5.0f;
// Each piece grows by 2.5 % about its middle, so neighbours overlap and no gap shows at the
// joints; a 6 m piece gains 7.5 cm at either end.
constexpr float kGroundBeamStretch = 1.025f;
constexpr V3 kEvenGateColour{0.2f, 0.2f, 1.0f};
constexpr V3 kOddGateColour{1.0f, 0.2f, 0.2f};

// A row's position is its slot: SlalomPoleModelSlot returns these indices and `models.poles` is
// filled in the same order, so moving a row means changing that function too.
struct pole_model_row_t {
    EGameItemSub first;  // the entry's name in the multi-buffer
    char const* file;
};

// In slot order.
constexpr std::array<pole_model_row_t, 10> kPoleModelRows = {{
    {EGameItemSub::SlalomPole_Gate_Trial0, "slalompole_gate_trial.obj"},
    {EGameItemSub::SlalomPole_GateTrick_Trial0, "slalompole_gatetrick_trial.obj"},
    {EGameItemSub::SlalomPole_TimeTrick_Trial0, "slalompole_timetrick_trial.obj"},
    {EGameItemSub::SlalomPole_Various_Trial0, "slalompole_various_trial.obj"},
    {EGameItemSub::SlalomPole_Gate_Hiscore0, "slalompole_gate_hiscore.obj"},
    {EGameItemSub::SlalomPole_GateTrick_Hiscore0, "slalompole_gatetrick_hiscore.obj"},
    {EGameItemSub::SlalomPole_TopToBottom_Trial0, "slalompole_toptobottom_hiscore.obj"},
    {EGameItemSub::SlalomPole_TimeTrick_Hiscore0, "slalompole_timetrick_hiscore.obj"},
    {EGameItemSub::SlalomPole_Distance_Hiscore0, "slalompole_distance_hiscore.obj"},
    {EGameItemSub::SlalomPole_Drop_Hiscore0, "slalompole_drop_hiscore.obj"},
}};
constexpr char const* kBeamEntry = "SlalomPole_Beam";
constexpr char const* kBeamFile = "slalompole_beam.obj";

constexpr bool In(std::int32_t s, std::int32_t first, std::int32_t last) { return s >= first && s <= last; }

// The kinds whose poles are turned to face through the gate; poles of other kinds get a random
// heading. 343 to 350 share a model with 326 to 329 but are not in this group.
bool IsHiscoreGateKind(std::int32_t s) { return In(s, 326, 329) || In(s, 338, 342); }

// The scale is on the right, so it acts in the model's own space and the base point stays where it
// is.
math::Mat4 Scaled(math::Mat4 const& m, float s) {
    math::Mat4 scale = math::mat4_identity();
    scale.m[0] = scale.m[5] = scale.m[10] = s;
    return math::mat4_mul(m, scale);
}

V3 Normalised(V3 v) {
    float const l = math::length(v);
    return l > 0.0f ? v / l : V3{0.0f, 0.0f, 1.0f};
}


// The thin capsule a live pole is hit through.
collision_shape_t HitCapsule(math::Capsule const& c) {
    math::Capsule hit = c;
    hit.radius = 0.2f * c.radius;
    // A capsule whose two ends coincide has no axis, so the lower end is moved down a little: with
    // a model radius of 0.5 the hit radius is 0.1 and the shift 0.005.
    if (hit.a == hit.b)
        hit.b = hit.a - V3{0.0f, 0.0f, 0.05f * hit.radius};
    return collision_shape_t{.geometry = hit, .direction = {0.0f, 1.0f, 0.0f}, .speed = 0.0f};
}

// Without a terrain the ground counts as level, and GroundHeight likewise answers 0, so entities
// can be built before one exists.
V3 GroundNormal(SceneProxy const& terrain, V3 p) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, p.x, p.y, terrain.cell_size_.x, terrain.cell_size_.y);
}

float GroundHeight(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return 0.0f;
    return terrain.GetGroundPoint({x, y}).z;
}

struct pole_side_t {
    V3 base;
    float beam_angle;
    float orientation_draw;  // T index for the random kinds
    std::uint32_t flip_draw;
};

// Makes one pole of the gate, at `p` or, when `second`, at `q`. Both points are needed either way,
// since the heading and the beam's direction come from the line between them.
pending_entity_t MakePole(SceneProxy const& terrain, gfx::SubObjVBO const& pole, gfx::SubObjVBO const& beam,
                          ChallengeInfo const& c, std::uint32_t challenge, std::uint32_t gate, V3 p, V3 q,
                          bool second) {
    std::int32_t const s = c.subtype_;
    // The random draws are indexed by challenge and gate, so rebuilding the entities gives each
    // pole the same heading. Challenge 3, gate 2 gives k = 13: a randomly turned first pole uses
    // draws 13 and 14, the second 15 and 16.
    std::uint32_t const k = challenge * challenge + gate * gate;
    V3 const base = second ? q : p;
    V3 const n = GroundNormal(terrain, base);
    // Keeps only a twentieth of the slope, so poles stay nearly upright: the normal (0.6, 0, 0.8)
    // becomes (0.03, 0, 0.99), a lean of about 1.7 degrees.
    math::Mat4 const tilt = math::rotation_between({0.0f, 0.0f, 1.0f}, Normalised(n + (V3{0, 0, 1} - n) * 0.95f));

    math::Mat4 orientation;
    std::uint32_t flip_index = 0;
    if (IsHiscoreGateKind(s)) {
        // The horizontal perpendicular of the gate line: p = (0, 0) and q = (4, 0) give +y.
        // Coincident points fall back to +y as well. Both poles get this heading and differ only
        // in their flip.
        V3 forward{p.y - q.y, q.x - p.x, 0.0f};
        forward = math::length_sq(forward) <= kDegenerateSq ? V3{0.0f, 1.0f, 0.0f} : forward / math::length(forward);
        orientation = math::rotation_between({0.0f, 1.0f, 0.0f}, forward);
        flip_index = second ? k + 1 : k;
    } else {
        orientation = math::mat4_rotation_z(RandomFloatAt((second ? k + 2 : k) % kRandomTableSize) * kTwoPi);
        flip_index = second ? k + 3 : k + 1;
    }
    // A half turn for about half of the poles, so that equal models look less alike.
    math::Mat4 const flip =
        RandomDoubleAt(flip_index % kRandomTableSize) >= 0.5 ? math::mat4_rotation_z(kPi) : math::mat4_identity();
    math::Mat4 const transform =
        math::mat4_mul(math::mat4_mul(math::mat4_mul(math::mat4_translation(base), orientation), flip), tilt);

    math::Vec2<float> along{q.x - p.x, q.y - p.y};
    // The beam stands at right angles to the gate line, and the second pole's is turned a further
    // half circle. Coincident points have no direction, so a fixed angle replaces it.
    float angle = math::length_sq(along) <= kDegenerateSq ? kPi / 2.0f : std::atan2(along.y, along.x);
    angle += kPi / 2.0f + (second ? kPi : 0.0f);

    auto data = std::make_unique<SlalomPole>();
    data->challenge_ = challenge;
    data->gate_ = gate;
    data->pole_color_ = gate % 2 == 0 ? kEvenGateColour : kOddGateColour;
    data->base_point_ = base;
    // The entity itself gets one proxy subtype shared by all poles; the challenge's kind is kept
    // here because the drawing picks the model from it.
    data->subtype_ = static_cast<std::uint32_t>(s);
    data->capsule_ = math::TransformCapsule(transform, pole.capsule);
    data->beam_transform_ =
        math::mat4_mul(math::mat4_mul(math::mat4_translation(base), math::mat4_rotation_z(angle)), tilt);
    data->hit_capsule_ = HitCapsule(data->capsule_);
    return pending_entity_t{.subtype_ = EGameItemSub::SlalomPole_GateCornerProxy0,
                            .box_ = TransformedModelBounds(beam, transform),
                            .data_ = std::move(data),
                            .transform_ = transform};
}

// Lays a chain of short straight beams from `a` to `b` that follows the ground. An 18 m run gives
// 3 pieces between 4 points at t = 0, 1/3, 2/3 and 1.
void AddGroundBeams(SceneProxy const& terrain, std::uint32_t challenge, V3 a, V3 b,
                    std::vector<pending_entity_t>& out) {
    std::size_t const pieces = GroundBeamPieceCount(math::length(b - a));
    if (pieces == 0)
        return;
    std::size_t const n = pieces + 1;  // the points the pieces run between
    // Half a metre above the ground, but at most 4 m below the straight line, so the chain does
    // not dive into a hollow. With the line at 20, ground at 18 gives 18.5 and ground at 10 gives
    // 16.
    auto end = [&](float t) {
        V3 const on_line = a + (b - a) * t;
        float const z = std::max(GroundHeight(terrain, on_line.x, on_line.y) + 0.5f, on_line.z - 4.0f);
        return V3{on_line.x, on_line.y, z};
    };
    for (std::size_t m = 1; m < n; ++m) {
        float const t0 = static_cast<float>(m - 1) / static_cast<float>(n - 1);
        float const t1 = static_cast<float>(m) / static_cast<float>(n - 1);
        V3 const x = end(t0), y = end(t1);
        V3 const mid = (x + y) * 0.5f;
        auto data = std::make_unique<ground_beam_t>();
        data->challenge_ = challenge;
        data->from_ = mid + (x - mid) * kGroundBeamStretch;
        data->to_ = mid + (y - mid) * kGroundBeamStretch;
        math::BoundingBox box = math::box_from_min_max(
            {std::min(data->from_.x, data->to_.x), std::min(data->from_.y, data->to_.y),
             std::min(data->from_.z, data->to_.z)},
            {std::max(data->from_.x, data->to_.x), std::max(data->from_.y, data->to_.y),
             std::max(data->from_.z, data->to_.z)});
        box.centre = mid;
        box.radius = math::length(y - x) * 0.5f;
        // No transform is set: the drawing uses the two end points, and handles these entities
        // before it tests for a transform.
        out.push_back({.subtype_ = EGameItemSub::SlalomPole_GroundBeamProxy0, .box_ = box, .data_ = std::move(data)});
    }
}

// Takes the material by value so the season's own stays unchanged. The colour is part of the batch
// key, so poles of different colours land in different batches.
EnvMaterial WithColour(EnvMaterial m, V3 colour) {
    m.color_ = {colour.x, colour.y, colour.z, 1.0f};
    return m;
}

struct frame_state_t {
    // The challenge being played now; empty between challenges.
    std::optional<std::uint32_t> current;
    // The challenge whose gates all show; it can outlast `current`, which is what lets the finish
    // ring fade after the result.
    std::optional<std::uint32_t> recent;
    // Set only while a replay is active.
    std::optional<std::uint32_t> previewed;
    // The size of every gate but the first, which is drawn at full size.
    float fade = 0.0f;
    bool multiplayer = false;
};

// Whether a challenge takes part in a multiplayer room.
bool TakesPart(ChallengeInfo const& c, bool multiplayer) {
    if (!multiplayer)
        return true;
    // Modes 2 and 3 take part whatever the kind. Mode 0 depends on the kind, and any other mode
    // stays out.
    if (c.multiplayer_mode_ == 2 || c.multiplayer_mode_ == 3)
        return true;
    return c.multiplayer_mode_ == 0 && (IsTopToBottomSlalomPoleSub(c.subtype_) || (c.is_trial_ == 0 && c.kind_ == 1));
}

struct ring_config_t {
    math::Vec4<float> ground_colour;
    math::Vec2<float> ground_widths;
    math::Vec2<float> ring_widths;
    math::Vec4<float> ring_active;
    math::Vec4<float> ring_finished;
};

// Read once, at the first call, and kept from then on; later changes to the settings do not reach
// the beams.
ring_config_t const& Config() {
    static ring_config_t const config{
        .ground_colour = misc::live_file::get_vec4("renderer.slalompoles.ground_beam.color", {}),
        .ground_widths = misc::live_file::get_vec2("renderer.slalompoles.ground_beam.widths", {}),
        .ring_widths = misc::live_file::get_vec2("renderer.slalompoles.toptobottom.widths", {}),
        .ring_active = misc::live_file::get_vec4("renderer.slalompoles.toptobottom.color_active", {}),
        .ring_finished = misc::live_file::get_vec4("renderer.slalompoles.toptobottom.color_finished", {}),
    };
    return config;
}

constexpr math::Vec4<float> kBeamTextureRect{0.5f, 0.0f, 1.0f, 0.5f};
constexpr char const* kBeamTexture = "lights_fade_r";

// Draws the turning ring around the last gate of a top-to-bottom challenge, while it is played and
// for up to 5 s after its result.
void AddFinishRing(SessionInfo const& info, frame_state_t const& state, named_quad_batches_t& beams) {
    ns_scene::SceneInfo const* scene = info.scene_info_;
    if (scene == nullptr)
        return;
    EventHistory const& h = info.event_history_;
    std::optional<std::uint32_t> index;
    float d = 0.0f;
    // Also checks the index against the scene, which is what allows the unchecked access to the
    // challenge further down.
    auto is_ring = [&](std::optional<std::uint32_t> i) {
        return i && *i < scene->challenges_.size() && IsTopToBottomSlalomPoleSub(scene->challenges_[*i].subtype_);
    };
    // A challenge in progress decides alone: if it is of another kind, no ring shows even when the
    // recent one had one. `d` stays 0 here.
    if (state.current) {
        if (!is_ring(state.current))
            return;
        index = state.current;
    } else if (is_ring(state.recent)) {
        GameEvent const* finish = h.Newest(EEvent::ChallengeResult);
        // Without any result the huge age fails the test below, so nothing is drawn.
        d = finish ? info.time_ - finish->time : 999999.0f;
        if (d >= 5.0f)
            return;
        index = state.recent;
    } else {
        return;
    }
    ChallengeInfo const& c = scene->challenges_[*index];
    if (c.gates_.empty())
        return;
    auto const& [p, q] = c.gates_.back();
    V3 const centre = (p + q) * 0.5f;
    float const r = math::length(p - q) * 0.5f;
    // Fades in as the first player comes near: for a ring of radius 10 it is 0 at 160 m, 0.5 at
    // 135 m and 1 at 110 m.
    float const alpha =
        math::remap_clamped(math::length(GetPlayerCenterPosition(info.players_[0]) - centre), r + 150.0f, r + 100.0f, 0.0f, 1.0f);
    if (alpha <= 0.01f)
        return;
    ring_config_t const& cfg = Config();
    // While the challenge runs, d = 0 gives a blend of 0, the active colour.
    float const f = FinishRingBlend(d);
    math::Vec4<float> colour = cfg.ring_active + (cfg.ring_finished - cfg.ring_active) * f;
    colour.w *= alpha;
    // 1 m above the ground during the challenge; after the result the ring climbs at 30 m/s, so it
    // is 61 m up after 2 s.
    float const h_up = 1.0f + 30.0f * d;
    auto ground = [&](float x, float y) {
        return info.scene_proxy_.editor_scene_ != nullptr ? info.scene_proxy_.GetGroundPoint({x, y}).z : 0.0f;
    };
    constexpr float kStep = kPi / 6.0f;
    // Two closed rings of 12 chords each, the second turned by half a chord (15 degrees), so
    // together they look rounder than one.
    for (float const shift : {0.0f, kPi / 12.0f}) {
        for (int i = 0; i < 12; ++i) {
            float const u = 2.0f * info.time_ + static_cast<float>(i) * kStep + shift;
            // The wrap at 12 makes the last chord end where the first begins.
            float const v = 2.0f * info.time_ + static_cast<float>((i + 1) % 12) * kStep + shift;
            V3 a{centre.x + r * std::cos(u), centre.y + r * std::sin(u), 0.0f};
            V3 b{centre.x + r * std::cos(v), centre.y + r * std::sin(v), 0.0f};
            a.z = ground(a.x, a.y) + h_up;
            b.z = ground(b.x, b.y) + h_up;
            AddBeamToNamedBatch(beams, kBeamTexture,
                                MakeBeamQuad({a, b}, info.camera_, colour, kBeamTextureRect, std::nullopt, cfg.ring_widths));
        }
    }
}

}  // namespace

// The ranges join without gaps from 314 to 362, and anything outside has no model. Callers treat
// the empty answer differently: building entities asserts, drawing skips the pole.
std::optional<std::size_t> SlalomPoleModelSlot(std::int32_t s) {
    if (In(s, 334, 337))
        return 0;
    if (In(s, 330, 333))
        return 1;
    if (In(s, 355, 358))
        return 2;
    if (In(s, 359, 362))
        return 3;
    if (In(s, 338, 342))
        return 4;
    if (In(s, 326, 329) || In(s, 343, 350))
        return 5;
    if (In(s, 351, 354))
        return 6;
    if (In(s, 322, 325))
        return 7;
    if (In(s, 314, 317))
        return 8;
    if (In(s, 318, 321))
        return 9;
    return std::nullopt;
}

// True for 314 to 325 and 343 to 362, the kinds for which only the first gate gets poles; 326 to
// 342 get poles at every gate.
bool IsSlalomPoleSub(std::int32_t s) { return In(s, 314, 325) || In(s, 351, 362) || IsInvincibleSlalomPoleSub(s); }
bool IsInvincibleSlalomPoleSub(std::int32_t s) { return In(s, 343, 350); }
bool IsTopToBottomSlalomPoleSub(std::int32_t s) { return In(s, 351, 354); }

void LoadSlalomPoleModels(gfx::MultiObjVBO& vnf, slalom_pole_models_t& models, ModelPrefetch* ahead) {
    for (std::size_t i = 0; i < kPoleModelRows.size(); ++i) {
        char const* file = kPoleModelRows[i].file;
        // `models` receives plain pointers into `vnf`, so the buffer has to outlive it. The
        // closure copies `file` because that is a local of the loop.
        models.poles[i] = &vnf.GetOrCreate(GetEntityTypeNames()[to_index(kPoleModelRows[i].first)],
                                           [file, ahead] { return ReadModelFile(ahead, {.file = file}); });
    }
    models.beam = &vnf.GetOrCreate(kBeamEntry, [ahead] { return ReadModelFile(ahead, {.file = kBeamFile}); });
}

// One less than the length over 5 rounded up, so pieces are longer than 5 m and at most 10 m: 18 m
// gives ceil(3.6) - 1 = 3 pieces of 6 m. Runs of up to 5 m give none.
std::size_t GroundBeamPieceCount(float length) {
    float const n = std::ceil(length / kGroundBeamPieceLength);
    // Written as a negation so that a NaN length also ends here instead of reaching the integer
    // conversion.
    if (!(n >= 2.0f))
        return 0;
    return static_cast<std::size_t>(n) - 1;
}

std::vector<pending_entity_t> MakeSlalomPoleEntities(std::span<ChallengeInfo const> challenges,
                                                     SceneProxy const& terrain, slalom_pole_models_t const& models) {
    std::vector<pending_entity_t> out;
    for (std::size_t i = 0; i < challenges.size(); ++i) {
        ChallengeInfo const& c = challenges[i];
        std::int32_t const s = c.subtype_;
        std::optional<std::size_t> const slot = SlalomPoleModelSlot(s);
        gfx::SubObjVBO const* pole = slot ? models.poles[*slot] : nullptr;
        // Stops on a challenge of an unknown kind or when the models are not loaded. The message
        // checks the range of `s` before using it as an index into the names.
        KESTEL_ASSERT_MSG(pole != nullptr && models.beam != nullptr,
                          s << " " << (s >= 0 && static_cast<std::uint32_t>(s) < kGameItemSubCount
                                           ? GetEntityTypeNames()[static_cast<std::size_t>(s)]
                                           : std::string("?"))
                            << " ");
        auto const challenge = static_cast<std::uint32_t>(i);
        bool const single = IsSlalomPoleSub(s);
        std::size_t const gates = single ? std::min<std::size_t>(c.gates_.size(), 1) : c.gates_.size();
        for (std::size_t j = 0; j < gates; ++j) {
            auto const& [p, q] = c.gates_[j];
            auto const gate = static_cast<std::uint32_t>(j);
            out.push_back(MakePole(terrain, *pole, *models.beam, c, challenge, gate, p, q, false));
            out.push_back(MakePole(terrain, *pole, *models.beam, c, challenge, gate, p, q, true));
        }
        // n beamlight gates have n - 1 spans between them; the test for empty keeps the unsigned
        // subtraction from wrapping. Each span gets one chain along the first points and one along
        // the second.
        std::size_t const borders = c.beamlight_gates_.empty() ? 0 : c.beamlight_gates_.size() - 1;
        for (std::size_t k = 0; k < (single ? std::min<std::size_t>(borders, 1) : borders); ++k) {
            AddGroundBeams(terrain, challenge, c.beamlight_gates_[k].first, c.beamlight_gates_[k + 1].first, out);
            AddGroundBeams(terrain, challenge, c.beamlight_gates_[k].second, c.beamlight_gates_[k + 1].second, out);
        }
    }
    return out;
}

// Without a flash the beam has the pole's colour, at three quarters of its size for trials. A
// flash replaces that scale, including the trial reduction.
gate_beam_look_t GateBeamLook(V3 pole_colour, float size, bool trial, std::optional<gate_flash_t> flash) {
    gate_beam_look_t look{.colour = pole_colour, .scale = trial ? size * 0.75f : size};
    if (!flash)
        return look;
    float const e = flash->elapsed;
    V3 const target = flash->missed ? V3{} : V3{1.0f, 1.0f, 1.0f};
    // Starts fully white, or black for a miss, and returns to the pole's colour within 0.3 s; at
    // 0.15 s it is halfway.
    look.colour = pole_colour + (target - pole_colour) * std::clamp(1.0f - e / 0.3f, 0.0f, 1.0f);
    // Full for 0.2 s, then shrinking to a tenth at 0.4 s (0.55 at 0.3 s) and staying there. The
    // cap keeps the beam from exceeding the pole's own fade.
    look.scale = std::min(size, std::clamp(1.0f - (e - 0.2f) * 0.9f / 0.2f, 0.1f, 1.0f));
    return look;
}

// Climbs from 0 at 0.001 s to 1 at 0.101 s, holds until 0.2 s and falls back to 0 at 0.5 s; 0.35 s
// gives 0.5.
float FinishRingBlend(float d) {
    constexpr float kBelowFifth = 0.19999999f;
    float f = 1.0f;
    if (d < 0.101f)
        f = (d - 0.001f) / 0.1f;
    else if (d > kBelowFifth)
        f = 1.0f - (d - kBelowFifth) / 0.3f;
    return std::clamp(f, 0.0f, 1.0f);
}

// Instantiated here, where the template's implementation header is included, so other sources can
// link against it.
template class GameItemRenderer<ns_framedata::DummySlalomPoleRenderData>;

// Walks the same table as LoadSlalomPoleModels and sets only the file name, as that does, so the
// requests agree.
std::vector<model_file_t> SlalomPoleRenderer::ModelFiles() {
    std::vector<model_file_t> files;
    for (pole_model_row_t const& row : kPoleModelRows)
        files.push_back({.file = row.file});
    files.push_back({.file = kBeamFile});
    return files;
}

void SlalomPoleRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    LoadSlalomPoleModels(params.mesh_caches.GetOrInsert("vnf"), models_, params.models_ahead);
}

void SlalomPoleRenderer::doEdited(GameItemRendererParams_Edited& params) {
    if (params.sceneinfo == nullptr)
        return;
    std::vector<pending_entity_t> bodies =
        MakeSlalomPoleEntities(params.sceneinfo->challenges_, params.height_query, models_);
    for (pending_entity_t& body : bodies)
        params.new_entities.push_back(std::move(body));
}

void SlalomPoleRenderer::doUpdate(GameItemRendererParams_Edited& params) {
    for (std::uint32_t const id : params.entity_tree.CollectByBaseType(EGameItemBaseType::SlalomPole)) {
        Entity& e = params.entity_tree.entity(id);
        // Ground beams share the base type but hold other data and no hit.
        if (e.subtype_ == EGameItemSub::SlalomPole_GroundBeamProxy0)
            continue;
        if (auto* pole = dynamic_cast<SlalomPole*>(e.data_.get())) {
            pole->hit_time_.reset();
            pole->hitter_ = 0;
        }
    }
}

void SlalomPoleRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                                          ns_framedata::DummySlalomPoleRenderData&) {
    SessionInfo const& info = params.sessioninfo;
    if (ActiveToolState::Get() == ActiveToolState::kZenMode || info.scene_info_ == nullptr)
        return;
    std::vector<ChallengeInfo> const& challenges = info.scene_info_->challenges_;
    EventHistory const& h = info.event_history_;
    float const now = info.time_;

    frame_state_t state;
    // A replay shows its challenge at full size. Otherwise the fade follows the time since the
    // latest start event, closed by whichever of the listed events ends it.
    if (std::optional<replay_selection_t> const replay = h.ActiveReplay()) {
        state.previewed = replay->challenge;
        state.fade = 1.0f;
    } else {
        event_window_t const w =
            h.WindowAfterLatest({EEvent::ChallengeStarted},
                                {EEvent::ChallengeResult, EEvent::ChallengeEnded, EEvent::WentToBackground,
                                 EEvent::LoadScene, EEvent::NewScene},
                                0.0f);
        state.fade = math::fade_envelope(math::FadeTimes{.start = w.start, .end = w.end, .now = now}, 0.5f, 0.5f);
    }
    if (auto const* active = h.ActiveChallengePayload())
        state.current = active->challenge;
    if (auto const* recent = h.ChallengeIfNotReset())
        state.recent = recent->challenge;
    state.multiplayer = info.session_state_.multiplayer_ != nullptr;

    SeasonEnv const& season = info.context_.immortal_.Data().season_env_;
    EnvMaterial const& pole_material = season.MaterialOrBase("SlalomPoleMaterial");
    EnvMaterial const& beam_material = season.MaterialOrBase("SlalomPole_Beam");
    // Only the newest step is looked at, so a new step ends the flash of the gate before it.
    GameEvent const* gate_event = h.Newest(EEvent::ChallengeStep);
    ns_events::challenge_step_t const* step = gate_event ? gate_event->PayloadIf<EEvent::ChallengeStep>() : nullptr;
    ring_config_t const& cfg = Config();

    for (std::uint32_t const id : params.visible) {
        Entity const& e = params.entities[id];
        if (e.subtype_ == EGameItemSub::SlalomPole_GroundBeamProxy0) {
            auto const* beam = dynamic_cast<ground_beam_t const*>(e.data_.get());
            // The stored index is tested before use, as the scene may hold fewer challenges than
            // when the entity was made. An empty `current` equals no index, so outside a challenge
            // no ground beam is drawn.
            if (beam == nullptr || beam->challenge_ >= challenges.size() ||
                !TakesPart(challenges[beam->challenge_], state.multiplayer) || state.current != beam->challenge_)
                continue;
            // The configured alpha acts as brightness on the colour, while the quad's own alpha is
            // fixed at 0.5.
            math::Vec4<float> const c = cfg.ground_colour;
            AddBeamToNamedBatch(params.beam_batches, kBeamTexture,
                                MakeBeamQuad({beam->from_, beam->to_}, info.camera_,
                                             {c.x * c.w, c.y * c.w, c.z * c.w, 0.5f}, kBeamTextureRect, std::nullopt,
                                             cfg.ground_widths));
            continue;
        }
        auto const* pole = dynamic_cast<SlalomPole const*>(e.data_.get());
        if (pole == nullptr || !e.transform_ || pole->challenge_ >= challenges.size())
            continue;
        ChallengeInfo const& c = challenges[pole->challenge_];
        std::optional<std::size_t> const slot = SlalomPoleModelSlot(static_cast<std::int32_t>(pole->subtype_));
        gfx::SubObjVBO const* model = slot ? models_.poles[*slot] : nullptr;
        if (model == nullptr || models_.beam == nullptr)
            continue;
        if ((IsInvincibleSlalomPoleSub(static_cast<std::int32_t>(pole->subtype_)) && pole->gate_ != 0) ||
            !TakesPart(c, state.multiplayer))
            continue;
        // All gates of the recent or replayed challenge show. Of the others only the first gate
        // does, and only while no challenge is being played.
        bool const shown = state.recent == pole->challenge_ || (pole->gate_ == 0 && !state.current) ||
                           state.previewed == pole->challenge_;
        if (!shown)
            continue;
        float const size = pole->gate_ == 0 ? 1.0f : state.fade;
        // Also keeps a scale of nearly zero away from the matrix inversion below.
        if (size < 0.02f)
            continue;

        math::Mat4 wobble = math::mat4_identity();
        // For 2 s after a hit the last argument falls evenly from 0.4 to 0 (0.3 after half a
        // second), so the shaking dies out without a jump.
        if (pole->hit_time_ && now - *pole->hit_time_ < 2.0f)
            wobble = math::wobble_matrix(id, now * 12.0f, (2.0f - (now - *pole->hit_time_)) * 0.2f);
        math::Mat4 const matrix = Scaled(math::mat4_mul(*e.transform_, wobble), size);
        // Comes before the next test on purpose: a pole listed in `occlusion_only` still adds its
        // occlusion instance but is not drawn.
        AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, model, matrix, 1.0f);
        if (ContainsSortedIndex(params.occlusion_only, id))
            continue;
        math::ModelMatrices block;
        math::make_model_matrices_inverse(block, matrix);
        AddMaterialInstance(params.material_batches,
                            MaterialBatchKey{.first_group = 1,
                                             .opaque = 1,
                                             .mesh = model,
                                             .fixed_param = 1,
                                             .material = WithColour(pole_material, pole->pole_color_),
                                             .part_colours = 0},
                            block);

        std::optional<gate_flash_t> flash;
        // Both poles of a gate carry the same gate number, so they flash together. A non-null
        // `step` implies that `gate_event` is non-null.
        if (step != nullptr && step->challenge == pole->challenge_ && step->gate == pole->gate_)
            flash = gate_flash_t{.elapsed = now - gate_event->time, .missed = step->missed()};
        gate_beam_look_t const look = GateBeamLook(pole->pole_color_, size, c.is_trial_ != 0, flash);
        // Uses the pole's wobble, so the beam shakes along with it, but its own scale, so a flash
        // shrinks the beam alone.
        math::Mat4 const beam_matrix = Scaled(math::mat4_mul(pole->beam_transform_, wobble), look.scale);
        math::make_model_matrices_inverse(block, beam_matrix);
        AddMaterialInstance(params.material_batches,
                            MaterialBatchKey{.first_group = 0,
                                             .opaque = 1,
                                             .mesh = models_.beam,
                                             .fixed_param = 1,
                                             .material = WithColour(beam_material, look.colour),
                                             .part_colours = 0},
                            block);
    }
    // Outside the loop because the ring does not depend on any pole being visible.
    AddFinishRing(info, state, params.beam_batches);
}

}  // namespace game
