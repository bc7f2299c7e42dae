#pragma once
// The local-network messages of the room: their type values, the ports they travel on and the records
// of the three room messages. Every datagram is one message, a little-endian portable binary archive:
//
//   offset 0   1 byte   endianness flag, 1 = little-endian (every sender writes 1)
//   offset 1   8 bytes  message type
//   offset 9   ...      the record's fields in order, no padding, no terminator
//
// Integers are written at their own width; a text is a 64-bit byte count and its bytes. Packing and
// unpacking are in network_src/msg_packer.h.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ns_network {

using room_id_t = std::uint64_t;
using client_uid_t = std::uint32_t;
using ip_t = std::string;
using msg_type_t = std::uint64_t;

inline constexpr msg_type_t kMsgAnnounce = 0x00070E2B0A678DA1ULL;
inline constexpr msg_type_t kMsgPing = 0x00011B5BCA6E906BULL;
inline constexpr msg_type_t kMsgLeave = 0x000080445B9B060CULL;
inline constexpr msg_type_t kMsgUsername = 0x000B2DDBFC40194CULL;
inline constexpr msg_type_t kMsgPlayerFrame = 0x64EC999FF733FB22ULL;

inline constexpr std::uint16_t kBroadcastPort = 28020;  // announces, to the IPv4 broadcast address
inline constexpr std::uint16_t kRoomPort = 28021;       // pings and leaves, to one client
inline constexpr std::uint16_t kGamePort = 28022;       // usernames and player frames

// The endianness flag and the type: the least a datagram holds.
inline constexpr std::size_t kMsgTypeBytes = 9;

// The room messages are far below it; so is every datagram a listener reads.
inline constexpr std::size_t kRoomMessageBuffer = 1024;

// The longest IP text an announce may carry: a dotted IPv4 address is at most 15 bytes. A longer
// count in a datagram is refused before anything is sized by it.
inline constexpr std::size_t kMaxIpText = 64;

// Reads or writes a text field as a 64-bit byte count and its bytes. Loading refuses a count above
// `cap` or above the bytes left in the datagram before the text is sized, so a forged count never
// allocates. (The loading archive is the datagram reader of msg_packer_impl.h, which knows what is
// left.)
template <class Archive>
void text_field(Archive& ar, std::string& text, std::size_t cap) {
    if constexpr (Archive::is_loading::value) {
        std::uint64_t count = 0;
        ar(count);
        if (count > cap || count > ar.bytes_left())
            throw std::length_error("text of " + std::to_string(count) + " bytes, at most " + std::to_string(cap) +
                                    ", " + std::to_string(ar.bytes_left()) + " left");
        text.resize(static_cast<std::size_t>(count));
        for (char& c : text)
            ar(c);
    } else {
        std::uint64_t const count = text.size();
        ar(count);
        for (char c : text)
            ar(c);
    }
}

// Reads a list's element count and checks it: each element takes at least `min_element_bytes`, so a
// count the rest of the datagram cannot hold is refused before anything is sized by it.
template <class Archive>
std::uint64_t list_count(Archive& ar, std::size_t min_element_bytes) {
    std::uint64_t count = 0;
    ar(count);
    if (min_element_bytes > 0 && count > ar.bytes_left() / min_element_bytes)
        throw std::length_error("list of " + std::to_string(count) + " elements, " +
                                std::to_string(ar.bytes_left()) + " bytes left");
    return count;
}

// Each record starts with its `msg_type`; `body` reads or writes the fields after it.

// Announce, broadcast on kBroadcastPort: "I am in this room".
struct i_am_in_this_room_t {
    static constexpr msg_type_t kType = kMsgAnnounce;
    msg_type_t msg_type = kType;
    room_id_t room_id = 0;
    client_uid_t client_uid = 0;
    ip_t ip;  // the sender's own IPv4 address as dotted text
    std::uint16_t version = 0;

    template <class Archive>
    void body(Archive& ar) {
        ar(room_id, client_uid);
        text_field(ar, ip, kMaxIpText);
        ar(version);
    }
};

// Ping, to one client's kRoomPort: 25 bytes.
struct i_connect_t {
    static constexpr msg_type_t kType = kMsgPing;
    msg_type_t msg_type = kType;
    room_id_t room_id = 0;
    client_uid_t from_uid = 0;
    client_uid_t to_uid = 0;

    template <class Archive>
    void body(Archive& ar) {
        ar(room_id, from_uid, to_uid);
    }
};

// Leave, to each connected client's kRoomPort: 21 bytes.
struct i_will_leave_t {
    static constexpr msg_type_t kType = kMsgLeave;
    msg_type_t msg_type = kType;
    room_id_t room_id = 0;
    client_uid_t client_uid = 0;

    template <class Archive>
    void body(Archive& ar) {
        ar(room_id, client_uid);
    }
};

}  // namespace ns_network
