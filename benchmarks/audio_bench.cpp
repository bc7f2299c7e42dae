// The audio's two costs:
//   - the mixer (the audio thread's callback) with 32 looping channels at assorted volumes and pans,
//     per second of output (48,000 frames in device buffers of 1,024): all 32 decoded sound effects,
//     and 4 streamed stereo music stems (Ogg decoded while mixing) with 28 effects;
//   - the frame's sound mixing (MixFrameSounds, worker thread) per frame over a riding session with
//     all 158 effects registered: per frame 3 one-shot requests (one placed in the world), 6 loop
//     requests (3 placed ones competing for one name, 3 plain ones), a menu click every 4th frame, a
//     landing and a collision among the frame's events, churches, fires and stones in the entity
//     index, and the continuous ambience of a rider at 40 km/h on piste snow. Each frame also lets
//     the mixer run one 16-frame buffer so that finished one-shots free their channels.
//
//   scripts/build.sh bench && build/bench/bin/audio_bench
//
// Each benchmark repeats 9 times; the median of the repetitions is the figure to report.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game_src/audio/mix_frame_sounds.h"
#include "game_src/audio/sfx_state.h"
#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/events/sound_request.h"
#include "game_src/globals.h"
#include "game_src/scene/entity_subtypes.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "kestel_src/audio_handler.h"
#include "kestel_src/ogg_decoder.h"
#include "math_src/bounds.h"
#include "ogg_vorbis_writer.h"

namespace {

using kestel::audio::wave_holder;

// Waves are made at this same rate, and one second of output is counted as this many frames, so a
// wave of kRate * 2 frames holds two seconds.
constexpr int kRate = kestel::audio::k_output_rate;
constexpr float kStep = 1.0f / 60.0f;

// `samples` counts single values, not frames, so callers multiply by the channel count. The
// generator starts from the given seed, so the same seed gives the same noise on each run and
// repetitions mix equal data. Values stay within half of full scale.
std::vector<float> Noise(std::size_t samples, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> out(samples);
    for (float& s : out)
        s = value(random);
    return out;
}

// Fills the sample array directly, with `frames * channels` values, and sets no decoder.
// StreamedStem does the reverse.
wave_holder DecodedWave(std::uint64_t frames, int channels, unsigned seed) {
    wave_holder w;
    // The cast cannot overflow: noise of at most 0.5 in size times 32767 is 16383.5, cut toward
    // zero to 16383, well inside 16 bits.
    for (float s : Noise(frames * static_cast<std::uint64_t>(channels), seed))
        w.samples.push_back(static_cast<std::int16_t>(s * 32767.0f));
    w.frame_count = frames;
    w.channels = channels;
    w.sample_rate = kRate;
    return w;
}

// Encodes four seconds of stereo noise (48,000 * 4 * 2 = 384,000 values) and hands the bytes to a
// decoder that the wave owns. `samples` stays empty, and the length is taken from the decoder
// rather than from the input.
wave_holder StreamedStem(unsigned seed) {
    std::vector<float> const samples = Noise(static_cast<std::size_t>(kRate) * 4 * 2, seed);
    wave_holder w;
    w.decoder = std::make_unique<kestel::ogg_decoder>(tools::encode_ogg_vorbis(samples, 2, kRate));
    w.frame_count = w.decoder->total_frames();
    w.channels = 2;
    w.sample_rate = kRate;
    return w;
}

// One second of output from 32 looping channels, `streamed` of them music stems.
void MixOneSecond(benchmark::State& state, int streamed) {
    kestel::audio::audio_handler audio;
    // Wave ids are the channel numbers 0 to 31, and the first `streamed` of them are stems. The
    // index also serves as the seed, so the waves differ from one another. Encoding and filling
    // happen before the timed loop and are not part of the figure.
    for (int i = 0; i < 32; ++i) {
        auto const id = static_cast<std::uint64_t>(i);
        // The effects alternate by index between mono (even) and stereo (odd). With 4 stems,
        // channels 4 to 31 give 14 of each.
        if (i < streamed)
            audio.insert_wave(id, StreamedStem(static_cast<unsigned>(i)));
        else
            audio.insert_wave(id, DecodedWave(static_cast<std::uint64_t>(kRate) * 2, 1 + i % 2, static_cast<unsigned>(i)));
        // Volumes climb from 0.30 to 0.92 and pans from -0.80 to 0.75 over the 32 channels, so no
        // two channels share the same gains.
        float const volume = 0.3f + 0.02f * static_cast<float>(i);
        float const pan = -0.8f + 0.05f * static_cast<float>(i);
        audio.play(id, false, volume, pan, static_cast<float>(i) / 32.0f);
    }
    // Two floats per frame, left and right. The mixer takes its length in bytes, so a full buffer
    // of 1,024 frames is 1,024 * 2 * 4 = 8,192 bytes.
    std::vector<float> buffer(kestel::audio::k_output_buffer_frames * 2);
    auto const mix = [&](int frames) {
        kestel::audio::mix_channels(&audio.state(), reinterpret_cast<std::uint8_t*>(buffer.data()),
                                    frames * 2 * static_cast<int>(sizeof(float)));
    };
    for (auto _ : state) {
        // 48,000 is not a multiple of 1,024: the loop mixes 46 full buffers (47,104 frames) and
        // then a last one of 896. The channels are not restarted between iterations, so each
        // second carries on from the one before.
        int left = kRate;
        while (left > 0) {
            int const frames = std::min(left, kestel::audio::k_output_buffer_frames);
            mix(frames);
            left -= frames;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["channels"] = 32;
    state.counters["streamed"] = streamed;
}

void BM_MixerSecondOf32Effects(benchmark::State& state) {
    MixOneSecond(state, 0);
}
BENCHMARK(BM_MixerSecondOf32Effects)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_MixerSecondOf4StemsAnd28Effects(benchmark::State& state) {
    MixOneSecond(state, 4);
}
BENCHMARK(BM_MixerSecondOf4StemsAnd28Effects)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// Leaving out `position` makes a plain request. A request placed in the world passes one.
game::sound_request_t Request(std::string_view name, std::uint8_t one_shot, float volume, float pan,
                              std::optional<math::Vec3<float>> position = std::nullopt) {
    game::sound_request_t r;
    r.SetName(name);
    r.one_shot = one_shot;
    r.volume = volume;
    r.pan = pan;
    r.position = position;
    return r;
}

// Everything MixFrameSounds needs, built once before timing. `globals` must stay declared above
// `context`, because members are initialised in declaration order and `context` refers to
// something reached through `globals`.
struct riding_session_t {
    std::unique_ptr<game::GlobalsImpl> globals = std::make_unique<game::GlobalsImpl>();
    // The frame driver's worker never starts here: the session side is the benchmark's.
    game::UpdateContext& context = globals->die_or_ski_->Context(globals->die_or_ski_->WaitForWorker());
    kestel::audio::audio_handler audio;
    game::ns_audio::SfxHandlerState sfx;
    std::vector<game::sound_request_t> requests;
    // Both request lists are built in advance, so the timed loop only picks one and copies
    // nothing.
    std::vector<game::sound_request_t> requests_with_click;

    riding_session_t() {
        context.immortal_.ResetSessionState();
        // Each effect gets the next id from 1000 up. The same id goes into the audio handler and
        // into `wave_ids`, which ties a name to its wave, so the two must be filled together.
        std::uint64_t id = 1000;
        for (std::string_view name : game::ns_audio::SfxNames()) {
            // One-shots a tenth of a second long, loops two seconds.
            bool const loop = name.starts_with("loop_") || name.starts_with("wind_") || name.starts_with("eerie_");
            // Loops get 96,000 frames and one-shots 4,800, all mono.
            audio.insert_wave(id, DecodedWave(loop ? kRate * 2 : kRate / 10, 1, static_cast<unsigned>(id)));
            sfx.wave_ids.emplace(std::string(name), id);
            sfx.volumes.emplace(std::string(name), 1.0f);
            sfx.ranges.emplace(std::string(name), math::Vec4<float>{0.0f, 1.0f, 0.0f, 1.0f});
            ++id;
        }
        // Set by hand, since the waves are registered directly above instead of going through a
        // load.
        sfx.load_state = game::ns_audio::SfxHandlerState::kRunning;

        auto& tree = *context.immortal_.Data().entity_tree_;
        // Three of each kind stand 15 apart along x. A name that FindEntityTypeByName does not
        // know is skipped, so it adds no entities and does not stop the benchmark.
        for (std::string_view sub : {"House_Church0", "House_Church1", "House_Eldstad0", "Standing_TrainPassingBar0"}) {
            if (auto const s = game::FindEntityTypeByName(sub))
                for (int i = 0; i < 3; ++i)
                    tree.AddBody(*s, math::box_from_centre_size({static_cast<float>(i) * 15.0f, 25.0f, 0}, {4, 4, 8}));
        }
        // The stones form a grid of 25 columns and 20 rows, 8 apart: number 499 lands at x = 24 *
        // 8 = 192, y = 19 * 8 = 152.
        for (int i = 0; i < 500; ++i)
            tree.AddBody(game::EGameItemSub::Standing_Stone0,
                         math::box_from_centre_size({static_cast<float>(i % 25) * 8.0f, static_cast<float>(i / 25) * 8.0f, 0},
                                                    {1, 1, 1}));

        game::PlayerState& player = context.immortal_.Data().players_[0];
        // Dividing by 3.6 turns km/h into m/s: about 11.1 along +y.
        player.velocity_ = {0.0f, 40.0f / 3.6f, 0.0f};
        player.center_ = player.motion_.position_;
        player.motion_.surface_ = game::TerrainContact(player.motion_.position_.z - 0.5f, {0, 0, 1}, 102);
        player.motion_.turn_rate_ = 1.5f;

        game::EventHistory& history = context.immortal_.Data().event_history_;
        // This event goes in ahead of an AdvanceFrame of its own, which keeps it out of the frame
        // that holds the landing and the collision.
        history.PushEmpty(game::EEvent::MenuClosed, 0.0f);
        history.AdvanceFrame(0.5f);
        game::GameEvent landed;
        landed.type = game::EEvent::Landed;
        landed.time = 1.0f;
        game::ns_events::bytes_t<19, 8> impact;
        float const strength = 0.4f;
        // The strength occupies bytes 4 to 7 of the payload. Copying with memcpy avoids reading or
        // writing a float through a byte pointer.
        std::memcpy(impact.bytes.data() + 4, &strength, sizeof strength);
        landed.payload.value = impact;
        history.PushEvent(std::move(landed));
        game::GameEvent hit;
        hit.type = game::EEvent::Collision;
        hit.time = 1.0f;
        game::ns_events::bytes_t<28, 4> sub;
        std::uint32_t const stone = game::to_index(game::EGameItemSub::Standing_Stone0);
        std::memcpy(sub.bytes.data(), &stone, sizeof stone);
        hit.payload.value = sub;
        history.PushEvent(std::move(hit));
        // Must follow both pushes. The benchmark reads ThisFrame() after it and never advances the
        // history again, so every iteration sees the same landing and collision.
        history.AdvanceFrame(1.0f);

        // The three placed loops lie about 11, 22 and 32 from the origin. Among the plain ones
        // "loop_breaking" appears twice, with different volumes and opposite pans, so one name is
        // also requested twice without a position.
        requests = {
            Request("hit_tree", 1, 1.0f, 0.0f, math::Vec3<float>{3, 12, 0}),
            Request("pole_swing0", 1, 0.8f, 0.2f),
            Request("player_jump0", 1, 0.6f, -0.1f),
            Request("loop_skiing_rock", 0, 1.0f, 0.0f, math::Vec3<float>{4, 10, 0}),
            Request("loop_skiing_rock", 0, 1.0f, 0.0f, math::Vec3<float>{-8, 20, 0}),
            Request("loop_skiing_rock", 0, 1.0f, 0.0f, math::Vec3<float>{12, 30, 0}),
            Request("loop_breaking", 0, 0.5f, 0.0f),
            Request("loop_turning_drift", 0, 0.4f, 0.3f),
            Request("loop_breaking", 0, 0.7f, -0.3f),
        };
        requests_with_click = requests;
        game::sound_request_t click = Request("menu_click0", 1, 1.0f, 0.0f);
        click.mix_group = 2;
        requests_with_click.push_back(click);
    }
};

// Session, events and session info are built once, and only the time in `info` moves on between
// iterations.
void BM_MixFrameSounds(benchmark::State& state) {
    riding_session_t session;
    game::FrameEvents const events(session.context.immortal_.Data().event_history_.ThisFrame());
    game::SessionInfo info = game::BuildSessionInfo(session.context, 1.0f, kStep, events, std::nullopt, 1);
    game::SessionState& sstate = *session.context.immortal_.Data().sessionstate_;
    std::vector<float> buffer(16 * 2);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        info.time_ += kStep;
        // The counter is tested before it is raised, so the click comes on frames 0, 4, 8 and so
        // on.
        auto const& requests = frame++ % 4 == 0 ? session.requests_with_click : session.requests;
        game::ns_audio::MixFrameSounds(session.sfx, session.audio, requests, info, sstate, 2);
        // 32 floats are 128 bytes, or 16 stereo frames. At its own rate a one-shot of 4,800 frames
        // therefore lasts 300 iterations, so one-shots from many frames overlap.
        kestel::audio::mix_channels(&session.audio.state(), reinterpret_cast<std::uint8_t*>(buffer.data()),
                                    static_cast<int>(buffer.size() * sizeof(float)));
    }
    // Counted after timing has ended, so the counters show the loops as the last iteration left
    // them.
    std::size_t playing = 0;
    for (auto const& [name, loop] : session.sfx.loops)
        playing += loop.playing ? 1 : 0;
    state.counters["loops"] = static_cast<double>(session.sfx.loops.size());
    state.counters["loops_playing"] = static_cast<double>(playing);
}
BENCHMARK(BM_MixFrameSounds)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
