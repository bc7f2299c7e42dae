#pragma once
// Failures are exceptions. An assertion builds a `util::assert_site` on the stack; when its
// condition fails, `util::throw_error` logs three error lines and throws `util::exception`,
// whose text carries the expression, the message, the location and the throwing thread's stack.
//
//   KESTEL_ASSERT(fd >= 0);
//   KESTEL_ASSERT_MSG(maxunits > 8, "maxunits:" << maxunits);
//
// These platform types live at the bottom of the library stack, beside the logger: the logger
// names source files the way assertions do, and assertions log through the logger.

#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The tail of a path from its last "/" or "\" (whichever comes later), separator included;
// a path without separators comes back whole.
std::string_view file_name_from_path(std::string_view path);

class exception : public std::exception {
public:
    // Takes the message text and appends a "Stacktrace" section for the calling thread.
    explicit exception(std::string text);
    // Copies share the text; there is no move, so an exception moved from still has its text.
    exception(exception const&) noexcept = default;
    exception& operator=(exception const&) noexcept = default;
    // The message, then the stack of the constructing thread. The stack is kept as raw return
    // addresses and named on the first call only: a bad file that is caught and dropped costs no
    // symbol lookups. Safe to call from several threads at once.
    char const* what() const noexcept override;

protected:
    struct no_trace_t {};
    exception(std::string text, no_trace_t);

private:
    struct text_t;
    std::shared_ptr<text_t const> text_;
};

// A failure kind that callers tell apart from the others (the loading queue and the frame driver
// catch it first). Nothing throws it today.
class obb_exception : public exception {
public:
    using exception::exception;
};

// The return addresses of the calling thread's stack, innermost first; `skip` frames of the caller
// are left out. Cheap: no symbol is looked up.
std::vector<void*> capture_stack_frames(int skip);
// The text of those frames, one stack_frame_line each.
std::string stacktrace_text(std::vector<void*> const& frames);
// The text of the throwing thread's stack, one line per frame, innermost first; `skip` frames of
// the caller are left out.
std::string capture_stacktrace_text(int skip);
// One line of that text for a return address: the nearest exported symbol, demangled and cut to start
// at its last "::", then " @ :0" (no source file or line on this platform) and a line feed. The symbol
// is empty for a null address or one the dynamic loader knows nothing about.
std::string stack_frame_line(void const* return_address);

struct assert_site {
    std::unique_ptr<std::stringstream> message;  // created on the first insertion only
    std::string_view expression;
    std::string_view file;
    std::string_view function;
    std::int32_t line = 0;

    assert_site(std::string_view expr, std::string_view file_, std::string_view func, std::int32_t line_)
        : expression(expr), file(file_), function(func), line(line_) {}
    ~assert_site() { reset_message(); }

    void reset_message() { message.reset(); }

    std::stringstream& stream();
    assert_site& append_string(std::string const& s);
    assert_site& append_cstr(char const* s);
    assert_site& append_view(std::string_view s);
    assert_site& append_u64(std::uint64_t v);
    assert_site& append_int(std::int64_t v);
    assert_site& append_double(double v);
};

inline assert_site& operator<<(assert_site& s, std::string const& v) { return s.append_string(v); }
inline assert_site& operator<<(assert_site& s, std::string_view v) { return s.append_view(v); }
inline assert_site& operator<<(assert_site& s, char const* v) { return s.append_cstr(v); }
inline assert_site& operator<<(assert_site& s, int v) { return s.append_int(v); }
inline assert_site& operator<<(assert_site& s, long v) { return s.append_int(v); }
inline assert_site& operator<<(assert_site& s, long long v) { return s.append_int(v); }
inline assert_site& operator<<(assert_site& s, unsigned v) { return s.append_u64(v); }
inline assert_site& operator<<(assert_site& s, unsigned long v) { return s.append_u64(v); }
inline assert_site& operator<<(assert_site& s, unsigned long long v) { return s.append_u64(v); }
inline assert_site& operator<<(assert_site& s, double v) { return s.append_double(v); }

// Logs "throw_src:", "throw_exp:" and "throw_msg:" and throws `util::exception`.
[[noreturn]] void throw_error(assert_site& site);

}  // namespace util

#define KESTEL_ASSERT_MSG(cond, pieces)                                                      \
    do {                                                                                     \
        if (!(cond)) [[unlikely]] {                                                          \
            ::util::assert_site kestel_site_(#cond, __FILE__, __PRETTY_FUNCTION__, __LINE__); \
            kestel_site_ << pieces;                                                          \
            ::util::throw_error(kestel_site_);                                             \
        }                                                                                    \
    } while (false)

#define KESTEL_ASSERT(cond)                                                                  \
    do {                                                                                     \
        if (!(cond)) [[unlikely]] {                                                          \
            ::util::assert_site kestel_site_(#cond, __FILE__, __PRETTY_FUNCTION__, __LINE__); \
            ::util::throw_error(kestel_site_);                                             \
        }                                                                                    \
    } while (false)
