#pragma once
// The light and season definitions: the text files under the asset folders "envs_light" and
// "envs_season" that say how a mountain looks, read into LightEnv and SeasonEnv records.
//
// Each family has exactly one base file (its path holds "base" and ".yaml"); every other file
// of the family (paths holding "base_" are left out) starts from a copy of the base, lays the files
// it includes over it and then its own keys:
//
//   # envs_season/firnhorn.yaml
//   #include "season_snowy_trees.yaml"
//   global:
//     amount_snowy_trees01_: 0.6
//   colors_:
//     Snow_Any_Normal0: 0.95 0.97 1.0 1.0
//
// so the precedence is base < includes (later over earlier) < the file. Includes are not followed
// inside included files. A definition is named by its file name up to the first '.'. A key that is
// absent or does not parse keeps the record's default.
//
// Which definitions a mountain may use is the preset table (EnvPresetNames) and the choice that
// follows from it (MountainEnvNames).
//
// Reading runs once, on the GL thread, at the loading of the general handlers; the results are
// plain values.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_src/environment/season_env.h"
#include "gfx_src/render_context.h"
#include "misc_src/string_value_blob.h"

namespace game {

// Where definition files come from: the assets in the game, texts in memory in tests.
struct env_files_t {
    // Every vpath that contains each filter (kestel::assets::get_vpaths_containing), in list order.
    std::function<std::vector<std::string>(std::vector<std::string> const& filters)> vpaths_containing;
    // A file name to its vpath (kestel::assets::find_vpath).
    std::function<std::optional<std::string>(std::string_view name)> find_vpath;
    // A vpath's whole text (kestel::assets::load_text).
    std::function<std::optional<std::string>(std::string_view vpath)> load_text;
};
env_files_t asset_env_files();

struct env_tables_t {
    std::map<std::string, gfx::LightEnv, std::less<>> lights;
    std::map<std::string, SeasonEnv, std::less<>> seasons;
    // The definition names of the two base files (also in the tables unless their paths hold
    // "base_").
    std::string base_light_name;
    std::string base_season_name;
};

// Reads every light and season definition. Throws (util::exception) when a family has no base
// file or more than one (the assertion "vps.size() == 1"), when a listed file cannot be read, and
// when an included file is not among the assets (naming the include and the file).
env_tables_t LoadEnvDefinitions(env_files_t const& files);

// The map with the entries of every file `text` includes ('#include "name"' lines), then those of
// `text` itself, assigned over it.
misc::ns_stringvalue::string_value_blob ExpandEnvIncludes(misc::ns_stringvalue::string_value_blob map,
                                                          std::string_view text, env_files_t const& files);

// The records from a map in which the base and the file have been laid together.
gfx::LightEnv ReadLightEnv(misc::ns_stringvalue::string_value_blob const& map);
// Without its id, which the loader gives.
SeasonEnv ReadSeasonEnv(misc::ns_stringvalue::string_value_blob const& map);

// "dir/firnhorn.evening.yaml" -> "firnhorn".
std::string EnvDefinitionName(std::string_view vpath);

struct env_preset_t {
    std::vector<std::string> lights;  // in day-cycle order
    std::vector<std::string> seasons;
};
// The mountains' presets by first name (the scene header's lower-case name; exact comparison).
// Built once on first call; any thread.
std::map<std::string, env_preset_t, std::less<>> const& EnvPresetNames();

// The lights (in cycle order) and seasons a mountain draws from: its preset's names that are
// loaded; with no preset, all loaded lights (name order), and all loaded seasons when the preset
// names none that is loaded. A mountain left without a light (its preset names none that is loaded)
// uses the base light, so the day cycle always has one to show while any light is loaded.
struct mountain_env_names_t {
    std::vector<std::string> lights;
    std::vector<std::string> seasons;
};
mountain_env_names_t MountainEnvNames(env_tables_t const& tables, std::string_view first_name);

// A light definition named so is a fast phase or a night phase of the day cycle ("_fast" or
// "_night" anywhere in it, any case).
bool IsFastLight(std::string_view name);
bool IsNightLight(std::string_view name);

}  // namespace game
