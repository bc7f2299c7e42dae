/*
 * Reads the three room messages directly from datagram bytes and instantiates their packing
 * templates. Each unpack_message first lets the shared type check turn away short or foreign
 * datagrams, then a field_reader steps through the rest with a position that only grows. The
 * specializations list the fields in the order the records' body writes them, so a field added to
 * one has to be added to the other at the same place. The first failed read ends the chain, and
 * its reason goes into one budgeted warning.
 */
#include "network_src/msg_packer.h"

#include <cstdio>

#include "network_src/msg_packer_impl.h"

namespace ns_network {

namespace detail {

std::optional<msg_type_t> peek_msg_type(std::string_view datagram) {
    if (datagram.size() < kMsgTypeBytes)
        return std::nullopt;
    bool const little = static_cast<unsigned char>(datagram[0]) == 1;
    msg_type_t type = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        // Takes the most significant byte first in either order: with the flag at 1 the index runs
        // from 8 down to 1, otherwise from 1 up to 8.
        msg_type_t const byte = static_cast<unsigned char>(datagram[little ? 8 - i : 1 + i]);
        type = (type << 8) | byte;
    }
    return type;
}

}  // namespace detail

std::optional<msg_type_t> get_msg_type(std::string_view datagram) {
    std::optional<msg_type_t> const type = detail::peek_msg_type(datagram);
    if (!type)
        detail::warn_unreadable("get_msg_type exception:", "too short for a message type", datagram.size());
    return type;
}

namespace {

// Reads the fields after a datagram's type, in the byte order its flag gives. A read past the end or
// a text over its cap fails and leaves the reason in `problem`.
class field_reader {
public:
    // The datagram has to hold at least kMsgTypeBytes, which is_message_of_type ensures:
    // datagram[0] is read here, and at_ starts behind the type.
    explicit field_reader(std::string_view datagram)
        : bytes_(datagram), little_(static_cast<unsigned char>(datagram[0]) == 1) {}

    template <class U>
    bool read(U& value) {
        // at_ never passes the end, so the subtraction cannot wrap; on failure value and at_ stay
        // as they were.
        if (bytes_.size() - at_ < sizeof(U))
            return fail("message cut short");
        U v = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            std::size_t const byte = little_ ? sizeof(U) - 1 - i : i;
            // For a two-byte field 34 12 with flag 1, v becomes 0x12, then 0x1234. The unsigned
            // char cast keeps bytes above 127 from sign-extending.
            v = static_cast<U>((static_cast<std::uint64_t>(v) << 8) | static_cast<unsigned char>(bytes_[at_ + byte]));
        }
        value = v;
        at_ += sizeof(U);
        return true;
    }

    bool text(std::string& value, std::size_t cap) {
        std::uint64_t count = 0;
        if (!read(count))
            return false;
        std::size_t const left = bytes_.size() - at_;
        // Compared while still 64 bits wide, so the casts below lose nothing.
        if (count > cap || count > left) {
            std::snprintf(problem, sizeof problem, "text of %llu bytes, at most %zu, %zu left",
                          static_cast<unsigned long long>(count), cap, left);
            return false;
        }
        value.assign(bytes_.data() + at_, static_cast<std::size_t>(count));
        at_ += static_cast<std::size_t>(count);
        return true;
    }

    char problem[96] = "";

private:
    bool fail(char const* why) {
        std::snprintf(problem, sizeof problem, "%s", why);
        return false;
    }

    std::string_view bytes_;
    std::size_t at_ = kMsgTypeBytes;
    bool little_;
};

template <class T, class Fields>
std::optional<T> read_room_message(std::string_view datagram, Fields&& fields) {
    if (!detail::is_message_of_type(datagram, T::kType))
        return std::nullopt;
    field_reader reader(datagram);
    T message;
    if (!fields(reader, message)) {
        detail::warn_unreadable("unpack_message exception:", reader.problem, datagram.size());
        return std::nullopt;
    }
    return message;
}

}  // namespace

template <>
std::optional<i_am_in_this_room_t> unpack_message<i_am_in_this_room_t>(std::string_view datagram) {
    return read_room_message<i_am_in_this_room_t>(datagram, [](field_reader& r, i_am_in_this_room_t& m) {
        return r.read(m.room_id) && r.read(m.client_uid) && r.text(m.ip, kMaxIpText) && r.read(m.version);
    });
}

template <>
std::optional<i_connect_t> unpack_message<i_connect_t>(std::string_view datagram) {
    return read_room_message<i_connect_t>(datagram, [](field_reader& r, i_connect_t& m) {
        return r.read(m.room_id) && r.read(m.from_uid) && r.read(m.to_uid);
    });
}

template <>
std::optional<i_will_leave_t> unpack_message<i_will_leave_t>(std::string_view datagram) {
    return read_room_message<i_will_leave_t>(
        datagram, [](field_reader& r, i_will_leave_t& m) { return r.read(m.room_id) && r.read(m.client_uid); });
}

// The template bodies are in msg_packer_impl.h, so sources that include only msg_packer.h link
// against these instantiations.
#define ZUV_ROOM_MESSAGE(T)                                                      \
    template std::string pack_message<T>(T const&);                              \
    template std::size_t pack_message<T>(T const&, char*, std::size_t);

ZUV_ROOM_MESSAGE(i_am_in_this_room_t)
ZUV_ROOM_MESSAGE(i_connect_t)
ZUV_ROOM_MESSAGE(i_will_leave_t)

#undef ZUV_ROOM_MESSAGE

}  // namespace ns_network
