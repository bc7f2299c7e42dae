#include "network_src/msg_packer.h"

#include "network_src/msg_packer_impl.h"

namespace ns_network {

std::optional<msg_type_t> get_msg_type(std::string_view datagram) {
    try {
        detail::custom_imemstream stream(datagram.data(), datagram.size());
        cereal::PortableBinaryInputArchive ar(stream, detail::kLittleIn);
        msg_type_t type = 0;
        ar(type);
        return type;
    } catch (std::exception const& e) {
        detail::warn_unreadable("get_msg_type exception:", e, datagram.size());
        return std::nullopt;
    }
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
