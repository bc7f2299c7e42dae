/*
 * Keeps the list of clients in the room and follows them through the one challenge that can be
 * active at a time. Reports enter through apply_general_info, which starts the challenge, adds
 * members, refreshes them or ends their part in it. When the last running member ends,
 * end_membership closes the challenge and puts its id in `finished_challenges_`, from which
 * CountPlacements later ranks the results. A client has to be inserted before its reports count,
 * since those of unknown uids are ignored.
 */
#include "game_src/multiplayer/scene_participants.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "game_src/general_handlers/challenges/challenge_goals.h"
#include "game_src/multiplayer/game_messages.h"
#include "game_src/scene/scene_info.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {

namespace {

constexpr float kMemberTimeout = 5.0f;  // seconds a running member may be silent before it counts as gone

// The name getters return references, so the fallback has to be an object that outlives the call,
// not a temporary.
std::string const kUnknown = "Unknown";
std::u32string const kUnknownU32 = U"Unknown";

}  // namespace

void clock_offset_ring_t::push(float offset) {
    values_[next_] = offset;
    // Once the ring is full, `next_` is both the slot to overwrite and the oldest entry.
    next_ = (next_ + 1) % kCapacity;
    count_ = std::min(count_ + 1, kCapacity);
}

float clock_offset_ring_t::at(std::size_t i) const {
    // Until the ring is full the oldest entry is in slot 0. In a full ring with `next_` at 2,
    // at(0) reads slot 2 and at(1) slot 3, wrapping at the end. `i` must be below `count_`: the
    // modulo maps a larger one to some slot rather than reporting it.
    std::size_t const oldest = count_ < kCapacity ? 0 : next_;
    return values_.at((oldest + i) % kCapacity);
}

void SceneParticipants::insert_client(client_uid_t uid) {
    // A repeated insert must change nothing: it would wipe the client's challenge and list it
    // twice in `room_order_`.
    if (clients_.contains(uid))
        return;
    LOG_I << "New client found";
    clients_.insert(uid);
    // The empty entry matters, because get_client_challenge throws for a uid without one.
    client_challenges_[uid] = std::nullopt;
    clock_offsets_.try_emplace(uid);
    room_order_.push_back(uid);
}

void SceneParticipants::remove_client(client_uid_t uid, float now) {
    // This comes before the erasures because end_membership ignores a uid that is no longer in
    // `clients_`; the member would stay running and hold the challenge open. Names and addresses
    // are not erased here, so a client that has left can still be named in results.
    if (active_challenge_)
        end_membership(uid, *active_challenge_, std::nullopt, member_t::Quit, kLeftRoom, now);
    client_challenges_.erase(uid);
    clients_.erase(uid);
    clock_offsets_.erase(uid);
    std::erase(room_order_, uid);
}

void SceneParticipants::set_client_ip(client_uid_t uid, std::string const& ip) { ips_[uid] = ip; }

void SceneParticipants::set_display_name(client_uid_t uid, std::string const& name) {
    auto const it = names_.find(uid);
    // An unchanged name returns early, which saves the conversion to UTF-32.
    if (it != names_.end() && it->second.name == name)
        return;
    names_.insert_or_assign(uid, participant_name_t{.name = name, .name_u32 = util::to_u32string(name)});
}

std::string const& SceneParticipants::get_name(client_uid_t uid) const {
    auto const it = names_.find(uid);
    return it == names_.end() ? kUnknown : it->second.name;
}

std::u32string const& SceneParticipants::get_name_u32(client_uid_t uid) const {
    auto const it = names_.find(uid);
    return it == names_.end() ? kUnknownU32 : it->second.name_u32;
}

std::optional<std::uint64_t> SceneParticipants::get_client_challenge(client_uid_t uid) const {
    // Membership of the active challenge wins over what the client last reported. Callers that may
    // hold an unknown uid check `clients_` first, as client_challenge_index does, to avoid the
    // throw below.
    if (is_in_active_challenge(uid))
        return active_challenge_;
    auto const it = client_challenges_.find(uid);
    if (it == client_challenges_.end())
        throw std::out_of_range("flat_map::at key not found");
    return it->second;
}

challenge_record_t const* SceneParticipants::find_challenge(challenge_table_t const& table, std::uint64_t id) {
    auto const it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

bool SceneParticipants::contains_uid(std::span<client_uid_t const> sorted_ids, client_uid_t id) {
    // Binary search needs the ids in ascending order; on an unsorted span it can miss an id that
    // is there.
    return std::binary_search(sorted_ids.begin(), sorted_ids.end(), id);
}

bool SceneParticipants::IsTimedOut(std::span<member_t const> members, client_uid_t uid, float now) {
    auto const it = std::find_if(members.begin(), members.end(), [uid](member_t const& m) { return m.uid == uid; });
    // Only a running member can time out, and the limit itself is still in time: last heard at 10,
    // it is not timed out at 15 but is at 15.1.
    return it != members.end() && it->state == member_t::Running && now - it->last_update > kMemberTimeout;
}

challenge_record_t const* SceneParticipants::active_record() const {
    return active_challenge_ ? find_challenge(challenges_, *active_challenge_) : nullptr;
}

member_t const* SceneParticipants::active_member(client_uid_t uid) const {
    challenge_record_t const* record = active_record();
    if (record == nullptr)
        return nullptr;
    auto const it = std::find_if(record->members.begin(), record->members.end(),
                                 [uid](member_t const& m) { return m.uid == uid; });
    return it == record->members.end() ? nullptr : &*it;
}

member_t* SceneParticipants::find_active_member(client_uid_t uid) {
    // The cast is sound because this method is not const, so the record is modifiable. The pointer
    // leads into the member list and should not be held across add_member, which appends to it.
    return const_cast<member_t*>(std::as_const(*this).active_member(uid));
}

std::optional<std::uint32_t> SceneParticipants::client_challenge_index(client_uid_t uid) const {
    if (!clients_.contains(uid))
        return std::nullopt;
    std::optional<std::uint64_t> const id = get_client_challenge(uid);
    challenge_record_t const* record = id ? find_challenge(challenges_, *id) : nullptr;
    return record ? std::optional<std::uint32_t>(record->challenge_index) : std::nullopt;
}

bool SceneParticipants::has_client_challenge(client_uid_t uid) const {
    return clients_.contains(uid) && get_client_challenge(uid).has_value();
}

void SceneParticipants::add_member(client_uid_t uid, std::uint64_t id, float t) {
    // An empty `active_challenge_` compares unequal to every id, so this also covers the case of
    // no active challenge.
    if (!clients_.contains(uid) || active_challenge_ != id)
        return;
    auto const it = challenges_.find(id);
    if (it == challenges_.end() || is_in_active_challenge(uid))
        return;
    it->second.members.push_back({.uid = uid, .last_update = t});
}

void SceneParticipants::end_membership(client_uid_t uid, std::uint64_t id, std::optional<float> result,
                                       std::uint8_t state, std::optional<std::uint8_t> reason, float t) {
    if (!clients_.contains(uid) || active_challenge_ != id)
        return;
    member_t* member = find_active_member(uid);
    if (member == nullptr)
        return;
    // The outcome is written once: a member that has already ended keeps its first result, state,
    // reason and end time, and only `last_update` moves.
    if (member->state == member_t::Running) {
        member->result = result;
        member->state = state;
        member->reason = reason;
        member->end_time = t;
    }
    member->last_update = t;
    challenge_record_t& record = challenges_.at(id);
    bool const anyone_running = std::any_of(record.members.begin(), record.members.end(),
                                            [](member_t const& m) { return m.state == member_t::Running; });
    // The challenge stays active while anyone runs. If two members end at 40 and 55, the first
    // call returns here and the second closes the challenge with a finish time of 55.
    if (anyone_running)
        return;
    record.finish_time = t;
    finished_challenges_.push_back(id);
    active_challenge_.reset();
}

void SceneParticipants::set_challenge_mode(client_uid_t uid, std::uint64_t id, std::uint8_t mode) {
    // Only the client that started the challenge can set its mode. A mode of 0 leaves the flag as
    // it was, 1 sets it, and other values clear it.
    auto const it = challenges_.find(id);
    if (it != challenges_.end() && mode != 0 && it->second.starter_uid == uid)
        it->second.mode_flag = mode == 1;
}

void SceneParticipants::start_active_challenge(client_uid_t uid, ClientGeneralInfo const& info, float t) {
    std::uint64_t const id = info.challenge_id.value_or(0);
    // Set before add_member, which turns away any id that is not the active one.
    active_challenge_ = id;
    challenges_.try_emplace(id, challenge_record_t{.start_time = t,
                                                   .challenge_index = info.challenge_index.value_or(0),
                                                   .starter_uid = uid});
    add_member(uid, id, t);
    set_challenge_mode(uid, id, info.mode);
}

void SceneParticipants::apply_general_info(client_uid_t uid, ClientGeneralInfo const& info, float s, float t) {
    if (!clients_.contains(uid))
        return;
    // Recorded before the report is judged, so a report that changes nothing in the challenge
    // still adds an offset.
    clock_offsets_[uid].push(t - s);
    bool const ended = info.kind == ClientGeneralInfo::Finished || info.kind == ClientGeneralInfo::Failed;
    client_challenges_[uid] = !ended && info.challenge_id ? info.challenge_id : std::nullopt;

    // The id's value is compared even when it is absent (an absent id reads as 0).
    std::uint64_t const id = info.challenge_id.value_or(0);
    // The conditions are all worked out before anything changes, and the chain below acts on the
    // first branch that fits, so the order of the branches is part of the rule.
    bool const active = active_challenge_.has_value();
    bool const same = active && id == *active_challenge_;
    member_t const* member = active_member(uid);
    bool const running = member != nullptr && member->state == member_t::Running;
    // A member was found, so there is an active record and the dereference is valid.
    bool const timed_out = member != nullptr && IsTimedOut(active_record()->members, uid, t);
    // An id that has finished cannot be started again, so a late Starting report does not reopen
    // it.
    bool const finished_before =
        std::find(finished_challenges_.begin(), finished_challenges_.end(), id) != finished_challenges_.end();

    if (info.kind == ClientGeneralInfo::Starting && !active && !finished_before) {
        start_active_challenge(uid, info, t);
    } else if (info.kind == ClientGeneralInfo::Starting && same) {
        challenge_record_t& record = challenges_.at(id);
        float const r = info.result.value_or(0.0f);
        // The start only shifts when the reported time is ahead of the local count. Started at 100
        // with nothing elapsed, the count at 110 is 10: a report of 12 makes it 12 as of 110,
        // while a report of 8 is ignored.
        if (r > t - record.start_time + record.start_elapsed) {
            record.start_time = t;
            record.start_elapsed = r;
        }
        set_challenge_mode(uid, id, info.mode);
    } else if (info.kind == ClientGeneralInfo::Running && same && running) {
        // A member past the timeout is still in the running state, so a Running report for the
        // same challenge lands here and revives it.
        member_t* m = find_active_member(uid);
        m->running_result = info.result;
        m->last_update = t;
    } else if (info.kind == ClientGeneralInfo::Running && same && member == nullptr) {
        // A client first heard of while the challenge is under way joins it from this report on.
        add_member(uid, id, t);
    } else if (active && member != nullptr && timed_out && (info.challenge_id ? !same : true)) {
        // A silent member is dropped only when it is heard again, reporting another challenge or
        // none. A late Finished or Failed that names this challenge goes on to the branches below
        // and is still honoured.
        end_membership(uid, *active_challenge_, std::nullopt, member_t::Quit, kLeftRoom, t);
    } else if (info.kind == ClientGeneralInfo::Finished && same && running) {
        end_membership(uid, id, info.result, member_t::Finished, std::nullopt, t);
    } else if (info.kind == ClientGeneralInfo::Failed && same && running) {
        end_membership(uid, id, std::nullopt, member_t::Quit, info.fail_reason.value_or(0), t);
    }
}

math::Vec3<float> ParticipantColor(client_uid_t id) {
    // Channels in hundredths: the uid times a factor of its own, modulo 100 (64-bit products).
    constexpr std::uint64_t kSteps = 100;
    constexpr std::uint64_t kHalf = kSteps / 2;
    std::uint64_t const u = id;
    // Uid 7 gives 91, 2457 % 100 = 57 and 371007 % 100 = 7, so the colour (0.91, 0.57, 0.07).
    std::array<std::uint64_t, 3> c = {u * 13u % kSteps, u * 351u % kSteps, u * 53001u % kSteps};
    // The first three uids come out nearly black (uid 0 exactly): each has its own channel (red,
    // green, blue) raised by a half when all three are dark, lowered by a half when all are pale.
    if (u < c.size()) {
        auto const all = [&c](auto pred) { return std::all_of(c.begin(), c.end(), pred); };
        // Uid 0 goes from 0, 0, 0 to 50, 0, 0 and uid 2 from 26, 2, 2 to 26, 2, 52. Uid 1 gives
        // 13, 51, 1, which is not dark in all three, and is left as it is.
        if (all([](std::uint64_t v) { return v < kHalf; }))
            c[u] += kHalf;
        else if (all([](std::uint64_t v) { return v > kHalf; }))
            c[u] -= kHalf;
    }
    auto const channel = [](std::uint64_t v) { return static_cast<float>(v) / static_cast<float>(kSteps); };
    return {channel(c[0]), channel(c[1]), channel(c[2])};
}

placement_table_t CountPlacements(SceneParticipants const& participants, std::span<ChallengeInfo const> challenges) {
    placement_table_t table;
    for (std::uint64_t const id : participants.finished_challenges_) {
        challenge_record_t const* record = SceneParticipants::find_challenge(participants.challenges_, id);
        // A challenge with fewer than two members has nobody to be placed against, and the index
        // check guards the lookup in `challenges` below.
        if (record == nullptr || record->start_time < 0.0f || record->members.size() < 2 ||
            record->challenge_index >= challenges.size())
            continue;
        std::vector<float> values;
        for (member_t const& m : record->members) {
            if (m.result)
                values.push_back(*m.result);
            else
                ++table[m.uid].no_result;
        }
        std::sort(values.begin(), values.end());
        // Removing duplicates, which needs the sort before it, makes equal results share a place
        // without leaving a gap after it: 30, 30 and 41 take places 1, 1 and 2 where lower is
        // better.
        values.erase(std::unique(values.begin(), values.end()), values.end());
        if (!IsLowerBetter(challenges[record->challenge_index]))
            std::reverse(values.begin(), values.end());
        for (member_t const& m : record->members) {
            if (!m.result)
                continue;
            // Exact float comparison works because `values` holds unchanged copies of these same
            // results. `place` counts from 0.
            auto const place = std::find(values.begin(), values.end(), *m.result) - values.begin();
            placement_counts_t& counts = table[m.uid];
            std::uint32_t* const slots[] = {&counts.first, &counts.second, &counts.third};
            // The array is indexed only for places 0 to 2; from the fourth place on, `other` is
            // counted.
            ++(place < 3 ? *slots[place] : counts.other);
        }
    }
    return table;
}

}  // namespace game
