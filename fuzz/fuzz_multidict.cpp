// The dictionary asset "multidict.raw": read, installed, and every text of every language used as a
// format template the way the game's texts are (short and long forms), so the formatter meets
// whatever templates a damaged dictionary holds.

#include "fuzz_support.h"
#include "loc_src/localized_format.h"
#include "loc_src/localizator.h"
#include "loc_src/multidict_reader.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static ns_loc::Localizator loc;
    zuv_fuzz::expect_failures([&] {
        ns_loc::dictionary_t dict = ns_loc::read_multidict({data, size}, "multidict.raw");
        std::vector<std::string> keys;
        for (auto const& [key, texts] : dict) keys.push_back(key);
        loc.dict_holder_.install(std::move(dict));
        for (std::string const& key : keys) {
            for (std::uint32_t language = 0; language < ns_loc::language_count; ++language) {
                loc.language_id_ = language;
                zuv_fuzz::expect_failures([&] { (void)ns_loc::format_u32_with_two(loc, key, U"Firnhorn", U"12.5"); });
                zuv_fuzz::expect_failures([&] { (void)ns_loc::format_u32_with_string2(loc, key, U"Firnhorn"); });
            }
        }
    });
    return 0;
}
