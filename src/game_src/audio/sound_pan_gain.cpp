/*
 * The pan comes only from the source's horizontal screen position. The gain is a distance factor,
 * multiplied for a source outside the frustum by a second factor for how far out it lies.
 */
#include "game_src/audio/sound_pan_gain.h"

#include <algorithm>
#include <cmath>

#include "math_src/camera.h"
#include "math_src/remap.h"

namespace game::ns_audio {
namespace {

// The pan's magnitude for m = |2x - 1| (0 at the centre, 1 at an edge): three linear pieces.
float PanMagnitude(float m) {
    // Neighbouring pieces share their end values, so the pan does not jump where they meet: m 0.6
    // gives 0.3 and m 0.85 gives 0.65.
    if (m < 0.5f)
        return math::remap_clamped(m, 0.0f, 0.5f, 0.0f, 0.2f);
    if (m < 0.7f)
        return math::remap_clamped(m, 0.5f, 0.7f, 0.2f, 0.4f);
    return math::remap_clamped(m, 0.7f, 1.0f, 0.4f, 0.9f);
}

float PlaneValue(math::Vec4<float> const& p, math::Vec3<float> const& q) {
    return p.x * q.x + p.y * q.y + p.z * q.z + p.w;
}

}  // namespace

pan_gain_t SoundPanAndGain(math::Camera const& camera, math::Vec3<float> listener, math::Vec3<float> source) {
    float const x = camera.WorldToScreen(source).x;
    // The cap holds sources beyond a screen edge at the edge's pan.
    float const magnitude = PanMagnitude(std::min(1.0f, std::fabs(2.0f * x - 1.0f)));
    float const pan = x <= 0.5f ? -magnitude : magnitude;

    float gain = math::remap_clamped(math::length(source - listener), 5.0f, 30.0f, 1.0f, 0.0f);
    auto const& planes = camera.frustum.planes_;
    bool const outside = std::any_of(planes.begin(), planes.end(),
                                     [&](math::Vec4<float> const& p) { return PlaneValue(p, source) < 0.0f; });
    if (outside) {
        // planes[0] exists here, since outside needs at least one plane. With values -5 and -12,
        // the -12 decides and the factor is 0.4.
        float smallest = PlaneValue(planes[0], source);
        for (math::Vec4<float> const& p : planes)
            smallest = std::min(smallest, PlaneValue(p, source));
        gain *= math::remap_clamped(-smallest, 0.0f, 20.0f, 1.0f, 0.0f);
    }
    return {.gain = gain, .pan = pan};
}

}  // namespace game::ns_audio
