/*
 * Exercises a spatial index that keeps each entity in a quadtree and, for moving sub-types, also
 * in a grid of contact cells. Bodies are added, moved and removed by id, and the tests read nodes,
 * free lists and cells directly to check that both structures stay in step. Removal goes through a
 * queue of ids that is flushed, after which slots and nodes are used again. The query tests then
 * give entities collision shapes, since most of those searches consider only entities that have
 * some.
 */
#include "game_src/scene/entity_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "math_src/bounds.h"
#include "math_src/frustum.h"
#include "util_src/exception.h"

namespace {

using game::EGameItemBaseType;
using game::EGameItemSub;
using game::EntityTree;
using V3 = math::Vec3<float>;

// The boxes stand on the ground with z from 0 to 2, so the sphere queries below put their centres
// at z = 1, half way up.
math::BoundingBox box_at(float x, float y, float half = 1.0f) {
    return math::box_from_min_max({x - half, y - half, 0}, {x + half, y + half, 2});
}

// A tree over (0, 0)..(100, 100): its root's centre is (50, 50).
EntityTree small_tree() {
    return EntityTree(0, 0, 100, 100);
}

// Counts by walking the tree instead of trusting the stored subtree_entries. The four children of
// a split node have consecutive indices starting at first_child.
std::size_t entries_in(EntityTree const& t, std::uint32_t node) {
    EntityTree::node_t const& n = t.nodes()[node];
    std::size_t count = n.ids.size();
    if (n.split) {
        for (std::uint32_t c = 0; c < 4; ++c)
            count += entries_in(t, n.first_child + c);
    }
    return count;
}

// Takes a copy, so results whose order is not promised can be compared without changing the
// caller's list.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(EntityTree, HelloEntities) {
    EntityTree tree = small_tree();
    std::uint32_t const house = tree.AddBody(EGameItemSub::House_Barnyard0, box_at(20, 20, 4));
    std::uint32_t const deer = tree.AddBody(EGameItemSub::NPC_AnimatedDeer0, box_at(30, 20), 12.5f);
    EXPECT_EQ(tree.entity(house).base_type_, EGameItemBaseType::House);
    EXPECT_EQ(tree.entity(deer).tag_, 12.5f);
    EXPECT_EQ(tree.entity(deer).id_, deer);
    // Only the moving sub-type is in the grid.
    EXPECT_NE(tree.grid_cell({1, 1}), nullptr);
    // The deer's box spans 29 to 31 in x and 19 to 21 in y, which lies in cell 1 on both axes.
    EXPECT_EQ(tree.grid_cell({1, 1})->ids, (boost::container::small_vector<std::uint32_t, 4>{deer}));
    // After the move the box spans 59 to 61, inside cell 3, so cell (1, 1) loses its last entry
    // and is dropped altogether. The move also gives the deer its one shape.
    tree.MoveBody(deer, box_at(60, 60), 2);
    EXPECT_EQ(tree.grid_cell({1, 1}), nullptr);
    ASSERT_EQ(tree.entity(deer).shapes_.size(), 1u);
    EXPECT_EQ(tree.CollectByBaseType(EGameItemBaseType::NPC), std::vector<std::uint32_t>{deer});
}

TEST(EntityTree, GridCellsAreSixteenMetresAndThirtyOneAroundTheOrigin) {
    struct case_t {
        float x;
        std::int32_t cell;
    };
    // Cell borders lie half a metre before the multiples of 16, seen from the origin: 15.5 already
    // belongs to cell 1 and 31.5 to cell 2. The negative side mirrors this, so cell 0 reaches from
    // -15.5 to 15.5 and is 31 m wide.
    case_t const cases[] = {{-15.4f, 0},  {15.4f, 0}, {15.5f, 1}, {16.0f, 1},
                            {-15.5f, -1}, {31.4f, 1}, {31.5f, 2}, {-40.0f, -2}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(EntityTree::CellOf(c.x), c.cell);
    }
    // In x both ends fall into cell 0; in y the box runs from 0 to 20 and so covers cells 0 and 1.
    game::cell_list_t const cells = EntityTree::CellsOf(math::box_from_min_max({-15.4f, 0, 0}, {15.4f, 20, 0}));
    EXPECT_EQ(cells, (game::cell_list_t{{0, 0}, {0, 1}}));
    EXPECT_EQ(EntityTree::CellsOf(math::box_from_min_max({15.5f, 0, 0}, {16, 0, 0})),
              (game::cell_list_t{{1, 0}}));
}

// Coordinates no float-to-int conversion could take (NaN, infinities, values past the int range)
// still give a cell, and a box too large for the contact grid gets no cells at all.
TEST(EntityTree, EveryCoordinateHasACellAndHugeBoxesNone) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    struct case_t {
        float x;
        std::int32_t cell;
    };
    // NaN maps to cell 0, and values too far out are pinned to 1048576 cells (2 to the power 20)
    // on their side, so the cell number stays within an int.
    case_t const cases[] = {{nan, 0}, {inf, 1048576}, {-inf, -1048576}, {3e9f, 1048576}, {-1e30f, -1048576}};
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(EntityTree::CellOf(c.x), c.cell);
    }

    struct box_case_t {
        char const* what;
        math::BoundingBox box;
        std::size_t cells;
    };
    // The limit is 4096 cells. From 16 to 1039 lie cells 1 to 64, and 64 * 64 = 4096 still passes;
    // 1040 opens cell 65, and 65 * 64 = 4160 is too many. The total counts, not the side: the thin
    // box is one cell wide but about 12500 long. NaN corners both map to cell 0, which gives one
    // cell.
    box_case_t const boxes[] = {
        {"the first index's root", math::box_from_min_max({-16000, -16000, 0}, {16000, 16000, 0}), 0},
        {"a long thin box", math::box_from_min_max({0, 0, 0}, {200000, 10, 0}), 0},
        {"64 x 64 cells", math::box_from_min_max({16, 16, 0}, {1039, 1039, 0}), 4096},
        {"65 x 64 cells", math::box_from_min_max({16, 16, 0}, {1040, 1039, 0}), 0},
        {"NaN corners", math::box_from_min_max({nan, nan, 0}, {nan, nan, 0}), 1},
    };
    for (box_case_t const& c : boxes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EntityTree::CellsOf(c.box).size(), c.cells);
    }

    // Entered into the index, such a box stays in the quadtree and out of the grid.
    EntityTree tree(-16000, -16000, 16000, 16000);
    // NPC_Kid is a moving sub-type that would normally enter the grid, so its empty cell list can
    // only come from the size of the box.
    std::uint32_t const huge = tree.AddBody(EGameItemSub::NPC_Kid, boxes[0].box);
    EXPECT_TRUE(tree.entity(huge).cells_.empty());
    EXPECT_TRUE(tree.node_of(huge).has_value());
}

TEST(EntityTree, TheTwentyFifthEntrySplitsALeaf) {
    EntityTree tree = small_tree();
    // The 24 trees cover 9 to 34 in x and 9 to 11 in y, well inside the quarter from 0 to 50. They
    // fill the root to its limit without splitting it.
    for (int k = 0; k < 24; ++k)
        tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(10.0f + k, 10.0f));
    EXPECT_FALSE(tree.nodes()[0].split);
    std::uint32_t const straddler = tree.AddBody(EGameItemSub::House_House0, box_at(50, 50, 3));
    EXPECT_TRUE(tree.nodes()[0].split);
    // The house straddles the centre and stays in the root; the trees went to the first quarter.
    EXPECT_EQ(tree.node_of(straddler), 0u);
    EXPECT_EQ(tree.nodes()[0].ids.size(), 1u);
    EXPECT_EQ(tree.nodes()[tree.nodes()[0].first_child].ids.size(), 24u);
    EXPECT_EQ(entries_in(tree, 0), 25u);
    // The stored count includes the node's own entries and those of its children: 1 house + 24
    // trees.
    EXPECT_EQ(tree.nodes()[0].subtree_entries, 25u);
    // The root's bounds hold everything.
    EXPECT_EQ(tree.nodes()[0].bounds.min.x, 9.0f);
    // The lower bound is that of the first tree, 10 - 1 = 9, and the upper that of the house, 50 +
    // 3 = 53; a node's bounds include what its children hold.
    EXPECT_EQ(tree.nodes()[0].bounds.max.x, 53.0f);
}

TEST(EntityTree, NodesThirtyTwoDeepNeverSplit) {
    // Points at the origin fit every quarter down the tree exactly (powers of two): each insertion
    // past the 24th pushes them all one level down, until depth 32.
    EntityTree tree(-1, -1, 1, 1);
    math::BoundingBox const point = math::box_from_min_max({0, 0, 0}, {0, 0, 0});
    // 32 of the 40 extra points use up the levels, and the other 8 show that the deepest leaf
    // simply grows past 24.
    for (int k = 0; k < 24 + 40; ++k)
        tree.AddBody(EGameItemSub::Tree_Gran_Tall0, point);
    std::uint32_t const holder = *tree.node_of(0);
    EXPECT_EQ(tree.nodes()[holder].depth, 32u);
    EXPECT_FALSE(tree.nodes()[holder].split);
    EXPECT_EQ(tree.nodes()[holder].ids.size(), 64u);
}

TEST(EntityTree, AnEmptiedSubtreeCollapsesAndItsNodesAreReused) {
    EntityTree tree = small_tree();
    std::vector<std::uint32_t> trees;
    for (int k = 0; k < 24; ++k)
        trees.push_back(tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(10.0f + k, 10.0f)));
    // The id is kept in a vector because FlushRemovedIds takes the queue by reference and empties
    // it.
    std::vector<std::uint32_t> house{tree.AddBody(EGameItemSub::House_House0, box_at(50, 50, 3))};
    ASSERT_TRUE(tree.nodes()[0].split);
    std::size_t const node_count = tree.nodes().size();
    // The root and its four children.
    EXPECT_EQ(node_count, 5u);
    tree.FlushRemovedIds(trees);
    EXPECT_TRUE(tree.nodes()[0].split);  // the root still holds the house
    tree.FlushRemovedIds(house);
    EXPECT_FALSE(tree.nodes()[0].split);
    // The children are released only once the whole subtree is empty; the root itself stays as
    // node 0 and becomes a leaf again.
    EXPECT_EQ(tree.free_nodes(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(math::is_empty_box(tree.nodes()[0].bounds));
    // These trees all lie in the last quarter. One insertion splits one level at most, so the 25th
    // needs a single block of four nodes.
    for (int k = 0; k < 25; ++k)
        tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(60.0f + k % 10, 60.0f + k / 10));
    EXPECT_TRUE(tree.nodes()[0].split);
    EXPECT_EQ(tree.nodes().size(), node_count);  // the four freed nodes, as a block
    EXPECT_TRUE(tree.free_nodes().empty());
}

// Children are addressed as first_child + 0 to 3, so a split needs four consecutive indices and
// cannot use scattered free nodes.
TEST(EntityTree, SplitsTakeTheFirstRunOfFourFreeNodes) {
    struct case_t {
        std::vector<std::uint32_t> free;
        bool ascending;
        std::optional<std::uint32_t> taken;
        std::vector<std::uint32_t> left;
    };
    // The flag tells whether the free list is already in ascending order. In the first row {7, 3,
    // 4, 5, 6} is put in order, 3 to 6 are taken and 7 is left. In the second the longest run is
    // 5, 6, 7, one short, so nothing is taken. In the third the run 1 to 9 gives up its first
    // four.
    case_t const cases[] = {
        {{7, 3, 4, 5, 6}, false, 3, {7}},
        {{3, 5, 6, 7, 9}, true, std::nullopt, {3, 5, 6, 7, 9}},
        {{9, 1, 2, 3, 4, 5, 6, 7, 8}, false, 1, {5, 6, 7, 8, 9}},
        {{}, true, std::nullopt, {}},
    };
    for (case_t const& c : cases) {
        std::vector<std::uint32_t> free = c.free;
        bool ascending = c.ascending;
        EXPECT_EQ(EntityTree::TakeRunOfFour(free, ascending), c.taken);
        EXPECT_EQ(free, c.left);
        // The list is left in order and the flag set even when no run was found, as the second and
        // the empty row show.
        EXPECT_TRUE(ascending);
    }
}

TEST(EntityTree, FreedIdsAreHandedOutFirstAndQueuedTwiceRemovedOnce) {
    EntityTree tree = small_tree();
    std::uint32_t const a = tree.AddBody(EGameItemSub::NPC_Kid, box_at(10, 10));
    std::uint32_t const b = tree.AddBody(EGameItemSub::NPC_Kid, box_at(20, 10));
    std::uint32_t const c = tree.AddBody(EGameItemSub::NPC_Kid, box_at(30, 10));
    // Entity b is queued twice. The second mention must be ignored, or its slot would enter the
    // free list twice and later be given to two entities.
    std::vector<std::uint32_t> queue{b, a, b};
    tree.FlushRemovedIds(queue);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(tree.free_ids(), (std::vector<std::uint32_t>{b, a}));
    EXPECT_EQ(tree.subtype_list(EGameItemSub::NPC_Kid), std::vector<std::uint32_t>{c});
    EXPECT_EQ(tree.entity(b).subtype_, EGameItemSub::None);
    // The most recently freed slot first; each slot once.
    EXPECT_EQ(tree.AddBody(EGameItemSub::NPC_Kid, box_at(40, 10)), a);
    EXPECT_EQ(tree.AddBody(EGameItemSub::NPC_Kid, box_at(50, 10)), b);
    EXPECT_EQ(tree.AddBody(EGameItemSub::NPC_Kid, box_at(60, 10)), 3u);
    // The same holds for a slot that was reused in between: the first mention removes the new
    // occupant, the second finds it gone. Of the four live entities three remain.
    std::vector<std::uint32_t> stale{a, a};
    tree.FlushRemovedIds(stale);
    EXPECT_EQ(tree.free_ids(), std::vector<std::uint32_t>{a});
    EXPECT_EQ(entries_in(tree, 0), 3u);
}

TEST(EntityTree, EraseByBaseTypeRemovesProxiesToo) {
    EntityTree tree = small_tree();
    tree.AddBody(EGameItemSub::Lift_Sitt0, box_at(10, 10));
    tree.AddBody(EGameItemSub::Lift_Proxy_Cabin, box_at(11, 10));
    std::uint32_t const tree_id = tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(12, 10));
    EGameItemBaseType const lifts[] = {EGameItemBaseType::Lift};
    // Unlike the catalogue's lists per base type, erasing covers proxies, so the cabin goes along
    // with the ordinary lift.
    tree.EraseByBaseType(lifts);
    EXPECT_TRUE(tree.CollectByBaseType(EGameItemBaseType::Lift).empty());
    EXPECT_EQ(entries_in(tree, 0), 1u);
    EXPECT_EQ(tree.free_ids().size(), 2u);
    EXPECT_EQ(tree.grid_cell({0, 0}), nullptr);  // the cabin left the grid
    EXPECT_EQ(tree.CollectByBaseType(EGameItemBaseType::Tree), std::vector<std::uint32_t>{tree_id});
}

TEST(EntityTree, ShapesFromModelsAndBoxes) {
    EntityTree tree = small_tree();
    std::vector<V3> const outline{{-1, -1, 0}, {1, 1, 4}};
    math::Mat4 m = math::mat4_identity();
    // Elements 3 and 7 are the x and y translation, so the matrix shifts the model by (50, 60) and
    // leaves z alone. The corner (-1, -1, 0) of the outline therefore lands at (49, 59, 0).
    m.m[3] = 50;
    m.m[7] = 60;
    std::uint32_t const pole =
        tree.AddBodyFromPoints(EGameItemSub::Standing_PistPole, m, {outline, {{0, 0, 0}, {0, 0, 4}, 0.5f}});
    game::Entity const& e = tree.entity(pole);
    EXPECT_EQ(e.box_.min, (V3{49, 59, 0}));
    ASSERT_EQ(e.shapes_.size(), 1u);
    math::Capsule const& c = std::get<math::Capsule>(e.shapes_[0].geometry);
    // The segment from z = 0 to 4 loses 2 * 0.5 = 1 in all, half of it at each end, which leaves
    // 0.5 to 3.5.
    EXPECT_NEAR(c.a.z, 0.5f, 1e-5f);  // shortened by two radii (mode 3)
    EXPECT_NEAR(c.b.z, 3.5f, 1e-5f);
    EXPECT_EQ(e.shapes_[0].direction, (V3{0, 1, 0}));
    EXPECT_EQ(e.shapes_[0].speed, 0.0f);

    // A capsule that ends with no length gets end b 0.05 radii below end a.
    tree.SetBodyShape(pole, {outline, {{0, 0, 1}, {0, 0, 1}, 2.0f}}, m, 2);
    math::Capsule const& dot = std::get<math::Capsule>(tree.entity(pole).shapes_[0].geometry);
    // With a radius of 2 the gap is 0.05 * 2 = 0.1, which keeps the segment from having zero
    // length.
    EXPECT_NEAR(dot.b.z, dot.a.z - 0.1f, 1e-6f);
    // Setting a shape replaces the former one; here the model brings no usable capsule, and the
    // entity ends up with no shapes at all.
    tree.SetBodyShape(pole, {outline, {}}, m, 1);
    EXPECT_TRUE(tree.entity(pole).shapes_.empty());

    std::uint32_t const point = EntityTree(0, 0, 10, 10).AddPointBody(EGameItemSub::Moving_SnowPebble);
    EXPECT_EQ(point, 0u);
    EntityTree empty = small_tree();
    std::uint32_t const p = empty.AddPointBody(EGameItemSub::Moving_SnowPebble);
    // A point body gets a box 0.1 m wide around the origin, not an empty one.
    EXPECT_NEAR(empty.entity(p).box_.max.x - empty.entity(p).box_.min.x, 0.1f, 1e-6f);
    EXPECT_NEAR(empty.entity(p).box_.centre.x, 0.0f, 1e-6f);
}

TEST(EntityTree, MovingWithinItsNodeUpdatesInPlace) {
    EntityTree tree = small_tree();
    // 25 trees split the root first, so that the kid can change nodes at all.
    for (int k = 0; k < 25; ++k)
        tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(10.0f + k, 10.0f));
    std::uint32_t const kid = tree.AddBody(EGameItemSub::NPC_Kid, box_at(20, 30));
    std::uint32_t const node = *tree.node_of(kid);
    tree.SetBodyBox(kid, box_at(21, 31));
    EXPECT_EQ(tree.node_of(kid), node);
    // The stored bounds must follow the move even though the kid keeps its node: 31 + 1 = 32.
    EXPECT_EQ(tree.nodes()[node].bounds.max.y, 32.0f);
    tree.SetBodyBox(kid, box_at(80, 80));
    EXPECT_NE(tree.node_of(kid), node);
    // The move to (21, 31) had brought the kid into this cell, since its box then reached y = 32.
    // Leaving for (80, 80) must clear it.
    EXPECT_EQ(tree.grid_cell({1, 2}), nullptr);
    ASSERT_NE(tree.grid_cell({5, 5}), nullptr);
    // A cell keeps a copy of each box beside the id, so the copy has to be renewed with every
    // move; 80 + 1 = 81 is the new edge.
    EXPECT_EQ(tree.grid_cell({5, 5})->boxes[0].max.x, 81.0f);
}

// ---- Queries

TEST(EntityTreeQueries, SphereQueriesTakeOnlyShapedEntitiesInside) {
    EntityTree tree = small_tree();
    std::uint32_t const near = tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(10, 10));
    tree.MoveBody(near, box_at(10, 10), 2);
    std::uint32_t const touching = tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(16, 10));
    tree.MoveBody(touching, box_at(16, 10), 2);  // its box starts 5 m from the centre: only touches
    std::uint32_t const shapeless = tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(11, 10));
    std::uint32_t const kid = tree.AddBody(EGameItemSub::NPC_Kid, box_at(9, 10));
    tree.MoveBody(kid, box_at(9, 10), 2);
    game::entity_sphere_t const sphere{{10, 10, 1}, 5};

    std::vector<std::uint32_t> in;
    // The first sphere decides which boxes overlap, the second which subtrees are taken whole. The
    // touching tree is left out because contact at exactly the radius does not count, and the
    // shapeless one because it has nothing to collide with.
    tree.CollectShapedInSphere(sphere, sphere, std::nullopt, in);
    EXPECT_EQ(sorted(in), sorted({near, kid}));
    in.clear();
    // The third argument names an entity to skip, so that a body can search around itself.
    tree.CollectShapedInSphere(sphere, sphere, near, in);
    EXPECT_EQ(in, std::vector<std::uint32_t>{kid});

    std::vector<std::uint32_t> moving;
    std::vector<std::uint32_t> others;
    tree.CollectSplitByMoving(sphere, sphere, std::nullopt, moving, others);
    EXPECT_EQ(moving, std::vector<std::uint32_t>{kid});
    EXPECT_EQ(others, std::vector<std::uint32_t>{near});
    (void)shapeless;
}

TEST(EntityTreeQueries, AContainedSubtreeIsTakenWhole) {
    EntityTree tree = small_tree();
    for (int k = 0; k < 25; ++k) {
        std::uint32_t const id =
            tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(10.0f + k % 5, 10.0f + k / 5, 0.2f));
        tree.MoveBody(id, tree.entity(id).box_, 2);
    }
    // The overlap sphere misses most boxes, but the containment sphere holds the whole quarter.
    std::vector<std::uint32_t> in;
    // Of the 25 boxes only the one at (10, 10) overlaps the first sphere: its nearest corner (9.8,
    // 9.8) is about 13.9 m away, while the next box, at (11, 10), begins about 14.6 m away. The
    // second sphere encloses the bounds of all of them, so the rest are taken without a test of
    // their own.
    tree.CollectShapedInSphere({{0, 0, 1}, 14.5f}, {{12, 12, 1}, 10}, std::nullopt, in);
    EXPECT_EQ(in.size(), 25u);
}

TEST(EntityTreeQueries, FrustumQueriesListByBaseType) {
    EntityTree tree(-100, -100, 100, 100);
    std::uint32_t const house = tree.AddBody(EGameItemSub::House_House0, box_at(0, 0));
    tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(90, 90));
    std::uint32_t const tree_near = tree.AddBody(EGameItemSub::Tree_Gran_Tall0, box_at(2, 2));
    // A camera above the origin looking down -z sees a 10 m square around the origin: its eight
    // corners, near plane first (corner k: x from bit 2, y from bit 1, z from bit 0).
    math::Frustum f;
    for (int k = 0; k < 8; ++k)
        f.corners_[k] = {(k & 4) ? 10.0f : -10.0f, (k & 2) ? 10.0f : -10.0f, (k & 1) ? -50.0f : 50.0f};
    // The planes are derived from the corners, so this call must come after all eight are set.
    f.make_planes();
    game::base_type_lists_t lists;
    // A leftover entry in a list the query does not fill: it must be gone afterwards, which shows
    // that the lists are emptied first and not appended to.
    lists[game::to_index(EGameItemBaseType::Lift)] = {99};
    tree.CollectVisibleByBaseType(f, lists);
    EXPECT_TRUE(lists[game::to_index(EGameItemBaseType::Lift)].empty());
    EXPECT_EQ(lists[game::to_index(EGameItemBaseType::House)], std::vector<std::uint32_t>{house});
    EXPECT_EQ(lists[game::to_index(EGameItemBaseType::Tree)], std::vector<std::uint32_t>{tree_near});
}

TEST(EntityTreeQueries, ContactsAndNearestCapsules) {
    EntityTree tree = small_tree();
    std::uint32_t const player = tree.AddBody(EGameItemSub::Character_PlayerProxy, box_at(20, 20));
    tree.MoveBody(player, box_at(20, 20), 2);
    std::uint32_t const pole = tree.AddBody(EGameItemSub::Standing_PistPole, box_at(21, 20));
    tree.MoveBody(pole, box_at(21, 20), 2);
    std::uint32_t const kid = tree.AddBody(EGameItemSub::NPC_Kid, box_at(19, 20));
    // The speed is set after MoveBody, on the shape that call has just built. It is what tells the
    // kid from the pole in the contact query below.
    tree.MoveBody(kid, box_at(19, 20), 2).shapes_[0].speed = 3.0f;

    game::contact_slot_t moving;
    game::contact_slot_t still;
    // The player overlaps both neighbours: its box spans 19 to 21 in x, the kid's 18 to 20 and the
    // pole's 20 to 22. Each slot takes the contact of its own kind.
    tree.QueryShapeContacts(player, moving, still);
    EXPECT_EQ(moving.id, kid);
    ASSERT_TRUE(moving.shape.has_value());
    EXPECT_EQ(moving.shape->speed, 3.0f);
    EXPECT_EQ(still.id, pole);

    // The large start distance lets the first candidate win; the search then updates this record
    // as it finds nearer ones.
    game::nearest_capsule_t best{false, 1e9f};
    std::optional<std::uint32_t> const hit =
        tree.FindNearestCapsule({{25, 20, 1}, 10}, {{25, 20, 1}, 10}, player, {25, 20, 1}, best);
    EXPECT_EQ(hit, pole);
    EXPECT_FALSE(best.inside);
}

TEST(EntityTreeQueries, AroundAnEntityOnlyMovingNeighboursCount) {
    EntityTree tree = small_tree();
    // Writes the capsule and speed straight into the entity, because MoveBody would derive a shape
    // from the box and the distances below need exact numbers. The box is the segment grown by the
    // radius, which requires a to be the lower end on every axis.
    auto capsule_entity = [&](EGameItemSub sub, math::Vec3<float> a, math::Vec3<float> b, float r,
                              float speed) {
        math::BoundingBox const box = math::box_from_min_max(a - V3{r, r, r}, b + V3{r, r, r});
        std::uint32_t const id = tree.AddBody(sub, box);
        game::collision_shape_t shape;
        shape.geometry = math::Capsule{a, b, r};
        shape.speed = speed;
        tree.entity(id).shapes_ = {shape};
        return id;
    };
    std::uint32_t const kid = capsule_entity(EGameItemSub::NPC_Kid, {20, 20, 0}, {20, 20, 2}, 0.5f, 1);
    capsule_entity(EGameItemSub::House_House0, {21, 20, 0}, {21, 20, 2}, 3.0f,
                   0);  // overlapping, not in the grid
    EXPECT_FALSE(tree.QueryAroundEntity(kid).has_value());

    // A moving skier whose capsule surface lies 0.3 m from the kid's probes.
    std::uint32_t const skier =
        capsule_entity(EGameItemSub::NPC_Skier0, {20.8f, 20, 0}, {20.8f, 20, 2}, 0.5f, 2);
    auto const found = tree.QueryAroundEntity(kid);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->first, skier);
    // The result is a squared distance. The axes are 0.8 m apart and the skier's radius is 0.5, so
    // 0.3 m remain, and 0.3 * 0.3 = 0.09.
    EXPECT_NEAR(found->second, 0.09f, 1e-5f);

    // One whose capsule holds every probe point never becomes the answer.
    tree.entity(skier).shapes_[0].speed = 0;  // no longer moving
    EXPECT_FALSE(tree.QueryAroundEntity(kid).has_value());
    // This capsule surrounds the kid's whole axis with a radius of 2. It moves and shares the grid
    // cells, so being enclosed is the one reason it is not reported.
    capsule_entity(EGameItemSub::NPC_Skier1, {20, 20, -1}, {20, 20, 3}, 2.0f, 2);
    EXPECT_FALSE(tree.QueryAroundEntity(kid).has_value());
}

// An entity without shapes has no probe points, and an id the index never gave has no entity: both
// find nothing instead of reading past a list.
TEST(EntityTreeQueries, AroundAnEntityWithoutShapesOrAnUnknownIdNothingIsFound) {
    EntityTree tree = small_tree();
    std::uint32_t const moving = tree.AddBody(EGameItemSub::NPC_Skier0, box_at(20, 20));
    game::collision_shape_t shape;
    shape.geometry = math::Capsule{{20, 20, 0}, {20, 20, 2}, 0.5f};
    shape.speed = 2;
    tree.entity(moving).shapes_ = {shape};
    std::uint32_t const bare = tree.AddBody(EGameItemSub::NPC_Kid, box_at(20, 20));
    ASSERT_TRUE(tree.entity(bare).shapes_.empty());
    // The bare entity shares its cells with a moving neighbour that does have a shape, so the
    // empty result below comes from its own missing shapes and not from an empty surrounding.
    ASSERT_FALSE(tree.entity(bare).cells_.empty());
    EXPECT_FALSE(tree.QueryAroundEntity(bare).has_value());
    // Ids start at 0, so slot_count() is the first one past the end.
    EXPECT_FALSE(tree.QueryAroundEntity(static_cast<std::uint32_t>(tree.slot_count())).has_value());
    EXPECT_FALSE(tree.QueryAroundEntity(0xFFFFFFFFu).has_value());
}

TEST(EntityTreeQueries, CollectBySubTypesLeavesProxiesOut) {
    EntityTree tree = small_tree();
    std::uint32_t const ghost = tree.AddBody(EGameItemSub::Character_GhostProxy, box_at(10, 10));
    std::uint32_t const player = tree.AddBody(EGameItemSub::Character_PlayerProxy, box_at(10, 10));
    // Both entities are proxies: the search by sub-type list skips them, while the search by base
    // type returns them.
    EXPECT_TRUE(tree.CollectBySubTypes(EGameItemBaseType::Character).empty());
    EXPECT_EQ(tree.CollectByBaseType(EGameItemBaseType::Character),
              (std::vector<std::uint32_t>{ghost, player}));
}

TEST(EntityTree, ClearKeepsTheRootRectangle) {
    EntityTree tree(-10, -20, 30, 40);
    // 30 entries force a split, so the single node left after Clear shows that the children are
    // gone as well.
    for (int k = 0; k < 30; ++k)
        tree.AddBody(EGameItemSub::NPC_Kid, box_at(0, 0));
    tree.Clear();
    EXPECT_EQ(tree.slot_count(), 0u);
    EXPECT_EQ(tree.nodes().size(), 1u);
    EXPECT_EQ(tree.nodes()[0].min_y, -20.0f);
    EXPECT_EQ(tree.nodes()[0].max_x, 30.0f);
    EXPECT_EQ(tree.grid_cell({0, 0}), nullptr);
    EXPECT_TRUE(tree.subtype_list(EGameItemSub::NPC_Kid).empty());
}

TEST(EntityTreeQueries, ShapesOverlapWhenCapsulesTouch) {
    auto capsule = [](V3 a, V3 b, float r) {
        game::collision_shape_t shape;
        shape.geometry = math::Capsule{a, b, r};
        return shape;
    };
    game::collision_shape_t const upright = capsule({0, 0, 0}, {0, 0, 2}, 0.5f);
    struct case_t {
        game::collision_shape_t other;
        bool overlaps;
    };
    // Two capsules overlap when the distance between their segments is at most the sum of the
    // radii. Side by side the limit is 0.5 + 0.5 = 1, so 1 counts and 1.01 does not. The crossing
    // one passes 0.5 above the top end. The sphere at z = 6 is 4 m from the end at z = 2: 3.4 +
    // 0.5 = 3.9 falls short and 3.5 + 0.5 = 4 just touches.
    case_t const cases[] = {
        {capsule({1, 0, 1}, {1, 0, 3}, 0.5f), true},      // side by side, exactly touching
        {capsule({1.01f, 0, 1}, {1.01f, 0, 3}, 0.5f), false},
        {capsule({-3, 0, 2.5f}, {3, 0, 2.5f}, 0.5f), true},  // crossing above the top end
        {capsule({0, 0, 6}, {0, 0, 6}, 3.4f), false},      // a sphere above, short of the end
        {capsule({0, 0, 6}, {0, 0, 6}, 3.5f), true},
        {game::collision_shape_t{}, false},                // no geometry never overlaps
    };
    for (case_t const& c : cases) {
        // Both orders are tried because the answer must not depend on which shape comes first,
        // including the pair where one has no geometry.
        EXPECT_EQ(game::ShapesOverlap(upright, c.other), c.overlaps);
        EXPECT_EQ(game::ShapesOverlap(c.other, upright), c.overlaps);
    }
}

}  // namespace
