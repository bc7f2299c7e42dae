/*
 * Turns light and season definition texts into two tables of records keyed by name, and picks from
 * them the names a mountain may use. LoadEnvDefinitions drives the reading: for each family it
 * finds the base file, then ReadFamily lays each definition's text over the parsed base with
 * ExpandEnvIncludes and hands the merged map to ReadLightEnv or ReadSeasonEnv. File access goes
 * through the env_files_t callbacks, which asset_env_files binds to the assets. MountainEnvNames
 * combines the finished tables with the fixed preset table, so it needs them loaded first.
 */
#include "game_src/environment/env_definitions.h"

#include <algorithm>
#include <cctype>

#include "kestel_src/assets.h"
#include "util_src/exception.h"
#include "util_src/log.h"
#include "util_src/object_id.h"

namespace game {
namespace {

using misc::ns_stringvalue::string_value_blob;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The entries under section `name`, re-keyed without "name.".
string_value_blob Section(string_value_blob const& map, std::string_view name) {
    string_value_blob out;
    // The size test demands at least one character after the dot and keeps key[name.size()] in
    // range. With name "global", "global.wind_" becomes "wind_", while "global." and
    // "global2.wind_" are passed over.
    for (auto const& [key, value] : map.values)
        if (key.size() > name.size() + 1 && key.starts_with(name) && key[name.size()] == '.')
            out.values.emplace(key.substr(name.size() + 1), value);
    return out;
}

// Whatever m holds on entry serves as the default for keys the map lacks. Season materials rely on
// this: they come in as copies of the base material and change just the fields given.
void ReadMaterialFields(string_value_blob const& fields, EnvMaterial& m) {
    misc::property_map::get_vec4(fields, "color_", m.color_);
    misc::property_map::get_float(fields, "alpha_", m.alpha_);
    misc::property_map::get_float(fields, "emission_", m.emission_);
    misc::property_map::get_float(fields, "sunSpecular_", m.sunSpecular_);
    misc::property_map::get_float(fields, "sunShine_", m.sunShine_);
}

// The base file of each family; exactly one must match. A missing base would leave the environment
// handler nothing to start from, so it ends the loading step here with the count found.
std::string get_base_light_vpath(env_files_t const& files) {
    std::vector<std::string> const vps = files.vpaths_containing({"envs_light", "base", ".yaml"});
    KESTEL_ASSERT_MSG(vps.size() == 1, "the light definitions need exactly one base file (a path holding "
                                       "\"envs_light\", \"base\" and \".yaml\"); found "
                                           << vps.size());
    return vps.front();
}

std::string get_base_season_vpath(env_files_t const& files) {
    std::vector<std::string> const vps = files.vpaths_containing({"envs_season", "base", ".yaml"});
    KESTEL_ASSERT_MSG(vps.size() == 1, "the season definitions need exactly one base file (a path holding "
                                       "\"envs_season\", \"base\" and \".yaml\"); found "
                                           << vps.size());
    return vps.front();
}

std::string LoadText(env_files_t const& files, std::string const& vpath) {
    std::optional<std::string> text = files.load_text(vpath);
    KESTEL_ASSERT_MSG(text.has_value(), "cannot read the environment definition " << vpath);
    // Dereferencing the optional gives an lvalue, so without the move the whole text would be
    // copied.
    return std::move(*text);
}

// The definition files of a family: every ".yaml" path under its folder except those holding
// "base_", in list order.
std::vector<std::string> DefinitionVpaths(env_files_t const& files, std::string const& folder) {
    std::vector<std::string> vps = files.vpaths_containing({folder, ".yaml"});
    // The test covers the whole lower-cased path, so "envs_light/Base_day.yaml" is dropped, and so
    // is anything in a folder whose name holds "base_". A plain "envs_light/base.yaml" stays and
    // becomes a selectable definition too.
    std::erase_if(vps, [](std::string const& vp) { return Lower(vp).find("base_") != std::string::npos; });
    return vps;
}

// Reads a family: the base map, then each file laid over a copy of it. A name already read keeps
// its first definition.
template <typename Record, typename Read>
std::string ReadFamily(env_files_t const& files, std::string const& folder, std::string const& base_vpath,
                       std::map<std::string, Record, std::less<>>& table, Read read) {
    string_value_blob const base(LoadText(files, base_vpath));
    for (std::string const& vpath : DefinitionVpaths(files, folder)) {
        std::string const text = LoadText(files, vpath);
        Record record = read(ExpandEnvIncludes(base, text, files));
        // Names are cut at the first dot, so "firnhorn.yaml" and "firnhorn.day.yaml" compete for
        // "firnhorn" and the one listed first wins. The losing file has still been loaded and read
        // by then, so its errors still end the loading.
        table.try_emplace(EnvDefinitionName(vpath), std::move(record));
    }
    return EnvDefinitionName(base_vpath);
}

// Only the text is lower-cased, so `part` must already be lower case to match.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    return Lower(text).find(part) != std::string::npos;
}

// Keeps names sorted and unique, as the binary search in env_named_t::find requires, and keeps
// both vectors in step. Inserting "b" into {"a", "c"} finds position 1 and puts name and value
// there; an equal name just has its value replaced.
template <typename T>
void Insert(env_named_t<T>& named, std::string name, T value) {
    auto const it = std::lower_bound(named.names.begin(), named.names.end(), name);
    // The index is taken before the insertion below, which may reallocate names and invalidate the
    // iterator.
    auto const at = it - named.names.begin();
    if (it != named.names.end() && *it == name) {
        named.values[static_cast<std::size_t>(at)] = std::move(value);
        return;
    }
    named.names.insert(it, std::move(name));
    named.values.insert(named.values.begin() + at, std::move(value));
}

}  // namespace

env_files_t asset_env_files() {
    return {
        .vpaths_containing = [](std::vector<std::string> const& filters) {
            return kestel::assets::get_vpaths_containing(filters);
        },
        .find_vpath = [](std::string_view name) { return kestel::assets::find_vpath(name); },
        .load_text = [](std::string_view vpath) { return kestel::assets::load_text(vpath); },
    };
}

std::string EnvDefinitionName(std::string_view vpath) {
    std::size_t const slash = vpath.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? vpath : vpath.substr(slash + 1);
    // Without a dot, find returns npos and substr keeps the whole file part.
    return std::string(file.substr(0, file.find('.')));
}

// The map is taken by value, so ReadFamily's base stays unchanged from one definition to the next.
string_value_blob ExpandEnvIncludes(string_value_blob map, std::string_view text, env_files_t const& files) {
    if (text.find("#include") != std::string_view::npos) {
        std::vector<std::string> includes;
        std::size_t begin = 0;
        // The last line needs no line break: end becomes text.size(), and begin then passes it and
        // ends the loop. A "\r\n" pair yields an extra empty line, which the prefix test skips.
        while (begin <= text.size()) {
            std::size_t end = text.find_first_of("\r\n", begin);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view const line = text.substr(begin, end - begin);
            begin = end + 1;
            // The directive must start in the first column; an indented one is not followed.
            if (!line.starts_with("#include"))
                continue;
            std::size_t const open = line.find('"');
            if (open == std::string_view::npos)
                continue;
            std::size_t const close = line.find('"', open + 1);
            // For `#include "ab"` the quotes sit at 9 and 12, giving a length of 12 - 9 - 1 = 2.
            // Without a closing quote the name runs to the end of the line.
            includes.emplace_back(line.substr(open + 1, close == std::string_view::npos ? close : close - open - 1));
        }
        for (std::string const& name : includes) {
            std::optional<std::string> const vpath = files.find_vpath(name);
            KESTEL_ASSERT_MSG(vpath.has_value(), "the environment definition include \"" << name
                                                     << "\" is not among the assets");
            string_value_blob const included(LoadText(files, *vpath));
            for (auto const& [key, value] : included.values)
                map.values.insert_or_assign(key, value);
        }
    }
    // The file's own keys go in last so that they override both the base and the includes.
    string_value_blob const own(text);
    for (auto const& [key, value] : own.values)
        map.values.insert_or_assign(key, value);
    return map;
}

// Light keys sit at the top level of the map, not under a "global" section as the season's do.
gfx::LightEnv ReadLightEnv(string_value_blob const& map) {
    gfx::LightEnv light;
    misc::property_map::get_float(map, "scale_", light.scale_);
    misc::property_map::get_vec4(map, "colorSun_", light.colorSun_);
    misc::property_map::get_vec4(map, "colorSky_", light.colorSky_);
    misc::property_map::get_vec4(map, "colorSunIndirect_", light.colorSunIndirect_);
    misc::property_map::get_vec4(map, "colorAmbient_", light.colorAmbient_);
    misc::property_map::get_vec2(map, "fao_dark_light_", light.fao_dark_light_);
    misc::property_map::get_float(map, "material_color_scale_", light.material_color_scale_);
    misc::property_map::get_float(map, "gamma_denominator_", light.gamma_denominator_);
    misc::property_map::get_float(map, "lightsource_amplitude_", light.lightsource_amplitude_);
    return light;
}

// Both base_material_ copies depend on order: the named materials and base_material_emissive_
// start from it, so its section must be read before either is made.
SeasonEnv ReadSeasonEnv(string_value_blob const& map) {
    SeasonEnv s;
    string_value_blob const global = Section(map, "global");
    misc::property_map::get_snowy_material(global, "snow_tree_leaves_", s.snow_tree_leaves_);
    misc::property_map::get_snowy_material(global, "snow_tree_trunk_", s.snow_tree_trunk_);
    misc::property_map::get_snowy_material(global, "snow_standing_", s.snow_standing_);
    misc::property_map::get_vec4(global, "snow_color_", s.snow_color_);
    misc::property_map::get_float(global, "amount_snowy_trees01_", s.amount_snowy_trees01_);
    misc::property_map::get_float(global, "liftSpeed_", s.liftSpeed_);
    misc::property_map::get_float(global, "lightscattering_alpha_", s.lightscattering_alpha_);
    misc::property_map::get_float(global, "lightscattering_length_", s.lightscattering_length_);
    misc::property_map::get_vec2(global, "lightscattering_widths_", s.lightscattering_widths_);
    misc::property_map::get_vec3(global, "fogColor_", s.fogColor_);
    misc::property_map::get_float(global, "fogColorMul_", s.fogColorMul_);
    misc::property_map::get_vec3(global, "fogBlends_", s.fogBlends_);
    misc::property_map::get_vec3(global, "wind_", s.wind_);

    // Floors what the file gave, so a length of 0 or -3 becomes 0.1.
    s.lightscattering_length_ = std::max(s.lightscattering_length_, 0.1f);
    s.lightscattering_widths_.x = std::max(s.lightscattering_widths_.x, 0.1f);
    s.lightscattering_widths_.y = std::max(s.lightscattering_widths_.y, 0.1f);

    ReadMaterialFields(Section(map, "base_material_"), s.base_material_);
    ReadMaterialFields(Section(map, "base_metallic_material_"), s.base_metallic_material_);

    // "materials_.<name>.<field>": fields grouped by material name, each material over the base.
    std::map<std::string, string_value_blob, std::less<>> by_material;
    for (auto const& [key, value] : map.values) {
        std::string_view rest = key;
        if (!rest.starts_with("materials_"))
            continue;
        rest.remove_prefix(std::string_view("materials_").size());
        // Leading dots are stripped here and before the field, so "materials_.Rock.color_" and
        // "materials_..Rock..color_" both give name "Rock" and field "color_".
        while (rest.starts_with('.'))
            rest.remove_prefix(1);
        std::size_t const dot = rest.find('.');
        std::string_view const name = rest.substr(0, dot);
        std::string_view field = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        while (field.starts_with('.'))
            field.remove_prefix(1);
        if (name.empty())
            continue;
        // Indexing creates the entry even when no field follows, so a bare "materials_.Rock" still
        // yields a material, equal to the base.
        string_value_blob& fields = by_material[std::string(name)];
        if (!field.empty())
            fields.values.insert_or_assign(std::string(field), value);
    }
    // std::map iterates in ascending key order without duplicates, which is the order env_named_t
    // needs, so plain push_back suffices.
    for (auto const& [name, fields] : by_material) {
        EnvMaterial m = s.base_material_;
        ReadMaterialFields(fields, m);
        s.materials_.names.push_back(name);
        s.materials_.values.push_back(m);
    }

    s.base_material_emissive_ = s.base_material_;
    s.base_material_emissive_.emission_ = 1.0f;

    // The range binds to a member of the temporary that Section returns, which keeps that
    // temporary alive for the whole loop.
    for (auto const& [name, value] : Section(map, "colors_").values)
        Insert(s.colors_, name, misc::parse_vec4(value.text, {}));
    // Text that gives no number is stored as 0 and not left out, so a lookup of that name still
    // finds an entry.
    for (auto const& [name, value] : Section(map, "floats_").values)
        Insert(s.floats_, name, misc::parse_float_opt(value.text).value_or(0.0f));
    return s;
}

env_tables_t LoadEnvDefinitions(env_files_t const& files) {
    env_tables_t tables;
    tables.base_light_name =
        ReadFamily(files, "envs_light", get_base_light_vpath(files), tables.lights, ReadLightEnv);
    tables.base_season_name =
        ReadFamily(files, "envs_season", get_base_season_vpath(files), tables.seasons, [](string_value_blob const& m) {
            SeasonEnv s = ReadSeasonEnv(m);
            // The id is drawn per file read, outside ReadSeasonEnv, whose result thus depends on
            // its map alone. Since id_ takes part in operator==, two loaded seasons with the same
            // content and different ids compare unequal.
            s.id_ = static_cast<std::uint32_t>(util::next_object_id());
            return s;
        });
    LOG_I << "Environment definitions: " << tables.lights.size() << " lights, " << tables.seasons.size()
          << " seasons";
    return tables;
}

// Names listed here need not be loaded, because MountainEnvNames filters them against the tables.
// The std::less<> comparator lets it look up a string_view without building a string.
std::map<std::string, env_preset_t, std::less<>> const& EnvPresetNames() {
    static std::map<std::string, env_preset_t, std::less<>> const presets = {
        {"hirschalm", {{"day", "evening_late"}, {"green_trees"}}},
        {"waldtal", {{"waldtal0", "waldtal_night", "red_morning_fast"}, {"waldtal"}}},
        {"elnakka", {{"day", "elnakka_evening_late"}, {"elnakka_snowy"}}},
        {"dalarna", {{"evening_late", "blue_night", "red_morning_fast"}, {"dalarna"}}},
        {"rotkamm", {{"evening", "evening_late"}, {"rotkamm"}}},
        {"saint_luvette", {{"saint_luvette_light", "blue_night", "red_morning_fast"}, {"saint_luvette"}}},
        {"passo_grolla", {{"passo_grolla_misty", "evening_late", "red_morning_fast"}, {"passo_grolla"}}},
        {"ben_ailig", {{"ben_ailig_light"}, {"ben_ailig"}}},
        {"pinecone_peaks", {{"pinecone_peaks_light", "pinecone_peaks_evening_late"}, {"pinecone_peaks"}}},
        {"mount_fairview", {{"mount_fairview_light", "mount_fairview_evening_late"}, {"mount_fairview"}}},
        {"agpat_island", {{"waldtal0", "waldtal_night", "red_morning_fast"}, {"waldtal"}}},
        // The demo mountains: a clear day, then dusk with the village's windows lit.
        {"firnhorn", {{"firnhorn_light", "firnhorn_evening_late"}, {"firnhorn"}}},
        {"kaltsee", {{"kaltsee_light", "kaltsee_evening_late"}, {"kaltsee"}}},
    };
    return presets;
}

mountain_env_names_t MountainEnvNames(env_tables_t const& tables, std::string_view first_name) {
    mountain_env_names_t out;
    auto const& presets = EnvPresetNames();
    auto const preset = presets.find(first_name);
    if (preset != presets.end()) {
        // Walking the preset and not the table keeps the day-cycle order. For "hirschalm" with
        // just "evening_late" loaded, the result is that one light.
        for (std::string const& name : preset->second.lights)
            if (tables.lights.contains(name))
                out.lights.push_back(name);
        // Here the table is walked, so seasons come out in name order whatever order the preset
        // lists.
        for (auto const& [name, season] : tables.seasons)
            if (std::ranges::find(preset->second.seasons, name) != preset->second.seasons.end())
                out.seasons.push_back(name);
    } else {
        for (auto const& [name, light] : tables.lights)
            out.lights.push_back(name);
    }
    // The base light is missing from the table when its path holds "base_"; the first light by
    // name then stands in.
    if (out.lights.empty() && !tables.lights.empty())
        out.lights.push_back(tables.lights.contains(tables.base_light_name) ? tables.base_light_name
                                                                            : tables.lights.begin()->first);
    // Also serves mountains without a preset, whose season list is still empty at this point.
    if (out.seasons.empty())
        for (auto const& [name, season] : tables.seasons)
            out.seasons.push_back(name);
    return out;
}

// "red_morning_fast" passes here and "blue_night" passes IsNightLight, while "evening_late" passes
// neither. The two tests are independent, so one name can pass both.
bool IsFastLight(std::string_view name) {
    return ContainsIgnoringCase(name, "_fast");
}

bool IsNightLight(std::string_view name) {
    return ContainsIgnoringCase(name, "_night");
}

}  // namespace game
