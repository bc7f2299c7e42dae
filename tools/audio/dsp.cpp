/*
 * Buffer operations for synthesised sound: level changes, fades, seamless loops, mixing, echo and
 * room reverberation. The two effects share one scheme: a step function with its own delay lines
 * is run over the buffer sample by sample, and for a loop it is run twice so that the tail of the
 * end is already ringing at the start.
 */
#include "audio/dsp.h"

#include <array>

namespace audio_synth {

// Finds the largest absolute value and scales by the ratio: with a loudest sample of 0.25 and a
// peak of 0.5 the gain is 2.
void normalise(std::vector<float>& samples, float peak) {
    float most = 0.0f;
    for (float s : samples) most = std::max(most, std::abs(s));
    // Silent or empty input is left alone; the division would otherwise be by zero.
    if (most > 0.0f) scale(samples, peak / most);
}

void scale(std::vector<float>& samples, float gain) {
    for (float& s : samples) s *= gain;
}

// Works backwards from the last frame, which gets gain 0. With a fade of 4 frames the ones before
// it get 0.25, 0.5 and 0.75. The channel count must not be 0.
void fade_out(std::vector<float>& samples, int channels, std::size_t fade_frames) {
    auto const ch = static_cast<std::size_t>(channels);
    std::size_t const frames = samples.size() / ch;
    // A buffer shorter than the fade is covered only as far as it goes. A fade of 0 skips the
    // loop, and with it the division by zero.
    for (std::size_t i = 0; i < std::min(fade_frames, frames); ++i) {
        float const g = static_cast<float>(i) / static_cast<float>(fade_frames);
        for (std::size_t c = 0; c < ch; ++c) samples[(frames - 1 - i) * ch + c] *= g;
    }
}

// The fade must not be longer than the loop, since the blend writes to the first fade frames of
// the result.
std::vector<float> make_loop(std::size_t frames, int channels, std::size_t fade,
                             std::function<float(std::size_t, int)> const& generate) {
    auto const ch = static_cast<std::size_t>(channels);
    std::vector<float> raw((frames + fade) * ch);
    for (std::size_t i = 0; i < frames + fade; ++i) {
        for (std::size_t c = 0; c < ch; ++c) raw[i * ch + c] = generate(i, static_cast<int>(c));
    }
    std::vector<float> loop(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(frames * ch));
    for (std::size_t i = 0; i < fade; ++i) {
        // The half step centres the points: a fade of 4 gives 0.125, 0.375, 0.625 and 0.875. At
        // the first frame the tail weighs almost everything, so the loop starts close to raw frame
        // number frames, the one that follows its last.
        double const t = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
        auto const head = static_cast<float>(std::sin(t * std::numbers::pi / 2));
        auto const tail = static_cast<float>(std::cos(t * std::numbers::pi / 2));
        for (std::size_t c = 0; c < ch; ++c) {
            loop[i * ch + c] = raw[i * ch + c] * head + raw[(frames + i) * ch + c] * tail;
        }
    }
    return loop;
}

void mix_into(mono& dst, std::size_t start, mono const& src, float gain, bool wrap) {
    std::size_t const n = dst.size();
    // Also keeps the modulo below from dividing by zero.
    if (n == 0) return;
    for (std::size_t i = 0; i < src.size(); ++i) {
        std::size_t j = start + i;
        if (j >= n) {
            if (!wrap) break;
            // The modulo handles sources longer than a whole lap. With 4 frames and a start of 3,
            // three samples land on 3, 0 and 1.
            j %= n;
        }
        dst[j] += gain * src[i];
    }
}

namespace {

// Runs `step` (input sample -> output sample, with its own state) over `buf`: twice round when the
// buffer is a loop, keeping the second lap, so the state at the start is the one the end leaves.
template <typename Step>
void run_over(mono& buf, bool wrap, Step&& step) {
    if (wrap) {
        // This lap only warms up the state of the step; its results are dropped and the buffer
        // stays unchanged for the second lap.
        for (float x : buf) step(x);
    }
    for (float& x : buf) x = step(x);
}

}  // namespace

void loop_echo(mono& buf, double delay_s, float feedback, float wet, float damp_hz, bool wrap) {
    // At least one sample long, so that the position can wrap.
    std::vector<float> line(std::max<std::size_t>(1, frames_of(delay_s)), 0.0f);
    std::size_t pos = 0;
    low_pass damp(damp_hz);
    run_over(buf, wrap, [&](float x) {
        // Reading the slot before overwriting it makes the delay exactly the length of the line.
        // Each repeat passes the low-pass and the feedback again, so it gets duller, and quieter
        // as long as the feedback is below 1.
        float const echo = damp.step(line[pos]);
        line[pos] = x + feedback * echo;
        pos = (pos + 1) % line.size();
        return x + wet * echo;
    });
}

void room(mono& buf, float wet, float size, bool wrap) {
    struct comb_t {
        std::vector<float> line;
        std::size_t pos = 0;
        float store = 0.0f;
    };
    struct allpass_t {
        std::vector<float> line;
        std::size_t pos = 0;
    };
    std::array<int, 4> const comb_lengths = {1215, 1293, 1390, 1476};
    std::array<int, 2> const allpass_lengths = {605, 480};
    std::array<comb_t, 4> combs;
    std::array<allpass_t, 2> allpasses;
    for (std::size_t i = 0; i < combs.size(); ++i) {
        // The added 1 keeps the line from being empty at small sizes. A size of 0.5 turns 1215
        // into 607 + 1 samples.
        combs[i].line.assign(static_cast<std::size_t>(comb_lengths[i] * size) + 1, 0.0f);
    }
    for (std::size_t i = 0; i < allpasses.size(); ++i) {
        allpasses[i].line.assign(static_cast<std::size_t>(allpass_lengths[i] * size) + 1, 0.0f);
    }
    float const feedback = 0.82f;
    float const damping = 0.35f;
    run_over(buf, wrap, [&](float x) {
        float sum = 0.0f;
        // The combs run side by side on a quarter of the input each. What goes back into a line is
        // smoothed first, so high frequencies die away sooner.
        for (comb_t& c : combs) {
            float const out = c.line[c.pos];
            c.store = out * (1.0f - damping) + c.store * damping;
            c.line[c.pos] = 0.25f * x + c.store * feedback;
            c.pos = (c.pos + 1) % c.line.size();
            sum += out;
        }
        // These run one after the other: the output of the first is the input of the second.
        for (allpass_t& a : allpasses) {
            float const delayed = a.line[a.pos];
            float const out = delayed - 0.5f * sum;
            a.line[a.pos] = sum + 0.5f * delayed;
            a.pos = (a.pos + 1) % a.line.size();
            sum = out;
        }
        return x + wet * sum;
    });
}

}  // namespace audio_synth
