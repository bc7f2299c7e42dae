/*
 * Turns a scene's lifts and power lines into entities and, frame by frame, into mesh instances and
 * cable ranges. Loading fills mesh tables keyed by sub-type and splits the cabins into body,
 * hanger and windows. An edit builds poles, cable parts, wheels and cabins as separate bodies with
 * their own payloads, and leaves the vertices of the cables in one shared scene buffer, which the
 * flush uploads. The per-frame pass then reads the payloads, looks up meshes by sub-type, turns
 * the wheels of running lifts and records which ranges of the cable buffer are in view.
 */
#include "game_src/renderers/lift_renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <numbers>
#include <stdexcept>
#include <string>

#include "game_src/environment/season_env.h"
#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/saves/scene_achievements.h"
#include "game_src/scene/scene_data.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "game_src/world/lift_data.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "gl_src/gl_headers.h"
#include "gl_src/gl_vbo_holder.h"
#include "math_src/capsule.h"
#include "math_src/frustum.h"
#include "math_src/model_matrix.h"
#include "math_src/polyline.h"
#include "math_src/vec_hash.h"
#include "util_src/parallel.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using S = EGameItemSub;
using ns_framedata::LiftRenderData;
using ns_liftutil::LiftCabin;
using ns_liftutil::LiftCablePart;
using ns_liftutil::LiftEntityData;
using ns_liftutil::LiftPole;
using ns_liftutil::LiftWheel;

// The model files of one lift sub-type; no cabin file for the power lines.
struct lift_model_files_t {
    S subtype;
    char const* pole;
    char const* end_pole;
    char const* cabin;
};

// The row order matters: LiftEntries and doLoadGL both walk this table and must agree entry by
// entry. Rows may share files, as Sitt3 does with the poles of Sitt2. A null cabin adds no entry
// at all.
constexpr std::array<lift_model_files_t, 21> kLiftModelFiles = {{
    {S::Lift_Transport0, "lift_transport_pole.obj", "lift_transport_polestart.obj",
     "lift_transport_cabin0.obj"},
    {S::Lift_CableCar0, "lift_cablecar_pole.obj", "lift_cablecar_polestart.obj", "lift_cablecar_cabin0.obj"},
    {S::Lift_CableCar1, "lift_cablecar_pole.obj", "lift_cablecar_polestart.obj", "lift_cablecar_cabin1.obj"},
    {S::Lift_CableCar2, "lift_cablecar_pole.obj", "lift_cablecar_polestart.obj", "lift_cablecar_cabin2.obj"},
    {S::Lift_CableCar3, "lift_cablecar_pole.obj", "lift_cablecar_polestart.obj", "lift_cablecar_cabin3.obj"},
    {S::Lift_CableCar4, "lift_cablecar_pole.obj", "lift_cablecar_polestart.obj", "lift_cablecar_cabin4.obj"},
    {S::Lift_Luftballong0, "lift_cablecar_pole.obj", "lift_cablecar_polestart.obj",
     "Standing_LuftBallong0.obj"},
    {S::Lift_Luftballong1, "lift_cablecar_pole.obj", "lift_cablecar_polestart.obj",
     "Standing_LuftBallong0.obj"},
    {S::Lift_Egg0, "lift_egg0_pole.obj", "lift_egg0_polestart.obj", "lift_egg0_cabin.obj"},
    {S::Lift_Egg1, "lift_egg0_pole.obj", "lift_egg0_polestart.obj", "lift_egg1_cabin.obj"},
    {S::Lift_Egg2, "lift_egg0_pole.obj", "lift_egg0_polestart.obj", "lift_egg2_cabin.obj"},
    {S::Lift_Sitt0, "lift_sitt0_pole.obj", "lift_sitt0_polestart.obj", "lift_sitt0_cabin.obj"},
    {S::Lift_Sitt1, "lift_sitt1_pole.obj", "lift_sitt1_polestart.obj", "lift_sitt1_cabin.obj"},
    {S::Lift_Sitt2, "lift_sitt2_pole.obj", "lift_sitt2_polestart.obj", "lift_sitt2_cabin.obj"},
    {S::Lift_Sitt3, "lift_sitt2_pole.obj", "lift_sitt2_polestart.obj", "lift_sitt3_cabin.obj"},
    {S::Lift_Ankar0, "lift_ankar0_pole.obj", "lift_ankar0_polestart.obj", "lift_ankar0_cabin.obj"},
    {S::Lift_Ankar1, "lift_ankar1_pole.obj", "lift_ankar1_polestart.obj", "lift_ankar0_cabin.obj"},
    {S::Lift_Knapp0, "lift_knapp_pole.obj", "lift_knapp_polestart.obj", "lift_knapp_cabin.obj"},
    {S::Lift_Knapp1, "lift_knapp_pole.obj", "lift_knapp_polestart.obj", "lift_knapp_cabin.obj"},
    {S::Lift_ElLedning0, "lift_elledning0_pole.obj", "lift_elledning0_polestart.obj", nullptr},
    {S::Lift_ElLedning1, "lift_elledning1_pole.obj", "lift_elledning1_polestart.obj", nullptr},
}};

constexpr std::array<float, 6> kSmallWheelDistances = {0.3f,  0.9f,  1.5f,
                                                       -0.3f, -0.9f, -1.5f};  // < 0: from the end
constexpr float kSmallWheelRadius = 0.3f;

// Lift records and mesh tables key sub-types by plain number, so the enum is converted in this one
// place.
std::uint32_t Sub(S s) {
    return static_cast<std::uint32_t>(s);
}

bool IsBalloon(std::uint32_t sub) {
    return sub == Sub(S::Lift_Luftballong0) || sub == Sub(S::Lift_Luftballong1);
}

// The fallback bounds for poles, cabins and cable parts that have no model or points to measure.
math::BoundingBox PointBox(V3 p) {
    return math::merge_bounds(math::BoundingBox{}, p);
}

math::BoundingBox CubeAround(V3 centre, float half) {
    return math::box_from_centre_size(centre, {2.0f * half, 2.0f * half, 2.0f * half});
}

// The type name becomes part of the mesh cache keys of the poles.
std::string const& SubName(S sub) {
    return GetEntityTypeNames()[to_index(sub)];
}

collision_shape_t CapsuleShape(math::Capsule const& c) {
    collision_shape_t shape;
    shape.geometry = c;
    return shape;
}

// The capsules a pole collides with: one per height band of its model, each the band's smallest
// axis-aligned capsule shortened by two radii, under the pole's model. A capsule of no length gets
// a second end a little below the first.
std::vector<collision_shape_t> PoleShapes(gfx::SubObjVBO const& mesh, math::Mat4 const& model) {
    std::vector<collision_shape_t> shapes;
    for (math::BoundingBox const& band : mesh.band_bounds) {
        math::Capsule c =
            math::TransformCapsule(model, math::CapsuleShrinkLength(math::BoxToBoundingCapsule(band), 2.0f));
        // A squat band can shrink to a single point. The second end then goes 0.05 radii lower,
        // for example 0.025 below the first for a radius of 0.5, so the capsule keeps a direction.
        if (c.a == c.b)
            c.b = c.a - V3{0.0f, 0.0f, 0.05f * c.radius};
        shapes.push_back(CapsuleShape(c));
    }
    return shapes;
}

// The sampler keeps a reference to the scene proxy, so it must not outlive it; BuildLiftEntities
// uses it within one call. Without an editor scene the ground is flat at height 0 with its normal
// straight up.
ns_liftutil::lift_ground_sampler_t GroundSampler(SceneProxy const& ground) {
    return [&ground](math::Vec2<float> p) -> std::pair<V3, V3> {
        if (ground.editor_scene_ == nullptr)
            return {{p.x, p.y, 0.0f}, {0.0f, 0.0f, 1.0f}};
        return {ground.GetGroundPoint(p), ground.GetNormal(p.x, p.y)};
    };
}

// Adds the body first and attaches the payload through the returned id, because the tree creates
// the entity itself. The id is what later links back to this body, as the cabin list of a lift
// does.
std::uint32_t AddLiftBody(EntityTree& tree, S sub, math::BoundingBox const& box,
                          std::unique_ptr<entity_data_base_t> payload) {
    std::uint32_t const id = tree.AddBody(sub, box);
    tree.entity(id).data_ = std::move(payload);
    return id;
}

// Makes a payload of type Body and assigns the record to the member named by the pointer. Pole,
// cable part, wheel and lift payloads can thus share one helper, and the body type is deduced from
// the member pointer.
template <typename Body, typename Record>
std::unique_ptr<Body> Payload(Record Body::*member, Record const& record) {
    auto body = std::make_unique<Body>();
    (*body).*member = record;
    return body;
}

// One body per pole. With a mesh the box is the model's bounds under the pole's matrix and the
// pole gets collision capsules; without one it shrinks to the pole's position and has no shapes,
// so nothing can hit it.
void AddPoles(LiftEntityData const& lift, gfx::SubObjVBO const* mesh, EntityTree& tree) {
    for (LiftPole const& pole : lift.poles) {
        math::BoundingBox const box =
            mesh != nullptr ? TransformedModelBounds(*mesh, pole.model) : PointBox(pole.position);
        std::uint32_t const id =
            AddLiftBody(tree, S::Lift_Proxy_Pole, box, Payload(&ns_entitydata::LiftPoleData::pole, pole));
        if (mesh == nullptr)
            continue;
        // The entity is looked up after its insertion, and the reference is dropped before the
        // next body is added.
        Entity& e = tree.entity(id);
        for (collision_shape_t const& shape : PoleShapes(*mesh, pole.model))
            e.shapes_.push_back(shape);
    }
}

// One body per cable part, bounded around its points. A part without points still gets a body,
// boxed at the origin. The payload carries the vertex range that CreateRenderData later hands on
// for drawing.
void AddCableParts(std::vector<LiftCablePart> const& parts, EntityTree& tree) {
    for (LiftCablePart const& part : parts) {
        math::BoundingBox const box =
            part.points.empty() ? PointBox({}) : math::make_bounds_sphere(part.points);
        AddLiftBody(tree, S::Lift_Proxy_CablePart, box,
                    Payload(&ns_entitydata::LiftCablePartData::part, part));
    }
}

// Places a large wheel at the first and last pole, then rows of small wheels along the straight
// parts of the moving cable. Lift types without moving cable parameters, or lifts without poles,
// get neither.
void AddWheels(LiftEntityData const& lift, ns_liftutil::LiftTypeParams const& type, EntityTree& tree) {
    if (!type.moving_cable || lift.poles.empty())
        return;
    // The first value serves as the wheel's radius, the second as its height along the pole's up
    // direction before scaling. With b = 10 and an end pole scale of 1.2, the centre lies 12 above
    // the pole's position.
    auto const [a, b] = *type.moving_cable;
    std::uint64_t const index = lift.lift_index.value_or(0);
    for (LiftPole const* pole : {&lift.poles.front(), &lift.poles.back()}) {
        LiftWheel wheel;
        wheel.centre = pole->position + pole->up * (b * type.end_pole_height_scale);
        wheel.up = pole->up;
        wheel.radius = a;
        wheel.lift_index = index;
        // Read from right to left: the model's z axis is turned onto the pole's up, then the wheel
        // is scaled to its radius and moved to its centre. The spin is multiplied in on the right
        // at draw time and therefore acts about the model's own z axis.
        wheel.model = math::mat4_mul(
            math::mat4_mul(math::mat4_translation(wheel.centre), math::mat4_scaling({a, a, a})),
            math::rotation_between({0.0f, 0.0f, 1.0f}, pole->up));
        AddLiftBody(tree, S::Lift_Proxy_Wheel, CubeAround(wheel.centre, a),
                    Payload(&ns_entitydata::LiftWheelData::wheel, wheel));
    }
    for (LiftCablePart const& part : lift.moving_cable) {
        // The turns around the large wheels get no small wheels. The length must be known and
        // positive because it is a divisor below.
        if (part.is_wheel_turn || !part.length || *part.length <= 0.0f)
            continue;
        float const length = *part.length;
        V3 const d = part.points.back() - part.points.front();
        // A part with no horizontal extent has no heading, so atan2(1, 0), a quarter turn, stands
        // in for it.
        float const heading =
            std::abs(d.x) + std::abs(d.y) > 0.0f ? std::atan2(d.y, d.x) : std::atan2(1.0f, 0.0f);
        // A quarter turn past the heading lays the model's x axis across the cable. For a cable
        // running along +x the heading is 0 and phi is 90 degrees, so spinning about x rolls the
        // wheel along the cable.
        float const phi = heading + std::numbers::pi_v<float> / 2.0f;
        for (float const at : kSmallWheelDistances) {
            // Negative entries count back from the far end. On a part 100 long the wheels sit at
            // 0.3, 0.9, 1.5, 99.7, 99.1 and 98.5, and the first of these becomes the fraction
            // 0.003 of the polyline.
            float const distance = at >= 0.0f ? at : length + at;
            LiftWheel wheel;
            // The centre drops by 0.3, the wheel's own radius, so the wheel's top touches the
            // cable.
            wheel.centre =
                math::polyline_point_at_fraction3(part.points, distance / length) - V3{0.0f, 0.0f, 0.3f};
            wheel.radius = kSmallWheelRadius;
            wheel.lift_index = index;
            wheel.model = math::mat4_mul(
                math::mat4_mul(math::mat4_translation(wheel.centre), math::mat4_rotation_z(phi)),
                math::mat4_scaling({kSmallWheelRadius, kSmallWheelRadius, kSmallWheelRadius}));
            AddLiftBody(tree, S::Lift_Proxy_WheelSmall, CubeAround(wheel.centre, kSmallWheelRadius),
                        Payload(&ns_entitydata::LiftWheelData::wheel, wheel));
        }
    }
}

// The cabin model's points for the world update's boxes: every part's vertices, or its box corners.
std::vector<V3> CabinOutline(gfx::SubObjVBO const& mesh) {
    std::vector<V3> points;
    for (gfx::ObjGroup const& part : mesh.parts)
        points.insert(points.end(), part.positions.begin(), part.positions.end());
    if (points.empty())
        points = mesh.corners;
    return points;
}

// Places a cabin body at each of the lift's loop distances and records its id in the lift. That is
// why the lift is not const here, and why its own payload has to be made after this call.
void AddCabins(LiftEntityData& lift, gfx::SubObjVBO const* mesh, EntityTree& tree) {
    if (lift.moving_cable.empty())
        return;
    for (float const distance : lift.cabin_distances) {
        LiftCabin cabin;
        cabin.subtype = lift.subtype;
        cabin.loop_distance = distance;
        // Sub-type and loop distance must be set beforehand: the placing function takes the cabin
        // as input and returns it with its position filled in.
        cabin = ns_liftutil::PlaceCabinOnCable(lift.moving_cable, cabin);
        auto payload = std::make_unique<ns_entitydata::LiftCabinData>();
        payload->cabin = cabin;
        math::BoundingBox box = PointBox(cabin.position);
        if (mesh != nullptr) {
            // The model is only moved to the cabin's position here, not turned, and the box is
            // then enlarged by a factor of 1.5 to leave room around it.
            math::BoundingBox const placed =
                TransformedModelBounds(*mesh, math::mat4_translation(cabin.position));
            box = math::scaled_box_bounds(placed, {1.5f, 1.5f}, 1.5f);
            // Outline and capsule are stored in the payload, so whoever moves the cabin later does
            // not need the renderer's meshes. A cabin without a mesh keeps their defaults.
            payload->outline = CabinOutline(*mesh);
            payload->capsule = mesh->capsule;
        }
        lift.cabin_entity_indices.push_back(AddLiftBody(tree, S::Lift_Proxy_Cabin, box, std::move(payload)));
    }
}

// Instance matrices of a model matrix (its normal matrix from the model's upper 3x3).
math::ModelMatrices Matrices(math::Mat4 const& model) {
    math::ModelMatrices block;
    math::make_model_matrices(block, model);
    return block;
}

}  // namespace

template class GameItemRenderer<LiftRenderData>;

// Keeps the entries sorted by sub-type, which the binary search in Find relies on. An existing
// sub-type is replaced in place before the capacity is looked at, so even a full table accepts a
// new mesh for a known key.
void lift_mesh_table_t::Insert(std::uint32_t subtype, gfx::SubObjVBO mesh) {
    auto const at = std::lower_bound(entries_.begin(), entries_.end(), subtype,
                                     [](auto const& entry, std::uint32_t s) { return entry.first < s; });
    if (at != entries_.end() && at->first == subtype) {
        at->second = std::move(mesh);
        return;
    }
    if (entries_.size() >= kCapacity)
        throw std::length_error("lift mesh table: more than 34 lift sub-types");
    entries_.insert(at, {subtype, std::move(mesh)});
}

// lower_bound yields the first entry not below the sub-type, which may be a different, larger one,
// so the key is compared again. Null means there is no such mesh, and callers treat that as
// nothing to draw or measure.
gfx::SubObjVBO const* lift_mesh_table_t::Find(std::uint32_t subtype) const {
    auto const at = std::lower_bound(entries_.begin(), entries_.end(), subtype,
                                     [](auto const& entry, std::uint32_t s) { return entry.first < s; });
    return at != entries_.end() && at->first == subtype ? &at->second : nullptr;
}

namespace {

// Copies the mesh, removes the parts the predicate rejects and recomputes the vertex range. If no
// part is left the range is empty, with first and count both 0.
gfx::SubObjVBO KeepParts(gfx::SubObjVBO const& mesh, std::function<bool(std::string const&)> const& keep) {
    gfx::SubObjVBO out = mesh;
    std::erase_if(out.parts, [&keep](gfx::ObjGroup const& part) { return !keep(part.name); });
    out.first_vertex = 0;
    out.vertex_count = 0;
    if (!out.parts.empty()) {
        // The range runs from the lowest start to the highest end of the kept parts. Parts at 0 to
        // 99 and 300 to 399 give first 0 and count 400, so vertices of a dropped part in between
        // lie inside it; the part list stays exact.
        std::uint32_t first = out.parts.front().first_vertex, end = first;
        for (gfx::ObjGroup const& part : out.parts) {
            first = std::min(first, part.first_vertex);
            end = std::max(end, part.first_vertex + part.vertex_count);
        }
        out.first_vertex = first;
        out.vertex_count = end - first;
    }
    return out;
}

}  // namespace

gfx::SubObjVBO KeepPartsNamed(gfx::SubObjVBO const& mesh, std::string_view word) {
    return KeepParts(mesh, [word](std::string const& name) { return util::icontains(name, word); });
}

// The mirror of KeepPartsNamed for several words: a part goes if its name contains one of them, in
// upper or lower case.
gfx::SubObjVBO DropPartsNamed(gfx::SubObjVBO const& mesh, std::initializer_list<std::string_view> words) {
    return KeepParts(mesh, [words](std::string const& name) {
        return std::none_of(words.begin(), words.end(),
                            [&name](std::string_view w) { return util::icontains(name, w); });
    });
}

// A model as the loader made it, before its buffers went to GL: the buffers' bytes and layouts, the
// parts and the corners.
gfx::ObjVBO CopyUnuploadedModel(gfx::ObjVBO const& model) {
    // Builds a fresh holder from the bytes and their description, so cache entries made from one
    // file do not share a buffer holder.
    auto const copy = [](gl::GLVBOHolder const& buffer) {
        return gl::GLVBOHolder(gl::vbo_contents_t{.raw_data = buffer.raw_data(),
                                                  .vertex_count = buffer.vertex_count(),
                                                  .stride = buffer.stride(),
                                                  .target = buffer.target(),
                                                  .usage = buffer.usage(),
                                                  .layout = buffer.layout()});
    };
    return gfx::ObjVBO{.vertex_buffer = copy(model.vertex_buffer),
                       .strip_buffer = copy(model.strip_buffer),
                       .parts = model.parts,
                       .corners = model.corners};
}

// Splits the cabins because their pieces are drawn differently: the hanger has a matrix of its own
// and the windows go into the glass group. Must run after the cabins table is filled.
void SplitCabinMeshes(lift_meshes_t& meshes) {
    for (auto const& [sub, mesh] : meshes.cabins.entries()) {
        meshes.cabin_bodies.Insert(sub, DropPartsNamed(mesh, {"line", "window"}));
        meshes.cabin_hangers.Insert(sub, KeepPartsNamed(mesh, "line"));
        gfx::SubObjVBO windows = KeepPartsNamed(mesh, "window");
        // Window entries are made only for cabins that have such parts. For the others Find
        // returns null and the glass instance is skipped.
        if (!windows.parts.empty())
            meshes.cabin_windows.Insert(sub, std::move(windows));
    }
}

// Works in three passes: first the lift records with the cable vertices appended to one buffer,
// then the bodies, then one record body per lift. Returns the cable vertices for the caller to put
// into a GL buffer.
std::vector<float> BuildLiftEntities(ns_scene::SceneInfo const& info, SceneProxy const& ground,
                                     lift_meshes_t const& meshes, EntityTree& tree) {
    ns_liftutil::cable_vertex_buffer_t cables;
    ns_liftutil::lift_ground_sampler_t const sampler = GroundSampler(ground);
    std::vector<LiftEntityData> lifts;
    lifts.reserve(info.lifts_.size() + info.powerlines_.size());
    for (std::size_t i = 0; i < info.lifts_.size(); ++i) {
        if (info.lifts_[i].linear_curve_.empty())
            continue;
        LiftEntityData lift = ns_liftutil::MakeLiftEntityData(info.lifts_[i], sampler, cables);
        // The index is the lift's place in the scene's list, not in the local vector, because
        // lifts without a curve are skipped. If lift 0 is empty, lift 1 is stored first and still
        // carries index 1, the number RunningLifts reports.
        lift.lift_index = i;
        for (LiftCablePart& part : lift.moving_cable)
            part.lift_index = i;
        lifts.push_back(std::move(lift));
    }
    // Power lines share the cable buffer but are given no lift index here.
    for (ns_sceneinfo_types::LiftInfo const& line : info.powerlines_)
        if (!line.linear_curve_.empty())
            lifts.push_back(ns_liftutil::MakeLiftEntityData(line, sampler, cables));

    for (LiftEntityData const& lift : lifts) {
        // Balloon lifts show neither poles, cables nor wheels; their cabins and lift record are
        // still made below.
        if (IsBalloon(lift.subtype))
            continue;
        auto const sub = static_cast<S>(lift.subtype);
        ns_liftutil::LiftTypeParams const type = ns_liftutil::GetLiftTypeParams(sub);
        AddPoles(lift, meshes.poles.Find(lift.subtype), tree);
        AddCableParts(lift.moving_cable, tree);
        AddCableParts(lift.fixed_cables, tree);
        if (!ns_liftutil::IsPowerLine(sub))
            AddWheels(lift, type, tree);
    }
    for (LiftEntityData& lift : lifts)
        AddCabins(lift, meshes.cabins.Find(lift.subtype), tree);
    // Runs last, since the payload is assigned from the lift record as it stands: made before the
    // cabin pass, it would lack the cabin ids.
    for (LiftEntityData const& lift : lifts) {
        std::uint32_t const id = tree.AddPointBody(S::Lift_Proxy_Lift);
        tree.entity(id).data_ = Payload(&ns_entitydata::LiftData::lift, lift);
    }
    return cables;
}

// The indices come out in ascending order, which the binary search in CreateRenderData depends on.
// Once the cap is reached, further lifts are left out and stand still.
std::vector<std::uint64_t> RunningLifts(ns_scene::SceneInfo const& info, std::int64_t caught) {
    std::vector<std::uint64_t> running;
    for (std::size_t i = 0; i < info.lifts_.size() && running.size() < kMaxRunningLifts; ++i) {
        // Lifts sharing a name follow the requirement of the first one. If two namesakes ask for 3
        // and 10 and 5 are caught, both run. The search cannot fail, as lift i matches its own
        // name, so the result needs no end check.
        auto const first = std::find_if(info.lifts_.begin(), info.lifts_.end(), [&info, i](auto const& l) {
            return l.name_ == info.lifts_[i].name_;
        });
        if (caught >= first->required_skipasses_)
            running.push_back(i);
    }
    return running;
}

namespace {

// A cache entry of the lifts and the file of its model.
struct lift_entry_t {
    std::string name;
    std::string file;
};

// Every cache entry of the lifts, in the order they enter the buffer: pole, end pole and cabin of
// each sub-type, then the two wheels.
std::vector<lift_entry_t> LiftEntries() {
    // With 21 poles, 21 end poles, 19 cabins and 2 wheels this makes 63 entries. doLoadGL consumes
    // them by position, so a change of order here needs the same change there.
    std::vector<lift_entry_t> entries;
    for (lift_model_files_t const& files : kLiftModelFiles) {
        std::string const& name = SubName(files.subtype);
        entries.push_back({"LiftPole_" + name, files.pole});
        entries.push_back({"LiftPoleStart_" + name, files.end_pole});
        if (files.cabin != nullptr)
            entries.push_back({ns_liftutil::GetLiftCabinMeshName(files.subtype), files.cabin});
    }
    entries.push_back({"lift_wheel", "lift_wheel0.obj"});
    entries.push_back({"lift_wheel_small", "lift_wheel_small0.obj"});
    return entries;
}

}  // namespace

std::vector<model_file_t> LiftRenderer::ModelFiles() {
    // Each file once, in the order the load parses them (by name).
    std::set<std::string> files;
    // The set drops repeats and sorts: the 63 entries name 40 different files.
    for (lift_entry_t& e : LiftEntries())
        files.insert(std::move(e.file));
    std::vector<model_file_t> list;
    for (std::string const& file : files)
        list.push_back({.file = file});
    return list;
}

// Parses the missing files first, possibly side by side, then creates the cache entries one after
// another in a fixed order. That keeps the parallel part away from the shared cache and the buffer
// layout independent of which file finishes first.
void LiftRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    gfx::MultiObjVBO& vnf = params.mesh_caches.GetOrInsert("vnf");
    using entry_t = lift_entry_t;
    std::vector<entry_t> const entries = LiftEntries();

    // Sub-types share models (seven entries are one cable-car pole), and parsing a model is most of
    // this load: each file the cache still lacks is parsed once (ahead, or here side by side on
    // loading threads), and each entry gets its own copy, entering the buffer in the order above.
    std::map<std::string, std::optional<gfx::ObjVBO>> parsed;
    // Entries already in the cache need no file. If that holds for all entries, the map stays
    // empty and nothing is parsed.
    for (entry_t const& e : entries)
        if (vnf.Find(e.name) == nullptr)
            parsed.try_emplace(e.file);
    // Pointers to map nodes stay valid while the map is left alone, and each job writes just its
    // own node's model, so the jobs need no lock.
    std::vector<std::pair<std::string const, std::optional<gfx::ObjVBO>>*> work;
    for (auto& file_and_model : parsed)
        work.push_back(&file_and_model);
    std::optional<util::par_inline_scope> serial;  // models parsed ahead are only waited for
    if (params.models_ahead != nullptr)
        serial.emplace();
    util::par_foreach(work.begin(), work.end(), [ahead = params.models_ahead](auto* file_and_model) {
        file_and_model->second = ReadModelFile(ahead, {.file = file_and_model->first});
    });

    // The creator runs only for a name the cache lacks, and those are the entries whose file was
    // parsed above, so the lookup with at() finds a model.
    auto const load = [&vnf, &parsed](entry_t const& e) -> gfx::SubObjVBO const& {
        return vnf.GetOrCreate(e.name, [&] { return CopyUnuploadedModel(*parsed.at(e.file)); });
    };
    // A single counter steps through the entries in step with the table. It advances for a cabin
    // only when the row has one, exactly as LiftEntries added them, and the wheels take the last
    // two.
    std::size_t next = 0;
    for (lift_model_files_t const& files : kLiftModelFiles) {
        std::uint32_t const sub = Sub(files.subtype);
        meshes_.poles.Insert(sub, load(entries[next++]));
        meshes_.end_poles.Insert(sub, load(entries[next++]));
        if (files.cabin != nullptr)
            meshes_.cabins.Insert(sub, load(entries[next++]));
    }
    SplitCabinMeshes(meshes_);
    meshes_.bull_wheel = load(entries[next++]);
    meshes_.small_wheel = load(entries[next++]);
}

// Needs the meshes from doLoadGL, as the pole and cabin bounds are measured from them. Without
// scene info no lift entities are made.
void LiftRenderer::doEdited(GameItemRendererParams_Edited& params) {
    if (params.sceneinfo == nullptr)
        return;
    std::vector<float> const cables =
        BuildLiftEntities(*params.sceneinfo, params.height_query, meshes_, params.entity_tree);
    // The entities exist by now; without scene data there is just no place for the buffer, and
    // without cable vertices no need for one.
    if (params.scenedata == nullptr || cables.empty())
        return;
    // Three floats make a vertex, 12 bytes apart, so 3000 floats become 1000 vertices. The bytes
    // wait here until doFlushGL uploads them.
    gl::GLVBOHolder buffer(gl::VertexData{.vertex_count = static_cast<std::uint32_t>(cables.size() / 3),
                                          .streams = {{cables.data(), 12, 3, GL_FLOAT, 4}}});
    SceneData::AddSharedObject(*params.scenedata, kLiftCableBufferName, buffer);
}

void LiftRenderer::doFlushGL(GameItemRendererParams_FlushGL& params) {
    std::shared_ptr<gl::GLVBOHolder> const mesh =
        SceneData::FindSharedObject(params.scenedata, kLiftCableBufferName);
    // The flush also follows items-changed passes, where the lifts keep their entities and buffer,
    // so one that is already uploaded is left alone. An empty buffer is not uploaded either.
    if (mesh && !mesh->flushed() && mesh->vertex_count() > 0)
        mesh->flush_raw_dataGL_();
}

// Resets the record, works out which lifts run, then sends each visible lift body to the batches
// that fit its kind. Cable parts take another path than the meshes: they add vertex ranges instead
// of instances.
void LiftRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, LiftRenderData& data) {
    SessionInfo const& info = params.sessioninfo;
    immortal_data_t const& immortal = info.context_.immortal_.Data();
    data.cable_buffer = immortal.scene_data_
                            ? SceneData::FindSharedObject(*immortal.scene_data_, kLiftCableBufferName)
                            : std::shared_ptr<gl::GLVBOHolder>{};
    // The record is reused from frame to frame, so ranges left from the last one would otherwise
    // be drawn again.
    for (auto& list : data.view_ranges)
        list.clear();
    for (auto& list : data.pass_ranges)
        list.clear();

    std::int64_t const caught =
        static_cast<std::int64_t>(info.CurrentSceneAchievementsEntry().stars_catched_.size());
    // Without scene info no lift counts as running and the wheels stand still.
    std::vector<std::uint64_t> const running =
        info.scene_info_ != nullptr ? RunningLifts(*info.scene_info_, caught) : std::vector<std::uint64_t>{};
    auto const turning = [&running](std::uint64_t lift) {
        return std::binary_search(running.begin(), running.end(), lift);
    };
    float const now = info.time_;
    EnvMaterial const material = immortal.season_env_.MaterialOrBase("LiftMaterial");

    auto const add = [&](std::uint32_t id, gfx::SubObjVBO const* mesh, math::ModelMatrices const& block,
                         bool occluder, bool glass) {
        if (mesh == nullptr)
            return;
        // The occluder instance is added before the check below, so a body seen just by the
        // occlusion camera still occludes but gets no material instance. Hangers and windows pass
        // false and do not occlude.
        if (occluder)
            AddOcclusionInstance(params.occlusion_batches, params.occlusion_camera, mesh, block.model, 1.0f);
        if (ContainsSortedIndex(params.occlusion_only, id))
            return;
        // Glass goes to group 0 and is marked not opaque; everything else uses 1 for both fields.
        std::uint8_t const group = glass ? 0 : 1;
        AddMaterialInstance(params.material_batches,
                            MaterialBatchKey{.first_group = group,
                                             .opaque = group,
                                             .mesh = mesh,
                                             .state_a = 0,
                                             .state_b = 0,
                                             .fixed_param = 1,
                                             .material = material,
                                             .part_colours = 1},
                            block);
    };

    for (std::uint32_t const id : params.visible) {
        if (id >= params.entities.size())
            continue;
        Entity const& e = params.entities[id];
        // The payload is read in the cases below, so bodies without one are passed over; the casts
        // there also reject a payload of another type.
        if (e.data_ == nullptr)
            continue;
        switch (e.subtype_) {
            case S::Lift_Proxy_Cabin: {
                auto const* body = dynamic_cast<ns_entitydata::LiftCabinData const*>(e.data_.get());
                if (body == nullptr)
                    break;
                LiftCabin const* cabin = &body->cabin;
                // Body and windows share this matrix so that the glass stays in its frames, while
                // the hanger is placed by a matrix of its own.
                math::ModelMatrices const placed = Matrices(cabin->body_model);
                add(id, meshes_.cabin_bodies.Find(cabin->subtype), placed, true, false);
                add(id, meshes_.cabin_hangers.Find(cabin->subtype), Matrices(cabin->hanger_model), false,
                    false);
                add(id, meshes_.cabin_windows.Find(cabin->subtype), placed, false, true);
                break;
            }
            case S::Lift_Proxy_CablePart: {
                auto const* body = dynamic_cast<ns_entitydata::LiftCablePartData const*>(e.data_.get());
                // The lift index selects the range list below, so a part whose index lies outside
                // the arrays is skipped.
                if (body == nullptr || body->part.lift_index >= ns_framedata::kMaxSceneLifts)
                    break;
                LiftCablePart const* part = &body->part;
                ns_framedata::lift_cable_range_t const range{part->first_vertex, part->vertex_count};
                // A part in the view volume goes into both lists; one that just the occlusion
                // camera sees goes into the pass list alone. A part seen by neither is left out.
                if (info.view_volume_.test_polyline(part->points)) {
                    data.view_ranges[part->lift_index].push_back(range);
                    data.pass_ranges[part->lift_index].push_back(range);
                } else if (params.occlusion_camera.frustum.test_polyline(part->points)) {
                    data.pass_ranges[part->lift_index].push_back(range);
                }
                break;
            }
            case S::Lift_Proxy_Pole: {
                auto const* body = dynamic_cast<ns_entitydata::LiftPoleData const*>(e.data_.get());
                if (body == nullptr)
                    break;
                LiftPole const* pole = &body->pole;
                // The first and last pole of a line use the end pole model, even though their
                // boxes were measured elsewhere.
                lift_mesh_table_t const& table =
                    pole->is_first || pole->is_last ? meshes_.end_poles : meshes_.poles;
                math::ModelMatrices block = Matrices(pole->model);
                // The stored normal matrix replaces the one derived from the model matrix.
                block.normal = pole->normal;
                add(id, table.Find(pole->subtype), block, true, false);
                break;
            }
            case S::Lift_Proxy_Wheel: {
                auto const* body = dynamic_cast<ns_entitydata::LiftWheelData const*>(e.data_.get());
                if (body == nullptr || !meshes_.bull_wheel)
                    break;
                LiftWheel const* wheel = &body->wheel;
                // The angle is minus the session time in radians, so a running wheel makes a full
                // turn in about 6.28 units of time, and a stopped one rests at 0.
                float const angle = turning(wheel->lift_index) ? -now : 0.0f;
                add(id, &*meshes_.bull_wheel,
                    Matrices(math::mat4_mul(wheel->model, math::mat4_rotation_z(angle))), true, false);
                break;
            }
            case S::Lift_Proxy_WheelSmall: {
                auto const* body = dynamic_cast<ns_entitydata::LiftWheelData const*>(e.data_.get());
                if (body == nullptr || !meshes_.small_wheel)
                    break;
                LiftWheel const* wheel = &body->wheel;
                // The centre's hash gives a fixed offset of 0 to 4 radians, so neighbouring wheels
                // do not turn in lockstep. It depends on position alone and is the same in each
                // frame.
                float const phase = static_cast<float>(std::hash<V3>{}(wheel->centre) % 5u);
                // Small wheels spin five times as fast as the large ones. When the lift stops the
                // phase remains, so they rest at different angles.
                float const angle = 5.0f * (turning(wheel->lift_index) ? -now : 0.0f) + phase;
                add(id, &*meshes_.small_wheel,
                    Matrices(math::mat4_mul(wheel->model, math::mat4_rotation_x(angle))), true, false);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace game
