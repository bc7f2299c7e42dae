#pragma once
// Spaces the marks a moving thing leaves in the snow (vehicle tracks, slider and roller furrows,
// footprints): it accepts a position only when it is far enough from the last accepted one and late
// enough after it, and then hands out the last two segments of the track so the caller can stamp a
// smooth band. A jump of more than 8 m (a wrap, a respawn, a vehicle put back on its road) starts a
// new track instead of drawing a line across the gap.
//
//   game::TrackSampler track{.min_distance_sq = 0.25f, .min_interval = 0.05f};
//   if (auto const segments = track.Update(position, info.time_))
//       StampBand(segments->second);
//
// A plain record kept in the entity data of the family that uses it; worker thread.

#include <optional>
#include <utility>

#include "math_src/vec.h"

namespace game {

struct TrackSampler {
    using segments_t = std::pair<math::Line3<float>, math::Line3<float>>;

    // A jump longer than this (squared, metres^2) restarts the track.
    static constexpr float kMaxGapSq = 64.0f;

    bool restart = true;  // the next accepted sample only starts the track
    math::Vec3<float> older_point;
    math::Vec3<float> last_point;
    float last_time = 0.0f;       // game seconds of the last accepted sample
    float min_distance_sq = 0.0f;  // metres^2
    float min_interval = 0.0f;     // seconds

    // Nothing for a sample too close to the last one or too soon after it (the state is kept), for
    // the sample that starts a track and for a jump of more than 8 m; otherwise the segments
    // (older point, last point) and (last point, position) of the points before this sample.
    std::optional<segments_t> Update(math::Vec3<float> position, float now);
};

}  // namespace game
