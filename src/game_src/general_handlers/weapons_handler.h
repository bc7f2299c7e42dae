#pragma once
// The general handler "weapons": runs the snowballs and ramp obstacles that the players of a
// multiplayer room use against each other. It reads the two weapon buttons, charges and spends weapon
// energy, throws homing snowballs at other players and drops ramps behind the player; throwing and
// dropping only raise events (BulletFired, ObstaclePlaced), and the multiplayer handler raises the same
// events for the other players. When those events arrive the snowballs and ramps become entities of
// the entity index, and every update flies, steers, lands and ends them, with their sounds. The weapon
// renderer draws what the entities hold.
//
// Worker thread: the update touches only the session and the entity index through the mutator.

#include <cstdint>
#include <memory>
#include <optional>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace game {

class MultiplayerSession;

// The player a throw from `from` homes in on: of the room's other players with a known position (only
// those of the running shared challenge when the local player is in it, else only those outside it),
// the nearest within the throw's sector of the ski direction: from 90 degrees right to 15 left for the
// left button (phase 1), mirrored for the right one (phase 2). None for a degenerate direction.
std::optional<std::uint32_t> ChooseWeaponTarget(MultiplayerSession const& room, math::Vec3<float> from,
                                                math::Vec2<float> ski_direction, int phase);

struct weapons_renderdata_t {};

class Handler_Weapons final : public GeneralHandler<weapons_renderdata_t> {
public:
    Handler_Weapons();
    ~Handler_Weapons() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace game
