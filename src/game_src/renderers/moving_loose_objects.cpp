/*
 * Turns placed slider and roller items into tree entities, and later turns those entities into
 * draw records. When bodies are built, a hash of the item's position picks the random touches, the
 * terrain sets a slider's lie, and a payload holding the pose, scale and model bounds goes to the
 * tree. When drawing, the payload's type picks the branch, and the sub-type picks the material and
 * the target list. The mesh map has to be filled before bodies are built, since an item without a
 * mesh gets none.
 */
#include "game_src/renderers/moving_loose_objects.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/random_sequences.h"
#include "game_src/world/loose_object_motion.h"
#include "game_src/world/slider_roller_data.h"
#include "gfx_src/multi_obj_vbo.h"
#include "math_src/angle.h"
#include "math_src/capsule.h"
#include "util_src/log.h"

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using S = EGameItemSub;
using ns_entitydata::loose_model_t;
using ns_entitydata::RollerData;
using ns_entitydata::SliderData;

using math::kHundredTurns;
using math::kPi;
using math::kTwoPi;
constexpr float kTwentyDegrees = 0.34906584f;
constexpr float kDefaultTriggerRadius = 30.0f;  // metres around the roller when no zone is placed
constexpr float kMinTrackWidth = 0.1f;          // metres
constexpr char const* kNormalTexture = "noisy_normals0_rgb";
constexpr float kSlidingBallNormalScale = 0.125f;
constexpr float kRollingBallNormalScale = 0.25f;

// Any index is wrapped into the table, so sums built on a 64-bit hash can be passed as they are.
float R(std::uint64_t index) {
    return RandomFloatAt(index % kRandomTableSize);
}

float MeanScale(GameItem const& item) {
    return (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f;
}

float GroundHeight(SceneProxy const& terrain, float x, float y) {
    // Without a scene or a material grid the ground counts as flat at 0, and GetGroundPoint is not
    // called.
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return 0.0f;
    return terrain.GetGroundPoint({x, y}).z;
}

loose_model_t ModelOf(gfx::SubObjVBO const& mesh) {
    loose_model_t m;
    V3 const lo = mesh.bounds.min, hi = mesh.bounds.max;
    // Bit 0 of i picks x, bit 1 y and bit 2 z, from the low or the high side: i = 5 is binary 101
    // and gives (hi.x, lo.y, hi.z).
    for (std::size_t i = 0; i < 8; ++i)
        m.corners[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    m.capsule = mesh.capsule;
    return m;
}

V3 Extent(gfx::SubObjVBO const& mesh) {
    return mesh.bounds.max - mesh.bounds.min;
}

bool IsRandomlyColouredSlider(S s) {
    return s == S::Moving_Slider_Skis0 || s == S::Moving_Slider_Skis1 || s == S::Moving_Slider_Snowboard0 ||
           s == S::Moving_Slider_SkiPole0;
}

// Being in this list means the snow material, a ball record in place of a coloured or material
// instance and, for sliders, no occlusion instance. Ice balls are not in it; drawing tests for
// them separately.
bool IsSnowSubType(S s) {
    return s == S::Moving_Slider_SnowBall0 || s == S::Moving_Slider_SnowBall1 || s == S::Moving_Slider_Test ||
           s == S::Moving_Rolling_SnowBall0 || s == S::Moving_Rolling_SnowBall1 || s == S::Moving_Rolling_SnowBall2 ||
           s == S::Moving_Rolling_SnowBall3;
}

// One slider lying on the terrain at `at`: heading and pitch follow the slope met 1 m behind and 1 m
// ahead along the item's facing, tilted further by `tilt`.
std::uint32_t AddSlider(S sub, gfx::SubObjVBO const& mesh, V3 at, float yaw, float tilt, float scale, V3 colour,
                        SceneProxy const& terrain, EntityTree& tree) {
    // The quarter turn makes yaw 0 face +y: along is then (0, 1), and the two samples lie at y - 1
    // and y + 1.
    V2 const along{std::cos(yaw + kPi / 2.0f), std::sin(yaw + kPi / 2.0f)};
    V2 const c = V2{at.x, at.y} - along, f = V2{at.x, at.y} + along;
    // For yaw 0 and ground rising from 10 to 11 between the samples, d is (0, 2, 1). The height in
    // `at` plays no part, so an item placed above the ground still takes the slope below it.
    V3 const d = V3{f.x, f.y, GroundHeight(terrain, f.x, f.y)} - V3{c.x, c.y, GroundHeight(terrain, c.x, c.y)};
    spherical_angles_t const lie = AnglesOf(d, {.heading = 0.0f, .pitch = kPi / 2.0f});
    auto data = std::make_unique<SliderData>();
    data->position_ = at;
    data->heading_ = data->smoothed_heading_ = lie.heading;
    data->pitch_ = data->smoothed_pitch_ = lie.pitch + tilt;
    data->height_offset_ = sub == S::Moving_Slider_Skis0 || sub == S::Moving_Slider_Skis1 ||
                                   sub == S::Moving_Slider_Snowboard0
                               ? 0.1f
                               : 0.0f;
    data->scale_ = scale;
    data->colour_ = colour;
    data->model_ = ModelOf(mesh);
    V3 const size = Extent(mesh);
    // The narrower horizontal side counts, whichever way the model lies: 0.3 by 1.6 at scale 2
    // gives 0.6, while 0.02 by 1.2 at scale 1 is raised to 0.1.
    data->track_width_ = std::max(kMinTrackWidth, std::min(size.x, size.y) * scale);
    // The pose and points are read from the payload, so its fields must be set by now. The payload
    // moves into the entity only afterwards, because the move needs the new id and leaves `data`
    // null.
    std::uint32_t const id = tree.AddBodyFromPoints(sub, SliderPose(*data),
                                                    {.points = data->model_.corners, .capsule = data->model_.capsule});
    tree.entity(id).data_ = std::move(data);
    return id;
}

void AddSliders(GameItem const& item, gfx::SubObjVBO const& mesh, SceneProxy const& terrain, EntityTree& tree,
                std::vector<std::uint32_t>& ids) {
    S const sub = item.subtype_;
    V3 const p = item.placed();
    std::uint64_t const a = ItemPositionHash(item.pos_.x, item.pos_.y);
    std::uint64_t const k = a & 0xFFFFu;
    V3 colour = mesh.parts.empty() ? V3{0.6f, 0.6f, 0.6f} : mesh.parts.front().color;
    // The colour is drawn once per item, before any slider is added, so both skis of a pair match
    // and a rebuild at the same position gives the same colour.
    if (IsRandomlyColouredSlider(sub))
        colour = V3{R(10 * k + 323965), R(20 * k + 630005), R((30 * k + 934880) & ~std::uint64_t{1})} * 0.9f;
    float const scale = MeanScale(item);
    auto const add = [&](V3 at, float yaw, float tilt) {
        ids.push_back(AddSlider(sub, mesh, at, yaw, tilt, scale, colour, terrain, tree));
    };
    // A pole is tilted a quarter turn less than its rot_x_, so with rot_x_ at 0 it stands at right
    // angles to the lie AddSlider finds.
    if (sub == S::Moving_Slider_SkiPole0) {
        add(p, item.rot_z_, item.rot_x_ - kPi / 2.0f);
    } else if (sub == S::Moving_Slider_Skis1) {
        // Two skis stuck in the snow, leaning up to 20 degrees either way, the second beside the first.
        float const tilt0 = item.rot_x_ - kPi / 2.0f + (R(a + 31162) * 2.0f * kTwentyDegrees - kTwentyDegrees);
        add(p, item.rot_z_ + R(a + 31163) * kPi, tilt0);
        // cos and sin fold the many turns back into one, which leaves t a plain direction. The
        // second ski stands 0.1 to 0.5 m away that way: a draw of 0.5 gives 0.3 m.
        float const t = R(a + 31164) * kHundredTurns;
        V3 const second = p + V3{std::cos(t), std::sin(t), 0.0f} * (0.1f + 0.4f * R(a + 31165));
        float const tilt1 = item.rot_x_ - kPi / 2.0f + (R(a + 31166) * 2.0f * kTwentyDegrees - kTwentyDegrees);
        add({second.x, second.y, GroundHeight(terrain, second.x, second.y)}, item.rot_z_ + R(a + 31167) * kPi,
            tilt1);
    } else if (sub == S::Moving_Slider_Skis0) {
        // A pair lying side by side.
        add(p, item.rot_z_, item.rot_x_);
        // Reads back the slider just added, so it must follow that call: ids.back() is its id, and
        // AddSlider has stored a SliderData there, without which this cast would throw.
        auto const& first = dynamic_cast<SliderData const&>(*tree.entity(ids.back()).data_);
        // Sideways is measured from the heading found on the slope, not from rot_z_: a heading of
        // 0 puts the second ski 0.4 to 0.6 m along +y.
        float const side = first.heading_ + kPi / 2.0f;
        V3 const second = first.position_ + V3{std::cos(side), std::sin(side), 0.0f} * (0.4f + 0.2f * R(a + 31162));
        add({second.x, second.y, GroundHeight(terrain, second.x, second.y)}, item.rot_z_, item.rot_x_);
    } else {
        add(p, item.rot_z_, item.rot_x_);
    }
}

// `info` may be null. The roller then keeps its own position as trigger point and the default
// radius, just as when no zone is placed for its sub-type.
std::uint32_t AddRoller(GameItem const& item, gfx::SubObjVBO const& mesh, ns_scene::SceneInfo const* info,
                        EntityTree& tree) {
    S const sub = item.subtype_;
    std::uint64_t const a = ItemPositionHash(item.pos_.x, item.pos_.y);
    auto data = std::make_unique<RollerData>();
    data->scale_ = MeanScale(item);
    data->position_ = item.placed();
    data->heading_ = math::wrap_one_turn(item.rot_z_ + kPi);
    data->roll_angle_ = R(ScrambleSeed(a) + 31162) * kTwoPi;
    data->model_ = ModelOf(mesh);
    V3 const size = Extent(mesh);
    // Height serves as the diameter and the x extent as the width, so the model must have its axle
    // along x: a wheel 0.2 wide and 0.6 high at scale 2 gets a diameter of 1.2 and a track of 0.4.
    data->diameter_ = size.z * data->scale_;
    data->track_width_ = std::max(kMinTrackWidth, size.x * data->scale_);
    data->triggered_ = sub == S::Moving_RollingTriggered_Rock0 || sub == S::Moving_RollingTriggered_TreeLog0 ||
                       sub == S::Moving_RollingTriggered_TreeLogWheel0;
    data->trigger_point_ = data->position_;
    data->trigger_radius_ = kDefaultTriggerRadius;
    if (info != nullptr) {
        auto const zones = info->rolling_trigger_zones_.find(static_cast<std::uint32_t>(sub));
        if (zones != info->rolling_trigger_zones_.end()) {
            // A negative value means no zone yet, as a squared distance cannot be negative. With
            // zones 50 m and then 20 m away, best goes -1, 2500, 400 and the second zone wins; on
            // a tie the earlier one stays. The radius has no say in the choice.
            float best = -1.0f;
            for (math::Vec4<float> const& z : zones->second) {
                float const d = math::length_sq(V3{z.x, z.y, z.z} - data->position_);
                if (best < 0.0f || d < best) {
                    best = d;
                    data->trigger_point_ = {z.x, z.y, z.z};
                    data->trigger_radius_ = z.w;
                }
            }
        }
    }
    std::uint32_t const id = tree.AddBodyFromPoints(sub, RollerPose(*data),
                                                    {.points = data->model_.corners, .capsule = data->model_.capsule});
    tree.entity(id).data_ = std::move(data);
    return id;
}

ns_framedata::BallDrawRecord Ball(gfx::SubObjVBO const& mesh, EnvMaterial const& material, math::Mat4 const& m,
                                  float normal_scale) {
    ns_framedata::BallDrawRecord ball;
    // The key stores the mesh's address, so the mesh has to outlive the frame data that holds this
    // record.
    ball.key = MaterialBatchKey{.first_group = 1, .opaque = 1, .mesh = &mesh, .fixed_param = 1, .material = material};
    math::make_model_matrices(ball.matrices, m);
    std::strncpy(ball.normal_texture, kNormalTexture, sizeof ball.normal_texture - 1);
    ball.normal_scale = normal_scale;
    return ball;
}

}  // namespace

// Relies on the order of the enum: a value inserted between these two becomes a slider, one added
// after Moving_Slider_Test does not. The roller and ice ball tests work the same way.
bool IsSliderSubType(S s) {
    return s >= S::Moving_Slider_PistPole0 && s <= S::Moving_Slider_Test;
}

bool IsRollerSubType(S s) {
    return s >= S::Moving_Rolling_CarWheel0 && s <= S::Moving_RollingTriggered_TreeLogWheel0;
}

bool IsIceBallSubType(S s) {
    return s >= S::Moving_Rolling_IceBall0 && s <= S::Moving_Rolling_IceBall3;
}

loose_materials_t MakeLooseMaterials(SeasonEnv const& season) {
    loose_materials_t m{.snow = season.MaterialOrBase("Snow_Any_Normal"),
                        .stone = season.MaterialOrBase("Hard_Stone0"),
                        .wood = season.MaterialOrBase("Wood_Material"),
                        .dark = season.base_material_};
    math::Vec4<float> const snow = season.snow_color_;
    // The fourth component is multiplied in as a strength and alpha is then set to 1: (0.8, 0.9,
    // 1.0, 0.5) becomes (0.4, 0.45, 0.5, 1).
    m.snow.color_ = {snow.x * snow.w, snow.y * snow.w, snow.z * snow.w, 1.0f};
    m.snow.emission_ += 0.2f;
    m.dark.color_ = {0.2f, 0.2f, 0.2f, 1.0f};
    return m;
}

// The result refers into `materials`, which must stay alive while it is used. Ice balls fall
// through to stone here, but AppendLooseObjectDraws passes the snow material for them instead.
EnvMaterial const& LooseMaterialOf(S s, loose_materials_t const& materials) {
    if (IsSnowSubType(s))
        return materials.snow;
    if (s == S::Moving_Rolling_CarWheel0)
        return materials.dark;
    if (s == S::Moving_RollingTriggered_TreeLog0 || s == S::Moving_RollingTriggered_TreeLogWheel0)
        return materials.wood;
    return materials.stone;
}

std::vector<std::uint32_t> AddLooseItemBodies(std::span<GameItem const> items, ns_scene::SceneInfo const* info,
                                              SceneProxy const& terrain, loose_meshes_t const& meshes,
                                              EntityTree& tree) {
    std::vector<std::uint32_t> ids;
    for (GameItem const& item : items) {
        bool const slider = IsSliderSubType(item.subtype_);
        if (!slider && !IsRollerSubType(item.subtype_))
            continue;
        auto const mesh = meshes.find(item.subtype_);
        // A null entry counts as a missing model. Skipping the item here, before a body is made,
        // is what lets the calls below dereference the mesh.
        if (mesh == meshes.end() || mesh->second == nullptr) {
            LOG_W << "No model for the loose object of sub-type" << static_cast<int>(item.subtype_)
                  << ": it is left out";
            continue;
        }
        if (slider)
            AddSliders(item, *mesh->second, terrain, tree, ids);
        else
            ids.push_back(AddRoller(item, *mesh->second, info, tree));
    }
    return ids;
}

void AppendLooseObjectDraws(Entity const& entity, bool hidden, loose_meshes_t const& meshes,
                            loose_materials_t const& materials, float colour_scale, loose_draw_targets_t targets,
                            ns_framedata::MovingRenderData& data) {
    S const sub = entity.subtype_;
    auto const found = meshes.find(sub);
    if (found == meshes.end() || found->second == nullptr)
        return;
    gfx::SubObjVBO const& mesh = *found->second;
    EnvMaterial const& material = LooseMaterialOf(sub, materials);
    bool const snow = IsSnowSubType(sub);
    // The payload decides between slider and roller. An entity with no payload, or one of another
    // kind, adds nothing, because both casts then give null.
    if (auto const* s = dynamic_cast<SliderData const*>(entity.data_.get())) {
        math::Mat4 const w = SliderPose(*s);
        // This comes before the hidden test because a hidden object still has to reach the
        // occlusion camera. A hidden snow slider therefore adds nothing at all.
        if (!snow)
            AddOcclusionInstance(targets.occlusion_batches, targets.occlusion_camera, &mesh, w, 1.0f);
        if (hidden)
            return;
        if (snow) {
            data.snow_balls.push_back(Ball(mesh, material, w, kSlidingBallNormalScale));
            return;
        }
        math::ModelMatrices block;
        math::make_model_matrices(block, w);
        AddColouredInstance(targets.coloured_batches, {.first = mesh.first_vertex, .count = mesh.vertex_count},
                            s->colour_ * colour_scale, block);
    } else if (auto const* r = dynamic_cast<RollerData const*>(entity.data_.get())) {
        math::Mat4 const m = RollerPose(*r);
        AddOcclusionInstance(targets.occlusion_batches, targets.occlusion_camera, &mesh, m, 1.0f);
        if (hidden)
            return;
        // Ice balls need their own branch: IsSnowSubType is false for them, so they would
        // otherwise be drawn from the material batches as stone.
        if (IsIceBallSubType(sub)) {
            data.ice_balls.push_back(Ball(mesh, materials.snow, m, kRollingBallNormalScale));
        } else if (snow) {
            data.snow_balls.push_back(Ball(mesh, material, m, kRollingBallNormalScale));
        } else {
            math::ModelMatrices block;
            math::make_model_matrices(block, m);
            AddMaterialInstance(targets.material_batches,
                                MaterialBatchKey{.first_group = 1, .opaque = 1, .mesh = &mesh, .fixed_param = 1,
                                                 .material = material},
                                block);
        }
    }
}

}  // namespace game
