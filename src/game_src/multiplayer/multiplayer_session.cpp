/*
 * Keeps the remote clients' frames in one vector sorted by uid, so a lookup is a binary search and
 * a new frame goes in at its place. The position lookup and the list of other clients both go
 * through FindFrame. Adding or erasing a frame can move the others, so a pointer or reference got
 * earlier must not be used afterwards.
 */
#include "game_src/multiplayer/multiplayer_session.h"

#include <algorithm>

namespace game {

MultiplayerSession::~MultiplayerSession() {
    frames_.clear();
    participants_ = SceneParticipants{};
    // The members then go in reverse order: the room, which sends the leave, before the frames.
}

ParticipantFrame const* MultiplayerSession::FindFrame(client_uid_t id) const {
    // The search stops at the first uid not below the one asked for, which may be a different one:
    // with frames 3 and 7, asking for 5 stops at 7, and the equality test turns that into null.
    auto const it = std::lower_bound(frames_.begin(), frames_.end(), id,
                                     [](ParticipantFrame const& f, client_uid_t v) { return f.uid < v; });
    return it != frames_.end() && it->uid == id ? &*it : nullptr;
}

ParticipantFrame& MultiplayerSession::FindOrAddFrame(client_uid_t id) {
    auto it = std::lower_bound(frames_.begin(), frames_.end(), id,
                               [](ParticipantFrame const& f, client_uid_t v) { return f.uid < v; });
    if (it == frames_.end() || it->uid != id) {
        // The insertion may reallocate, so the iterator is replaced by the returned one; the uid
        // is set at once because an unset one would break the order.
        it = frames_.insert(it, ParticipantFrame{});
        it->uid = id;
    }
    return *it;
}

void MultiplayerSession::EraseFrame(client_uid_t id) {
    std::erase_if(frames_, [id](ParticipantFrame const& f) { return f.uid == id; });
}

std::optional<math::Vec3<float>> MultiplayerSession::FindClientPosition(client_uid_t id) const {
    ParticipantFrame const* frame = FindFrame(id);
    return frame ? std::optional<math::Vec3<float>>(frame->shown_position) : std::nullopt;
}

other_clients_t MultiplayerSession::ListOtherClients(client_uid_t id) const {
    other_clients_t out;
    for (client_uid_t other : participants_.clients_) {
        if (other == id)
            continue;
        // A participant without a frame yet is left out.
        if (ParticipantFrame const* frame = FindFrame(other))
            out.emplace_back(other, frame);
    }
    return out;
}

std::back_insert_iterator<client_id_list_t> PushClientId(std::back_insert_iterator<client_id_list_t> out,
                                                         client_uid_t id) {
    *out++ = id;
    return out;
}

client_id_list_t ClientIdSetDifference(std::span<client_uid_t const> first,
                                       std::span<client_uid_t const> second) {
    client_id_list_t out;
    // One pass over both lists, where equal ids cancel in pairs: {1, 2, 2, 5} without {2, 3} gives
    // {1, 2, 5}.
    auto f = first.begin();
    auto s = second.begin();
    while (f != first.end()) {
        if (s == second.end()) {
            out.insert(out.end(), f, first.end());
            break;
        }
        if (*f < *s) {
            out.push_back(*f++);
        } else if (*s < *f) {
            ++s;
        } else {
            ++f;
            ++s;
        }
    }
    return out;
}

}  // namespace game
