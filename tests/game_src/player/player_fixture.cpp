/*
 * Lays down a planar height grid and moves a rider over it under scripted controls. A Slope owns
 * the height and material grids and hands out views that point into them; a Rider keeps a
 * reference to its Slope, so the Slope must outlive both. The Rider carries the event history, the
 * control slots and the clock from one frame to the next. In a frame the clock moves on last, so
 * the history, the press and release stamps and the player step share one time.
 */
#include "player_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/player/player_simulation.h"

namespace test {
namespace {

// 201 samples span 200 intervals, which gives 400 / 200 = 2 m between neighbours; hence the
// division by kCells - 1 below.
constexpr int kCells = 201;       // 2 m cells
constexpr float kExtent = 400.0f;

game::TuningCurve Curve(V3 points, V3 values) {
    return {points, values};
}

}  // namespace

// Built on the first call and kept until the program ends, so a Rider can hold a plain pointer to
// it.
game::RideTuning const& ShippedTuning() {
    static game::RideTuning const t = [] {
        game::RideTuning r;
        V3 const p{0.0f, 0.4f, 1.0f};
        V3 const half{0.0f, 0.5f, 1.0f};
        r.turn_velocity = {Curve(half, {1.2f, 1.0f, 0.8f}), Curve(p, {1.0f, 0.65f, 0.45f}),
                           Curve(p, {1.8f, 1.4f, 1.1f}), Curve(p, {1.6f, 1.3f, 1.0f})};
        // The last three curves run from negative through zero at their middle point to positive;
        // the first is flat zero.
        r.turn_turntime = {Curve({0, 0.3f, 1}, {0, 0, 0}), Curve({0, 0.3f, 1}, {-0.3f, 0, 0.15f}),
                           Curve({0, 0.15f, 0.5f}, {-0.3f, 0, 0.2f}), Curve({0, 0.3f, 1}, {-0.3f, 0, 0.2f})};
        r.drift_velocity = {Curve(half, {0.008f, 0.006f, 0.005f}), Curve(half, {0.0075f, 0.006f, 0.005f}),
                            Curve(half, {0.0035f, 0.003f, 0.0028f}), Curve(half, {0.0028f, 0.0024f, 0.002f})};
        r.drift_turntime = {Curve(half, {}), Curve(half, {0, 0.0005f, 0.001f}), Curve(half, {}), Curve(half, {})};
        r.slide_skid_loss = 12.0f;
        r.water_buoyancy = {0, 1, 1, 0.6f};
        r.water_depth_spring = {0, 2, 0, 0.05f};
        r.water_friction = {0, 1, 1.5f, 0.8f};
        return r;
    }();
    return t;
}

game::ContactEntry Capsule(std::initializer_list<std::uint8_t> codes, V3 a, V3 b, float r, std::int32_t sub) {
    game::ContactEntry e;
    e.codes.assign(codes.begin(), codes.end());
    e.capsule = math::Capsule{a, b, r};
    e.sub_type = sub;
    return e;
}

// The result keeps the length `speed`: 10 m/s at 30 degrees gives about {0, -8.66, -5}.
V3 DownTheSlope(float speed, float degrees) {
    float const a = degrees * std::numbers::pi_v<float> / 180.0f;
    return {0.0f, -speed * std::cos(a), -speed * std::sin(a)};
}

game::RideTuning const& ZeroTuning() {
    static game::RideTuning const t{};
    return t;
}

// The grids are allocated first and filled in the body, because Height needs grade_, which is
// initialised last.
Slope::Slope(float degrees, std::uint8_t material)
    : heights({kCells, kCells}, std::vector<float>(kCells * kCells)),
      materials({kCells, kCells}, std::vector<unsigned char>(kCells * kCells, material)),
      grade_(std::tan(degrees * std::numbers::pi_v<float> / 180.0f)) {
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
            heights(i, j) = Height(j * kExtent / (kCells - 1));
}

// Both edges are inclusive and tested at the sample points: with x from 3 to 5 only the column at
// x = 4 is painted.
void Slope::Paint(V2 lo, V2 hi, std::uint8_t material) {
    float const cell = kExtent / (kCells - 1);
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            float const x = i * cell;
            float const y = j * cell;
            if (x >= lo.x && x <= hi.x && y >= lo.y && y <= hi.y)
                materials(i, j) = material;
        }
}

// The rise is added to what is there, so repeated calls pile up. With y0 = 100, y1 = 104 and 0.5 m
// per metre, the row at 102 gains 1 m and the row at 104 gains 2 m, while 106 keeps its height and
// forms a drop.
void Slope::Ramp(float y0, float y1, float rise_per_m) {
    float const cell = kExtent / (kCells - 1);
    for (int j = 0; j < kCells; ++j) {
        float const y = j * cell;
        if (y <= y0 || y > y1)
            continue;
        for (int i = 0; i < kCells; ++i)
            heights(i, j) += (y - y0) * rise_per_m;
    }
}

game::PlayerTerrain Slope::Terrain() const {
    return {.heights = &heights, .materials = &materials, .world_min = {0.0f, 0.0f}, .world_max = {kExtent, kExtent}};
}

Rider::Rider(Slope const& s, V2 xy, V3 velocity, V2 heading, std::uint8_t sport)
    : slope(s), tuning(&ShippedTuning()) {
    // Read from the grid and not from Slope::Height, which knows nothing of a Ramp.
    float const ground = slope.Terrain().Height(xy);
    game::ResetPlayer(player, sport, true, slope.heights, velocity.x, velocity.y, velocity.z, 0, xy.x, xy.y, ground,
                      heading.x, heading.y, slope.Terrain());
    history.AdvanceFrame(0.5f);  // the start-up restart request goes by
}

// Events raised in a step wait in the incoming queue until the next AdvanceFrame; Count adds them
// so that the latest frame is included.
std::size_t Rider::Pending(game::EEvent type) const {
    return static_cast<std::size_t>(std::count_if(history.Incoming().begin(), history.Incoming().end(),
                                                  [&](game::GameEvent const& e) { return e.type == type; }));
}

float Rider::GroundBelow() const {
    V3 const p = player.motion_.position_;
    return slope.Terrain().Height({p.x, p.y});
}

void Rider::Frame(std::vector<std::pair<game::EControl, float>> const& inputs, float dt) {
    history.AdvanceFrame(t);
    game::FrameEvents const frame(history.ThisFrame());
    // A slot missing from `inputs` gets 0, so leaving a control out releases it. If a slot is
    // listed twice, the last value wins.
    for (std::size_t s = 0; s < game::kControlSlotCount; ++s) {
        float value = 0.0f;
        for (auto const& [slot, v] : inputs)
            if (static_cast<std::size_t>(slot) == s)
                value = v;
        game::control_slot_t& slot = controls.slots[s];
        // The old state has to be read before the new value is stored, or no press or release
        // would be seen.
        bool const was = game::IsActive(slot);
        bool const is = std::fabs(value) > game::kControlActiveThreshold;
        // Stamped on the change alone, so a control held over many frames keeps its first press
        // time.
        if (is && !was)
            slot.activation_time = t;
        if (!is && was)
            slot.release_time = t;
        slot.value = value;
    }
    // Tuning, entities and the challenge flag are read anew here, so a test may change them
    // between frames.
    game::PlayerStepContext ctx{.terrain = slope.Terrain(),
                                .history = history,
                                .frame = frame,
                                .sink = history,
                                .time = t,
                                .entities = entities.get(),
                                .tuning = tuning,
                                .challenge_active = challenge_active};
    game::StepPlayer(player, ctx, controls, false, block, dt);
    t += dt;
}

void Rider::Frames(int n, std::vector<std::pair<game::EControl, float>> const& inputs) {
    for (int i = 0; i < n; ++i)
        Frame(inputs);
}

}  // namespace test
