// Which presenter the window host takes: the software one on a display without direct
// rendering (the tests' Xvfb), OpenGL or software when TALVANE_RENDERER says so, the other one
// when the first cannot draw, and which OpenGL renderers are software ones.

#include "gui/platform/renderer_choice.hpp"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/x11_session.hpp"

#include "window_host_fixture.hpp" // last: it brings in Xlib's macros

namespace talvane::gui {
namespace {

// Sets or clears an environment variable for the test's life.
class EnvVariable {
public:
    // Saves any existing value before setting or, for a null value, unsetting the variable.
    EnvVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts back the saved value, or unsets a variable that did not exist before.
    ~EnvVariable() {
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Not copyable, so the restore runs exactly once.
    EnvVariable(const EnvVariable&) = delete;
    EnvVariable& operator=(const EnvVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* name_;
    std::optional<std::string> previous_;
};

class RendererVariable : public EnvVariable {
public:
    explicit RendererVariable(const char* value) : EnvVariable("TALVANE_RENDERER", value) {}
};

struct ChoiceCase {
    const char* name;
    const char* variable; // null: unset
    RendererKind kind;
    bool forced;
};

class RendererChoiceOnXvfb : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void SetUp() override {
        if (!test::has_x_display()) {
            GTEST_SKIP() << "no X display";
        }
        display_.emplace(); // a private Xvfb: no DRI3, DRI2 or NVIDIA GLX
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // SDL's video is shut down before the private display is released, the reverse of SetUp.
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        display_.reset();
    }

private:
    std::optional<test::PrivateDisplay> display_;
};

TEST_P(RendererChoiceOnXvfb, FollowsTheVariableElseTheDisplay) {
    const ChoiceCase& c = GetParam();
    // The variable must be in place before choose_renderer reads it.
    const RendererVariable variable(c.variable);
    const RendererChoice choice = choose_renderer();
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.forced, c.forced);
}

// Only the exact words gl and software force a choice; an unknown word or an empty value falls
// back to the display-based software choice and is not marked forced.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererChoiceOnXvfb,
    ::testing::Values(ChoiceCase{"unset", nullptr, RendererKind::Software, false},
                      ChoiceCase{"gl", "gl", RendererKind::OpenGl, true},
                      ChoiceCase{"software", "software", RendererKind::Software, true},
                      ChoiceCase{"unknown_word", "vulkan", RendererKind::Software, false},
                      ChoiceCase{"empty", "", RendererKind::Software, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& p) { return std::string(p.param.name); });

struct FallbackCase {
    const char* name;
    int depth;              // of the display's pixels
    const char* variable;   // TALVANE_RENDERER; null: unset
    const char* gl_library; // SDL_OPENGL_LIBRARY; null: unset
    bool opengl;            // the presenter taken
    const char* line;       // the start of the line on standard error
    const char* why;        // a part of it
};

// Prints only the case name, so gtest failure messages identify the row.
void PrintTo(const FallbackCase& c, std::ostream* out) {
    *out << c.name;
}

class PresenterFallback : public host_test::WindowHostTest,
                          public ::testing::WithParamInterface<FallbackCase> {};

// The presenters are tried in turn: the window host opens on a display that either draws on,
// says which draws and why in one line, and its windows show their text.
TEST_P(PresenterFallback, TheHostOpensWithWhicheverPresenterDraws) {
    const FallbackCase& c = GetParam();
    use_display_depth(c.depth);
    const RendererVariable variable(c.variable);
    const EnvVariable gl_library("SDL_OPENGL_LIBRARY", c.gl_library);
    ::testing::internal::CaptureStderr();
    auto host = host_test::open_host();
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(host, nullptr) << told;
    EXPECT_EQ(draws_with_opengl(*host), c.opengl) << told;
    std::istringstream lines(told);
    std::vector<std::string> presenter_lines;
    for (std::string line; std::getline(lines, line);) {
        // An rfind at position 0 tests the prefix; exactly one line may start with it.
        if (line.rfind("Rendu ", 0) == 0) {
            presenter_lines.push_back(line);
        }
    }
    ASSERT_EQ(presenter_lines.size(), 1u) << told;
    EXPECT_THAT(presenter_lines[0], ::testing::StartsWith(c.line));
    EXPECT_THAT(presenter_lines[0], ::testing::HasSubstr(c.why));

    host_test::Floating window = host_test::make_window("texte", {1300, 100}, {300, 120});
    window.body = [](ViewportFrame&) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        ImGui::TextUnformatted("Réception 14.074000 MHz");
        ImGui::PopStyleColor();
    };
    // The first frame lets the window appear, the capture is requested for the next one, and the
    // second frame fills it.
    host_test::run_frame(*host, {&window});
    capture_next_frame(*host, "texte");
    host_test::run_frame(*host, {&window});
    const std::optional<RgbaImage> shot = take_capture(*host, "texte");
    ASSERT_TRUE(shot.has_value());
    // More than 30 bright pixels in the top 40 rows show that the white text was actually drawn.
    EXPECT_GT(host_test::bright_pixels(*shot, 0, 0, shot->width, 40), 30);
}

// Depth 30 forces OpenGL even when software is asked for, because its window surface cannot be
// made; a missing GL library sends a gl request back to software.
INSTANTIATE_TEST_SUITE_P(
    Displays, PresenterFallback,
    ::testing::Values(FallbackCase{"Depth24", 24, nullptr, nullptr, false,
                                   "Rendu logiciel : ", "pas de rendu direct"},
                      FallbackCase{"Depth16OpenGlAsked", 16, "gl", nullptr, true, "Rendu OpenGL (",
                                   "choisi par TALVANE_RENDERER"},
                      FallbackCase{"Depth30", 30, nullptr, nullptr, true, "Rendu OpenGL (",
                                   "rendu logiciel impossible (Surface de fenêtre impossible"},
                      FallbackCase{"Depth30SoftwareAsked", 30, "software", nullptr, true,
                                   "Rendu OpenGL (",
                                   "rendu logiciel impossible (Surface de fenêtre impossible"},
                      FallbackCase{"Depth30OpenGlAsked", 30, "gl", nullptr, true, "Rendu OpenGL (",
                                   "choisi par TALVANE_RENDERER"},
                      FallbackCase{"OpenGlAskedButMissing", 24, "gl", "/nonexistent/libGL.so.1",
                                   false, "Rendu logiciel : ",
                                   "rendu OpenGL impossible (Fenêtre principale impossible"}),
    [](const ::testing::TestParamInfo<FallbackCase>& p) { return std::string(p.param.name); });

TEST(SoftwareGl, TellsTheSoftwareRasterisersFromGpuDrivers) {
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
        {"V3D 4.2", false},
        {"", false},
        {nullptr, false},
    };
    // The table includes an empty string and a null pointer; neither counts as a software
    // rasteriser.
    for (const Case& c : cases) {
        EXPECT_EQ(is_software_gl(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
    }
}

} // namespace
} // namespace talvane::gui
