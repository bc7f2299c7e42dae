#pragma once
// The definitions of network_src/msg_packer.h's templates. Include this only from .cpp files: it
// brings in the archive library.

#include <exception>
#include <sstream>

#include <cereal/archives/portable_binary.hpp>

#include "network_src/msg_packer.h"
#include "network_src/warning_budget.h"
#include "util_src/log.h"

namespace ns_network {

namespace detail {

inline cereal::PortableBinaryOutputArchive::Options const kLittleOut =
    cereal::PortableBinaryOutputArchive::Options::LittleEndian();
inline cereal::PortableBinaryInputArchive::Options const kLittleIn =
    cereal::PortableBinaryInputArchive::Options::LittleEndian();

// Unreadable datagrams come at whatever rate a sender likes: their warnings share one budget.
inline warning_budget unreadable_datagram_warnings{32};

// Logs "<what> exception: <text> datasize: <size>" within the budget.
inline void warn_unreadable(char const* what, std::exception const& e, std::size_t size) {
    if (std::uint64_t suppressed = 0; unreadable_datagram_warnings.allow(suppressed)) {
        if (suppressed == 0)
            LOG_W << what << e.what() << "datasize:" << size;
        else
            LOG_W << what << e.what() << "datasize:" << size << "suppressed:" << suppressed;
    }
}

// Logs "<what> <problem> datasize: <size>" within the same budget, for datagrams refused before any
// reading (no exception is made for them: a flood of them must cost little).
inline void warn_unreadable(char const* what, char const* problem, std::size_t size) {
    if (std::uint64_t suppressed = 0; unreadable_datagram_warnings.allow(suppressed)) {
        if (suppressed == 0)
            LOG_W << what << problem << "datasize:" << size;
        else
            LOG_W << what << problem << "datasize:" << size << "suppressed:" << suppressed;
    }
}

// Whether a datagram is a message of `type`: short datagrams (warned about) and those of other types
// are told from their first bytes alone.
inline bool is_message_of_type(std::string_view datagram, msg_type_t type) {
    std::optional<msg_type_t> const found = peek_msg_type(datagram);
    if (!found) {
        warn_unreadable("unpack_message exception:", "too short for a message type", datagram.size());
        return false;
    }
    return *found == type;
}

// The reading archive of a datagram: also tells how many bytes are left, so that counts read from
// the datagram are checked before anything is sized by them.
class datagram_iarchive : public cereal::PortableBinaryInputArchive {
public:
    explicit datagram_iarchive(custom_imemstream& stream)
        : cereal::PortableBinaryInputArchive(stream, kLittleIn), buffer_(stream.rdbuf()) {}
    std::size_t bytes_left() const {
        std::streamsize const n = buffer_->in_avail();
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

private:
    std::streambuf* buffer_;
};

// Writes the endianness flag (the archive's constructor), the type and the body.
template <class T>
void write_message(std::ostream& stream, T const& message) {
    cereal::PortableBinaryOutputArchive ar(stream, kLittleOut);
    T copy = message;  // `body` serves loading too, so it takes a non-const record
    ar(copy.msg_type);
    copy.body(ar);
}

}  // namespace detail

template <class T>
std::string pack_message(T const& message) {
    std::ostringstream stream;
    detail::write_message(stream, message);
    return std::move(stream).str();
}

template <class T>
std::size_t pack_message(T const& message, char* buffer, std::size_t capacity) {
    detail::custom_omembuf out(buffer, capacity);
    std::ostream stream(&out);
    detail::write_message(stream, message);
    return out.written();
}

template <class T>
std::optional<T> unpack_message(std::string_view datagram) {
    if (!detail::is_message_of_type(datagram, T::kType))
        return std::nullopt;
    try {
        detail::custom_imemstream stream(datagram.data(), datagram.size());
        detail::datagram_iarchive ar(stream);
        T message;
        ar(message.msg_type);
        if (message.msg_type != T::kType)
            return std::nullopt;
        message.body(ar);
        return message;
    } catch (std::exception const& e) {
        detail::warn_unreadable("unpack_message exception:", e, datagram.size());
        return std::nullopt;
    }
}

}  // namespace ns_network
