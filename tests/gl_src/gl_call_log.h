#pragma once
// Counts and records GL calls made by the code under test, without changing it: gl_call_log.cpp
// defines a set of GL entry points in the test executable, which take precedence over the GL
// library's; each records the call and forwards to the real function (dlsym RTLD_NEXT).
//
// It can also fake what GL reports: errors that glGetError returns before the real ones, and
// integers that glGetIntegerv returns for chosen queries.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test {

struct gl_call_t {
    std::string name;          // e.g. "glBindBuffer"
    std::vector<double> args;  // integers, enums and floats as given; handles as their address
    std::thread::id thread;

    bool operator==(gl_call_t const& o) const { return name == o.name && args == o.args; }
};

// Recorded calls since the last clear, in call order.
std::vector<gl_call_t> gl_calls();
std::vector<gl_call_t> gl_calls_named(std::string_view name);
std::size_t gl_call_count(std::string_view name);
void clear_gl_calls();

// Codes glGetError reports first, in order, before asking GL.
void inject_gl_errors(std::vector<std::uint32_t> codes);
// glGetIntegerv(pname) reports `value` instead of asking GL; nullopt removes the fake.
void fake_gl_integer(std::uint32_t pname, std::optional<std::int32_t> value);
void clear_gl_fakes();

// Readable form for failure messages: glViewport(0, 0, 64, 64).
std::string to_string(gl_call_t const& call);
std::string to_string(std::vector<gl_call_t> const& calls);
void PrintTo(gl_call_t const& call, std::ostream* out);  // for GoogleTest

}  // namespace test
