#pragma once
// One log line per message: built from pieces at the call site, written to standard output when the
// message object goes out of scope. Every piece is followed by one blank.
//
//   LOG_I << "Killing asyncawait...";   ->   12 (i) Killing asyncawait...  [/queue.cpp:147]
//
// Any thread may log. A line is formatted first and written to standard output with one insertion,
// without a lock of our own, so lines of different threads do not mix; the per-level counters are
// atomic. Two threads logging at once may print their running numbers out of order.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace util {

enum class ELogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Lines written so far at one level (0..3); any other level reads 0.
std::uint64_t log_count(int level);
// The running number of the last line: the sum of the four counters.
std::uint64_t log_total();

class log_site {
public:
    log_site(char const* file, char const* function, int line, int level)
        : file_(file), function_(function), line_(line), level_(level) {}
    log_site(log_site const&) = delete;
    log_site& operator=(log_site const&) = delete;
    ~log_site() { flush(); }

    log_site& append_string(std::string const& s);
    log_site& append_view(std::string_view s);
    log_site& append_cstr(char const* s);
    log_site& append_int(std::int64_t v);
    log_site& append_u64(std::uint64_t v);
    log_site& append_double(double v);

    // Writes the line (nothing when no piece was inserted) and empties the message.
    void flush();

private:
    std::ostringstream text_;
    char const* file_;
    char const* function_;
    int line_;
    int level_;
};

inline log_site& operator<<(log_site& s, std::string const& v) { return s.append_string(v); }
inline log_site& operator<<(log_site& s, std::string_view v) { return s.append_view(v); }
inline log_site& operator<<(log_site& s, char const* v) { return s.append_cstr(v); }
inline log_site& operator<<(log_site& s, char v) { return s.append_view(std::string_view(&v, 1)); }
inline log_site& operator<<(log_site& s, bool v) { return s.append_int(v ? 1 : 0); }
inline log_site& operator<<(log_site& s, int v) { return s.append_int(v); }
inline log_site& operator<<(log_site& s, long v) { return s.append_int(v); }
inline log_site& operator<<(log_site& s, long long v) { return s.append_int(v); }
inline log_site& operator<<(log_site& s, unsigned v) { return s.append_u64(v); }
inline log_site& operator<<(log_site& s, unsigned long v) { return s.append_u64(v); }
inline log_site& operator<<(log_site& s, unsigned long long v) { return s.append_u64(v); }
inline log_site& operator<<(log_site& s, float v) { return s.append_double(v); }
inline log_site& operator<<(log_site& s, double v) { return s.append_double(v); }
// Temporaries: `LOG_I << a << b` starts on an rvalue.
template <typename T>
log_site& operator<<(log_site&& s, T const& v) {
    return s << v;
}

// Writes one finished line; exposed for the assertion code, which formats its own messages.
void write_log_line(int level, std::string_view text, std::string_view file, int line);

}  // namespace util

#define ZUV_LOG(level) ::util::log_site(__FILE__, __func__, __LINE__, (level))
#define LOG_D ZUV_LOG(0)
#define LOG_I ZUV_LOG(1)
#define LOG_W ZUV_LOG(2)
#define LOG_E ZUV_LOG(3)
