// The software rasteriser against OpenGL on Mesa's llvmpipe, the renderer it stands in for: the
// same frames, drawn by ImGui's OpenGL 3 backend into a shown window's back buffer (as a window
// is presented) and by the rasteriser into memory, must look the same. They are held to a
// tolerance, not to llvmpipe's rounding, so that a Mesa release that rounds a few pixels
// another way fails nothing no one sees: no channel more than one step in 255 away, and at most
// 1 % of the pixels different at all. Today 1 to 32 pixels of 76,800 differ (0.04 %), by one
// step; a shape, a glyph or a blend drawn wrong changes pixels by far more than one step. The
// rasteriser's own arithmetic is held to the step elsewhere (its portable build against the SSE2
// one, its coverage and sampling against what they compute).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/gl_backend.hpp"
#include "gui/platform/soft_rasterizer.hpp"
#include "gui/render_scenes.hpp"
#include "gui/scope/scope_window.hpp"
#include "gui/x11_session.hpp"

namespace talvane::gui {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// A channel may be this many steps in 255 away from OpenGL's, on at most this share of pixels.
constexpr int kStepsApart = 1;
constexpr std::size_t kDifferingShare = 100; // one pixel in 100 (1 %)

// A spectrum line and a waterfall image stretched over twice its size, as the scope draws them.
void scope_plot(ImTextureID image) {
    apply_theme(build_theme_style(Theme::Dark));
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    const ImGuiWindowFlags flags = paint_panel_background();
    ImGui::Begin("spectre", nullptr, flags | ImGuiWindowFlags_NoSavedSettings);
    paint_panel_border(flags);
    std::vector<std::uint8_t> line(237);
    for (std::size_t i = 0; i < line.size(); ++i) {
        line[i] = static_cast<std::uint8_t>((i * 37 + (i * i) % 91) % 160);
    }
    (void)draw_spectrum(line, 0.3f, 14074000, 25000);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    add_opaque_image(ImGui::GetWindowDrawList(), image, at, ImVec2(at.x + 293, at.y + 90));
    ImGui::End();
}

const RenderScene kScenes[] = {kRenderScenes[0], kRenderScenes[1], {"ScopePlot", scope_plot}};

// The images the rasteriser samples: the font atlas's coverage and one RGBA image.
class TestImages final : public SoftImages {
public:
    const SoftImage* find(ImTextureID id) const override {
        if (id == font_id) {
            return &font;
        }
        return id == image_id ? &image : nullptr;
    }
    ImTextureID font_id = nullptr;
    ImTextureID image_id = nullptr;
    SoftImage font;
    SoftImage image;
};

class SoftRasterizerParity : public ::testing::TestWithParam<RenderScene> {
protected:
    void SetUp() override {
        if (!test::has_x_display()) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        video_ = true;
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("rendu", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        gl_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(gl_, nullptr) << SDL_GetError();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);

        // A 5 x 3 image of opaque colours, stretched with linear filtering.
        images_.image.width = 5;
        images_.image.height = 3;
        for (int i = 0; i < 15; ++i) {
            const auto v = static_cast<std::uint8_t>(i * 17);
            images_.image.texels.insert(images_.image.texels.end(),
                                        {v, static_cast<std::uint8_t>(255 - v),
                                         static_cast<std::uint8_t>(i * 40 % 256), 255});
        }
        glGenTextures(1, &image_);
        glBindTexture(GL_TEXTURE_2D, image_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 5, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     images_.image.texels.data());
        images_.image_id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image_));

        ImFontAtlas& atlas = *shared_fonts().atlas();
        unsigned char* coverage = nullptr;
        int aw = 0, ah = 0;
        atlas.GetTexDataAsAlpha8(&coverage, &aw, &ah);
        images_.font.width = aw;
        images_.font.height = ah;
        images_.font.channels = 1;
        images_.font.repeat = true;
        images_.font.texels.assign(coverage, coverage + static_cast<std::size_t>(aw) * ah);
        const Status started = gl_backend_.start("#version 130", atlas);
        ASSERT_TRUE(started) << started.error();
        images_.font_id = atlas.TexID;

        imgui_ = ImGui::CreateContext(&atlas);
        ImGui::SetCurrentContext(imgui_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        io.FontDefault = shared_fonts().get(FontFace::Regular, kBodyFontSize);
        gl_backend_.adopt(io);
    }

    void TearDown() override {
        if (imgui_ != nullptr) {
            SharedGlBackend::disown(ImGui::GetIO());
            ImGui::DestroyContext(imgui_);
        }
        if (gl_ != nullptr) {
            gl_backend_.stop();
            glDeleteTextures(1, &image_);
            SDL_GL_DeleteContext(gl_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        if (video_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    const ImVec4 clear_colour_{9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1.0f};
    TestImages images_;
    SharedGlBackend gl_backend_;
    GLuint image_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;

private:
    ImGuiContext* imgui_ = nullptr;
    bool video_ = false;
};

TEST_P(SoftRasterizerParity, LooksLikeOpenGl) {
    const RenderScene& scene = GetParam();
    for (int frame = 0; frame < 3; ++frame) {
        ImGui::NewFrame();
        scene.draw(images_.image_id);
        ImGui::Render();
    }
    ImDrawData* data = ImGui::GetDrawData();
    ASSERT_GT(data->TotalVtxCount, 0);

    glViewport(0, 0, kWidth, kHeight);
    glClearColor(clear_colour_.x, clear_colour_.y, clear_colour_.z, clear_colour_.w);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_backend_.render(data);
    std::vector<std::uint8_t> gl(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl.data());

    std::vector<std::uint32_t> soft(static_cast<std::size_t>(kWidth) * kHeight);
    SoftFrame frame;
    frame.data = data;
    frame.target = {soft.data(), kWidth, kHeight, kWidth, 0, 8, 16, 24};
    frame.limit = {0, 0, kWidth, kHeight};
    frame.clear_colour = clear_colour_;
    frame.images = &images_;
    frame.font_texture = images_.font_id;
    frame.white_uv = shared_fonts().atlas()->TexUvWhitePixel;
    soft_render(frame);

    std::size_t differing = 0, inked = 0;
    int worst = 0, worst_x = -1, worst_y = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* g =
                &gl[(static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 4];
            const std::uint32_t s = soft[static_cast<std::size_t>(y) * kWidth + x];
            int diff = 0;
            for (int c = 0; c < 3; ++c) {
                diff = std::max(diff, std::abs(static_cast<int>(s >> (8 * c) & 0xFF) - g[c]));
            }
            if (diff > 0) {
                ++differing;
            }
            if (diff > worst) {
                worst = diff;
                worst_x = x;
                worst_y = y;
            }
            inked += (s & 0xFFFFFF) != 0x090909 ? 1 : 0;
        }
    }
    std::printf("%s: %zu of %d pixels differ, by at most %d (at %d, %d)\n", scene.name, differing,
                kWidth * kHeight, worst, worst_x, worst_y);
    EXPECT_LE(worst, kStepsApart) << "at " << worst_x << ", " << worst_y;
    EXPECT_LE(differing, static_cast<std::size_t>(kWidth * kHeight) / kDifferingShare);
    EXPECT_GT(inked, static_cast<std::size_t>(kWidth * kHeight / 10));
}

INSTANTIATE_TEST_SUITE_P(Frames, SoftRasterizerParity, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<RenderScene>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace talvane::gui
