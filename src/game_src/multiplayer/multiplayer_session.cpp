#include "game_src/multiplayer/multiplayer_session.h"

#include <algorithm>
#include <array>

namespace game {

void SceneParticipants::reset() {
    std::vector<client_uid_t>().swap(client_ids_);
    std::vector<participant_t>().swap(participants_);
    std::vector<client_uid_t>().swap(room_order_);
}

participant_t const* SceneParticipants::find_by_uid(SceneParticipants const& p, client_uid_t id) {
    auto const it = std::find_if(p.participants_.begin(), p.participants_.end(),
                                 [id](participant_t const& q) { return q.id_ == id; });
    return it == p.participants_.end() ? nullptr : &*it;
}

bool SceneParticipants::contains_uid(std::span<client_uid_t const> sorted_ids, client_uid_t id) {
    return std::binary_search(sorted_ids.begin(), sorted_ids.end(), id);
}

std::u32string SceneParticipants::get_name_u32(SceneParticipants const& participants, client_uid_t id) {
    participant_t const* p = find_by_uid(participants, id);
    return p && !p->name_.empty() ? p->name_ : std::u32string(U"Unknown");
}

math::Vec3<float> ParticipantColor(client_uid_t id) {
    // Channels in hundredths: the uid times a factor of its own, modulo 100 (64-bit products).
    constexpr std::uint64_t kSteps = 100;
    constexpr std::uint64_t kHalf = kSteps / 2;
    std::uint64_t const u = id;
    std::array<std::uint64_t, 3> c = {u * 13u % kSteps, u * 351u % kSteps, u * 53001u % kSteps};
    // The first three uids come out nearly black (uid 0 exactly): each has its own channel (red,
    // green, blue) raised by a half when all three are dark, lowered by a half when all are pale.
    if (u < c.size()) {
        auto const all = [&c](auto pred) { return std::all_of(c.begin(), c.end(), pred); };
        if (all([](std::uint64_t v) { return v < kHalf; }))
            c[u] += kHalf;
        else if (all([](std::uint64_t v) { return v > kHalf; }))
            c[u] -= kHalf;
    }
    auto const channel = [](std::uint64_t v) { return static_cast<float>(v) / static_cast<float>(kSteps); };
    return {channel(c[0]), channel(c[1]), channel(c[2])};
}

MultiplayerSession::~MultiplayerSession() {
    client_frames_.clear();
    participants_.reset();
    auto idle = std::make_unique<ns_network::room_handler>();
    std::swap(idle, room_handler_);
    idle.reset();  // a running handler announces its leave here
}

client_frame_t const* MultiplayerSession::find_frame(client_uid_t id) const {
    auto const it = std::lower_bound(client_frames_.begin(), client_frames_.end(), id,
                                     [](auto const& entry, client_uid_t v) { return entry.first < v; });
    return it != client_frames_.end() && it->first == id ? &it->second : nullptr;
}

std::optional<math::Vec3<float>> MultiplayerSession::FindClientPosition(client_uid_t id) const {
    client_frame_t const* frame = find_frame(id);
    return frame ? std::optional<math::Vec3<float>>(frame->pos_) : std::nullopt;
}

other_clients_t MultiplayerSession::ListOtherClients(client_uid_t id) const {
    other_clients_t out;
    for (client_uid_t other : participants_.client_ids_) {
        if (other == id)
            continue;
        if (client_frame_t const* frame = find_frame(other))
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
