/*
 * Filters positions by distance and time and returns the track's last two segments.
 */
#include "game_src/world/track_sampler.h"

namespace game {

std::optional<TrackSampler::segments_t> TrackSampler::Update(math::Vec3<float> position, float now) {
    if (math::length_sq(position - last_point) < min_distance_sq || now - last_time < min_interval)
        return std::nullopt;
    math::Vec3<float> const previous_older = older_point;
    math::Vec3<float> const previous_last = last_point;
    older_point = last_point;
    last_point = position;
    last_time = now;
    if (restart) {
        // Both stored points now coincide, so the next accepted sample gets a zero-length first
        // segment instead of one reaching back to the old track.
        older_point = position;
        restart = false;
        return std::nullopt;
    }
    if (math::length_sq(position - previous_last) > kMaxGapSq) {
        older_point = position;
        return std::nullopt;
    }
    return segments_t{{previous_older, previous_last}, {previous_last, position}};
}

}  // namespace game
