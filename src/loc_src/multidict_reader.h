#pragma once
// Reading the dictionary asset "multidict.raw" (layout: loc_src/multidict_archive.h) and installing it.

#include <span>
#include <string_view>

#include "loc_src/dict_holder.h"

namespace ns_loc {

class Localizator;

// The asset's file name, as the asset list knows it.
inline constexpr std::string_view multidict_file_name = "multidict.raw";

// The dictionary held in `bytes`. A truncated file, a byte-order flag other than 0 or 1, or a count
// that claims more than the bytes left throws `util::exception` naming `file_name`, the entry and
// the field; nothing is allocated for a count that does not fit. Bytes after the last entry are not
// read.
dictionary_t read_multidict(std::span<unsigned char const> bytes, std::string_view file_name);

// The loading step "Localization": finds "multidict.raw" in the asset list (asserts
// "vpath.has_value()"), reads it and installs it in `loc`. Any thread; nothing may translate while it
// runs. On failure it throws and `loc` keeps its dictionary.
void load_dictionary_asset(Localizator& loc);

}  // namespace ns_loc
