#pragma once
// The asset list's pure parts, apart from the process-wide list so that they can be run on any list.

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestel_src/assets.h"

namespace kestel::assets::detail {

// The text of "gen_kestel_assets_filelist.txt" into sorted entries: one path per line, LF or CR LF,
// "\" accepted as a separator; the vpath is what follows the first "/assets/" (else "/Assets/").
std::vector<asset_entry_t> parse_asset_list(std::string text);

std::optional<std::string> find_vpath_in(std::span<asset_entry_t const> entries, std::string_view name);
std::vector<std::string> vpaths_containing_in(std::span<asset_entry_t const> entries,
                                              std::vector<std::string> const& filters);

}  // namespace kestel::assets::detail
