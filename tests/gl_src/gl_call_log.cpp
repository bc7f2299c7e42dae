/*
 * Puts wrappers in front of the GL library that note each call's name and arguments, then pass the
 * call on unchanged. The wrappers generated by the macros go through record() into one
 * process-wide log and then through real() to the library. The wrappers for glGetError and
 * glGetIntegerv record nothing; they look first for a faked answer in the same log object and ask
 * GL only when there is none. One mutex guards all of this state, and it is released before the
 * real GL function runs. Tests usually clear the log, run the code under test and read back copies
 * of the calls.
 */
#include "gl_call_log.h"

#include <GLES3/gl3.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>

namespace test {
namespace {

// State shared by the wrappers and the test helpers; lock must be held for every access to the
// other fields. Recorded calls and fakes are cleared separately, so emptying the call log in
// mid-test keeps the fakes in force.
struct log_t {
    std::mutex lock;
    std::vector<gl_call_t> calls;
    std::deque<std::uint32_t> injected_errors;
    std::map<std::uint32_t, std::int32_t> fake_integers;
};

// A function-local static is built on first use, so a GL call made during another file's static
// initialisation still finds a constructed log. The initialisation is thread-safe.
log_t& call_log() {
    static log_t l;
    return l;
}

// Takes the lock itself, and std::mutex is not recursive, so it must not be called with the lock
// held. With several threads, the log order is the order in which they got the lock. The thread id
// is stored for tests to read but plays no part in comparing two calls.
void record(char const* name, std::vector<double> args) {
    log_t& l = call_log();
    std::lock_guard const lock(l.lock);
    l.calls.push_back(gl_call_t{name, std::move(args), std::this_thread::get_id()});
}

// Finds the library's own version of a GL function. F must be the exact pointer type of that
// function, because the cast from void* checks nothing.
template <typename F>
F real(char const* name) {
    // RTLD_NEXT searches the objects after this one in load order. A plain lookup by name could
    // return the wrapper itself, which would then call itself without end.
    void* fn = dlsym(RTLD_NEXT, name);
    // Stops with the function's name on stderr; going on would mean a call through a null pointer
    // that says nothing about which entry point was absent.
    if (fn == nullptr) {
        std::fprintf(stderr, "gl_call_log: no real %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(fn);
}

// Pointers and sync objects become numbers so that they fit the same argument list as the rest. A
// double holds integers exactly up to 2^53, and a null handle becomes 0.
double handle(void const* p) { return static_cast<double>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

// Returns a copy made while the lock is still held, so callers can walk it while other threads go
// on recording.
std::vector<gl_call_t> gl_calls() {
    std::lock_guard const lock(call_log().lock);
    return call_log().calls;
}

// Works on the copy from gl_calls(), so moving entries out leaves the log intact, and the lock is
// already free during the filtering. Names must match in full and the call order is kept.
std::vector<gl_call_t> gl_calls_named(std::string_view name) {
    std::vector<gl_call_t> out;
    for (gl_call_t& c : gl_calls())
        if (c.name == name) out.push_back(std::move(c));
    return out;
}

std::size_t gl_call_count(std::string_view name) { return gl_calls_named(name).size(); }

// Drops the recorded calls only; injected errors and faked integers stay.
void clear_gl_calls() {
    std::lock_guard const lock(call_log().lock);
    call_log().calls.clear();
}

// Adds to the codes still waiting rather than replacing them: injecting {1280} and then {1281}
// makes glGetError report 1280 first, then 1281.
void inject_gl_errors(std::vector<std::uint32_t> codes) {
    std::lock_guard const lock(call_log().lock);
    call_log().injected_errors.insert(call_log().injected_errors.end(), codes.begin(), codes.end());
}

// A second value for the same pname replaces the first, and removing a fake that was never set
// does nothing.
void fake_gl_integer(std::uint32_t pname, std::optional<std::int32_t> value) {
    std::lock_guard const lock(call_log().lock);
    if (value)
        call_log().fake_integers[pname] = *value;
    else
        call_log().fake_integers.erase(pname);
}

// Drops both kinds of fake and leaves the recorded calls in place.
void clear_gl_fakes() {
    std::lock_guard const lock(call_log().lock);
    call_log().injected_errors.clear();
    call_log().fake_integers.clear();
}

std::string to_string(gl_call_t const& call) {
    std::ostringstream out;
    out << call.name << '(';
    // The stream prints six significant digits by default, so 34962 appears in full but 1234567 as
    // 1.23457e+06. Compare args rather than this text when large values matter.
    for (std::size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
    out << ')';
    return out.str();
}

// One call per line, each ending in a newline; an empty log gives an empty string.
std::string to_string(std::vector<gl_call_t> const& calls) {
    std::string out;
    for (gl_call_t const& c : calls) out += to_string(c) + "\n";
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// gl_call_t.
void PrintTo(gl_call_t const& call, std::ostream* out) { *out << to_string(call); }

}  // namespace test

// The recording entry points. Each keeps the real function's exact C signature.
#define ZUV_RECORDED(ret, name, params, args, ...)                        \
    extern "C" ret GL_APIENTRY name params {                              \
        test::record(#name, {__VA_ARGS__});                               \
        static auto const real_fn = test::real<decltype(&name)>(#name);   \
        return real_fn args;                                              \
    }

// The last macro arguments are what gets logged, and they may differ from what is forwarded. The
// glDelete calls that take an array log the first name instead of the count, the glGen calls log
// only the count because the names do not exist until the real call returns, and data pointers of
// uploads are left out. The double() casts are needed because braces reject the narrowing from
// integer types.
ZUV_RECORDED(void, glActiveTexture, (GLenum texture), (texture), double(texture))
ZUV_RECORDED(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer), double(target), double(buffer))
ZUV_RECORDED(void, glBindFramebuffer, (GLenum target, GLuint fb), (target, fb), double(target), double(fb))
ZUV_RECORDED(void, glBindTexture, (GLenum target, GLuint texture), (target, texture), double(target), double(texture))
ZUV_RECORDED(void, glBlendFunc, (GLenum s, GLenum d), (s, d), double(s), double(d))
ZUV_RECORDED(void, glBufferData, (GLenum target, GLsizeiptr size, void const* data, GLenum usage),
             (target, size, data, usage), double(target), double(size), double(usage))
ZUV_RECORDED(void, glClear, (GLbitfield mask), (mask), double(mask))
ZUV_RECORDED(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), double(r), double(g),
             double(b), double(a))
ZUV_RECORDED(void, glClearDepthf, (GLfloat d), (d), double(d))
ZUV_RECORDED(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout),
             test::handle(sync), double(flags), double(timeout))
ZUV_RECORDED(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), double(r),
             double(g), double(b), double(a))
ZUV_RECORDED(void, glCullFace, (GLenum mode), (mode), double(mode))
ZUV_RECORDED(void, glDeleteBuffers, (GLsizei n, GLuint const* names), (n, names), double(names[0]))
ZUV_RECORDED(void, glDeleteFramebuffers, (GLsizei n, GLuint const* names), (n, names), double(names[0]))
ZUV_RECORDED(void, glDeleteSync, (GLsync sync), (sync), test::handle(sync))
ZUV_RECORDED(void, glDeleteTextures, (GLsizei n, GLuint const* names), (n, names), double(names[0]))
ZUV_RECORDED(void, glDepthFunc, (GLenum f), (f), double(f))
ZUV_RECORDED(void, glDepthMask, (GLboolean flag), (flag), double(flag))
ZUV_RECORDED(void, glDepthRangef, (GLfloat n, GLfloat f), (n, f), double(n), double(f))
ZUV_RECORDED(void, glDisable, (GLenum cap), (cap), double(cap))
ZUV_RECORDED(void, glEnable, (GLenum cap), (cap), double(cap))
ZUV_RECORDED(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags), double(condition),
             double(flags))
ZUV_RECORDED(void, glFramebufferRenderbuffer, (GLenum target, GLenum point, GLenum rbtarget, GLuint rb),
             (target, point, rbtarget, rb), double(target), double(point), double(rbtarget), double(rb))
ZUV_RECORDED(void, glFramebufferTexture2D, (GLenum target, GLenum point, GLenum textarget, GLuint tex, GLint level),
             (target, point, textarget, tex, level), double(target), double(point), double(textarget), double(tex),
             double(level))
ZUV_RECORDED(void, glGenBuffers, (GLsizei n, GLuint* names), (n, names), double(n))
ZUV_RECORDED(void, glGenFramebuffers, (GLsizei n, GLuint* names), (n, names), double(n))
ZUV_RECORDED(void, glGenTextures, (GLsizei n, GLuint* names), (n, names), double(n))
ZUV_RECORDED(void, glGenerateMipmap, (GLenum target), (target), double(target))
ZUV_RECORDED(GLboolean, glIsBuffer, (GLuint name), (name), double(name))
ZUV_RECORDED(GLboolean, glIsFramebuffer, (GLuint name), (name), double(name))
ZUV_RECORDED(GLboolean, glIsSync, (GLsync sync), (sync), test::handle(sync))
ZUV_RECORDED(GLboolean, glIsTexture, (GLuint name), (name), double(name))
ZUV_RECORDED(void, glLineWidth, (GLfloat w), (w), double(w))
ZUV_RECORDED(void, glPixelStorei, (GLenum pname, GLint v), (pname, v), double(pname), double(v))
ZUV_RECORDED(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), double(x), double(y), double(w),
             double(h))
ZUV_RECORDED(void, glPolygonOffset, (GLfloat f, GLfloat u), (f, u), double(f), double(u))
ZUV_RECORDED(void, glTexStorage2D, (GLenum target, GLsizei levels, GLenum format, GLsizei w, GLsizei h),
             (target, levels, format, w, h), double(target), double(levels), double(format), double(w), double(h))
ZUV_RECORDED(void, glTexSubImage2D,
             (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
              void const* pixels),
             (target, level, x, y, w, h, format, type, pixels), double(target), double(level), double(x), double(y),
             double(w), double(h), double(format), double(type))
ZUV_RECORDED(void, glCompressedTexSubImage2D,
             (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLsizei size,
              void const* data),
             (target, level, x, y, w, h, format, size, data), double(target), double(level), double(x), double(y),
             double(w), double(h), double(format), double(size))
ZUV_RECORDED(void, glTexParameteri, (GLenum target, GLenum pname, GLint v), (target, pname, v), double(target),
             double(pname), double(v))
ZUV_RECORDED(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), double(x), double(y),
             double(w), double(h))

// Programs, uniforms, vertex attributes and draws (the shader programs and draw helpers).
ZUV_RECORDED(void, glCompileShader, (GLuint shader), (shader), double(shader))
ZUV_RECORDED(void, glLinkProgram, (GLuint program), (program), double(program))
ZUV_RECORDED(void, glDeleteProgram, (GLuint program), (program), double(program))
ZUV_RECORDED(void, glDeleteShader, (GLuint shader), (shader), double(shader))
ZUV_RECORDED(void, glProgramBinary, (GLuint program, GLenum format, void const* binary, GLsizei length),
             (program, format, binary, length), double(program), double(format), double(length))
ZUV_RECORDED(void, glUseProgram, (GLuint program), (program), double(program))
ZUV_RECORDED(void, glUniform1f, (GLint location, GLfloat v), (location, v), double(location), double(v))
ZUV_RECORDED(void, glUniform1i, (GLint location, GLint v), (location, v), double(location), double(v))
ZUV_RECORDED(void, glEnableVertexAttribArray, (GLuint index), (index), double(index))
ZUV_RECORDED(void, glDisableVertexAttribArray, (GLuint index), (index), double(index))
ZUV_RECORDED(void, glVertexAttribPointer,
             (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, void const* pointer),
             (index, size, type, normalized, stride, pointer), double(index), double(size), double(type),
             double(normalized), double(stride), test::handle(pointer))
ZUV_RECORDED(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count), double(mode),
             double(first), double(count))
ZUV_RECORDED(void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances),
             (mode, first, count, instances), double(mode), double(first), double(count), double(instances))

// Vector and matrix uniform uploads record the location, the count (and the transpose flag), then
// every value sent.
namespace test {
namespace {
// Appends count * per_element floats to head: glUniform3fv with count 2 gives 2 + 6 = 8 arguments,
// glUniformMatrix4fv with count 1 gives 3 + 16 = 19. A count of zero or less adds nothing.
std::vector<double> with_values(std::vector<double> head, GLfloat const* values, GLsizei count, int per_element) {
    for (GLsizei i = 0; i < count * per_element; ++i) head.push_back(values[i]);
    return head;
}
}  // namespace
}  // namespace test

// The values are copied into the log before the call is forwarded, so the caller may reuse its
// array afterwards. Calls with location -1 are recorded too, although GL ignores them.
#define ZUV_RECORDED_UNIFORM_V(name, per_element)                                              \
    extern "C" void GL_APIENTRY name(GLint location, GLsizei count, GLfloat const* value) {   \
        test::record(#name, test::with_values({double(location), double(count)}, value, count, per_element)); \
        static auto const real_fn = test::real<decltype(&name)>(#name);                       \
        real_fn(location, count, value);                                                       \
    }
// The transpose flag is the third argument, so matrix values start at args[3], against args[2] for
// the vector uploads. They are logged in memory order, whatever the flag says.
#define ZUV_RECORDED_UNIFORM_MATRIX(name, per_element)                                                          \
    extern "C" void GL_APIENTRY name(GLint location, GLsizei count, GLboolean transpose, GLfloat const* value) { \
        test::record(#name, test::with_values({double(location), double(count), double(transpose)}, value,      \
                                              count, per_element));                                            \
        static auto const real_fn = test::real<decltype(&name)>(#name);                                         \
        real_fn(location, count, transpose, value);                                                             \
    }

// The number is the count of floats in one element: the vector's length, or rows times columns for
// a matrix.
ZUV_RECORDED_UNIFORM_V(glUniform1fv, 1)
ZUV_RECORDED_UNIFORM_V(glUniform2fv, 2)
ZUV_RECORDED_UNIFORM_V(glUniform3fv, 3)
ZUV_RECORDED_UNIFORM_V(glUniform4fv, 4)
ZUV_RECORDED_UNIFORM_MATRIX(glUniformMatrix3fv, 9)
ZUV_RECORDED_UNIFORM_MATRIX(glUniformMatrix4fv, 16)

// glGetError and glGetIntegerv are not recorded (tests call them freely); they serve the fakes.
extern "C" GLenum GL_APIENTRY glGetError(void) {
    {
        // The inner block ends the lock before GL is asked. Each call takes one code off the
        // front: with 1280 and 1286 injected, two calls return those and the third reaches GL.
        // Errors really pending in GL stay there meanwhile.
        test::log_t& l = test::call_log();
        std::lock_guard const lock(l.lock);
        if (!l.injected_errors.empty()) {
            GLenum const code = l.injected_errors.front();
            l.injected_errors.pop_front();
            return code;
        }
    }
    // Looked up once, on the first call that gets this far, and kept for later ones.
    static auto const real_fn = test::real<decltype(&glGetError)>("glGetError");
    return real_fn();
}

extern "C" void GL_APIENTRY glGetIntegerv(GLenum pname, GLint* data) {
    {
        test::log_t& l = test::call_log();
        std::lock_guard const lock(l.lock);
        // A fake writes a single integer, so it suits queries with one value; for one that fills
        // several, such as GL_VIEWPORT, the rest of data would stay untouched.
        if (auto it = l.fake_integers.find(pname); it != l.fake_integers.end()) {
            *data = it->second;
            return;
        }
    }
    static auto const real_fn = test::real<decltype(&glGetIntegerv)>("glGetIntegerv");
    real_fn(pname, data);
}
