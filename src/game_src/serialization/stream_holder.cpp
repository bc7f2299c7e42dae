/*
 * Keeps a file's bytes and a stream over them together; the constructor points buffer_ at the
 * bytes before making the stream that reads through it.
 */
#include "game_src/serialization/stream_holder.h"

#include "util_src/exception.h"

namespace game::ns_serialization {

streamholder_t::streamholder_t(std::vector<unsigned char> bytes)
    : raw_data_(std::make_unique<std::vector<unsigned char>>(std::move(bytes))) {
    buffer_.set_vector(*raw_data_);
    istream_ptr_ = std::make_unique<std::istream>(&buffer_);
}

streamholder_t::~streamholder_t() {
    istream_ptr_.reset();
}

std::istream& streamholder_t::get_stream_mutable() {
    KESTEL_ASSERT(istream_ptr_ != nullptr);
    return *istream_ptr_;
}

std::vector<unsigned char> streamholder_t::grab_raw_data() {
    KESTEL_ASSERT(istream_ptr_ != nullptr);
    KESTEL_ASSERT(raw_data_ != nullptr);
    std::vector<unsigned char> out = std::move(*raw_data_);
    // A moved-from vector has no guaranteed content; clearing it makes empty() true.
    raw_data_->clear();
    return out;
}

}  // namespace game::ns_serialization
