// The baked songs and sound effects as the game finds and decodes them: every name the music and
// sound-effect handlers load has its files, songs come as layered stems of one length that the
// music's per-stem rules can drive, loops join without a click, a few sounds are checked for what
// they should sound like, and every song and effect has its configuration levels. Listening copies
// of a few songs and effects go to the test output folder (audio/*.wav) with a level report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/audio_analysis.h"
#include "kestel_src/assets.h"
#include "kestel_src/ogg_decoder.h"
#include "misc_src/file_io.h"
#include "misc_src/live_file.h"
#include "support/test_support.h"

namespace {

using test::signal_t;

std::vector<std::string> numbered(std::string const& prefix, int first, int last, int width = 1) {
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) {
        char digits[8];
        std::snprintf(digits, sizeof(digits), "%0*d", width, i);
        names.push_back(prefix + digits);
    }
    return names;
}

// The sound-effect handler's table, in its load order.
std::vector<std::string> effect_names() {
    std::vector<std::vector<std::string>> const parts = {
        numbered("eerie_birdbkg", 0, 9),
        {"wind_speed0", "wind_speed1", "wind_speed2", "wind_mountain0", "challenge_finished0", "challenge_aborted0",
         "trial_discovered"},
        numbered("lift_passes_pole", 0, 2),
        {"hit_lift", "hit_net_plastic", "hit_net_wood", "hit_net_stone", "hit_stone", "hit_tree", "hit_npc", "hit_wood",
         "hit_swinging_pole", "hit_metal", "hit_standing", "pole_swing0", "pole_swing1", "player_landed_soft",
         "player_landed_medium", "player_landed_hard", "player_jump0", "player_jump1", "player_pole_down",
         "loop_crashing", "loop_wind", "loop_lift", "loop_lift_fast", "loop_avalanche", "loop_turning",
         "loop_turning_boost", "loop_turning_drift", "loop_turning_bright", "loop_skiing_pist", "loop_skiing_water",
         "loop_skiing_rock", "loop_skiing_normal", "loop_skiing_powder", "loop_skiing_rail_wood",
         "loop_skiing_rail_metal", "loop_skiing_flying", "loop_skiing_grass", "loop_skiing_ice", "loop_skiing_asphalt",
         "loop_skiing_under_water", "loop_breaking", "game_rewind", "inventoryitem_collected", "avalanche_start",
         "near_star_sound"},
        numbered("stargroup_catch", 0, 10, 2),
        {"stargroup_c", "stargroup_d", "stargroup_e", "stargroup_g", "stargroup_a", "stargroup_missed",
         "featurespot_claimed0", "featurespot_claimed1", "new_max_claimed"},
        numbered("trick_", 0, 4),
        {"npc_slapped0", "npc_slapped1", "npc_slapped_kid", "npc_tumble", "bird_flying0", "bird_flying1",
         "bird_lifting0", "bird_lifting1"},
        numbered("wolf", 0, 3),
        {"bear_angry0", "bear_angry1", "train_car0", "train_car1"},
        numbered("npc_scooter_", 0, 3),
        {"snowgroomer_beep0", "tree_rustle", "tree_fall", "fire_cracking", "church_bells", "train_running0",
         "train_crossing", "train_horn", "change_skis", "menu_click0", "menu_click1", "menu_denied", "menu_zoom_in",
         "menu_zoom_out", "menu_mappin_added", "menu_mappin_grabbed", "menu_mappin_removed", "growl0", "growl1",
         "growl2", "animal_die0", "animal_die1", "zen_mode_activated"},
        numbered("mplayer_cstartbeep", 0, 3),
        {"mplayer_missed_gate", "mplayer_death_respawn", "weapon_bullet_active", "weapon_bullet_fired",
         "weapon_bullet_hitobstacle", "weapon_bullet_hitplayer", "weapon_bullet_holding", "weapon_bullet_no_energy",
         "weapon_bullet_slapped0", "weapon_bullet_slapped1", "weapon_obstacle_holding", "weapon_obstacle_released0",
         "weapon_obstacle_released1"},
        numbered("tutorial_", 0, 4),
        {"tutorial_completed", "tutorial_loop", "tutorial_start"},
    };
    std::vector<std::string> names;
    for (auto const& p : parts) names.insert(names.end(), p.begin(), p.end());
    return names;
}

// The effects the game keeps running as loops (by the sound mixing or by a request every frame).
bool is_loop_effect(std::string const& name) {
    static std::set<std::string> const others = {
        "wind_speed0", "wind_speed1", "wind_speed2", "wind_mountain0", "church_bells", "fire_cracking",
        "train_crossing", "near_star_sound", "train_car0", "train_car1", "snowgroomer_beep0", "train_running0",
        "tutorial_loop", "weapon_bullet_active", "weapon_bullet_holding", "weapon_obstacle_holding"};
    return name.starts_with("loop_") || name.starts_with("eerie_birdbkg") || name.starts_with("npc_scooter_") ||
           others.contains(name);
}

// The music handler's song table and, for the songs whose rule drives only some stems, the stems
// that rule makes heard. The one-shot songs end; all others loop.
struct song_t {
    std::string name;
    std::vector<std::string> driven;
    bool one_shot = false;
};
std::vector<song_t> const& songs() {
    static std::vector<song_t> const table = {
        {"song_csong_dist", {"hit_0", "mix_low", "mix_high"}},  {"song_csong_gate", {"hit_0", "mix_low", "mix_high"}},
        {"song_csong_trial", {"hit_0", "mix_low", "mix_high"}}, {"song_csong_trick", {"hit_0", "mix_low", "mix_high"}},
        {"song_csong_inv", {"hit_0", "mix_low", "mix_high"}},   {"song_csong_toptobottom", {}},
        {"song_world_g", {"full_mix"}},                         {"song_world_old_maintheme", {"full_mix"}},
        {"song_world_marvo", {"full_mix"}},                     {"song_world_flute", {"full_mix"}},
        {"song_world_eerie", {"full_mix"}},                     {"song_world_trailer", {"full_mix"}},
        {"song_world_trailervariant", {"full_mix"}},            {"song_menu", {}},
        {"song_mountain_top", {}},                              {"song_death", {}, true},
        {"song_lift", {}},                                      {"song_star_catched0", {}, true},
        {"song_star_catched1", {}, true},                       {"song_infotext", {}},
        {"song_meanwhile", {}},
    };
    return table;
}

std::set<std::string> const& stem_names() {
    static std::set<std::string> const names = [] {
        std::set<std::string> n;
        for (std::string kind : {"lead_", "hit_", "base_", "drums_", "melody_", "pad_"}) {
            for (int i = 0; i < 4; ++i) n.insert(kind + std::to_string(i));
        }
        n.insert({"full_mix", "mix_low", "mix_high"});
        return n;
    }();
    return names;
}

struct decoded_t {
    int channels = 0;
    int rate = 0;
    signal_t mono;  // channels averaged
};

std::optional<decoded_t> decode(std::string const& vpath) {
    auto bytes = kestel::assets::load_raw(vpath);
    if (!bytes) return std::nullopt;
    auto wave = kestel::ogg_decode_all_s16(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (!wave) return std::nullopt;
    decoded_t d{.channels = wave->channels, .rate = wave->sample_rate};
    auto const ch = static_cast<std::size_t>(wave->channels);
    d.mono.resize(wave->frame_count);
    for (std::size_t i = 0; i < wave->frame_count; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < ch; ++c) sum += wave->samples[i * ch + c] / 32768.0f;
        d.mono[i] = sum / static_cast<float>(ch);
    }
    return d;
}

// Every effect decoded once for the whole program (the checks below share them).
std::map<std::string, decoded_t> const& effects() {
    static std::map<std::string, decoded_t> const all = [] {
        std::map<std::string, decoded_t> m;
        for (std::string const& name : effect_names()) {
            auto const vpath = kestel::assets::find_vpath(name + ".ogg");
            if (!vpath) continue;
            if (auto d = decode(*vpath)) m.emplace(name, std::move(*d));
        }
        return m;
    }();
    return all;
}

std::string listening_dir() {
    std::string const dir = test::output_dir() + "/audio";
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(AudioContent, EveryEffectOfTheSoundTableIsBakedAudibleAndUnclipped) {
    std::vector<std::string> const names = effect_names();
    ASSERT_EQ(names.size(), 158u);
    ASSERT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 158u);
    for (std::string const& name : names) {
        auto const vpath = kestel::assets::find_vpath(name + ".ogg");
        ASSERT_TRUE(vpath.has_value()) << name;
        EXPECT_TRUE(vpath->starts_with("sounds/")) << *vpath;
        auto const it = effects().find(name);
        ASSERT_NE(it, effects().end()) << name << " does not decode";
        decoded_t const& d = it->second;
        EXPECT_EQ(d.rate, 48000) << name;
        EXPECT_TRUE(d.channels == 1 || d.channels == 2) << name;
        EXPECT_GT(d.mono.size(), 48000u / 50) << name;
        EXPECT_LT(d.mono.size(), 48000u * 13) << name << ": effects are decoded whole, keep them short";
        EXPECT_GT(test::peak(d.mono), 0.1f) << name;
        EXPECT_LT(test::peak(d.mono), 0.99f) << name;
    }
}

TEST(AudioContent, EverySongHasStemsOfOneLengthThatTheLoaderFindsAndItsRuleDrives) {
    for (song_t const& song : songs()) {
        SCOPED_TRACE(song.name);
        // The music loader's query: every asset path holding these four texts.
        std::vector<std::string> const vpaths =
            kestel::assets::get_vpaths_containing({song.name + "/", ".", ".ogg", "48000"});
        ASSERT_FALSE(vpaths.empty());
        std::set<std::string> stems;
        std::optional<std::size_t> frames;
        signal_t mix;
        for (std::string const& vpath : vpaths) {
            EXPECT_NE(vpath.find("/" + song.name + "/"), std::string::npos) << vpath << " belongs to another song";
            // The loader names the stem by the file name without its last extension.
            std::string const stem = misc::parse_path(vpath).stem;
            EXPECT_TRUE(stem_names().contains(stem)) << vpath;
            EXPECT_TRUE(stems.insert(stem).second) << vpath;
            auto const d = decode(vpath);
            ASSERT_TRUE(d.has_value()) << vpath;
            EXPECT_EQ(d->rate, 48000) << vpath;
            EXPECT_EQ(d->channels, 1) << vpath;
            if (!frames) frames = d->mono.size();
            EXPECT_EQ(d->mono.size(), *frames) << vpath;
            EXPECT_GT(test::peak(d->mono), 0.02f) << vpath << " is silent";
            mix.resize(std::max(mix.size(), d->mono.size()), 0.0f);
            for (std::size_t i = 0; i < d->mono.size(); ++i) mix[i] += d->mono[i];
        }
        for (std::string const& driven : song.driven) EXPECT_TRUE(stems.contains(driven)) << driven;
        EXPECT_LT(test::peak(mix), 1.0f) << "the stems together clip";
        EXPECT_GT(test::rms(mix), 0.05f);
        // Loops last long enough not to grate, one-shots are short notices.
        double const seconds = static_cast<double>(mix.size()) / 48000.0;
        if (song.one_shot) {
            EXPECT_LT(seconds, 10.0);
            EXPECT_LT(test::rms(signal_t(mix.end() - 4800, mix.end())), 0.005f) << "a one-shot ends in silence";
        } else {
            EXPECT_GE(seconds, 10.0);
            EXPECT_LT(test::seam_jump(mix), 1.5f) << "the loop clicks where it starts again";
        }
    }
}

TEST(AudioContent, LoopedEffectsJoinEndToStartWithoutAClick) {
    int loops = 0;
    for (auto const& [name, d] : effects()) {
        if (!is_loop_effect(name)) continue;
        ++loops;
        EXPECT_LT(test::seam_jump(d.mono), 1.5f) << name;
        // A loop is heard as one continuous sound: no stretch of it falls silent.
        EXPECT_GT(test::rms(signal_t(d.mono.end() - 2400, d.mono.end())), 0.002f) << name;
    }
    EXPECT_EQ(loops, 52);
}

TEST(AudioContent, SeamCheckFindsTheClickOfALoopCutShort) {
    // The check itself: tonal loops cut at arbitrary points do click (a cut that happens to fall
    // where the wave meets its start again may not).
    int clicks = 0;
    int cuts = 0;
    for (std::string const name : {"tutorial_loop", "weapon_obstacle_holding", "weapon_bullet_holding"}) {
        signal_t const& whole = effects().at(name).mono;
        for (double fraction : {0.31, 0.45, 0.6, 0.77, 0.9}) {
            signal_t const cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(whole.size()) * fraction));
            ++cuts;
            if (test::seam_jump(cut) >= 1.5f) ++clicks;
        }
    }
    EXPECT_GE(clicks, cuts * 3 / 4);
}

TEST(AudioContent, SoundsHaveTheCharacterTheirNamesSay) {
    auto spectrum_of = [](std::string const& name) { return test::spectrum(effects().at(name).mono); };
    // Wind is a low roar: more energy below 1 kHz than above 2 kHz.
    for (std::string const wind : {"wind_mountain0", "wind_speed0", "loop_wind", "loop_avalanche"}) {
        auto const s = spectrum_of(wind);
        EXPECT_GT(test::band_energy(s, 20.0f, 1000.0f), 2.0f * test::band_energy(s, 2000.0f, 24000.0f)) << wind;
    }
    // Snow under the skis: powder is soft and low, groomed piste brighter, ice brightest.
    float const powder = test::centroid_hz(spectrum_of("loop_skiing_powder"));
    float const piste = test::centroid_hz(spectrum_of("loop_skiing_pist"));
    float const ice = test::centroid_hz(spectrum_of("loop_skiing_ice"));
    EXPECT_LT(powder * 2.0f, piste);
    EXPECT_LT(piste * 1.2f, ice);
    // A metal rail rings: sharp resonances stand far above the noise; snow hiss has none.
    EXPECT_GT(test::peak_over_median(spectrum_of("loop_skiing_rail_metal"), 800.0f, 7000.0f), 30.0f);
    EXPECT_LT(test::peak_over_median(spectrum_of("loop_skiing_pist"), 800.0f, 7000.0f), 30.0f);
    // Bells have a clear partial at their note: the church bell's G4 and the crossing bell.
    EXPECT_GT(test::peak_over_median(spectrum_of("church_bells"), 380.0f, 404.0f), 100.0f);
    EXPECT_GT(test::peak_over_median(spectrum_of("train_crossing"), 1150.0f, 1210.0f), 100.0f);
    // The train horn is a chord of three reed tones.
    for (float hz : {311.1f, 370.0f, 466.2f}) {
        EXPECT_GT(test::peak_over_median(spectrum_of("train_horn"), hz - 8.0f, hz + 8.0f), 50.0f) << hz;
    }
    // Landings and blows are thuds: loud at once, low-weighted, and soon over.
    for (std::string const thud : {"player_landed_soft", "player_landed_medium", "player_landed_hard", "hit_stone", "hit_tree"}) {
        signal_t const& m = effects().at(thud).mono;
        signal_t const head(m.begin(), m.begin() + 4800);
        signal_t const tail(m.end() - 4800, m.end());
        EXPECT_GT(test::rms(head), 10.0f * test::rms(tail)) << thud;
        auto const s = test::spectrum(m.size() >= 4096 ? m : signal_t(4096, 0.0f));
        EXPECT_GT(test::band_energy(s, 20.0f, 400.0f), test::band_energy(s, 4000.0f, 24000.0f)) << thud;
    }
    // Menu clicks are short ticks.
    for (std::string const click : {"menu_click0", "menu_click1", "menu_mappin_grabbed"}) {
        EXPECT_LT(effects().at(click).mono.size(), 48000u / 5) << click;
    }
    // The star group's notes climb: each catch sound is pitched above the one before.
    float previous = 0.0f;
    for (std::string const& star : numbered("stargroup_catch", 0, 10, 2)) {
        auto const s = spectrum_of(star);
        auto const strongest = std::max_element(s.begin() + 10, s.end()) - s.begin();
        EXPECT_GT(test::bin_hz(static_cast<std::size_t>(strongest)), previous) << star;
        previous = test::bin_hz(static_cast<std::size_t>(strongest));
    }
}

TEST(AudioContent, EverySongAndEffectHasItsConfigurationLevels) {
    misc::live_file::live_values const& values = misc::live_file::get_live_values();
    for (song_t const& song : songs()) {
        auto const* v = values.find_value("music.max_volume." + song.name);
        ASSERT_NE(v, nullptr) << song.name;
        float const level = values.get_float("music.max_volume." + song.name, -1.0f);
        EXPECT_GT(level, 0.0f) << song.name;
        EXPECT_LE(level, 1.0f) << song.name;
    }
    for (std::string const& name : effect_names()) {
        ASSERT_NE(values.find_value("sfx.vol." + name), nullptr) << name;
        float const level = values.get_float("sfx.vol." + name, -1.0f);
        EXPECT_GT(level, 0.0f) << name;
        EXPECT_LE(level, 1.0f) << name;
    }
    // The sound handler reads a range for every effect: one left out is a warning on every run.
    for (std::string const& name : effect_names()) {
        ASSERT_NE(values.find_value("sfx.interval." + name), nullptr) << name;
        math::Vec4<float> const r = values.get_vec4("sfx.interval." + name, {9, 9, 9, 9});
        EXPECT_LT(r.x, r.y) << name;
    }
}

// Not a check: copies to listen to, and the levels and brightness of every sound for the record.
TEST(AudioContent, WritesListeningCopiesAndALevelReport) {
    std::string const dir = listening_dir();
    for (std::string const song : {"song_menu", "song_world_g", "song_world_trailer", "song_csong_gate", "song_star_catched1", "song_death"}) {
        signal_t mix;
        for (std::string const& vpath : kestel::assets::get_vpaths_containing({song + "/", ".", ".ogg", "48000"})) {
            auto const d = decode(vpath);
            ASSERT_TRUE(d.has_value());
            mix.resize(std::max(mix.size(), d->mono.size()), 0.0f);
            for (std::size_t i = 0; i < d->mono.size(); ++i) mix[i] += d->mono[i];
        }
        test::write_wav(dir + "/" + song + ".wav", mix);
        test::write_spectrogram_png(dir + "/" + song + ".png", mix);
    }
    for (std::string const name : {"church_bells", "wind_mountain0", "loop_skiing_powder", "loop_skiing_ice",
                                    "loop_skiing_rail_metal", "wolf0", "train_horn", "player_landed_hard", "eerie_birdbkg0",
                                    "challenge_finished0"}) {
        test::write_wav(dir + "/" + name + ".wav", effects().at(name).mono);
        test::write_spectrogram_png(dir + "/" + name + ".png", effects().at(name).mono);
    }
    std::ofstream report(dir + "/levels.txt", std::ios::trunc);
    report << "name seconds peak rms centroid_hz\n";
    for (auto const& [name, d] : effects()) {
        report << name << ' ' << static_cast<double>(d.mono.size()) / 48000.0 << ' ' << test::peak(d.mono) << ' '
               << test::rms(d.mono) << ' ' << test::centroid_hz(test::spectrum(d.mono)) << '\n';
    }
    EXPECT_TRUE(report.good());
}

}  // namespace
