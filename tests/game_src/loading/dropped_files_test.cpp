// Files dropped on the window: what each name is taken for, the number tokens of a name, and which
// paths from outside are refused before anything reads them.

#include "game_src/loading/dropped_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"

namespace {

using game::EDroppedFileKind;

TEST(DroppedFiles, TheFirstMatchingRuleDecidesWhatAFileIs) {
    struct Case {
        char const* path;
        EDroppedFileKind kind;
    };
    Case const cases[] = {
        {"/editor/config.yaml", EDroppedFileKind::Nothing},
        {"/editor/hirschalm.scene.json.yaml", EDroppedFileKind::Nothing},  // yaml wins over the scene
        {"/editor/hirschalm.scene.json", EDroppedFileKind::Scene},
        {"/editor/overlay_paths.png", EDroppedFileKind::Overlay},
        {"/editor/terrain_x512_y256.r32", EDroppedFileKind::HeightMap},
        {"/editor/hills_mapbox.png", EDroppedFileKind::HeightMap},
        {"/editor/area_material_th250.png", EDroppedFileKind::MaterialMap},
        {"/editor/mapbox_material.png", EDroppedFileKind::MaterialMap},  // material is no height map
        {"/editor/material.r32", EDroppedFileKind::MaterialMap},
        {"/editor/material.jpg", EDroppedFileKind::SkiMarkImage},  // a material map is r32 or png
        {"/editor/snow.jpg", EDroppedFileKind::SkiMarkImage},
        {"/editor/snow.jpeg", EDroppedFileKind::SkiMarkImage},
        {"/editor/snow.png", EDroppedFileKind::SkiMarkImage},
        {"/editor/model.blend", EDroppedFileKind::Model},
        {"/material.dir/model.blend", EDroppedFileKind::Model},  // the folder's name counts for nothing
        {"/editor/notes.txt", EDroppedFileKind::Nothing},
        {"/editor/SNOW.PNG", EDroppedFileKind::Nothing},  // extensions as they stand
        {"noextension", EDroppedFileKind::Nothing},
        {"", EDroppedFileKind::Nothing},
    };
    for (Case const& c : cases)
        EXPECT_EQ(game::DroppedFileKind(c.path), c.kind) << c.path;
}

TEST(DroppedFiles, ANameCarriesNumbersAfterItsKeys) {
    struct Case {
        char const* text;
        char const* key;
        std::optional<std::int64_t> value;
    };
    Case const cases[] = {
        {"terrain_x512_y256.r32", "x", 512},
        {"terrain_x512_y256.r32", "y", 256},  // digits first, the extension after them ignored
        {"terrain_x512_y256", "z", std::nullopt},
        {"hills_z300", "z", 300},
        {"a_xb_x7", "x", 7},        // a part whose rest is no number is skipped
        {"a_th-5", "th", -5},
        {"x", "x", std::nullopt},   // nothing after the key
        {"_x3_", "x", 3},
        {"a_x99999999999999999999", "x", std::nullopt},  // too large for the number
        {"", "x", std::nullopt},
    };
    for (Case const& c : cases)
        EXPECT_EQ(game::ParseNamedIntInName(c.text, c.key), c.value) << c.text << " " << c.key;
}

TEST(DroppedFiles, OnlyAnExistingRegularFileOfSaneSizeIsTaken) {
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / "dropped_paths";
    std::filesystem::create_directories(dir);
    std::string const file = (dir / "hirschalm.scene.json").string();
    std::ofstream(file) << "{}";
    EXPECT_EQ(game::CheckDroppedPath(file), std::nullopt);
    EXPECT_TRUE(game::CheckDroppedPath(""));
    EXPECT_TRUE(game::CheckDroppedPath((dir / "missing.scene.json").string()));
    EXPECT_TRUE(game::CheckDroppedPath(dir.string()));  // a folder
    EXPECT_TRUE(game::CheckDroppedPath(file + std::string(1, '\0') + "x"));
    EXPECT_TRUE(game::CheckDroppedPath(std::string(5000, 'a')));
#ifdef __linux__
    EXPECT_TRUE(game::CheckDroppedPath("/dev/null"));  // not a regular file
#endif
}

}  // namespace
