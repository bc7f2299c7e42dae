/*
 * Turns leaderboards and saved games into bytes and back, and decides which names may become part
 * of a file name. Both formats start with a four-byte tag and store integers with the low byte
 * first, whatever the machine's own order. Encoding appends to a growing vector; decoding walks a
 * bounds-checked reader and accepts a file only if its stated sizes account for the bytes exactly.
 * A decoder that refuses its input returns nothing and puts the reason in `error`, which it leaves
 * alone on success.
 */
#include "kestel_src/detail/local_cloud_files.h"

#include <algorithm>
#include <type_traits>

namespace kestel::local_cloud {
namespace {

constexpr std::string_view leaderboard_magic = "ZLB1";
constexpr std::string_view saved_game_magic = "ZSG1";

void put_bytes(std::vector<std::uint8_t>& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

template <typename T>
void put_le(std::vector<std::uint8_t>& out, T value) {
    // Shifting the unsigned form gives the plain two's complement bytes: a 16-bit 0x1234 is
    // written as 34 12, and a signed -1 as bytes of 0xff.
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads forward through a byte vector; every read checks the bytes that remain.
class reader {
public:
    // Keeps a reference, so the vector must outlive the reader.
    explicit reader(std::vector<std::uint8_t> const& bytes) : bytes_(bytes) {}
    std::size_t remaining() const { return bytes_.size() - pos_; }

    template <typename T>
    bool get_le(T& value) {
        // A failed read leaves both the position and `value` as they were.
        if (remaining() < sizeof(T)) return false;
        std::make_unsigned_t<T> v = 0;
        // Bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234, the reverse of put_le.
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::make_unsigned_t<T>>(bytes_[pos_ + i]) << (8 * i);
        pos_ += sizeof(T);
        value = static_cast<T>(v);
        return true;
    }
    bool get_text(std::size_t n, std::string& text) {
        // Comparing with what remains, rather than adding n to the position, cannot overflow for a
        // huge n.
        if (remaining() < n) return false;
        text.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    // A mismatch still uses up the bytes, so the reader is of no further use after a false result.
    bool magic(std::string_view m) {
        std::string text;
        return get_text(m.size(), text) && text == m;
    }

private:
    std::vector<std::uint8_t> const& bytes_;
    std::size_t pos_ = 0;
};

// The length field has 16 bits, so a longer text is cut to 65535 bytes to keep length and content
// in step. The view borrows from `text`.
std::string_view cut_u16(std::string const& text) { return std::string_view(text).substr(0, 0xffff); }

}  // namespace

// The tag and the row count take 8 bytes. A row with a 9-byte key and a 3-byte name adds 2 + 9 + 2
// + 3 + 8 = 24, which makes a file of 32 bytes. Rows keep the order given.
std::vector<std::uint8_t> encode_leaderboard(std::vector<leaderboard_row_t> const& rows) {
    std::vector<std::uint8_t> out;
    put_bytes(out, leaderboard_magic);
    put_le(out, static_cast<std::uint32_t>(rows.size()));
    for (auto const& row : rows) {
        std::string_view const key = cut_u16(row.player_key);
        std::string_view const name = cut_u16(row.display_name);
        put_le(out, static_cast<std::uint16_t>(key.size()));
        put_bytes(out, key);
        put_le(out, static_cast<std::uint16_t>(name.size()));
        put_bytes(out, name);
        put_le(out, row.value);
    }
    return out;
}

std::optional<std::vector<leaderboard_row_t>> decode_leaderboard(std::vector<std::uint8_t> const& bytes,
                                                                 std::string& error) {
    reader in(bytes);
    if (!in.magic(leaderboard_magic)) {
        error = "not a leaderboard file";
        return std::nullopt;
    }
    std::uint32_t count = 0;
    if (!in.get_le(count)) {
        error = "truncated header";
        return std::nullopt;
    }
    // A row takes at least 12 bytes (two lengths and the value): a count the file cannot hold is
    // refused before anything is allocated for it.
    constexpr std::size_t min_row_bytes = 2 + 2 + 8;
    // Dividing avoids the overflow that multiplying the count could cause. With 20 bytes left, 20
    // / 12 = 1, so a count of 2 is refused.
    if (count > in.remaining() / min_row_bytes) {
        error = "row count " + std::to_string(count) + " exceeds the file";
        return std::nullopt;
    }
    std::vector<leaderboard_row_t> rows(count);
    for (auto& row : rows) {
        std::uint16_t key_size = 0;
        std::uint16_t name_size = 0;
        // The reads must follow the order in which the encoder writes; the first one that fails
        // skips the rest.
        if (!in.get_le(key_size) || !in.get_text(key_size, row.player_key) || !in.get_le(name_size) ||
            !in.get_text(name_size, row.display_name) || !in.get_le(row.value)) {
            error = "truncated row";
            return std::nullopt;
        }
        if (row.player_key.empty()) {
            error = "row without a player";
            return std::nullopt;
        }
    }
    if (in.remaining() != 0) {
        error = std::to_string(in.remaining()) + " bytes after the last row";
        return std::nullopt;
    }
    return rows;
}

std::vector<std::uint8_t> encode_saved_game(std::vector<std::uint8_t> const& data) {
    std::vector<std::uint8_t> out;
    // The 8 is the size field: 3 bytes of data make a file of 4 + 8 + 3 = 15 bytes.
    out.reserve(saved_game_magic.size() + 8 + data.size());
    put_bytes(out, saved_game_magic);
    put_le(out, static_cast<std::uint64_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::optional<std::vector<std::uint8_t>> decode_saved_game(std::vector<std::uint8_t> const& bytes, std::string& error) {
    reader in(bytes);
    std::uint64_t size = 0;
    if (!in.magic(saved_game_magic) || !in.get_le(size)) {
        error = "not a saved game file";
        return std::nullopt;
    }
    // Demands an exact match, so a file cut short and one with extra bytes are both refused.
    if (size != in.remaining()) {
        error = "data size " + std::to_string(size) + " but " + std::to_string(in.remaining()) + " bytes follow";
        return std::nullopt;
    }
    // The data is the tail of the file. The check above guarantees that `size` does not reach back
    // past the start.
    return std::vector<std::uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(size), bytes.end());
}

bool is_plain_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// Neither "/" nor "@" passes, so an accepted name stays a single path component and a saved game's
// file name can be split at its first "@".
bool is_valid_name(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    // Leaderboard identifiers carry a challenge's full name, "(easy)" and the like included.
    return std::all_of(name.begin(), name.end(), [](char c) { return is_plain_char(c) || c == '(' || c == ')'; });
}

std::string saved_game_file_name(std::string_view name, std::string_view device) {
    return std::string(name) + "@" + std::string(device) + ".sav";
}

}  // namespace kestel::local_cloud
