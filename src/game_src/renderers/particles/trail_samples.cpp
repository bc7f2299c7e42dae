/*
 * Creates, spaces and expires the samples that make up a particle trail. TrailPush decides from
 * the distance travelled how many samples are due and hands them to TrailAppend, which fills them
 * with random values and adds them at the end. TrimTrailBefore removes expired ones from the front
 * by binary search. That search relies on the times passed to successive appends never decreasing.
 */
#include "game_src/renderers/particles/trail_samples.h"

#include <algorithm>

#include "game_src/session/random_sequences.h"
#include "math_src/direction.h"

namespace game::ns_particles {
namespace {

// Trail randomness reads only the table's first 512 entries.
float TrailRandom(std::uint64_t i) {
    return RandomFloatAt(i % 512);
}

float Lerp(math::Vec2<float> range, float f) {
    return range.x + (range.y - range.x) * f;
}

}  // namespace

std::uint64_t ScrambleCounter(std::uint64_t c) {
    return c ^ (c * 0x7FFFull) ^ (c * 0x3FFE0003ull);
}

void TrailAppend(std::size_t count, trail_emission_t const& emission, std::vector<TrailSample>& trail, float time,
                 std::uint64_t& random_cursor) {
    // Advances even for a count of 0, and by one whatever the count is.
    ++random_cursor;
    std::uint64_t seed = ScrambleCounter(random_cursor);
    // The start lies between 4 and 131, so c - 3 below cannot wrap under zero. Cursor 1 scrambles
    // to 0x3FFE7FFD, whose low seven bits are 125; c is then 129 and the first sample reads
    // entries 126 to 129.
    std::uint64_t c = (seed & 0x7F) + 4;
    math::Vec3<float> const a = emission.segment.start;
    math::Vec3<float> const ab = emission.segment.end - a;
    trail.reserve(trail.size() + count);
    // Stepping c by four gives each sample its own group of entries within the batch, until the
    // index wraps at 512.
    for (std::size_t k = 0; k < count; ++k, ++seed, c += 4) {
        math::Vec4<float> const v = math::lerp_dir_len(emission.vel_a, emission.vel_b, TrailRandom(c - 3));
        trail.push_back(TrailSample{.direction = {v.x, v.y, v.z},
                                    .speed = v.w,
                                    .position = a + ab * TrailRandom(c - 2),
                                    .seed = seed,
                                    .value_a = Lerp(emission.value_a_range, TrailRandom(c - 1)),
                                    .value_b = Lerp(emission.value_b_range, TrailRandom(c)),
                                    .spawn_time = time});
    }
}

math::Vec3<float> TrailPush(TrailEmitter const& emitter, math::Vec3<float> const& position,
                            trail_emission_t const& emission, std::vector<TrailSample>& trail, float spacing,
                            float time, std::uint64_t& random_cursor) {
    std::size_t count = 1;
    if (emitter.has_last == 1) {
        float const distance = math::length(position - emitter.last_position);
        if (distance < spacing)
            return emitter.last_position;
        // round(distance / spacing) clamped to 1..2. A zero spacing (a paused frame step) gives at
        // most 2 as well, and 0 / 0 gives 1, instead of an infinite or undefined count.
        count = distance / spacing >= 1.5f ? 2 : 1;
    }
    TrailAppend(count, emission, trail, time, random_cursor);
    return position;
}

void TrimTrailBefore(std::vector<TrailSample>& trail, float max_age, float now) {
    // The predicate must be true for a front section and false for the rest, which ascending spawn
    // times guarantee.
    auto const first_live = std::partition_point(trail.begin(), trail.end(), [&](TrailSample const& s) {
        return s.spawn_time + max_age < now;
    });
    trail.erase(trail.begin(), first_live);
}

}  // namespace game::ns_particles
