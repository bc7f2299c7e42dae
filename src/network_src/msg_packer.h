#pragma once
// Message records to datagram bytes and back, reading datagrams in place.
//
//   std::string buffer(ns_network::kRoomMessageBuffer, '\0');
//   std::size_t const n = ns_network::pack_message(ping, buffer.data(), buffer.size());
//   ...
//   if (ns_network::get_msg_type(datagram) == ns_network::kMsgPing)
//       if (auto const ping = ns_network::unpack_message<ns_network::i_connect_t>(datagram)) ...
//
// Short or truncated datagrams and texts longer than their cap yield empty with one warning; a
// datagram of another type unpacks to empty silently. Bytes after a complete record are ignored.
// No state: any thread may call these at once.
//
// The templates are defined in network_src/msg_packer_impl.h (which brings in the archive library);
// the room messages are instantiated in msg_packer.cpp, other records by their own sources.

#include <cstddef>
#include <optional>
#include <streambuf>
#include <istream>
#include <string>
#include <string_view>

#include "network_src/messages.h"

namespace ns_network {

namespace detail {

// A get area that is exactly the caller's bytes; nothing is copied.
class custom_membuf : public std::streambuf {
public:
    custom_membuf(char const* data, std::size_t size) {
        char* const begin = const_cast<char*>(data);  // the get area is only read
        setg(begin, begin, begin + size);
    }
};

// An input stream over the caller's bytes.
class custom_imemstream : private custom_membuf, public std::istream {
public:
    custom_imemstream(char const* data, std::size_t size)
        : custom_membuf(data, size), std::istream(static_cast<std::streambuf*>(this)) {}
};

// A put area that is exactly the caller's writable bytes; writing past the end fails, it never grows.
class custom_omembuf : public std::streambuf {
public:
    custom_omembuf(char* data, std::size_t capacity) { setp(data, data + capacity); }
    std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

// The type at the start of a datagram, read without an archive; empty when it is shorter than the
// flag and the type. A flag other than 1 means the type's bytes come most significant first.
std::optional<msg_type_t> peek_msg_type(std::string_view datagram);

}  // namespace detail

// The record's bytes, for messages whose size is not known in advance.
template <class T>
std::string pack_message(T const& message);

// Writes the record into [buffer, buffer + capacity) and returns the bytes written. Throws when the
// record does not fit.
template <class T>
std::size_t pack_message(T const& message, char* buffer, std::size_t capacity);

// The type at the start of a datagram; empty (with a warning) when it is shorter than 9 bytes.
std::optional<msg_type_t> get_msg_type(std::string_view datagram);

// The whole record, or empty: silently when the datagram is of another type, with a warning when it
// is cut short or a text is longer than its cap.
template <class T>
std::optional<T> unpack_message(std::string_view datagram);

// The room messages are read field by field, without an archive: the room's listeners read them at
// whatever rate a sender likes, so reading one costs no allocation and refusing one no exception.
template <>
std::optional<i_am_in_this_room_t> unpack_message<i_am_in_this_room_t>(std::string_view datagram);
template <>
std::optional<i_connect_t> unpack_message<i_connect_t>(std::string_view datagram);
template <>
std::optional<i_will_leave_t> unpack_message<i_will_leave_t>(std::string_view datagram);

}  // namespace ns_network
