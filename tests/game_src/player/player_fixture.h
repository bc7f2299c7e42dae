#pragma once
// A rider on a synthetic mountain: a planar slope of a known angle falling toward -y over a 400 m
// square, a material grid, an event history standing in for the session, and a tuning table. Each
// frame advances the history, steps the player and remembers what the frame raised.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game_src/input/control_record.h"
#include "game_src/events/event_history.h"
#include "game_src/player/player_motion.h"
#include "game_src/player/player_state.h"
#include "game_src/player/player_step.h"
#include "game_src/scene/entity_tree.h"
#include "math_src/marray.h"

namespace test {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

// The curves the shipped configuration holds (content/config/player.yaml).
game::RideTuning const& ShippedTuning();
// Every curve and remap zero.
game::RideTuning const& ZeroTuning();

class Slope {
public:
    // Falls by `degrees` toward -y; height 0 at y = 0. Material everywhere `material`.
    explicit Slope(float degrees, std::uint8_t material = 102);
    float Height(float y) const { return y * grade_; }
    // Sets the material of the cells within the rectangle.
    void Paint(V2 lo, V2 hi, std::uint8_t material);
    // Raises the cells with y above `y0` by `rise` m per metre beyond y0 (a wall or a kicker face).
    void Ramp(float y0, float y1, float rise_per_m);
    game::PlayerTerrain Terrain() const;

    math::marray<float> heights;
    math::marray<unsigned char> materials;

private:
    float grade_ = 0.0f;
};

inline constexpr float kFrame = 1.0f / 60.0f;

// A capsule contact from a to b of radius r with the given codes and sub-type.
game::ContactEntry Capsule(std::initializer_list<std::uint8_t> codes, V3 a, V3 b, float r, std::int32_t sub = 0);

// A velocity of `speed` m/s down the fall line of a slope of `degrees` (toward -y).
V3 DownTheSlope(float speed, float degrees);

class Rider {
public:
    Rider(Slope const& slope, V2 xy, V3 velocity, V2 heading = {0.0f, -1.0f}, std::uint8_t sport = 1);

    // One frame of `dt` under the controls (values by slot; times stamped as the event pass does).
    void Frame(std::vector<std::pair<game::EControl, float>> const& inputs = {}, float dt = kFrame);
    void Frames(int n, std::vector<std::pair<game::EControl, float>> const& inputs = {});

    std::size_t Count(game::EEvent type) const { return history.OfType(type).size() + Pending(type); }
    std::size_t Pending(game::EEvent type) const;
    game::PlayerMotion& m() { return player.motion_; }
    float GroundBelow() const;

    Slope const& slope;
    game::PlayerState player;
    game::EventHistory history;
    game::player_step_block_t block;
    game::control_record_t controls;
    game::RideTuning const* tuning;
    std::unique_ptr<game::EntityTree> entities;
    bool challenge_active = false;  // a challenge runs (the session's active challenge)
    float t = 1.0f;
};

}  // namespace test
