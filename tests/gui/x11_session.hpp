// Driving the real program under Xvfb: find its windows, read their geometry, click with
// XTest, close a window like its close button does, and take screenshots.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace talvane::test {

// $DISPLAY names an X server (set and not empty); the tests that need one skip without it.
bool has_x_display();

struct X11Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const X11Geometry&, const X11Geometry&) = default;
};

class X11Session {
public:
    X11Session(); // opens $DISPLAY; ok() is false without one
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool ok() const { return display_ != nullptr; }

    // The mapped top-level window of process `pid` whose title is exactly `title`, waiting up
    // to `timeout` for it to appear.
    std::optional<unsigned long> wait_for_window(pid_t pid, const std::string& title,
                                                 std::chrono::milliseconds timeout);
    std::vector<std::string> window_titles(pid_t pid);
    bool is_mapped(unsigned long window);
    X11Geometry geometry(unsigned long window); // root coordinates of the client area

    // Sends WM_DELETE_WINDOW, as a window manager does for the close button.
    void request_close(unsigned long window);
    // Has the server close the connection of the window's client, as xkill does.
    void kill_client(unsigned long window);
    // Destroys another client's window, as a crashing desktop may.
    void destroy_window(unsigned long window);
    void click(int x, int y);
    void move_pointer(int x, int y);
    void key(const char* keysym_name);
    void wheel(int x, int y, bool up);

private:
    void* display_ = nullptr;
};

// An X server of the test's own, made $DISPLAY for its life, so that no other client's
// windows, focus changes or pointer moves reach the test's windows, and theirs don't see ours
// (without a window manager SDL hands the keyboard focus to every window it shows). Without
// Xvfb the test keeps $DISPLAY as it is.
class PrivateDisplay {
public:
    // `depth`: the screen's bits per pixel (24; 16 for a display of 5-6-5 pixels). With
    // `second_screen` the server has a second screen (1280 x 1024) and $DISPLAY names it, as
    // for a program started there (":N.1").
    explicit PrivateDisplay(int depth = 24, bool second_screen = false);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The X server's process; -1 when none could be started.
    pid_t server_pid() const { return pid_; }

private:
    void stop();
    pid_t pid_ = -1;
    std::optional<std::string> previous_;
};

// A child process with its standard output and error captured to files.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& output_dir);
    ~ChildProcess();
    pid_t pid() const { return pid_; }
    // The exit status once the child ends within the timeout; none otherwise.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void terminate();
    std::string standard_output() const;
    std::string standard_error() const;

private:
    pid_t pid_ = -1;
    std::string out_path_, err_path_;
    bool reaped_ = false;
};

// The artifact directory (TALVANE_ARTIFACTS, else ./artifacts), created on demand.
std::string artifact_path(const std::string& file_name);

// Writes a PNG of the whole screen; false when xwd or convert fail.
bool screenshot(const std::string& png_path);

} // namespace talvane::test
