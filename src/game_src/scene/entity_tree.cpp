/*
 * Keeps three views of the same entities in step: the quadtree, the grid for moving sub-types and
 * the id lists per sub-type. AddBody fills a slot in entities_ and registers its id in each view
 * that applies. A later change of box goes through set_box, which touches only the entity, and
 * then ReinsertBody, which carries it to the box copies held by nodes and cells. Removal runs
 * through remove_entity, while its callers tidy the id lists. Nodes refer to each other by index,
 * because splitting can reallocate nodes_ and invalidate references into it.
 */
#include "game_src/scene/entity_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math_src/bounds.h"
#include "util_src/exception.h"

namespace game {
namespace {

// Starting capacity for entities, nodes and the three hash maps; it is not a limit, all of them
// grow past it.
constexpr std::size_t kReserved = 4096;

// Edges count as inside, and z is ignored because the tree divides only x and y.
bool rect_inside(math::BoundingBox const& b, EntityTree::node_t const& n) {
    return b.min.x >= n.min_x && b.max.x <= n.max_x && b.min.y >= n.min_y && b.max.y <= n.max_y;
}

// Transforms each point and bounds the results, so a rotated model gets a box that fits its points
// instead of one around a rotated box.
math::BoundingBox bounds_under(std::span<math::Vec3<float> const> points, math::Mat4 const& m) {
    math::BoundingBox box;
    for (math::Vec3<float> const& p : points)
        box = math::merge_bounds(box, math::transform_point(m, p));
    return math::box_from_min_max(box.min, box.max);
}

// The one shape of a capsule that the index made: a zero-length capsule gets end b 0.05 radii below
// end a, so it still has a direction.
collision_shape_t shape_of(math::Capsule c) {
    // For radius 0.4 the new end lies 0.05 * 0.4 = 0.02 below a.
    if (math::length_sq(c.b - c.a) == 0.0f)
        c.b = c.a - math::Vec3<float>{0.0f, 0.0f, 0.05f * c.radius};
    collision_shape_t s;
    s.geometry = c;
    return s;
}

}  // namespace

EntityTree::EntityTree(float min_x, float min_y, float max_x, float max_y)
    : grid_ids_(16), grid_(16), node_of_(16), subtype_to_entities_(kSubTypeLists) {
    // The load factors come before the reserve calls because reserve sizes the bucket array from
    // them: 4096 entries at 0.9 need at least 4552 buckets.
    grid_ids_.max_load_factor(0.9f);
    grid_.max_load_factor(0.9f);
    node_of_.max_load_factor(0.9f);
    grid_ids_.reserve(kReserved);
    grid_.reserve(kReserved);
    node_of_.reserve(kReserved);
    entities_.reserve(kReserved);
    nodes_.reserve(kReserved);
    nodes_.emplace_back();
    init_node(0, std::nullopt, 0, min_x, min_y, max_x, max_y);
}

void EntityTree::Clear() {
    // old_root points into nodes_, so the rectangle is copied out before nodes_.clear() destroys
    // the node.
    node_t const& old_root = nodes_[root_];
    float const min_x = old_root.min_x, min_y = old_root.min_y, max_x = old_root.max_x,
                max_y = old_root.max_y;
    entities_.clear();
    free_ids_.clear();
    grid_ids_.clear();
    grid_.clear();
    nodes_.clear();
    free_nodes_.clear();
    free_nodes_ascending_ = true;
    node_of_.clear();
    // Empties each list but keeps the outer vector at kSubTypeLists entries, since AddBody indexes
    // it directly by sub-type.
    for (std::vector<std::uint32_t>& list : subtype_to_entities_)
        list.clear();
    root_ = 0;
    nodes_.emplace_back();
    init_node(0, std::nullopt, 0, min_x, min_y, max_x, max_y);
}

std::int32_t EntityTree::CellOf(float coordinate) {
    // Converting NaN or a float past the int range is undefined.
    float const c =
        std::isnan(coordinate) ? 0.0f : std::clamp(coordinate, -kMaxCellCoordinate, kMaxCellCoordinate);
    // 15.4 rounds to 15 and gives cell 0, 15.5 rounds to 16 and gives cell 1, and -15.5 rounds to
    // -16 and gives cell -1.
    return static_cast<std::int32_t>(std::round(c)) / 16;
}

cell_list_t EntityTree::CellsOf(math::BoundingBox const& box) {
    cell_list_t cells;
    std::int32_t const i0 = CellOf(box.min.x), i1 = CellOf(box.max.x);
    std::int32_t const j0 = CellOf(box.min.y), j1 = CellOf(box.max.y);
    // The count is taken in 64 bits because clamped coordinates still allow about two million
    // cells per axis. A square box from 0 to 1000 covers cells 0 to 62, so 63 * 63 = 3969 and it
    // is listed; one from 0 to 1100 needs 69 * 69 = 4761 and gets no cells.
    if (i1 >= i0 && j1 >= j0 && (std::int64_t{i1} - i0 + 1) * (std::int64_t{j1} - j0 + 1) > kMaxBoxCells)
        return cells;
    for (std::int32_t i = i0; i <= i1; ++i) {
        for (std::int32_t j = j0; j <= j1; ++j)
            cells.push_back({i, j});
    }
    return cells;
}

// Changes only the entity. Tree and grid keep the old box until ReinsertBody runs, so callers that
// move an indexed entity must follow up with it.
void EntityTree::set_box(Entity& e, math::BoundingBox const& box) {
    e.box_ = box;
    e.cells_ = CellsOf(box);
}

std::optional<std::uint32_t> EntityTree::node_of(std::uint32_t id) const {
    auto const it = node_of_.find(id);
    return it == node_of_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
}

// The pointer refers into the hash map, so it must not be kept across calls that insert into or
// remove from the grid.
EntityTree::grid_cell_t const* EntityTree::grid_cell(grid_cell_id_t cell) const {
    auto const it = grid_.find(cell);
    return it == grid_.end() ? nullptr : &it->second;
}

// ---- Entities

std::uint32_t EntityTree::AddBody(EGameItemSub subtype, math::BoundingBox const& box,
                                  std::optional<float> tag, std::optional<math::Mat4> const& transform) {
    // The most recently freed slot is reused first. Assigning a fresh Entity drops the shapes,
    // transform and tag of the former occupant, which remove_entity leaves in place.
    std::uint32_t id = 0;
    if (!free_ids_.empty()) {
        id = free_ids_.back();
        free_ids_.pop_back();
        entities_[id] = Entity{};
    } else {
        id = static_cast<std::uint32_t>(entities_.size());
        entities_.emplace_back();
    }
    // This reference, like the one MoveBody returns, holds only until entities_ grows, so it must
    // not be kept across a later AddBody.
    Entity& e = entities_[id];
    e.base_type_ = GetBaseTypeOfEntityType(subtype);
    e.subtype_ = subtype;
    e.tag_ = tag.value_or(0.0f);
    e.id_ = id;
    set_box(e, box);
    e.transform_ = transform;

    KESTEL_ASSERT_MSG(to_index(subtype) < subtype_to_entities_.size(), "subtype:" << to_index(subtype));
    subtype_to_entities_[to_index(subtype)].push_back(id);
    tree_insert(id, e.box_);
    if (IsIndexedSubType(e.base_type_, e.subtype_))
        grid_insert(id, e.box_, e.cells_);
    return id;
}

std::uint32_t EntityTree::AddBodyFromPoints(EGameItemSub subtype, math::Mat4 const& transform,
                                            entity_model_t const& model) {
    std::uint32_t const id = AddBody(subtype, bounds_under(model.points, transform), std::nullopt, transform);
    SetBodyShape(id, model, transform, 3);
    return id;
}

std::uint32_t EntityTree::AddPointBody(EGameItemSub subtype) {
    math::Vec3<float> const c = nodes_[root_].bounds.centre;
    math::Vec3<float> const half{0.05f, 0.05f, 0.05f};
    return AddBody(subtype, math::box_from_min_max(c - half, c + half));
}

void EntityTree::SetBodyShape(std::uint32_t id, entity_model_t const& model, math::Mat4 const& transform,
                              int mode) {
    Entity& e = entities_[id];
    e.transform_ = transform;
    set_box(e, bounds_under(model.points, transform));
    if (mode == 1) {
        e.shapes_.clear();
        ReinsertBody(id);
        return;
    }
    // Shortening happens in model space, before the transform. Mode 2 and values below 1 use the
    // full capsule.
    math::Capsule capsule = model.capsule;
    if (mode == 3)
        capsule = math::CapsuleShrinkLength(capsule, 2.0f);
    else if (mode > 3)
        capsule = math::CapsuleShrinkLength(capsule, 3.0f);
    capsule = math::TransformCapsule(transform, capsule);
    e.shapes_.clear();
    e.shapes_.push_back(shape_of(capsule));
    ReinsertBody(id);
}

Entity& EntityTree::MoveBody(std::uint32_t id, math::BoundingBox const& box, int mode) {
    Entity& e = entities_[id];
    set_box(e, box);
    if (mode == 1) {
        e.shapes_.clear();
    } else if (mode == 2 || mode == 3) {
        math::Capsule capsule = math::BoxToBoundingCapsule(box);
        if (mode == 3)
            capsule = math::CapsuleShrinkLength(capsule, 2.0f);
        e.shapes_.clear();
        e.shapes_.push_back(shape_of(capsule));
    }
    ReinsertBody(id);
    return e;
}

void EntityTree::SetBodyBox(std::uint32_t id, math::BoundingBox const& box) {
    set_box(entities_[id], box);
    ReinsertBody(id);
}

// Tries the cheap path first: if the entity would land in the node that already holds it, only the
// box copy and the bounds are refreshed. Otherwise it is taken out and inserted again from the
// root. An id the tree does not hold is simply inserted.
void EntityTree::ReinsertBody(std::uint32_t id) {
    Entity const& e = entities_[id];
    std::optional<std::uint32_t> const holder = node_of(id);
    // place_from starts at the holder, so an entry that now fits a child of a split holder also
    // counts as moved. The rect_inside test comes first because place_from returns the root even
    // for a box that sticks out of it.
    if (holder && rect_inside(e.box_, nodes_[*holder]) && place_from(*holder, e.box_) == *holder) {
        node_t& n = nodes_[*holder];
        auto const k = static_cast<std::size_t>(std::find(n.ids.begin(), n.ids.end(), id) - n.ids.begin());
        if (!math::same_corners(n.boxes[k], e.box_)) {
            n.boxes[k] = e.box_;
            // Ancestors are visited only if this node's own bounds changed, since they depend on
            // it through those bounds alone.
            if (recompute_bounds(*holder))
                propagate_from(n.parent);
        }
    } else {
        if (holder)
            tree_remove(id);
        tree_insert(id, e.box_);
    }

    if (!IsIndexedSubType(e.base_type_, e.subtype_))
        return;
    auto const it = grid_ids_.find(id);
    // grid_ids_ still has the cells of the last insertion, while e.cells_ describes the new box.
    // If they match, as for a small move within one cell, the box copies are overwritten in place.
    if (it != grid_ids_.end() && it->second == e.cells_) {
        for (grid_cell_id_t const& c : it->second) {
            // The map's iterators expose the mapped value as const through second; value() gives
            // write access.
            grid_cell_t& cell = grid_.find(c).value();
            auto const k =
                static_cast<std::size_t>(std::find(cell.ids.begin(), cell.ids.end(), id) - cell.ids.begin());
            cell.boxes[k] = e.box_;
        }
    } else {
        grid_remove(id);
        grid_insert(id, e.box_, e.cells_);
    }
}

void EntityTree::InsertEntities(std::vector<pending_entity_t>& pending) {
    for (pending_entity_t& p : pending) {
        std::uint32_t const id = AddBody(p.subtype_, p.box_);
        Entity& e = entities_[id];
        if (p.transform_)
            e.transform_ = p.transform_;
        // Ownership of the data passes to the entity, so destroying the pending vector afterwards
        // does not destroy it.
        e.data_ = std::move(p.data_);
    }
    DestroyEntityVector(pending);
}

void EntityTree::DestroyEntityVector(std::vector<pending_entity_t>& pending) {
    pending.clear();
    pending.shrink_to_fit();
}

// Leaves the id in its sub-type list: EraseByBaseType is iterating that list while it calls this,
// and clears it afterwards. The caller must remove the id from the list.
void EntityTree::remove_entity(std::uint32_t id) {
    Entity& e = entities_[id];
    tree_remove(id);
    // The types must be read before they are reset below, as they decide whether the entity is in
    // the grid.
    if (IsIndexedSubType(e.base_type_, e.subtype_))
        grid_remove(id);
    // Sub-type None marks the slot as free, which is what FlushRemovedIds checks.
    e.subtype_ = EGameItemSub::None;
    e.base_type_ = EGameItemBaseType::None;
    e.data_.reset();
    free_ids_.push_back(id);
}

void EntityTree::EraseByBaseType(std::span<EGameItemBaseType const> base_types) {
    KESTEL_ASSERT(subtype_to_entities_.empty() == false);
    entity_type_table_t const& table = GetEntityTypeTable();
    for (EGameItemBaseType base : base_types) {
        entity_type_table_t::entry_t const* entry = table.find(base);
        // The table has no entry for None, so passing that base type removes nothing.
        if (entry == nullptr)
            continue;
        for (EGameItemSub sub : entry->second) {
            std::size_t const subtype_idx = to_index(sub);
            KESTEL_ASSERT(subtype_idx < subtype_to_entities_.size());
            for (std::uint32_t id : subtype_to_entities_[subtype_idx])
                remove_entity(id);
            subtype_to_entities_[subtype_idx].clear();
        }
    }
}

void EntityTree::FlushRemovedIds(std::vector<std::uint32_t>& queue) {
    for (std::uint32_t id : queue) {
        // Already removed (queued twice this frame, or stale): a second removal would put the slot
        // on the free list twice and hand it to two new entities.
        if (id >= entities_.size() || entities_[id].subtype_ == EGameItemSub::None)
            continue;
        // The list is looked up before remove_entity resets the sub-type that selects it.
        std::vector<std::uint32_t>& list = subtype_to_entities_[to_index(entities_[id].subtype_)];
        remove_entity(id);
        auto const it = std::find(list.begin(), list.end(), id);
        // Fills the gap with the last id, which avoids shifting the list but means its order is
        // not insertion order.
        if (it != list.end()) {
            *it = list.back();
            list.pop_back();
        }
    }
    queue.clear();
}

// ---- Quadtree

void EntityTree::init_node(std::uint32_t index, std::optional<std::uint32_t> parent, std::uint32_t depth,
                           float min_x, float min_y, float max_x, float max_y) {
    // Sets every field, because the node may come from the free list and still carry values from
    // its earlier use.
    node_t& n = nodes_[index];
    n.boxes.clear();
    n.ids.clear();
    n.bounds = math::BoundingBox{};
    n.min_x = min_x;
    n.min_y = min_y;
    n.max_x = max_x;
    n.max_y = max_y;
    n.centre_x = (min_x + max_x) / 2.0f;
    n.centre_y = (min_y + max_y) / 2.0f;
    n.parent = parent;
    n.first_child = 0;
    n.split = false;
    n.depth = depth;
    n.subtree_entries = 0;
}

// Descends by the box's centre to a leaf, then climbs until the region contains the whole box.
// With a split at x = 500, a box from 498 to 506 has centre 502 and goes to the right half, but
// 498 lies outside it, so the box ends up in the node being split. The root accepts whatever fits
// nowhere else, including boxes beyond its rectangle.
std::uint32_t EntityTree::place_from(std::uint32_t node, math::BoundingBox const& box) const {
    float const cx = (box.min.x + box.max.x) / 2.0f;
    float const cy = (box.min.y + box.max.y) / 2.0f;
    while (nodes_[node].split) {
        node_t const& n = nodes_[node];
        // Adds 1 for the upper half in x and 2 for the upper half in y; split_node lays out the
        // children in this order.
        node = n.first_child + (cx < n.centre_x ? 0 : 1) + (cy < n.centre_y ? 0 : 2);
    }
    while (!rect_inside(box, nodes_[node]) && nodes_[node].parent)
        node = *nodes_[node].parent;
    return node;
}

// Updates the node and all its ancestors. The signed 64-bit delta lets the same sum count down.
void EntityTree::add_subtree_count(std::uint32_t node, std::int64_t delta) {
    for (std::optional<std::uint32_t> n = node; n; n = nodes_[*n].parent)
        nodes_[*n].subtree_entries = static_cast<std::uint32_t>(nodes_[*n].subtree_entries + delta);
}

// Rebuilds the bounds from the node's own entries and its children's stored bounds, so the
// children must be up to date first. The result tells the caller whether the parent needs the
// same.
bool EntityTree::recompute_bounds(std::uint32_t node) {
    node_t& n = nodes_[node];
    math::BoundingBox b;
    for (math::BoundingBox const& box : n.boxes)
        b = math::box_union(b, box);
    if (n.split) {
        for (std::uint32_t c = 0; c < 4; ++c)
            b = math::box_union(b, nodes_[n.first_child + c].bounds);
    }
    bool const changed = !math::same_corners(b, n.bounds);
    n.bounds = b;
    return changed;
}

// Walks towards the root and stops at the first node whose bounds stay the same, as nothing above
// it can change either.
void EntityTree::propagate_from(std::optional<std::uint32_t> node) {
    for (; node; node = nodes_[*node].parent) {
        if (!recompute_bounds(*node))
            return;
    }
}

void EntityTree::tree_insert(std::uint32_t id, math::BoundingBox const& box) {
    std::uint32_t const node = place_from(root_, box);
    {
        // The reference is confined to this block because split_node below may reallocate nodes_.
        node_t& n = nodes_[node];
        n.boxes.push_back(box);
        n.ids.push_back(id);
        n.bounds = math::box_union(n.bounds, box);
    }
    node_of_[id] = node;
    add_subtree_count(node, 1);
    node_t const& n = nodes_[node];
    // The 25th entry splits a leaf. Only this node is tested, so a child that receives all 25
    // splits at its next insertion. A node already split holds any number of boxes that straddle
    // its centre lines.
    if (!n.split && n.ids.size() > kLeafEntries && n.depth < max_depth_)
        split_node(node);
    propagate_from(nodes_[node].parent);
}

std::optional<std::uint32_t> EntityTree::TakeRunOfFour(std::vector<std::uint32_t>& free_nodes,
                                                       bool& ascending) {
    if (!ascending) {
        std::sort(free_nodes.begin(), free_nodes.end());
        ascending = true;
    }
    // Children are addressed as first_child + 0..3, so four scattered free nodes are no use. From
    // {3, 5, 6, 7, 8, 12} this returns 5 and leaves {3, 12}, still sorted. Writing k + 3 < size
    // avoids unsigned wrap-around for short lists.
    for (std::size_t k = 0; k + 3 < free_nodes.size(); ++k) {
        std::uint32_t const first = free_nodes[k];
        if (free_nodes[k + 1] == first + 1 && free_nodes[k + 2] == first + 2 &&
            free_nodes[k + 3] == first + 3) {
            free_nodes.erase(free_nodes.begin() + static_cast<std::ptrdiff_t>(k),
                             free_nodes.begin() + static_cast<std::ptrdiff_t>(k + 4));
            return first;
        }
    }
    return std::nullopt;
}

std::uint32_t EntityTree::take_four_nodes() {
    if (std::optional<std::uint32_t> const reused = TakeRunOfFour(free_nodes_, free_nodes_ascending_))
        return *reused;
    auto const first = static_cast<std::uint32_t>(nodes_.size());
    // Doubling the capacity keeps reallocation rare when many splits follow each other.
    if (nodes_.capacity() < nodes_.size() + 4)
        nodes_.reserve(std::max<std::size_t>(nodes_.size() * 2, nodes_.size() + 4));
    nodes_.resize(nodes_.size() + 4);
    return first;
}

void EntityTree::split_node(std::uint32_t node) {
    std::uint32_t const first = take_four_nodes();  // may reallocate nodes_
    // Copies only the region, centre and depth, not the entry lists.
    node_t const p = [&] {
        node_t const& n = nodes_[node];
        node_t copy;
        copy.min_x = n.min_x, copy.min_y = n.min_y, copy.max_x = n.max_x, copy.max_y = n.max_y;
        copy.centre_x = n.centre_x, copy.centre_y = n.centre_y, copy.depth = n.depth;
        return copy;
    }();
    init_node(first + 0, node, p.depth + 1, p.min_x, p.min_y, p.centre_x, p.centre_y);
    init_node(first + 1, node, p.depth + 1, p.centre_x, p.min_y, p.max_x, p.centre_y);
    init_node(first + 2, node, p.depth + 1, p.min_x, p.centre_y, p.centre_x, p.max_y);
    init_node(first + 3, node, p.depth + 1, p.centre_x, p.centre_y, p.max_x, p.max_y);
    // Both fields must be set before the loop below, since place_from descends through them.
    nodes_[node].first_child = first;
    nodes_[node].split = true;

    node_t& n = nodes_[node];
    std::size_t keep = 0;
    for (std::size_t k = 0; k < n.ids.size(); ++k) {
        // The target is this node or one of its new children: entries of a non-root node lie
        // inside its region, and the root has no parent to climb to.
        std::uint32_t const target = place_from(node, n.boxes[k]);
        if (target == node) {
            // Entries that stay are packed to the front in place; keep never passes k, so no
            // unread entry is overwritten.
            n.boxes[keep] = n.boxes[k];
            n.ids[keep] = n.ids[k];
            ++keep;
            continue;
        }
        node_t& child = nodes_[target];
        child.boxes.push_back(n.boxes[k]);
        child.ids.push_back(n.ids[k]);
        // Only the child's count grows, because this node's count already includes everything
        // below it.
        child.subtree_entries += 1;
        node_of_[n.ids[k]] = target;
    }
    n.boxes.resize(keep);
    n.ids.resize(keep);
    // Children first, as the node's bounds are built from theirs.
    for (std::uint32_t c = 0; c < 4; ++c)
        recompute_bounds(first + c);
    recompute_bounds(node);
}

// Returns all descendants to the free list but keeps the node itself as a leaf. The subtree must
// hold no entries, which tree_remove makes sure of through subtree_entries.
void EntityTree::free_subtree_children(std::uint32_t node) {
    node_t& n = nodes_[node];
    if (!n.split)
        return;
    std::uint32_t const first = n.first_child;
    for (std::uint32_t c = 0; c < 4; ++c) {
        free_subtree_children(first + c);
        // Grandchildren are pushed before their parents and can have higher indices; clearing the
        // flag makes TakeRunOfFour sort before its next search.
        if (!free_nodes_.empty() && free_nodes_.back() > first + c)
            free_nodes_ascending_ = false;
        free_nodes_.push_back(first + c);
        nodes_[first + c].split = false;
    }
    nodes_[node].split = false;
}

void EntityTree::tree_remove(std::uint32_t id) {
    auto const it = node_of_.find(id);
    if (it == node_of_.end())
        return;
    std::uint32_t const node = it->second;
    node_of_.erase(it);
    node_t& n = nodes_[node];
    auto const k = std::find(n.ids.begin(), n.ids.end(), id) - n.ids.begin();
    // ids and boxes are parallel arrays, so the same position is erased from both.
    n.ids.erase(n.ids.begin() + k);
    n.boxes.erase(n.boxes.begin() + k);
    add_subtree_count(node, -1);

    bool changed = false;
    // The count covers the subtree, so a split node without entries of its own keeps its children
    // while any of them holds something.
    if (nodes_[node].subtree_entries > 0) {
        changed = recompute_bounds(node);
    } else {
        free_subtree_children(node);
        node_t& emptied = nodes_[node];
        // Compared before the reset, so that the ancestors are updated only if the node had bounds
        // to lose.
        changed = !math::same_corners(emptied.bounds, math::BoundingBox{});
        emptied.bounds = math::BoundingBox{};
    }
    if (changed)
        propagate_from(nodes_[node].parent);
}

// ---- Grid

void EntityTree::grid_insert(std::uint32_t id, math::BoundingBox const& box, cell_list_t const& cells) {
    for (grid_cell_id_t const& c : cells) {
        grid_cell_t& cell = grid_[c];
        cell.ids.push_back(id);
        cell.boxes.push_back(box);
    }
    grid_ids_[id] = cells;
}

void EntityTree::grid_remove(std::uint32_t id) {
    auto const it = grid_ids_.find(id);
    if (it == grid_ids_.end())
        return;
    // Uses the recorded cells, not the entity's cells_, which may already describe a new box.
    for (grid_cell_id_t const& c : it->second) {
        auto cell_it = grid_.find(c);
        if (cell_it == grid_.end())
            continue;
        grid_cell_t& cell = cell_it.value();
        auto const k = std::find(cell.ids.begin(), cell.ids.end(), id) - cell.ids.begin();
        if (k < static_cast<std::ptrdiff_t>(cell.ids.size())) {
            cell.ids.erase(cell.ids.begin() + k);
            cell.boxes.erase(cell.boxes.begin() + k);
        }
        // Cells left empty are erased, so the map does not grow along the path of a moving entity.
        if (cell.ids.empty())
            grid_.erase(cell_it);
    }
    // Erased last, because the loop above reads the cell list stored in this entry.
    grid_ids_.erase(id);
}

}  // namespace game
