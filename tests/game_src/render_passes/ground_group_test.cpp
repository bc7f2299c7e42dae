// The ground group's choices: which kinds are drawn with which program, lit by which material and
// tinted by which season colours.

#include "game_src/render_passes/ground_group.h"

#include <gtest/gtest.h>

#include "game_src/renderers/ground_renderer.h"
#include "game_src/environment/season_env.h"

namespace {

using game::ns_framedata::GroundPatchDraw;
using game::ns_framedata::GroundRenderData;

// ResetGroundKinds must run first, because the loop only adds a range to entries already in
// data.materials. A requested kind with no entry there is silently skipped, so it gets no range.
GroundRenderData WithPatches(std::initializer_list<std::uint8_t> kinds) {
    GroundRenderData data;
    game::ResetGroundKinds(data);
    for (auto& entry : data.materials)
        if (std::find(kinds.begin(), kinds.end(), entry.material) != kinds.end())
            entry.patches.push_back(GroundPatchDraw{.first = 1, .count = 10, .join = 2});
    return data;
}

// Keeps the order of the programs, so comparing the result with a list checks the drawing order as
// well as the selection.
std::vector<int> Kinds(std::vector<game::ground_program_t> const& programs) {
    std::vector<int> out;
    for (auto const& p : programs)
        out.push_back(p.kind);
    return out;
}

TEST(GroundGroup, DrawsOnlyTableKindsTheSceneHasAMeshForAndThatHaveRanges) {
    GroundRenderData const data = WithPatches({100, 101, 200, 202, 204});
    // No grass mesh: no grass, whatever the render data lists. 101 has no program.
    EXPECT_EQ(Kinds(game::DrawableGroundKinds(data, {100, 101, 200, 204})), (std::vector<int>{100, 204, 200}));
    // Stone after the plain kinds; a mesh without ranges draws nothing.
    EXPECT_EQ(Kinds(game::DrawableGroundKinds(data, {100, 200, 201, 202, 204, 206})),
              (std::vector<int>{100, 202, 204, 200}));
    EXPECT_TRUE(game::DrawableGroundKinds(WithPatches({}), {100, 200}).empty());
}

TEST(GroundGroup, ProgramsFollowTheGroundAndShaderQualities) {
    auto const& programs = game::GroundPrograms();
    auto const& snow = programs.front();
    ASSERT_EQ(snow.kind, 100);
    // The second argument picks between the plain and the _LowGfx program, the third sets the
    // GFX_QUALITY suffix.
    EXPECT_EQ(game::GroundProgramName(snow, 3, 5), "GroundSnow:GFX_QUALITY 5");
    EXPECT_EQ(game::GroundProgramName(snow, 1, 5), "GroundSnow_LowGfx:GFX_QUALITY 5");
    // The suffix is not always the number passed in: 4 is named as quality 3, while 5 and 7 keep
    // their own.
    EXPECT_EQ(game::GroundProgramName(snow, 1, 4), "GroundSnow_LowGfx:GFX_QUALITY 3");
    for (auto const& p : programs) {
        // Only kind 100 changes its program name at ground quality 1; the other kinds keep theirs
        // and take just the suffix.
        if (p.kind != 100) {
            EXPECT_EQ(game::GroundProgramName(p, 1, 7), std::string(p.program) + ":GFX_QUALITY 7");
        }
    }
}

TEST(GroundGroup, AKindWithoutItsOwnMaterialIsLitAsHardGroundButKeepsItsTints) {
    game::SeasonEnv season;
    // Names and values are parallel lists, so an entry added to one needs its partner at the same
    // index in the other.
    season.materials_.names = {"GroundHard", "Snow_Any_Normal"};
    season.materials_.values = {game::EnvMaterial{}, game::EnvMaterial{}};
    season.colors_.names = {"Hard_Ice", "Hard_Ice0", "Hard_Ice1"};
    season.colors_.values = {{1, 1, 1, 1}, {0.5f, 0.6f, 0.8f, 1.0f}, {0.4f, 0.5f, 0.6f, 0.5f}};
    EXPECT_EQ(game::GroundMaterialName(season, 100), "Snow_Any_Normal");
    // The season has no material of its own for 204, so the lookup falls back to GroundHard, while
    // the tints checked below still come from the Hard_Ice colours.
    EXPECT_EQ(game::GroundMaterialName(season, 204), "GroundHard");

    game::ground_colours_t const c = game::GroundColours(season, 204, 0.5f);
    EXPECT_EQ(c.material, (math::Vec3<float>{0.25f, 0.25f, 0.25f}));  // the scale squared
    // Hard_Ice0 has intensity 1, so only the scale shows: 0.6 x 1 x 0.5 = 0.3. Hard_Ice1 below has
    // intensity 0.5, giving 0.4 x 0.5 x 0.5 = 0.1.
    EXPECT_EQ(c.colour0, (math::Vec3<float>{0.25f, 0.3f, 0.4f}));
    EXPECT_EQ(c.colour1, (math::Vec3<float>{0.1f, 0.125f, 0.15f}));  // rgb x intensity x scale
    // A colour the season lacks shows red.
    EXPECT_EQ(game::GroundColours(season, 202, 1.0f).colour0, (math::Vec3<float>{1, 0, 0}));
}

TEST(GroundGroup, SkiMarkCoordinatesSpanTheRectangle) {
    // The rectangle runs from (100, 200) to (300, 600), so x and y hold 1/200 and 1/400, and z and
    // w the offsets 100/200 and 200/400. For x = 300 that gives 1.5 - 0.5 = 1.
    math::Vec4<float> const m = game::SkiMarksRectOpt({100, 200, 300, 600});
    auto uv = [&](float x, float y) { return math::Vec2<float>{x * m.x - m.z, y * m.y - m.w}; };
    EXPECT_EQ(uv(100, 200), (math::Vec2<float>{0, 0}));
    EXPECT_EQ(uv(300, 600), (math::Vec2<float>{1, 1}));
    EXPECT_EQ(uv(200, 400), (math::Vec2<float>{0.5f, 0.5f}));
    EXPECT_EQ(game::SkiMarksRectOpt({5, 5, 5, 5}), (math::Vec4<float>{}));  // no extent, no division
}

}  // namespace
