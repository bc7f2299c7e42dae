#include "game_src/general_handlers/scene_audio_state_handler.h"

#include <gtest/gtest.h>

#include <vector>

#include "game_src/handler_fixture.h"
#include "kestel_src/audio_handler.h"

namespace {

using kestel::audio::audio_handler;

// The loudest sample of one mixed buffer of a full-scale wave at full volume.
float MixedPeak(audio_handler& audio) {
    std::vector<float> out(256 * kestel::audio::k_output_channels);
    kestel::audio::mix_channels(&audio.state(), reinterpret_cast<std::uint8_t*>(out.data()),
                                static_cast<int>(out.size() * sizeof(float)));
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::abs(s));
    return peak;
}

struct HandlerWithAudio {
    audio_handler audio;
    test::HandlerFixture<game::ns_audio::Handler_SceneAudioState> h{audio};
};

// Without an open device the first update marks the mixer started (its output runs); every update
// brings the output limit back to full scale.
TEST(SceneAudioState, StartsTheOutputOnceAndKeepsTheLimitAtFullScale) {
    HandlerWithAudio s;
    kestel::audio::wave_holder loud;
    loud.samples.assign(4096 * 2, 32767);
    loud.frame_count = 4096;
    loud.channels = 2;
    loud.sample_rate = kestel::audio::k_output_rate;
    ASSERT_TRUE(s.audio.insert_wave(1, std::move(loud)));
    ASSERT_TRUE(s.audio.play(1, false, 1.0f, 0.0f, 0.0f).started);
    ASSERT_FALSE(s.audio.running());
    ASSERT_FALSE(s.audio.device_open());

    s.audio.set_output_limit(0.25f);
    EXPECT_NEAR(MixedPeak(s.audio), 0.25f, 1e-6f);
    s.h.Update(1.0f);
    EXPECT_TRUE(s.audio.running());
    EXPECT_NEAR(MixedPeak(s.audio), 1.0f, 1e-6f);

    // Later updates only reset the limit: a pause stays.
    s.audio.pause_device();
    s.audio.set_output_limit(0.5f);
    s.h.Update(2.0f);
    EXPECT_FALSE(s.audio.running());
    EXPECT_NEAR(MixedPeak(s.audio), 1.0f, 1e-6f);
}

}  // namespace
