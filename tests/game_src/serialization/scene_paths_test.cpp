/*
 * Checks how the file names of a scene's generated assets are put together: the scene name and
 * build quality become part of the name, and a path callback then adds the folder. A small helper
 * supplies a callback that only joins strings. The tests compare complete names, probe which
 * quality numbers are accepted, and call through an empty callback.
 */
#include "game_src/serialization/scene_paths.h"

#include <gtest/gtest.h>

#include <functional>

#include "util_src/exception.h"

namespace {

using game::ESceneBuildQuality;
using game::ns_serialization::ScenePaths;

ScenePaths assets_of(std::string const& first) {
    // The name is captured by value because the parameter may refer to a temporary string, which
    // is gone by the time the callback runs.
    return {[first](std::string const& file) { return "Scenes/" + first + "/" + file; }, {}, first};
}

TEST(ScenePaths, PartNamesCarryTheQualityBeforeTheExtension) {
    ScenePaths const p = assets_of("F");
    ESceneBuildQuality const q = ESceneBuildQuality::GQ3;
    struct case_t {
        std::string got;
        char const* want;
    };
    // GQ1, GQ5 and GQ7 are mixed in with GQ3, so a suffix that ignored the argument would fail
    // here.
    case_t const cases[] = {
        {p.load_gen_sceneinfo_pbin(q), "Scenes/F/gen_.F.sceneinfo.gq3.pbin"},
        {p.load_gen_minimap_pbin(q), "Scenes/F/gen_.F.minimap.gq3.pbin"},
        {p.load_gen_scene_pbin(ESceneBuildQuality::GQ7), "Scenes/F/gen_.F.scene.gq7.pbin"},
        {p.load_gen_game_height_data_compressed_pbin(ESceneBuildQuality::GQ1),
         "Scenes/F/gen_.F.game_height_data_compressed.gq1.pbin"},
        {p.load_gen_game_material_idx_png(q), "Scenes/F/gen_.F.game_material_idx.gq3.png"},
        {p.load_gen_ski_marks_jpg(q), "Scenes/F/gen_.F.ski_marks.gq3.jpg"},
        {p.load_gen_ski_marks_png(q), "Scenes/F/gen_.F.ski_marks.gq3.png"},
        {p.load_gen_occlusion_env_png(q), "Scenes/F/gen_.F.occlusion_env.gq3.png"},
        {p.load_gen_avoiddata_png(q), "Scenes/F/gen_.F.avoiddata.gq3.png"},
        {p.load_gen_blockhandlers_pbin(ESceneBuildQuality::GQ5), "Scenes/F/gen_.F.blockhandlers.gq5.pbin"},
        {p.load_gen_occlusion_soft_r_etc2(q), "Scenes/F/gen_.F.occlusion_soft_r.gq3.etc2"},
        {p.load_gen_occlusion_hard_r_etc2(q), "Scenes/F/gen_.F.occlusion_hard_r.gq3.etc2"},
        {p.load_gen_occlusion_soft_r_png(q), "Scenes/F/gen_.F.occlusion_soft_r.gq3.png"},
        {p.load_gen_occlusion_hard_r_png(q), "Scenes/F/gen_.F.occlusion_hard_r.gq3.png"},
    };
    for (case_t const& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(ScenePaths, OnlyQualitiesOneThreeFiveSevenAreValid) {
    // The range passes both ends and includes zero and the even numbers: of twelve values, four
    // are accepted and eight must throw.
    for (int q = -2; q <= 9; ++q) {
        SCOPED_TRACE(q);
        bool const valid = q == 1 || q == 3 || q == 5 || q == 7;
        auto const quality = static_cast<ESceneBuildQuality>(q);
        EXPECT_EQ(game::is_valid_enum(quality), valid);
        if (valid) {
            // Only the last extension moves: for 5, "a.minimap.pbin" becomes "a.minimap.gq5.pbin".
            EXPECT_EQ(game::filename_to_quality_filename(quality, "a.minimap.pbin"),
                      "a.minimap.gq" + std::to_string(q) + ".pbin");
        } else {
            EXPECT_THROW(assets_of("F").load_gen_sceneinfo_pbin(quality), util::exception);
            EXPECT_THROW(game::filename_to_quality_filename(quality, "a.pbin"), util::exception);
        }
    }
}

TEST(ScenePaths, AnEmptyPathFunctionIsABadCall) {
    ScenePaths const p{{}, {}, "F"};
    // The quality is a valid one, so the exception comes from calling the empty function and not
    // from the quality check.
    EXPECT_THROW(game::filename_to_priopath(p, ESceneBuildQuality::GQ3, "x.pbin"), std::bad_function_call);
}

}  // namespace
