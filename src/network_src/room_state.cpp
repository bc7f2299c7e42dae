/*
 * Tracks the clients of one room from the datagrams and times its callers pass in. An announce
 * enters a client, a ping addressed to this player binds its source endpoint and connects it, and
 * silence or an unrefuted leave moves it to the lost table. The client table changes under its
 * exclusive lock; a change to the connected clients or their endpoints also publishes a fresh
 * table, against which game datagrams are checked without that lock. Events are queued after the
 * lock is released, and accepted game datagrams wait in a bounded inbox until take_messages drains
 * it.
 */
#include "network_src/room_state.h"

#include <algorithm>

#include "network_src/msg_packer.h"

namespace ns_network {

std::string_view client_state_name(client_state_t state) {
    switch (state) {
    case client_state_t::Entered: return "Entered";
    case client_state_t::Connected: return "Connected";
    case client_state_t::Left_Timeout: return "Left_Timeout";
    case client_state_t::Left_Announced: return "Left_Announced";
    }
    return "Unknown";
}

bool is_local_network_address(std::uint32_t a) {
    auto const in = [a](std::uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16) ||
           in(0x7F000000, 8);
}

room_state::room_state(settings_t settings) : settings_(std::move(settings)) {}

void room_state::on_broadcast(std::string_view datagram, udp_endpoint_t source, steady_time_t now) {
    auto& counts = statistics_->received_broadcasts_;
    if (!is_local_network_address(source.address)) {
        ++statistics_->foreign_source_;
        return;
    }
    // A datagram without a readable type yields an empty optional, which differs from every type
    // and so is counted as unknown.
    if (get_msg_type(datagram) != kMsgAnnounce) {
        ++counts.unknown_;
        return;
    }
    std::optional<i_am_in_this_room_t> const announce = unpack_message<i_am_in_this_room_t>(datagram);
    if (!announce) {
        ++statistics_->num_unpack_errors_i_am_in_this_room_;
        return;
    }
    // The three tests are independent, so one announce can raise several counters: another room
    // with another version counts in both.
    bool const other_room = announce->room_id != settings_.room_id;
    bool const other_version = announce->version != settings_.version;
    bool const from_self = announce->client_uid == settings_.self_uid;
    if (other_room)
        ++counts.different_room_;
    if (other_version)
        ++counts.different_version_;
    if (from_self)
        ++counts.from_self_;
    if (other_room || other_version || from_self)
        return;
    ++counts.known_;

    // The text is only shown; the address is the datagram's source. A text that is no address marks
    // a broken or forged announce.
    if (!parse_ipv4(announce->ip))
        return;
    client_uid_t const uid = announce->client_uid;
    {
        std::unique_lock lock(clients_mutex_);
        if (auto it = clients_.find(uid); it != clients_.end()) {
            // A uid keeps the address it was entered from; an announce from elsewhere is forged.
            client_endpoint_t& client = it->second;
            if (client.room_endpoint.address != source.address) {
                ++statistics_->foreign_source_;
                return;
            }
            // An announce within the grace period still refreshes last_heard but leaves the leave
            // standing. With the default 500 ms and a leave at 10.0 s, an announce at 10.4 s
            // changes nothing about it, while one at 10.6 s clears it.
            client.last_heard = now;
            ++client.num_broadcasts;
            if (client.leave_heard && now - *client.leave_heard > settings_.limits.leave_grace) {
                client.leave_heard.reset();
                ++statistics_->leaves_refuted_;
            }
            return;
        }
        auto const same_source = [&source](auto const& entry) {
            return entry.second.room_endpoint.address == source.address;
        };
        // Known uids have returned above, so a full table refuses only new ones and the clients
        // already in it keep being refreshed.
        if (clients_.size() >= settings_.limits.max_clients ||
            static_cast<std::size_t>(std::count_if(clients_.begin(), clients_.end(), same_source)) >=
                settings_.limits.max_clients_per_source) {
            ++statistics_->table_full_;
            return;
        }
        client_endpoint_t entry;
        // Both endpoints combine the datagram's address with this room's configured ports, not
        // with the port the announce came from. `source` keeps port 0, which marks the client as
        // not yet bound.
        entry.room_endpoint = {source.address, settings_.port_internal_room};
        entry.unreliable_endpoint = {source.address, settings_.port_unreliable};
        entry.ip = announce->ip;
        entry.last_heard = now;
        entry.num_broadcasts = 1;
        clients_.emplace(uid, std::move(entry));  // entered, not connected: the snapshot stays
    }
    // Reached only for a newly entered uid, so repeated announces queue nothing.
    seen_queue_.push({uid, announce->ip});
}

void room_state::on_internal_room(std::string_view datagram, udp_endpoint_t source, steady_time_t now) {
    auto& counts = statistics_->received_internal_room_;
    if (!is_local_network_address(source.address)) {
        ++statistics_->foreign_source_;
        return;
    }
    std::optional<msg_type_t> const type = get_msg_type(datagram);
    // Only the first leave sets leave_heard; repeating it does not postpone the moment it takes
    // effect. known_leave_ is raised before the table lookup, so it also counts leaves of uids
    // that are not in the table.
    if (type == kMsgLeave) {
        std::optional<i_will_leave_t> const leave = unpack_message<i_will_leave_t>(datagram);
        if (!leave) {
            ++statistics_->num_unpack_errors_i_will_leave_;
            return;
        }
        if (leave->client_uid == settings_.self_uid) {
            ++counts.from_self_;
            return;
        }
        if (leave->room_id != settings_.room_id) {
            ++counts.different_room_;
            return;
        }
        ++counts.known_leave_;
        std::unique_lock lock(clients_mutex_);
        auto it = clients_.find(leave->client_uid);
        if (it == clients_.end())
            return;
        client_endpoint_t& client = it->second;
        // From the bound endpoint; before the client connected, from its address.
        bool const from_client =
            client.source.port != 0 ? source == client.source : source.address == client.room_endpoint.address;
        if (!from_client) {
            ++statistics_->foreign_source_;
            return;
        }
        // It takes effect once the client stays silent (confirm_leaves).
        if (!client.leave_heard)
            client.leave_heard = now;
    } else if (type == kMsgPing) {
        std::optional<i_connect_t> const ping = unpack_message<i_connect_t>(datagram);
        if (!ping) {
            ++statistics_->num_unpack_errors_i_connect_;
            return;
        }
        if (ping->from_uid == settings_.self_uid) {
            ++counts.from_self_;
            return;
        }
        if (ping->room_id != settings_.room_id) {
            ++counts.different_room_;
            return;
        }
        ++counts.known_iconnect_;
        // Pings between other players are counted as known but change no client: only a ping
        // addressed to this player shows that the sender has this player in view.
        if (ping->to_uid != settings_.self_uid)
            return;
        {
            std::unique_lock lock(clients_mutex_);
            auto it = clients_.find(ping->from_uid);
            if (it == clients_.end())
                return;
            client_endpoint_t& client = it->second;
            if (client.room_endpoint.address != source.address) {
                ++statistics_->foreign_source_;
                return;
            }
            bool moved = false;
            if (client.source.port == 0) {
                client.source = source;  // the ping that connects it binds it
            } else if (source != client.source) {
                // Another port binds only once the bound port has fallen silent and the new one has
                // pinged several times in a row. Not sooner after a leave: a forger who hits the bound
                // port with a leave would hand the binding to its own next ping.
                bool rebind = false;
                // With the defaults, if the bound port last pinged at 10 s, pings from another
                // port at 15 s and 16 s are refused without counting, since 6 s is not more than 6
                // s. Those at 17, 18 and 19 s count 1, 2 and 3, and the third moves the binding. A
                // ping from yet another port starts again at 1, and one from the bound port resets
                // the count to 0.
                if (now - client.source_heard > settings_.limits.rebind_after) {
                    client.rebind_pings = client.rebind_candidate == source ? client.rebind_pings + 1 : 1;
                    client.rebind_candidate = source;
                    rebind = client.rebind_pings >= settings_.limits.rebind_pings;
                }
                if (!rebind) {
                    ++statistics_->foreign_source_;
                    return;
                }
                client.source = source;
                // The standing leave came from the old port and must not end the client at its new
                // one. Clearing it here also keeps the check below from counting the move as a
                // refuted leave.
                client.leave_heard.reset();
                ++statistics_->rebound_;
                moved = true;
            }
            client.source_heard = now;
            client.rebind_pings = 0;
            client.last_heard = now;
            ++client.num_room_msgs;
            if (client.leave_heard) {
                client.leave_heard.reset();
                ++statistics_->leaves_refuted_;
            }
            // A client that is already connected queues no second join. A moved binding must still
            // be published, because on_unreliable compares sources with the published copy and
            // would go on refusing the new port.
            if (client.state == client_state_t::Connected) {
                if (moved)
                    publish_connected_locked();
                return;
            }
            // The state is set first because publishing copies only entries that are Connected.
            client.state = client_state_t::Connected;
            publish_connected_locked();
        }
        // Queued after publication, so an owner that collects this uid finds it in connected()
        // unless the client has been lost since.
        joined_queue_.push(ping->from_uid);
    } else {
        ++counts.unknown_;
    }
}

void room_state::on_unreliable(std::string_view datagram, udp_endpoint_t source) {
    ++statistics_->all_including_self_;
    // The generation is read before the table. If a publication falls between the two, the view is
    // newer than the number stored with it, and the next datagram merely fetches again; the
    // opposite order could keep an outdated view.
    if (std::uint64_t const generation = connected_generation_.load(std::memory_order_acquire);
        generation != unreliable_view_generation_) {
        unreliable_view_ = connected();
        unreliable_view_generation_ = generation;
    }
    bool from_peer = false;
    for (auto const& [uid, client] : *unreliable_view_)
        from_peer = from_peer || client.source == source;
    if (!from_peer) {
        ++statistics_->foreign_source_;
        return;
    }
    room_limits_t const& limits = settings_.limits;
    // A datagram larger than the whole byte limit could never fit, and the loop below would empty
    // the inbox for nothing.
    if (datagram.size() > limits.max_inbox_bytes)
        return;
    std::lock_guard lock(inbox_mutex_);
    // With the default limit of 524288 bytes, 524000 waiting and 1000 arriving, dropping a
    // 600-byte front leaves 524400 in total, still too many; dropping another 600 gives 523800,
    // which fits.
    while (!inbox_.empty() &&
           (inbox_.size() >= limits.max_inbox_datagrams || inbox_bytes_ + datagram.size() > limits.max_inbox_bytes)) {
        // The size must be subtracted before the bytes are moved out, or inbox_bytes_ would drift
        // from what the inbox holds.
        inbox_bytes_ -= inbox_.front().bytes.size();
        keep_spare_locked(std::move(inbox_.front().bytes));
        inbox_.pop_front();
        ++statistics_->inbox_dropped_;
    }
    inbox_bytes_ += datagram.size();
    std::string bytes;
    if (!spare_.empty()) {
        bytes = std::move(spare_.back());
        spare_.pop_back();
    }
    bytes.assign(datagram);
    inbox_.push_back({std::move(bytes), source});
    // Stored under the lock, after evictions and the insertion, so take_messages can skip an empty
    // inbox without locking.
    inbox_count_.store(inbox_.size(), std::memory_order_release);
}

// Runs after take_messages has called `fn` for each item. The views given to `fn` end here, since
// their storage is reused for later datagrams; `fn` must copy what it wants to keep.
void room_state::recycle_drained() {
    std::lock_guard lock(inbox_mutex_);
    for (inbox_item_t& item : drain_)
        keep_spare_locked(std::move(item.bytes));
    drain_.clear();
}

// Bounds the idle storage: with the default of 64 strings of at most 4096 bytes capacity, about
// 256 KiB. A string that is not kept stays with the caller, which destroys it.
void room_state::keep_spare_locked(std::string&& bytes) {
    constexpr std::size_t kLargestKept = 4096;
    if (spare_.size() < settings_.limits.max_messages_per_update && bytes.capacity() <= kLargestKept)
        spare_.push_back(std::move(bytes));
}

void room_state::drop_silent_clients(steady_time_t now) {
    auto const silent = [this, now](auto const& entry) { return now - entry.second.last_heard > settings_.limits.silence_limit; };
    {
        // The usual cycle finds nobody silent and ends under the shared lock. The test is repeated
        // under the exclusive lock because a client may be heard between the two.
        std::shared_lock lock(clients_mutex_);
        if (std::none_of(clients_.begin(), clients_.end(), silent))
            return;
    }
    // Players leave one a cycle. Entries that never connected are only announces heard, most of them
    // a flood's forged uids: they all go at once, or a table filled by a flood would hold a real
    // player's time-out back by a cycle for each of them.
    std::vector<client_uid_t> gone;
    {
        std::unique_lock lock(clients_mutex_);
        bool player_dropped = false;
        // The table iterates in uid order. If connected 5 and 9 and entered 7 are all silent, 5
        // and 7 go now and 9 waits for the next cycle.
        for (auto const& entry : clients_) {
            if (!silent(entry))
                continue;
            if (entry.second.state == client_state_t::Connected) {
                if (player_dropped)
                    continue;
                player_dropped = true;
            }
            gone.push_back(entry.first);
        }
        // Uids are collected first and looked up again here because erasing from a flat_map
        // invalidates iterators to later entries.
        for (client_uid_t const uid : gone)
            lose_locked(clients_.find(uid), client_state_t::Left_Timeout);
    }
    // Includes uids that never connected, so a time-out event can arrive for a client without a
    // join event.
    for (client_uid_t const uid : gone)
        timed_out_queue_.push(uid);
}

void room_state::confirm_leaves(steady_time_t now) {
    auto const due = [this, now](auto const& entry) {
        return entry.second.leave_heard && now - *entry.second.leave_heard >= settings_.limits.leave_confirm;
    };
    {
        std::shared_lock lock(clients_mutex_);
        if (std::none_of(clients_.begin(), clients_.end(), due))
            return;
    }
    std::vector<client_uid_t> gone;
    {
        std::unique_lock lock(clients_mutex_);
        // Each loss erases from the table, so the search restarts from the beginning instead of
        // continuing from an invalid iterator.
        for (auto it = std::find_if(clients_.begin(), clients_.end(), due); it != clients_.end();
             it = std::find_if(clients_.begin(), clients_.end(), due)) {
            gone.push_back(it->first);
            lose_locked(it, client_state_t::Left_Announced);
        }
    }
    for (client_uid_t const uid : gone)
        left_queue_.push(uid);
}

// `it` is invalid after the call. The old state is read before it is overwritten, since it decides
// whether the connected table must be published again.
void room_state::lose_locked(client_table_t::iterator it, client_state_t state) {
    bool const was_connected = it->second.state == client_state_t::Connected;
    it->second.state = state;
    {
        std::unique_lock lock(lost_mutex_);
        // A uid lost more than once keeps only its latest record, stored with its final state.
        lost_clients_.insert_or_assign(it->first, it->second);
        // The lost table is shown, not used: keep the latest records only.
        while (lost_clients_.size() > settings_.limits.max_clients) {
            auto oldest = std::min_element(lost_clients_.begin(), lost_clients_.end(), [](auto const& a, auto const& b) {
                return a.second.last_heard < b.second.last_heard;
            });
            lost_clients_.erase(oldest);
        }
    }
    clients_.erase(it);
    if (was_connected)
        publish_connected_locked();
}

// Needs the exclusive lock of clients_. The table is built before connected_mutex_ is taken, so
// readers wait only for the pointer swap, and holders of the previous table keep it unchanged.
// Entries arrive in uid order, so hinting at the end makes each insertion an append.
void room_state::publish_connected_locked() {
    auto table = std::make_shared<client_table_t>();
    for (auto const& [uid, entry] : clients_)
        if (entry.state == client_state_t::Connected)
            table->emplace_hint(table->end(), uid, entry);
    std::lock_guard lock(connected_mutex_);
    connected_ = std::move(table);
    // Raised while connected_mutex_ is held, so a reader that sees the new number gets this table
    // or a later one.
    connected_generation_.fetch_add(1, std::memory_order_release);
}

client_table_t room_state::clients() const {
    std::shared_lock lock(clients_mutex_);
    return clients_;
}

client_table_t room_state::lost_clients() const {
    std::shared_lock lock(lost_mutex_);
    return lost_clients_;
}

std::shared_ptr<client_table_t const> room_state::connected() const {
    std::lock_guard lock(connected_mutex_);
    return connected_;
}

}  // namespace ns_network
