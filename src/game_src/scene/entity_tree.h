#pragma once
// The entity index of the loaded scene. It owns every run-time entity of the mountain (houses,
// trees, nets, lift parts, trains, moving objects, characters, the player's proxy, bullets) and
// answers which are visible, near or touching. Three structures cover the same entities: a region
// quadtree over every entity's box (x and y only), a uniform hash grid of 16 m cells over the
// entities of moving sub-types, and one id list per sub-type.
//
//   game::EntityTree tree(-500, -500, 1500, 1500);
//   std::uint32_t id = tree.AddBody(game::EGameItemSub::Tree_Gran_Tall0, box);
//   tree.MoveBody(id, new_box, 2);                 // box and an axis-aligned capsule around it
//   std::vector<std::uint32_t> near;
//   tree.CollectShapedInSphere({p, 10}, {p, 10}, std::nullopt, near);
//
// Everything lives in flat arrays indexed by id or node with free lists, so a frame that moves
// hundreds of entities allocates nothing. No lock: the index belongs to the thread that runs the
// game update and the render-data job (and to loading code while no frame runs).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <tsl/hopscotch_map.h>
#include <boost/container/small_vector.hpp>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/bounds.h"
#include "math_src/capsule.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace math {
struct Frustum;
}

namespace game {

// The base of the per-entity data records of game::ns_entitydata; owned by its entity.
struct entity_data_base_t {
    virtual ~entity_data_base_t() = default;
};

// A collision shape: its geometry (alternative 1 a capsule, 2 a triangle of a water surface; only
// capsules take part in overlap tests) and the motion of its last step.
struct collision_shape_t {
    std::variant<std::monostate, math::Capsule, std::array<math::Vec3<float>, 3>> geometry;
    math::Vec3<float> direction{0.0f, 1.0f, 0.0f};  // unit
    float speed = 0.0f;                             // m/s; non-zero counts as moving
};

// True when both shapes are capsules and they touch or overlap (the closest points of their
// segments are at most the sum of the radii apart); any other geometry never overlaps.
bool ShapesOverlap(collision_shape_t const& a, collision_shape_t const& b);
// True when any shape of one list overlaps any shape of the other, as ShapesOverlap says.
bool AnyShapeOverlaps(std::span<collision_shape_t const> a, std::span<collision_shape_t const> b);

// A cell of the uniform grid: coordinate rounded half away from zero, then divided by 16 with the
// quotient truncated, so the cell around the origin is 31 m wide and every other 16 m.
struct grid_cell_id_t {
    std::int32_t i = 0;
    std::int32_t j = 0;
    friend bool operator==(grid_cell_id_t const&, grid_cell_id_t const&) = default;
};
using cell_list_t = boost::container::small_vector<grid_cell_id_t, 9>;

struct Entity {
    boost::container::small_vector<collision_shape_t, 2> shapes_;
    cell_list_t cells_;  // the cells the box covers, recomputed whenever the box is set
    std::optional<math::Mat4> transform_;
    math::BoundingBox box_;
    std::unique_ptr<entity_data_base_t> data_;
    EGameItemBaseType base_type_ = EGameItemBaseType::None;
    EGameItemSub subtype_ = EGameItemSub::None;
    float tag_ = 0.0f;  // the creator's float, such as a creation time
    std::uint32_t id_ = 0xFFFFFFFFu;
};

// What item renderers hand over for insertion.
struct pending_entity_t {
    EGameItemSub subtype_ = EGameItemSub::None;
    math::BoundingBox box_;
    std::unique_ptr<entity_data_base_t> data_;
    std::optional<math::Mat4> transform_;
};

// A mesh outline in model space and one capsule around it.
struct entity_model_t {
    std::span<math::Vec3<float> const> points;
    math::Capsule capsule;
};

struct entity_sphere_t {
    math::Vec3<float> centre;
    float radius = 0.0f;
};

// The other entity's shape (copied) and id of a contact.
struct contact_slot_t {
    std::optional<collision_shape_t> shape;
    std::uint32_t id = 0;
};

// Ordered by the flag first (outside before inside), then by the squared gap.
struct nearest_capsule_t {
    bool inside = false;
    float gap_sq = 0.0f;
    friend auto operator<=>(nearest_capsule_t const&, nearest_capsule_t const&) = default;
};

using base_type_lists_t = std::array<std::vector<std::uint32_t>, kBaseTypeCount>;

class EntityTree {
public:
    static constexpr std::size_t kLeafEntries = 24;  // a leaf splits past this many
    static constexpr std::uint32_t kMaxDepth = 32;   // nodes this deep never split
    static constexpr std::size_t kSubTypeLists = 800;

    struct node_t {
        boost::container::small_vector<math::BoundingBox, 24> boxes;  // copies of the entities' boxes
        boost::container::small_vector<std::uint32_t, 24> ids;        // ids[k] owns boxes[k]
        math::BoundingBox bounds;                                     // entries and non-empty children
        float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
        float centre_x = 0.0f, centre_y = 0.0f;
        std::optional<std::uint32_t> parent;
        std::uint32_t first_child = 0;
        bool split = false;
        std::uint32_t depth = 0;
        std::uint32_t subtree_entries = 0;  // entries held here and below
    };

    struct grid_cell_t {
        boost::container::small_vector<std::uint32_t, 4> ids;
        boost::container::small_vector<math::BoundingBox, 4> boxes;
    };

    struct cell_hash_t {
        std::size_t operator()(grid_cell_id_t const& c) const noexcept {
            return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(c.i)) << 32) | std::uint32_t(c.j));
        }
    };

    // An empty index whose root covers the rectangle (metres).
    EntityTree(float min_x, float min_y, float max_x, float max_y);
    EntityTree(EntityTree const&) = delete;
    EntityTree& operator=(EntityTree const&) = delete;

    // Drops every entity (their data destroyed), node, cell and id list, keeping capacity; a new
    // root over the old root's rectangle.
    void Clear();

    // ---- Adding, moving, removing

    std::uint32_t AddBody(EGameItemSub subtype, math::BoundingBox const& box,
                          std::optional<float> tag = std::nullopt,
                          std::optional<math::Mat4> const& transform = std::nullopt);
    // Box from the model's points under the transform, then SetBodyShape with mode 3.
    std::uint32_t AddBodyFromPoints(EGameItemSub subtype, math::Mat4 const& transform,
                                    entity_model_t const& model);
    // A 0.1 m cube around the centre of everything indexed (the origin when empty).
    std::uint32_t AddPointBody(EGameItemSub subtype);
    // Mode 1: no shape. Otherwise the model's capsule under the transform, shortened by 2 radii
    // (mode 3) or 3 radii (modes above 3) first.
    void SetBodyShape(std::uint32_t id, entity_model_t const& model, math::Mat4 const& transform, int mode);
    // Sets the box; mode 1 drops the shapes, mode 2 makes one axis-aligned capsule around the box,
    // mode 3 that capsule shortened by 2 radii, other modes keep the shapes.
    Entity& MoveBody(std::uint32_t id, math::BoundingBox const& box, int mode);
    void SetBodyBox(std::uint32_t id, math::BoundingBox const& box);
    // Brings the quadtree and the grid up to date with the entity's current box.
    void ReinsertBody(std::uint32_t id);
    // Adds each pending entity (box, transform, data), then destroys what is left and empties it.
    void InsertEntities(std::vector<pending_entity_t>& pending);
    static void DestroyEntityVector(std::vector<pending_entity_t>& pending);
    // Removes every entity of every sub-type (proxies included) of these base types.
    void EraseByBaseType(std::span<EGameItemBaseType const> base_types);
    // Removes each queued entity once, then empties the queue. An id queued twice, or one whose
    // entity is already gone, is skipped, so a slot never enters the free list twice.
    void FlushRemovedIds(std::vector<std::uint32_t>& queue);

    // ---- Queries (entity_tree_queries.cpp)

    // Empties the lists, then appends every visible entity to the list of its base type.
    void CollectVisibleByBaseType(math::Frustum const& frustum, base_type_lists_t& lists) const;
    // The traversal from `node`, appending without emptying.
    void CollectVisible(std::uint32_t node, math::Frustum const& frustum, base_type_lists_t& lists) const;
    // Entities with shapes whose boxes meet the sphere; `contain` decides when a whole subtree is
    // inside (all corners strictly inside).
    void CollectShapedInSphere(entity_sphere_t const& overlap, entity_sphere_t const& contain,
                               std::optional<std::uint32_t> exclude, std::vector<std::uint32_t>& out) const;
    void CollectSplitByMoving(entity_sphere_t const& overlap, entity_sphere_t const& contain,
                              std::optional<std::uint32_t> exclude, std::vector<std::uint32_t>& moving,
                              std::vector<std::uint32_t>& others) const;
    // The last capsule contact met with a moving shape (speed not 0) and with a still one.
    void QueryShapeContacts(std::uint32_t id, contact_slot_t& moving, contact_slot_t& still) const;
    // Improves `best` with the capsules near `probe`; the id that improved it last.
    std::optional<std::uint32_t> FindNearestCapsule(entity_sphere_t const& overlap,
                                                    entity_sphere_t const& contain,
                                                    std::optional<std::uint32_t> exclude,
                                                    math::Vec3<float> const& probe,
                                                    nearest_capsule_t& best) const;
    // The moving entity (sharing grid cells) whose capsule surface is nearest to the entity's probe
    // points, with the squared gap. The entity's first and last shapes must be capsules (another
    // kind there throws); an entity without shapes, or an id the index never gave, finds nothing.
    std::optional<std::pair<std::uint32_t, float>> QueryAroundEntity(std::uint32_t id) const;
    std::vector<std::uint32_t> CollectByBaseType(EGameItemBaseType base) const;
    // As CollectByBaseType, without the proxy sub-types.
    std::vector<std::uint32_t> CollectBySubTypes(EGameItemBaseType base) const;

    // ---- Inspection

    Entity& entity(std::uint32_t id) { return entities_[id]; }
    Entity const& entity(std::uint32_t id) const { return entities_[id]; }
    std::size_t slot_count() const { return entities_.size(); }
    // The entities held: the slots that are not free.
    std::size_t entity_count() const { return entities_.size() - free_ids_.size(); }
    // Every slot, indexed by id (free slots included).
    std::span<Entity const> entities() const { return entities_; }
    std::vector<std::uint32_t> const& free_ids() const { return free_ids_; }
    std::vector<node_t> const& nodes() const { return nodes_; }
    std::vector<std::uint32_t> const& free_nodes() const { return free_nodes_; }
    std::uint32_t root() const { return root_; }
    // The node holding the id, or none.
    std::optional<std::uint32_t> node_of(std::uint32_t id) const;
    // The grid cell's ids, or nullptr when the cell is not in the grid.
    grid_cell_t const* grid_cell(grid_cell_id_t cell) const;
    std::vector<std::uint32_t> const& subtype_list(EGameItemSub sub) const {
        return subtype_to_entities_[to_index(sub)];
    }

    // Sorts the free-node list when `ascending` says it is not, then removes and returns the first
    // run of four consecutive indices; none when there is no such run.
    static std::optional<std::uint32_t> TakeRunOfFour(std::vector<std::uint32_t>& free_nodes,
                                                      bool& ascending);

    // The grid cell of a coordinate: rounded (halves away from zero), then divided by 16 truncating.
    // The coordinate is first clamped to +-kMaxCellCoordinate, and NaN counts as 0, so every float
    // has a cell.
    static std::int32_t CellOf(float coordinate);
    // The cells of a box, i outermost; none when the box covers more than kMaxBoxCells cells (such a
    // box, e.g. one of the root's size, stays out of the contact grid instead of entering millions
    // of cells; the quadtree still holds it).
    static cell_list_t CellsOf(math::BoundingBox const& box);
    static constexpr float kMaxCellCoordinate = 16777216.0f;  // 2^24 m, far past any world
    static constexpr std::int64_t kMaxBoxCells = 4096;        // 64 x 64 cells, about 1 km square

private:
    template <typename EntryTest, typename RegionTest, typename Contained, typename Action>
    void traverse(std::uint32_t node, EntryTest const& entry_test, RegionTest const& region_test,
                  Contained const& contained, Action const& action) const;
    template <typename Action>
    void take_subtree(std::uint32_t node, Action const& action) const;
    template <typename Action>
    void sphere_query(entity_sphere_t const& overlap, entity_sphere_t const& contain,
                      std::optional<std::uint32_t> exclude, Action const& action) const;

    void set_box(Entity& e, math::BoundingBox const& box);
    void remove_entity(std::uint32_t id);

    void init_node(std::uint32_t index, std::optional<std::uint32_t> parent, std::uint32_t depth, float min_x,
                   float min_y, float max_x, float max_y);
    std::uint32_t place_from(std::uint32_t node, math::BoundingBox const& box) const;
    void tree_insert(std::uint32_t id, math::BoundingBox const& box);
    void tree_remove(std::uint32_t id);
    void split_node(std::uint32_t node);
    std::uint32_t take_four_nodes();
    void free_subtree_children(std::uint32_t node);
    bool recompute_bounds(std::uint32_t node);
    void propagate_from(std::optional<std::uint32_t> node);
    void add_subtree_count(std::uint32_t node, std::int64_t delta);

    void grid_insert(std::uint32_t id, math::BoundingBox const& box, cell_list_t const& cells);
    void grid_remove(std::uint32_t id);

    std::vector<Entity> entities_;
    std::vector<std::uint32_t> free_ids_;
    tsl::hopscotch_map<std::uint32_t, cell_list_t> grid_ids_;
    tsl::hopscotch_map<grid_cell_id_t, grid_cell_t, cell_hash_t> grid_;
    std::vector<node_t> nodes_;
    std::vector<std::uint32_t> free_nodes_;
    bool free_nodes_ascending_ = true;
    tsl::hopscotch_map<std::uint32_t, std::uint32_t> node_of_;
    std::uint32_t max_depth_ = kMaxDepth;
    std::uint32_t root_ = 0;
    std::vector<std::vector<std::uint32_t>> subtype_to_entities_;
};

}  // namespace game
