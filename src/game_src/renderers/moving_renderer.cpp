/*
 * Loads the models of loose objects and birds, creates their entities when the scene is edited,
 * and fills the frame's draw lists from the visible ones. Placed items become tree bodies at once,
 * while ambient birds are only queued as pending entities. Loading has to come before editing,
 * because loose items are matched against the meshes it stored. Random choices are table reads at
 * fixed offsets from a seed, mostly a hash of a position, so changing a hash or an offset moves or
 * restyles what is already placed. Drawing only reads the entities and appends to lists it has
 * cleared first.
 */
#include "game_src/renderers/moving_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/renderers/moving_loose_objects.h"
#include "game_src/renderers/side_by_side_models.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_vbo.h"
#include "kestel_src/assets.h"
#include "math_src/angle.h"
#include "math_src/bounds.h"
#include "util_src/log.h"
#include "util_src/object_id.h"
#include "util_src/string_util.h"

// Compiles the base template's members for this data type here, where the header with their
// definitions is included.
template class game::GameItemRenderer<game::ns_framedata::MovingRenderData>;

namespace game {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;
using S = EGameItemSub;
using ns_entitydata::BirdFollowingPlayer;
using ns_entitydata::BirdGround;
using ns_entitydata::BirdSwarm;

using math::kHundredTurns;
using math::kPi;
using math::kTwoPi;
constexpr float kDegenerateSq = 4.7683716e-7f;  // 2^-21
constexpr std::uint64_t kGolden = 0x9E3779B9u;
constexpr std::int32_t kCableSearchCells = 7;
// Cube takes half an edge, so a bird's box is 4 across and a swarm's 40.
constexpr float kBirdBox = 2.0f;
constexpr float kSwarmBox = 20.0f;
constexpr char const* kBirdMeshName = "moving_bird";
constexpr char const* kBirdMeshFile = "moving_bird.obj";

float R(std::uint64_t index) {
    return RandomFloatAt(index % kRandomTableSize);
}

float TerrainHeight(SceneProxy const& terrain, float x, float y) {
    if (terrain.editor_scene_ == nullptr || terrain.material_grid_ == nullptr)
        return 0.0f;
    return terrain.GetGroundPoint({x, y}).z;
}

V3 HorizontalFromAngle(float angle) {
    return {std::cos(angle), std::sin(angle), 0.0f};
}

// The angle about z of a direction: asin of its y over its length, mirrored for negative x.
float HeadingOf(V3 v) {
    // The z part counts in the length, so the result differs from atan2 for a climbing vector: (0,
    // 0.6, 0.8) gives asin(0.6), about 0.64, not pi/2. The mirroring covers the left half: (-1, 0,
    // 0) gives a = 0 and so pi.
    float const length = math::length(v);
    // Written as a negation so that a NaN length also takes this exit; a zero vector counts as
    // pointing along +y.
    if (!(length > 0.0f))
        return kPi / 2.0f;
    // The clamp keeps a rounding error just past 1 from making asin return NaN.
    float const a = std::asin(std::clamp(v.y / length, -1.0f, 1.0f));
    return v.x < 0.0f ? kPi - a : a;
}

float MeanScale(GameItem const& item) {
    return (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f;
}

math::BoundingBox Cube(V3 centre, float half) {
    return math::box_from_min_max(centre - V3{half, half, half}, centre + V3{half, half, half});
}

std::int32_t CableCell(float v, std::int32_t cell) {
    // The division truncates towards zero, so cell 0 is wider than the rest: with a cell size of
    // 10, rounded values from -9 to 9 all give 0, 15 gives 1 and -15 gives -1. A cell size of 0
    // would divide by zero and gives cell 0 instead.
    auto const rounded = static_cast<std::int32_t>(std::lround(v));  // halves away from zero
    return cell == 0 ? 0 : rounded / cell;
}

using polyline_t = std::vector<V3>;

// The cable polylines registered in the cells around q; polylines of fewer than two points have no
// segment to sit on and are left out.
std::vector<polyline_t const*> CablesNear(ns_scene::SceneInfo const& info, V2 q) {
    // Holds pointers into the grid of `info`, so they last only while that grid is unchanged. A
    // line stored in several of the searched cells is listed once per cell, which makes it
    // likelier to be picked.
    std::vector<polyline_t const*> found;
    if (info.cable_grid_.empty())
        return found;
    std::int32_t const cx = CableCell(q.x, info.cable_grid_cell_);
    std::int32_t const cy = CableCell(q.y, info.cable_grid_cell_);
    // Seven cells to either side make 15 by 15, or 225 lookups per call. The fixed order of the
    // loops matters, because the caller picks a cable by its index in the result.
    for (std::int32_t dx = -kCableSearchCells; dx <= kCableSearchCells; ++dx) {
        for (std::int32_t dy = -kCableSearchCells; dy <= kCableSearchCells; ++dy) {
            auto const it = info.cable_grid_.find(ns_sceneinfo_types::cable_cell_t{cx + dx, cy + dy});
            if (it == info.cable_grid_.end())
                continue;
            for (polyline_t const& line : it->second)
                if (line.size() >= 2)
                    found.push_back(&line);
        }
    }
    return found;
}

V3 PointOnSegment(polyline_t const& line, std::uint64_t segment, float t) {
    // `segment` must be below line.size() - 1, since the next point is read too; callers take it
    // modulo that number. t = 0 gives the first point and t = 1 the second.
    V3 const a = line[segment];
    V3 const b = line[segment + 1];
    return a + (b - a) * t;
}

math::Mat4 Translation(V3 p) {
    // The offsets sit in the last column (3, 7, 11), so in a product the matrix on the right acts
    // first: Translation times RotationZ turns the bird about its own origin and then moves it.
    math::Mat4 m = math::mat4_identity();
    m.m[3] = p.x;
    m.m[7] = p.y;
    m.m[11] = p.z;
    return m;
}

math::Mat4 RotationZ(float a) {
    math::Mat4 m = math::mat4_identity();
    float const c = std::cos(a), s = std::sin(a);
    m.m[0] = c;
    m.m[1] = -s;
    m.m[4] = s;
    m.m[5] = c;
    return m;
}

math::Mat4 UniformScale(float s) {
    math::Mat4 m = math::mat4_identity();
    m.m[0] = m.m[5] = m.m[10] = s;
    return m;
}

// The bird mesh looks along -y: the yaw that turns it to face the horizontal part of `v`.
float FacingYaw(V3 v) {
    // A direction with almost no horizontal part, such as straight up, has no usable angle and
    // counts as +y. For (1, 0) the yaw is 0 + pi/2, which turns the mesh's -y onto +x.
    if (v.x * v.x + v.y * v.y <= kDegenerateSq)
        v = {0.0f, 1.0f, 0.0f};
    return std::atan2(v.y, v.x) + kPi / 2.0f;
}

float FlapSpeed(std::uint64_t seed) {
    return 10.8f + 0.39999962f * R(seed + 5);
}

// Absolute values of a unit vector times 0.01 keep each channel between 0 and 0.01.
V3 Tint(std::uint32_t index) {
    V3 const v = RandomUnitVectorFromTable(index);
    return {std::abs(v.x) * 0.01f, std::abs(v.y) * 0.01f, std::abs(v.z) * 0.01f};
}

// Adds one entry to each of three parallel lists. The same index must mean the same bird in all of
// them, so nothing else should push to just one.
void AppendBird(ns_framedata::MovingRenderData& data, math::Mat4 const& transform, float phase, V3 tint) {
    math::ModelMatrices m{};
    math::make_model_matrices(m, transform);
    data.birds.push_back(m);
    data.wing_phase.push_back(phase);
    data.tints.push_back(tint);
}

}  // namespace

std::uint64_t ItemPositionHash(float x, float y) {
    // Comparing with 0 catches -0.0 as well, whose bits differ from those of 0.0, so both hash
    // alike. Otherwise the exact bits count: items at the same x and y get the same hash and with
    // it the same random choices.
    std::uint64_t a = x == 0.0f ? kGolden : std::bit_cast<std::uint32_t>(x) + kGolden;
    std::uint64_t const b = y == 0.0f ? kGolden : std::bit_cast<std::uint32_t>(y) + kGolden;
    a ^= b + 64 * a + a / 4;
    return a;
}

std::uint64_t ScrambleSeed(std::uint64_t x) {
    // Spreads neighbouring seeds apart before they are reduced modulo a small count: 1 becomes
    // 0x3FFE7FFD. Zero stays zero.
    return x ^ (x * 0x7FFFu) ^ (x * 0x3FFE0003u);
}

// With cables near q the bird sits somewhere on one of them, not at q itself; with none, or with a
// null `info`, it stands on the terrain at q. Callers tell the two apart by on_ground_.
BirdGround PlaceGroundBird(std::uint64_t seed, V2 q, ns_scene::SceneInfo const* info, SceneProxy const& terrain) {
    BirdGround bird;
    std::vector<polyline_t const*> const cables = info != nullptr ? CablesNear(*info, q) : std::vector<polyline_t const*>{};
    if (cables.empty()) {
        bird.position_ = {q.x, q.y, TerrainHeight(terrain, q.x, q.y)};
        bird.on_ground_ = 1;
        bird.direction_ = HorizontalFromAngle(R(seed + 1) * kHundredTurns);
        return bird;
    }
    polyline_t const& line = *cables[ScrambleSeed(seed + 1) % cables.size()];
    // CablesNear returns only lines of two or more points, so this never divides by zero. A line
    // of 5 points has 4 segments and gives an index from 0 to 3.
    std::uint64_t const segment = ScrambleSeed(seed + 2) % (line.size() - 1);
    bird.position_ = PointOnSegment(line, segment, R(seed + 3));
    bird.direction_ = HorizontalFromAngle(R(seed + 4) * kHundredTurns);
    bird.on_ground_ = 0;
    return bird;
}

BirdSwarm MakeBirdSwarm(GameItem const& item, SceneProxy const& terrain) {
    V3 const p = item.placed();
    std::uint64_t const a = ItemPositionHash(item.pos_.x, item.pos_.y);
    BirdSwarm swarm;
    swarm.height_above_ground_ = 20.0f + 10.0f * R(a + 31162);
    // The height counts from the terrain, not from the item's own z, and comes to 20 to 30 above
    // it.
    swarm.position_ = {p.x, p.y, TerrainHeight(terrain, p.x, p.y) + swarm.height_above_ground_};
    V2 heading{std::cos(R(a + 31163) * kHundredTurns), std::sin(R(a + 31163) * kHundredTurns)};
    float const length = math::length(heading);
    swarm.heading_ = length * length > kDegenerateSq ? heading / length : V2{0.0f, 1.0f};
    swarm.look_ahead_ = length * length > kDegenerateSq ? length : 1.0f;
    // Ten birds at scale 1 or below, then in proportion: a mean scale of 0.5 still gives 10, and
    // 2.5 gives 25.
    swarm.bird_count_ = static_cast<std::uint32_t>(std::lround(10.0f * std::max(1.0f, MeanScale(item))));
    return swarm;
}

BirdFollowingPlayer MakeFollowingBird(V3 position, std::uint64_t direction_index, std::uint64_t climb_index) {
    BirdFollowingPlayer bird;
    bird.position_ = position;
    bird.heading_ = HeadingOf(RandomUnitVectorFromTable(static_cast<std::uint32_t>(direction_index)));
    // The pitch is measured from straight up, as its cosine is the z part in AppendBirdInstances.
    // A range of 60 to 120 degrees therefore starts the bird between 30 degrees up and 30 degrees
    // down.
    bird.pitch_ = kPi / 3.0f + R(climb_index) * kPi / 3.0f;
    // Wanted and current angles start equal, so a new bird has no turn to make yet.
    bird.wanted_heading_ = bird.heading_;
    bird.wanted_pitch_ = bird.pitch_;
    return bird;
}

std::vector<std::uint32_t> AddBirdItemBodies(std::span<GameItem const> items, ns_scene::SceneInfo const* info,
                                             SceneProxy const& terrain, EntityTree& tree) {
    std::vector<std::uint32_t> ids;
    for (GameItem const& item : items) {
        V3 const p = item.placed();
        std::uint64_t const a = ItemPositionHash(item.pos_.x, item.pos_.y);
        std::unique_ptr<entity_data_base_t> data;
        math::BoundingBox box;
        switch (item.subtype_) {
        case S::Moving_BirdGround: {
            auto bird = std::make_unique<BirdGround>(PlaceGroundBird(a + 0x9E3779BAu, {p.x, p.y}, info, terrain));
            // The box has to be taken before the move below, which leaves `bird` null.
            box = Cube(bird->position_, kBirdBox);
            data = std::move(bird);
            break;
        }
        case S::Moving_BirdFollowingPlayer: {
            V3 const at{p.x, p.y, p.z + 10.0f + 20.0f * R(a + 31163)};
            auto bird = std::make_unique<BirdFollowingPlayer>(MakeFollowingBird(at, a + 31165, a + 31164));
            box = Cube(at, kBirdBox);
            data = std::move(bird);
            break;
        }
        case S::Moving_BirdSwarm: {
            auto swarm = std::make_unique<BirdSwarm>(MakeBirdSwarm(item, terrain));
            box = Cube(swarm->position_, kSwarmBox);
            data = std::move(swarm);
            break;
        }
        default:
            // Inside the switch this goes on with the next item, so sub-types other than the three
            // birds get no body here.
            continue;
        }
        std::uint32_t const id = tree.AddBody(item.subtype_, box);
        tree.entity(id).data_ = std::move(data);
        ids.push_back(id);
    }
    return ids;
}

std::vector<pending_entity_t> MakeAmbientBirds(ns_scene::SceneInfo const* info, SceneProxy const& terrain) {
    std::vector<pending_entity_t> out;
    if (info != nullptr) {
        for (auto const* lines : {&info->lifts_, &info->powerlines_}) {
            for (ns_sceneinfo_types::LiftInfo const& lift : *lines) {
                // The smooth curve is preferred, with the linear one as fallback when the smooth
                // one has fewer than two points; a line with neither is skipped.
                polyline_t const& line = lift.smooth_curve_.size() >= 2 ? lift.smooth_curve_ : lift.linear_curve_;
                if (line.size() < 2)
                    continue;
                float length = 0.0f;
                for (std::size_t k = 1; k < line.size(); ++k)
                    length += math::length(line[k] - line[k - 1]);
                // One try per 12 units of cable: a length of 100 gives 8, and anything shorter
                // than 6 gives none.
                long const count = std::lround(length / 12.0f);
                std::uint64_t const first = ItemPositionHash(line.front().x, line.front().y) + kGolden;
                for (long j = 0; j < count; ++j) {
                    // Each try uses two table positions, i and i + 1, so stepping by 2 keeps the
                    // tries from sharing them.
                    std::uint64_t const i = first + 2 * static_cast<std::uint64_t>(j);
                    V3 const q = PointOnSegment(line, ScrambleSeed(i) % (line.size() - 1), R(i + 1));
                    auto const seed = static_cast<std::uint32_t>(util::next_object_id());
                    // q only says where to search: the bird may land on another cable nearby. When
                    // no cable is registered around q it comes back standing on the ground and is
                    // dropped, so fewer birds than `count` may appear.
                    BirdGround bird = PlaceGroundBird(seed, {q.x, q.y}, info, terrain);
                    if (bird.on_ground_ != 0)
                        continue;
                    out.push_back({.subtype_ = S::Moving_BirdGround,
                                   .box_ = Cube(bird.position_, kBirdBox),
                                   .data_ = std::make_unique<BirdGround>(bird)});
                }
            }
        }
    }
    V2 const min = terrain.world_min_;
    V2 const size = terrain.world_max_ - terrain.world_min_;
    // One bird per 20000 square units: a world of 1000 by 1000 gets 50.
    long const following = std::lround(size.x * size.y / 20000.0f);
    for (long n = 0; n < following; ++n) {
        auto const i = static_cast<std::uint64_t>(n);
        // Squaring spreads the table reads: birds 0, 1, 2 and 3 start at 1000, 1001, 1004 and
        // 1009. The indices depend on n alone, so the same world bounds give the same x and y.
        std::uint64_t const k = i * i;
        // Leaves a margin of 2.5 percent on either side: a world from 0 to 1000 gets x from 25 to
        // 975.
        float const x = min.x + size.x * 0.025f + size.x * 0.95f * R(k + 1000);
        float const y = min.y + size.y * 0.025f + size.y * 0.95f * R(k + 1001);
        V3 const at{x, y, TerrainHeight(terrain, x, y) + 10.0f + 20.0f * R(k + 1003)};
        out.push_back({.subtype_ = S::Moving_BirdFollowingPlayer,
                       .box_ = Cube(at, kBirdBox),
                       .data_ = std::make_unique<BirdFollowingPlayer>(MakeFollowingBird(at, k + 1005, k + 1004))});
    }
    return out;
}

void AppendBirdInstances(Entity const& entity, float time, ns_framedata::MovingRenderData& data) {
    std::uint32_t const w = entity.id_;
    if (auto const* bird = dynamic_cast<BirdGround const*>(entity.data_.get())) {
        // The entity id seeds the flap speed and the tint, so a bird keeps both from frame to
        // frame. One that is not flying barely moves its wings, at 0.05 against 10.8 or more.
        float const speed = bird->flying_ == 1 ? FlapSpeed(w) : 0.05f;
        math::Mat4 const m = math::mat4_mul(Translation(bird->position_), RotationZ(FacingYaw(bird->direction_)));
        AppendBird(data, m, std::sin(time * speed) + 1.0f, Tint(w));
    } else if (auto const* follower = dynamic_cast<BirdFollowingPlayer const*>(entity.data_.get())) {
        float const f = follower->reach_factor_, b = follower->pitch_, h = follower->heading_;
        V3 const direction{f * std::sin(b) * std::cos(h), f * std::sin(b) * std::sin(h), f * std::cos(b)};
        // Being scared wins over landing when both are set, giving a tenth of the normal flap rate
        // rather than twice it.
        float const m = follower->scared_ != 0 ? 0.1f : follower->landing_ != 0 ? 2.0f : 1.0f;
        math::Mat4 const t = math::mat4_mul(Translation(follower->position_), RotationZ(FacingYaw(direction)));
        AppendBird(data, t, std::sin(time * FlapSpeed(w) * m) + 1.0f, Tint(w));
    } else if (auto const* swarm = dynamic_cast<BirdSwarm const*>(entity.data_.get())) {
        math::Mat4 const rotation = RotationZ(FacingYaw(swarm->direction_));
        for (std::uint32_t j = 0; j < swarm->bird_count_; ++j) {
            // The birds of a swarm are not stored anywhere: their places are worked out again each
            // frame from the swarm's id plus j, so they keep their formation while the swarm
            // moves.
            std::uint64_t const i = std::uint64_t{w} + j;
            float const angle = R(i + 6385) * kHundredTurns;
            float const radius = 2.0f + 8.0f * R(i + 64926);
            // Offsets reach 10 sideways and 2 up or down, so the birds' centres stay well inside
            // the box made with kSwarmBox.
            V3 const at = swarm->position_ +
                          V3{radius * std::cos(angle), radius * std::sin(angle), -2.0f + 4.0f * R(i + 27340)};
            float const scale = 0.95f + 0.099999964f * R(i + 3);
            math::Mat4 const t = math::mat4_mul(math::mat4_mul(Translation(at), rotation), UniformScale(scale));
            float const phase = 1.0f - std::cos(std::fmod(time * (11.8f + 0.39999962f * R(i + 570)), kTwoPi));
            AppendBird(data, t, phase, Tint(static_cast<std::uint32_t>(i + 3)));
        }
    }
}

namespace {

// Both ModelFiles and doLoadGL start from this list, which keeps the files parsed ahead the same
// as those read at load.
std::vector<S> LooseObjectSubs() {
    std::vector<S> subs;
    for (S const sub : GetEntityTypesOfBaseType(EGameItemBaseType::Moving))
        if (IsSliderSubType(sub) || IsRollerSubType(sub))
            subs.push_back(sub);
    return subs;
}

// The names come out in the order of `subs`, and doLoadGL relies on that to match a mesh to its
// sub-type by index. They point into the type name table and are not copies.
std::vector<std::string const*> LooseObjectNames(std::span<S const> subs) {
    std::vector<std::string const*> names;
    for (S const sub : subs)
        names.push_back(&GetEntityTypeNames()[to_index(sub)]);
    return names;
}

// Loose objects take planar texture coordinates; balls, for their normal texture, a smoother shading.
model_reading_t LooseObjectReading(std::string const& name) {
    bool const ball = util::icontains(name, "snowball") || util::icontains(name, "iceball");
    return model_reading_t{.mode = 1, .flatness = ball ? 0.25f : 0.95f};
}

}  // namespace

// Must list what doLoadGL reads, with the same file and format, since a parsed model is handed out
// only for an equal entry. A read that is not listed is parsed on the loading thread instead.
std::vector<model_file_t> MovingRenderer::ModelFiles() {
    std::vector<model_file_t> files =
        SideBySideModelFiles(LooseObjectNames(LooseObjectSubs()), LooseObjectReading);
    if (kestel::assets::can_find_vpath(kBirdMeshFile))
        files.push_back({.file = kBirdMeshFile, .format = EModelFormat::ThreeFrames});
    return files;
}

void MovingRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    std::vector<S> const subs = LooseObjectSubs();
    std::vector<std::string const*> const names = LooseObjectNames(subs);
    std::vector<gfx::SubObjVBO const*> const meshes = LoadModelsSideBySide(
        params.mesh_caches.GetOrInsert("vnf"), names, LooseObjectReading, params.models_ahead);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        // A sub-type without a model gets no entry, and AddLooseItemBodies then leaves its items
        // out.
        if (meshes[i] != nullptr)
            loose_meshes_[subs[i]] = meshes[i];
        else
            LOG_W << "No model" << *names[i] + ".obj" << ": that loose object is left out";
    }
    gfx::MultiObjVBO& animated = params.mesh_caches.GetOrInsert("3f");
    // When the shared cache already holds the bird, its mesh is reused and the file is not read.
    if (gfx::SubObjVBO const* stored = animated.Find(kBirdMeshName)) {
        bird_mesh_ = stored;
        return;
    }
    if (!kestel::assets::can_find_vpath(kBirdMeshFile)) {
        LOG_W << "No bird model" << kBirdMeshFile << ": the birds fly unseen";
        return;
    }
    bird_mesh_ = &animated.GetOrCreate(kBirdMeshName, [&params] {
        return ReadModelFile(params.models_ahead,
                             {.file = kBirdMeshFile, .format = EModelFormat::ThreeFrames});
    });
}

void MovingRenderer::doEdited(GameItemRendererParams_Edited& params) {
    std::vector<std::uint32_t> const loose =
        AddLooseItemBodies(params.gameitems, params.sceneinfo, params.height_query, loose_meshes_, params.entity_tree);
    if (!loose.empty())
        LOG_I << "Loose objects:" << loose.size() << "sliders and rollers";
    // These bodies are in the tree once the call returns; the ids are needed only for the log
    // line.
    std::vector<std::uint32_t> const placed =
        AddBirdItemBodies(params.gameitems, params.sceneinfo, params.height_query, params.entity_tree);
    std::vector<pending_entity_t> ambient = MakeAmbientBirds(params.sceneinfo, params.height_query);
    // MakeAmbientBirds drops birds that end up on the ground, so each BirdGround here sits on a
    // cable. The count has to come before the loop below moves the entities away.
    auto const on_cables = std::count_if(ambient.begin(), ambient.end(), [](pending_entity_t const& e) {
        return e.subtype_ == S::Moving_BirdGround;
    });
    std::size_t const cable_cells = params.sceneinfo != nullptr ? params.sceneinfo->cable_grid_.size() : 0;
    LOG_I << "Birds:" << placed.size() << "placed," << on_cables << "on cables (" << cable_cells << "cable cells),"
          << ambient.size() - static_cast<std::size_t>(on_cables) << "following";
    for (pending_entity_t& bird : ambient)
        params.new_entities.push_back(std::move(bird));
}

void MovingRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                                      ns_framedata::MovingRenderData& data) {
    // The helpers only append, so entries left from an earlier frame would be drawn again without
    // these calls.
    data.other_balls.clear();
    data.ice_balls.clear();
    data.snow_balls.clear();
    data.birds.clear();
    data.wing_phase.clear();
    data.tints.clear();
    data.bird_mesh = bird_mesh_;
    SessionInfo const& info = params.sessioninfo;
    float const time = info.time_;
    // Built once per frame and kept for the whole loop, because LooseMaterialOf hands out
    // references into it.
    loose_materials_t const materials = MakeLooseMaterials(info.context_.immortal_.Data().season_env_);
    float const colour_scale = info.session_state_.light_.material_color_scale_;
    loose_draw_targets_t const targets{.occlusion_camera = params.occlusion_camera,
                                       .material_batches = params.material_batches,
                                       .coloured_batches = params.coloured_batches,
                                       .occlusion_batches = params.occlusion_batches};
    for (std::uint32_t const index : params.visible) {
        Entity const& entity = params.entities[index];
        // The binary search needs occlusion_only sorted in ascending order; otherwise a hidden
        // object could pass as visible.
        bool const hidden = std::binary_search(params.occlusion_only.begin(), params.occlusion_only.end(), index);
        if (IsSliderSubType(entity.subtype_) || IsRollerSubType(entity.subtype_)) {
            AppendLooseObjectDraws(entity, hidden, loose_meshes_, materials, colour_scale, targets, data);
            continue;
        }
        // Only swarms are dropped when hidden; single birds are still appended.
        if (hidden && entity.subtype_ == S::Moving_BirdSwarm)
            continue;
        AppendBirdInstances(entity, time, data);
    }
}

}  // namespace game
