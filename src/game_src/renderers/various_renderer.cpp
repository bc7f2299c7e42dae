/*
 * Places and draws the scene's fog, ski passes, gift balloons, star rings, orange bags and light
 * bodies. doLoadGL fills the shared models, doEdited then turns scene data into entity bodies with
 * payloads, and CreateRenderData walks the visible bodies each frame and sends each to a drawing
 * function by sub-type. Models must be loaded before doEdited, because several boxes are measured
 * from them. Animations are worked out afresh from the session time and stored event times, so
 * drawing keeps no animation state of its own. Fog is gathered first and written out sorted after
 * the walk.
 */
#include "game_src/renderers/various_renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include <tsl/hopscotch_map.h>

#include "game_src/environment/season_env.h"
#include "game_src/events/event_history.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/renderers/various_lights.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "game_src/world/various_data.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "kestel_src/assets.h"
#include "math_src/bounds.h"
#include "math_src/camera.h"
#include "math_src/model_matrix.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game {

// Instantiates the base template here, where the implementation header is included, so that its
// members are compiled in this unit.
template class GameItemRenderer<ns_framedata::VariousRenderData>;

namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using V4 = math::Vec4<float>;
using S = EGameItemSub;
using ns_entitydata::InventoryItem_Data;
using ns_entitydata::Various_Fog0_Data;
using ns_entitydata::Various_Star0_Data;
using ns_entitydata::Various_StarGroupData;
using ns_framedata::VariousRenderData;

constexpr std::uint64_t kGolden = 0x9e3779b9u;
constexpr char const* kBeamBatch = "lights_fade_r";
constexpr float kSnapCell = 3.0f;
constexpr float kSnapRadius = 10.0f;
// A search covers 7 by 7 = 49 cells around the item. This reach belongs with the cell size and the
// snap radius, so a change to one needs a look at the other two.
constexpr int kSnapReach = 3;  // cells on each side of an item's own cell
// The fog shadow's coarse march covers at most 2 km; a sun that never brings it under the terrain
// leaves the shadow at the cloud.
constexpr int kCoarseSteps = 10000;
constexpr int kFineSteps = 8;

// Every item a gift balloon hands out, in the order they are given.
constexpr std::array<char const*, 14> kGiftItems = {
    "skis_dir",          "minimap",      "backpack",  "snowboard_dir",   "telescope", "replay_cam",  "flowometer",
    "snowboard_twintip", "skis_twintip", "snowglobe", "camera_distance", "zen",       "multiplayer", "go_to_skins",
};

float MeanScale(GameItem const& item) { return (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f; }

// Zero and negative zero compare equal but have different bits. Mapping both to 0 gives equal
// positions equal hashes.
std::uint64_t FloatBits(float v) { return v == 0.0f ? 0 : std::bit_cast<std::uint32_t>(v); }

math::Mat4 Translation(V3 p) { return math::mat4_translation(p); }
math::Mat4 Uniform(float s) { return math::mat4_scaling({s, s, s}); }
math::Mat4 Mul(math::Mat4 const& a, math::Mat4 const& b) { return math::mat4_mul(a, b); }

// The rotation about y (counter-clockwise looking down the axis).
math::Mat4 RotationY(float radians) {
    math::Mat4 m = math::mat4_identity();
    float const c = std::cos(radians);
    float const s = std::sin(radians);
    m.m[0] = c;
    m.m[2] = s;
    m.m[8] = -s;
    m.m[10] = c;
    return m;
}

math::BoundingBox BoxAround(V3 p, V3 half) { return math::box_from_min_max(p - half, p + half); }

// Without a scene or material grid the ground counts as a flat plane at height 0, and
// TerrainNormal below answers straight up to match.
float TerrainHeight(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return 0.0f;
    return terrain.GetGroundPoint({x, y}).z;
}

V3 TerrainNormal(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, x, y, terrain.cell_size_.x, terrain.cell_size_.y);
}

template <typename Data>
Data& SetPayload(EntityTree& tree, std::uint32_t id, Data data) {
    // Moving the unique_ptr hands over ownership without moving the object, so the returned
    // reference stays valid for as long as the entity keeps this payload.
    auto owned = std::make_unique<Data>(std::move(data));
    Data& ref = *owned;
    tree.entity(id).data_ = std::move(owned);
    return ref;
}

// ---- The orange-bag grids

struct snap_cell_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(snap_cell_t const&, snap_cell_t const&) = default;
};

// Coordinates are widened with their sign before the unsigned mixing, so negative cells are well
// defined. The y term is combined with the hash of x, so the two coordinates are not
// interchangeable.
struct snap_cell_hash_t {
    std::size_t operator()(snap_cell_t const& c) const noexcept {
        std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::int64_t>(c.x)) + kGolden;
        h ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(c.y)) + kGolden + h * 64 + h / 4;
        return static_cast<std::size_t>(h);
    }
};

// Entries compare exactly, number by number, over both points. BuildSpatialGrid relies on this
// order to sort the entries it gathers and on the equality to drop repeats.
struct pole_entry_t {
    V3 first;
    V3 second;
    auto tie() const { return std::array{first.x, first.y, first.z, second.x, second.y, second.z}; }
    friend bool operator==(pole_entry_t const& a, pole_entry_t const& b) { return a.tie() == b.tie(); }
    friend bool operator<(pole_entry_t const& a, pole_entry_t const& b) { return a.tie() < b.tie(); }
};

template <typename Value>
using snap_grid_t = tsl::hopscotch_map<snap_cell_t, std::vector<Value>, snap_cell_hash_t>;

template <typename Value>
snap_grid_t<Value> MakeSnapGrid() {
    snap_grid_t<Value> grid(16);
    grid.max_load_factor(0.9f);
    return grid;
}

// Height plays no part in the cell, so points above one another share a list; the later distance
// test works in three dimensions.
snap_cell_t CellOf(V3 p) {
    math::Vec2<std::int32_t> const c = SnapGridCell(p.x, p.y);
    return {c.x, c.y};
}

// A tree's transform turns, tilts and sizes it about its base; its position places it.
V3 TreeBase(ns_sceneinfo_types::TreeInfo const& tree) { return tree.position_; }
math::Mat4 TreePlacement(ns_sceneinfo_types::TreeInfo const& tree) {
    return Mul(Translation(tree.position_), tree.transform_);
}

// The entry is filed under its first point, and an identical entry already in that cell is
// dropped. The result is the number of entries added, 1 or 0.
std::size_t GridInsertPolePoint(snap_grid_t<pole_entry_t>& grid, pole_entry_t const& entry) {
    std::vector<pole_entry_t>& list = grid[CellOf(entry.first)];
    if (std::find(list.begin(), list.end(), entry) != list.end())
        return 0;
    list.push_back(entry);
    return 1;
}

bool HasKind(std::span<SnapSource const> kinds, SnapSource kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// ---- doEdited passes

void AddFogClouds(GameItemRendererParams_Edited& params) {
    SceneProxy const& terrain = params.height_query;
    for (GameItem const& item : params.gameitems) {
        if (item.subtype_ != S::Various_Fog0)
            continue;
        V3 const p = item.placed();
        float const scale = MeanScale(item);
        // The hash of the position picks the brightness, so a cloud keeps its look each time the
        // scene is built. A table value of 0.5 gives 0.95 + 0.05 = 1.0.
        std::uint64_t const h = VariousPositionHash(p.x, p.y);
        Various_Fog0_Data data;
        data.brightness = 0.95f + 0.1f * RandomFloatAt((h + kGolden) % kRandomTableSize);
        // The cloud is first turned by the item's yaw and then tilted so that its up axis follows
        // the ground normal under it. The shadow reuses this turn, although it may land on a
        // different slope.
        math::Mat4 const turn = Mul(math::rotation_between({0.0f, 0.0f, 1.0f}, TerrainNormal(terrain, p.x, p.y)),
                                    math::mat4_rotation_z(item.rot_z_));
        data.cloud.position = p;
        data.cloud.model = Mul(Mul(Translation(p), Uniform(scale)), turn);
        // The sun direction is read while the scene is being built, so the shadow stays where it
        // is until doEdited runs again.
        data.shadow.position = FogShadowPosition(terrain, p, terrain.sun_dir_);
        data.shadow.model = Mul(Mul(Translation(data.shadow.position), Uniform(scale)), turn);
        // One body carries both the cloud and its shadow, and its box surrounds the cloud alone.
        // Half the item's scale is taken on each side, so a scale of 20 gives a box 20 wide.
        std::uint32_t const id = params.entity_tree.AddBody(S::Various_Fog0, BoxAround(p, item.scale_ * 0.5f));
        SetPayload(params.entity_tree, id, std::move(data));
    }
}

void AddSkiPasses(GameItemRendererParams_Edited& params) {
    if (params.sceneinfo == nullptr)
        return;
    for (ns_sceneinfo_types::SkipassInfo const& pass : params.sceneinfo->skipasses_) {
        std::uint32_t const id = params.entity_tree.AddBody(S::Various_Star0, BoxAround(pass.pos_, {1.0f, 1.0f, 1.0f}),
                                                            std::nullopt, Translation(pass.pos_));
        Various_Star0_Data data;
        // The name is what CreateRenderData looks up among the caught stars to decide whether the
        // pass is drawn as caught.
        data.name = pass.name_;
        data.label = pass.text_;
        data.position = pass.pos_;
        SetPayload(params.entity_tree, id, std::move(data));
    }
}

void AddInventoryGifts(GameItemRendererParams_Edited& params) {
    if (params.sceneinfo == nullptr)
        return;
    for (ns_sceneinfo_types::InventorySpot const& spot : params.sceneinfo->inventory_spots_) {
        std::uint32_t const id = params.entity_tree.AddBody(
            S::Various_InventoryItem, BoxAround(spot.pos_, {1.0f, 1.0f, 1.0f}), std::nullopt, Translation(spot.pos_));
        InventoryItem_Data data;
        data.position = spot.pos_;
        // Whether the gift is gone is decided from the saved game at build time; DrawGiftBalloon
        // then uses the flag together with the payload's collect time.
        data.collected = GiftSpotCollected(params.saved_game, spot.pos_);
        SetPayload(params.entity_tree, id, std::move(data));
    }
}

void AddStarGroups(GameItemRendererParams_Edited& params, VariousRendererData const& models) {
    if (params.sceneinfo == nullptr)
        return;
    auto const& groups = params.sceneinfo->stargroups_;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::span<V4 const> const stars = groups[g].stars_;
        for (std::size_t j = 0; j < stars.size(); ++j) {
            V4 const star = stars[j];
            V3 const d = StarDirection(stars, j);
            math::Mat4 const frame = math::transform_segment_frame(d, {0.0f, 0.0f, 1.0f}, math::xyz(star), 1.0f);
            // Without a ring model the box falls back to a cube reaching one star radius (w) in
            // each direction, so the body can still be added.
            math::BoundingBox const box = models.stargroup_models_.empty()
                                              ? BoxAround(math::xyz(star), {star.w, star.w, star.w})
                                              : TransformedModelBounds(models.stargroup_models_.front(), frame);
            std::uint32_t const id = params.entity_tree.AddBody(S::Various_StarGroup0, box, std::nullopt, frame);
            Various_StarGroupData data;
            data.star = star;
            data.direction = d;
            // Both indexes must follow the scene's own order: DrawStarRing compares them with the
            // running group and the next star, and looks up the group's name by the first.
            data.group_index = g;
            data.star_index = j;
            SetPayload(params.entity_tree, id, std::move(data));
        }
    }
}

std::vector<GameItem const*> SceneItemsOf(SceneProxy const& terrain, S sub) {
    std::vector<GameItem const*> out;
    if (terrain.items_ == nullptr)
        return out;
    // The returned pointers refer into the scene's item list, so they must be used before that
    // list changes.
    for (GameItem const& item : *terrain.items_)
        if (item.subtype_ == sub)
            out.push_back(&item);
    return out;
}

// ---- Drawing

MaterialBatchKey Key(std::uint8_t first_group, std::uint8_t opaque, gfx::SubObjVBO const& mesh,
                     EnvMaterial const& material, std::uint8_t part_colours) {
    // The key holds the mesh by address, so the mesh must outlive the batches. The models passed
    // in here live in the renderer's data, which meets that need.
    return MaterialBatchKey{.first_group = first_group, .opaque = opaque, .mesh = &mesh, .fixed_param = 1,
                            .material = material, .part_colours = part_colours};
}

void AddInstance(material_batches_t& batches, MaterialBatchKey const& key, math::Mat4 const& m) {
    math::ModelMatrices block;
    math::make_model_matrices(block, m);
    AddMaterialInstance(batches, key, block);
}

EnvMaterial Translucent(EnvMaterial m) {
    m.alpha_ = 0.25f;
    return m;
}

// The sign is kept: 2.75 gives 0.75 and -2.75 gives -0.75.
float SignedFraction(float v) { return v - std::trunc(v); }

struct star_light_config_t {
    V2 size;
    V2 alpha;
    V2 distance;
    V2 speed;
};

// The ranges are read on the first call and then kept. In each pair, x is the value for a random
// number of 0 and y the value for 1.
star_light_config_t const& StarLightConfig() {
    static star_light_config_t const config{
        misc::live_file::get_vec2("renderer.various.star.light.size_range", {}),
        misc::live_file::get_vec2("renderer.various.star.light.alpha_range", {}),
        misc::live_file::get_vec2("renderer.various.star.light.dist_range", {}),
        misc::live_file::get_vec2("renderer.various.star.light.speed_range", {}),
    };
    return config;
}

// The eight lights dancing above an uncaught ski pass at `p`.
void AddStarLights(named_quad_batches_t& quads, V3 p, float t) {
    star_light_config_t const& c = StarLightConfig();
    // The four table indexes start from the pass's position, so each light keeps its character
    // from frame to frame without any stored state, and passes in different places differ.
    std::uint64_t const h = VariousPositionHash(p);
    std::uint64_t i = (h + 1) % kRandomTableSize;
    std::uint64_t q = (30 * h + 50) % kRandomTableSize;
    std::uint64_t k = (20 * h + 6785) % kRandomTableSize;
    std::uint64_t j = (10 * h + 12355) % kRandomTableSize;
    for (int n = 0; n < 8; ++n) {
        float const y = RandomFloatAt(i);
        V3 const w = RandomUnitVectorFromTable(static_cast<std::uint32_t>(i));
        // This is the light's progress through its cycle, with y shifting the start and choosing
        // the speed. With speeds 0.2 to 0.6 and y = 0.5, time 10 gives (10 + 1) * 0.4 = 4.4, so
        // the progress is 0.4.
        float const f = SignedFraction((t + 2.0f * y) * (c.speed.x + (c.speed.y - c.speed.x) * y));
        // std::clamp needs its lower bound first, so the bounds are ordered here in case the
        // configured range runs from far to near.
        float const r = std::clamp(c.distance.x + f * (c.distance.y - c.distance.x),
                                   std::min(c.distance.x, c.distance.y), std::max(c.distance.x, c.distance.y));
        // The light fades in over the first tenth of the cycle and out over the last three tenths:
        // progress 0.05 and 0.85 both give 0.5. Being dark at both ends hides the jump back to the
        // start distance.
        float fade = 1.0f;
        if (f < 0.1f)
            fade = f / 0.1f;
        else if (f > 0.7f)
            fade = 1.0f - (f - 0.7f) / 0.3f;
        fade = std::clamp(fade, 0.0f, 1.0f);
        V4 const colour{RandomFloatAt(j), RandomFloatAt(k & ~std::uint64_t{2}), RandomFloatAt(q & ~std::uint64_t{1}),
                        (c.alpha.x + (c.alpha.y - c.alpha.x) * y) * fade};
        float const s = c.size.x + (c.size.y - c.size.x) * y;
        // Raising z to at least 0.5 keeps the light above the pass and also keeps the length used
        // in the next division away from zero.
        V3 const up{w.x, w.y, std::max(w.z, 0.5f)};
        V3 const centre = p + up * (r / math::length(up));
        math::Mat4 const square = Mul(Translation(centre), math::mat4_scaling({s, s, 1.0f}));
        AddQuadToNamedBatch(quads, kBeamBatch, MakeMatrixQuad(square, colour, AtlasQuadrantRect(0), std::nullopt));
        i = (i + 1) % kRandomTableSize;
        q = (q + 30) % kRandomTableSize;
        k = (k + 20) % kRandomTableSize;
        j = (j + 10) % kRandomTableSize;
    }
}

void DrawGiftBalloon(GameItemRendererParams_CreateRenderData& params, VariousRendererData const& models,
                     InventoryItem_Data const& gift, bool occlusion_only, float t) {
    float spin = 1.0f;
    float size = 1.0f;
    float lift = 0.0f;
    if (gift.collected) {
        // A gift taken more than 4 seconds ago is gone. One whose collect time has not passed yet
        // is still drawn at rest, because the animation starts at d > 0.
        float const d = t - gift.collect_time;
        if (d > 4.0f)
            return;
        if (d > 0.0f) {
            // The factor multiplies the whole clock, so a tiny change makes a fast whirl: at t =
            // 600, going from 1 to 1.01 adds about 6 radians within half a second.
            spin = math::remap_clamped(d, 0.0f, 0.5f, 1.0f, 1.01f);
            // The balloon swells to double size in a quarter of a second and then shrinks to a
            // twentieth by second 4. Both branches give 2 at d = 0.25, so there is no jump.
            size = d < 0.25f ? math::remap_clamped(d, 0.0f, 0.25f, 1.0f, 2.0f)
                             : math::remap_clamped(d, 0.25f, 4.0f, 2.0f, 0.05f);
            // It rises 1 m in 0.3 s, stays there until second 1 and sinks back by second 4; at d =
            // 2.5 the lift is 0.5.
            lift = d < 0.3f ? d / 0.3f : (d <= 1.0f ? 1.0f : 1.0f - (d - 1.0f) / 3.0f);
            lift = std::clamp(lift, 0.0f, 1.0f);
        }
    }
    V3 const p = gift.position;
    math::Mat4 const m = Mul(Mul(Translation({p.x, p.y, p.z + lift}), Uniform(2.0f * size)),
                             math::mat4_rotation_z(spin * t));
    // The occlusion instance has to be added before the early return, since bodies listed just for
    // occlusion need this part and nothing else.
    AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &models.inventoryitem_model_, m, 1.0f);
    if (occlusion_only)
        return;
    EnvMaterial const& glow = params.sessioninfo.context_.immortal_.Data().season_env_.base_material_emissive_;
    AddInstance(params.material_batches, Key(1, 1, models.inventoryitem_model_, glow, 1), m);
}

V2 StarRingGlowWidths() {
    static V2 const widths = misc::live_file::get_vec2("stargroup.llengths", {});
    return widths;
}

void DrawStarRing(GameItemRendererParams_CreateRenderData& params, VariousRendererData const& models,
                  Various_StarGroupData const& star, float t) {
    SessionInfo const& info = params.sessioninfo;
    star_group_state_t const& run = info.session_state_.star_group_;
    std::uint64_t const g = star.group_index;
    std::uint64_t const n = star.star_index;
    bool const ended_recently = !run.in_progress && run.ended_time > 0.0f && t - run.ended_time < 0.2f;
    // During a run the running group's rings are shown and the other groups are hidden. Otherwise
    // each group shows its first ring as a starting point, and a group whose run has just ended
    // keeps all its rings for another 0.2 s.
    bool const visible = (run.in_progress && g == run.group) || (!run.in_progress && n == 0) ||
                         (ended_recently && run.group == g);
    if (!visible || models.stargroup_models_.empty())
        return;

    // A group whose name is among the scene's caught groups is drawn translucent with a weaker
    // glow. The bounds check covers a payload index that the current scene no longer has.
    bool completed = false;
    if (info.scene_info_ != nullptr && g < info.scene_info_->stargroups_.size())
        completed = info.CurrentSceneAchievementsEntry().stargroups_catched_.contains(
            info.scene_info_->stargroups_[g].name_);
    float const alpha_factor = completed ? 0.25f : 1.0f;

    // This is the number of rings already taken in this group, and 0 unless the group is running.
    // The checks for caught > 0 below keep caught - 1 from wrapping around.
    std::uint64_t const caught = run.in_progress && run.group == g ? run.next_star : 0;
    float s = 1.0f;
    // The ring just taken shrinks to an eighth within 0.2 s, earlier ones stay at an eighth, and
    // later ones keep full size. With next_star = 3, ring 2 is shrinking, rings 0 and 1 are small
    // and ring 3 is full size.
    if (caught > 0 && n == caught - 1)
        s = math::remap_clamped(t - run.last_star_time, 0.0f, 0.2f, 1.0f, 0.125f);
    else if (ended_recently)
        s = math::remap_clamped(t - run.ended_time, 0.0f, 0.2f, 1.0f, 0.125f);
    else if (caught > 0)
        s = n < caught - 1 ? 0.125f : 1.0f;

    float const spin = (n % 2 == 1 ? -2.0f : 2.0f) * t;
    V3 const centre = math::xyz(star.star);
    float const radius = star.star.w;
    // The frame leaves out the scale so that the ring model and the glow corners can share it;
    // each applies s * radius itself. The ring's y axis is turned onto the star's direction, and
    // the spin goes around that axis.
    math::Mat4 const frame = Mul(Mul(Translation(centre), math::rotation_between({0.0f, 1.0f, 0.0f}, star.direction)),
                                 RotationY(spin));
    math::Mat4 const m = Mul(frame, Uniform(s * radius));
    // Rings under 5 in radius use the first model and larger ones the last. If a single model was
    // loaded, both names refer to it, and the early return above has ruled out an empty list.
    gfx::SubObjVBO const& model = radius < 5.0f ? models.stargroup_models_.front() : models.stargroup_models_.back();
    std::string const& material_name = GetEntityTypeNames()[to_index(S::Various_StarGroup0)];
    EnvMaterial const material = info.context_.immortal_.Data().season_env_.MaterialOrBase(material_name);
    if (completed)
        AddInstance(params.material_batches, Key(0, 1, model, Translucent(material), 0), m);
    else
        AddInstance(params.material_batches, Key(1, 1, model, material, 0), m);

    // The glow takes the material's colour already multiplied by its alpha. Its own alpha is 0.3,
    // or 0.075 once the group is completed.
    V4 const colour{material.color_.x * material.color_.w, material.color_.y * material.color_.w,
                    material.color_.z * material.color_.w, 0.3f * alpha_factor};
    V2 const widths = StarRingGlowWidths();
    std::array<V3, 6> corners;
    // The glow is a hexagon: six corners 60 degrees apart on the ring's circle, spinning with the
    // model because they share its frame.
    for (int k = 0; k < 6; ++k) {
        math::Mat4 const turn = Mul(frame, RotationY(static_cast<float>(k) * std::numbers::pi_v<float> / 3.0f));
        corners[k] = math::transform_point(turn, {0.0f, 0.0f, s * radius});
    }
    for (int k = 0; k < 6; ++k) {
        V3 const a = corners[k];
        V3 const b = corners[(k + 1) % 6];
        V3 const mid = (a + b) * 0.5f;
        // A factor of 0.5 would end each strip exactly at its corners; 0.55 makes it a tenth
        // longer so that neighbours overlap. A ring of radius 4 at full size has edges of 4 and
        // strips of 4.4.
        V3 const half = (b - a) * 0.55f;
        AddQuadToNamedBatch(params.quad_batches, kBeamBatch,
                            MakeBeamQuad({mid - half, mid + half}, info.camera_, colour, AtlasQuadrantRect(1),
                                         std::nullopt, widths));
    }
}

struct fog_draw_t {
    float distance_sq = 0.0f;
    math::Mat4 model;
    float brightness = 1.0f;
};

// Fog is written farthest first so that nearer layers blend over farther ones, and the stable sort
// keeps equally distant clouds in a steady order. Matrices and brightness values are pushed
// together, so the same index in both lists belongs to the same cloud.
void EmitFog(std::vector<fog_draw_t>& gathered, InstanceMatrices& out, std::vector<float>& brightness) {
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](fog_draw_t const& a, fog_draw_t const& b) { return a.distance_sq > b.distance_sq; });
    for (fog_draw_t const& fog : gathered) {
        math::ModelMatrices block;
        math::make_model_matrices(block, fog.model);
        out.push_back(block);
        brightness.push_back(fog.brightness);
    }
}

}  // namespace

// ---- Pure helpers

std::uint64_t VariousPositionHash(float x, float y) {
    // Fog brightness and the star lights take their table indexes from this hash, so any change to
    // the mixing changes how existing scenes look.
    std::uint64_t h = FloatBits(x) + kGolden;
    h ^= FloatBits(y) + kGolden + h * 64 + h / 4;
    return h;
}

std::uint64_t VariousPositionHash(V3 p) {
    std::uint64_t h = VariousPositionHash(p.x, p.y);
    h ^= FloatBits(p.z) + kGolden + h * 64 + h / 4;
    return h;
}

math::Vec2<std::int32_t> SnapGridCell(float x, float y) {
    // The value is rounded to a whole number, halves away from zero, and then divided by 3 with
    // truncation: 7.4 becomes 7 and then cell 2, and -7.4 gives cell -2. Truncation makes cell 0
    // wider than the others, as it takes the rounded values -2 to 2.
    auto const cell = [](float v) {
        auto const rounded = static_cast<std::int64_t>(v + std::copysign(0.5f, v));
        return static_cast<std::int32_t>(rounded / static_cast<std::int64_t>(kSnapCell));
    };
    return {cell(x), cell(y)};
}

// The direction runs from the previous star to the next one, which smooths the path through the
// star itself. At either end the star stands in for its absent neighbour, and an index past the
// end is clamped. A lone star, or neighbours at the same place, gives the y axis instead of a
// division by zero.
V3 StarDirection(std::span<V4 const> stars, std::size_t index) {
    if (stars.empty())
        return {0.0f, 1.0f, 0.0f};
    std::size_t const last = stars.size() - 1;
    std::size_t const before = index == 0 ? 0 : std::min(index - 1, last);
    std::size_t const after = std::min(index + 1, last);
    V3 const d = math::xyz(stars[after]) - math::xyz(stars[before]);
    float const len_sq = math::length_sq(d);
    if (len_sq <= math::zero_length_sq)
        return {0.0f, 1.0f, 0.0f};
    return d / std::sqrt(len_sq);
}

// A spot counts as collected if a saved pick-up position lies less than 4 m away (16 is the
// squared distance), or if the player already owns every item in kGiftItems and no gift is left to
// hand out. Without a saved game nothing is collected.
bool GiftSpotCollected(SavedGameHolder const* saved_game, V3 spot) {
    if (saved_game == nullptr)
        return false;
    for (V3 const& taken : saved_game->InventoryItemPositions())
        if (math::length_sq(taken - spot) < 16.0f)
            return true;
    return std::all_of(kGiftItems.begin(), kGiftItems.end(),
                       [saved_game](char const* name) { return saved_game->HasInventoryItem(name); });
}

// Walks from the cloud away from the sun until the point is under the terrain, then refines the
// hit. With the sun straight up, a cloud at height 10 and ground at 0.12, the coarse walk stops at
// 0, steps back to 0.2, and fine steps reach 0.15 and 0.10; the final lift gives 1.6.
V3 FogShadowPosition(SceneProxy const& terrain, V3 cloud, V3 sun) {
    // A sun at or below the horizon would never lead the walk downwards. The negated test also
    // catches a height that is not a number.
    if (!(sun.z > 0.0f))
        return cloud;
    auto const below = [&terrain](V3 p) { return TerrainHeight(terrain, p.x, p.y) > p.z; };
    V3 p = cloud;
    int step = 0;
    while (!below(p)) {
        if (++step > kCoarseSteps)
            return cloud;
        p = p - sun * 0.2f;
    }
    // One coarse step back returns to the last point above ground, and steps a quarter as long
    // then find the surface more closely. The limit of eight ends the search even if the ground is
    // not met again.
    p = p + sun * 0.2f;
    for (int fine = 0; fine < kFineSteps && !below(p); ++fine)
        p = p - sun * 0.05f;
    // The shadow is raised 1.5 m towards the sun, clear of the ground it was traced to.
    return p + sun * 1.5f;
}

// ---- The renderer

VariousRenderer::VariousRenderer()
    : GameItemRenderer(EGameItemBaseType::Various), data_(std::make_unique<VariousRendererData>()) {}

VariousRenderer::~VariousRenderer() = default;

namespace {

// The buffer entries of the renderer's models and their files, in load order.
struct various_model_t {
    char const* key;
    char const* file;
};
// doLoadGL picks these entries by index, so inserting or reordering one means changing the indexes
// there too.
constexpr std::array<various_model_t, 8> kVariousModels{{
    {"Various_Star0", "various_skipass1.obj"},
    {"various_stargroup0_radius0", "various_stargroup0_radius0.obj"},
    {"various_stargroup0_radius1", "various_stargroup0_radius1.obj"},
    {"hanging_lightline_part", "Various_HangingLightLine_Part.obj"},
    {"Various_OrangeBag0", "Various_OrangeBag0.obj"},
    {"various_light_plane", "basic_meshes_plane.obj"},
    {"various_featureflag", "various_featureflag0.obj"},
    {"various_inventoryitem", "various_inventoryitem_luftballong.obj"},
}};

}  // namespace

std::vector<model_file_t> VariousRenderer::ModelFiles() {
    std::vector<model_file_t> files;
    // Files that cannot be found are left out here, and doLoadGL skips them by the same test.
    for (various_model_t const& m : kVariousModels)
        if (kestel::assets::can_find_vpath(m.file))
            files.push_back({.file = m.file});
    return files;
}

void VariousRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    gfx::MultiObjVBO& vnf = params.mesh_caches.GetOrInsert("vnf");
    // A mesh already in the cache is reused without touching its file. If the file cannot be
    // found, the result is false and the output keeps its previous value; otherwise the cache
    // creates the entry, taking the model from those read ahead where possible.
    auto const load = [&vnf, &params](various_model_t const& m, gfx::SubObjVBO& out) {
        if (gfx::SubObjVBO const* found = vnf.Find(m.key)) {
            out = *found;
            return true;
        }
        if (!kestel::assets::can_find_vpath(m.file))
            return false;
        out = vnf.GetOrCreate(m.key, [&] { return ReadModelFile(params.models_ahead, {.file = m.file}); });
        return true;
    };
    VariousRendererData& d = *data_;
    load(kVariousModels[0], d.skipass_model_);
    // The small ring is loaded before the large one, because DrawStarRing takes the front of the
    // list as small and the back as large. A ring that fails to load is not pushed, so the list
    // holds no empty model.
    for (std::size_t i : {1u, 2u}) {
        gfx::SubObjVBO ring;
        if (load(kVariousModels[i], ring))
            d.stargroup_models_.push_back(std::move(ring));
    }
    load(kVariousModels[3], d.lightline_part_model_);
    load(kVariousModels[4], d.orangebag_model_);
    load(kVariousModels[5], d.light_plane_model_);
    load(kVariousModels[6], d.featureflag_model_);
    load(kVariousModels[7], d.inventoryitem_model_);
}

void VariousRenderer::doEdited(GameItemRendererParams_Edited& params) {
    VariousRendererData const& d = *data_;
    AddHangingLightLines(params, d);
    AddFogClouds(params);
    AddSkiPasses(params);
    AddInventoryGifts(params);
    AddStarGroups(params, d);
    // Bags placed as items snap to trees and lift poles at full size. The lamps gathered below go
    // through the same search against the lamp segments, but get a bag of half the size.
    std::vector<GameItem const*> const bags = SceneItemsOf(params.height_query, S::Various_OrangeBag0);
    std::array const bag_kinds{SnapSource::Trees, SnapSource::LiftPoles};
    BuildSpatialGrid(d.orangebag_model_, params.sceneinfo, bags, bag_kinds, params.entity_tree, 1.0f);
    std::vector<GameItem const*> const lamps = SceneItemsOf(params.height_query, S::Standing_Lyktstolpe0);
    std::array const lamp_kinds{SnapSource::LampPosts};
    BuildSpatialGrid(d.orangebag_model_, params.sceneinfo, lamps, lamp_kinds, params.entity_tree, 0.5f);
    AddLampPostBeams(params);
    AddSceneLights(params);
}

// Files the possible anchors in a grid, then moves a bag for each item to its nearest anchor
// within 10 m. An item with no anchor that close gets no body, so the returned ids can be fewer
// than the items and do not line up with them by index.
std::vector<std::uint32_t> VariousRenderer::BuildSpatialGrid(gfx::SubObjVBO const& model,
                                                             ns_scene::SceneInfo const* info,
                                                             std::span<GameItem const* const> items,
                                                             std::span<SnapSource const> kinds, EntityTree& tree,
                                                             float factor) {
    std::vector<std::uint32_t> made;
    snap_grid_t<std::uint32_t> trees = MakeSnapGrid<std::uint32_t>();
    snap_grid_t<pole_entry_t> poles = MakeSnapGrid<pole_entry_t>();
    if (info != nullptr) {
        if (HasKind(kinds, SnapSource::Trees)) {
            for (std::size_t t = 0; t < info->trees_.size(); ++t) {
                std::vector<std::uint32_t>& list = trees[CellOf(TreeBase(info->trees_[t]))];
                if (std::find(list.begin(), list.end(), t) == list.end())
                    list.push_back(static_cast<std::uint32_t>(t));
            }
        }
        if (HasKind(kinds, SnapSource::LiftPoles)) {
            // Power lines are stored like lifts, so their poles count as lift poles too.
            for (auto const* lifts : {&info->lifts_, &info->powerlines_}) {
                for (ns_sceneinfo_types::LiftInfo const& lift : *lifts) {
                    std::vector<V3> const& points = lift.linear_curve_;
                    if (points.size() < 3)
                        continue;
                    // The first and last points of the curve are left out, so a line needs at
                    // least three points to offer any pole. A curve of five points gives poles 1,
                    // 2 and 3.
                    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
                        // A point without an up vector gets a zero offset, which makes both points
                        // of its entry the same.
                        V3 const offset = k < lift.up_vectors_.size() ? lift.up_vectors_[k] : V3{};
                        GridInsertPolePoint(poles, {points[k], points[k] + offset});
                    }
                }
            }
        }
        if (HasKind(kinds, SnapSource::LampPosts))
            for (auto const& [first, second] : info->lamp_segments_)
                GridInsertPolePoint(poles, {first, second});
    }

    constexpr float kFar = std::numeric_limits<float>::max();
    std::vector<std::uint32_t> near_trees;
    std::vector<pole_entry_t> near_poles;
    for (GameItem const* item : items) {
        V3 const q = item->placed();
        float const f = MeanScale(*item) * factor;
        snap_cell_t const c = CellOf(q);
        near_trees.clear();
        near_poles.clear();
        for (int dx = -kSnapReach; dx <= kSnapReach; ++dx) {
            for (int dy = -kSnapReach; dy <= kSnapReach; ++dy) {
                snap_cell_t const cell{c.x + dx, c.y + dy};
                if (auto it = trees.find(cell); it != trees.end())
                    near_trees.insert(near_trees.end(), it->second.begin(), it->second.end());
                if (auto it = poles.find(cell); it != poles.end())
                    near_poles.insert(near_poles.end(), it->second.begin(), it->second.end());
            }
        }
        // Sorting makes the result independent of the order in which cells were visited. As the
        // search below replaces a candidate only for a strictly smaller distance, the lowest tree
        // index wins a tie.
        std::sort(near_trees.begin(), near_trees.end());
        near_trees.erase(std::unique(near_trees.begin(), near_trees.end()), near_trees.end());
        std::sort(near_poles.begin(), near_poles.end());
        near_poles.erase(std::unique(near_poles.begin(), near_poles.end()), near_poles.end());

        float tree_distance = kFar;
        std::optional<std::uint32_t> tree_index;
        for (std::uint32_t const t : near_trees) {
            // The scene pointer needs no check here, because the tree grid is filled only when it
            // is set.
            float const dist = math::length(TreeBase(info->trees_[t]) - q);
            if (dist < tree_distance) {
                tree_distance = dist;
                tree_index = t;
            }
        }
        float pole_distance = kFar;
        std::optional<pole_entry_t> pole;
        for (pole_entry_t const& entry : near_poles) {
            float const dist = math::length(entry.first - q);
            if (dist < pole_distance) {
                pole_distance = dist;
                pole = entry;
            }
        }
        // With no candidate of either kind both distances keep their huge start value, so the
        // radius test also skips items with nothing around them.
        float const nearest = std::min(tree_distance, pole_distance);
        if (!(nearest < kSnapRadius))
            continue;
        math::Mat4 m;
        // A tree wins when tree and pole are equally near. In the other branch the pole is certain
        // to be set, since the nearest distance passed the radius test and did not come from a
        // tree.
        if (tree_index && tree_distance == nearest) {
            m = TreePlacement(info->trees_[*tree_index]);
            // Scaling just the 3 by 3 part resizes the bag while its position stays on the tree.
            // It still inherits the tree's own tilt and size, unlike a bag on a pole, which stands
            // upright.
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col)
                    m.m[r * 4 + col] *= f;
        } else {
            m = Mul(Translation(pole->first), Uniform(f));
        }
        made.push_back(tree.AddBody(S::Various_OrangeBag0, TransformedModelBounds(model, m), std::nullopt, m));
    }
    return made;
}

void VariousRenderer::MakeStarLights(star_drawer_t const& drawer, std::optional<float> collect_time, bool caught,
                                     bool occlusion_only, V3 position) {
    float const t = drawer.time;
    float size = 1.3f;
    float spin = 1.0f;
    if (collect_time) {
        // A collected pass hops 3 m up and back down within 0.3 s while it shrinks away over 3 s;
        // 0.075 s after collection it is 1.5 m up at size 0.975. The position is a copy, so
        // raising it leaves the payload alone.
        float const d = t - *collect_time;
        float const lift = std::clamp(d < 0.15f ? d / 0.15f : 1.0f - (d - 0.15f) / 0.15f, 0.0f, 1.0f);
        size = math::remap_clamped(d, 0.0f, 3.0f, 1.0f, 0.0f);
        if (size <= 0.01f)
            return;
        position.z += 3.0f * lift;
        spin = 2.0f;
    }
    math::Mat4 const m = Mul(Mul(Translation(position), math::mat4_rotation_z(spin * t)), Uniform(size));
    GameItemRendererParams_CreateRenderData& params = drawer.params;
    gfx::SubObjVBO const& model = drawer.data.skipass_model_;
    // A pass caught earlier is drawn translucent, without dancing lights, and is kept out of the
    // occlusion batches because it should not hide what lies behind it.
    if (caught) {
        if (!occlusion_only)
            AddInstance(params.material_batches, Key(0, 1, model, drawer.translucent, 0), m);
        return;
    }
    AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &model, m, 1.0f);
    if (occlusion_only)
        return;
    AddInstance(params.material_batches, Key(1, 1, model, drawer.material, 0), m);
    AddStarLights(params.quad_batches, position, t);
}

void VariousRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, VariousRenderData& data) {
    // The frame data is reused, so last frame's fog must be cleared before new entries are
    // appended.
    data.clouds.clear();
    data.cloud_brightness.clear();
    data.shadows.clear();
    data.shadow_brightness.clear();

    VariousRendererData const& models = *data_;
    DrawTrickSpots(params, *data_->trick_ring_cache_);

    SessionInfo const& info = params.sessioninfo;
    float const t = info.time_;
    SeasonEnv const& season = info.context_.immortal_.Data().season_env_;
    EnvMaterial const pass_material = season.MaterialOrBase("various_star0");
    // Bundles what drawing a ski pass needs. The same bundle serves the passes in the loop and the
    // challenge reward after it, so both use the same time and materials.
    star_drawer_t const drawer{.params = params, .time = t, .data = models,
                               .translucent = Translucent(pass_material), .material = pass_material};
    // A running challenge hides gifts, star rings and ski passes, while a replay hides just the
    // star rings. Fog, lights and bags are drawn in either case.
    bool const challenge = info.event_history_.ActiveChallengePayload() != nullptr;
    bool const replay = info.event_history_.ActiveReplay().has_value();
    SceneAchievements const& achievements = info.CurrentSceneAchievementsEntry();
    EnvMaterial const bag_material = season.MaterialOrBase("OrangeBagMaterial");
    V3 const eye = info.camera_.eye;

    std::vector<fog_draw_t> clouds;
    std::vector<fog_draw_t> shadows;
    for (std::uint32_t const id : params.visible) {
        // Ids without an entity in this frame's list are skipped to avoid reading past its end.
        if (id >= params.entities.size())
            continue;
        Entity const& body = params.entities[id];
        bool const occlusion_only = ContainsSortedIndex(params.occlusion_only, id);
        switch (body.subtype_) {
            case S::Various_InventoryItem:
                if (auto const* gift = dynamic_cast<InventoryItem_Data const*>(body.data_.get()); gift && !challenge)
                    DrawGiftBalloon(params, models, *gift, occlusion_only, t);
                break;
            case S::Various_Light_Proxy:
                DrawLightProxy(params, id, body);
                break;
            case S::Various_HangingLightLine_Proxy:
                DrawHangingLightLinePiece(params, models, body);
                break;
            case S::Various_StarGroup0:
                if (auto const* star = dynamic_cast<Various_StarGroupData const*>(body.data_.get());
                    star && !challenge && !replay && !occlusion_only)
                    DrawStarRing(params, models, *star, t);
                break;
            case S::Various_Star0:
                if (auto const* pass = dynamic_cast<Various_Star0_Data const*>(body.data_.get()); pass && !challenge)
                    MakeStarLights(drawer, pass->collect_time, achievements.stars_catched_.contains(pass->name),
                                   occlusion_only, pass->position);
                break;
            case S::Various_Fog0:
                if (auto const* fog = dynamic_cast<Various_Fog0_Data const*>(body.data_.get())) {
                    // Cloud and shadow are measured from the eye separately, because they lie at
                    // different places and each list is sorted by its own distances.
                    clouds.push_back({math::length_sq(fog->cloud.position - eye), fog->cloud.model, fog->brightness});
                    shadows.push_back(
                        {math::length_sq(fog->shadow.position - eye), fog->shadow.model, fog->brightness});
                }
                break;
            case S::Various_OrangeBag0: {
                // A bag without a stored transform is drawn at the origin. Its occlusion instance
                // is added for every listed bag, its visible mesh just for those not listed for
                // occlusion alone.
                math::Mat4 const m = body.transform_ ? *body.transform_ : math::mat4_identity();
                AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &models.orangebag_model_, m,
                                     1.0f);
                if (!occlusion_only)
                    AddInstance(params.material_batches, Key(1, 1, models.orangebag_model_, bag_material, 1), m);
                break;
            }
            default:
                break;
        }
    }
    // Sorting has to wait until all visible bodies have been seen, since they arrive in no order
    // of distance.
    EmitFog(clouds, data.clouds, data.cloud_brightness);
    EmitFog(shadows, data.shadows, data.shadow_brightness);

    DrawChallengeReward(drawer);
    DrawGuideBeams(params);
}

}  // namespace game
