/*
 * Turns the scene's standing props into bodies in the entity tree and draws the visible ones each
 * frame. Loading must come first: it fills the model maps, with window and glow parts split off,
 * and a sub-type missing from them gets no body and no drawing. An edit then builds one payload,
 * box and shape list per placed item, plus locked poles derived from the challenges and lifts.
 * Drawing reads those payloads back, hides poles whose skipass requirement is met, and adds a
 * wobble from the hit state, which the update step clears.
 */
#include "game_src/renderers/standing_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game_src/environment/season_env.h"
#include "game_src/events/event_history.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/side_by_side_models.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/scene/scene_sampling.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "math_src/capsule.h"
#include "math_src/remap.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using S = EGameItemSub;
using ns_entitydata::StandingData;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

bool OneOf(S sub, std::initializer_list<S> list) { return std::find(list.begin(), list.end(), sub) != list.end(); }

// Compares enum indices, so a range holds whatever lies between its ends: a sub-type inserted
// there in the enum joins the group without a change here.
bool InRange(S sub, S first, S last) { return to_index(sub) >= to_index(first) && to_index(sub) <= to_index(last); }


// Wraps a capsule as a shape at rest. Equal end points would leave the capsule without an axis, so
// the second end is lowered by a twentieth of the radius: radius 2 gives an axis of 0.1 straight
// down.
collision_shape_t CapsuleShape(math::Capsule c) {
    if (c.a == c.b)
        c.b = c.a - V3{0.0f, 0.0f, 0.05f * c.radius};
    return collision_shape_t{.geometry = c, .direction = {0.0f, 1.0f, 0.0f}, .speed = 0.0f};
}

// Falls back to straight up when the scene or its material grid is absent, since the sampling
// dereferences the grid.
V3 GroundNormal(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return {0.0f, 0.0f, 1.0f};
    return ns_scene::SampleGroundNormal(terrain.heights(), *terrain.material_grid_, terrain.world_min_,
                                        terrain.world_max_, x, y, terrain.cell_size_.x, terrain.cell_size_.y);
}

// Uses the same guard as GroundNormal, so without terrain a locked pole stands at height 0.
float GroundHeight(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return 0.0f;
    return terrain.GetGroundPoint({x, y}).z;
}

// Builds the whole matrix block by way of the inverse and keeps only its normal part.
std::array<float, 9> NormalMatrix(math::Mat4 const& m) {
    math::ModelMatrices block;
    math::make_model_matrices_inverse(block, m);
    return block.normal;
}

// Makes the body, moves the payload in and sets its collision shapes.
std::uint32_t AddStandingBody(EntityTree& tree, S sub, gfx::SubObjVBO const& model, std::unique_ptr<StandingData> data,
                              std::vector<collision_shape_t> const& shapes) {
    // The box is that of the posed model, so the stored height includes the item's scale and tilt
    // and is not the height in the model file.
    math::BoundingBox const box = TransformedModelBounds(model, data->transform_);
    data->model_height_ = box.max.z - box.min.z;
    math::Mat4 const transform = data->transform_;
    std::uint32_t const id = tree.AddBody(sub, box, std::nullopt, transform);
    Entity& e = tree.entity(id);
    e.data_ = std::move(data);
    e.shapes_.assign(shapes.begin(), shapes.end());
    return id;
}

}  // namespace

// Decides which props wobble after a hit. The list differs from the hittable one: the parasol and
// the locked pole swing without being marked hittable, while Standing_KravallStaket0 is hittable
// and never swings.
bool IsSwingingStanding(S sub) {
    return OneOf(sub, {S::Standing_PistPole, S::Standing_Brevlada0, S::Standing_Sign0, S::Standing_Sign1,
                       S::Standing_SignArrow0, S::Standing_SignStop0, S::Standing_SignBluePist0,
                       S::Standing_SignRedPist0, S::Standing_SignWarning0, S::Standing_Parasol,
                       S::Standing_Proxy_LockedPole, S::Standing_Tombstone0, S::Standing_TrafficLight0,
                       S::Standing_SnoGubbe0});
}

bool IsHittableStanding(S sub) {
    return OneOf(sub, {S::Standing_PistPole, S::Standing_Sign0, S::Standing_Sign1, S::Standing_SignArrow0,
                       S::Standing_SignStop0, S::Standing_SignBluePist0, S::Standing_SignRedPist0,
                       S::Standing_SignWarning0, S::Standing_Tombstone0, S::Standing_TrafficLight0,
                       S::Standing_KravallStaket0});
}

// These props get a body with no collision shape, so they are drawn but nothing collides with them
// through the shape list.
bool IsWalkThroughStanding(S sub) {
    return InRange(sub, S::Standing_Fjallport0, S::Standing_Fjallport2) ||
           InRange(sub, S::Standing_Cobblestone0, S::Standing_Cobblestone3) || sub == S::Standing_Terrass;
}

bool IsStoneStanding(S sub) { return InRange(sub, S::Standing_Stone0, S::Standing_Stone2); }

bool IsCarStanding(S sub) {
    return InRange(sub, S::Standing_Car0, S::Standing_Car3) || InRange(sub, S::Standing_CarBuss0, S::Standing_CarBuss2);
}

bool IsMetallicStanding(S sub) {
    return InRange(sub, S::Standing_Skistation0, S::Standing_Skistation4) ||
           InRange(sub, S::Standing_Lyktstolpe0, S::Standing_Lyktstolpe3);
}

// Splits a model by part name into up to three meshes under the same sub-type. The model comes in
// by value, so the parts can be moved out without touching the caller's mesh.
void AddStandingModel(standing_models_t& models, S sub, gfx::SubObjVBO model) {
    for (auto const& [word, target] : {std::pair{"window", &models.windows}, std::pair{"glow", &models.glows}}) {
        std::string_view const prefix = word;
        auto const starts = [prefix](gfx::ObjGroup const& part) { return part.name.starts_with(prefix); };
        // Without a matching part no entry is made, and the drawing code takes a missing entry to
        // mean there is nothing extra to draw.
        if (std::none_of(model.parts.begin(), model.parts.end(), starts))
            continue;
        // Copying the whole mesh first keeps its other fields, such as bounds and capsule; only
        // the part list is then rebuilt.
        gfx::SubObjVBO split = model;
        split.parts.clear();
        std::vector<gfx::ObjGroup> kept;
        for (gfx::ObjGroup& part : model.parts)
            (starts(part) ? split.parts : kept).push_back(std::move(part));
        model.parts = std::move(kept);
        target->insert_or_assign(sub, std::move(split));
    }
    // Stored last, after both passes have taken their parts, so that windows and glows are not
    // drawn a second time with the body.
    models.models.insert_or_assign(sub, std::move(model));
}

// Adds the split-off parts under the body's own matrices, so they follow its wobble. Windows use a
// fixed material and are queued as not opaque in group 0; glows use the material passed in and are
// queued as opaque in group 1.
void AddWindowAndGlowInstances(material_batches_t& batches, standing_models_t const& models, EGameItemSub sub,
                               EnvMaterial const& glow, math::ModelMatrices const& block) {
    if (auto const w = models.windows.find(sub); w != models.windows.end())
        AddMaterialInstance(batches,
                            MaterialBatchKey{.first_group = 0,
                                             .opaque = 0,
                                             .mesh = &w->second,
                                             .fixed_param = 1,
                                             .material = EnvMaterial{.color_ = {1.0f, 0.0f, 0.0f, 1.0f},
                                                                     .alpha_ = 1.0f,
                                                                     .emission_ = 1.0f,
                                                                     .sunSpecular_ = 1.0f,
                                                                     .sunShine_ = 1.0f},
                                             .part_colours = 1},
                            block);
    if (auto const g = models.glows.find(sub); g != models.glows.end())
        AddMaterialInstance(batches,
                            MaterialBatchKey{.first_group = 1, .opaque = 1, .mesh = &g->second, .fixed_param = 1,
                                             .material = glow, .part_colours = 1},
                            block);
}

// Gives the distance from which the ring of locked poles around a lift's first point is measured.
// No value means the lift gets no poles.
std::optional<float> LiftBaseStationDistance(std::int32_t lift_subtype) {
    auto const sub = static_cast<S>(lift_subtype);
    if (sub == S::Lift_ElLedning0 || sub == S::Lift_ElLedning1)
        return std::nullopt;
    if (InRange(sub, S::Lift_CableCar0, S::Lift_CableCar4) || sub == S::Lift_Transport0 ||
        sub == S::Lift_Luftballong0 || sub == S::Lift_Luftballong1)
        return 9.0f;
    if (InRange(sub, S::Lift_Egg0, S::Lift_Egg2) || InRange(sub, S::Lift_Sitt0, S::Lift_Sitt3))
        return 7.0f;
    if (InRange(sub, S::Lift_Ankar0, S::Lift_Ankar1) || InRange(sub, S::Lift_Knapp0, S::Lift_Knapp1))
        return 4.0f;
    return std::nullopt;
}

// Computes where locked poles stand, from the scene info and the random table alone, so the same
// scene gives the same places each time. Challenges come first, then lifts, and each place carries
// the index of what it guards.
std::vector<locked_pole_place_t> LockedPolePlaces(ns_scene::SceneInfo const& info) {
    std::vector<locked_pole_place_t> places;
    // One draw gives both angle and distance. The factor is 100 full turns, so close draws still
    // point in different directions; a draw of 0.5 with length 0.9 shifts the pole by 0.45.
    auto offset = [](std::uint32_t h, float length) {
        float const u = RandomFloatAt(h % kRandomTableSize);
        float const a = 628.31854f * u;
        return math::Vec2<float>{std::cos(a), std::sin(a)} * (length * u);
    };
    for (std::size_t i = 0; i < info.challenges_.size(); ++i) {
        ChallengeInfo const& c = info.challenges_[i];
        if (c.gates_.empty())
            continue;
        auto const& [p3, q3] = c.gates_.front();
        math::Vec2<float> const p{p3.x, p3.y}, q{q3.x, q3.y};
        float const g = math::length(q - p);
        // A first gate of 3.6 or narrower gets no pole. The negated test also skips a width that
        // is not a number, and the division by g below relies on g being positive.
        if (!(g > 3.6f))
            continue;
        // Poles stand 1.8 apart along the gate, and the last keeps more than 1.8 from the far end
        // before its random shift. A gate 6 wide gets two, at 1.8 and 3.6, because a third would
        // need 7.2 < 6.
        for (std::uint32_t k = 1; k == 1 || 1.8f * static_cast<float>(k + 1) < g; ++k) {
            // Makes the random draw differ along the gate: the third pole of challenge 2 uses 2 +
            // 109 * 2 = 220.
            std::uint32_t const h = static_cast<std::uint32_t>(i) + 109u * (k - 1);
            places.push_back({.position = p + (q - p) * (1.8f * static_cast<float>(k) / g) + offset(h, 0.9f),
                              .draw = h,
                              .challenge = static_cast<std::uint32_t>(i)});
        }
    }
    for (std::size_t j = 0; j < info.lifts_.size(); ++j) {
        ns_sceneinfo_types::LiftInfo const& lift = info.lifts_[j];
        std::optional<float> const d = LiftBaseStationDistance(lift.subtype_);
        // The direction of the line needs two points, so a shorter curve is skipped.
        if (!d || lift.linear_curve_.size() < 2)
            continue;
        math::Vec2<float> const p{lift.linear_curve_[0].x, lift.linear_curve_[0].y};
        math::Vec2<float> const q{lift.linear_curve_[1].x, lift.linear_curve_[1].y};
        // The poles stand 2 outside the station distance: a distance of 7 puts them on a radius of
        // 9.
        float const r = *d + 2.0f;
        float const a = std::atan2(q.y - p.y, q.x - p.x);
        std::uint32_t step = 0;
        // Fans the poles out around the direction of departure, from -70 degrees in steps of 15.
        // That makes ten, the last at +65, since +80 is past the end.
        for (float b = a - 70.0f * kDegree; b < a + 70.0f * kDegree - 1e-4f; b += 15.0f * kDegree, ++step) {
            std::uint32_t const h = static_cast<std::uint32_t>(j) + 49u * step;
            places.push_back({.position = p + math::Vec2<float>{std::cos(b), std::sin(b)} * r + offset(h, 0.25f),
                              .draw = h,
                              .lift = static_cast<std::uint64_t>(j)});
        }
    }
    return places;
}

// Returns the ids of the bodies made, items first and locked poles after them. Items without a
// model are skipped, so an id's position in the result need not match the item's index.
std::vector<std::uint32_t> AddStandingBodies(std::span<GameItem const> items, ns_scene::SceneInfo const* info,
                                             SceneProxy const& terrain, standing_models_t const& models,
                                             EntityTree& tree) {
    std::vector<std::uint32_t> ids;
    for (GameItem const& item : items) {
        auto const found = models.models.find(item.subtype_);
        if (found == models.models.end())
            continue;
        gfx::SubObjVBO const& model = found->second;
        S const s = item.subtype_;
        V3 const at = item.placed();
        auto data = std::make_unique<StandingData>();
        // The pose is kept in the payload as well as the matrix, because drawing rebuilds the
        // matrix from it each frame.
        data->pose_ = math::standing_pose_t{
            .position = at,
            .scale = item.scale_,
            .up = GroundNormal(terrain, at.x, at.y),
            .planar_direction = terrain.editor_scene_ != nullptr ? terrain.GetSlopeDirection({at.x, at.y})
                                                                 : math::Vec2<float>{0.0f, 1.0f},
            .rot_z = item.rot_z_,
            .rot_x = item.rot_x_,
            .mode = s == S::Standing_AvalancheProtector0 || s == S::Standing_AvalancheProtector1 ? 0 : 1};
        data->transform_ = math::make_pose_from_record(data->pose_);
        data->normal_matrix_ = NormalMatrix(data->transform_);
        data->swings_ = IsSwingingStanding(s) ? 1 : 0;
        data->hittable_ = IsHittableStanding(s) ? 1 : 0;
        data->challenge_only_ = item.flag_ ? 1 : 0;

        std::vector<collision_shape_t> shapes;
        // Stones are hit through a capsule fitted to their bounding box and shortened, in place of
        // the model's own capsule. Both kinds are moved by the item's transform before they become
        // shapes.
        if (IsStoneStanding(s)) {
            math::Capsule const c = math::CapsuleShrinkLength(math::BoxToBoundingCapsule(model.bounds), 2.0f);
            shapes.push_back(CapsuleShape(math::TransformCapsule(data->transform_, c)));
        } else if (!IsWalkThroughStanding(s)) {
            shapes.push_back(CapsuleShape(math::TransformCapsule(data->transform_, model.capsule)));
        }
        ids.push_back(AddStandingBody(tree, s, model, std::move(data), shapes));
    }

    // Locked poles depend on scene info and on their model; without either, the item bodies alone
    // are returned.
    auto const pole = models.models.find(S::Standing_Proxy_LockedPole);
    if (info == nullptr || pole == models.models.end())
        return ids;
    for (locked_pole_place_t const& place : LockedPolePlaces(*info)) {
        auto data = std::make_unique<StandingData>();
        // Reads the table two entries past the one used for the position shift, so size and shift
        // are separate draws. A draw of 0.5 gives a scale of 1.1.
        float const scale = 1.0f + 0.20000005f * RandomFloatAt((place.draw + 2) % kRandomTableSize);
        data->pose_ = math::standing_pose_t{
            .position = {place.position.x, place.position.y, GroundHeight(terrain, place.position.x, place.position.y)},
            .scale = {scale, scale, scale},
            .mode = 1};
        data->transform_ = math::make_pose_from_record(data->pose_);
        data->normal_matrix_ = NormalMatrix(data->transform_);
        // The hittable flag stays 0 here. At most one of the two indices below is set, and
        // LockedPoleUnlocked uses them to find the requirement.
        data->swings_ = 1;
        data->challenge_index_ = place.challenge;
        data->lift_index_ = place.lift;
        math::Capsule const c = math::TransformCapsule(data->transform_, pole->second.capsule);
        ids.push_back(AddStandingBody(tree, S::Standing_Proxy_LockedPole, pole->second, std::move(data),
                                      {CapsuleShape(c)}));
    }
    return ids;
}

// Tells whether enough has been caught to open what the pole guards; reaching the requirement
// exactly is enough, so 5 caught opens a requirement of 5. A challenge index is decisive when
// present. An index outside the scene's lists, or no index at all, leaves the pole locked.
bool LockedPoleUnlocked(StandingData const& data, ns_scene::SceneInfo const& info, std::int64_t caught) {
    if (data.challenge_index_) {
        if (*data.challenge_index_ >= info.challenges_.size())
            return false;
        return caught >= info.challenges_[*data.challenge_index_].required_skipasses_;
    }
    if (data.lift_index_ && *data.lift_index_ < info.lifts_.size())
        return caught >= info.lifts_[*data.lift_index_].required_skipasses_;
    return false;
}

// Fades linearly from 0.5 at the hit to 0 after two seconds: one second in, it is 0.25. Times
// outside 0 to 5 are clamped first.
float StandingWobbleAmplitude(float elapsed) {
    return math::remap_clamped(std::clamp(elapsed, 0.0f, 5.0f), 0.0f, 2.0f, 0.5f, 0.0f);
}

// Instantiates the base template here, where the header with its member definitions is included.
template class GameItemRenderer<ns_framedata::StandingRenderData>;

namespace {

// Collects pointers into the type name table, not copies, in the order of the given sub-types.
std::vector<std::string const*> StandingModelNames(std::span<S const> subs) {
    std::vector<std::string const*> names;
    for (S const sub : subs)
        names.push_back(&GetEntityTypeNames()[to_index(sub)]);
    return names;
}

// Both the list of files to parse ahead and the load itself use this function, so the two agree on
// how a model is read. Names containing "flagpole", in any letter case, get the lower flatness.
model_reading_t StandingModelReading(std::string const& name) {
    return model_reading_t{.mode = 0, .flatness = util::icontains(name, "flagpole") ? 0.1f : 0.95f};
}

}  // namespace

std::vector<model_file_t> StandingRenderer::ModelFiles() {
    return SideBySideModelFiles(StandingModelNames(GetEntityTypesOfBaseType(EGameItemBaseType::Standing)),
                                StandingModelReading);
}

void StandingRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    std::vector<S> const subs = GetEntityTypesOfBaseType(EGameItemBaseType::Standing);
    std::vector<gfx::SubObjVBO const*> const meshes =
        LoadModelsSideBySide(params.mesh_caches.GetOrInsert("vnf"), StandingModelNames(subs),
                             StandingModelReading, params.models_ahead);
    // Meshes come back in the order of the names, so index i pairs a mesh with its sub-type. A
    // null mesh leaves the sub-type out of the maps, and its items are then skipped.
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (meshes[i] != nullptr)
            AddStandingModel(models_, subs[i], *meshes[i]);
}

void StandingRenderer::doEdited(GameItemRendererParams_Edited& params) {
    AddStandingBodies(params.gameitems, params.sceneinfo, params.height_query, models_, params.entity_tree);
}

// Clears the hit direction, hitter and time in each standing payload, which ends any running
// wobble. The bodies and their poses stay as they are.
void StandingRenderer::doUpdate(GameItemRendererParams_Edited& params) {
    for (std::uint32_t const id : params.entity_tree.CollectByBaseType(EGameItemBaseType::Standing))
        if (auto* data = dynamic_cast<StandingData*>(params.entity_tree.entity(id).data_.get()))
            data->hit_state_ = {};
}

// Queues the visible props for the occlusion pass and the material pass. The batches receive
// addresses of meshes inside models_, so those entries must stay in place until the batches have
// been used.
void StandingRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                                        ns_framedata::StandingRenderData&) {
    SessionInfo const& info = params.sessioninfo;
    std::int64_t const caught = static_cast<std::int64_t>(info.CurrentSceneAchievementsEntry().stars_catched_.size());
    SeasonEnv const& season = info.context_.immortal_.Data().season_env_;
    EnvMaterial const& standing = season.MaterialOrBase("StandingMaterial");
    EnvMaterial const& stone = season.MaterialOrBase("Hard_Stone0");
    EnvMaterial const& car = season.MaterialOrBase("CarMaterial");
    EnvMaterial const glow = season.base_material_emissive_;
    bool const challenge_active = info.event_history_.ActiveChallengePayload() != nullptr;
    float const now = info.time_;

    for (std::uint32_t const id : params.visible) {
        Entity const& e = params.entities[id];
        auto const* data = dynamic_cast<StandingData const*>(e.data_.get());
        auto const model = models_.models.find(e.subtype_);
        // Props flagged as challenge-only are left out of both passes while no challenge is
        // active.
        if (data == nullptr || model == models_.models.end() || (data->challenge_only_ == 1 && !challenge_active))
            continue;
        // An opened pole is only left undrawn; its body stays in the tree. Without scene info the
        // requirement can't be looked up, and the pole is drawn.
        if (e.subtype_ == S::Standing_Proxy_LockedPole && info.scene_info_ != nullptr &&
            LockedPoleUnlocked(*data, *info.scene_info_, caught))
            continue;
        // Starts from the resting pose each frame, so the wobble never accumulates in the stored
        // transform.
        math::Mat4 m = math::make_pose_from_record(data->pose_);
        if (data->hit_state_.time && data->swings_ == 1) {
            // The lower clamp covers a hit time later than the current time, which then counts as
            // a hit just now. The body id goes into the wobble along with the phase, here 10 per
            // second.
            float const elapsed = std::clamp(now - *data->hit_state_.time, 0.0f, 5.0f);
            m = math::mat4_mul(m, math::wobble_matrix(id, 10.0f * elapsed, StandingWobbleAmplitude(elapsed)));
        }
        // Comes before the occlusion-only test because bodies on that list must still be queued as
        // occluders; they just get no material instances. The wobbled matrix is used, so the
        // occluder matches what is drawn.
        AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, &model->second, m, 1.0f);
        if (ContainsSortedIndex(params.occlusion_only, id))
            continue;
        math::ModelMatrices block;
        math::make_model_matrices(block, m);
        AddWindowAndGlowInstances(params.material_batches, models_, e.subtype_, glow, block);
        bool const is_stone = IsStoneStanding(e.subtype_);
        // Picks the first group that fits, with the general standing material for the rest. These
        // are references into the season's data, so choosing one copies nothing.
        EnvMaterial const& body = is_stone                        ? stone
                                  : IsCarStanding(e.subtype_)      ? car
                                  : IsMetallicStanding(e.subtype_) ? season.base_metallic_material_
                                                                   : standing;
        // Stones turn part colours off, while the other props keep them on. The material and this
        // flag are part of the batch key.
        AddMaterialInstance(params.material_batches,
                            MaterialBatchKey{.first_group = 1, .opaque = 1, .mesh = &model->second, .fixed_param = 1,
                                             .material = body, .part_colours = static_cast<std::uint8_t>(is_stone ? 0 : 1)},
                            block);
    }
}

}  // namespace game
