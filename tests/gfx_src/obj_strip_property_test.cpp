// The property the position-only passes rely on: a loaded model's strip draws exactly the triangles of
// its strip-casting parts, each once, in their winding. Checked over every model the content build
// ships and over random meshes full of shared, repeated, reversed and nearly coincident corners.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gfx_src/obj_3frame_animation.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_test_models.h"
#include "kestel_src/assets.h"
#include "support/test_support.h"

namespace {

using test::tri3f;
using v3 = math::Vec3<double>;

bool casts_into_strip(std::string const& part) {
    for (char const* prefix : {"id_", "id.", "snow", "vissnow"})
        if (part.starts_with(prefix)) return false;
    return true;
}

// The strip against the vertex buffer's triangles of the parts that cast. Triangles repeated across
// parts are drawn once by the strip.
void expect_strip_draws_faces(gfx::ObjVBO const& model, std::string const& name) {
    std::vector<tri3f> faces;
    for (gfx::ObjGroup const& part : model.parts) {
        if (!casts_into_strip(part.name)) continue;
        std::vector<tri3f> const t = test::soup_triangles(
            test::positions_at(model.vertex_buffer, 0, part.first_vertex, part.vertex_count));
        faces.insert(faces.end(), t.begin(), t.end());
    }
    std::vector<tri3f> const drawn = test::sorted(test::strip_triangles(test::positions_at(model.strip_buffer, 0)), false);
    EXPECT_EQ(drawn, test::sorted(faces, true)) << name;
}

std::vector<std::string> shipped_models() {
    std::vector<std::string> out;
    for (std::string const& vpath : kestel::assets::get_vpaths_containing({"models/"}))
        if (vpath.ends_with(".obj")) out.push_back(vpath);
    return out;
}

TEST(ObjStripProperty, EveryShippedStaticModelLoadsCleanAndItsStripDrawsItsFaces) {
    int loaded = 0;
    for (std::string const& vpath : shipped_models()) {
        if (vpath.find("/animated/") != std::string::npos) continue;
        SCOPED_TRACE(vpath);
        std::string const file = vpath.substr(vpath.rfind('/') + 1);
        test::LogCapture log;
        gfx::ObjVBO const model = gfx::LoadObjNew(file, 0, 0.95f);
        ASSERT_FALSE(model.parts.empty());
        EXPECT_GT(model.strip_buffer.vertex_count(), 0u);
        expect_strip_draws_faces(model, file);
        for (gfx::ObjGroup const& part : model.parts) EXPECT_NE(part.color, (math::Vec3<float>{})) << part.name;
        // Stand-ins are made clean: nothing to repair, nothing to report.
        EXPECT_EQ(log.text(), "") << file;
        ++loaded;
    }
    EXPECT_GE(loaded, 4);
}

TEST(ObjStripProperty, EveryShippedAnimatedModelLoadsAndEachFrameStripDrawsItsFrame) {
    int loaded = 0;
    for (std::string const& vpath : shipped_models()) {
        if (vpath.find("/animated/") == std::string::npos) continue;
        SCOPED_TRACE(vpath);
        std::string const file = vpath.substr(vpath.rfind('/') + 1);
        test::LogCapture log;
        gfx::ObjVBO const model = gfx::ObjVBO::LoadObj3FrameAnimation(file);
        for (std::size_t frame = 0; frame < 3; ++frame) {
            std::vector<tri3f> const faces = test::soup_triangles(test::positions_at(model.vertex_buffer, 20 * frame));
            std::vector<tri3f> const drawn = test::strip_triangles(test::positions_at(model.strip_buffer, 12 * frame));
            EXPECT_EQ(test::sorted(drawn, false), test::sorted(faces, true)) << "frame " << frame;
        }
        EXPECT_EQ(log.text(), "") << file;  // in particular no strip-length warning
        ++loaded;
    }
    EXPECT_GE(loaded, 1);
}

// Corners on a coarse lattice, so that soups share corners, repeat and reverse triangles, and meet
// the lattice of a second, slightly shifted copy within snapping distance.
std::string random_model(std::mt19937& rng, int objects, int triangles_per_object) {
    std::uniform_int_distribution<int> coord(0, 5);
    std::uniform_int_distribution<int> kind(0, 9);
    char const* const names[] = {"hull_a", "hull_b", "mast", "snow_roof", "id_light_2", "Sail.Main", "keel_ignore"};
    std::vector<test::obj_object_t> out;
    for (int o = 0; o < objects; ++o) {
        test::obj_object_t object{names[rng() % std::size(names)], {}, ""};
        for (int t = 0; t < triangles_per_object; ++t) {
            std::array<v3, 3> tri;
            for (v3& p : tri) p = {coord(rng) * 0.5, coord(rng) * 0.5, coord(rng) * 0.25};
            int const k = kind(rng);
            if (k == 0 && !object.triangles.empty()) tri = object.triangles.back();                   // repeated
            if (k == 1 && !object.triangles.empty()) tri = {object.triangles.back()[0], object.triangles.back()[2],
                                                            object.triangles.back()[1]};               // reversed
            if (k == 2) tri[1] = tri[0];                                                               // collapsed
            if (k == 3) tri[2].x += 0.003;                                                             // to be snapped
            object.triangles.push_back(tri);
        }
        out.push_back(std::move(object));
    }
    return test::obj_text(out);
}

TEST(ObjStripProperty, RandomModelsStripDrawsTheirFaces) {
    std::mt19937 rng(4242);
    test::LogCapture log;  // the repairs are logged; only the result matters here
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::string const text = random_model(rng, 1 + round % 4, 4 + 6 * round);
        for (int mode : {0, 1}) {
            gfx::ObjVBO const model = gfx::LoadObjFromText("random.obj", text, "", mode, 0.5f);
            expect_strip_draws_faces(model, "random");
        }
    }
}

// Height fields with holes: the shape of terrain-like props, with long strips.
TEST(ObjStripProperty, RandomGridsStripDrawsTheirFaces) {
    std::mt19937 rng(99);
    std::bernoulli_distribution hole(0.15);
    std::uniform_real_distribution<double> height(0.0, 2.0);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int const w = 3 + round * 3, h = 2 + round * 2;
        std::vector<double> z(std::size_t(w) * h);
        for (double& v : z) v = height(rng);
        auto const at = [&](int x, int y) { return v3{double(x), double(y), z[std::size_t(x + w * y)]}; };
        test::obj_object_t ground{"ground", {}, ""};
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                if (!hole(rng)) ground.triangles.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
                if (!hole(rng)) ground.triangles.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
            }
        gfx::ObjVBO const model = gfx::LoadObjFromText("grid.obj", test::obj_text({ground}), "", 0, 0.95f);
        expect_strip_draws_faces(model, "grid");
        EXPECT_EQ(model.vertex_buffer.vertex_count(), 3 * ground.triangles.size());
    }
}

}  // namespace
