// What the developer loader makes of dropped terrain files and images: heights from raw floats and
// Terrain-RGB images (sizes from the name, flat files, refused files), the world and ski-mark grid a
// new height map spans, the ground a dropped terrain is drawn with, material maps against their
// threshold, ski-mark images tiled or box-mapped, and the terrain point under a pick ray. The files
// are the fixtures in loading/dropped.

#include "game_src/loading/dropped_terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game_src/scene/editor_scene.h"
#include "game_src/scene/ground_mesh.h"
#include "misc_src/file_io.h"
#include "misc_src/png_io.h"

namespace {

namespace dropped = game::ns_dropped;

std::string Fixture(std::string const& name) { return std::string(ZUV_DROPPED_FIXTURES) + "/" + name; }

std::vector<unsigned char> Bytes(std::string const& name) {
    std::optional<std::vector<unsigned char>> bytes = misc::file_io::file_to_ubytevec(Fixture(name));
    EXPECT_TRUE(bytes.has_value()) << name;
    return bytes.value_or(std::vector<unsigned char>{});
}

std::vector<unsigned char> FloatBytes(std::vector<float> const& values) {
    std::vector<unsigned char> bytes(values.size() * sizeof(float));
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The text of what `f` throws, or none.
std::optional<std::string> Thrown(std::function<void()> const& f) {
    try {
        f();
    } catch (std::exception const& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

TEST(DroppedTerrain, RawHeightsTakeTheirSizeFromTheNameAndTheirRangeFromZ) {
    math::marray<float> const slope = dropped::HeightsFromR32(Bytes("terrain_x8_y4_z40.r32"), Fixture("terrain_x8_y4_z40.r32"));
    ASSERT_EQ(slope.size(), (math::marray_size_t{8, 4}));
    EXPECT_FLOAT_EQ(slope(0, 3), 0.0f);
    EXPECT_NEAR(slope(1, 0), 40.0f / 7.0f, 1e-4f);
    EXPECT_FLOAT_EQ(slope(7, 2), 40.0f);

    // All values equal: flat ground at 0, never a division by zero.
    math::marray<float> const flat = dropped::HeightsFromR32(Bytes("flat_x4.r32"), Fixture("flat_x4.r32"));
    ASSERT_EQ(flat.size(), (math::marray_size_t{4, 4}));  // the rows follow from the count
    for (float h : flat.data())
        EXPECT_EQ(h, 0.0f);

    // Without z the range is 500 m; the size tokens are read from the whole path.
    math::marray<float> const deep = dropped::HeightsFromR32(FloatBytes({1, 2, 3, 5}), "/maps/terrain_y2.r32");
    ASSERT_EQ(deep.size(), (math::marray_size_t{2, 2}));
    EXPECT_FLOAT_EQ(deep(1, 1), 500.0f);
    EXPECT_FLOAT_EQ(deep(1, 0), 125.0f);

    struct refused_t {
        char const* what;
        std::vector<unsigned char> bytes;
        char const* path;
        char const* message;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<refused_t> const refused = {
        {"the fixture's 33 floats for 8 x 4", Bytes("short_x8_y4.r32"), "short_x8_y4.r32", "Could not parse size"},
        {"131073 floats for 512 x 256", FloatBytes(std::vector<float>(131073, 1.0f)), "terrain_x512_y256.r32",
         "Could not parse size"},
        {"no size at all", FloatBytes({1, 2, 3, 4}), "terrain.r32", "Could not parse size"},
        {"a count the given side does not divide", FloatBytes({1, 2, 3}), "terrain_x2.r32", "Could not parse size"},
        {"a length of no whole float", {1, 2, 3, 4, 5, 6}, "terrain_x1_y1.r32", "whole number of 32-bit floats"},
        {"not a number", FloatBytes({1, nan, 3, 4}), "terrain_x2_y2.r32", "not a finite number"},
        {"empty", {}, "terrain_x0_y0.r32", "Could not parse size"},
        {"a side longer than an image's", FloatBytes(std::vector<float>(8193, 1.0f)), "terrain_x8193.r32",
         "larger than a height map may be"},
    };
    for (refused_t const& r : refused) {
        std::optional<std::string> const thrown = Thrown([&] { dropped::HeightsFromR32(r.bytes, r.path); });
        ASSERT_TRUE(thrown.has_value()) << r.what;
        EXPECT_NE(thrown->find(r.message), std::string::npos) << r.what << ": " << *thrown;
    }
}

TEST(DroppedTerrain, TerrainRgbImagesGiveMetresPerPixel) {
    math::marray<float> const hills = dropped::HeightsFromTerrainRgb(misc::load_png_rgba_f(Bytes("hills_mapbox.png")));
    ASSERT_EQ(hills.size(), (math::marray_size_t{8, 8}));
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_NEAR(hills(x, 5), 25.0f * static_cast<float>(x), 0.05f) << x;
    EXPECT_TRUE(Thrown([] { misc::load_png_rgba_f(Bytes("broken_mapbox.png")); }).has_value());
}

TEST(DroppedTerrain, ANewHeightMapSpansItsWorldAndSkiMarkGrid) {
    EXPECT_EQ(dropped::HeightMapWorldSize("hills_mapbox", {1024, 1024}), (math::Vec2<float>{512.0f, 512.0f}));
    EXPECT_EQ(dropped::HeightMapWorldSize("hills_w300_h200", {1024, 1024}), (math::Vec2<float>{300.0f, 200.0f}));
    EXPECT_EQ(dropped::HeightMapWorldSize("hills_w300_h0", {8, 4}), (math::Vec2<float>{4.0f, 2.0f}));

    struct case_t {
        math::Vec2<float> world;
        math::marray_size_t cells;
    };
    std::vector<case_t> const cases = {
        {{512.0f, 512.0f}, {4648, 4648}},  // 4654.5 cut to 4654, then to a multiple of 8
        {{4.0f, 2.0f}, {32, 16}},
        {{0.0f, 10.0f}, {0, 0}},
        {{std::numeric_limits<float>::quiet_NaN(), 10.0f}, {0, 0}},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(dropped::SkimarkGridSize(c.world), c.cells) << c.world.x << " x " << c.world.y;

    // Large worlds shrink, no further than needed: a side at most 15360 cells, at most 2^27 cells,
    // sides in multiples of 8.
    struct large_t {
        math::Vec2<float> world;
        std::int32_t min_width;
    };
    for (large_t const& l : {large_t{{2000.0f, 100.0f}, 15320}, large_t{{5000.0f, 5000.0f}, 11560}}) {
        math::Vec2<float> const world = l.world;
        math::marray_size_t const s = dropped::SkimarkGridSize(world);
        EXPECT_GE(s.width, l.min_width);
        EXPECT_LE(s.width, 15360);
        EXPECT_LE(s.product(), std::int64_t{1} << 27);
        EXPECT_EQ(s.width % 8, 0);
        EXPECT_EQ(s.height % 8, 0);
        EXPECT_NEAR(static_cast<float>(s.width) / static_cast<float>(s.height), world.x / world.y, 0.02f * world.x / world.y);
    }

    math::marray<unsigned char> const fresh = dropped::FreshSkimarkGrid({32, 16}, 7);
    ASSERT_EQ(fresh.size(), (math::marray_size_t{32, 16}));
    for (unsigned char v : fresh.data())
        EXPECT_GE(v, 192);
    EXPECT_EQ(fresh.data(), dropped::FreshSkimarkGrid({32, 16}, 7).data());
}

// The ground a dropped terrain is drawn with follows its heights over its world, its snow kinds
// drawn as snow; a terrain too large for one mesh is drawn from every few points.
TEST(DroppedTerrain, ADroppedTerrainIsDrawnFromItsOwnHeights) {
    math::marray<float> const slope = dropped::HeightsFromR32(Bytes("terrain_x8_y4_z40.r32"), Fixture("terrain_x8_y4_z40.r32"));
    std::vector<unsigned char> materials(32, 100);
    materials[9] = 150;  // out-of-bounds snow
    materials[20] = 202;
    math::marray<unsigned char> const grid({8, 4}, std::move(materials));
    auto const ground = dropped::GroundOfTerrain(slope, grid, {-2.0f, -1.0f}, {2.0f, 1.0f});
    ASSERT_EQ(ground.size(), 2u);
    game::ns_ground::BlockHandler const& snow = ground.at(static_cast<game::EGroundMaterial>(100));
    ASSERT_EQ(snow.blocks_.size(), 1u);
    math::BoundingBox const& box = snow.blocks_[0].box_;
    for (auto const& [got, want] : {std::pair{box.min, math::Vec3<float>{-2.0f, -1.0f, 0.0f}},
                                    std::pair{box.max, math::Vec3<float>{2.0f, 1.0f, 40.0f}}})
        EXPECT_LT(math::length(got - want), 1e-4f) << got.x << ", " << got.y << ", " << got.z;
    EXPECT_EQ(ground.count(static_cast<game::EGroundMaterial>(202)), 1u);
    // Materials of another size are read where they lie: grass over the right half of 2 x 1 cells.
    auto const halves = dropped::GroundOfTerrain(slope, math::marray<unsigned char>({2, 1}, {100, 202}), {-2.0f, -1.0f},
                                                 {2.0f, 1.0f});
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_GE(halves.at(static_cast<game::EGroundMaterial>(202)).blocks_[0].box_.min.x, 0.0f);

    // 2049 x 2049 points are more than one mesh takes: every 3rd point (and the last) is drawn.
    math::marray<float> const wide({2049, 2049}, std::vector<float>(2049 * 2049, 7.0f));
    math::marray<unsigned char> const snowfield({2049, 2049}, std::vector<unsigned char>(2049 * 2049, 100));
    auto const coarse = dropped::GroundOfTerrain(wide, snowfield, {0.0f, 0.0f}, {1024.0f, 1024.0f});
    EXPECT_LT(coarse.at(static_cast<game::EGroundMaterial>(100)).vbo_.vertex_count(), 3 * game::ns_ground::kMaxGroundMeshPoints);

    EXPECT_TRUE(Thrown([&] {
        dropped::GroundOfTerrain(math::marray<float>({8, 1}, std::vector<float>(8, 1.0f)),
                                 math::marray<unsigned char>({8, 1}, std::vector<unsigned char>(8, 100)), {0, 0}, {4, 1});
    }).has_value());
}

TEST(DroppedTerrain, AMaterialMapMarksWaterAtOrBelowItsThreshold) {
    EXPECT_FLOAT_EQ(dropped::MaterialThreshold("area_material_th250", true), 0.25f);
    EXPECT_FLOAT_EQ(dropped::MaterialThreshold("area_material", true), 0.5f);
    EXPECT_FLOAT_EQ(dropped::MaterialThreshold("area_material", false), 0.01f);
    EXPECT_FLOAT_EQ(dropped::MaterialThreshold("area_material_th5000", false), 1.0f);
    EXPECT_FLOAT_EQ(dropped::MaterialThreshold("area_material_th-3", false), 0.0f);

    math::marray<math::Vec4<float>> const map = misc::load_png_rgba_f(Bytes("area_material_th250.png"));
    math::marray<unsigned char> const marked = dropped::MaterialsFromValues(
        dropped::MaterialValuesFromImage(map, {8, 8}), {8, 8}, dropped::MaterialThreshold("area_material_th250", true));
    EXPECT_EQ(marked(3, 7), 200);
    EXPECT_EQ(marked(4, 0), 100);

    math::marray<unsigned char> const raw =
        dropped::MaterialsFromValues(dropped::MaterialValuesFromR32(FloatBytes({0.0f, 0.01f, 0.02f, 1.0f}), {2, 2}), {2, 2}, 0.01f);
    EXPECT_EQ(raw.data(), (std::vector<unsigned char>{200, 200, 100, 100}));

    struct refused_t {
        char const* what;
        std::function<void()> load;
    };
    std::vector<refused_t> const refused = {
        {"an image of another size", [&] { dropped::MaterialValuesFromImage(map, {8, 4}); }},
        {"a raw file of another count", [] { dropped::MaterialValuesFromR32(FloatBytes({1, 2, 3}), {2, 2}); }},
        {"values of another count", [] { dropped::MaterialsFromValues(std::vector<float>(5), {2, 2}, 0.5f); }},
    };
    for (refused_t const& r : refused) {
        std::optional<std::string> const thrown = Thrown(r.load);
        ASSERT_TRUE(thrown.has_value()) << r.what;
        EXPECT_NE(thrown->find("Wrong dimensions"), std::string::npos) << r.what;
    }
}

math::marray<unsigned char> Image(math::marray_size_t size, std::function<unsigned char(std::int32_t, std::int32_t)> f) {
    std::vector<unsigned char> cells;
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x)
            cells.push_back(f(x, y));
    return math::marray<unsigned char>(size, std::move(cells));
}

TEST(DroppedTerrain, ASkiMarkImageIsTiledThenTiledAtHalfSizeFromTheMiddle) {
    auto const image = Image({4, 4}, [](std::int32_t x, std::int32_t y) { return static_cast<unsigned char>(x + 10 * y); });
    math::marray<unsigned char> const marks = dropped::TileSkimarkImage(Image({12, 6}, [](auto, auto) { return 9; }), image);
    struct cell_t {
        std::int32_t x, y;
        unsigned char value;
    };
    std::vector<cell_t> const cells = {
        {0, 0, 0}, {5, 5, 11}, {3, 2, 23},             // full size from (0, 0)
        {6, 0, 0}, {7, 1, 22}, {8, 3, 20}, {11, 5, 22},  // half size (every other pixel) from x = 6
    };
    for (cell_t const& c : cells)
        EXPECT_EQ(marks(c.x, c.y), c.value) << c.x << ", " << c.y;

    // The fixtures as the loader decodes them: a JPEG straight to grey, a PNG by its mean.
    math::marray<unsigned char> const snow = misc::load_png_grey_u8_or_throw(Bytes("snow.jpg"));
    ASSERT_EQ(snow.size(), (math::marray_size_t{16, 16}));
    EXPECT_LT(snow(0, 0), 80);
    EXPECT_GT(snow(4, 0), 190);
    math::marray<unsigned char> const stripes = dropped::GreyFromRgba(misc::load_png_rgba_f(Bytes("stripes.png")));
    EXPECT_EQ(stripes(1, 3), 0);
    EXPECT_EQ(stripes(2, 3), 255);
    // An empty image leaves the stored one as it was.
    EXPECT_EQ(dropped::TileSkimarkImage(Image({4, 2}, [](auto, auto) { return 9; }), {}).data(),
              std::vector<unsigned char>(8, 9));
}

TEST(DroppedTerrain, BoxMappingBlendsTheThreeViewsByTheTerrainNormal) {
    // Rows alike: the image is f(u) = 60 u across.
    auto const image = Image({4, 4}, [](std::int32_t x, std::int32_t) { return static_cast<unsigned char>(60 * x); });
    auto scene_of = [](std::function<float(std::int32_t)> height_at_x) {
        game::EditorScene scene({}, {0.0f, 0.0f}, {4.0f, 4.0f}, game::SceneGrids(5, 5), {1.0f, 1.0f});
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 5; ++x)
                scene.grids_.heights_(x, y) = height_at_x(x);
        scene.skimarks_bounds_ = {0.0f, 0.0f, 4.0f, 4.0f};
        return scene;
    };
    game::EditorScene const flat = scene_of([](std::int32_t) { return 0.0f; });
    game::EditorScene const slope = scene_of([](std::int32_t x) { return static_cast<float>(x); });
    struct case_t {
        char const* what;
        game::EditorScene const& scene;
        float k;
        std::function<float(std::int32_t x, std::int32_t y)> want;  // 0..255
    };
    std::vector<case_t> const cases = {
        {"flat: the top view only", flat, 1.0f, [](std::int32_t x, std::int32_t) { return 60.0f * x; }},
        // Normal (-1, 0, 1) / sqrt 2: with k = 1 the signed weights cancel, the top view stays.
        {"slope, weights that cancel", slope, 1.0f, [](std::int32_t x, std::int32_t) { return 60.0f * x; }},
        // With k = 2 the side view (sampled at (wy, wz)) and the top view count half each.
        {"slope, k = 2", slope, 2.0f, [](std::int32_t x, std::int32_t y) { return 30.0f * y + 30.0f * x; }},
    };
    for (case_t const& c : cases) {
        math::marray<unsigned char> const marks = dropped::BoxMapSkimarkImage({4, 4}, image, c.scene, c.k, 1.0f);
        ASSERT_EQ(marks.size(), (math::marray_size_t{4, 4})) << c.what;
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 1; x < 3; ++x)  // inner columns: border normals are their neighbours'
                EXPECT_NEAR(marks(x, y), std::round(c.want(x, y)), 1.0f) << c.what << " at " << x << ", " << y;
    }
}

TEST(DroppedTerrain, APickRayFindsTheGroundItFirstMeets) {
    game::EditorScene scene({}, {-50.0f, -50.0f}, {50.0f, 50.0f}, game::SceneGrids(11, 11), {1.0f, 1.0f});
    for (float& h : scene.grids_.heights_.cells())
        h = 10.0f;
    struct case_t {
        char const* what;
        math::Vec3<float> near, far, want;
    };
    std::vector<case_t> const cases = {
        {"down through the ground", {0, 0, 100}, {20, 0, -100}, {9, 0, 10}},
        {"above the ground all along: the far point", {0, 0, 100}, {20, 5, 50}, {20, 5, 10}},
        {"past the world: clamped to its edge", {0, 0, 100}, {500, 0, 50}, {50, 0, 10}},
    };
    for (case_t const& c : cases) {
        math::Vec3<float> const at = dropped::PickTerrainPoint(scene, c.near, c.far);
        EXPECT_NEAR(at.x, c.want.x, 0.02f) << c.what;
        EXPECT_NEAR(at.y, c.want.y, 0.02f) << c.what;
        EXPECT_NEAR(at.z, c.want.z, 0.02f) << c.what;
    }
}

}  // namespace
