/*
 * Checks exact search and lower bound over sorted names, and the byte order both depend on. A miss
 * reports index 0, which is also the index of the first name, so callers must look at the found
 * flag.
 */
#include "gl_src/sorted_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BinarySearchByName, FindsExactNamesAndReportsIndexZeroOtherwise) {
    std::vector<std::string> const names = {"a", "ab", "b"};
    struct case_t {
        char const* name;
        std::size_t index;
        bool found;
    };
    for (case_t const c : {case_t{"a", 0, true}, case_t{"ab", 1, true}, case_t{"b", 2, true}, case_t{"aa", 0, false},
                           case_t{"abc", 0, false}, case_t{"c", 0, false}, case_t{"", 0, false}, case_t{"A", 0, false}}) {
        SCOPED_TRACE(c.name);
        gl::name_search_t const r = gl::BinarySearchByName(names, c.name);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.found, c.found);
    }
    EXPECT_FALSE(gl::BinarySearchByName(std::vector<std::string>{}, "a").found);
}

TEST(BinarySearchByName, OrdersBytesAsUnsignedWithPrefixesFirst) {
    // A byte above 127 sorts after every ASCII byte, whatever the signedness of char.
    std::vector<std::string> const names = {"snow", "snow_r", "snowflake0_r", "z", "\xC3\xA9t\xC3\xA9"};
    // The list must itself be in name_less order, or the searches below would prove nothing. 0xC3
    // (195) comes after 'z' (122) only if bytes compare as unsigned.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) EXPECT_TRUE(gl::name_less(names[i], names[i + 1])) << i;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(gl::BinarySearchByName(names, names[i]).index, i);
        EXPECT_EQ(gl::lower_bound_by_name(names, names[i]), i);
    }
    // '_' is 95, 'a' is 97 and 'f' is 102, so "snowa" falls between "snow_r" and "snowflake0_r".
    EXPECT_EQ(gl::lower_bound_by_name(names, "snowa"), 2u);
    EXPECT_EQ(gl::lower_bound_by_name(names, "\xFF"), names.size());
    EXPECT_FALSE(gl::name_less("same", "same"));
}

}  // namespace
