#pragma once
// The local-network room handler, reduced to what the multiplayer record needs until the UDP room
// protocol is built: a handler is idle (no room, not running) until opened, and destroying a
// running handler announces the leave to every client it knows, once each; an idle one sends
// nothing.

#include <cstdint>
#include <functional>
#include <vector>

namespace game::ns_network {

using client_uid_t = std::uint32_t;

class room_handler {
public:
    using announce_leave_fn = std::function<void(client_uid_t)>;

    room_handler() = default;
    room_handler(room_handler const&) = delete;
    room_handler& operator=(room_handler const&) = delete;
    ~room_handler() {
        if (running_ && announce_leave_) {
            for (client_uid_t id : known_clients_)
                announce_leave_(id);
        }
    }

    // Starts the room: from now on the handler runs and announces its leave through `announce`.
    void open(announce_leave_fn announce) {
        announce_leave_ = std::move(announce);
        running_ = true;
    }
    void add_known_client(client_uid_t id) { known_clients_.push_back(id); }
    bool running() const { return running_; }

private:
    bool running_ = false;
    std::vector<client_uid_t> known_clients_;
    announce_leave_fn announce_leave_;
};

}  // namespace game::ns_network
