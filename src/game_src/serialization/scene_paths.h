#pragma once
// The names of a scene's generated part files. Every part is "gen_." + first name + "." + base + "."
// + extension, with the build quality written in front of the extension:
//
//   game::ns_serialization::ScenePaths paths{asset_path_fn, exists_fn, "firnhorn"};
//   paths.load_gen_minimap_pbin(game::ESceneBuildQuality::GQ3);
//       // path_fn_("gen_.firnhorn.minimap.gq3.pbin") == "Scenes/firnhorn/gen_.firnhorn.minimap.gq3.pbin"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace game {

// Build quality of a scene's generated files. Only 1, 3, 5 and 7 are valid; file names write it as
// "gq" + the value.
enum class ESceneBuildQuality : std::int32_t {
    GQ1 = 1,
    GQ3 = 3,
    GQ5 = 5,
    GQ7 = 7,
};

// (q - 1) has no bit outside bits 1 and 2.
constexpr bool is_valid_enum(ESceneBuildQuality q) {
    return ((static_cast<std::int32_t>(q) - 1) & ~6) == 0;
}

}  // namespace game

namespace game::ns_serialization {

struct ScenePaths {
    // File name to full path: "Scenes/<first name>/" + name for the assets, folder + name on disc.
    std::function<std::string(std::string const&)> path_fn_;
    // Full path to whether the file exists; the part loaders do not use it.
    std::function<bool(std::string const&)> exists_fn_;
    std::string firstname_;

    // The plain name "gen_.<first name>.<base>.<extension>".
    std::string plain_name(std::string_view base, std::string_view extension) const;
    // The full path of a part at `quality`; asserts "is_valid_enum(quality)".
    std::string part_path(ESceneBuildQuality quality, std::string_view base,
                          std::string_view extension) const;

    std::string load_gen_scene_pbin(ESceneBuildQuality q) const { return part_path(q, "scene", "pbin"); }
    std::string load_gen_game_height_data_compressed_pbin(ESceneBuildQuality q) const {
        return part_path(q, "game_height_data_compressed", "pbin");
    }
    std::string load_gen_game_material_idx_png(ESceneBuildQuality q) const {
        return part_path(q, "game_material_idx", "png");
    }
    std::string load_gen_ski_marks_jpg(ESceneBuildQuality q) const {
        return part_path(q, "ski_marks", "jpg");
    }
    std::string load_gen_ski_marks_png(ESceneBuildQuality q) const {
        return part_path(q, "ski_marks", "png");
    }
    std::string load_gen_minimap_pbin(ESceneBuildQuality q) const { return part_path(q, "minimap", "pbin"); }
    std::string load_gen_sceneinfo_pbin(ESceneBuildQuality q) const {
        return part_path(q, "sceneinfo", "pbin");
    }
    std::string load_gen_occlusion_env_png(ESceneBuildQuality q) const {
        return part_path(q, "occlusion_env", "png");
    }
    std::string load_gen_avoiddata_png(ESceneBuildQuality q) const {
        return part_path(q, "avoiddata", "png");
    }
    std::string load_gen_blockhandlers_pbin(ESceneBuildQuality q) const {
        return part_path(q, "blockhandlers", "pbin");
    }
    std::string load_gen_occlusion_soft_r_etc2(ESceneBuildQuality q) const {
        return part_path(q, "occlusion_soft_r", "etc2");
    }
    std::string load_gen_occlusion_hard_r_etc2(ESceneBuildQuality q) const {
        return part_path(q, "occlusion_hard_r", "etc2");
    }
    std::string load_gen_occlusion_soft_r_png(ESceneBuildQuality q) const {
        return part_path(q, "occlusion_soft_r", "png");
    }
    std::string load_gen_occlusion_hard_r_png(ESceneBuildQuality q) const {
        return part_path(q, "occlusion_hard_r", "png");
    }
};

}  // namespace game::ns_serialization

namespace game {

// The name without its last extension + ".gq" + quality + "." + extension: ("a.minimap.pbin", 3)
// gives "a.minimap.gq3.pbin". Asserts "is_valid_enum(quality)" and "is_valid_quality".
std::string filename_to_quality_filename(ESceneBuildQuality quality, std::string const& filename);
// The quality file name through the paths' path function. An empty path function throws
// std::bad_function_call.
std::string filename_to_priopath(ns_serialization::ScenePaths const& paths, ESceneBuildQuality quality,
                                 std::string const& filename);

}  // namespace game
