/*
 * Reconciles the proxy entities in the tree with the frames by comparing two ascending uid lists,
 * the riders that have a proxy and the riders shown. Proxies still in use are refreshed, missing
 * ones are added, and the ids of the surplus ones are handed back. The tree is changed in place
 * for the first two, but removal is left to the caller, so a returned id is still in the tree when
 * the call ends.
 */
#include "game_src/multiplayer/remote_player_proxies.h"

#include <algorithm>

#include "game_src/multiplayer/multiplayer_session.h"

namespace game {

namespace {

constexpr EGameItemSub kProxy = EGameItemSub::Character_MultiplayerFrameProxy;

math::BoundingBox BoxOf(ParticipantFrame const& f) {
    return {.min = f.box.min, .max = f.box.max, .centre = f.box.centre, .radius = f.box.radius};
}

void SetShape(Entity& e, ParticipantFrame const& f) {
    // An existing proxy is reshaped through here as well, so the old capsule must go or they would
    // pile up with each update.
    e.shapes_.clear();
    e.shapes_.push_back(collision_shape_t{.geometry = math::Capsule{f.segment.a, f.segment.b, f.segment.radius},
                                          .direction = f.direction,
                                          .speed = f.speed});
}

ParticipantFrame const* FindFrame(std::span<ParticipantFrame const> frames, client_uid_t uid) {
    auto const it = std::lower_bound(frames.begin(), frames.end(), uid,
                                     [](ParticipantFrame const& f, client_uid_t id) { return f.uid < id; });
    return it != frames.end() && it->uid == uid ? &*it : nullptr;
}

}  // namespace

std::optional<client_uid_t> ProxyUid(Entity const& entity) {
    if (entity.subtype_ != kProxy)
        return std::nullopt;
    // The cast gives null both for missing data and for data of another type.
    auto const* data = dynamic_cast<ns_multi::mplayer_frame_entity const*>(entity.data_.get());
    return data != nullptr ? std::optional<client_uid_t>(data->uid) : std::nullopt;
}

entity_id_list_t SyncRemotePlayerProxies(EntityTree& tree, std::span<ParticipantFrame const> frames, float now) {
    // A: the riders that have a proxy (with the proxy's id); B: the riders shown.
    boost::container::small_vector<std::pair<client_uid_t, std::uint32_t>, 30> held;
    entity_id_list_t gone;
    for (std::uint32_t const id : tree.subtype_list(kProxy)) {
        if (std::optional<client_uid_t> const uid = ProxyUid(tree.entity(id)))
            held.emplace_back(*uid, id);
        else
            gone.push_back(id);  // a proxy that names nobody shows nobody
    }
    // Pairs sort by uid and then by entity id. That gives the set difference its ascending input
    // and puts proxies of the same uid side by side for the duplicate test.
    std::sort(held.begin(), held.end());
    client_id_list_t a;
    for (auto const& [uid, id] : held)
        a.push_back(uid);
    client_id_list_t b;
    for (ParticipantFrame const& f : frames)
        b.push_back(f.uid);

    for (auto const& [uid, id] : held) {
        ParticipantFrame const* f = FindFrame(frames, uid);
        // A frame without snapshots leaves an existing proxy as it was; it is not removed either,
        // as the last loop asks only whether the frame exists.
        if (f == nullptr || f->snapshots.empty())
            continue;
        Entity& e = tree.entity(id);
        SetShape(e, *f);
        tree.SetBodyBox(id, BoxOf(*f));
    }
    // The shown riders without a proxy: with 2, 5 and 9 shown and 5 held, 2 and 9 get new ones.
    for (client_uid_t const uid : ClientIdSetDifference({b.data(), b.size()}, {a.data(), a.size()})) {
        ParticipantFrame const* f = FindFrame(frames, uid);
        if (f == nullptr || f->snapshots.empty())
            continue;
        std::uint32_t const id = tree.AddBody(kProxy, BoxOf(*f), now);
        Entity& e = tree.entity(id);
        e.data_ = std::make_unique<ns_multi::mplayer_frame_entity>(uid);
        SetShape(e, *f);
    }
    // Riders no longer shown lose their proxy; a uid held twice keeps only its first.
    for (std::size_t i = 0; i < held.size(); ++i) {
        // With held pairs (5, 11) and (5, 14), entity 11 stays and 14 is returned.
        bool const duplicate = i > 0 && held[i - 1].first == held[i].first;
        if (duplicate || FindFrame(frames, held[i].first) == nullptr)
            gone.push_back(held[i].second);
    }
    return gone;
}

entity_id_list_t AllRemotePlayerProxies(EntityTree const& tree) {
    std::vector<std::uint32_t> const& ids = tree.subtype_list(kProxy);
    // The ids are copied, so the result does not change when the tree's own list does.
    return entity_id_list_t(ids.begin(), ids.end());
}

}  // namespace game
