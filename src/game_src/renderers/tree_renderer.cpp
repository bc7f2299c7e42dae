/*
 * Turns a scene's tree placements into entities and, each frame, into instance lists for crowns,
 * trunks, shadows and light beams. The model files are loaded first into sorted tables of whole,
 * trunk and leaf meshes, because placements without a mesh are dropped when the entities are
 * built. Building an entity also stores its resting trunk axis, and some trees get a second entity
 * for a swaying light beam that refers back to the tree by id. The frame step reads the entities'
 * current axis, touch and fall times to compute matrices, while a separate reset puts the trees
 * back to their resting state.
 */
#include "game_src/renderers/tree_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/events/event_history.h"
#include "game_src/loading/game_texture_loader.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/scene/scene_info.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "game_src/world/tree_data.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/texture_pool.h"
#include "kestel_src/assets.h"
#include "math_src/camera.h"
#include "math_src/direction.h"
#include "math_src/model_matrix.h"
#include "math_src/remap.h"
#include "math_src/vec_hash.h"
#include "util_src/log.h"
#include "util_src/parallel.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using S = EGameItemSub;
using V3 = math::Vec3<float>;
using ns_entitydata::Tree;
using ns_entitydata::TreeLightScatterData;
using ns_framedata::TreeRenderData;
using ns_framedata::TreeRenderEntry;

constexpr char const* kBirchTexture = "birch_trunk_r";
constexpr char const* kBeamTexture = "lights_fade_r";
// Goes with the whole-tree instances in the occlusion batches, for visible and shadow-only trees
// alike; the beam quads do not use it.
constexpr float kBeamOcclusionAlpha = 0.9f;

// Both ends count, so the kind tests below depend on the order of the enumerators: a sub-type
// inserted between two ends joins that kind.
constexpr bool InRange(EGameItemSub sub, EGameItemSub first, EGameItemSub last) {
    return to_index(sub) >= to_index(first) && to_index(sub) <= to_index(last);
}

bool IsStump(EGameItemSub sub) { return InRange(sub, S::Tree_Stump0, S::Tree_Stump7); }
bool IsLeafBirch(EGameItemSub sub) { return InRange(sub, S::Tree_Birch_Leaves_Tall0, S::Tree_Birch_Leaves_Tall3); }
bool IsPine(EGameItemSub sub) { return sub == S::Tree_Pine_Leaves0 || sub == S::Tree_Pine_Lowpoly0; }

// The dead birches draw the dead trees' models.
constexpr std::pair<EGameItemSub, EGameItemSub> kBorrowedModels[] = {
    {S::Tree_Dead_Short0, S::Tree_Dead_Short_Birch0}, {S::Tree_Dead_Short1, S::Tree_Dead_Short_Birch1},
    {S::Tree_Dead_Tall0, S::Tree_Dead_Tall_Birch0},   {S::Tree_Dead_Tall1, S::Tree_Dead_Tall_Birch1},
    {S::Tree_Dead_Tall2, S::Tree_Dead_Tall_Birch2},   {S::Tree_Dead_Tall3, S::Tree_Dead_Tall_Birch3},
};

// The copy of `mesh` with only the parts whose names contain `part`; none when no part does.
std::optional<gfx::SubObjVBO> KeepParts(gfx::SubObjVBO const& mesh, std::string_view part) {
    // Only the parts list is rebuilt. Other fields such as the bounds still describe the whole
    // mesh.
    gfx::SubObjVBO copy = mesh;
    copy.parts.clear();
    for (gfx::ObjGroup const& g : mesh.parts)
        if (g.name.find(part) != std::string::npos)
            copy.parts.push_back(g);
    if (copy.parts.empty())
        return std::nullopt;
    return copy;
}

// Elements lie row by row, four to a row, so column 3 is the translation and column 2 is where the
// model's z axis points in the world, scale included.
V3 Column(math::Mat4 const& m, std::size_t col) { return {m.m[col], m.m[4 + col], m.m[8 + col]}; }

// The trunk capsule along base -> top; a trunk of no length points 0.05 radii down instead.
collision_shape_t TrunkShape(V3 base, V3 top, float radius) {
    // Without this the capsule would have no axis. With radius 2 the second point ends up 0.1
    // below the base.
    if (base == top)
        top = base - V3{0.0f, 0.0f, 0.05f * radius};
    return {.geometry = math::Capsule{base, top, radius}};
}

// The latest moment the tree was disturbed, or none if it stands untouched. The fall time counts
// only while fallen_ is set, which is why ResetTrees can leave an old value in it.
std::optional<float> EventTime(Tree const& t) {
    if (t.fallen_ != 0)
        return t.last_touch_time_ ? std::max(t.fall_time_, *t.last_touch_time_) : t.fall_time_;
    return t.last_touch_time_;
}

V3 Lerp(V3 a, V3 b, float f) { return a + (b - a) * f; }

// Binary search, so the entries must be ascending by sub-type, as FillTreeRenderData builds them.
// The pointer aims into the vector and holds only while no entry is added.
TreeRenderEntry* FindEntry(TreeRenderData& data, EGameItemSub sub) {
    auto it = std::lower_bound(data.entries.begin(), data.entries.end(), sub,
                               [](TreeRenderEntry const& e, EGameItemSub s) { return e.subtype < s; });
    return it != data.entries.end() && it->subtype == sub ? &*it : nullptr;
}

// Fades the beam by 1 per second from its tree's last touch or fall: starting from alpha 0.6, it
// is at 0.4 after 0.2 s and gone after 0.6 s. An id past the end, or an entity that is not a tree,
// leaves the alpha unfaded.
void AddBeam(tree_frame_inputs_t const& in, TreeLightScatterData const& beam, std::span<Entity const> entities,
             named_quad_batches_t& beams) {
    float alpha = in.beam_alpha;
    if (beam.tree_id_ < entities.size()) {
        if (auto const* tree = dynamic_cast<Tree const*>(entities[beam.tree_id_].data_.get())) {
            if (std::optional<float> const at = EventTime(*tree))
                alpha -= in.time - *at;
        }
    }
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Swings the beam between its two stored edges, one full cycle in about 6.28 s. At time 0 the
    // sine is 0, so s is 0.5 and the beam is midway; s = 0 gives the plus edge and s = 1 the minus
    // edge.
    float const s = (std::sin(in.time) + 1.0f) * 0.5f;
    math::Line3<float> const segment{Lerp(beam.top_plus_, beam.top_minus_, s),
                                     Lerp(beam.bottom_plus_, beam.bottom_minus_, s)};
    AddBeamToNamedBatch(beams, kBeamTexture,
                        MakeBeamQuad(segment, *in.camera, {in.beam_colour.x, in.beam_colour.y, in.beam_colour.z, alpha},
                                     {0.0f, 0.5f, 0.5f, 1.0f}, std::nullopt, in.beam_widths));
}

// The tree's matrix this frame: swaying, shaking after a touch, turned while it falls.
math::Mat4 TreeMatrix(tree_frame_inputs_t const& in, Tree const& t) {
    // Hashed from the resting base rather than the current one, so a tree keeps the same seed
    // while it falls.
    auto const seed = static_cast<std::uint64_t>(std::hash<V3>{}(t.rest_base_));
    V3 const rest_dir = math::unit_direction({t.rest_base_, t.rest_top_});
    V3 const dir = math::unit_direction({t.current_base_, t.current_top_});
    // Sway grows with wind strength and fades as the trunk tips over: full when upright, half at a
    // direction z of 0.75, none from 0.5 down, which is 60 degrees from vertical.
    float const sway = t.sway_amplitude_ * math::length(in.wind) * math::remap_clamped(dir.z, 0.5f, 1.0f, 0.0f, 1.0f);
    math::Mat4 const swaying = math::wobble_matrix(seed, 2.0f * in.time, sway);
    // Any difference from the resting direction counts as falling. The turn is applied after the
    // tree's own transform and before the translation, so the tree pivots about its position. The
    // shake after a touch is left out on this path.
    if (rest_dir != dir)
        return math::mat4_mul(
            math::mat4_mul(math::mat4_translation(t.position_), math::rotation_between(rest_dir, dir)),
            math::mat4_mul(t.transform_, swaying));
    math::Mat4 const placed =
        math::mat4_mul(math::mat4_mul(math::mat4_translation(t.position_), t.transform_), swaying);
    // Starts at 2 on the touch and runs down to 0 over two seconds, so half a second later it is
    // 1.5. A tree never touched gets 0 and returns early below.
    float const rustle = t.last_touch_time_
                             ? math::remap_clamped(in.time - *t.last_touch_time_, 0.0f, 2.0f, 2.0f, 0.0f)
                             : 0.0f;
    if (!(rustle > 0.0f))
        return placed;
    // Trees that rest at a strong lean shake less: a direction z of 0.7 or more gives the full
    // shake, 0.25 or less a quarter of it. The shake is fed time at six times the rate of the
    // sway.
    float const scale = math::remap_clamped(rest_dir.z, 0.25f, 0.7f, 0.25f, 1.0f);
    return math::mat4_mul(placed, math::wobble_matrix(seed, 12.0f * in.time, rustle * t.rustle_amplitude_ * scale));
}

}  // namespace

bool IsDeadTree(EGameItemSub sub) {
    return InRange(sub, S::Tree_Dead_Short0, S::Tree_Dead_Short_Birch1) ||
           InRange(sub, S::Tree_Dead_Tall0, S::Tree_Dead_Tall3) ||
           InRange(sub, S::Tree_Dead_Tall_Birch0, S::Tree_Dead_Tall_Birch3);
}

// TreeKindOf writes the same test out again for leaf_card, so the two have to change together. The
// low-poly pine is a pine for the sway but not a leaf card tree.
bool IsLeafCardTree(EGameItemSub sub) { return IsLeafBirch(sub) || sub == S::Tree_Pine_Leaves0; }

bool IsBirchTree(EGameItemSub sub) {
    return IsLeafBirch(sub) || InRange(sub, S::Tree_Dead_Short_Birch0, S::Tree_Dead_Short_Birch1) ||
           InRange(sub, S::Tree_Dead_Tall_Birch0, S::Tree_Dead_Tall_Birch3);
}

tree_kind_t TreeKindOf(EGameItemSub sub) {
    tree_kind_t k;
    bool const dead = IsDeadTree(sub);
    // Sub-types that match no branch keep the defaults of tree_kind_t. Only dead trees change the
    // rustle; pines and stumps set just the sway.
    if (dead) {
        k.sway = 0.00625f;
        k.rustle = 0.0025f;
    } else if (IsPine(sub)) {
        k.sway = 0.0125f;
    } else if (IsStump(sub)) {
        k.sway = 0.0f;
    }
    // Kinds whose trunk shows from above: bare, birch, pine, stump and the open spruces.
    bool const open = dead || IsLeafBirch(sub) || IsPine(sub) || IsStump(sub) || sub == S::Tree_Gran_Cali_Medium0 ||
                      InRange(sub, S::Tree_Gran_Kisto_Long0, S::Tree_Gran_Kisto_Long2) || sub == S::Tree_Gran_Tall0;
    // With 1, FillTreeRenderData leaves the trunk out when the eye looks nearly along it. The open
    // kinds get 0 because the missing trunk would be noticed.
    k.hide_trunk_from_axis = open ? 0 : 1;
    k.leaf_card = IsLeafBirch(sub) || sub == S::Tree_Pine_Leaves0 ? 1 : 0;
    return k;
}

// Keeps the entries ascending by sub-type, which find relies on. An existing sub-type is
// overwritten in place, so that works even in a full table; only a new one can throw. A new entry
// shifts those after it, so pointers from find must not be used across an insert.
void TreeMeshTable::insert(EGameItemSub sub, gfx::SubObjVBO mesh) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), sub,
                               [](auto const& e, EGameItemSub s) { return e.first < s; });
    if (it != entries_.end() && it->first == sub) {
        it->second = std::move(mesh);
        return;
    }
    if (entries_.size() >= kCapacity)
        throw std::length_error("tree mesh table full");
    entries_.emplace(it, sub, std::move(mesh));
}

// Null when the sub-type has no mesh. The result points into the table and holds until the next
// insert.
gfx::SubObjVBO const* TreeMeshTable::find(EGameItemSub sub) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), sub,
                               [](auto const& e, EGameItemSub s) { return e.first < s; });
    return it != entries_.end() && it->first == sub ? &it->second : nullptr;
}

// The file is named after the sub-type, in lower case with ".obj". Sub-types without a file of
// their own give none: the beam proxy, the dead birches, which get their meshes from
// kBorrowedModels, and names containing "trigger".
std::optional<std::string> TreeModelFile(EGameItemSub sub) {
    std::string const& name = GetEntityTypeNames()[to_index(sub)];
    if (sub == S::Tree_Scattering_Proxy || (name.find("Birch") != std::string::npos && name.find("Dead") != std::string::npos))
        return std::nullopt;
    std::string const file = util::to_lower_inplace(name + ".obj");
    if (file.find("trigger") != std::string::npos)
        return std::nullopt;
    return file;
}

void LoadTreeMeshes(gfx::MultiObjVBO& vnf, tree_model_loader_t const& load, tree_meshes_t& meshes) {
    struct kind_t {
        EGameItemSub sub{};
        std::string file;
        std::optional<gfx::ObjVBO> model;  // loaded when the buffer lacked it
    };
    std::vector<kind_t> kinds;
    for (EGameItemSub const sub : GetEntityTypesOfBaseType(EGameItemBaseType::Tree))
        if (std::optional<std::string> file = TreeModelFile(sub))
            kinds.push_back({.sub = sub, .file = std::move(*file), .model = {}});
    // Each model loads whole on one thread, several side by side; they enter the buffer afterwards in
    // kind order, so its bytes do not depend on which finished first.
    util::par_foreach(kinds.begin(), kinds.end(), [&vnf, &load](kind_t& k) {
        // The workers only look things up in the buffer, and each writes to its own element, so no
        // lock is needed here. `load` may be called from several threads at once and must allow
        // that.
        if (vnf.Find(k.file) == nullptr)
            k.model = load(k.file);
    });
    for (kind_t& k : kinds) {
        // Looked up before k.model is tested, because a mesh that was already in the buffer was
        // not loaded and has an empty model. A file that could not be loaded costs only its own
        // sub-type: a warning is logged and the others go on.
        gfx::SubObjVBO const* mesh = vnf.Find(k.file);
        if (mesh == nullptr) {
            if (!k.model) {
                LOG_W << "Tree model" << k.file << "missing: no" << GetEntityTypeNames()[to_index(k.sub)] << "trees";
                continue;
            }
            mesh = &vnf.AddMesh(k.file, std::move(*k.model));
        }
        meshes.full.insert(k.sub, *mesh);
    }
    // Splits by part name; "lea" matches both "leaf" and "leaves". A mesh without such parts gets
    // no entry, so a later find gives null for it.
    for (auto const& [sub, mesh] : meshes.full.entries()) {
        if (std::optional<gfx::SubObjVBO> trunk = KeepParts(mesh, "trunk"))
            meshes.trunks.insert(sub, std::move(*trunk));
        if (std::optional<gfx::SubObjVBO> leaves = KeepParts(mesh, "lea"))
            meshes.leaves.insert(sub, std::move(*leaves));
    }
    for (auto const& [source, borrower] : kBorrowedModels) {
        if (gfx::SubObjVBO const* full = meshes.full.find(source)) {
            // `full` points into the very table that insert is about to shift, so the mesh is
            // copied out first. The trunk below is handled the same way. Leaf meshes are not
            // passed on to the borrowers.
            gfx::SubObjVBO const copy = *full;
            meshes.full.insert(borrower, copy);
            if (gfx::SubObjVBO const* trunk = meshes.trunks.find(source)) {
                gfx::SubObjVBO const trunk_copy = *trunk;
                meshes.trunks.insert(borrower, trunk_copy);
            }
        }
    }
}

void BuildTreeBodies(std::vector<ns_sceneinfo_types::TreeInfo> const& placements, tree_meshes_t const& meshes,
                     V3 to_sun, EntityTree& tree) {
    for (ns_sceneinfo_types::TreeInfo const& p : placements) {
        auto const sub = static_cast<EGameItemSub>(p.subtype_);
        // `sub` is not used until the number is known to lie within the name table. A placement
        // out of range, or one whose sub-type has no mesh, is skipped and adds no entity.
        if (p.subtype_ < 0 || static_cast<std::size_t>(p.subtype_) >= GetEntityTypeNames().size())
            continue;
        gfx::SubObjVBO const* full = meshes.full.find(sub);
        if (full == nullptr)
            continue;
        tree_kind_t const kind = TreeKindOf(sub);
        // The box, the trunk axis and the body come from this matrix, whereas drawing uses
        // transform_ and position_. Both must describe the same placement, or the tree would be
        // drawn away from its collision shape.
        math::Mat4 const w =
            SceneObjectWorldMatrix({.base = p.yaw_, .second = p.tilt_, .offset = p.position_, .scale = p.size_});
        math::BoundingBox const box = TransformedMeshBounds(w, *full);
        V3 const base = Column(w, 3);
        // Follows the model's z axis up to the highest point of the mesh. A model 8 high whose z
        // column has length 1.5 gets a trunk axis 12 long, leaning with the tree.
        V3 const top = base + Column(w, 2) * full->bounds.max.z;

        auto data = std::make_unique<Tree>();
        data->transform_ = p.transform_;
        data->position_ = p.position_;
        data->scale_ = p.size_;
        data->subtype_ = sub;
        data->challenge_only_ = p.flag_ != 0 ? 1 : 0;
        data->sway_amplitude_ = kind.sway;
        data->rustle_amplitude_ = kind.rustle;
        data->hide_trunk_from_axis_ = kind.hide_trunk_from_axis;
        data->leaf_card_kind_ = kind.leaf_card;
        // The two axes start out equal, which TreeMatrix takes to mean that the tree is not
        // falling.
        data->rest_base_ = data->current_base_ = base;
        data->rest_top_ = data->current_top_ = top;
        // The trigger packs its centre in x, y, z and its radius in w. Without one, the trigger
        // fields keep their defaults.
        if (p.fall_trigger_) {
            data->falls_on_entry_ = 1;
            data->trigger_needs_challenge_ = p.trigger_flag_ != 0 ? 1 : 0;
            data->fall_reversed_ = p.falls_towards_;
            data->trigger_point_ = {p.fall_trigger_->x, p.fall_trigger_->y, p.fall_trigger_->z};
            data->trigger_radius_ = p.fall_trigger_->w;
        }
        data->lean_ = p.tilt_angle_;

        std::uint32_t const id = tree.AddBody(sub, box, std::nullopt, w);
        Entity& e = tree.entity(id);
        e.data_ = std::move(data);
        // ResetTrees rebuilds this capsule from the stored axis and scale, so the radius of half
        // the size has to be the same in both places.
        e.shapes_.push_back(TrunkShape(base, top, p.size_ * 0.5f));

        // A beam needs an unflagged tree whose trunk rises more than 0.4 and a draw below 0.33,
        // looked up by the low 16 bits of the entity id. Written as negations, the tests also turn
        // away a NaN height.
        if (p.flag_ != 0 || !(top.z - base.z > 0.4f) || !(RandomDoubleAt(id & 0xFFFFu) < 0.33))
            continue;
        V3 const r = RandomUnitVectorFromTable(static_cast<std::uint32_t>(std::hash<V3>{}(box.min)));
        // Three quarters of the way up the box: for one from z 0 to 12 the centre is 6 and the
        // beam starts at 9. It then runs 20 times to_sun away from the sun, and the offset r sets
        // the two edges it swings between.
        V3 const p0{box.centre.x, box.centre.y, box.centre.z + (box.max.z - box.min.z) * 0.25f};
        V3 const p1 = p0 - to_sun * 20.0f;
        auto beam = std::make_unique<TreeLightScatterData>();
        beam->top_plus_ = p0 + r;
        beam->bottom_plus_ = p1 + r;
        beam->top_minus_ = p0 - r;
        beam->bottom_minus_ = p1 - r;
        // Lets AddBeam find the tree whose touches and fall dim this beam.
        beam->tree_id_ = id;
        math::BoundingBox corners = math::box_from_min_max(beam->top_plus_, beam->top_plus_);
        for (V3 const c : {beam->bottom_plus_, beam->top_minus_, beam->bottom_minus_})
            corners = math::merge_bounds(corners, c);
        // Half the extent would fit the four corners exactly; 0.6 makes a box 10 wide into one 12
        // wide. Every position of the swing lies between the corners, so the box need not follow
        // it.
        V3 const half = (corners.max - corners.min) * 0.6f;
        beam->box_ = math::box_from_min_max(corners.centre - half, corners.centre + half);
        std::uint32_t const proxy = tree.AddBody(S::Tree_Scattering_Proxy, beam->box_);
        tree.entity(proxy).data_ = std::move(beam);
    }
}

// Puts trees back as BuildTreeBodies left them: upright on their resting axis, untouched and with
// all their snow. Entities whose data is not a Tree are passed over.
void ResetTrees(tree_meshes_t const& meshes, EntityTree& tree) {
    for (std::uint32_t const id : tree.CollectByBaseType(EGameItemBaseType::Tree)) {
        Entity& e = tree.entity(id);
        auto* t = dynamic_cast<Tree*>(e.data_.get());
        if (t == nullptr)
            continue;
        // Has to come before fallen_ is cleared below. Only fallen trees get their box computed
        // again, from the resting transform.
        if (t->fallen_ != 0) {
            if (gfx::SubObjVBO const* full = meshes.full.find(e.subtype_))
                tree.SetBodyBox(id, TransformedMeshBounds(
                                        math::mat4_mul(math::mat4_translation(t->position_), t->transform_), *full));
        }
        t->current_base_ = t->rest_base_;
        t->current_top_ = t->rest_top_;
        t->fallen_ = 0;
        t->fall_direction_.reset();
        t->fall_speed_ = 0.0f;
        t->last_touch_time_.reset();
        t->last_toucher_.reset();
        // Multiplies the snow amounts in the instance colours, so 1 shows the full amount again.
        t->snow_left_ = 1.0f;
        t->snow_left_rate_ = 0.0f;
        Entity& again = tree.entity(id);
        // Cleared first, so that repeated resets leave exactly one capsule instead of piling them
        // up.
        again.shapes_.clear();
        again.shapes_.push_back(TrunkShape(t->rest_base_, t->rest_top_, t->scale_ * 0.5f));
    }
}

void FillTreeRenderData(tree_frame_inputs_t const& in, std::vector<std::uint32_t> const& visible,
                        std::vector<std::uint32_t> const& occlusion_only, std::span<Entity const> entities,
                        tree_meshes_t const& meshes, TreeRenderData& data, occlusion_batches_t& occlusion,
                        named_quad_batches_t& beams) {
    // Done once per render data, sorted for FindEntry. The mesh pointers aim into the tables of
    // `meshes`, which must therefore outlive the data and stay unchanged; sub-types without a mesh
    // get null pointers and are skipped later.
    if (data.entries.empty()) {
        std::vector<EGameItemSub> subs = GetEntityTypesOfBaseType(EGameItemBaseType::Tree);
        std::sort(subs.begin(), subs.end());
        for (EGameItemSub const sub : subs)
            data.entries.push_back({.subtype = sub,
                                    .full = meshes.full.find(sub),
                                    .leaves = meshes.leaves.find(sub),
                                    .trunk = meshes.trunks.find(sub)});
    }
    // The entries persist between frames, so without emptying the lists last frame's trees would
    // be drawn again.
    for (TreeRenderEntry& entry : data.entries) {
        entry.crowns.clear();
        entry.crown_colours.clear();
        entry.trunks.clear();
        entry.trunk_colours.clear();
    }
    // Gives no matrix for an entity that is not a tree, a challenge-only tree outside a challenge,
    // or a sub-type without a mesh. `entry` may be used only when a matrix came back, and the
    // caller checks the id against the entity count first.
    auto const tree_matrix = [&](std::uint32_t id, TreeRenderEntry*& entry) -> std::optional<math::Mat4> {
        Entity const& e = entities[id];
        auto const* t = dynamic_cast<Tree const*>(e.data_.get());
        if (t == nullptr || (t->challenge_only_ != 0 && !in.challenge_active))
            return std::nullopt;
        entry = FindEntry(data, e.subtype_);
        if (entry == nullptr || entry->full == nullptr)
            return std::nullopt;
        return TreeMatrix(in, *t);
    };
    for (std::uint32_t const id : visible) {
        if (id >= entities.size())
            continue;
        Entity const& e = entities[id];
        if (auto const* beam = dynamic_cast<TreeLightScatterData const*>(e.data_.get())) {
            if (in.camera != nullptr)
                AddBeam(in, *beam, entities, beams);
            continue;
        }
        TreeRenderEntry* entry = nullptr;
        std::optional<math::Mat4> const m = tree_matrix(id, entry);
        if (!m)
            continue;
        if (in.occlusion_camera != nullptr)
            AddOcclusionInstance(occlusion, *in.occlusion_camera, entry->full, *m, kBeamOcclusionAlpha);
        // The lookup needs occlusion_only in ascending order. A tree listed there gets no crown or
        // trunk instance.
        if (ContainsSortedIndex(occlusion_only, id))
            continue;
        // The cast holds because tree_matrix returns a matrix only after its dynamic_cast to Tree
        // succeeded.
        auto const& t = static_cast<Tree const&>(*e.data_);
        math::ModelMatrices matrices;
        math::make_model_matrices_inverse(matrices, *m);
        V3 const leaf = t.leaf_colour_ * in.colour_scale;
        V3 const trunk = t.trunk_colour_ * in.colour_scale;
        entry->crowns.push_back(matrices);
        // The fourth component carries snow, not opacity: the leaves' amount times the share still
        // left, so 0.8 with half left gives 0.4.
        entry->crown_colours.push_back({leaf.x, leaf.y, leaf.z, t.snow_leaves_ * t.snow_left_});
        if (t.hide_trunk_from_axis_ != 0 && in.camera != nullptr) {
            V3 const dir = math::unit_direction({t.current_base_, t.current_top_});
            V3 const to_eye = math::unit_direction({t.current_base_, in.camera->eye});
            // A dot product of 0.9 is an angle of about 26 degrees between the trunk and the line
            // to the eye. The current axis is used, so a falling tree is judged by where it points
            // now. The crown is already stored, so there can be fewer trunks than crowns, and each
            // list has its own colours.
            if (math::dot(to_eye, dir) >= 0.9f)
                continue;
        }
        entry->trunks.push_back(matrices);
        entry->trunk_colours.push_back({trunk.x, trunk.y, trunk.z, t.snow_trunk_ * t.snow_left_});
    }
    // Trees only the sun sees still cast their shadows.
    if (in.occlusion_camera == nullptr)
        return;
    for (std::uint32_t const id : occlusion_only) {
        if (id >= entities.size())
            continue;
        TreeRenderEntry* entry = nullptr;
        if (std::optional<math::Mat4> const m = tree_matrix(id, entry))
            AddOcclusionInstance(occlusion, *in.occlusion_camera, entry->full, *m, kBeamOcclusionAlpha);
    }
}

// Only 5 and 7 have variants of their own; other values, 6 for example, fall back to 3.
std::string BirchTrunkProgram(std::uint8_t quality) {
    if (quality == 5)
        return "Tree_BirchTrunk:GFX_QUALITY 5";
    if (quality == 7)
        return "Tree_BirchTrunk:GFX_QUALITY 7";
    return "Tree_BirchTrunk:GFX_QUALITY 3";
}

// Instantiates the base template for this data type here, where its implementation header is
// included.
template class GameItemRenderer<TreeRenderData>;

// Goes through the same sub-types and TreeModelFile filter as LoadTreeMeshes, so what is parsed
// ahead matches what doLoadGL asks for. Files the assets lack are left out.
std::vector<model_file_t> TreeRenderer::ModelFiles() {
    std::vector<model_file_t> files;
    for (EGameItemSub const sub : GetEntityTypesOfBaseType(EGameItemBaseType::Tree))
        if (std::optional<std::string> file = TreeModelFile(sub);
            file && kestel::assets::can_find_vpath(*file))
            files.push_back({.file = std::move(*file)});
    return files;
}

void TreeRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    gl::GLTextureHolder birch = LoadTextureByFirstnameGL(kBirchTexture);
    gfx::TexturePool::InsertOrAssign(params.texture_pool, kBirchTexture, birch);
    // Models parsed ahead are only waited for, which needs no threads of its own.
    std::optional<util::par_inline_scope> serial;
    if (params.models_ahead != nullptr)
        serial.emplace();
    LoadTreeMeshes(params.mesh_caches.GetOrInsert("vnf"),
                   [ahead = params.models_ahead](std::string const& file) -> std::optional<gfx::ObjVBO> {
                       // An absent file becomes an empty result, which LoadTreeMeshes logs and
                       // skips, so loading continues without that sub-type.
                       if (!kestel::assets::can_find_vpath(file))
                           return std::nullopt;
                       return ReadModelFile(ahead, {.file = file});
                   },
                   meshes_);
}

// Must run after doLoadGL, since placements whose mesh is not loaded are dropped. It only adds
// entities and removes none. Without scene info nothing changes, the season id included.
void TreeRenderer::doEdited(GameItemRendererParams_Edited& params) {
    if (params.sceneinfo == nullptr)
        return;
    BuildTreeBodies(params.sceneinfo->trees_, meshes_, params.height_query.sun_dir_, params.entity_tree);
    // The new trees carry no season colours yet: the environment handler colours them again.
    params.session_state.trees_season_id_.reset();
}

// This does not advance the trees by a time step: each call returns them to their resting state.
void TreeRenderer::doUpdate(GameItemRendererParams_Edited& params) {
    ResetTrees(meshes_, params.entity_tree);
}

void TreeRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params, TreeRenderData& data) {
    SessionInfo const& info = params.sessioninfo;
    SeasonEnv const& season = info.context_.immortal_.Data().season_env_;
    gfx::LightEnv const& light = info.session_state_.light_;
    // The colour is scaled by its w component and may exceed 1, so it is clamped below for the
    // beams: 0.5 with a w of 3 gives 1.5 and is cut to 1.
    V3 const sun{light.colorSun_.x * light.colorSun_.w, light.colorSun_.y * light.colorSun_.w,
                 light.colorSun_.z * light.colorSun_.w};
    // Holds bare pointers to the two cameras, so it must not be kept beyond this call.
    tree_frame_inputs_t const in{
        .time = info.time_,
        .camera = &info.camera_,
        .occlusion_camera = &params.occlusion_camera,
        .challenge_active = info.event_history_.ActiveChallengePayload() != nullptr,
        .colour_scale = light.material_color_scale_,
        .wind = season.wind_,
        .beam_alpha = season.lightscattering_alpha_,
        .beam_widths = season.lightscattering_widths_,
        .beam_colour = {std::clamp(sun.x, 0.0f, 1.0f), std::clamp(sun.y, 0.0f, 1.0f), std::clamp(sun.z, 0.0f, 1.0f)},
    };
    FillTreeRenderData(in, params.visible, params.occlusion_only, params.entities, meshes_, data,
                       params.occlusion_batches, params.beam_batches);
}

}  // namespace game
