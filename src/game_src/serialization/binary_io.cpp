/*
 * Guards the reading of binary part files and turns bounding boxes into records and back. The
 * archive and the size checks share one stream, so remaining() counts from just after the last
 * value read. A length is accepted by count() before text() sizes its string from it, and a
 * refusal ends in fail(), which puts the file name first.
 */
#include "game_src/serialization/binary_io.h"

#include "util_src/exception.h"

namespace game::ns_serialization {

PartReader::PartReader(std::istream& in, std::string file) : in_(in), ar_(in), file_(std::move(file)) {}

std::uint64_t PartReader::remaining() const {
    // A negative answer must become 0, since the cast would turn it into a huge size.
    std::streamsize const n = in_.rdbuf()->in_avail();
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

void PartReader::fail(std::string const& message) const {
    throw util::exception(file_ + ": " + message);
}

void PartReader::count(std::uint64_t& n, std::uint64_t min_element_bytes, std::string_view what) {
    ar_(n);
    // With 100 bytes left and 12 per element, 100 / 12 allows 8 elements and 9 are refused. A
    // minimum of 0 skips the test.
    std::uint64_t const left = remaining();
    // Division, not multiplication: a lying count must not overflow the test.
    if (min_element_bytes != 0 && n > left / min_element_bytes) {
        fail("count " + std::to_string(n) + " of " + std::string(what) + " needs at least " +
             std::to_string(min_element_bytes) + " bytes each, " + std::to_string(left) + " bytes remain");
    }
}

void PartReader::text(std::string& s, std::string_view what) {
    std::uint64_t n = 0;
    count(n, 1, what);
    s.resize(static_cast<std::size_t>(n));
    array(s.data(), n);
}

PartWriter::PartWriter(std::ostream& out, bool little_endian)
    : ar_(out, little_endian ? cereal::PortableBinaryOutputArchive::Options::LittleEndian()
                             : cereal::PortableBinaryOutputArchive::Options::BigEndian()) {}

math::BoundingBox read_box(PartReader& io) {
    math::Vec3<float> min;
    math::Vec3<float> size;
    io_vec3(io, min);
    io_vec3(io, size);
    std::optional<math::Vec3<float>> explicit_max;
    if (size.x < -1.0f && size.y < -1.0f && size.z < -1.0f) {
        math::Vec3<float> max;
        io_vec3(io, max);
        explicit_max = max;
    }
    // Read as a byte: only its lowest bit counts.
    std::uint8_t present = 0;
    // The flag follows the optional max, so even an empty box has its whole record read.
    io.scalar(present);
    if ((present & 1u) == 0)
        return math::BoundingBox{};
    return math::box_from_min_max(min, explicit_max ? *explicit_max : min + size);
}

void write_box(PartWriter& io, math::BoundingBox const& box) {
    math::Vec3<float> min = box.min;
    math::Vec3<float> size = box.max - box.min;
    std::uint8_t const present = math::is_empty_box(box) ? 0 : 1;
    if (present == 0) {
        min = {};
        // No component is below -1, so read_box does not expect an explicit max after this size.
        size = {-1.0f, 0.0f, 0.0f};
    }
    io_vec3(io, min);
    io_vec3(io, size);
    io.scalar(present);
}

}  // namespace game::ns_serialization
