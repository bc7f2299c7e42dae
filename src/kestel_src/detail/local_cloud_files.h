#pragma once
// The files of the local Game Center stand-in (detail/local_gamekit.h), little-endian. What is read
// back is untrusted: every count and length is checked against the bytes that remain before
// anything is allocated, and a file that is not exactly one whole record is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestel::local_cloud {

inline constexpr std::size_t max_leaderboard_file_bytes = 1u << 20;
inline constexpr std::size_t max_saved_game_file_bytes = 64u << 20;
// Replaced copies of a saved game kept beside it ("<file>.1" the newest), so a bad save never takes
// the last good copy with it.
inline constexpr std::size_t saved_game_versions_kept = 3;

struct leaderboard_row_t {
    std::string player_key;    // the player's ids are "T:" and "G:" followed by it
    std::string display_name;
    std::int64_t value = 0;
};

// "ZLB1", row count (u32), then per row: key length (u16), key, name length (u16), name, value (i64).
std::vector<std::uint8_t> encode_leaderboard(std::vector<leaderboard_row_t> const& rows);
// None, with `error` set, unless the bytes are exactly one whole leaderboard file.
std::optional<std::vector<leaderboard_row_t>> decode_leaderboard(std::vector<std::uint8_t> const& bytes,
                                                                 std::string& error);

// "ZSG1", data length (u64), data.
std::vector<std::uint8_t> encode_saved_game(std::vector<std::uint8_t> const& data);
std::optional<std::vector<std::uint8_t>> decode_saved_game(std::vector<std::uint8_t> const& bytes, std::string& error);

// One of [A-Za-z0-9._-].
bool is_plain_char(char c);
// 1 to 128 characters of [A-Za-z0-9._-()], not starting with "." (no way out of the folder).
bool is_valid_name(std::string_view name);
// "<name>@<device>.sav"; both parts must be valid names.
std::string saved_game_file_name(std::string_view name, std::string_view device);

}  // namespace kestel::local_cloud
