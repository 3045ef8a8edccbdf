/*
 * Test-side control of a real X server and of child processes: an Xlib connection that finds a
 * process's top-level windows by their _NET_WM_PID and title, reads where they lie, and fakes
 * pointer, wheel and key input through XTest; an Xvfb started on its own display and made $DISPLAY
 * for its lifetime; programs spawned with their output captured to files; and whole-screen PNG
 * captures. PrivateDisplay has to be built before any X11Session or ChildProcess that should use
 * the private server, because both read $DISPLAY only when they are created.
 */
#include "gui/x11_session.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent's environment goes to every spawned child, so a DISPLAY set by PrivateDisplay through
// setenv reaches any program started after it.
extern char** environ;

namespace talvane::test {

namespace {

Display* dpy(void* p) {
    return static_cast<Display*>(p);
}

// Yields an empty string when the file cannot be opened.
std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Nothing when no client has created the _NET_WM_PID atom yet (only_if_exists is True) or the
// window has no such property, so such windows never match a pid.
std::optional<pid_t> window_pid(Display* d, Window w) {
    Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    if (pid_atom == None) {
        return std::nullopt;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        !data) {
        return std::nullopt;
    }
    // Xlib returns format-32 property data as an array of long, which is why the first element is
    // read as unsigned long.
    pid_t pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    return pid;
}

// Prefers the UTF-8 _NET_WM_NAME (up to 1024 32-bit units) and falls back to the legacy WM_NAME;
// empty when the window has neither.
std::string window_title(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Only direct children of the root window, so a client window that a window manager reparented
// into a frame is not among them.
std::vector<Window> top_levels(Display* d) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

} // namespace

bool has_x_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// XOpenDisplay(nullptr) connects to $DISPLAY and returns null on failure, which leaves ok() false.
X11Session::X11Session() {
    if (std::getenv("DISPLAY")) {
        display_ = XOpenDisplay(nullptr);
    }
}

X11Session::~X11Session() {
    if (display_) {
        XCloseDisplay(dpy(display_));
    }
}

// A mapped window without any name contributes an empty string.
std::vector<std::string> X11Session::window_titles(pid_t pid) {
    std::vector<std::string> titles;
    for (Window w : top_levels(dpy(display_))) {
        if (window_pid(dpy(display_), w) == pid && is_mapped(w)) {
            titles.push_back(window_title(dpy(display_), w));
        }
    }
    return titles;
}

// Rescans all top-level windows every 50 ms until the deadline; a window that exists but is not
// yet viewable keeps the loop going.
std::optional<unsigned long> X11Session::wait_for_window(pid_t pid, const std::string& title,
                                                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        for (Window w : top_levels(dpy(display_))) {
            if (window_pid(dpy(display_), w) == pid && is_mapped(w) &&
                window_title(dpy(display_), w) == title) {
                return w;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

bool X11Session::is_mapped(unsigned long window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy(display_), window, &a)) {
        return false;
    }
    // IsViewable needs the window and every one of its ancestors mapped.
    return a.map_state == IsViewable;
}

// The client origin (0,0) is translated into root coordinates; width and height come from the
// window's own attributes.
X11Geometry X11Session::geometry(unsigned long window) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy(display_), window, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy(display_), window, DefaultRootWindow(dpy(display_)), 0, 0, &x, &y,
                          &child);
    return X11Geometry{x, y, a.width, a.height};
}

// A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW in the first data slot, sent straight to
// the window with an empty event mask so that it goes to the client that created the window.
void X11Session::request_close(unsigned long window) {
    Display* d = dpy(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

// XSync waits until the server has handled the request, so the connection is already closed when
// this returns.
void X11Session::kill_client(unsigned long window) {
    XKillClient(dpy(display_), window);
    XSync(dpy(display_), False);
}

// XSync makes the destruction complete before the caller goes on.
void X11Session::destroy_window(unsigned long window) {
    XDestroyWindow(dpy(display_), window);
    XSync(dpy(display_), False);
}

void X11Session::move_pointer(int x, int y) {
    XTestFakeMotionEvent(dpy(display_), -1, x, y, CurrentTime);
    XFlush(dpy(display_));
}

// Moves first and pauses before the press, and again before the release, so press and release come
// as separate events at the new pointer position; button 1 is the left button.
void X11Session::click(int x, int y) {
    move_pointer(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(dpy(display_), 1, True, CurrentTime);
    XFlush(dpy(display_));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    XTestFakeButtonEvent(dpy(display_), 1, False, CurrentTime);
    XFlush(dpy(display_));
}

// Buttons 4 and 5 are the X scroll up and scroll down buttons; one press-release pair is one wheel
// step.
void X11Session::wheel(int x, int y, bool up) {
    move_pointer(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    const unsigned int button = up ? 4 : 5;
    XTestFakeButtonEvent(dpy(display_), button, True, CurrentTime);
    XTestFakeButtonEvent(dpy(display_), button, False, CurrentTime);
    XFlush(dpy(display_));
}

// `keysym_name` is an X keysym name such as "Return", turned into whichever keycode the server's
// keymap gives it.
void X11Session::key(const char* keysym_name) {
    Display* d = dpy(display_);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym_name));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
}

// Xvfb writes its display number to the write end of the pipe given by -displayfd; the constructor
// reads it and points $DISPLAY at it. When spawning fails or no number arrives, pid_ stays -1 and
// $DISPLAY is left unchanged.
PrivateDisplay::PrivateDisplay(int depth, bool second_screen) {
    int ready[2];
    if (pipe(ready) != 0) {
        return;
    }
    const std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args = {
        "Xvfb",      "-displayfd", fd, "-screen", "0", "1920x1080x" + std::to_string(depth),
        "-nolisten", "tcp"};
    if (second_screen) {
        args.insert(args.end(), {"-screen", "1", "1280x1024x" + std::to_string(depth)});
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the write end is kept open in Xvfb; its stdout and stderr go to /dev/null.
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a read hits end of file as soon as Xvfb
    // exits before writing.
    close(ready[1]);
    if (rc != 0) {
        pid_ = -1;
        close(ready[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    // Reads one byte at a time until the newline, end of file, an error, or a 5 s stretch with
    // nothing to read.
    while (poll(&p, 1, 5000) > 0) {
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(ready[0]);
    // An Xvfb that gave no number is still terminated and reaped.
    if (number.empty()) {
        stop();
        return;
    }
    if (const char* previous = std::getenv("DISPLAY")) {
        previous_ = previous;
    }
    // For example "99\n" gives ":99", or ":99.1" with the second screen.
    setenv("DISPLAY", (":" + number + (second_screen ? ".1" : "")).c_str(), 1);
}

// Restores the earlier $DISPLAY only when there was one and a server was started.
PrivateDisplay::~PrivateDisplay() {
    if (pid_ > 0) {
        if (previous_) {
            setenv("DISPLAY", previous_->c_str(), 1);
        }
        stop();
    }
}

void PrivateDisplay::stop() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Output files are named after the test process's pid and a counter, e.g. the third child of pid
// 4242 writes child4242_2.out and child4242_2.err, so neither parallel test processes nor
// successive children overwrite each other's files.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& output_dir) {
    static int counter = 0;
    const std::string stem =
        output_dir + "/child" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    out_path_ = stem + ".out";
    err_path_ = stem + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so `program` has to be a path.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

// A child that was never reaped is killed and waited for so that it cannot outlive the test.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Polls every 20 ms without blocking; after a successful wait, later calls return nothing.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && !reaped_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // A child ended by a signal reports 128 plus the signal number, e.g. SIGTERM (15)
            // gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// Only sends the signal; wait() is still needed to reap the child and learn its status.
void ChildProcess::terminate() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGTERM);
    }
}

std::string ChildProcess::standard_output() const {
    return read_whole(out_path_);
}
std::string ChildProcess::standard_error() const {
    return read_whole(err_path_);
}

// Creates the directory on every call; the std::filesystem calls throw when it cannot be created.
std::string artifact_path(const std::string& file_name) {
    const char* dir = std::getenv("TALVANE_ARTIFACTS");
    std::filesystem::path base = dir ? dir : "artifacts";
    std::filesystem::create_directories(base);
    return (base / file_name).string();
}

// The shell pipeline's status is that of convert, so a missing file also counts as a failure.
bool screenshot(const std::string& png_path) {
    const std::string command =
        "xwd -root -silent | convert xwd:- 'png:" + png_path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(png_path);
}

} // namespace talvane::test
