// The window host's windows: where and how big they open, hiding with their contexts kept,
// and the close buttons.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <GL/gl.h>
#include <SDL.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/x_screen.hpp"
#include "gui/sdl_event_push.hpp"

#include "window_host_fixture.hpp" // last: it brings in Xlib's macros

#include <SDL_syswm.h> // Xlib's too

namespace talvane::gui::host_test {
namespace {

using namespace test_input;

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

// The X screen a window of ours lies on.
int x_screen_of(const WindowHost& host, const std::string& id) {
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(host, id));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return -1;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
    return XScreenNumberOfScreen(attributes.screen);
}

// Started on a server's second screen (DISPLAY=:N.1), the windows open there, at their places.
TEST_F(WindowHostTest, TheWindowsOpenOnTheScreenTheProgramWasStartedOn) {
    use_second_screen();
    auto host = open_host("Talvane essai", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    Floating vfo = make_window("vfo", {100, 100}, {460, 548});
    run_frame(*host, {&vfo});
    run_frame(*host, {&vfo});
    EXPECT_EQ(x_screen_of(*host, ""), 1);
    EXPECT_EQ(x_screen_of(*host, "vfo"), 1);
    ASSERT_TRUE(vfo.last.outer_position.has_value());
    EXPECT_EQ(vfo.last.outer_position->x, 100.0f);
    EXPECT_EQ(vfo.last.outer_position->y, 100.0f);
    const ImVec4 screen = host->screen_bounds();
    EXPECT_EQ(screen.z, 1280.0f) << "the bounds of the screen started on";
    EXPECT_EQ(screen.w, 1024.0f);
}

// SDL's log lines that name a text, counted while it lives.
class LogCount {
public:
    explicit LogCount(std::string text) : text_(std::move(text)) {
        SDL_LogGetOutputFunction(&previous_, &previous_data_);
        SDL_LogSetOutputFunction(&LogCount::output, this);
    }
    ~LogCount() { SDL_LogSetOutputFunction(previous_, previous_data_); }
    LogCount(const LogCount&) = delete;
    LogCount& operator=(const LogCount&) = delete;
    int count() const { return count_; }

private:
    static void output(void* self, int, SDL_LogPriority, const char* message) {
        auto* log = static_cast<LogCount*>(self);
        log->count_ += std::string_view(message).find(log->text_) != std::string_view::npos;
    }
    std::string text_;
    SDL_LogOutputFunction previous_ = nullptr;
    void* previous_data_ = nullptr;
    int count_ = 0;
};

// A stored size no window can have (a hand-edited or imported setting): the window opens at
// its default size all the same, and says so once, not in every frame; shown again later
// with that size, it keeps a size it can have.
TEST_F(WindowHostTest, AWindowTooLargeToMakeOpensAtItsDefaultSizeWithOneMessage) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    LogCount messages("scope_viewport");
    ViewportRequest request;
    request.id = "scope_viewport";
    request.title = "Essai scope";
    request.min_inner_size = ImVec2(604, 390);
    request.default_inner_size = ImVec2(600, 360);
    request.position = ImVec2(1350, 100);
    request.inner_size = ImVec2(100000, 360);
    int drawn = 0;
    ViewportFrame last;
    const auto frames = [&](int count, bool shown) {
        for (int i = 0; i < count; ++i) {
            host->begin_frame();
            if (shown) {
                // The shell asks for the stored geometry until the window has been drawn.
                host->show_viewport(request, [&](ViewportFrame& frame) {
                    ++drawn;
                    last = frame;
                });
            }
            host->end_frame();
        }
    };
    frames(6, true);
    EXPECT_EQ(drawn, 6);
    EXPECT_TRUE(is_visible(*host, "scope_viewport"));
    ASSERT_TRUE(last.inner_size.has_value());
    EXPECT_EQ(last.inner_size->x, 604.0f) << "the default size raised to the minimum";
    EXPECT_EQ(last.inner_size->y, 390.0f);
    EXPECT_EQ(messages.count(), 1);

    frames(1, false);
    request.inner_size = ImVec2(50000, 100000);
    frames(3, true);
    ASSERT_TRUE(is_visible(*host, "scope_viewport"));
    EXPECT_EQ(last.inner_size->x, 604.0f);
    EXPECT_EQ(last.inner_size->y, 390.0f);
    EXPECT_LE(messages.count(), 2);
}

TEST(XScreen, TheScreenADisplayNameNames) {
    EXPECT_EQ(screen_of_display_name(":0"), 0);
    EXPECT_EQ(screen_of_display_name(":0.0"), 0);
    EXPECT_EQ(screen_of_display_name(":12.1"), 1);
    EXPECT_EQ(screen_of_display_name("localhost:10.2"), 2);
    EXPECT_EQ(screen_of_display_name("[::1]:0.1"), 1);
    EXPECT_EQ(screen_of_display_name(":0.x"), 0);
    EXPECT_EQ(screen_of_display_name(""), 0);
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
    if (draws_with_opengl(*host)) {
        EXPECT_EQ(glIsTexture(static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(font_texture))),
                  GL_TRUE);
    }
    // Same content, same pixels: the font texture survived the hide.
    EXPECT_TRUE(after->pixels == before->pixels);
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

} // namespace
} // namespace talvane::gui::host_test
