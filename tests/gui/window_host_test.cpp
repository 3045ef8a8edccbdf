// The native window host under a real X server (Xvfb in CI): windows, input routing, repaint
// wake-ups, textures. Input is pushed as SDL events addressed to one window, as the X11 driver
// would queue them, so nothing depends on a window manager or on the real pointer.
#include "gui/platform/window_host.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/window_host_readout.hpp"
#include "gui/sdl_event_push.hpp"
#include "gui/x11_session.hpp"
#include "support/param_name.hpp"

// Last: Xlib defines macros (Status, None, True) that clash with ordinary names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace talvane::gui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace test_input;

bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_display()) {
            GTEST_SKIP() << "no X display (DISPLAY unset)";
        }
        display_ = std::make_unique<test::PrivateDisplay>();
    }
    void TearDown() override { display_.reset(); }

private:
    std::unique_ptr<test::PrivateDisplay> display_;
};

// Should the private server not start, tests of other areas drive the real program on the
// shared one with a real pointer and keyboard over the program's default window places
// (x < 1300): windows of these tests stay to the right and at the bottom, out of their way.
const ImVec2 kMainAside{1000, 1020};

std::unique_ptr<WindowHost> open_host(const std::string& title = "Talvane essai",
                                      ImVec2 position = kMainAside) {
    MainWindowOptions options;
    options.title = title;
    options.position = position;
    auto host = WindowHost::create(options);
    if (!host) {
        ADD_FAILURE() << host.error();
        return nullptr;
    }
    return std::move(host).value();
}

// The one ImGui window that fills the current native window, without decoration. Always
// pair with end_fullscreen_panel(); draw only when it answers true.
bool begin_fullscreen_panel(const char* id) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const bool open = ImGui::Begin(
        id, nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar(2);
    return open;
}

void end_fullscreen_panel() {
    ImGui::End();
}

struct Floating {
    ViewportRequest request;
    std::function<void(ViewportFrame&)> body; // drawn inside the window's full panel
    ViewportFrame last;                       // copy of the frame as the body saw it
    int frames = 0;
};

Floating make_window(std::string id, ImVec2 position, ImVec2 size) {
    Floating w;
    w.request.id = id;
    w.request.title = "Essai " + id;
    w.request.position = position;
    w.request.inner_size = size;
    return w;
}

// One whole frame: begin, the main window's body, the given floating windows, end. Geometry
// is asked only in a window's first frame, as the window shell does.
void run_frame(WindowHost& host, std::initializer_list<Floating*> windows,
               const std::function<void()>& main_body = {}) {
    host.begin_frame();
    if (begin_fullscreen_panel("##main")) {
        if (main_body) {
            main_body();
        }
    }
    end_fullscreen_panel();
    for (Floating* w : windows) {
        ViewportRequest request = w->request;
        if (w->frames > 0) {
            request.position.reset();
            request.inner_size.reset();
        }
        host.show_viewport(request, [&](ViewportFrame& frame) {
            if (begin_fullscreen_panel("##content") && w->body) {
                w->body(frame);
            }
            end_fullscreen_panel();
            w->last = frame;
        });
        ++w->frames;
    }
    host.end_frame();
}

// Pixels clearly brighter than the dark panel (about 15 of 255): text ink.
int bright_pixels(const RgbaImage& image, int x0, int y0, int x1, int y1, int threshold = 160) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const std::uint8_t* p =
                &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            count += (p[0] > threshold && p[1] > threshold && p[2] > threshold) ? 1 : 0;
        }
    }
    return count;
}

std::filesystem::path artifacts_dir() {
    if (const char* dir = std::getenv("TALVANE_ARTIFACTS"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* source = std::getenv("TALVANE_SOURCE_DIR"); source != nullptr) {
        return std::filesystem::path(source) / "build" / "artifacts";
    }
    return std::filesystem::current_path() / "artifacts";
}

// CPU time the scheduler has charged to every thread of this process but one.
long long cpu_ns_of_threads_except(pid_t excluded) {
    long long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        if (entry.path().filename() == std::to_string(excluded)) {
            continue;
        }
        std::ifstream stat(entry.path() / "schedstat");
        long long on_cpu = 0;
        if (stat >> on_cpu) {
            total += on_cpu;
        }
    }
    return total;
}

TEST_F(WindowHostTest, MainWindowOpensTopLeftWithItsInnerSize) {
    auto host = open_host("Talvane --essai-- - V16.0.1 📂", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    host->begin_frame();
    const ViewportFrame& frame = host->main_frame();
    ASSERT_TRUE(frame.outer_position.has_value());
    ASSERT_TRUE(frame.inner_size.has_value());
    EXPECT_EQ(frame.outer_position->x, 0.0f);
    EXPECT_EQ(frame.outer_position->y, 0.0f);
    EXPECT_EQ(frame.inner_size->x, 900.0f);
    EXPECT_EQ(frame.inner_size->y, 45.0f);
    // The main context is current and sized to the window, with the shared atlas.
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 900.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 45.0f);
    EXPECT_EQ(ImGui::GetIO().Fonts, shared_fonts().atlas());
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    EXPECT_NE(ImGui::GetIO().Fonts->TexID, nullptr);
    host->end_frame();

    SDL_Window* window = SDL_GetWindowFromID(native_window_id(*host, ""));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Talvane --essai-- - V16.0.1 📂");
    EXPECT_TRUE(is_visible(*host, ""));
    EXPECT_FALSE(host->quit_requested());

    // Only one host per process: SDL has one event queue.
    auto second = WindowHost::create(MainWindowOptions{});
    EXPECT_FALSE(second.ok());
}

TEST_F(WindowHostTest, FloatingWindowOpensAtItsMinimumSizeAndKeepsTheUsersSize) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating vfo = make_window("vfo_window", {100, 100}, {280, 420});
    vfo.request.title = imgui_text("🎛 Double VFO & Modes");
    vfo.request.min_inner_size = ImVec2(460, 548);
    ImVec2 display;
    vfo.body = [&](ViewportFrame&) { display = ImGui::GetIO().DisplaySize; };
    for (int i = 0; i < 3; ++i) {
        run_frame(*host, {&vfo});
    }
    ASSERT_TRUE(vfo.last.inner_size && vfo.last.outer_position);
    EXPECT_EQ(vfo.last.inner_size->x, 460.0f);
    EXPECT_EQ(vfo.last.inner_size->y, 548.0f);
    EXPECT_EQ(vfo.last.outer_position->x, 100.0f);
    EXPECT_EQ(vfo.last.outer_position->y, 100.0f);
    EXPECT_EQ(display.x, 460.0f);
    EXPECT_EQ(display.y, 548.0f);
    EXPECT_TRUE(is_visible(*host, "vfo_window"));
    // The native title shows the real pictogram, not the atlas stand-in.
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(*host, "vfo_window"));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "🎛 Double VFO & Modes");

    // The user makes it bigger; frames that ask no geometry leave that alone.
    SDL_SetWindowSize(window, 600, 610);
    for (int i = 0; i < 3; ++i) {
        run_frame(*host, {&vfo});
    }
    EXPECT_EQ(vfo.last.inner_size->x, 600.0f);
    EXPECT_EQ(vfo.last.inner_size->y, 610.0f);
    EXPECT_EQ(vfo.last.outer_position->x, 100.0f);

    // A request below the minimum is raised to it again; a move goes where asked.
    vfo.frames = 0;
    vfo.request.position = ImVec2(150, 120);
    vfo.request.inner_size = ImVec2(300, 300);
    run_frame(*host, {&vfo});
    run_frame(*host, {&vfo});
    EXPECT_EQ(vfo.last.inner_size->x, 460.0f);
    EXPECT_EQ(vfo.last.inner_size->y, 548.0f);
    EXPECT_EQ(vfo.last.outer_position->x, 150.0f);
    EXPECT_EQ(vfo.last.outer_position->y, 120.0f);
}

TEST_F(WindowHostTest, WindowNotShownIsHiddenAndComesBackWithItsContext) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating clock = make_window("clock_window", {1350, 400}, {300, 120});
    ImGuiContext* first_context = nullptr;
    ImGuiContext* context = nullptr;
    int remembered = 0;
    ImTextureID font_texture = nullptr;
    clock.body = [&](ViewportFrame&) {
        context = ImGui::GetCurrentContext();
        if (first_context == nullptr) {
            first_context = context;
            ImGui::GetStateStorage()->SetInt(ImGui::GetID("marker"), 42);
        }
        remembered = ImGui::GetStateStorage()->GetInt(ImGui::GetID("marker"), 0);
        font_texture = ImGui::GetIO().Fonts->TexID;
        ImGui::PushFont(shared_fonts().get(FontFace::Bold, 22));
        ImGui::TextUnformatted(imgui_text("Horloge É 12:34 ⚠️").c_str());
        ImGui::PopFont();
        ImGui::PushFont(shared_fonts().get(FontFace::Bold, 36));
        ImGui::TextUnformatted(imgui_text("📂⏰").c_str());
        ImGui::PopFont();
    };
    run_frame(*host, {&clock});
    run_frame(*host, {&clock});
    capture_next_frame(*host, "clock_window");
    run_frame(*host, {&clock});
    const std::optional<RgbaImage> before = take_capture(*host, "clock_window");
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(take_capture(*host, "clock_window").has_value()); // handed over once
    ASSERT_EQ(before->width, 300);
    ASSERT_EQ(before->height, 120);
    // Both lines carry ink: the text line and the pictogram line below it.
    EXPECT_GT(bright_pixels(*before, 0, 0, 300, 36), 100);
    EXPECT_GT(bright_pixels(*before, 0, 40, 120, 90), 100);
    EXPECT_TRUE(is_visible(*host, "clock_window"));

    run_frame(*host, {}); // not shown in this frame
    EXPECT_FALSE(is_visible(*host, "clock_window"));
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(*host, "clock_window"));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN, 0u);
    run_frame(*host, {});

    run_frame(*host, {&clock});
    EXPECT_TRUE(is_visible(*host, "clock_window"));
    capture_next_frame(*host, "clock_window");
    run_frame(*host, {&clock});
    const std::optional<RgbaImage> after = take_capture(*host, "clock_window");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(context, first_context);
    EXPECT_EQ(remembered, 42);
    ASSERT_NE(font_texture, nullptr);
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(font_texture))),
              GL_TRUE);
    // Same content, same pixels: the font texture survived the hide.
    EXPECT_TRUE(after->pixels == before->pixels);
}

TEST_F(WindowHostTest, EveryUiTextDrawsInkOnItsLine) {
    auto host = open_host("Talvane --essai-- - V16.0.1", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    Floating list = make_window("texts", {920, 10}, {990, 1060});
    std::vector<std::pair<float, float>> rows; // top and bottom of each line, in the window
    list.body = [&](ViewportFrame&) {
        rows.clear();
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        for (std::string_view text : ui_texts()) {
            const float top = ImGui::GetCursorPosY();
            ImGui::TextUnformatted(imgui_text(text).c_str());
            rows.emplace_back(top, ImGui::GetCursorPosY());
        }
        ImGui::PushFont(shared_fonts().get(FontFace::MonoBold, 22));
        ImGui::TextUnformatted(imgui_text("FRÉQ 14.074.000 ▶ 🔴 ⚠️").c_str());
        ImGui::PopFont();
        ImGui::PopStyleColor();
    };
    Floating bar = make_window("bar", {10, 100}, {600, 60});
    bar.body = [](ViewportFrame&) {
        ImGui::Button(imgui_text("📂 Menu Principal").c_str());
        ImGui::SameLine();
        ImGui::Button(imgui_text("Recentrer 🚨").c_str());
        ImGui::SameLine();
        ImGui::Button(imgui_text("■ ARRÊTER LA BOUCLE").c_str());
    };
    run_frame(*host, {&list, &bar});
    capture_next_frame(*host, "texts");
    run_frame(*host, {&list, &bar});
    const std::optional<RgbaImage> shot = take_capture(*host, "texts");
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(rows.size(), ui_texts().size());
    if (const char* keep = std::getenv("TALVANE_KEEP_CAPTURE")) {
        std::ofstream raw(keep, std::ios::binary);
        raw.write(reinterpret_cast<const char*>(shot->pixels.data()),
                  static_cast<std::streamsize>(shot->pixels.size()));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GT(bright_pixels(*shot, 0, static_cast<int>(rows[i].first), shot->width,
                                static_cast<int>(rows[i].second), 80),
                  1)
            << ui_texts()[i];
    }

    // The artifact for a person to look at; nothing asserted on it but that it was written.
    const std::filesystem::path dir = artifacts_dir();
    std::filesystem::create_directories(dir);
    const std::filesystem::path png = dir / "window_host.png";
    std::filesystem::remove(png);
    const std::string command =
        "xwd -root -silent | convert xwd:- '" + png.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(WindowHostTest, EventsGoOnlyToTheWindowTheyAreAddressedTo) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    Floating b = make_window("b", {1650, 100}, {250, 200});
    int clicks_a = 0, clicks_b = 0;
    bool b_saw_down = false;
    a.body = [&](ViewportFrame&) { clicks_a += ImGui::Button("Aller", ImVec2(100, 40)) ? 1 : 0; };
    b.body = [&](ViewportFrame&) {
        clicks_b += ImGui::Button("Aller", ImVec2(100, 40)) ? 1 : 0;
        b_saw_down = b_saw_down || ImGui::GetIO().MouseDown[0];
    };
    run_frame(*host, {&a, &b});
    run_frame(*host, {&a, &b});
    const Uint32 a_id = native_window_id(*host, "a");
    ASSERT_NE(a_id, 0u);
    ASSERT_NE(a_id, native_window_id(*host, "b"));

    // Motion, press and release in one batch, all before the next frame.
    push_motion(a_id, 50, 30);
    push_button(a_id, true, 50, 30);
    push_button(a_id, false, 50, 30);
    for (int i = 0; i < 4; ++i) {
        run_frame(*host, {&a, &b});
    }
    EXPECT_EQ(clicks_a, 1);
    EXPECT_EQ(clicks_b, 0);
    EXPECT_FALSE(b_saw_down);
    EXPECT_TRUE(a.last.hovered);
    EXPECT_FALSE(b.last.hovered);

    // A press outside the button's rectangle clicks nothing.
    push_motion(a_id, 200, 150);
    push_button(a_id, true, 200, 150);
    push_button(a_id, false, 200, 150);
    for (int i = 0; i < 4; ++i) {
        run_frame(*host, {&a, &b});
    }
    EXPECT_EQ(clicks_a, 1);

    // Leaving the window takes the pointer away from its context.
    float mouse_x = 0.0f;
    a.body = [&](ViewportFrame&) { mouse_x = ImGui::GetIO().MousePos.x; };
    push_window_event(a_id, SDL_WINDOWEVENT_LEAVE);
    run_frame(*host, {&a, &b});
    EXPECT_FALSE(a.last.hovered);
    EXPECT_EQ(mouse_x, -FLT_MAX);
}

TEST_F(WindowHostTest, PressAndReleaseInOneBatchIsOneClickSpreadOverTwoFrames) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    host->begin_frame();
    host->end_frame();
    const Uint32 main_id = native_window_id(*host, "");
    int clicks = 0;
    std::vector<bool> down;
    const auto body = [&] {
        clicks += ImGui::Button("Connexion", ImVec2(120, 25)) ? 1 : 0;
        down.push_back(ImGui::GetIO().MouseDown[0]);
    };
    run_frame(*host, {}, body);
    push_motion(main_id, 40, 15);
    push_button(main_id, true, 40, 15);
    push_button(main_id, false, 40, 15);
    down.clear();
    for (int i = 0; i < 3; ++i) {
        run_frame(*host, {}, body);
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(down, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(host->main_frame().hovered);
}

TEST_F(WindowHostTest, WheelReachesTheFrameOfTheWindowUnderThePointer) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("scope", {1350, 100}, {250, 200});
    Floating b = make_window("vfo", {1650, 100}, {250, 200});
    float a_io_wheel = 0.0f, b_io_wheel = 0.0f;
    a.body = [&](ViewportFrame&) { a_io_wheel = ImGui::GetIO().MouseWheel; };
    b.body = [&](ViewportFrame&) { b_io_wheel = ImGui::GetIO().MouseWheel; };
    run_frame(*host, {&a, &b});
    const Uint32 a_id = native_window_id(*host, "scope");
    const Uint32 b_id = native_window_id(*host, "vfo");

    push_motion(a_id, 10, 10);
    push_wheel(a_id, 1);
    run_frame(*host, {&a, &b});
    EXPECT_EQ(a.last.wheel_y, 1.0f);
    EXPECT_TRUE(a.last.hovered);
    EXPECT_EQ(a_io_wheel, 1.0f);
    EXPECT_EQ(b.last.wheel_y, 0.0f);
    EXPECT_FALSE(b.last.hovered);
    EXPECT_EQ(b_io_wheel, 0.0f);

    run_frame(*host, {&a, &b}); // movement is per frame
    EXPECT_EQ(a.last.wheel_y, 0.0f);
    EXPECT_EQ(a_io_wheel, 0.0f);

    push_motion(b_id, 20, 20);
    push_wheel(b_id, -1);
    push_wheel(b_id, -1);
    run_frame(*host, {&a, &b});
    EXPECT_EQ(b.last.wheel_y, -2.0f);
    EXPECT_TRUE(b.last.hovered);
    EXPECT_FALSE(a.last.hovered);
    EXPECT_EQ(a.last.wheel_y, 0.0f);
}

TEST_F(WindowHostTest, KeysAndTextReachTheirWindowAndAQuickTapIsStillSeen) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    Floating b = make_window("b", {1650, 100}, {250, 200});
    bool a_pressed = false, a_down = false;
    std::vector<ImWchar> a_chars;
    a.body = [&](ViewportFrame&) {
        a_pressed = ImGui::IsKeyPressed(SDL_SCANCODE_LEFT, false);
        a_down = ImGui::IsKeyDown(SDL_SCANCODE_LEFT);
        const ImGuiIO& io = ImGui::GetIO();
        a_chars.assign(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end());
    };
    bool b_pressed = false;
    b.body = [&](ViewportFrame&) { b_pressed = b_pressed || ImGui::IsKeyDown(SDL_SCANCODE_LEFT); };
    run_frame(*host, {&a, &b});
    const Uint32 a_id = native_window_id(*host, "a");

    push_key(a_id, SDL_SCANCODE_LEFT, true);
    push_key(a_id, SDL_SCANCODE_LEFT, false);
    push_text(a_id, "é");
    run_frame(*host, {&a, &b});
    ASSERT_EQ(a.last.keys.size(), 2u);
    EXPECT_EQ(a.last.keys[0].scancode, SDL_SCANCODE_LEFT);
    EXPECT_TRUE(a.last.keys[0].pressed);
    EXPECT_FALSE(a.last.keys[1].pressed);
    EXPECT_TRUE(a_pressed); // the release waits for the next frame
    EXPECT_EQ(a_chars, (std::vector<ImWchar>{0xE9}));
    EXPECT_TRUE(b.last.keys.empty());

    run_frame(*host, {&a, &b});
    EXPECT_TRUE(a.last.keys.empty());
    EXPECT_FALSE(a_down);
    EXPECT_FALSE(a_pressed);
    EXPECT_FALSE(b_pressed);
}

TEST_F(WindowHostTest, AnActiveTextFieldIsReportedAsHoldingTheKeyboard) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("mem", {1350, 100}, {250, 200});
    bool edit = false;
    char buffer[32] = "";
    bool live = false;
    a.body = [&](ViewportFrame&) {
        if (edit) {
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputText("##nom", buffer, sizeof buffer);
        live = widget_holds_keyboard();
    };
    run_frame(*host, {&a});
    run_frame(*host, {&a});
    ASSERT_NE(viewport_frame(*host, "mem"), nullptr);
    EXPECT_FALSE(viewport_frame(*host, "mem")->any_item_active);
    edit = true;
    run_frame(*host, {&a});
    run_frame(*host, {&a});
    EXPECT_TRUE(viewport_frame(*host, "mem")->any_item_active);
    EXPECT_TRUE(live);
    push_text(native_window_id(*host, "mem"), "14.2");
    run_frame(*host, {&a});
    EXPECT_STREQ(buffer, "14.2");
    EXPECT_FALSE(host->main_frame().any_item_active);
}

TEST_F(WindowHostTest, CloseButtonsAreReportedPerWindowAndTheMainOneQuits) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("keyer", {1350, 100}, {250, 200});
    Floating b = make_window("clock", {1650, 100}, {250, 200});
    run_frame(*host, {&a, &b});
    push_window_event(native_window_id(*host, "keyer"), SDL_WINDOWEVENT_CLOSE);
    run_frame(*host, {&a, &b});
    EXPECT_TRUE(a.last.close_requested);
    EXPECT_FALSE(b.last.close_requested);
    EXPECT_FALSE(host->quit_requested());
    run_frame(*host, {&a, &b});
    EXPECT_FALSE(a.last.close_requested); // reported once

    push_window_event(native_window_id(*host, ""), SDL_WINDOWEVENT_CLOSE);
    run_frame(*host, {&a, &b});
    EXPECT_TRUE(host->main_frame().close_requested);
    EXPECT_TRUE(host->quit_requested());
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Frames until nothing is owed any more, so that the next wait really sleeps: each wait here
// ends at the latest on a 1 ms deadline.
void settle(WindowHost& host, std::initializer_list<Floating*> windows,
            const std::function<void()>& main_body = {}) {
    UiContextHandle ui = host.ui_context();
    for (int i = 0; i < 8; ++i) {
        ui->request_repaint_after(1ms);
        host.wait_for_frame();
        run_frame(host, windows, main_body);
    }
}

TEST_F(WindowHostTest, RepaintRequestsWakeTheWaitPromptlyAndDeadlinesAreKept) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    UiContextHandle ui = host->ui_context();
    ASSERT_NE(ui, nullptr);
    settle(*host, {&a});

    // From another thread, after 150 ms.
    std::thread poke([&] {
        std::this_thread::sleep_for(150ms);
        ui->request_repaint();
    });
    Clock::time_point start = Clock::now();
    host->wait_for_frame();
    double waited = ms_since(start);
    poke.join();
    EXPECT_GE(waited, 130.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});

    // A delayed repaint asked on the GUI thread.
    ui->request_repaint_after(250ms);
    start = Clock::now();
    host->wait_for_frame();
    waited = ms_since(start);
    EXPECT_GE(waited, 240.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});

    // The earliest deadline wins, also when a worker shortens a far one while the GUI sleeps.
    ui->request_repaint_after(10s);
    std::thread shorten([&] {
        std::this_thread::sleep_for(50ms);
        ui->request_repaint_after(100ms);
    });
    start = Clock::now();
    host->wait_for_frame();
    waited = ms_since(start);
    shorten.join();
    EXPECT_GE(waited, 130.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});

    // Input wakes it too, and is then followed by frames owed without waiting.
    std::thread click([&] {
        std::this_thread::sleep_for(100ms);
        push_motion(native_window_id(*host, "a"), 5, 5);
    });
    start = Clock::now();
    host->wait_for_frame();
    waited = ms_since(start);
    click.join();
    EXPECT_GE(waited, 80.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});
    start = Clock::now();
    host->wait_for_frame();
    run_frame(*host, {&a});
    host->wait_for_frame();
    EXPECT_LT(ms_since(start), 100.0);
}

// The radio's reports ask for a repaint each, from the link thread: a steady stream of them
// makes frames at the display's pace, not one frame per report, and never stops them.
TEST_F(WindowHostTest, AStreamOfRepaintRequestsMakesFramesAtThePace) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    UiContextHandle ui = host->ui_context();
    settle(*host, {&a});
    std::atomic<bool> stop{false};
    std::thread reports([&] {
        while (!stop) {
            ui->request_repaint();
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<Clock::time_point> starts;
    const Clock::time_point begin = Clock::now();
    while (starts.size() < 6 && ms_since(begin) < 5000) {
        host->wait_for_frame();
        starts.push_back(Clock::now());
        run_frame(*host, {&a});
    }
    stop = true;
    reports.join();
    ASSERT_EQ(starts.size(), 6u);
    for (std::size_t i = 2; i < starts.size(); ++i) {
        const double gap =
            std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count();
        EXPECT_GE(gap, 32.0) << "frame " << i;
    }
}

TEST_F(WindowHostTest, UiContextOutlivesTheHostSafely) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    UiContextHandle ui = host->ui_context();
    std::atomic<bool> stop{false};
    std::atomic<long> requests{0};
    std::thread worker([&] {
        while (!stop) {
            ui->request_repaint();
            ui->request_repaint_after(1ms);
            ++requests;
        }
    });
    for (int i = 0; i < 5; ++i) {
        host->wait_for_frame();
        run_frame(*host, {});
    }
    host.reset(); // while the worker keeps asking
    std::this_thread::sleep_for(50ms);
    stop = true;
    worker.join();
    EXPECT_GT(requests.load(), 0);
    ui->request_repaint();
    ui->request_repaint_after(5ms);
    // A new host works after the old one's handle went quiet.
    auto again = open_host();
    ASSERT_NE(again, nullptr);
    run_frame(*again, {});
}

std::vector<std::uint8_t> read_texture(ImTextureID id, int width, int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id)));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
}

TEST_F(WindowHostTest, UploadedTexturesAreUpdatedByRowsAndReplacedOnResize) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    run_frame(*host, {});
    constexpr int kW = 4, kH = 3;
    std::vector<std::uint8_t> image(kW * kH * 4);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7);
    }
    ImTextureID texture = host->upload_rgba(nullptr, kW, kH, image.data(), 0, kH);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(read_texture(texture, kW, kH), image);

    std::vector<std::uint8_t> changed = image;
    for (int row : {1, 2}) {
        for (int i = 0; i < kW * 4; ++i) {
            changed[row * kW * 4 + i] = 0xEE;
        }
    }
    ImTextureID same = host->upload_rgba(texture, kW, kH, changed.data(), 1, 2);
    EXPECT_EQ(same, texture);
    std::vector<std::uint8_t> expected = image;
    std::copy(changed.begin() + kW * 4, changed.begin() + 2 * kW * 4, expected.begin() + kW * 4);
    EXPECT_EQ(read_texture(texture, kW, kH), expected); // row 2 was not asked for

    std::vector<std::uint8_t> bigger(5 * kH * 4, 0x11);
    ImTextureID replaced = host->upload_rgba(texture, 5, kH, bigger.data(), 1, 2);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, texture);
    EXPECT_EQ(read_texture(replaced, 5, kH), bigger); // a new texture gets every row
    EXPECT_EQ(glIsTexture(static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture))),
              GL_FALSE);

    // It draws: a red texture shown in a window comes out red.
    std::vector<std::uint8_t> red(8 * 8 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    ImTextureID red_texture = host->upload_rgba(nullptr, 8, 8, red.data(), 0, 8);
    Floating scope = make_window("scope", {1350, 400}, {200, 200});
    scope.body = [&](ViewportFrame&) {
        ImGui::SetCursorPos(ImVec2(50, 50));
        ImGui::Image(red_texture, ImVec2(100, 100));
    };
    run_frame(*host, {&scope});
    capture_next_frame(*host, "scope");
    run_frame(*host, {&scope});
    const std::optional<RgbaImage> shot = take_capture(*host, "scope");
    ASSERT_TRUE(shot.has_value());
    const std::uint8_t* centre = &shot->pixels[(100 * shot->width + 100) * 4];
    EXPECT_GT(centre[0], 240);
    EXPECT_LT(centre[1], 15);
    EXPECT_LT(centre[2], 15);
    const std::uint8_t* corner = &shot->pixels[(10 * shot->width + 10) * 4];
    EXPECT_LT(corner[0], 60);
}

// Frames, each ending at the latest on a short deadline, until `done` holds or time is up.
bool frames_until(WindowHost& host, std::initializer_list<Floating*> windows,
                  const std::function<void()>& main_body, const std::function<bool()>& done) {
    UiContextHandle ui = host.ui_context();
    const Clock::time_point start = Clock::now();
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

// The test's own connection to the X server; `xtest` tells whether it can fake input there.
struct XConnection {
    XConnection() : display(XOpenDisplay(nullptr)) {
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        xtest = display != nullptr &&
                XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
    }
    ~XConnection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display;
    bool xtest = false;
};

TEST_F(WindowHostTest, RealPointerInputFromTheXServerReachesTheWindowUnderIt) {
    auto host = open_host("Talvane essai", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    XConnection connection;
    Display* x = connection.display;
    ASSERT_NE(x, nullptr);
    if (!connection.xtest) {
        GTEST_SKIP() << "no XTEST extension";
    }
    Floating vfo = make_window("vfo", {100, 100}, {460, 548});
    int clicks = 0;
    vfo.body = [&](ViewportFrame&) { clicks += ImGui::Button("Pas", ImVec2(120, 40)) ? 1 : 0; };
    int main_clicks = 0;
    const auto main_body = [&] { main_clicks += ImGui::Button("Connecter") ? 1 : 0; };
    const auto frames = [&](const std::function<bool()>& done) {
        return frames_until(*host, {&vfo}, main_body, done);
    };
    run_frame(*host, {&vfo}, main_body);
    run_frame(*host, {&vfo}, main_body);

    // A click in the main window, then the pointer moves over the floating window, clicks
    // and turns the wheel there: what a user does, as the X server reports it.
    XTestFakeMotionEvent(x, -1, 20, 15, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(frames([&] { return main_clicks == 1; }));
    EXPECT_TRUE(host->main_frame().hovered);

    XTestFakeMotionEvent(x, -1, 100 + 60, 100 + 25, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(frames([&] { return clicks == 1; }));
    EXPECT_TRUE(vfo.last.hovered);
    EXPECT_FALSE(host->main_frame().hovered);

    XTestFakeButtonEvent(x, 4, True, CurrentTime); // one notch up
    XTestFakeButtonEvent(x, 4, False, CurrentTime);
    XFlush(x);
    float wheel = 0.0f;
    EXPECT_TRUE(frames([&] {
        wheel += vfo.last.wheel_y;
        return wheel != 0.0f;
    }));
    EXPECT_EQ(wheel, 1.0f);
    EXPECT_TRUE(vfo.last.hovered);

    XTestFakeMotionEvent(x, -1, 1500, 900, CurrentTime); // over no window
    XFlush(x);
    EXPECT_TRUE(frames([&] { return !vfo.last.hovered; }));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(main_clicks, 1);
}

TEST_F(WindowHostTest, FocusGoesToTheMainWindowWhenAsked) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    run_frame(*host, {&a});
    bool focused = false;
    const Clock::time_point start = Clock::now();
    // Another client of the same X server may take the focus meanwhile: ask again.
    while (!focused && ms_since(start) < 3000) {
        host->focus_main();
        host->focus_viewport("a");
        UiContextHandle ui = host->ui_context();
        ui->request_repaint_after(20ms);
        host->wait_for_frame();
        run_frame(*host, {&a});
        focused = host->main_frame().focused;
    }
    EXPECT_TRUE(focused);
    EXPECT_FALSE(a.last.focused);
}

// Puts the keyboard on a shown window, as the last one shown has it without a window manager.
bool keyboard_to(WindowHost& host, std::initializer_list<Floating*> windows, Floating& target) {
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(host, target.request.id));
    return window != nullptr && frames_until(host, windows, {}, [&] {
               if (!target.last.focused) {
                   SDL_SetWindowInputFocus(window);
               }
               return target.last.focused;
           });
}

// How the end of a drag reaches the host.
enum class DragRelease {
    AddressedToAnotherWindow, // SDL names the window that holds the keyboard
    AddressedToNoWindow,      // the pointer left our windows before the release
    RealPointer,              // XTest, the keyboard on another of our windows
};

struct DragEndCase {
    const char* name;
    DragRelease release;
};

class DragEnd : public WindowHostTest, public ::testing::WithParamInterface<DragEndCase> {};

TEST_P(DragEnd, AButtonUpEndsTheDragWhicheverWindowSdlNames) {
    const DragEndCase& c = GetParam();
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    XConnection connection;
    if (c.release == DragRelease::RealPointer && !connection.xtest) {
        GTEST_SKIP() << "no XTEST extension";
    }
    constexpr int kLeft = 1350, kTop = 100;
    Floating gains = make_window("gains", {kLeft, kTop}, {250, 200});
    Floating clock = make_window("clock", {1650, 100}, {250, 200});
    int value = 0;
    bool held = false;
    gains.body = [&](ViewportFrame&) {
        ImGui::SetNextItemWidth(200);
        ImGui::SliderInt("##squelch", &value, 0, 200);
        held = ImGui::GetIO().MouseDown[0];
    };
    settle(*host, {&gains, &clock});
    const Uint32 gains_id = native_window_id(*host, "gains");
    const Uint32 clock_id = native_window_id(*host, "clock");
    const auto frames = [&](const std::function<bool()>& done) {
        return frames_until(*host, {&gains, &clock}, {}, done);
    };
    ASSERT_TRUE(keyboard_to(*host, {&gains, &clock}, clock));

    constexpr int kY = 16; // the slider's row
    if (c.release == DragRelease::RealPointer) {
        Display* x = connection.display;
        XTestFakeMotionEvent(x, -1, kLeft + 20, kTop + kY, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XFlush(x);
        ASSERT_TRUE(frames([&] { return held; }));
        XTestFakeMotionEvent(x, -1, kLeft + 120, kTop + kY, CurrentTime);
        XFlush(x);
        ASSERT_TRUE(frames([&] { return value > 80; })) << "the drag follows the pointer";
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XFlush(x);
    } else {
        push_motion(gains_id, 20, kY);
        push_button(gains_id, true, 20, kY);
        ASSERT_TRUE(frames([&] { return held; }));
        push_motion(gains_id, 120, kY);
        ASSERT_TRUE(frames([&] { return value > 80; })) << "the drag follows the pointer";
        const Uint32 named =
            c.release == DragRelease::AddressedToAnotherWindow ? clock_id : Uint32{0};
        push_button(named, false, 10, 10);
    }
    ASSERT_TRUE(frames([&] { return !held; })) << "the button is still down for the slider";
    const int after_drag = value;

    // A later move over the slider, no button held, changes nothing.
    if (c.release == DragRelease::RealPointer) {
        XTestFakeMotionEvent(connection.display, -1, kLeft + 190, kTop + kY, CurrentTime);
        XFlush(connection.display);
        EXPECT_TRUE(frames([&] { return gains.last.hovered; }));
    } else {
        push_motion(gains_id, 190, kY);
    }
    settle(*host, {&gains, &clock});
    EXPECT_EQ(value, after_drag);
    EXPECT_FALSE(held);
}

INSTANTIATE_TEST_SUITE_P(Releases, DragEnd,
                         ::testing::Values(DragEndCase{"AddressedToAnotherWindow",
                                                       DragRelease::AddressedToAnotherWindow},
                                           DragEndCase{"AddressedToNoWindow",
                                                       DragRelease::AddressedToNoWindow},
                                           DragEndCase{"RealPointer", DragRelease::RealPointer}),
                         test::ByLabel());

TEST_F(WindowHostTest, AClickGivesTheWindowTheKeyboardWithoutAWindowManager) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    XConnection connection;
    Display* x = connection.display;
    ASSERT_NE(x, nullptr);
    if (!connection.xtest) {
        GTEST_SKIP() << "no XTEST extension";
    }
    constexpr int kLeft = 1350, kTop = 100;
    Floating config = make_window("config", {kLeft, kTop}, {250, 200});
    Floating clock = make_window("clock", {1650, 100}, {250, 200});
    std::string port;
    config.body = [&](ViewportFrame&) {
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##port", &port);
    };
    settle(*host, {&config, &clock});
    const auto frames = [&](const std::function<bool()>& done) {
        return frames_until(*host, {&config, &clock}, {}, done);
    };
    ASSERT_TRUE(keyboard_to(*host, {&config, &clock}, clock));

    XTestFakeMotionEvent(x, -1, kLeft + 40, kTop + 16, CurrentTime); // on the field
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(frames([&] { return config.last.focused && config.last.any_item_active; }))
        << "the clicked window has not the keyboard";
    EXPECT_FALSE(clock.last.focused);
    const KeyCode a = XKeysymToKeycode(x, XStringToKeysym("a"));
    XTestFakeKeyEvent(x, a, True, CurrentTime);
    XTestFakeKeyEvent(x, a, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(frames([&] { return port == "a"; })) << "typed text went elsewhere";
}

// The X window behind a host window.
Window x_window_of(WindowHost& host, const std::string& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(host, id));
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) {
        return 0;
    }
    return info.info.x11.window;
}

// One pixel of what the X server shows in a window: the picture last presented there.
ImU32 shown_pixel(Display* x, Window w, int px, int py) {
    XImage* image = XGetImage(x, w, px, py, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0;
    }
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return IM_COL32((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255);
}

TEST_F(WindowHostTest, AResizedOrUncoveredWindowShowsAFreshPictureOfItsSize) {
    auto host = open_host("Talvane essai", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    XConnection connection;
    Display* x = connection.display;
    ASSERT_NE(x, nullptr);
    constexpr ImU32 kFill = IM_COL32(40, 90, 200, 255);
    constexpr ImU32 kCorner = IM_COL32(250, 220, 30, 255);
    // The body fills the window and marks its bottom-right corner, laid out from its size.
    const auto main_body = [&] {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(ImVec2(0, 0), size, kFill);
        dl->AddRectFilled(ImVec2(size.x - 20, size.y - 10), size, kCorner);
    };
    // Another window is drawn in the same frames, as in the program.
    Floating vfo = make_window("vfo", {100, 300}, {300, 200});
    vfo.body = [](ViewportFrame&) { ImGui::TextUnformatted("14.074.000"); };
    settle(*host, {&vfo}, main_body);
    const Window main = x_window_of(*host, "");
    ASSERT_NE(main, 0u);
    ASSERT_EQ(shown_pixel(x, main, 890, 40), kCorner);

    // Resized from outside, as by the user under a window manager; the host draws what it
    // owes and goes idle.
    XResizeWindow(x, main, 1200, 80);
    XSync(x, False);
    settle(*host, {&vfo}, main_body);
    ASSERT_TRUE(host->main_frame().inner_size.has_value());
    EXPECT_EQ(host->main_frame().inner_size->x, 1200.0f);
    EXPECT_EQ(shown_pixel(x, main, 1190, 75), kCorner) << "the corner is not where it now is";
    EXPECT_EQ(shown_pixel(x, main, 890, 40), kFill);
    EXPECT_EQ(shown_pixel(x, main, 5, 5), kFill);

    // A floating window over it goes away: the part it uncovers is drawn again.
    Floating cover = make_window("cover", {300, 0}, {300, 200});
    cover.body = [](ViewportFrame&) { ImGui::TextUnformatted("Couvercle"); };
    settle(*host, {&vfo, &cover}, main_body);
    EXPECT_NE(shown_pixel(x, main, 400, 40), kFill) << "the cover is on top";
    settle(*host, {&vfo}, main_body);
    EXPECT_FALSE(is_visible(*host, "cover"));
    EXPECT_EQ(shown_pixel(x, main, 400, 40), kFill);
    EXPECT_EQ(shown_pixel(x, main, 1190, 75), kCorner);
}

TEST_F(WindowHostTest, WhenTheFocusedWindowHidesTheMainWindowTakesTheKeyboard) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    XConnection connection;
    Display* x = connection.display;
    ASSERT_NE(x, nullptr);
    if (!connection.xtest) {
        GTEST_SKIP() << "no XTEST extension";
    }
    Floating keyer = make_window("keyer", {1350, 100}, {300, 200});
    run_frame(*host, {&keyer});
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(*host, "keyer"));
    ASSERT_NE(window, nullptr);
    // Without a window manager the shown window has the keyboard; the test makes sure of it.
    EXPECT_TRUE(frames_until(*host, {&keyer}, {}, [&] {
        if (!keyer.last.focused) {
            SDL_SetWindowInputFocus(window);
        }
        return keyer.last.focused;
    }));

    // The window closes (it is not shown any more): Space must still reach a window.
    EXPECT_TRUE(frames_until(*host, {}, {}, [&] { return host->main_frame().focused; }))
        << "no window has the keyboard";
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XStringToKeysym("space")), True, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XStringToKeysym("space")), False, CurrentTime);
    XFlush(x);
    bool space = false;
    EXPECT_TRUE(frames_until(*host, {}, {}, [&] {
        for (const KeyEvent& k : host->main_frame().keys) {
            space |= k.scancode == SDL_SCANCODE_SPACE && k.pressed;
        }
        return space;
    }));
}

TEST_F(WindowHostTest, IdleWithThreeWindowsSleepsInsteadOfPolling) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating vfo = make_window("vfo", {1350, 100}, {460, 548});
    Floating mid = make_window("mid", {1350, 660}, {280, 300});
    Floating clock = make_window("clock", {1650, 660}, {267, 140});
    for (Floating* w : {&vfo, &mid, &clock}) {
        w->body = [](ViewportFrame&) { ImGui::TextUnformatted("Réception 14.074000 MHz"); };
    }
    settle(*host, {&vfo, &mid, &clock});

    // Nothing is owed any more: a short deadline is waited for in full.
    UiContextHandle ui = host->ui_context();
    ui->request_repaint_after(300ms);
    Clock::time_point start = Clock::now();
    host->wait_for_frame();
    ASSERT_GE(ms_since(start), 290.0);
    run_frame(*host, {&vfo, &mid, &clock});

    double seconds = 2.0;
    if (const char* s = std::getenv("TALVANE_IDLE_SECONDS"); s != nullptr) {
        seconds = std::max(1.0, std::atof(s));
    }
    // Idle until the deadline. A watcher thread reads the scheduler's account of every other
    // thread over the middle of the wait: a thread that reads its own CPU clock after a long
    // sleep is charged oddly on some virtual machines, and the watcher is left out of the sum.
    ui->request_repaint_after(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    long long busy_ns = -1;
    double watched_s = 0.0;
    std::thread watcher([&] {
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        std::this_thread::sleep_for(300ms);
        const Clock::time_point from = Clock::now();
        const long long before = cpu_ns_of_threads_except(self);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)) -
                                    600ms);
        busy_ns = cpu_ns_of_threads_except(self) - before;
        watched_s = ms_since(from) / 1000.0;
    });
    start = Clock::now();
    host->wait_for_frame();
    const double wall = ms_since(start) / 1000.0;
    watcher.join();
    run_frame(*host, {&vfo, &mid, &clock});
    const auto busy = static_cast<double>(busy_ns);
    std::printf("idle with 3 floating windows: waited %.2f s; over %.2f s of it the other threads "
                "used %.3f ms of CPU (%.4f%% of a core)\n",
                wall, watched_s, busy / 1e6, 100.0 * busy / 1e9 / watched_s);
    EXPECT_GE(wall, seconds - 0.02);
    EXPECT_LT(wall, seconds + 1.0);
    ASSERT_GE(busy_ns, 0);
    EXPECT_LT(busy / 1e9 / watched_s, 0.002);
}

} // namespace
} // namespace talvane::gui
