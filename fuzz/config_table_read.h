#pragma once
// The configuration-table build on one group file held in memory, as the game runs it on each
// "config/<group>.yaml" of the assets (unscramble, parse, insert), then every typed getter on every
// key the file defines, so the number and vector parsers read the file's texts too.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "misc_src/detail/live_file_build.h"
#include "misc_src/scramble.h"
#include "misc_src/string_value_blob.h"

namespace zuv_fuzz {

// `stored`: the file as the assets hold it (scrambled).
inline void build_config_table(std::string const& stored) {
    std::vector<std::string> const vpaths = {"config/fuzz.yaml"};
    misc::live_file::detail::group_source_t const source{
        .exists = [](std::string const&) { return true; },
        .load_text = [&stored](std::string const&) { return std::optional<std::string>(stored); },
    };
    std::unique_ptr<misc::live_file::live_values> const table = misc::live_file::detail::build_table(vpaths, source);

    std::string plain = stored;
    misc::scramble::unscramble(plain);
    misc::ns_stringvalue::string_value_blob const blob(plain);
    for (auto const& [key, value] : blob.values) {
        (void)table->get_string(key, "");
        (void)table->get_bool(key, false);
        (void)table->get_int(key, 0);
        (void)table->get_u64(key, 0);
        (void)table->get_float(key, 0.0f);
        (void)table->get_vec2(key, {});
        (void)table->get_vec3(key, {});
        (void)table->get_vec4(key, {});
        (void)misc::parse_snowy_material(value.text);
    }
    (void)table->missing_keys();
}

}  // namespace zuv_fuzz
