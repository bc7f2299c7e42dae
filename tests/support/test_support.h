#pragma once
// Helpers shared by the tests: capturing what the logger writes, and a headless GL context.

#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace test {

// Redirects standard output (where log lines go) for the lifetime of the object. Threads may log
// while it captures: every write takes a lock (a plain string buffer raced when a provider thread
// logged beside the main thread).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::string text() const { return buffer_.str(); }
    std::vector<std::string> lines() const;
    // Lines containing `needle`, in order.
    std::vector<std::string> lines_with(std::string const& needle) const;

private:
    class locked_buffer : public std::streambuf {
    public:
        std::string str() const;

    protected:
        std::streamsize xsputn(char const* s, std::streamsize n) override;
        int_type overflow(int_type c) override;

    private:
        mutable std::mutex mutex_;
        std::string text_;
    };

    locked_buffer buffer_;
    std::streambuf* old_;
};

// An OpenGL ES 3.0 context on a hidden window, current on the calling thread for the lifetime of the
// object (SDL's offscreen video driver under the tests). Width and height are the drawable size.
class HeadlessGL {
public:
    HeadlessGL(int width = 256, int height = 256);
    ~HeadlessGL();
    HeadlessGL(HeadlessGL const&) = delete;
    HeadlessGL& operator=(HeadlessGL const&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA rows of the default framebuffer, bottom row first (as glReadPixels returns them).
    std::vector<unsigned char> read_pixels() const;
    // Writes the default framebuffer as a PNG under $ZUV_TEST_OUTPUT for a person to look at.
    std::string write_png(std::string const& name) const;

private:
    void* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Keeps the GL driver libraries loaded until exit so that the leak checker can name their stacks.
void keep_gl_drivers_loaded();

// What a shell command gave: its exit code (-1 when it did not exit normally) and its standard output.
struct shell_result_t {
    int exit_code = -1;
    std::string output;
};

// Runs `command` through /bin/sh and waits for it; add " 2>&1" to the command to capture its errors too.
shell_result_t run_shell(std::string const& command);

// Where tests write files a person may look at ($ZUV_TEST_OUTPUT, else the working folder).
std::string output_dir();

// Points $XDG_DATA_HOME (under which the game keeps its preference folder) at `value` for the
// lifetime of the object and restores the old setting after.
class ScopedDataHome {
public:
    explicit ScopedDataHome(std::string const& value);
    ~ScopedDataHome();
    ScopedDataHome(ScopedDataHome const&) = delete;
    ScopedDataHome& operator=(ScopedDataHome const&) = delete;

private:
    std::optional<std::string> old_;
};

// A fresh, empty data home named `name` under the output folder, for the lifetime of the object;
// removed after.
// `preferences`, when not empty, is written first as the game's local preference file (for
// example "is_sport_selected:1\n" for a player who has chosen a sport already).
class ScopedPrefFolder {
public:
    explicit ScopedPrefFolder(std::string const& name, std::string const& preferences = {});
    ~ScopedPrefFolder();
    ScopedPrefFolder(ScopedPrefFolder const&) = delete;
    ScopedPrefFolder& operator=(ScopedPrefFolder const&) = delete;

    std::string const& data_home() const { return root_; }
    // The game's own folder inside it, ending in '/'.
    std::string app_folder() const { return root_ + "/brenholt/zuvella/"; }

private:
    std::string root_;
    ScopedDataHome home_;
};

}  // namespace test
