#include "network_src/msg_packer.h"

#include "network_src/msg_packer_impl.h"

namespace ns_network {

namespace detail {

std::optional<msg_type_t> peek_msg_type(std::string_view datagram) {
    if (datagram.size() < kMsgTypeBytes)
        return std::nullopt;
    bool const little = static_cast<unsigned char>(datagram[0]) == 1;
    msg_type_t type = 0;
    for (std::size_t i = 0; i < 8; ++i) {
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

#define ZUV_ROOM_MESSAGE(T)                                                      \
    template std::string pack_message<T>(T const&);                              \
    template std::size_t pack_message<T>(T const&, char*, std::size_t);          \
    template std::optional<T> unpack_message<T>(std::string_view);

ZUV_ROOM_MESSAGE(i_am_in_this_room_t)
ZUV_ROOM_MESSAGE(i_connect_t)
ZUV_ROOM_MESSAGE(i_will_leave_t)

#undef ZUV_ROOM_MESSAGE

}  // namespace ns_network
