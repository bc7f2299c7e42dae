// A datagram of the game port read as the multiplayer handler reads it: its type, then a username or
// a player frame. A frame that reads must pack again within the send buffer, and its pose decode.

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "game_src/multiplayer/game_messages.h"
#include "network_src/msg_packer.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const datagram = zuv_fuzz::as_text(data, size);
    std::optional<ns_network::msg_type_t> const type = ns_network::get_msg_type(datagram);
    if (type == ns_network::kMsgUsername) {
        if (auto const name = game::UnpackUsername(datagram); name && name->name.size() > game::kMaxUsernameBytes)
            std::abort();
    } else {
        // Any other type goes through the frame reader too: a foreign type must come back empty.
        std::optional<game::PlayerFrameMessage> const frame = game::UnpackPlayerFrame(datagram);
        if (frame && type != ns_network::kMsgPlayerFrame)
            std::abort();
        if (frame) {
            (void)game::PlayerFrameIsSane(*frame, 5000.0f, 10);
            (void)game::DecodePoseParts(*frame);
            static std::string buffer(game::kPlayerFrameBuffer, '\0');
            if (game::PackPlayerFrame(*frame, buffer) > buffer.size())
                std::abort();
        }
    }
    return 0;
}
