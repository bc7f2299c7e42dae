// The read side of the entity index: frustum and sphere traversals of the quadtree, capsule
// contacts, the grid neighbourhood of an entity, and the per-base-type lists. No query changes the
// index.

#include <algorithm>
#include <cmath>
#include <limits>

#include "game_src/scene/entity_tree.h"
#include "math_src/bounds.h"
#include "math_src/frustum.h"
#include "math_src/segment.h"

namespace game {
namespace {

// Serves three tests: squared segment lengths, the parallel denominator and the final parameters.
// As a squared length it makes a segment of 0.0001 or shorter count as a point.
constexpr float kParallelEps = 1e-8f;

// Squared distance from the sphere's centre to the box (0 inside it).
float box_distance_sq(math::BoundingBox const& b, math::Vec3<float> const& p) {
    // Gap along one axis, 0 between lo and hi: v = 5 against 0..3 gives 2.
    auto axis = [](float v, float lo, float hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0f); };
    float const dx = axis(p.x, b.min.x, b.max.x);
    float const dy = axis(p.y, b.min.y, b.max.y);
    float const dz = axis(p.z, b.min.z, b.max.z);
    return dx * dx + dy * dy + dz * dz;
}

// The comparison is strict, so a box that only touches the sphere is not met, and a sphere of
// radius 0 meets nothing, not even a box around its centre.
bool sphere_meets_box(entity_sphere_t const& s, math::BoundingBox const& b) {
    return box_distance_sq(b, s.centre) < s.radius * s.radius;
}

// A sphere is convex, so having all the corners inside puts the whole box inside. The negated
// comparison also returns false for a NaN distance, which leaves the entries to be tested one by
// one.
bool sphere_contains_box(entity_sphere_t const& s, math::BoundingBox const& b) {
    for (math::Vec3<float> const& c : math::box_corners(b)) {
        if (!(math::length_sq(c - s.centre) < s.radius * s.radius))
            return false;
    }
    return true;
}

// Closest points of two segments, clamped to both (the usual solution): a near-parallel pair fixes
// the parameter on the first segment at its start; parameters below 1e-8 in magnitude count as 0.
float segment_segment_dist_sq(math::Vec3<float> const& p1, math::Vec3<float> const& q1,
                              math::Vec3<float> const& p2, math::Vec3<float> const& q2) {
    math::Vec3<float> const d1 = q1 - p1;
    math::Vec3<float> const d2 = q2 - p2;
    math::Vec3<float> const r = p1 - p2;
    // Squared lengths of the two segments; a capsule whose ends coincide gives 0 and must not
    // reach a division below.
    float const a = math::dot(d1, d1);
    float const e = math::dot(d2, d2);
    float const f = math::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    auto zeroed = [](float v) { return std::fabs(v) < kParallelEps ? 0.0f : v; };
    if (a <= kParallelEps && e <= kParallelEps) {
        s = t = 0.0f;
    } else if (a <= kParallelEps) {
        // The first segment is a point: s stays 0 and p1 is projected onto the second segment.
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float const c = math::dot(d1, r);
        if (e <= kParallelEps) {
            // The second segment is a point: t stays 0 and p2 is projected onto the first segment.
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float const b = math::dot(d1, d2);
            // Zero for parallel directions. Perpendicular segments of lengths 2 and 3 give 4 * 9 -
            // 0 = 36.
            float const denom = a * e - b * b;
            s = denom < kParallelEps ? 0.0f : std::clamp((b * f - c * e) / denom, 0.0f, 1.0f);
            t = (b * s + f) / e;
            // Once t is clamped, the earlier s no longer belongs to the closest pair and is solved
            // again for that end point. With the first segment (0,0,0)-(4,0,0) and the second
            // (1,1,0)-(2,2,0), s = 0 and t = -1; clamping t to 0 gives s = 4 / 16 = 0.25 and a
            // squared distance of 1, where the old s would give 2.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                // The same projection for q2, the far end of the second segment.
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    s = zeroed(s);
    t = zeroed(t);
    math::Vec3<float> const c1 = p1 + d1 * s;
    math::Vec3<float> const c2 = p2 + d2 * t;
    return math::length_sq(c1 - c2);
}

// A pair in which either shape is not a capsule never overlaps.
bool capsules_overlap(collision_shape_t const& a, collision_shape_t const& b) {
    math::Capsule const* ca = std::get_if<math::Capsule>(&a.geometry);
    math::Capsule const* cb = std::get_if<math::Capsule>(&b.geometry);
    if (ca == nullptr || cb == nullptr)
        return false;
    // Capsules overlap when their axes come within the sum of the radii, touching included.
    // Comparing squares avoids the root: radii 0.5 and 1 give a limit of 2.25.
    float const reach = ca->radius + cb->radius;
    return segment_segment_dist_sq(ca->a, ca->b, cb->a, cb->b) <= reach * reach;
}

// (inside, gap squared) of a probe point against a capsule's surface.
nearest_capsule_t capsule_gap(math::Capsule const& c, math::Vec3<float> const& p) {
    // Signed distance to the surface, negative when the point is inside.
    float const gap = std::sqrt(math::PointSegmentDistanceSq(p, {c.a, c.b})) - c.radius;
    // Squaring drops the sign, so the flag keeps it: with radius 1, a point 3 from the axis gives
    // (false, 4) and one 0.25 from it gives (true, 0.5625).
    return {gap < 0.0f, gap * gap};
}

}  // namespace

bool ShapesOverlap(collision_shape_t const& a, collision_shape_t const& b) {
    return capsules_overlap(a, b);
}

// Stops at the first overlapping pair; an empty span on either side gives false.
bool AnyShapeOverlaps(std::span<collision_shape_t const> a, std::span<collision_shape_t const> b) {
    return std::ranges::any_of(a, [&](collision_shape_t const& sa) {
        return std::ranges::any_of(b, [&](collision_shape_t const& sb) { return capsules_overlap(sa, sb); });
    });
}

template <typename Action>
void EntityTree::take_subtree(std::uint32_t node, Action const& action) const {
    // Reports each entry below the node without a box test, so the caller must already know that
    // the whole subtree qualifies.
    node_t const& n = nodes_[node];
    for (std::size_t k = 0; k < n.ids.size(); ++k)
        action(n.ids[k]);
    // The four children sit next to each other in nodes_, starting at first_child, which is read
    // only for a split node.
    if (n.split) {
        for (std::uint32_t c = 0; c < 4; ++c)
            take_subtree(n.first_child + c, action);
    }
}

template <typename EntryTest, typename RegionTest, typename Contained, typename Action>
void EntityTree::traverse(std::uint32_t node, EntryTest const& entry_test, RegionTest const& region_test,
                          Contained const& contained, Action const& action) const {
    // A split node can hold entries of its own, so these are tested before the descent. The bounds
    // of the starting node itself are not tested, only those of its descendants.
    node_t const& n = nodes_[node];
    for (std::size_t k = 0; k < n.ids.size(); ++k) {
        // boxes and ids run in parallel: boxes[k] belongs to ids[k].
        if (entry_test(n.boxes[k]))
            action(n.ids[k]);
    }
    if (!n.split)
        return;
    for (std::uint32_t c = 0; c < 4; ++c) {
        node_t const& child = nodes_[n.first_child + c];
        // Skipping a child here, like taking it whole below, relies on its bounds enclosing the
        // entry boxes of its whole subtree.
        if (math::is_empty_box(child.bounds) || !region_test(child.bounds))
            continue;
        // A child wholly inside the region needs no further tests, which spares the box checks for
        // its whole subtree.
        if (contained(child.bounds))
            take_subtree(n.first_child + c, action);
        else
            traverse(n.first_child + c, entry_test, region_test, contained, action);
    }
}

void EntityTree::CollectVisible(std::uint32_t node, math::Frustum const& frustum,
                                base_type_lists_t& lists) const {
    auto visible = [&frustum](math::BoundingBox const& b) { return frustum.test_rect(b); };
    auto inside = [&frustum](math::BoundingBox const& b) {
        return frustum.test_box(b) == math::EFrustumOverlap::Inside;
    };
    // The same frustum test serves entries and regions. Ids are appended to the list of their
    // entity's base type, and the lists are not cleared here.
    traverse(node, visible, visible, inside,
             [&](std::uint32_t id) { lists[to_index(entities_[id].base_type_)].push_back(id); });
}

void EntityTree::CollectVisibleByBaseType(math::Frustum const& frustum, base_type_lists_t& lists) const {
    // Ids from an earlier call would otherwise stay in the lists, because the traversal only
    // appends.
    for (std::vector<std::uint32_t>& list : lists)
        list.clear();
    CollectVisible(root_, frustum, lists);
}

template <typename Action>
void EntityTree::sphere_query(entity_sphere_t const& overlap, entity_sphere_t const& contain,
                              std::optional<std::uint32_t> exclude, Action const& action) const {
    // overlap decides which boxes are hit, while contain only decides when a subtree is taken
    // whole. Such a subtree gets no entry test against overlap, so a contain sphere that reaches
    // beyond overlap can add entities that overlap misses.
    auto meets = [&overlap](math::BoundingBox const& b) { return sphere_meets_box(overlap, b); };
    auto within = [&contain](math::BoundingBox const& b) { return sphere_contains_box(contain, b); };
    traverse(root_, meets, meets, within, [&](std::uint32_t id) {
        // Filtered in the action because subtrees taken whole skip the entry test; here the rule
        // holds on both paths.
        if ((exclude && *exclude == id) || entities_[id].shapes_.empty())
            return;
        action(id);
    });
}

void EntityTree::CollectShapedInSphere(entity_sphere_t const& overlap, entity_sphere_t const& contain,
                                       std::optional<std::uint32_t> exclude,
                                       std::vector<std::uint32_t>& out) const {
    // Appends to out and keeps what the caller already had in it.
    sphere_query(overlap, contain, exclude, [&out](std::uint32_t id) { out.push_back(id); });
}

void EntityTree::CollectSplitByMoving(entity_sphere_t const& overlap, entity_sphere_t const& contain,
                                      std::optional<std::uint32_t> exclude,
                                      std::vector<std::uint32_t>& moving,
                                      std::vector<std::uint32_t>& others) const {
    // Each reported id goes to exactly one of the two lists, chosen by base type and sub-type and
    // not by the speed of its shapes.
    sphere_query(overlap, contain, exclude, [&](std::uint32_t id) {
        Entity const& e = entities_[id];
        (IsIndexedSubType(e.base_type_, e.subtype_) ? moving : others).push_back(id);
    });
}

void EntityTree::QueryShapeContacts(std::uint32_t id, contact_slot_t& moving, contact_slot_t& still) const {
    // Both slots are reset first, so a slot without a contact does not show an earlier result.
    moving = {};
    still = {};
    Entity const& self = entities_[id];
    // One sphere plays both roles, so a subtree is taken whole only when it lies inside the sphere
    // being searched. The box test is coarse; the capsule test below decides the contact.
    entity_sphere_t const sphere{self.box_.centre, self.box_.radius};
    sphere_query(sphere, sphere, id, [&](std::uint32_t other_id) {
        for (collision_shape_t const& mine : self.shapes_) {
            for (collision_shape_t const& theirs : entities_[other_id].shapes_) {
                if (!capsules_overlap(mine, theirs))
                    continue;
                // The slot is chosen by the speed of the touched shape, not of its entity, so one
                // neighbour can fill both. Later contacts overwrite earlier ones: each slot ends
                // with the last contact in traversal order, not the nearest.
                contact_slot_t& slot = theirs.speed != 0.0f ? moving : still;
                slot.shape = theirs;
                slot.id = other_id;
            }
        }
    });
}

std::optional<std::uint32_t> EntityTree::FindNearestCapsule(entity_sphere_t const& overlap,
                                                            entity_sphere_t const& contain,
                                                            std::optional<std::uint32_t> exclude,
                                                            math::Vec3<float> const& probe,
                                                            nearest_capsule_t& best) const {
    // best is both input and output: the caller's value is the bar to beat. If no capsule beats
    // it, best is unchanged and the result is empty, so one best can be carried through several
    // calls.
    std::optional<std::uint32_t> found;
    sphere_query(overlap, contain, exclude, [&](std::uint32_t id) {
        for (collision_shape_t const& shape : entities_[id].shapes_) {
            math::Capsule const* c = std::get_if<math::Capsule>(&shape.geometry);
            if (c == nullptr)
                continue;
            nearest_capsule_t const candidate = capsule_gap(*c, probe);
            if (candidate < best) {
                best = candidate;
                found = id;
            }
        }
    });
    return found;
}

std::optional<std::pair<std::uint32_t, float>> EntityTree::QueryAroundEntity(std::uint32_t id) const {
    if (id >= entities_.size())
        return std::nullopt;
    Entity const& self = entities_[id];
    // front() and back() below need at least one shape, and without cells there is no
    // neighbourhood to search.
    if (self.shapes_.empty() || self.cells_.empty())
        return std::nullopt;
    // std::get throws if the variant holds another type, so the first and last shapes of the
    // entity must be capsules.
    math::Capsule const& first = std::get<math::Capsule>(self.shapes_.front().geometry);
    math::Capsule const& last = std::get<math::Capsule>(self.shapes_.back().geometry);
    // Distances are measured from the ends and middles of these two axes, not from the whole
    // shapes. An entity with one shape probes the same three points twice.
    std::array<math::Vec3<float>, 6> const probes = {first.a, (first.a + first.b) * 0.5f, first.b,
                                                     last.a,  (last.a + last.b) * 0.5f,   last.b};

    nearest_capsule_t best{false, std::numeric_limits<float>::max()};
    std::optional<std::uint32_t> found;
    auto overlaps = [](math::BoundingBox const& a, math::BoundingBox const& b) {
        // Boxes that share only a face, edge or corner count as overlapping.
        return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
               a.min.z <= b.max.z && b.min.z <= a.max.z;
    };
    // An entity listed in several of these cells yields the same candidates again, which does not
    // change the result.
    for (grid_cell_id_t const& c : self.cells_) {
        grid_cell_t const* cell = grid_cell(c);
        if (cell == nullptr)
            continue;
        for (std::size_t k = 0; k < cell->ids.size(); ++k) {
            std::uint32_t const other_id = cell->ids[k];
            if (!overlaps(cell->boxes[k], self.box_) || other_id == id)
                continue;
            Entity const& other = entities_[other_id];
            // One shape with a nonzero speed qualifies the whole entity; its still shapes are then
            // measured too.
            bool const moving = std::any_of(other.shapes_.begin(), other.shapes_.end(),
                                            [](collision_shape_t const& s) { return s.speed != 0.0f; });
            if (!moving)
                continue;
            for (collision_shape_t const& shape : other.shapes_) {
                math::Capsule const* capsule = std::get_if<math::Capsule>(&shape.geometry);
                if (capsule == nullptr)
                    continue;
                for (math::Vec3<float> const& p : probes) {
                    nearest_capsule_t const candidate = capsule_gap(*capsule, p);
                    if (candidate < best) {
                        best = candidate;
                        found = other_id;
                    }
                }
            }
        }
    }
    if (!found)
        return std::nullopt;
    // The gap is squared and the inside flag is left out: a probe 0.5 inside a surface and one 0.5
    // outside both give 0.25.
    return std::pair<std::uint32_t, float>{*found, best.gap_sq};
}

std::vector<std::uint32_t> EntityTree::CollectByBaseType(EGameItemBaseType base) const {
    std::vector<std::uint32_t> out;
    // Ids come out grouped by sub-type, in the order of GetAllEntityTypes, and within a group in
    // the order of the stored list. The result is a copy.
    for (EGameItemSub sub : GetAllEntityTypes()) {
        if (sub != EGameItemSub::None && GetBaseTypeOfEntityType(sub) == base) {
            std::vector<std::uint32_t> const& list = subtype_to_entities_[to_index(sub)];
            out.insert(out.end(), list.begin(), list.end());
        }
    }
    return out;
}

std::vector<std::uint32_t> EntityTree::CollectBySubTypes(EGameItemBaseType base) const {
    std::vector<std::uint32_t> out;
    for (EGameItemSub sub : GetAllEntityTypes()) {
        // The same gathering as CollectByBaseType, less the sub-types for which IsSubTypeOfKind
        // holds.
        if (sub != EGameItemSub::None && GetBaseTypeOfEntityType(sub) == base && !IsSubTypeOfKind(sub)) {
            std::vector<std::uint32_t> const& list = subtype_to_entities_[to_index(sub)];
            out.insert(out.end(), list.begin(), list.end());
        }
    }
    return out;
}

}  // namespace game
