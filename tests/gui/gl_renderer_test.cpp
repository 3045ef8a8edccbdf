// The OpenGL renderer of the window host, drawing ImGui frames into an offscreen image of a
// hidden window's context on the private Xvfb: what it draws, its buffers kept between
// frames, and the panel background that is cleared rather than shaded.

#include "gui/platform/gl_renderer.hpp"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/offscreen_gl.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/platform/panel_background.hpp"
#include "gui/windows/theme.hpp"
#include "gui/x11_session.hpp"

namespace talvane::gui {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

struct Pixel {
    std::uint8_t r, g, b, a;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// A GL context on a hidden window, rendering into an offscreen RGBA image, and an ImGui
// context of that image's size on the shared fonts.
class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::has_x_display()) {
            GTEST_SKIP() << "no X display";
        }
        gl_.open(kWidth, kHeight, std::pair(3, 0));
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(renderer_.init("#version 130"));
        renderer_.upload_fonts(*shared_fonts().atlas());

        imgui_ = ImGui::CreateContext(shared_fonts().atlas());
        ImGui::SetCurrentContext(imgui_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        io.FontDefault = shared_fonts().get(FontFace::Regular, kBodyFontSize);
        renderer_.configure(io);
    }

    void TearDown() override {
        if (imgui_ != nullptr) {
            ImGui::DestroyContext(imgui_);
        }
        if (gl_.has_context()) {
            renderer_.release(target_);
            renderer_.shutdown();
        }
        gl_.close();
    }

    // One ImGui frame drawn by `draw` (which opens its own windows), rendered over a clear of
    // `clear` as the host does, and read back top row first.
    std::vector<Pixel> render(const std::function<void()>& draw,
                              ImVec4 clear = ImVec4(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1.0f)) {
        ImGui::NewFrame();
        draw();
        ImGui::Render();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(clear.x, clear.y, clear.z, clear.w);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer_.render(target_, ImGui::GetDrawData(), kWidth, kHeight);
        std::vector<Pixel> bottom_up(static_cast<std::size_t>(kWidth) * kHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        std::vector<Pixel> image(bottom_up.size());
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(bottom_up.begin() + (kHeight - 1 - y) * kWidth, kWidth,
                        image.begin() + y * kWidth);
        }
        return image;
    }

    static Pixel at(const std::vector<Pixel>& image, int x, int y) {
        return image[static_cast<std::size_t>(y) * kWidth + x];
    }

    // A 36-point "W" drawn at (120, 10): inked from the font texture's coverage, not a box.
    static void expect_glyph_inked(const std::vector<Pixel>& shot) {
        int inked = 0, area = 0;
        for (int y = 10; y < 50; ++y) {
            for (int x = 120; x < 160; ++x, ++area) {
                inked += at(shot, x, y).r > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 40);
        EXPECT_LT(inked, area / 2);
    }

    GlRenderer renderer_;
    GlTarget target_;

private:
    test::OffscreenGl gl_;
    ImGuiContext* imgui_ = nullptr;
};

TEST_F(GlRendererTest, DrawsShapesTextAndImagesAndKeepsItsBuffers) {
    const Pixel green{0, 255, 0, 255};
    GLuint image = 0;
    glGenTextures(1, &image);
    glBindTexture(GL_TEXTURE_2D, image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const std::vector<Pixel> texels(4, green);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

    ImFont* big = shared_fonts().get(FontFace::Bold, 36);
    int extra_rects = 0;
    const auto draw = [&] {
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(10, 10), ImVec2(50, 50), IM_COL32(255, 0, 0, 255));
        dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image)),
                     ImVec2(60, 10), ImVec2(100, 50));
        dl->AddText(big, 36.0f, ImVec2(120, 10), IM_COL32(255, 255, 255, 255), "W");
        for (int i = 0; i < extra_rects; ++i) {
            dl->AddRectFilled(ImVec2(0, 150), ImVec2(1, 151), IM_COL32(0, 0, 255, 255));
        }
        // Drawn last: with the extra rectangles it lies beyond the first 65,536 vertices.
        dl->AddRectFilled(ImVec2(200, 100), ImVec2(230, 130), IM_COL32(255, 255, 0, 255));
    };
    const std::vector<Pixel> shot = render(draw);
    EXPECT_EQ(at(shot, 30, 30), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(shot, 80, 30), green);
    expect_glyph_inked(shot);

    // The same frame again reuses the buffers; a bigger one grows them, for good.
    const std::size_t vertex_capacity = target_.vertex_capacity;
    const std::size_t index_capacity = target_.index_capacity;
    ASSERT_GT(vertex_capacity, 0u);
    EXPECT_EQ(render(draw), shot);
    EXPECT_EQ(target_.vertex_capacity, vertex_capacity);
    EXPECT_EQ(target_.index_capacity, index_capacity);
    extra_rects = 20000; // more than 16-bit indices reach: a second command, a vertex offset
    const std::vector<Pixel> bigger = render(draw);
    EXPECT_EQ(at(bigger, 0, 150), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(bigger, 30, 30), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(bigger, 215, 115), (Pixel{255, 255, 0, 255}));
    const std::size_t grown = target_.vertex_capacity;
    EXPECT_GE(grown, 20000u * 4 * sizeof(ImDrawVert));
    extra_rects = 0;
    EXPECT_EQ(render(draw), shot);
    EXPECT_EQ(target_.vertex_capacity, grown);
    glDeleteTextures(1, &image);
}

// The program frees the atlas's copy of the font texture once it is uploaded: text still
// draws from the GL side, and a later upload neither rebuilds the atlas empty nor replaces
// the texture.
TEST_F(GlRendererTest, TextDrawsOnceTheAtlasDroppedItsPixels) {
    Fonts own;
    own.build();
    ImFontAtlas& atlas = *own.atlas();
    renderer_.upload_fonts(atlas);
    own.drop_texture_pixels();
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    const int fonts = atlas.Fonts.Size;
    const ImTextureID texture = atlas.TexID;
    renderer_.upload_fonts(atlas);
    EXPECT_EQ(atlas.Fonts.Size, fonts);
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexID, texture);

    ImFont* big = own.get(FontFace::Bold, 36);
    const std::vector<Pixel> shot = render([&] {
        ImGui::GetBackgroundDrawList()->AddText(big, 36.0f, ImVec2(120, 10),
                                                IM_COL32(255, 255, 255, 255), "W");
    });
    expect_glyph_inked(shot);
}

// A window filling the display, drawn as ImGui paints it and with the cleared background,
// gives the same picture: rounded corners on the clear colour, the border over a scrollbar.
TEST_F(GlRendererTest, AClearedPanelBackgroundLooksLikeImGuisOwn) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const auto window = [&](bool cleared) {
            return [&, cleared] {
                apply_theme(build_theme_style(theme));
                ImGui::GetStyle().WindowBorderSize = 1.0f;
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
                ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings;
                flags &= ~ImGuiWindowFlags_NoScrollbar;
                if (cleared) {
                    flags |= paint_panel_background();
                }
                ImGui::Begin("##content", nullptr, flags);
                paint_panel_border(flags);
                for (int line = 0; line < 20; ++line) {
                    ImGui::TextUnformatted("Ligne de texte assez longue");
                }
                ImGui::End();
            };
        };
        render(window(false)); // the window learns its content's size: its scrollbar shows
        const std::vector<Pixel> painted = render(window(false));
        const std::vector<Pixel> cleared = render(window(true));
        const ImU32 panel = ImGui::GetColorU32(ImGuiCol_WindowBg);
        EXPECT_EQ(at(painted, 0, 0), (Pixel{9, 9, 9, 255})) << "the corner shows the clear colour";
        EXPECT_EQ(at(painted, 210, kHeight - 8),
                  (Pixel{static_cast<std::uint8_t>(panel), static_cast<std::uint8_t>(panel >> 8),
                         static_cast<std::uint8_t>(panel >> 16), 255}));
        std::size_t differing = 0;
        for (std::size_t i = 0; i < painted.size(); ++i) {
            differing += painted[i] == cleared[i] ? 0 : 1;
        }
        EXPECT_EQ(differing, 0u) << "theme " << static_cast<int>(theme);
    }
}

} // namespace
} // namespace talvane::gui
