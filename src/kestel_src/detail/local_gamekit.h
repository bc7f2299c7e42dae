#pragma once
// The Game Center provider of this platform: a local service that signs in as the local user and
// keeps the leaderboards and the saved-game copies as files under the preference folder's "cloud/":
//
//   cloud/leaderboards/<leaderboard id>.lb      one row per player, highest value first
//   cloud/savedgames/<name>@<device>.sav        one copy of a saved game per device
//   cloud/savedgames/<name>@<device>.sav.<n>    the versions it replaced, 1 the newest
//
// Copies of other devices (another machine sharing the folder, or a test) are what a load finds as
// conflicting copies. Files are replaced through a temporary file that is flushed and renamed; a
// file read back is untrusted: a short, oversized or malformed one is answered with an error
// ("corrupt ..."), and a corrupt file about to be replaced is kept aside as "<file>.bad".
//
// The formats are in local_cloud_files.h. Requests are answered one at a time, in the order made,
// on a thread of the service's own.
//
// ZUV_GAMECENTER selects how it behaves: unset or "signed_in" signs in; "signed_out" settles signed
// out; "fail" signs in, then answers every leaderboard and saved-game request with an error.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestel {

namespace gamekit {
class iservice;
}

enum class elocal_gamecenter_mode : std::uint8_t { signed_in, signed_out, fail };

struct local_gamekit_options_t {
    elocal_gamecenter_mode mode = elocal_gamecenter_mode::signed_in;
    std::string player_name = "Player";  // the display name; see local_player_name
    std::string device_name = "linux";   // see local_device_name
    std::string cloud_folder = "cloud/"; // inside the preference folder, ending in "/"
};

// "signed_in", "signed_out" or "fail"; none for anything else.
std::optional<elocal_gamecenter_mode> parse_local_gamecenter_mode(std::string_view text);
// The first of `user` and `logname` that is set and not empty, without control characters and cut
// to 64 bytes; "Player" when neither gives a name.
std::string local_player_name(char const* user, char const* logname);
// The host name cut to 64 bytes, every character outside [A-Za-z0-9._-] turned into "_", and
// "linux" put in front when that leaves it empty or starting with ".".
std::string local_device_name(std::string_view hostname);
// Mode from ZUV_GAMECENTER (an unknown value is a warning and signs in), the name from $USER or
// $LOGNAME, the device from the host name.
local_gamekit_options_t local_gamekit_options_from_environment();

std::shared_ptr<gamekit::iservice> make_local_gamekit(local_gamekit_options_t options);

}  // namespace kestel
