/*
 * Turns a scene name, a part's base name, an extension and a build quality into the path of a part
 * file. The plain name is built first, the quality tag then goes in before the extension, and
 * path_fn_ places the result last. For "firnhorn", "occlusion_soft_r", "png" and quality 3,
 * path_fn_ receives "gen_.firnhorn.occlusion_soft_r.gq3.png".
 */
#include "game_src/serialization/scene_paths.h"

#include "util_src/exception.h"

namespace game {

std::string filename_to_quality_filename(ESceneBuildQuality quality, std::string const& filename) {
    auto const q = static_cast<std::int32_t>(quality);
    KESTEL_ASSERT_MSG(is_valid_enum(quality), "quality:" << q);
    // The number becomes part of the file name, so a quality outside these four stops here instead
    // of yielding a path with another tag.
    bool const is_valid_quality = q == 1 || q == 3 || q == 5 || q == 7;
    KESTEL_ASSERT_MSG(is_valid_quality, "quality:" << q << "name:" << filename);
    // The last dot is the one to split at, because part names contain several.
    std::size_t const dot = filename.rfind('.');
    std::string const stem = dot == std::string::npos ? filename : filename.substr(0, dot);
    std::string const extension = dot == std::string::npos ? std::string() : filename.substr(dot + 1);
    return stem + ".gq" + std::to_string(q) + "." + extension;
}

std::string filename_to_priopath(ns_serialization::ScenePaths const& paths, ESceneBuildQuality quality,
                                 std::string const& filename) {
    KESTEL_ASSERT_MSG(is_valid_enum(quality), "quality:" << static_cast<std::int32_t>(quality));
    return paths.path_fn_(filename_to_quality_filename(quality, filename));
}

}  // namespace game

namespace game::ns_serialization {

std::string ScenePaths::plain_name(std::string_view base, std::string_view extension) const {
    return "gen_." + firstname_ + "." + std::string(base) + "." + std::string(extension);
}

std::string ScenePaths::part_path(ESceneBuildQuality quality, std::string_view base,
                                  std::string_view extension) const {
    KESTEL_ASSERT_MSG(is_valid_enum(quality), "quality:" << static_cast<std::int32_t>(quality));
    return filename_to_priopath(*this, quality, plain_name(base, extension));
}

}  // namespace game::ns_serialization
