#include "util_src/log.h"

#include <array>
#include <atomic>
#include <iostream>
#include <string>

#include "util_src/exception.h"

namespace util {
namespace {

std::array<std::atomic<std::uint64_t>, 4> g_counters{};

char level_letter(int level) {
    switch (level) {
        case 0: return 'd';
        case 1: return 'i';
        case 2: return 'w';
        case 3: return 'E';
        default: return '?';
    }
}

}  // namespace

std::uint64_t log_count(int level) {
    return level >= 0 && level < 4 ? g_counters[static_cast<std::size_t>(level)].load() : 0;
}

std::uint64_t log_total() {
    std::uint64_t sum = 0;
    for (auto const& c : g_counters) sum += c.load();
    return sum;
}

void write_log_line(int level, std::string_view text, std::string_view file, int line) {
    if (text.empty()) return;
    if (level >= 0 && level < 4) ++g_counters[static_cast<std::size_t>(level)];
    // The line is built first and written with one insertion: standard output's stdio buffer writes
    // each insertion whole, so lines of different threads do not mix (piece by piece, the worker's
    // error line and a main-thread line came out interleaved).
    std::string_view const tail = util::file_name_from_path(file);
    std::string out;
    out.reserve(text.size() + tail.size() + 48);
    out += std::to_string(log_total());
    out += " (";
    out += level_letter(level);
    out += ") ";
    out += text;
    out += " [";
    out += tail;
    out += ':';
    out += std::to_string(line);
    out += "]\n";
    std::cout << out << std::flush;
}

log_site& log_site::append_string(std::string const& s) {
    text_ << s << ' ';
    return *this;
}
log_site& log_site::append_view(std::string_view s) {
    text_ << s << ' ';
    return *this;
}
log_site& log_site::append_cstr(char const* s) {
    text_ << (s ? s : "(null)") << ' ';
    return *this;
}
log_site& log_site::append_int(std::int64_t v) {
    text_ << v << ' ';
    return *this;
}
log_site& log_site::append_u64(std::uint64_t v) {
    text_ << v << ' ';
    return *this;
}
log_site& log_site::append_double(double v) {
    text_ << v << ' ';
    return *this;
}

void log_site::flush() {
    std::string const text = std::move(text_).str();
    text_.str({});
    write_log_line(level_, text, file_ ? file_ : "", line_);
}

}  // namespace util
