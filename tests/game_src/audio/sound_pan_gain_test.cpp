#include "game_src/audio/sound_pan_gain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "math_src/camera.h"

namespace {

// Eye at the origin looking along +y, z up, 60 degrees each way: half a view is 30 degrees.
math::Camera ForwardCamera() {
    math::Camera camera;
    camera.SetPerspective({100.0f, 100.0f}, {1.0f, 1000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 10.0f, 0.0f},
                          {0.0f, 0.0f, 1.0f}, 60.0f);
    camera.UpdateDerived();
    return camera;
}

TEST(SoundPanAndGain, PanFollowsTheScreenAndGainTheDistance) {
    math::Camera const camera = ForwardCamera();
    float const edge = std::tan(std::numbers::pi_v<float> / 6.0f);  // x per metre ahead at the edge
    struct Case {
        char const* what;
        math::Vec3<float> listener;
        math::Vec3<float> source;
        float gain;
        float pan;
    };
    Case const cases[] = {
        {"middle of the screen, at the listener", {0, 20, 0}, {0, 20, 0}, 1.0f, 0.0f},
        {"right edge", {20 * edge, 20, 0}, {20 * edge, 20, 0}, 1.0f, 0.9f},
        {"left edge", {-20 * edge, 20, 0}, {-20 * edge, 20, 0}, 1.0f, -0.9f},
        {"a quarter of the way right", {5 * edge, 20, 0}, {5 * edge, 20, 0}, 1.0f, 0.1f},
        {"halfway right", {10 * edge, 20, 0}, {10 * edge, 20, 0}, 1.0f, 0.2f},
        {"0.7 of the way left", {-14 * edge, 20, 0}, {-14 * edge, 20, 0}, 1.0f, -0.4f},
        {"5 m from the listener", {0, 15, 0}, {0, 20, 0}, 1.0f, 0.0f},
        {"17.5 m from the listener", {0, 2.5f, 0}, {0, 20, 0}, 0.5f, 0.0f},
        {"30 m from the listener", {0, 50, 0}, {0, 20, 0}, 0.0f, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        game::ns_audio::pan_gain_t const r = game::ns_audio::SoundPanAndGain(camera, c.listener, c.source);
        EXPECT_NEAR(r.gain, c.gain, 1e-3f);
        EXPECT_NEAR(r.pan, c.pan, 2e-3f);
    }
}

TEST(SoundPanAndGain, ASourceOutsideTheViewFadesOverTwentyUnitsOfItsWorstPlane) {
    math::Camera const camera = ForwardCamera();
    // The right plane's inward normal; a point on that plane halfway down the view, then moved out.
    math::Vec4<float> const right = camera.frustum.planes_[1];
    math::Vec3<float> const normal{right.x, right.y, right.z};
    float const scale = 1.0f / math::length(normal);
    float const edge = std::tan(std::numbers::pi_v<float> / 6.0f);
    math::Vec3<float> const on_plane{50 * edge, 50, 0};
    for (auto const [out, gain] : {std::pair{0.0f, 1.0f}, {10.0f, 0.5f}, {20.0f, 0.0f}, {30.0f, 0.0f}}) {
        SCOPED_TRACE(out);
        math::Vec3<float> const source = on_plane - normal * (scale * out);
        // The listener at the source: only the view counts.
        EXPECT_NEAR(game::ns_audio::SoundPanAndGain(camera, source, source).gain, gain, 2e-2f);
    }
}

}  // namespace
