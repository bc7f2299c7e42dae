/*
 * Mixes a season's fog colour with the light's sky and sun colours.
 */
#include "game_src/environment/season_env.h"

#include "gfx_src/render_context.h"

namespace game {
namespace {

math::Vec3<float> Weighted(math::Vec4<float> const& c, float scale) {
    return math::Vec3<float>{c.x, c.y, c.z} * (c.w * scale);
}

}  // namespace

math::Vec3<float> EnvironmentFogColour(SeasonEnv const& season, gfx::LightEnv const& light) {
    math::Vec3<float> const b = season.fogBlends_;
    float const total = b.x + b.y + b.z;
    // A zero sum would divide by zero below. Otherwise dividing by the total normalises the
    // weights: blends (1, 1, 2) count as 0.25, 0.25 and 0.5.
    if (total == 0.0f)
        return season.fogColor_ * season.fogColorMul_;
    math::Vec3<float> const sky = Weighted(light.colorSky_, light.scale_);
    math::Vec3<float> const sun = Weighted(light.colorSun_, light.scale_);
    return (season.fogColor_ * b.x + sky * b.y + sun * b.z) * (season.fogColorMul_ / total);
}

}  // namespace game
