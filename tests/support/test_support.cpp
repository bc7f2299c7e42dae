/*
 * Helpers that capture log text, render off screen, run shell commands and give a test its own
 * preference folder. The scoped classes change process-wide state in their constructors and put it
 * back in their destructors, so overlapping objects of one class must end in reverse order of
 * creation. The preference folder builds on the scoped environment variable, and it and the PNG
 * writer both place their files under output_dir().
 */
#include "support/test_support.h"

#include <SDL.h>
#include <GLES3/gl3.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <link.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <stdexcept>

#include <stb_image_write.h>

namespace test {

// Returns a copy made under the lock, so a caller can search it while other threads go on
// appending.
std::string LogCapture::locked_buffer::str() const {
    std::lock_guard const lock(mutex_);
    return text_;
}

// No put area is ever set up, so output arrives either here as a block or in overflow() as one
// character. The lock covers a single call: a line sent in several calls can still be mixed with
// another thread's.
std::streamsize LogCapture::locked_buffer::xsputn(char const* s, std::streamsize n) {
    std::lock_guard const lock(mutex_);
    text_.append(s, static_cast<std::size_t>(n));
    return n;
}

LogCapture::locked_buffer::int_type LogCapture::locked_buffer::overflow(int_type c) {
    // Eof carries no character to store. not_eof() turns it into a value that means success, as
    // returning eof would report a failed write.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::lock_guard const lock(mutex_);
    text_.push_back(traits_type::to_char_type(c));
    return c;
}

// buffer_ is declared before old_, so it is already constructed when std::cout is pointed at it.
LogCapture::LogCapture() : old_(std::cout.rdbuf(&buffer_)) {}
LogCapture::~LogCapture() { std::cout.rdbuf(old_); }

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(buffer_.str());
    // A closing newline adds no entry: "a\nb\n" gives two lines, while an empty line in the middle
    // is kept as an empty string.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> LogCapture::lines_with(std::string const& needle) const {
    std::vector<std::string> out;
    for (auto& line : lines())
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

// SDL unloads the EGL library, and with it Mesa's driver, when a context's video subsystem quits.
// The driver's process-lifetime allocations then have stacks in unmapped code, which the leak
// checker cannot match against tests/lsan.supp. Marking every library loaded while a context
// exists as never-unloaded keeps those stacks named.
void keep_gl_drivers_loaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // The main program is listed with an empty name and is skipped. RTLD_NOLOAD loads
            // nothing new; it lets RTLD_NODELETE be added to a library that is already mapped.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                (void)dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

HeadlessGL::HeadlessGL(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    auto* window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
    auto context = SDL_GL_CreateContext(window);
    if (!context) throw std::runtime_error(std::string("GL context: ") + SDL_GetError());
    window_ = window;
    context_ = context;
    SDL_GL_GetDrawableSize(window, &width_, &height_);
    // Comes last because the driver libraries are mapped only once the context exists.
    keep_gl_drivers_loaded();
}

HeadlessGL::~HeadlessGL() {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<unsigned char> HeadlessGL::read_pixels() const {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width_ * height_ * 4));
    // Reads the window's own framebuffer even if a test left another one bound, and leaves
    // framebuffer 0 bound afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

shell_result_t run_shell(std::string const& command) {
    shell_result_t result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer{};
    // Reads until end of file before pclose(), so a command with more output than the pipe holds
    // is not left blocked.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), n);
    int const status = pclose(pipe);
    // "exit 3" gives 3; a shell ended by a signal has no exit code and gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string output_dir() {
    char const* dir = std::getenv("ZUV_TEST_OUTPUT");
    return dir && *dir ? dir : ".";
}

ScopedDataHome::ScopedDataHome(std::string const& value) {
    // Copied before setenv(), which may invalidate the pointer from getenv(). An unset variable
    // leaves old_ empty, so the destructor unsets it again instead of setting it to "".
    if (char const* old = std::getenv("XDG_DATA_HOME"))
        old_ = old;
    setenv("XDG_DATA_HOME", value.c_str(), 1);
}

ScopedDataHome::~ScopedDataHome() {
    if (old_)
        setenv("XDG_DATA_HOME", old_->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

namespace {

// Named after the process too: ctest runs the cases of one fixture side by side.
std::string fresh_folder(std::string const& name) {
    std::filesystem::path const root =
        std::filesystem::path(output_dir()) / ("prefs_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    // Has to match the path that app_folder() builds, since the preference file is opened there
    // without creating folders.
    std::filesystem::create_directories(root / "brenholt" / "zuvella");
    return root.string();
}

}  // namespace

// root_ is declared before home_, so the folder exists and its path is known when the environment
// variable is set from it.
ScopedPrefFolder::ScopedPrefFolder(std::string const& name, std::string const& preferences)
    : root_(fresh_folder(name)), home_(root_) {
    if (!preferences.empty())
        std::ofstream(app_folder() + "brenholt_preferences_local.json") << preferences;
}

ScopedPrefFolder::~ScopedPrefFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string HeadlessGL::write_png(std::string const& name) const {
    auto pixels = read_pixels();
    std::string const path = output_dir() + "/" + name + ".png";
    // read_pixels() gives the bottom row first while PNG starts at the top. The flag is global to
    // stb_image_write and stays set.
    stbi_flip_vertically_on_write(1);
    stbi_write_png(path.c_str(), width_, height_, 4, pixels.data(), width_ * 4);
    return path;
}

}  // namespace test
