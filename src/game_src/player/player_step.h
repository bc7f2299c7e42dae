#pragma once
// What one player step works with: the terrain it rides on, the nearby objects it can touch
// (contacts, rebuilt every riding frame), the tuning curves, the event sinks, and the step itself.
//
//   game::PlayerStepContext ctx{.terrain = terrain, .history = history, .frame = frame,
//                               .sink = history, .time = t};
//   game::StepPlayer(player, ctx, controls, /*freeze=*/false, block, 1.0f / 60.0f);
//
// The session's entry point (StepPlayerSimulation, player_simulation.h) builds the context from the
// session info; tests build it over a synthetic slope. Worker thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/input/control_record.h"
#include "game_src/player/player_step_block.h"
#include "game_src/events/event_ids.h"
#include "math_src/capsule.h"
#include "math_src/marray.h"
#include "math_src/vec.h"

namespace game {

class EntityTree;
class EventHistory;
class FrameEvents;
struct GameEvent;
struct PlayerMotion;
struct PlayerState;
class MultiplayerSession;
struct SurfaceContact;
namespace ns_audio {
struct VoiceEvent;
}

// What the riding sub-step does with an object it meets.
enum ECollisionCode : std::uint8_t {
    kCodeRailable = 0,
    kCodeWalkableTop = 1,
    kCodeWaterSurface = 2,
    kCodeDeflect = 3,
    kCodeKnockDown = 4,
    kCodePush = 5,
    kCodeBounce = 6,
    kCodeKeepClear = 7,
    kCodeReportTouch = 8,
};

using collision_codes_t = boost::container::small_vector<std::uint8_t, 5>;

// One collision shape of one nearby entity.
struct ContactEntry {
    std::optional<std::uint32_t> entity;  // index in the entity tree; none for synthetic entries
    collision_codes_t codes;
    std::int32_t sub_type = 0;  // EGameItemSub
    std::optional<math::Capsule> capsule;
    std::optional<std::array<math::Vec3<float>, 3>> triangle;
    math::Vec3<float> entity_velocity;  // m/s
    bool Has(std::uint8_t code) const;
};

// The terrain as the rider reads it: the scene's height and material grids over the world rectangle.
// Without grids every height is 0 and the ground flat snow.
struct PlayerTerrain {
    math::marray<float> const* heights = nullptr;
    math::marray<unsigned char> const* materials = nullptr;
    math::Vec2<float> world_min;
    math::Vec2<float> world_max;

    bool HasGrids() const;
    float Height(math::Vec2<float> p) const;
    math::Vec3<float> Normal(math::Vec2<float> p) const;
    std::uint8_t Material(math::Vec2<float> p) const;
    SurfaceContact Sample(math::Vec2<float> p) const;
};

// Three points and three values of a piecewise linear curve.
struct TuningCurve {
    math::Vec3<float> points;
    math::Vec3<float> values;
    float At(float x) const;
};

// The tuning of the ride: per turn kind (overturn, standard, sharp, slide) the turning rate (rad/s)
// and the carving amount (rad per sub-step), each over the speed fraction plus over the hold time;
// the skid loss of slide turns; the three water remaps (input range, output range).
struct RideTuning {
    std::array<TuningCurve, 4> turn_velocity;
    std::array<TuningCurve, 4> turn_turntime;
    std::array<TuningCurve, 4> drift_velocity;
    std::array<TuningCurve, 4> drift_turntime;
    // Speed lost per radian of skid per second in a slide turn (m/s); the other kinds' losses are
    // fixed (over-turn 10, standard 0, sharp 1).
    float slide_skid_loss = 0.0f;
    math::Vec4<float> water_buoyancy;
    math::Vec4<float> water_depth_spring;
    math::Vec4<float> water_friction;
};

// The configuration's tuning, read on first use and kept for the process.
RideTuning const& ConfiguredRideTuning();

using step_types_t = boost::container::small_vector<EEvent, 10>;
using voice_event_fn = std::function<void(ns_audio::VoiceEvent const&)>;

// A slide of snow that carries a grounded rider along: speed in m/s (the slide's eased speed times
// its intensity), heading in radians (the push points along (cos, sin)). Zero without a slide.
struct snow_slide_push_t {
    float speed = 0.0f;
    float heading = 0.0f;
};

struct PlayerStepContext {
    PlayerTerrain terrain;
    EventHistory const& history;  // the events up to this frame
    FrameEvents const& frame;     // this frame's events
    EventHistory& sink;           // where new events go (visible from the next frame)
    float time = 0.0f;            // game seconds
    EntityTree const* entities = nullptr;
    voice_event_fn const* on_voice = nullptr;
    RideTuning const* tuning = nullptr;  // null: the configuration's
    std::uint32_t participant_id = 0;
    // The room (its participants and the shown remote riders) while one exists, else null.
    MultiplayerSession const* multiplayer = nullptr;
    bool challenge_active = false;
    snow_slide_push_t slide = {};
    step_types_t types = {};  // the event types pushed during this step

    RideTuning const& Tuning() const { return tuning ? *tuning : ConfiguredRideTuning(); }
    // Age 0 when pushed during this step, else the age of the newest event of the type.
    std::optional<float> EventAge(EEvent type) const;
    // Pushes unless an event of the type was pushed during this step.
    void PushOncePerStep(GameEvent&& e);
    void PushAt(EEvent type, math::Vec3<float> position);
    // Pushes an event without a payload, whatever this step pushed before.
    void Push(EEvent type, math::Vec3<float> position);
    void PlaySound(char const* name);
};

// One frame of the player: fixed 0.003 s riding sub-steps or 0.02 s tumbling sub-steps, the posture,
// jumps, boosts, rewind points and the state events. A frozen player keeps its position and stands.
void StepPlayer(PlayerState& player, PlayerStepContext& ctx, control_record_t const& controls, bool freeze,
                player_step_block_t& block, float dt);

// --- Parts of the step, each testable alone.

// The contacts of the entities within 15 m, plus a wall where the terrain ahead rises over 1 m.
void BuildContacts(PlayerMotion const& m, PlayerStepContext const& ctx, std::vector<ContactEntry>& contacts);
// The codes of an entity by its sub-type and base type; empty when it is not touched.
collision_codes_t CollisionCodesOf(std::int32_t sub_type, std::int32_t base_type);
// The surface under the feet: a rail or object top, else water, else the terrain.
SurfaceContact SelectSurface(PlayerMotion const& m, PlayerTerrain const& terrain,
                             std::vector<ContactEntry> const& contacts);

// One 0.003 s riding sub-step from `previous` into `m`.
void RidePlayerSubStep(PlayerMotion& m, PlayerState const& player, PlayerMotion const& previous,
                       PlayerStepContext& ctx, control_record_t const& controls,
                       control_record_t const& previous_controls, std::vector<ContactEntry> const& contacts,
                       player_step_block_t& block);

// Sub-step phases kept in their own files.
// A bullet that reaches the rider is sent back (BulletSentBack) within 0.2 s of a pole swing, else it
// hits (BulletHit); the block draws the events' random ids (none: ids from the first draws).
void AddObjectCollisions(PlayerMotion& m, PlayerStepContext& ctx, std::vector<ContactEntry> const& contacts,
                         player_step_block_t* block = nullptr);
// The velocity of a bullet sent back: toward its newest shooter when that one is known and more than
// 0.1 m from the bullet's last point, else turned about the vertical by a random half turn and more.
math::Vec3<float> BulletDeflectVelocity(PlayerMotion const& m, PlayerStepContext const& ctx,
                                        ContactEntry const& bullet, player_step_block_t& block);
void ApplyPoleSwing(PlayerMotion& m, PlayerMotion const& previous, PlayerStepContext& ctx,
                    control_record_t const& controls, control_record_t const& previous_controls,
                    std::vector<ContactEntry> const& contacts, player_step_block_t& block);
void UpdateAirRotationRates(PlayerMotion& m, control_record_t const& controls);
void TurnHeadingBySpin(PlayerMotion& m);
void UpdateFlipRollAndPress(PlayerMotion& m, control_record_t const& controls);
void PushTrickRotationEvents(PlayerMotion& m, PlayerStepContext& ctx, control_record_t const& controls);

// One 0.02 s sub-step of the tumbling body, then the motion read back from it.
void StepTumblingBody(PlayerState& player, PlayerTerrain const& terrain);
void ReadTumblingMotion(PlayerState& player);

}  // namespace game
