// Light and season definitions: files in memory for the rules, and the shipped definitions from
// bin/assets for what the renderers need of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "game_src/environment/env_definitions.h"
#include "game_src/environment/season_env.h"
#include "gfx_src/render_context.h"
#include "kestel_src/assets.h"

namespace {

// Definition files in memory, found the way the assets find them.
struct MemoryFiles {
    // The map sorts by path, so files are listed by path and not in the order a test adds them.
    // TheFirstOfTwoSameNamedFilesWins relies on this to know which file comes first.
    std::map<std::string, std::string> texts;  // vpath -> text, in list order

    // The cast to unsigned char comes first because std::tolower is undefined for a negative char,
    // which a non-ASCII byte may be.
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // The three callables capture `this` and read `texts` when called, so the MemoryFiles object
    // must outlive the returned value. Files added after this call are still seen.
    game::env_files_t files() const {
        return {
            .vpaths_containing =
                [this](std::vector<std::string> const& filters) {
                    std::vector<std::string> out;
                    // A path is listed only if it contains every filter as a substring, ignoring
                    // case. An empty filter list therefore lists every file.
                    for (auto const& [vpath, text] : texts)
                        if (std::ranges::all_of(filters, [&](std::string const& f) {
                                return Lower(vpath).find(Lower(f)) != std::string::npos;
                            }))
                            out.push_back(vpath);
                    return out;
                },
            .find_vpath = [this](std::string_view name) -> std::optional<std::string> {
                // A name matches the whole path or the part after a slash, case included: "a.yaml"
                // finds "envs_include/a.yaml" but would not find "envs_include/ba.yaml". With
                // several matches, the first by path is returned.
                for (auto const& [vpath, text] : texts)
                    if (vpath == name || vpath.ends_with("/" + std::string(name)))
                        return vpath;
                return std::nullopt;
            },
            .load_text = [this](std::string_view vpath) -> std::optional<std::string> {
                // Only a full path matches here, unlike in find_vpath. The map's default
                // comparison takes no string_view, hence the temporary string.
                auto const it = texts.find(std::string(vpath));
                if (it == texts.end())
                    return std::nullopt;
                return it->second;
            },
        };
    }
};

// The smallest set the loader accepts: one base file for each family. Tests add files or overwrite
// these texts, and an overwritten base loses the values given here.
MemoryFiles MinimalFiles() {
    return {.texts = {
                {"envs_light/base.yaml", "scale_: 2.0\ncolorSky_: 0.1 0.2 0.3 1\n"},
                {"envs_season/base.yaml", "global:\n  liftSpeed_: 2.0\n"},
            }};
}

TEST(EnvDefinitions, BaseThenIncludesThenTheFileItself) {
    MemoryFiles m = MinimalFiles();
    // Each later file sets fewer of the colours than this one does, so each checked field has a
    // different file as its last writer and shows one step of the layering.
    m.texts["envs_light/base.yaml"] = "scale_: 1.0\ncolorSun_: 1 0 0 1\ncolorSky_: 1 0 0 1\ncolorAmbient_: 1 0 0 1\n";
    m.texts["envs_include/a.yaml"] = "colorSky_: 0 1 0 1\ncolorAmbient_: 0 1 0 1\ncolorSunIndirect_: 0 1 0 1\n";
    m.texts["envs_include/b.yaml"] = "colorAmbient_: 0 0 1 1\n";
    // The CRLF line ends check that a carriage return gets neither into the included file's name
    // nor into the last value of a line.
    m.texts["envs_light/day.yaml"] =
        "#include \"a.yaml\"\r\n#include \"b.yaml\"\r\ncolorSun_: 0.5 0.5 0.5 1\r\n";
    game::env_tables_t const t = game::LoadEnvDefinitions(m.files());

    ASSERT_TRUE(t.lights.contains("day"));
    gfx::LightEnv const& day = t.lights.at("day");
    EXPECT_EQ(day.colorSun_, (math::Vec4<float>{0.5f, 0.5f, 0.5f, 1}));        // the file over all
    EXPECT_EQ(day.colorSky_, (math::Vec4<float>{0, 1, 0, 1}));                 // include over base
    EXPECT_EQ(day.colorAmbient_, (math::Vec4<float>{0, 0, 1, 1}));             // later include wins
    EXPECT_EQ(day.colorSunIndirect_, (math::Vec4<float>{0, 1, 0, 1}));         // include alone
    EXPECT_EQ(day.scale_, 1.0f);                                               // base alone
    EXPECT_EQ(day.gamma_denominator_, 2.2f);                                   // nobody: default
    EXPECT_EQ(day.fao_dark_light_, (math::Vec2<float>{0.1f, 0.1f}));
    // The base path holds "base" but not "base_": it is also a definition of its own.
    EXPECT_TRUE(t.lights.contains("base"));
    EXPECT_EQ(t.base_light_name, "base");
    EXPECT_EQ(t.lights.size(), 2u) << "included files are not definitions";
}

TEST(EnvDefinitions, IncludesAreNotFollowedInsideIncludedFiles) {
    MemoryFiles m = MinimalFiles();
    // If the nested include were followed, colorSun_ would become all ones. The minimal base sets
    // no colorSun_, so the zero vector expected below can only mean that inner.yaml was left out.
    m.texts["envs_include/outer.yaml"] = "#include \"inner.yaml\"\nscale_: 3\n";
    m.texts["envs_include/inner.yaml"] = "scale_: 4\ncolorSun_: 1 1 1 1\n";
    m.texts["envs_light/day.yaml"] = "#include \"outer.yaml\"\n";
    gfx::LightEnv const day = game::LoadEnvDefinitions(m.files()).lights.at("day");
    // The base file says 2 and inner.yaml says 4, so 3 also proves that outer.yaml itself was read
    // and applied over the base.
    EXPECT_EQ(day.scale_, 3.0f);
    EXPECT_EQ(day.colorSun_, (math::Vec4<float>{}));
}

TEST(EnvDefinitions, AMissingIncludeIsAnErrorNamingIt) {
    MemoryFiles m = MinimalFiles();
    m.texts["envs_light/day.yaml"] = "#include \"nowhere.yaml\"\n";
    try {
        game::LoadEnvDefinitions(m.files());
        // Reached only when loading succeeds. By default FAIL records the failure and returns from
        // the test without throwing, so the catch below does not swallow it.
        FAIL() << "no error";
    } catch (std::exception const& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere.yaml"), std::string::npos) << e.what();
    }
}

TEST(EnvDefinitions, EachFamilyNeedsExactlyOneBaseFile) {
    struct Case {
        char const* what;
        std::vector<std::string> remove;
        std::vector<std::string> add;
        char const* function;
    };
    // Both "none" and "two" must fail, for either family. The second season base lies under
    // another directory, which shows that a path counts by containing the family's directory name,
    // not by starting with it.
    std::vector<Case> const cases = {
        {"no base light", {"envs_light/base.yaml"}, {}, "get_base_light_vpath"},
        {"no base season", {"envs_season/base.yaml"}, {}, "get_base_season_vpath"},
        {"two base lights", {}, {"envs_light/base2.yaml"}, "get_base_light_vpath"},
        {"two base seasons", {}, {"other/envs_season/base.yaml"}, "get_base_season_vpath"},
    };
    for (Case const& c : cases) {
        MemoryFiles m = MinimalFiles();
        for (auto const& r : c.remove) m.texts.erase(r);
        for (auto const& a : c.add) m.texts[a] = "";
        try {
            game::LoadEnvDefinitions(m.files());
            // ADD_FAILURE does not return, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (std::exception const& e) {
            std::string const text = e.what();
            // The message must carry the failed condition and the name of the function that
            // checked it. Rewording that condition or renaming the function in the loader breaks
            // this test.
            EXPECT_NE(text.find("vps.size() == 1"), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find(c.function), std::string::npos) << c.what << ": " << text;
        }
    }
}

TEST(EnvDefinitions, SeasonFieldsMaterialsColoursAndClamps) {
    MemoryFiles m = MinimalFiles();
    // This replaces the minimal season base, so its liftSpeed_ of 2 is gone and the check below
    // sees the default of 1. The colour named broken has a value that is not a number on purpose.
    m.texts["envs_season/base.yaml"] =
        "global:\n"
        "  snow_tree_leaves_: 10 0.7\n"
        "  fogColor_: 0.5 0.6 0.7\n"
        "base_material_:\n"
        "  color_: 0.2 0.3 0.4 1\n"
        "  emission_: 0\n"
        "  sunShine_: 8\n"
        "colors_:\n"
        "  Snow_Any_Normal0: 0.5 0.5 1 2\n"
        "  broken: x\n";
    // Both 0.01 and 0.05 lie below the lower limit of 0.1 and are raised to it, while the width of
    // 3 passes unchanged.
    m.texts["envs_season/winter.yaml"] =
        "global:\n"
        "  lightscattering_length_: 0.01\n"
        "  lightscattering_widths_: 0.05 3\n"
        "materials_:\n"
        "  Snow:\n"
        "    alpha_: 0.5\n"
        "  Ice:\n"
        "    color_: 0 0 1 1\n"
        "floats_:\n"
        "  tree_leaves_middle_hole: 0.25\n";
    game::env_tables_t const t = game::LoadEnvDefinitions(m.files());
    game::SeasonEnv const& s = t.seasons.at("winter");

    EXPECT_EQ(s.snow_tree_leaves_, (misc::SnowyMaterial{10.0f, 0.7f}));
    EXPECT_EQ(s.snow_tree_trunk_, (misc::SnowyMaterial{10.0f, 0.0f}));
    EXPECT_EQ(s.fogColor_, (math::Vec3<float>{0.5f, 0.6f, 0.7f}));
    EXPECT_EQ(s.lightscattering_length_, 0.1f);
    EXPECT_EQ(s.lightscattering_widths_, (math::Vec2<float>{0.1f, 3.0f}));
    EXPECT_EQ(s.liftSpeed_, 1.0f);

    // A named material starts from the season's base_material_ and replaces only the fields it
    // lists, so Snow is the base material with alpha 0.5.
    game::EnvMaterial snow = s.base_material_;
    snow.alpha_ = 0.5f;
    // The names come out sorted, although the file lists Snow before Ice. This is an ASSERT
    // because the lines below dereference the lookups.
    ASSERT_EQ(s.materials_.names, (std::vector<std::string>{"Ice", "Snow"}));
    EXPECT_EQ(*s.materials_.find("Snow"), snow);
    EXPECT_EQ(s.materials_.find("Ice")->color_, (math::Vec4<float>{0, 0, 1, 1}));
    // Ice lists only a colour, so its sunShine_ of 8 comes from base_material_ in the base file.
    EXPECT_EQ(s.materials_.find("Ice")->sunShine_, 8.0f);
    EXPECT_EQ(s.MaterialOrBase("Nothing"), s.base_material_);
    // The emissive variant follows base_material_ but has emission 1, even though the file sets 0.
    EXPECT_EQ(s.base_material_emissive_.emission_, 1.0f);
    EXPECT_EQ(s.base_material_emissive_.color_, s.base_material_.color_);
    // The metallic base does not follow base_material_: with no entry of its own it keeps the
    // defaults.
    EXPECT_EQ(s.base_metallic_material_, game::EnvMaterial{});

    // The fourth component scales the other three: (0.5, 0.5, 1) times 2 gives (1, 1, 2).
    EXPECT_EQ(s.ColorByName("Snow_Any_Normal0"), (math::Vec3<float>{1, 1, 2}));
    // An unknown colour name gives plain red instead of an error.
    EXPECT_EQ(s.ColorByName("absent"), (math::Vec3<float>{1, 0, 0}));
    // A value that cannot be read still creates the entry, with all components zero, so finding a
    // name does not prove that its colour was readable.
    EXPECT_EQ(*s.colors_.find("broken"), (math::Vec4<float>{}));
    EXPECT_EQ(*s.floats_.find("tree_leaves_middle_hole"), 0.25f);

    EXPECT_NE(s.id_, 0u);
    EXPECT_NE(s.id_, t.seasons.at("base").id_);
}

TEST(EnvDefinitions, TheFirstOfTwoSameNamedFilesWins) {
    MemoryFiles m = MinimalFiles();
    // Both files get the name "day": the directory is dropped and the name ends at the first dot,
    // so "day.evening.yaml" is no separate light.
    m.texts["envs_light/a/day.yaml"] = "scale_: 5\n";
    m.texts["envs_light/b/day.evening.yaml"] = "scale_: 6\n";
    EXPECT_EQ(game::LoadEnvDefinitions(m.files()).lights.at("day").scale_, 5.0f);
}

TEST(EnvDefinitions, MountainsDrawFromTheirPresetOrEverything) {
    game::env_tables_t t;
    for (char const* name : {"base", "day", "evening_late", "waldtal0", "red_morning_fast"})
        t.lights[name] = {};
    for (char const* name : {"base", "green_trees", "waldtal"})
        t.seasons[name] = {};
    // No loader runs here, so the base light's name is set by hand. The ben_ailig case falls back
    // to it.
    t.base_light_name = "base";

    struct Case {
        char const* mountain;
        std::vector<std::string> lights;
        std::vector<std::string> seasons;
    };
    // The waldtal lights are expected in the preset's order, not sorted. The capitalised Hirschalm
    // counts as having no preset, so mountain names are case-sensitive.
    std::vector<Case> const cases = {
        {"hirschalm", {"day", "evening_late"}, {"green_trees"}},
        // waldtal_night is not loaded and drops out.
        {"waldtal", {"waldtal0", "red_morning_fast"}, {"waldtal"}},
        // No preset: everything, in name order.
        {"nowhere", {"base", "day", "evening_late", "red_morning_fast", "waldtal0"}, {"base", "green_trees", "waldtal"}},
        // A preset whose names are all missing: the base light, every season.
        {"ben_ailig", {"base"}, {"base", "green_trees", "waldtal"}},
        {"Hirschalm", {"base", "day", "evening_late", "red_morning_fast", "waldtal0"}, {"base", "green_trees", "waldtal"}},
    };
    for (Case const& c : cases) {
        game::mountain_env_names_t const got = game::MountainEnvNames(t, c.mountain);
        EXPECT_EQ(got.lights, c.lights) << c.mountain;
        EXPECT_EQ(got.seasons, c.seasons) << c.mountain;
    }
    // Unlike the mountain names, these checks ignore case. "nightly" shows that merely containing
    // "night" is not enough.
    EXPECT_TRUE(game::IsFastLight("red_morning_FAST"));
    EXPECT_TRUE(game::IsNightLight("Waldtal_Night"));
    EXPECT_FALSE(game::IsNightLight("nightly"));
}

// The shipped definitions: one base of each family, every demo mountain's own light and season,
// and every material and colour a renderer looks up.
TEST(ShippedEnvDefinitions, DefineWhatTheRenderersLookUp) {
    game::env_tables_t const t = game::LoadEnvDefinitions(game::asset_env_files());
    for (auto const& [mountain, preset] : game::EnvPresetNames()) {
        // Preset names are required only for mountains whose scene is among the assets; the others
        // are skipped.
        if (!kestel::assets::get_vpaths_containing({"scenes/" + mountain + "/"}).empty()) {
            for (auto const& light : preset.lights) EXPECT_TRUE(t.lights.contains(light)) << mountain << " " << light;
            for (auto const& season : preset.seasons)
                EXPECT_TRUE(t.seasons.contains(season)) << mountain << " " << season;
        }
    }
    // The demo mountains' own definitions, whether or not their scenes are baked here.
    for (char const* mountain : {"firnhorn", "kaltsee"}) {
        game::mountain_env_names_t const names = game::MountainEnvNames(t, mountain);
        EXPECT_EQ(names.lights, (std::vector<std::string>{std::string(mountain) + "_light",
                                                          std::string(mountain) + "_evening_late"}))
            << mountain;
        EXPECT_EQ(names.seasons, std::vector<std::string>{mountain}) << mountain;
    }

    for (auto const& [name, light] : t.lights) {
        // Each channel is weighted by w and the light's scale, so a single zero channel, weight or
        // scale fails the light.
        for (math::Vec4<float> const c : {light.colorSun_, light.colorSky_}) {
            EXPECT_GT(c.x * c.w * light.scale_, 0.0f) << name;
            EXPECT_GT(c.y * c.w * light.scale_, 0.0f) << name;
            EXPECT_GT(c.z * c.w * light.scale_, 0.0f) << name;
        }
    }
    // These are looked up with find and not with MaterialOrBase, which would hide a missing name
    // behind the base material.
    std::vector<std::string> const materials = {
        "GroundHard", "Snow_Any_Normal", "Hard_Stone0", "Hard_Stone1", "Hard_Grass", "Hard_Ice", "Hard_Asphalt",
        "Wood_Material", "PlayerMaterial", "NPCMaterial", "npc_npctest", "MovingBirdMaterial", "TreeMaterial",
        "TreeMaterial_Birch", "TreeBirchLeavesMaterial", "CarMaterial", "TrainWagonMaterial",
        "TrainFootbridgeMaterial", "LiftMaterial", "StandingMaterial", "SlalomPoleMaterial", "OrangeBagMaterial",
        "Glass_Glass", "Water_Water", "Net_Fabric", "net_metalfence", "net_metalpipe", "net_pole_material",
        "Particles_Avalanche0", "weapon_bullet", "weapon_obstacle", "various_star0", "Various_StarGroup0"};
    std::vector<std::string> colours = {"Snow_Any_Normal", "Hard_Grass", "Hard_Ice", "Hard_Asphalt", "Hard_Stone0",
                                        "Hard_Stone1"};
    // Adds numbered variants such as Hard_Grass0 and Hard_Grass1. The stone colours are already
    // numbered in the list above.
    for (std::string const kind : {"Snow_Any_Normal", "Hard_Grass", "Hard_Ice", "Hard_Asphalt"}) {
        colours.push_back(kind + "0");
        colours.push_back(kind + "1");
    }
    // Four trees, two parts and two ends give 16 names, from tree_gran_leaves_a to
    // tree_dead_trunk_b. The stump is added separately since it has only a trunk.
    for (std::string const tree : {"gran", "birch", "pine", "dead"})
        for (std::string const part : {"leaves", "trunk"})
            for (std::string const end : {"a", "b"}) colours.push_back("tree_" + tree + "_" + part + "_" + end);
    colours.push_back("tree_stump_trunk_a");
    colours.push_back("tree_stump_trunk_b");

    for (auto const& [name, season] : t.seasons) {
        for (auto const& material : materials) EXPECT_NE(season.materials_.find(material), nullptr) << name << " " << material;
        for (auto const& colour : colours) {
            math::Vec4<float> const* c = season.colors_.find(colour);
            // An ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(c, nullptr) << name << " " << colour;
            // ColorByName multiplies by w, so a zero weight would turn the colour black. This also
            // catches an unreadable value, which loads as all zeros.
            EXPECT_GT(c->w, 0.0f) << name << " " << colour;
        }
        EXPECT_NE(season.floats_.find("tree_leaves_middle_hole"), nullptr) << name;
    }
    // The demo mountain's season takes the winter tree colours of its include.
    EXPECT_NE(t.seasons.at("firnhorn").ColorByName("tree_gran_leaves_a"),
              t.seasons.at("base").ColorByName("tree_gran_leaves_a"));
    EXPECT_GT(t.seasons.at("firnhorn").amount_snowy_trees01_, 0.0f);
}

TEST(SeasonEnv, BlendsTheFogColourFromSeasonSkyAndSun) {
    game::SeasonEnv season;
    season.fogColor_ = {1.0f, 0.0f, 0.0f};
    season.fogColorMul_ = 0.5f;
    // The weights are for the season, the sky and the sun in that order, and their sum of 4 is the
    // divisor.
    season.fogBlends_ = {1.0f, 2.0f, 1.0f};
    gfx::LightEnv light;
    light.scale_ = 2.0f;
    light.colorSky_ = {0.0f, 1.0f, 0.0f, 0.5f};  // weighted: (0, 1, 0)
    light.colorSun_ = {0.0f, 0.0f, 1.0f, 1.0f};  // weighted: (0, 0, 2)
    math::Vec3<float> const c = game::EnvironmentFogColour(season, light);
    // 0.5 x ((1, 0, 0) + 2 (0, 1, 0) + (0, 0, 2)) / 4
    EXPECT_FLOAT_EQ(c.x, 0.125f);
    // Green and blue agree for different reasons: the sky adds 1 with weight 2, the sun adds 2
    // with weight 1, and both give 0.5 x 2 / 4.
    EXPECT_FLOAT_EQ(c.y, 0.25f);
    EXPECT_FLOAT_EQ(c.z, 0.25f);

    season.fogBlends_ = {0.0f, 0.0f, 0.0f};  // no blend weights: no division by zero
    // With no weights the season's own colour remains, still scaled by fogColorMul_: red is 0.5 x
    // 1, and sky and sun add nothing.
    math::Vec3<float> const plain = game::EnvironmentFogColour(season, light);
    EXPECT_FLOAT_EQ(plain.x, 0.5f);
    EXPECT_FLOAT_EQ(plain.z, 0.0f);
}

}  // namespace
