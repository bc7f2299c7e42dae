#pragma once
// How a scene part file reaches its reader: the file's bytes, owned, with an input stream over them,
// delivered by a stream provider that reads either the assets or a folder on disc.
//
//   std::unique_ptr<streamholder_t> h = provider(path, EOnStreamHolderError::Throw);
//   std::istream& in = h->get_stream_mutable();

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "misc_src/file_io.h"

namespace game::ns_serialization {

// What a provider does with a file it cannot deliver.
enum class EOnStreamHolderError : std::uint8_t {
    Throw = 0,       // it throws
    ReturnNull = 1,  // it returns an empty pointer
};

// Owns the bytes of one file and the stream that reads them in place. Not copyable: the stream
// points into the bytes.
class streamholder_t {
public:
    // The stream buffer refuses an empty vector (assertion "!ivec.empty()").
    explicit streamholder_t(std::vector<unsigned char> bytes);
    ~streamholder_t();
    streamholder_t(streamholder_t const&) = delete;
    streamholder_t& operator=(streamholder_t const&) = delete;

    // Asserts "istream_ptr_ != nullptr".
    std::istream& get_stream_mutable();
    // Moves the bytes out (for image parts, which decode rather than stream); the holder keeps an
    // empty vector. Asserts "istream_ptr_ != nullptr", then "raw_data_ != nullptr".
    std::vector<unsigned char> grab_raw_data();
    // True once the bytes were taken (or never held any).
    bool empty() const { return raw_data_ == nullptr || raw_data_->empty(); }
    // Size of the file in bytes.
    std::uint64_t byte_count() const { return raw_data_ ? raw_data_->size() : 0; }

private:
    // Destroyed in reverse: stream, then stream buffer, then bytes.
    std::unique_ptr<std::vector<unsigned char>> raw_data_;
    misc::vector_stream buffer_;
    std::unique_ptr<std::istream> istream_ptr_;
};

// Full path (or asset path) and error mode to the file's holder; null only under ReturnNull.
using stream_provider_t =
    std::function<std::unique_ptr<streamholder_t>(std::string const& path, EOnStreamHolderError mode)>;

}  // namespace game::ns_serialization
