#include "game_src/general_handlers/multiplayer_handler.h"

#include "game_src/general_handlers/detail/general_handler_impl.h"

namespace game {

struct ImplHandlerMultiplayer {
    std::string send_buffer = std::string(16384, ' ');  // the fixed output area of the room's messages
    std::string broadcast_name;
    std::string local_name;
};

template class GeneralHandler<multiplayer_renderdata_t>;

Handler_Multiplayer::Handler_Multiplayer()
    : GeneralHandler("multiplayer"), impl_(std::make_shared<ImplHandlerMultiplayer>()) {
    set_local_player_name("unknown");
}

Handler_Multiplayer::~Handler_Multiplayer() = default;

void Handler_Multiplayer::set_local_player_name(std::string const& name, bool bare) {
    impl_->local_name = name;
    std::string broadcast = name.substr(0, name.find_last_not_of(' ') + 1);
    if (broadcast.empty())
        broadcast = "unknown";
    if (!bare)
        broadcast += ' ';
    impl_->broadcast_name = std::move(broadcast);
}

std::string const& Handler_Multiplayer::local_player_name() const { return impl_->local_name; }

std::string const& Handler_Multiplayer::broadcast_name() const { return impl_->broadcast_name; }

}  // namespace game
