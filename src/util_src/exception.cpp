#include "util_src/exception.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <vector>

#include "util_src/log.h"

namespace kestel {
namespace {

// Demangled name of the nearest exported symbol, cut to start at its last "::"; empty when the
// dynamic loader knows no symbol for the address.
std::string symbol_text(void* address) {
    if (address == nullptr) return {};
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_sname == nullptr) return {};
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : info.dli_sname;
    std::free(demangled);
    // The last "::" outside the parameter list: "ns::Type::do_work(int)" -> "::do_work(int)".
    std::size_t const paren = name.find('(');
    std::size_t const scope = name.rfind("::", paren == std::string::npos ? std::string::npos : paren);
    if (scope != std::string::npos) name.erase(0, scope);
    return name;
}

}  // namespace

std::string_view file_name_from_path(std::string_view path) {
    std::size_t const slash = path.rfind('/');
    std::size_t const backslash = path.rfind('\\');
    std::size_t from = 0;
    if (slash != std::string_view::npos) from = slash;
    if (backslash != std::string_view::npos && backslash > from) from = backslash;
    if (slash == std::string_view::npos && backslash == std::string_view::npos) return path;
    return path.substr(from);
}

std::string capture_stacktrace_text(int skip) {
    std::vector<void*> frames(128);
    int count = 0;
    for (;;) {
        count = backtrace(frames.data(), static_cast<int>(frames.size()));
        if (count < static_cast<int>(frames.size())) break;
        frames.resize(frames.size() * 2);
    }
    std::string out;
    for (int i = skip + 1; i < count; ++i) {  // +1: this function's own frame
        out += symbol_text(frames[static_cast<std::size_t>(i)]);
        out += " @ :0\n";
    }
    return out;
}

exception::exception(std::string text) : text_(std::move(text)) {
    std::string trace = capture_stacktrace_text(1);
    text_.reserve(text_.size() + 200 + trace.size());
    text_ += "\nStacktrace\n";
    text_ += trace;
}

std::stringstream& assert_site::stream() {
    if (!message) message = std::make_unique<std::stringstream>();
    return *message;
}
assert_site& assert_site::append_string(std::string const& s) {
    stream() << s << ' ';
    return *this;
}
assert_site& assert_site::append_cstr(char const* s) {
    stream() << (s ? s : "(null)") << ' ';
    return *this;
}
assert_site& assert_site::append_view(std::string_view s) {
    stream() << s << ' ';
    return *this;
}
assert_site& assert_site::append_u64(std::uint64_t v) {
    stream() << v << ' ';
    return *this;
}
assert_site& assert_site::append_int(std::int64_t v) {
    stream() << v << ' ';
    return *this;
}
assert_site& assert_site::append_double(double v) {
    stream() << v << ' ';
    return *this;
}

void throw_error(assert_site& site) {
    std::string_view const tail = file_name_from_path(site.file);
    std::size_t const scope = site.function.rfind("::");
    std::string_view const short_function =
        scope == std::string_view::npos ? site.function : site.function.substr(scope);
    std::string msg;
    if (site.message) {
        msg = site.message->str();
        site.reset_message();
    }
    // The log position is the assertion's own site.
    std::string const file(site.file);
    util::log_site(file.c_str(), "", site.line, 3) << "throw_src:" << tail << site.function << site.line;
    util::log_site(file.c_str(), "", site.line, 3) << "throw_exp:" << site.expression;
    util::log_site(file.c_str(), "", site.line, 3) << "throw_msg:" << msg;

    std::string text;
    text.reserve(128 + site.expression.size() + msg.size());
    text += "Exception\nExpression: [";
    text += site.expression;
    text += "]\nMsg: [";
    text += msg;
    text += "]\nLocation: ";
    text += tail;
    text += ":";
    text += std::to_string(site.line);
    text += "\n";
    text += short_function;
    throw exception(std::move(text));
}

}  // namespace kestel
