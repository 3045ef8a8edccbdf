/*
 * Shared helpers for the window host tests. SetUp gives each test a private X display, which
 * use_display_depth and use_second_screen replace; the fake-input connection is opened lazily and
 * always dropped before any display goes. run_frame drives one whole host frame: the main window's
 * full panel, then each Floating's viewport, with geometry sent only in its first frame, and it
 * keeps a copy of what each body saw. settle, frames_until and keyboard_to repeat run_frame behind
 * short repaint deadlines until a condition holds or time runs out.
 */
#include "window_host_fixture.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <SDL.h>

namespace talvane::gui::host_test {
namespace {

using namespace std::chrono_literals;

// The one ImGui window that fills the current native window, without decoration. Always
// pair with end_fullscreen_panel(); draw only when it answers true.
bool begin_fullscreen_panel(const char* id) {
    // Pos and Size are set before Begin, so the panel covers the main viewport of whichever ImGui
    // context is current.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const bool open = ImGui::Begin(
        id, nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    // Rounding and border size are read when Begin runs, so both pushes can be popped at once,
    // right after it.
    ImGui::PopStyleVar(2);
    // ImGui needs End even when Begin returned false, which is why callers call
    // end_fullscreen_panel unconditionally.
    return open;
}

void end_fullscreen_panel() {
    ImGui::End();
}

} // namespace

void WindowHostTest::SetUp() {
    // Skipped before any private server is started.
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display (DISPLAY unset)";
    }
    display_ = std::make_unique<test::PrivateDisplay>();
}

void WindowHostTest::use_display_depth(int depth) {
    // The fake-input connection goes before the display it may be connected to, as the header
    // requires; TearDown keeps the same order.
    fake_input_.reset();
    display_.reset();
    display_ = std::make_unique<test::PrivateDisplay>(depth);
}

void WindowHostTest::use_second_screen() {
    fake_input_.reset();
    display_.reset();
    display_ = std::make_unique<test::PrivateDisplay>(24, true);
}

void WindowHostTest::TearDown() {
    fake_input_.reset();
    display_.reset();
}

namespace {

// A connection without XTEST skips the test; none at all fails it.
void require_fake_input(const XConnection& connection) {
    // No connection at all adds a failure and lets the caller go on; a GTEST_SKIP in this helper
    // only returns from it, so the caller must still check the connection.
    if (connection.display == nullptr) {
        ADD_FAILURE() << "no connection to the X server";
        return;
    }
    if (!connection.xtest) {
        GTEST_SKIP() << "no XTEST extension";
    }
}

} // namespace

Display* WindowHostTest::fake_input_display() {
    // Opened once per test and reused; later calls neither reopen nor check again.
    if (!fake_input_) {
        fake_input_ = std::make_unique<XConnection>();
        require_fake_input(*fake_input_);
    }
    // Null whenever XTEST is missing, which includes having no connection.
    return fake_input_->xtest ? fake_input_->display : nullptr;
}

std::unique_ptr<WindowHost> open_host(const std::string& title, ImVec2 position) {
    MainWindowOptions options;
    options.title = title;
    options.position = position;
    auto host = WindowHost::create(options);
    // The error text is recorded as a non-fatal failure; callers then assert on the null pointer.
    if (!host) {
        ADD_FAILURE() << host.error();
        return nullptr;
    }
    return std::move(host).value();
}

Floating make_window(std::string id, ImVec2 position, ImVec2 size) {
    Floating w;
    w.request.id = id;
    w.request.title = "Essai " + id;
    w.request.position = position;
    w.request.inner_size = size;
    return w;
}

void run_frame(WindowHost& host, std::initializer_list<Floating*> windows,
               const std::function<void()>& main_body) {
    host.begin_frame();
    if (begin_fullscreen_panel("##main")) {
        if (main_body) {
            main_body();
        }
    }
    end_fullscreen_panel();
    for (Floating* w : windows) {
        ViewportRequest request = w->request;
        // From the second frame on, position and size are cleared, so the host no longer moves or
        // resizes a window the user may have changed.
        if (w->frames > 0) {
            request.position.reset();
            request.inner_size.reset();
        }
        // The lambda captures w by reference; last gets a copy of the frame after the body has
        // drawn.
        host.show_viewport(request, [&](ViewportFrame& frame) {
            if (begin_fullscreen_panel("##content") && w->body) {
                w->body(frame);
            }
            end_fullscreen_panel();
            w->last = frame;
        });
        // Counted after the window is shown, so its first show sees frames == 0.
        ++w->frames;
    }
    host.end_frame();
}

int bright_pixels(const RgbaImage& image, int x0, int y0, int x1, int y1, int threshold) {
    int count = 0;
    // Both ranges are clamped to the image, so a rectangle partly outside is cut and one wholly
    // outside counts 0; with x0 = -5, x1 = 3 on a width of 2, only x = 0 and 1 are read.
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const std::uint8_t* p =
                &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            // Each of the three colour channels must exceed the threshold; alpha is ignored.
            count += (p[0] > threshold && p[1] > threshold && p[2] > threshold) ? 1 : 0;
        }
    }
    return count;
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void settle(WindowHost& host, std::initializer_list<Floating*> windows,
            const std::function<void()>& main_body) {
    UiContextHandle ui = host.ui_context();
    // Eight frames, each wait ending at the latest on a 1 ms deadline.
    for (int i = 0; i < 8; ++i) {
        ui->request_repaint_after(1ms);
        host.wait_for_frame();
        run_frame(host, windows, main_body);
    }
}

bool frames_until(WindowHost& host, std::initializer_list<Floating*> windows,
                  const std::function<void()>& main_body, const std::function<bool()>& done) {
    UiContextHandle ui = host.ui_context();
    const Clock::time_point start = Clock::now();
    // Gives up after 3000 ms; done is checked only after a whole frame.
    while (ms_since(start) < 3000) {
        ui->request_repaint_after(10ms);
        host.wait_for_frame();
        run_frame(host, windows, main_body);
        if (done()) {
            return true;
        }
    }
    return false;
}

bool keyboard_to(WindowHost& host, std::initializer_list<Floating*> windows, Floating& target) {
    // A window id that SDL does not know yields null and false at once, without running a frame.
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(host, target.request.id));
    return window != nullptr && frames_until(host, windows, {}, [&] {
               // Focus is asked for again on each frame that still lacks it, in case another
               // client of the server took it.
               if (!target.last.focused) {
                   SDL_SetWindowInputFocus(window);
               }
               return target.last.focused;
           });
}

} // namespace talvane::gui::host_test
