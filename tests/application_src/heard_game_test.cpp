// The game heard end to end: the game binary plays fixtures/heard_ride.txt on Firnhorn (the title
// menu, the ride with a jump and its landing, the village drag lift) with SDL's disk audio driver,
// which writes the mixed output to a file as it is mixed (48000 frames/s, stereo 32-bit float, paced
// by the wall clock). The trace's "audio" column ties its game frames to that file: the output that
// follows trace row i starts at sample frame audio[i].
//
// The run is made twice side by side, with the music at its default volume and with the music off,
// so the sound effects are measured without the songs over them. The measures are plain: the RMS
// level, its parts below and above about 2 kHz (a one-pole low-pass and what it leaves), and zero
// crossings. Heard are: the menu song before play (and nothing in the menu without the music); the
// ski and wind loops, whose level follows the speed; a transient at the landing; the lift's loop,
// duller than the ride and louder below 2 kHz than standing still before the ride. The log shows
// the music loaded before the sound effects. The figures are printed, and a short stereo WAV of the
// run with music (menu, ride, landing, lift) is written beside the test output for listening.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/heard_output.h"
#include "support/test_support.h"

namespace {

using test::level_t;
using test::MeasureLevel;
using row_t = test::trace_row_t;
using sound_t = test::mixed_sound_t;
constexpr std::size_t kRate = test::kMixRate;
constexpr int kLanded = 114;
constexpr int kTakeOff = 99;

struct run_t {
    int exit_code = -1;
    std::string log;
    std::vector<row_t> rows;
    sound_t sound;
};

// Runs the game on Firnhorn with the ride script and a preference folder of its own, `preferences`
// added to the preference file.
run_t RunHeard(std::string const& name, std::string const& preferences) {
    std::filesystem::path const dir = std::filesystem::path(test::output_dir()) / ("heard_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::path const prefs = dir / "xdg" / "brenholt" / "zuvella";
    std::filesystem::create_directories(prefs);
    std::ofstream(prefs / "brenholt_preferences_local.json")
        << "start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n"
        // Every control already learned: the tutorial's prompt sounds stay out of what is measured.
        << "ctrl_tutorial_rewind_2:1\nctrl_tutorial_map_2:1\nctrl_tutorial_stake_2:1\n"
           "ctrl_tutorial_brake_2:1\nctrl_tutorial_quick_turn_2:1\n"
           "ctrl_tutorial_drift_turn_2:1\nctrl_tutorial_jump_2:1\nctrl_tutorial_flip_2:1\n"
           "ctrl_tutorial_spin_2:1\nctrl_tutorial_slap_2:1\nctrl_tutorial_roll_2:1\n"
           "ctrl_tutorial_rodeo_2:1\nctrl_tutorial_switch_2:1\n"
           "ctrl_tutorial_stake_reminder_2:1\nctrl_tutorial_zoom_2:1\n"
           "ctrl_tutorial_reverse_turn_2:1\n"
        << preferences;
    std::string const trace = (dir / "trace.tsv").string();
    std::string const output = (dir / "output.f32").string();
    std::string const environment = "XDG_DATA_HOME='" + (dir / "xdg").string() +
                                    "' ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen "
                                    "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                                    output + "'";
    std::string const command = environment +
                                " '" ZUVELLA_BIN
                                "' --frames 6000 --fixed-step 0.0166667 --window 64x64"
                                " --script '" ZUV_HEARD_SCRIPT "' --trace '" +
                                trace + "' 2>&1";
    run_t run;
    test::shell_result_t const shell = test::run_shell(command);
    run.exit_code = shell.exit_code;
    run.log = shell.output;
    run.rows = test::ReadTrace(trace);
    run.sound = test::ReadMixedSound(output);
    return run;
}

bool Raised(row_t const& row, int type) {
    return std::find(row.events.begin(), row.events.end(), type) != row.events.end();
}

// The lift ride: the last row before the first run of "lift" rows and the first row after it; both
// the row count when there is no ride.
struct lift_rows_t {
    std::size_t before = 0;
    std::size_t after = 0;
};

lift_rows_t LiftRide(std::vector<row_t> const& rows) {
    auto const on_lift = [](row_t const& row) { return row.state == "lift"; };
    auto const first = std::find_if(rows.begin(), rows.end(), on_lift);
    if (first == rows.begin() || first == rows.end())
        return {rows.size(), rows.size()};
    auto const past = std::find_if_not(first, rows.end(), on_lift);
    if (past == rows.end())
        return {rows.size(), rows.size()};
    return {static_cast<std::size_t>(first - rows.begin()) - 1, static_cast<std::size_t>(past - rows.begin())};
}

// The first landing after a take-off; the row count when there is none.
std::size_t FirstLanding(std::vector<row_t> const& rows) {
    bool off = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        off = off || Raised(rows[i], kTakeOff);
        if (off && Raised(rows[i], kLanded))
            return i;
    }
    return rows.size();
}

// The first row where two traces of one script part ways (time, position, speed, state, events or
// sport; the audio column follows the wall clock); the shorter length when one is a prefix of the
// other, and the common length when they agree throughout.
std::size_t FirstDifferentRow(std::vector<row_t> const& a, std::vector<row_t> const& b) {
    std::size_t const n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        row_t const& p = a[i];
        row_t const& q = b[i];
        if (p.time != q.time || p.x != q.x || p.y != q.y || p.z != q.z || p.speed != q.speed || p.state != q.state ||
            p.events != q.events || p.sport != q.sport)
            return i;
    }
    return n;
}

std::string DescribeRow(row_t const& row) {
    std::ostringstream out;
    out << "t " << row.time << " at (" << row.x << ", " << row.y << ", " << row.z << ") " << row.speed << " m/s "
        << row.state << " events";
    for (int e : row.events)
        out << ' ' << e;
    return out.str();
}

// Half-second groups of the ride (30 game frames, none across the lift): the mean speed and the
// level of the output over them.
struct stretch_t {
    double speed = 0.0;
    level_t level;
};

std::vector<stretch_t> Stretches(run_t const& run) {
    constexpr std::size_t kGroup = 30;
    std::vector<stretch_t> stretches;
    for (std::size_t g = 0; g + kGroup < run.rows.size(); g += kGroup) {
        if (run.rows[g + kGroup].time - run.rows[g].time > kGroup / 60.0f + 0.05f)
            continue;
        if (std::any_of(run.rows.begin() + g, run.rows.begin() + g + kGroup + 1,
                        [](row_t const& row) { return row.state == "lift"; }))
            continue;
        double speed = 0.0;
        for (std::size_t k = g; k < g + kGroup; ++k)
            speed += run.rows[k].speed;
        stretches.push_back({.speed = speed / kGroup,
                             .level = MeasureLevel(run.sound, run.rows[g].audio, run.rows[g + kGroup].audio)});
    }
    return stretches;
}

double Correlation(std::vector<double> const& xs, std::vector<double> const& ys) {
    auto const n = static_cast<double>(xs.size());
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i] / n;
        my += ys[i] / n;
    }
    double c = 0.0, vx = 0.0, vy = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        c += (xs[i] - mx) * (ys[i] - my);
        vx += (xs[i] - mx) * (xs[i] - mx);
        vy += (ys[i] - my) * (ys[i] - my);
    }
    return vx > 0.0 && vy > 0.0 ? c / std::sqrt(vx * vy) : 0.0;
}

// The mean level of the stretches whose speed lies in [lo, hi).
level_t MeanLevel(std::vector<stretch_t> const& stretches, double lo, double hi, std::size_t& count) {
    level_t mean;
    count = 0;
    for (stretch_t const& s : stretches)
        if (s.speed >= lo && s.speed < hi) {
            mean.rms += s.level.rms;
            mean.low += s.level.low;
            mean.high += s.level.high;
            mean.crossings += s.level.crossings;
            ++count;
        }
    if (count > 0) {
        mean.rms /= static_cast<double>(count);
        mean.low /= static_cast<double>(count);
        mean.high /= static_cast<double>(count);
        mean.crossings /= static_cast<double>(count);
    }
    return mean;
}

// The RMS of each whole block of 1024 frames (one mixer buffer) in [begin, end).
std::vector<double> BlockLevels(sound_t const& sound, std::uint64_t begin, std::uint64_t end) {
    std::vector<double> levels;
    for (std::uint64_t at = begin; at + 1024 <= std::min<std::uint64_t>(end, sound.frames()); at += 1024)
        levels.push_back(MeasureLevel(sound, at, at + 1024).rms);
    return levels;
}

// Writes stretches of the output one after another as 16-bit PCM stereo at 48000 Hz, each faded in
// and out over 10 ms so the joins do not click.
void WriteWav(std::string const& path, sound_t const& sound,
              std::vector<std::pair<std::uint64_t, std::uint64_t>> const& parts) {
    std::vector<std::int16_t> pcm;
    constexpr std::uint64_t kFade = kRate / 100;
    for (auto [begin, end] : parts) {
        end = std::min<std::uint64_t>(end, sound.frames());
        for (std::uint64_t i = begin; i < end; ++i) {
            double const fade = std::min({1.0, double(i - begin) / kFade, double(end - i) / kFade});
            for (int c = 0; c < 2; ++c) {
                double const v = std::clamp(double{sound.stereo[2 * i + c]} * fade, -1.0, 1.0);
                pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0)));
            }
        }
    }
    auto const data_bytes = static_cast<std::uint32_t>(pcm.size() * sizeof(std::int16_t));
    std::ofstream out(path, std::ios::binary);
    auto const put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<char const*>(&v), 4); };
    auto const put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<char const*>(&v), 2); };
    out.write("RIFF", 4);
    put32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);  // PCM
    put16(2);
    put32(kRate);
    put32(kRate * 2 * 2);
    put16(4);
    put16(16);
    out.write("data", 4);
    put32(data_bytes);
    out.write(reinterpret_cast<char const*>(pcm.data()), data_bytes);
}

void ExpectInOrder(std::string const& log, std::vector<std::string> const& needles) {
    std::size_t from = 0;
    for (auto const& needle : needles) {
        std::size_t const at = log.find(needle, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << needle << "\nlog:\n" << log;
        from = at + needle.size();
    }
}

TEST(HeardGame, MenuSongRideLoopsLandingAndLiftAreInTheMixedOutput) {
    run_t music, effects;
    std::thread other([&] { effects = RunHeard("effects", "volume_idx_music:0\n"); });
    music = RunHeard("music", "");
    other.join();
    for (run_t const* run : {&music, &effects}) {
        ASSERT_EQ(run->exit_code, 0) << run->log;
        EXPECT_EQ(run->log.find("(E)"), std::string::npos) << run->log;
        ExpectInOrder(run->log, {"Installed scene firnhorn", "Music loaded in", "Sfx Loaded in"});
        ASSERT_GT(run->rows.size(), 600u) << "the rider never moved: is the menu still open?\n" << run->log;
        // The trace's last row lies within the recorded output.
        ASSERT_LE(run->rows.back().audio, run->sound.frames());
        ASSERT_GT(run->rows.front().audio, 3 * kRate) << "less than 3 s of output before play";
    }

    // Both runs play one script at a fixed step, side by side, so each is slowed by the other at
    // moments the wall clock decides: the rider must take the same path in both, frame for frame
    // (the music's volume changes nothing that rides). A brush with a trunk in one run only would
    // leave the rider metres aside for the rest of the ride.
    std::size_t const parted = FirstDifferentRow(music.rows, effects.rows);
    EXPECT_EQ(music.rows.size(), effects.rows.size());
    if (parted < std::min(music.rows.size(), effects.rows.size()))
        ADD_FAILURE() << "the two runs part ways at trace row " << parted << ":\n  music:   "
                      << DescribeRow(music.rows[parted]) << "\n  effects: " << DescribeRow(effects.rows[parted]);

    // The menu: its last 3 s before play.
    std::uint64_t const play_music = music.rows.front().audio;
    std::uint64_t const play_effects = effects.rows.front().audio;
    level_t const menu = MeasureLevel(music.sound, play_music - 3 * kRate, play_music);
    level_t const menu_without_music = MeasureLevel(effects.sound, play_effects - 3 * kRate, play_effects);
    std::cout << "menu, last 3 s before play: " << menu << "\n"
              << "  the same with the music off: " << menu_without_music << "\n";
    EXPECT_GT(menu.rms, 0.005) << "the menu is silent";
    EXPECT_LT(menu.brightness(), 0.3) << "the menu plays noise, not a song";
    EXPECT_LT(menu_without_music.rms, menu.rms * 0.1) << "what plays in the menu is not the music";

    // The ride, music off: the noise of wind and skis rises and falls with the speed.
    std::vector<stretch_t> const stretches = Stretches(effects);
    std::vector<double> speeds, highs;
    for (stretch_t const& s : stretches) {
        speeds.push_back(s.speed);
        highs.push_back(s.level.high);
    }
    double const correlation = Correlation(speeds, highs);
    std::size_t still_count = 0, slow_count = 0, fast_count = 0;
    level_t const still = MeanLevel(stretches, 0.0, 1.0, still_count);
    level_t const slow = MeanLevel(stretches, 1.0, 20.0, slow_count);
    level_t const fast = MeanLevel(stretches, 25.0, 1000.0, fast_count);
    std::cout << "ride, music off, over " << stretches.size()
              << " half-second stretches: correlation of speed and "
              << "the level above 2 kHz " << correlation << "\n"
              << "  standing (< 1 m/s, " << still_count << "): " << still << "\n"
              << "  slow (1..20 m/s, " << slow_count << "): " << slow << "\n"
              << "  fast (>= 25 m/s, " << fast_count << "): " << fast << "\n";
    ASSERT_GT(still_count, 4u);
    ASSERT_GT(fast_count, 10u);
    EXPECT_GT(correlation, 0.7);
    EXPECT_GT(fast.high, 4.0 * still.high) << "the wind and ski loops do not follow the speed";
    EXPECT_GT(fast.brightness(), 0.35) << "the fast ride is not heard as noise";
    // The skis hiss from a walking pace on; the wind, lower, joins above half the top speed.
    EXPECT_GT(slow.high, 2.0 * still.high) << "no ski loop while riding slowly";
    EXPECT_GT(fast.low, 2.0 * slow.low) << "no wind at speed";

    // The landing, music off: a transient within 6 game frames after the landing, louder than every
    // mixer buffer of the half second before it.
    std::size_t const landing = FirstLanding(effects.rows);
    ASSERT_LT(landing + 6, effects.rows.size()) << "no landing in the trace";
    std::vector<double> const before = BlockLevels(
        effects.sound, effects.rows[landing >= 30 ? landing - 30 : 0].audio, effects.rows[landing].audio);
    std::vector<double> const after =
        BlockLevels(effects.sound, effects.rows[landing].audio, effects.rows[landing + 6].audio + 1024);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    double const loudest_before = *std::max_element(before.begin(), before.end());
    double const loudest_after = *std::max_element(after.begin(), after.end());
    std::cout << "landing at " << effects.rows[landing].time << " s of game time: loudest buffer "
              << loudest_after << " after, " << loudest_before << " in the half second before\n";
    EXPECT_GT(loudest_after, 1.5 * loudest_before) << "the landing makes no sound";

    // The lift, music off: between the rows around the ride's "lift" rows, its middle part (the
    // ride's loops have faded, the ride's end has not come).
    lift_rows_t const ride = LiftRide(effects.rows);
    ASSERT_LT(ride.after, effects.rows.size()) << "no lift ride in the trace";
    std::uint64_t const lift_begin = effects.rows[ride.before].audio, lift_end = effects.rows[ride.after].audio;
    ASSERT_GT(lift_end - lift_begin, kRate) << "a lift ride of less than a second of output";
    // On the lift the rider is taken to the village drag lift's bottom station (its poles stand at
    // x 345 from y 40 to 250), then climbs its line step by step, never sliding back, to the top.
    auto const first_lift = effects.rows.begin() + static_cast<std::ptrdiff_t>(ride.before + 1);
    auto const past_lift = effects.rows.begin() + static_cast<std::ptrdiff_t>(ride.after);
    auto const bottom = std::min_element(first_lift, past_lift, [](row_t const& a, row_t const& b) { return a.y < b.y; });
    row_t const& top = *(past_lift - 1);
    std::cout << "on the lift for " << past_lift - first_lift << " rows: boarded at " << first_lift->x << " "
              << first_lift->y << ", bottom station " << bottom->x << " " << bottom->y << ", off at " << top.x << " "
              << top.y << "\n";
    EXPECT_NEAR(bottom->x, 345.0f, 1.0f);
    EXPECT_LT(bottom->y, 45.0f) << "the ride did not start at the bottom station";
    EXPECT_GT(top.y, 245.0f) << "the ride did not reach the top";
    for (auto row = bottom; row != past_lift; ++row) {
        EXPECT_NEAR(row->x, 345.0f, 8.0f) << "off the lift line at " << row->y;
        if (row != bottom) {
            EXPECT_GE(row->y, (row - 1)->y - 0.01f) << "slid back at " << row->y;
        }
    }
    level_t const lift = MeasureLevel(effects.sound, lift_begin + (lift_end - lift_begin) / 4,
                                 lift_begin + (lift_end - lift_begin) * 9 / 10);
    // Standing at the lift's top afterwards, where the bars clunk over the wheel (printed to listen to).
    level_t const at_top =
        MeasureLevel(effects.sound, effects.rows[std::min(ride.after + 120, effects.rows.size() - 1)].audio,
                effects.rows.back().audio);
    std::cout << "lift ride, " << (lift_end - lift_begin) / double{kRate} << " s of output: " << lift << "\n"
              << "  standing at the top afterwards: " << at_top << "\n";
    // The lift's rumble lies below 2 kHz, and it is duller than the ride and than standing still
    // before the ride, where the birds sing above 2 kHz. (At the top the drag lift's bars clunk over
    // the wheel, so standing there is no longer the quiet reference.)
    EXPECT_GT(lift.low, 3.0 * still.low) << "the lift ride is as quiet as standing still";
    EXPECT_LT(lift.crossings, 0.7 * fast.crossings) << "the lift sounds like the ride";
    EXPECT_LT(lift.crossings, 0.7 * still.crossings) << "the lift sounds like standing still";

    // A listening copy of the run with music: the menu into the start of the ride, the landing, the
    // lift ride.
    std::size_t const landing_music = FirstLanding(music.rows);
    lift_rows_t const ride_music = LiftRide(music.rows);
    ASSERT_LT(landing_music, music.rows.size());
    ASSERT_LT(ride_music.after, music.rows.size());
    std::uint64_t const land_at = music.rows[landing_music].audio;
    std::uint64_t const lift_music_begin = music.rows[ride_music.before].audio,
                        lift_music_end = music.rows[ride_music.after].audio;
    std::cout << "lift ride with music: "
              << MeasureLevel(music.sound, lift_music_begin + (lift_music_end - lift_music_begin) / 4,
                         lift_music_begin + (lift_music_end - lift_music_begin) * 9 / 10)
              << "\n";
    std::string const wav = (std::filesystem::path(test::output_dir()) / "heard_game.wav").string();
    WriteWav(wav, music.sound,
             {{play_music - 5 * kRate, play_music + 5 * kRate},
              {land_at - 3 * kRate, land_at + 3 * kRate},
              {lift_music_begin - 2 * kRate, lift_music_end + 2 * kRate}});
    std::cout << "listen: " << wav << "\n";
    // The recordings (some 380 KB a second each) stay only for a run that failed.
    if (!HasFailure()) {
        for (char const* name : {"heard_music", "heard_effects"})
            std::filesystem::remove(std::filesystem::path(test::output_dir()) / name / "output.f32");
    }
}

}  // namespace
