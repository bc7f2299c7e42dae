#pragma once
// The general handler "lift_ride_handler": starts a lift ride when the player taps the bottom
// station of a lift nearby (or presses the controller's A button near one) and ends the ride
// (LiftRideEnded) once its progress reaches the top; the event processing carries the rider along
// the cable in between. With every start it shows the ride texts: the first ride of a lift, tutorial
// hints on the first mountain, now and then a gameplay tip.
//
// The play buttons start rides too (their tap box at the bottom of the screen) and share the lift
// search, the ride registration and the ride texts declared here.
//
// Worker thread (the game update); keeps no state of its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct SessionInfo;
struct SessionMutator;
namespace ns_sceneinfo_types {
struct LiftInfo;
}

struct dummy_liftride_handler_renderdata_t {};

class LiftRideHandler final : public GeneralHandler<dummy_liftride_handler_renderdata_t> {
public:
    LiftRideHandler();
    ~LiftRideHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                     inputhandled_t& handled) override;
};

// Among the scene's lifts, the one whose bottom station is nearest to the player's centre (the first
// of equals). When the player's ski passes on this mountain meet its requirement, the index of the
// first lift of the list with the same name; otherwise none.
std::optional<std::size_t> FindNearestPointToPlayer(SessionInfo const& info);
// That lift, when its bottom station shows on screen within x 0.25..0.75 and y 0.05..0.95 of the
// session camera and lies within 30 m of the player's centre; otherwise none.
std::optional<std::size_t> FindVisibleLiftNearby(SessionInfo const& info);

// Counts one more ride of the named lift on the current mountain in the saved game (the first ride
// on a lift is an important change);
// returns the lift's ride count after it.
std::uint32_t RegisterLiftRide(SessionMutator& mutator, std::string const& lift_name);
// The lift's ride count on the current mountain.
std::uint32_t LiftRideCount(SessionInfo const& info, std::string const& lift_name);

// The texts of a ride that has just been registered (white, each kept while the ride lasts, no popup
// is open and the menu is closed).
void AddLiftRideHintText(ns_sceneinfo_types::LiftInfo const& lift, SessionInfo const& info,
                         SessionMutator& mutator);

// The thirteen gameplay tips (dictionary keys), in table order.
std::span<std::string_view const> HintTextKeys();
// The tip of the table at `index` modulo its size, translated.
std::u32string GetRandomHintText(std::size_t index);

}  // namespace game
