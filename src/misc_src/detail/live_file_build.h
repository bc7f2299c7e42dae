#pragma once
// Building a configuration table from any source of scrambled group files: the assets in the game,
// texts in memory in the tests.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "misc_src/live_file.h"

namespace misc::live_file::detail {

struct group_source_t {
    // Whether the source holds the file at all; asked only about a file that could not be read.
    std::function<bool(std::string const& vpath)> exists;
    // The whole file as stored (scrambled); none when it cannot be read.
    std::function<std::optional<std::string>(std::string const& vpath)> load_text;
};

// For each file in order: a missing one logs "Could not find path" and is skipped; one that cannot be
// read, a key defined twice or a key longer than 63 characters is an assertion failure.
std::unique_ptr<live_values> build_table(std::span<std::string const> vpaths, group_source_t const& source);

}  // namespace misc::live_file::detail
