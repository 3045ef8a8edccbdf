// Which presenter the window host takes: the software one on a display without direct
// rendering (the tests' Xvfb), OpenGL or software when TALVANE_RENDERER says so, and which
// OpenGL renderers are software ones.

#include "gui/platform/renderer_choice.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "gui/x11_session.hpp"

namespace talvane::gui {
namespace {

// Sets or clears TALVANE_RENDERER for the test's life.
class RendererVariable {
public:
    explicit RendererVariable(const char* value) {
        if (const char* old = std::getenv("TALVANE_RENDERER")) {
            previous_ = old;
        }
        if (value != nullptr) {
            setenv("TALVANE_RENDERER", value, 1);
        } else {
            unsetenv("TALVANE_RENDERER");
        }
    }
    ~RendererVariable() {
        if (previous_) {
            setenv("TALVANE_RENDERER", previous_->c_str(), 1);
        } else {
            unsetenv("TALVANE_RENDERER");
        }
    }

private:
    std::optional<std::string> previous_;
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
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        display_.reset();
    }

private:
    std::optional<test::PrivateDisplay> display_;
};

TEST_P(RendererChoiceOnXvfb, FollowsTheVariableElseTheDisplay) {
    const ChoiceCase& c = GetParam();
    const RendererVariable variable(c.variable);
    const RendererChoice choice = choose_renderer();
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.forced, c.forced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RendererChoiceOnXvfb,
    ::testing::Values(ChoiceCase{"unset", nullptr, RendererKind::Software, false},
                      ChoiceCase{"gl", "gl", RendererKind::OpenGl, true},
                      ChoiceCase{"software", "software", RendererKind::Software, true},
                      ChoiceCase{"unknown_word", "vulkan", RendererKind::Software, false},
                      ChoiceCase{"empty", "", RendererKind::Software, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& p) { return std::string(p.param.name); });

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
    for (const Case& c : cases) {
        EXPECT_EQ(is_software_gl(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
    }
}

} // namespace
} // namespace talvane::gui
