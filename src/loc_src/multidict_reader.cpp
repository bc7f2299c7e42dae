/*
 * Turns the bytes of the dictionary asset into a dictionary and installs it in a Localizator. The
 * bytes are wrapped in a stream buffer, the buffer in an istream and the istream in cereal's
 * archive, while a guard watches the same buffer to learn how much input is left.
 * multidict::load_dictionary drives archive and guard together. Installing comes after the parse
 * has finished, so a parse that throws leaves the Localizator untouched.
 */
#include "loc_src/multidict_reader.h"

#include <cereal/archives/portable_binary.hpp>

#include <istream>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "kestel_src/assets.h"
#include "loc_src/localizator.h"
#include "loc_src/multidict_archive.h"
#include "util_src/exception.h"

namespace ns_loc {

namespace {

// Serves `bytes` to the archive without copying them; the archive only reads (no putback).
class byte_view_buf : public std::streambuf {
public:
    explicit byte_view_buf(std::span<unsigned char const> bytes) {
        // setg wants char*; nothing writes through it.
        char* const first = const_cast<char*>(reinterpret_cast<char const*>(bytes.data()));
        // The whole span is the get area: the read position moves as the archive reads, and the
        // inherited underflow reports end of input at its end.
        setg(first, first, first + bytes.size());
    }
    std::size_t remaining() const { return static_cast<std::size_t>(egptr() - gptr()); }
};

struct remaining_guard {
    // Must be the buffer the archive reads from, since its read position is what tells how much is
    // left.
    byte_view_buf const& buf;
    std::string_view file_name;
    std::optional<std::uint64_t> entry;  // none while reading the header

    void require(std::uint64_t items, std::size_t item_bytes, std::string_view what) const {
        // Rounding down loses nothing for whole items: with 96 bytes left and items of 4 bytes, 24
        // items pass and 25 throw. item_bytes must not be 0.
        std::size_t const left = buf.remaining();
        // items × item_bytes <= left, written so that the product cannot overflow.
        KESTEL_ASSERT_MSG(items <= left / item_bytes, describe(items, item_bytes, what, left));
    }

    // "multidict.raw: entry 3, de text: 1000 x 4 bytes claimed, 96 left (truncated or corrupt file)"
    std::string describe(std::uint64_t items, std::size_t item_bytes, std::string_view what,
                         std::size_t left) const {
        std::string text = std::string(file_name) + ": ";
        // Tests for presence, not for zero, so the first entry is reported as entry 0.
        if (entry)
            text += "entry " + std::to_string(*entry) + ", ";
        text += std::string(what) + ": " + std::to_string(items);
        if (item_bytes != 1)
            text += " x " + std::to_string(item_bytes);
        return text + " bytes claimed, " + std::to_string(left) + " left (truncated or corrupt file)";
    }
};

}  // namespace

dictionary_t read_multidict(std::span<unsigned char const> bytes, std::string_view file_name) {
    // Checked before the archive exists, because the archive's constructor already consumes the
    // flag byte.
    KESTEL_ASSERT_MSG(
        !bytes.empty() && bytes[0] <= 1,
        std::string(file_name) +
            (bytes.empty() ? ": empty file"
                           : ": byte-order flag " + std::to_string(bytes[0]) + ", expected 0 or 1"));
    // Declared in this order because each object refers to the one before it; `bytes` must stay
    // valid until the return.
    byte_view_buf buf(bytes);
    std::istream in(&buf);
    cereal::PortableBinaryInputArchive ar(in);
    remaining_guard guard{.buf = buf, .file_name = file_name, .entry = std::nullopt};
    return multidict::load_dictionary(ar, guard);
}

void load_dictionary_asset(Localizator& loc) {
    std::optional<std::string> const vpath = kestel::assets::find_vpath(multidict_file_name);
    KESTEL_ASSERT(vpath.has_value());
    std::optional<std::vector<unsigned char>> const bytes = kestel::assets::load_raw(*vpath);
    KESTEL_ASSERT_MSG(bytes.has_value(), "could not read " + *vpath);
    loc.dict_holder_.install(read_multidict(*bytes, *vpath));
}

}  // namespace ns_loc
