#pragma once
// The players of the local player's room as this client knows them: who is there (the local client
// included), their display names and IP texts, the challenge each one last reported, their clock
// offsets, and the shared challenges of the session with their members. Every client builds its own
// copy from the general infos it receives and its own; there is no central authority.
//
//   SceneParticipants p;
//   p.insert_client(uid);
//   p.set_display_name(uid, "Mara");
//   p.apply_general_info(uid, info, sender_time, now);   // from each pframe, and the local client's own
//   std::u32string const& name = p.get_name_u32(uid);    // "Unknown" for a client never named
//
// Names and IPs stay when a client leaves, so results and texts can still name former participants.
// Worker thread only (handler update, other handlers, render-data creation); no locks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>

#include "math_src/vec.h"
#include "network_src/messages.h"

namespace game {

using ::ns_network::client_uid_t;
struct ChallengeInfo;
struct ClientGeneralInfo;

// A member of a shared challenge. Its state never returns to running once it left it.
struct member_t {
    enum State : std::uint8_t { Running = 0, Finished = 1, Quit = 2 };
    client_uid_t uid = 0;
    float last_update = 0.0f;  // local seconds of its last applied report
    std::optional<float> running_result;
    std::optional<float> result;  // when finished
    std::uint8_t state = Running;
    std::optional<std::uint8_t> reason;  // why it quit; kLeftRoom for leaving, timing out or falling silent
    std::optional<float> end_time;       // local seconds when it left Running
};

inline constexpr std::uint8_t kLeftRoom = 5;

// A shared challenge; its id (the map key) is chosen by the starter.
struct challenge_record_t {
    float start_time = 0.0f;     // local seconds taken as the start reference
    float start_elapsed = 0.0f;  // seconds the challenge had run at start_time
    std::optional<float> finish_time;  // local seconds when the last member ended
    std::uint32_t challenge_index = 0;  // in the mountain's challenge list
    client_uid_t starter_uid = 0;
    bool mode_flag = false;  // the starter's mode byte was 1
    std::vector<member_t> members;  // in order of joining
};

struct participant_name_t {
    std::string name;
    std::u32string name_u32;  // one code unit per byte
};

// The last kCapacity clock offsets of a client (receive time minus sender time, seconds); a new value
// replaces the oldest when full.
class clock_offset_ring_t {
public:
    static constexpr std::size_t kCapacity = 100;
    void push(float offset);
    std::size_t size() const { return count_; }
    float at(std::size_t i) const;  // 0 is the oldest held

private:
    std::array<float, kCapacity> values_{};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

// Per client: first, second, third and other places, and challenges ended without a result.
struct placement_counts_t {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    std::uint32_t other = 0;
    std::uint32_t no_result = 0;
    friend bool operator==(placement_counts_t const&, placement_counts_t const&) = default;
};
using placement_table_t = boost::container::flat_map<client_uid_t, placement_counts_t>;

using challenge_table_t = boost::container::flat_map<std::uint64_t, challenge_record_t>;

class SceneParticipants {
public:
    std::optional<std::uint64_t> active_challenge_;
    std::vector<std::uint64_t> finished_challenges_;  // in the order they ended
    challenge_table_t challenges_;                     // never pruned while the session lives
    boost::container::flat_set<client_uid_t> clients_;
    boost::container::flat_map<client_uid_t, std::string> ips_;
    boost::container::flat_map<client_uid_t, participant_name_t> names_;
    boost::container::flat_map<client_uid_t, std::optional<std::uint64_t>> client_challenges_;
    boost::container::flat_map<client_uid_t, clock_offset_ring_t> clock_offsets_;

    // What the play buttons, the telescope and the music read of the room besides the tables above.
    client_uid_t local_id_ = 0;                // set with the local client's entry
    std::uint32_t flags_ = 0;                  // the room's mode byte; bit 0 is the race mode of the telescope
    std::vector<client_uid_t> room_order_;     // the clients in the order they joined (the newest last)
    client_uid_t telescope_followed_id_ = 0;   // 0 until one is chosen

    void insert_client(client_uid_t uid);
    // Ends an active membership as quit (kLeftRoom) at `now`, then forgets the client's challenge,
    // presence and clock offsets; its name and IP stay.
    void remove_client(client_uid_t uid, float now);
    void set_client_ip(client_uid_t uid, std::string const& ip);
    void set_display_name(client_uid_t uid, std::string const& name);
    std::string const& get_name(client_uid_t uid) const;
    std::u32string const& get_name_u32(client_uid_t uid) const;
    // The active shared challenge's id for one of its members, else the client's last reported
    // challenge. Throws std::out_of_range for a uid never inserted.
    std::optional<std::uint64_t> get_client_challenge(client_uid_t uid) const;
    static challenge_record_t const* find_challenge(challenge_table_t const& table, std::uint64_t id);
    static bool contains_uid(std::span<client_uid_t const> sorted_ids, client_uid_t id);
    // The member `uid` runs and was last heard more than 5 s before `now`. `uid` must be a member.
    static bool IsTimedOut(std::span<member_t const> members, client_uid_t uid, float now);

    // Shared challenges: the rules that turn a client's general info (sent at sender time `s`,
    // applied at local time `t`) into records and memberships.
    void apply_general_info(client_uid_t uid, ClientGeneralInfo const& info, float s, float t);
    void start_active_challenge(client_uid_t uid, ClientGeneralInfo const& info, float t);
    void add_member(client_uid_t uid, std::uint64_t id, float t);
    void end_membership(client_uid_t uid, std::uint64_t id, std::optional<float> result, std::uint8_t state,
                        std::optional<std::uint8_t> reason, float t);
    void set_challenge_mode(client_uid_t uid, std::uint64_t id, std::uint8_t mode);

    // Readers' lookups.
    challenge_record_t const* active_record() const;
    member_t const* active_member(client_uid_t uid) const;
    bool is_in_active_challenge(client_uid_t uid) const { return active_member(uid) != nullptr; }
    // The challenge index of the shared challenge the client is in, when its record is known.
    std::optional<std::uint32_t> client_challenge_index(client_uid_t uid) const;
    // The client reports a challenge of its own (a participant that is busy).
    bool has_client_challenge(client_uid_t uid) const;

private:
    member_t* find_active_member(client_uid_t uid);
};

// The colour a participant is shown in, each channel in [0, 0.99], spread by its uid; uids 0, 1 and
// 2 are kept apart from black by a channel of their own.
math::Vec3<float> ParticipantColor(client_uid_t id);

// Places of the finished shared challenges with two or more members, over the mountain's challenge
// definitions: equal results share a place; higher results are better unless the challenge counts
// times.
placement_table_t CountPlacements(SceneParticipants const& participants, std::span<ChallengeInfo const> challenges);

}  // namespace game
