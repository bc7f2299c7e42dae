#pragma once
// The general handler "multiplayer", last in the update order: the game side of local-network play. While
// the player has multiplayer on it keeps the room for the current mountain, exchanges the players' states
// and drives the shared challenges.
//
// For now it only holds its place in the update order and the local player's name: it loads, updates and
// draws nothing.

#include <memory>
#include <string>

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct ImplHandlerMultiplayer;

struct multiplayer_renderdata_t {};

class Handler_Multiplayer final : public GeneralHandler<multiplayer_renderdata_t> {
public:
    // The local player is "unknown" until a name is set.
    Handler_Multiplayer();
    ~Handler_Multiplayer() override;

    // Stores `name` as the local player's name, and the name the other players are sent: `name` without
    // its trailing blanks ("unknown" when nothing is left), followed by one blank unless `bare`.
    void set_local_player_name(std::string const& name, bool bare = false);
    std::string const& local_player_name() const;
    std::string const& broadcast_name() const;

private:
    std::shared_ptr<ImplHandlerMultiplayer> impl_;
};

}  // namespace game
