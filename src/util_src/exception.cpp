#include "util_src/exception.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "util_src/log.h"

namespace util {
namespace {

// The tail of a C++ function name from the "::" before its last component: "void ns::Type::do_work(
// const std::string&) const" gives "::do_work(const std::string&) const". A "::" inside template
// arguments, in the parameter list or in a return type before the name does not count (a plain
// rfind("::") would cut "f(const std::string&)" to "::string&)"); a name without a scope comes back
// whole.
std::string_view from_last_scope(std::string_view name) {
    constexpr std::string_view anonymous = "(anonymous namespace)";
    std::size_t found = std::string_view::npos;
    int angle = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.substr(i).starts_with(anonymous)) {
            i += anonymous.size() - 1;
            continue;
        }
        char const c = name[i];
        if (c == '<') {
            ++angle;
        } else if (c == '>') {
            if (angle > 0) --angle;
        } else if (angle == 0) {
            if (c == '(') break;  // the parameter list begins
            if (c == ' ') {
                found = std::string_view::npos;  // what came before was the return type
            } else if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
                found = i++;
            }
        }
    }
    return found == std::string_view::npos ? name : name.substr(found);
}

// Demangled name of the nearest exported symbol, cut by from_last_scope; empty when the dynamic loader
// knows no symbol for the address.
std::string symbol_text(void const* return_address) {
    if (return_address == nullptr) return {};
    // A return address may already lie past the end of its function when the call was the function's
    // last instruction (a call to a [[noreturn]] function such as throw_error): look up the call itself.
    void const* const call_site = static_cast<char const*>(return_address) - 1;
    Dl_info info{};
    if (dladdr(call_site, &info) == 0 || info.dli_sname == nullptr) return {};
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string const name = (status == 0 && demangled) ? demangled : info.dli_sname;
    std::free(demangled);
    return std::string(from_last_scope(name));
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

// Not inlined: the frames of this function and of its caller are what `skip` counts on.
[[gnu::noinline]] std::vector<void*> capture_stack_frames(int skip) {
    // The unwinder directly rather than backtrace(): under AddressSanitizer backtrace() is intercepted
    // and reports the interceptor as one more frame, which shifted `skip` by one. The list starts with
    // room for 64 frames and grows by doubling until the whole stack fits.
    std::vector<void*> frames;
    frames.reserve(64);
    _Unwind_Backtrace(
        [](_Unwind_Context* context, void* list) {
            static_cast<std::vector<void*>*>(list)->push_back(reinterpret_cast<void*>(_Unwind_GetIP(context)));
            return _URC_NO_REASON;
        },
        &frames);
    // Frame 0 is this function's own.
    std::size_t const drop = std::min(frames.size(), static_cast<std::size_t>(skip) + 1);
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(drop));
    return frames;
}

std::string stacktrace_text(std::vector<void*> const& frames) {
    std::string out;
    for (void const* const frame : frames)
        out += stack_frame_line(frame);
    return out;
}

[[gnu::noinline]] std::string capture_stacktrace_text(int skip) { return stacktrace_text(capture_stack_frames(skip + 1)); }

std::string stack_frame_line(void const* return_address) { return symbol_text(return_address) + " @ :0\n"; }

// The message and the stack as captured; the stack's text is made once, by the first what().
struct exception::text_t {
    std::string message;
    std::vector<void*> frames;
    bool traced = false;  // false: what() is the message alone
    // Filled under `named` by the first what() on any thread, read-only afterwards.
    mutable std::once_flag named;
    mutable std::string full;
};

[[gnu::noinline]] exception::exception(std::string text) {
    auto made = std::make_shared<text_t>();
    made->message = std::move(text);
    made->frames = capture_stack_frames(1);
    made->traced = true;
    text_ = std::move(made);
}

exception::exception(std::string text, no_trace_t) {
    auto made = std::make_shared<text_t>();
    made->message = std::move(text);
    text_ = std::move(made);
}

char const* exception::what() const noexcept {
    if (!text_->traced)
        return text_->message.c_str();
    try {
        std::call_once(text_->named, [t = text_.get()] {
            std::string full;
            full.reserve(t->message.size() + 16 + 64 * t->frames.size());
            full += t->message;
            full += "\nStacktrace\n";
            full += stacktrace_text(t->frames);
            t->full = std::move(full);
        });
        return text_->full.c_str();
    } catch (...) {
        return text_->message.c_str();  // out of memory while naming the stack: the message still helps
    }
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
    std::string_view const short_function = from_last_scope(site.function);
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

}  // namespace util
