#pragma once
// The payloads of the avalanche and the snow-slide trigger in the entity index, and how they are made
// from the scene: an avalanche from each of the scene info's avalanche definitions (its start line
// and trigger spheres), a snow-slide trigger from each snow-slide item. The world update starts the
// avalanche and runs it down the slope (avalanche_update.cpp) and raises the slide reports
// (snow_slide_trigger_update.cpp).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game_src/scene/entity_tree.h"
#include "math_src/vec.h"

namespace game {
struct GameItem;
namespace ns_scene {
struct SceneInfo;
}
}  // namespace game

namespace game::ns_entitydata {

struct avalanche_trail_sample_t {
    float time = 0.0f;
    math::Vec3<float> position;
};

struct avalanche_sphere_t {
    math::Vec3<float> centre;
    float radius = 0.0f;
};

struct avalanche_velocity_t {
    math::Vec3<float> direction{0.0f, 1.0f, 0.0f};  // unit
    float speed = 0.0f;                             // m/s
};

struct AvalancheData : entity_data_base_t {
    static constexpr std::uint8_t kArmed = 0;
    static constexpr std::uint8_t kRunning = 2;

    std::vector<std::vector<avalanche_trail_sample_t>> trails;  // one per front point
    std::vector<avalanche_sphere_t> triggers;
    std::vector<math::Vec3<float>> sources;  // along the start line, in order
    std::vector<math::Vec3<float>> front;    // one per source point
    std::vector<avalanche_velocity_t> velocities;
    std::vector<std::optional<float>> started;  // game seconds
    std::vector<std::optional<float>> stopped;
    std::uint8_t state = kArmed;  // any value but armed and running: resting
};

struct SnowSlideData : entity_data_base_t {
    math::Vec3<float> position;
    float radius = 0.0f;           // metres; the rider's centre inside sets the slide off
    math::Vec2<float> slide;       // the heading times the speed (m/s)
    std::int32_t slide_kind = 0;   // the push's intensity (m/s); 1 or less pushes nothing
};

}  // namespace game::ns_entitydata

namespace game {

// The slide's speed in m/s from a snow-slide item's text (km/h): 50 km/h when it is no number,
// at most 200 km/h, at least 10 km/h.
float SnowSlideSpeedOfText(std::string const& text);

// The avalanche and snow-slide trigger entities of a scene, ready for the index. A definition that
// cannot work (an avalanche without a start point or a trigger, a trigger of no radius) is skipped
// with a logged warning.
// `items` are the scene's particle items; `info` may be null (no avalanches then).
std::vector<pending_entity_t> MakeSnowSlideEntities(std::span<GameItem const> items, ns_scene::SceneInfo const* info);

}  // namespace game
