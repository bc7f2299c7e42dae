// The baked models of the people, animals, vehicles and moving objects, read with the game's loaders
// under the file names their renderers ask for: each must exist, load, be of its kind's size as the
// player sees it (the character renderer draws these 1.33 times as large), stand where its renderer
// places it, and stay within the face budget of the software renderer the tests draw with. The
// walking animals must have three key frames that differ, as a walk does, with their feet on the
// ground in each.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx_src/obj_3frame_animation.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_test_models.h"
#include "kestel_src/assets.h"
#include "support/test_support.h"

namespace {

using vec3f = math::Vec3<float>;

struct box_t {
    vec3f lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    void add(vec3f p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    vec3f size() const { return hi - lo; }
};

constexpr float kDrawScale = 1.33f;

// Sizes as drawn, in metres: height (z) and length along the facing (y).
struct figure_case_t {
    char const* file;
    float min_height, max_height;
    float min_length, max_length;
    int max_triangles;
    bool glass_and_lamps;  // has "window..." and "glow..." parts
};

// Vertical extent as drawn (the loader's vertex buffer holds position first).
box_t bounds_of(gl::GLVBOHolder const& buffer, std::size_t offset) {
    box_t b;
    for (vec3f const& p : test::positions_at(buffer, offset))
        b.add(p * kDrawScale);
    return b;
}

bool has_part_starting(gfx::ObjVBO const& model, std::string const& prefix) {
    return std::any_of(model.parts.begin(), model.parts.end(),
                       [&](gfx::ObjGroup const& g) { return g.name.starts_with(prefix); });
}

TEST(ModelContent, PeopleAndVehiclesLoadAtTheirSizeOnTheGround) {
    std::vector<figure_case_t> cases = {
        {"npc_skier0.obj", 1.5f, 1.95f, 1.4f, 2.0f, 900, false},
        {"npc_skier1.obj", 1.5f, 1.95f, 1.4f, 2.0f, 900, false},
        {"npc_kid.obj", 0.9f, 1.4f, 0.8f, 1.4f, 900, false},
        {"npc_snowboarder0.obj", 1.4f, 1.9f, 1.3f, 1.8f, 900, false},
        {"npc_sledge0.obj", 0.9f, 1.4f, 1.1f, 1.7f, 900, false},
        {"npc_snowscooter0.obj", 1.5f, 2.1f, 2.4f, 3.4f, 1000, true},
        {"standing_snowgroomer0.obj", 2.0f, 3.2f, 3.6f, 5.0f, 1500, true},
        {"standing_snowgroomer1.obj", 2.0f, 3.2f, 3.6f, 5.0f, 1500, true},
        {"npc_standingmoose0.obj", 1.8f, 3.0f, 2.2f, 3.6f, 1000, false},
        {"npc_standingmoose1.obj", 1.6f, 2.6f, 2.0f, 3.4f, 1000, false},
    };
    for (int i = 0; i < 28; ++i)
        cases.push_back({nullptr, 1.55f, 1.95f, 1.4f, 2.0f, 900, false});
    std::vector<std::string> names;
    for (int i = 0; i < static_cast<int>(cases.size()); ++i)
        names.push_back(cases[i].file ? cases[i].file : "npc_standingskier" + std::to_string(i - 10) + ".obj");

    for (std::size_t i = 0; i < cases.size(); ++i) {
        figure_case_t const& c = cases[i];
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(kestel::assets::can_find_vpath(names[i]));
        gfx::ObjVBO const model = gfx::LoadObjNew(names[i], 0, 0.95f);
        box_t const b = bounds_of(model.vertex_buffer, 0);
        EXPECT_NEAR(b.lo.z, 0.0f, 0.02f) << "stands on the ground";
        EXPECT_GE(b.size().z, c.min_height);
        EXPECT_LE(b.size().z, c.max_height);
        EXPECT_GE(b.size().y, c.min_length);
        EXPECT_LE(b.size().y, c.max_length);
        EXPECT_LE(model.vertex_buffer.vertex_count() / 3, static_cast<std::size_t>(c.max_triangles));
        EXPECT_EQ(has_part_starting(model, "window"), c.glass_and_lamps);
        EXPECT_EQ(has_part_starting(model, "glow"), c.glass_and_lamps);
    }
}

// The train renderer draws its cars and the road vehicles at their own size, facing +y, wheels on the
// ground, middle at the origin; the sleeper piece is a unit block it scales.
TEST(ModelContent, TrainsAndRoadVehiclesLoadAtTheirSizeAlongTheirLength) {
    struct case_t {
        char const* file;
        float min_height, max_height;
        float min_length, max_length;
        bool windows, glow;
        bool headlight_markers = false;  // "id_light" triangles, from which the renderer casts beams
    };
    std::vector<case_t> const cases = {
        {"train_locomotive0.obj", 3.8f, 4.6f, 13.8f, 14.3f, true, true, true},
        {"train_wagon0.obj", 3.6f, 4.0f, 13.8f, 14.3f, true, false},
        {"train_footbridge.obj", 0.99f, 1.01f, 0.99f, 1.01f, false, false},
        {"standing_car0.obj", 1.3f, 1.6f, 4.0f, 4.7f, true, true},
        {"standing_car1.obj", 1.3f, 1.6f, 4.0f, 4.7f, true, true},
        {"standing_car2.obj", 1.3f, 1.6f, 4.0f, 4.7f, true, true},
        {"standing_car3.obj", 1.3f, 1.6f, 4.0f, 4.7f, true, true},
        {"standing_carbuss0.obj", 2.9f, 3.4f, 11.5f, 12.2f, true, true},
        {"standing_carbuss1.obj", 2.9f, 3.4f, 11.5f, 12.2f, true, true},
        {"standing_carbuss2.obj", 2.9f, 3.4f, 11.5f, 12.2f, true, true},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(kestel::assets::can_find_vpath(c.file));
        gfx::ObjVBO const model = gfx::LoadObjNew(c.file, 0, 0.95f);
        box_t b;
        for (vec3f const& p : test::positions_at(model.vertex_buffer, 0))
            b.add(p);
        EXPECT_NEAR(b.lo.z, 0.0f, 0.02f) << "stands on the ground";
        EXPECT_NEAR(b.lo.y + b.hi.y, 0.0f, 0.2f) << "its middle at the origin";
        EXPECT_GE(b.size().z, c.min_height);
        EXPECT_LE(b.size().z, c.max_height);
        EXPECT_GE(b.size().y, c.min_length);
        EXPECT_LE(b.size().y, c.max_length);
        if (c.min_length > 2.0f)
            EXPECT_LT(b.size().x, b.size().y) << "longer than wide";
        EXPECT_EQ(has_part_starting(model, "window"), c.windows);
        EXPECT_EQ(has_part_starting(model, "glow"), c.glow);
        EXPECT_EQ(has_part_starting(model, "id_light"), c.headlight_markers);
        for (gfx::ObjGroup const& part : model.parts)
            if (part.name.starts_with("id_light"))
                for (vec3f const& p : part.positions)
                    EXPECT_GT(p.y, b.hi.y - 0.2f) << part.name << ": a beam starts at the nose";
    }
}

struct animal_case_t {
    char const* file;
    float min_height, max_height;  // with antlers
    float min_length, max_length;  // nose to tail
};

TEST(ModelContent, AnimalsWalkOnTheGroundThroughThreeDifferentFrames) {
    animal_case_t const cases[] = {
        {"NPC_AnimatedBear0.obj", 1.0f, 1.7f, 1.7f, 2.8f},  {"NPC_AnimatedDeer0.obj", 1.6f, 2.6f, 1.5f, 2.5f},
        {"NPC_AnimatedDeer1.obj", 1.0f, 1.7f, 1.1f, 1.9f},  {"NPC_AnimatedMoose0.obj", 1.9f, 3.2f, 2.3f, 3.6f},
        {"NPC_AnimatedWolf0.obj", 0.7f, 1.2f, 1.2f, 2.0f},  {"NPC_AnimatedFox0.obj", 0.35f, 0.75f, 0.7f, 1.3f},
    };
    for (animal_case_t const& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(kestel::assets::can_find_vpath(std::string("animated/") + c.file));
        test::LogCapture log;
        gfx::ObjVBO const model = gfx::ObjVBO::LoadObj3FrameAnimation(c.file);
        EXPECT_EQ(log.text(), "");
        ASSERT_GT(model.vertex_buffer.vertex_count(), 0u);
        EXPECT_LE(model.vertex_buffer.vertex_count() / 3, 1000u);
        std::vector<std::vector<vec3f>> frames;
        for (std::size_t f = 0; f < 3; ++f) {
            frames.push_back(test::positions_at(model.vertex_buffer, 20 * f));
            box_t const b = bounds_of(model.vertex_buffer, 20 * f);
            EXPECT_NEAR(b.lo.z, 0.0f, 0.05f * b.size().z) << "frame " << f << " has a foot on the ground";
            EXPECT_GE(b.size().z, c.min_height) << "frame " << f;
            EXPECT_LE(b.size().z, c.max_height) << "frame " << f;
            EXPECT_GE(b.size().y, c.min_length) << "frame " << f;
            EXPECT_LE(b.size().y, c.max_length) << "frame " << f;
        }
        // The legs swing: the outer frames move the feet well apart.
        float stride = 0.0f;
        for (std::size_t v = 0; v < frames[0].size(); ++v)
            stride = std::max(stride, math::length(frames[2][v] - frames[0][v]) * kDrawScale);
        EXPECT_GT(stride, 0.08f * (c.min_length + c.max_length) * 0.5f);
    }
}

// The moving objects: sliders rest on the snow (lying along +y, or upright for those the renderer
// tips over), rollers turn about the x axis through their origin.
struct moving_case_t {
    char const* file;
    enum { resting, lying, upright, rolling } stance;
};

TEST(ModelContent, MovingObjectsRestOrTurnWhereTheirRendererPutsThem) {
    moving_case_t const cases[] = {
        {"Moving_Slider_PistPole0.obj", moving_case_t::lying},    {"Moving_Slider_Snowboard0.obj", moving_case_t::lying},
        {"Moving_Slider_SkiPole0.obj", moving_case_t::upright},   {"Moving_Slider_Skis0.obj", moving_case_t::lying},
        {"Moving_Slider_Skis1.obj", moving_case_t::upright},      {"Moving_Slider_Sledge0.obj", moving_case_t::lying},
        {"Moving_Slider_SnowBall0.obj", moving_case_t::resting},    {"Moving_Slider_SnowBall1.obj", moving_case_t::resting},
        {"Moving_Slider_Test.obj", moving_case_t::resting},         {"Moving_SnowPebble.obj", moving_case_t::rolling},
        {"Moving_Rolling_CarWheel0.obj", moving_case_t::rolling}, {"Moving_Rolling_SnowBall0.obj", moving_case_t::rolling},
        {"Moving_Rolling_SnowBall1.obj", moving_case_t::rolling}, {"Moving_Rolling_SnowBall2.obj", moving_case_t::rolling},
        {"Moving_Rolling_SnowBall3.obj", moving_case_t::rolling}, {"Moving_Rolling_IceBall0.obj", moving_case_t::rolling},
        {"Moving_Rolling_IceBall1.obj", moving_case_t::rolling},  {"Moving_Rolling_IceBall2.obj", moving_case_t::rolling},
        {"Moving_Rolling_IceBall3.obj", moving_case_t::rolling},
        {"Moving_RollingTriggered_Rock0.obj", moving_case_t::rolling},
        {"Moving_RollingTriggered_TreeLog0.obj", moving_case_t::rolling},
        {"Moving_RollingTriggered_TreeLogWheel0.obj", moving_case_t::rolling},
    };
    for (moving_case_t const& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(kestel::assets::can_find_vpath(c.file));
        gfx::ObjVBO const model = gfx::LoadObjNew(c.file, 1, 0.95f);
        box_t b;
        for (vec3f const& p : test::positions_at(model.vertex_buffer, 0))
            b.add(p);
        vec3f const s = b.size();
        switch (c.stance) {
        case moving_case_t::resting:
            EXPECT_NEAR(b.lo.z, 0.0f, 0.01f);
            break;
        case moving_case_t::lying:
            EXPECT_NEAR(b.lo.z, 0.0f, 0.01f);
            EXPECT_GE(s.y, s.z);
            break;
        case moving_case_t::upright:
            EXPECT_NEAR(b.lo.z, 0.0f, 0.01f);
            EXPECT_GT(s.z, 5.0f * std::max(s.x, s.y));
            break;
        case moving_case_t::rolling:
            EXPECT_NEAR(b.lo.y + b.hi.y, 0.0f, 0.1f * s.y);
            EXPECT_NEAR(b.lo.z + b.hi.z, 0.0f, 0.1f * s.z);
            break;
        }
    }
}

}  // namespace
