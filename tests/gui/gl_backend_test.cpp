// ImGui's OpenGL backend as the window host shares it between the ImGui contexts of its
// windows, drawing ImGui frames into an offscreen image of a hidden window's context on the
// private Xvfb: one state serving two contexts, text once the atlas dropped its pixels, and the
// host's two draw callbacks (the panel background cleared rather than shaded, the opaque image
// drawn without blending). CTest runs these cases again with Mesa told to offer only OpenGL 3.1
// and 2.1, where the backend draws without base vertices, and with the OpenGL 2 backend.

#include "gui/platform/gl_backend.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "gui/offscreen_gl.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/platform/opaque_image.hpp"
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

using Image = std::vector<Pixel>; // top row first

ImTextureID texture_id(GLuint name) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name));
}

// A GL context on a hidden window, of whatever version the driver offers (Mesa's override
// decides), rendering into an offscreen RGBA image; the backend started on the shared fonts.
class GlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::has_x_display()) {
            GTEST_SKIP() << "no X display";
        }
        gl_.open(kWidth, kHeight, std::nullopt);
        if (HasFatalFailure()) {
            return;
        }
        int major = 0, minor = 0;
        std::sscanf(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "%d.%d", &major,
                    &minor);
        if (const char* asked = std::getenv("MESA_GL_VERSION_OVERRIDE")) {
            // The case proves nothing about that path if the driver ignored the override.
            ASSERT_EQ(std::to_string(major) + "." + std::to_string(minor),
                      std::string(asked).substr(0, 3));
        }
        gl_version_ = major * 10 + minor;
        glsl_ = major >= 3 ? "#version 130" : "#version 120";
        const Status started = backend_.start(glsl_, *shared_fonts().atlas());
        ASSERT_TRUE(started) << started.error();
        EXPECT_EQ(backend_.fixed_pipeline(), major < 3);
    }

    void TearDown() override {
        for (ImGuiContext* context : contexts_) {
            ImGui::SetCurrentContext(context);
            SharedGlBackend::disown(ImGui::GetIO());
            ImGui::DestroyContext(context);
        }
        if (gl_.has_context()) {
            for (GLuint texture : textures_) {
                glDeleteTextures(1, &texture);
            }
            own_backend_.stop();
            backend_.stop();
        }
        gl_.close();
    }

    // An ImGui context of the image's size on `fonts`, drawing with `backend`.
    ImGuiContext* new_context(const SharedGlBackend& backend, Fonts& fonts = shared_fonts()) {
        ImGuiContext* context = ImGui::CreateContext(fonts.atlas());
        contexts_.push_back(context);
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        io.FontDefault = fonts.get(FontFace::Regular, kBodyFontSize);
        backend.adopt(io);
        return context;
    }

    // A 2 x 2 texture of one opaque colour.
    GLuint solid_texture(Pixel colour) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        textures_.push_back(texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        const std::vector<Pixel> texels(4, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texture;
    }

    // One ImGui frame of `context` drawn by `draw` (which opens its own windows), rendered
    // over a clear of `clear` as the host does, and read back top row first.
    Image render(ImGuiContext* context, const std::function<void()>& draw,
                 ImVec4 clear = ImVec4(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1.0f)) {
        ImGui::SetCurrentContext(context);
        ImGui::NewFrame();
        draw();
        ImGui::Render();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(clear.x, clear.y, clear.z, clear.w);
        glClear(GL_COLOR_BUFFER_BIT);
        backend_of_context(context).render(ImGui::GetDrawData());
        std::vector<Pixel> bottom_up(static_cast<std::size_t>(kWidth) * kHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        Image image(bottom_up.size());
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(bottom_up.begin() + (kHeight - 1 - y) * kWidth, kWidth,
                        image.begin() + y * kWidth);
        }
        return image;
    }

    static Pixel at(const Image& image, int x, int y) {
        return image[static_cast<std::size_t>(y) * kWidth + x];
    }

    // A 36-point "W" drawn at (120, 10): inked from the font texture's coverage, not a box.
    static void expect_glyph_inked(const Image& shot) {
        int inked = 0, area = 0;
        for (int y = 10; y < 50; ++y) {
            for (int x = 120; x < 160; ++x, ++area) {
                inked += at(shot, x, y).r > 200 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 40);
        EXPECT_LT(inked, area / 2);
    }

    int gl_version_ = 0; // major * 10 + minor
    const char* glsl_ = "#version 130";
    SharedGlBackend backend_;
    SharedGlBackend own_backend_; // on fonts of a test's own

private:
    const SharedGlBackend& backend_of_context(ImGuiContext* context) const {
        return context->IO.Fonts == shared_fonts().atlas() ? backend_ : own_backend_;
    }

    test::OffscreenGl gl_;
    std::vector<ImGuiContext*> contexts_;
    std::vector<GLuint> textures_;
};

// Two windows' contexts draw with the one backend state and the one font texture made at
// start: shapes, an image, text, and in the second a mesh beyond what 16-bit indices reach.
TEST_F(GlBackendTest, TwoContextsDrawWithOneStateAndOneFontTexture) {
    ImGuiContext* first = new_context(backend_);
    ImGuiContext* second = new_context(backend_);
    const ImTextureID font_texture = shared_fonts().atlas()->TexID;
    ASSERT_EQ(glIsTexture(static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(font_texture))),
              GL_TRUE);
    EXPECT_EQ(first->IO.BackendRendererUserData, second->IO.BackendRendererUserData);
    EXPECT_NE(first->IO.BackendRendererUserData, nullptr);

    const Pixel green{0, 255, 0, 255};
    const GLuint image = solid_texture(green);
    ImFont* big = shared_fonts().get(FontFace::Bold, 36);
    int extra_rects = 0;
    const auto draw = [&] {
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        dl->AddRectFilled(ImVec2(10, 10), ImVec2(50, 50), IM_COL32(255, 0, 0, 255));
        dl->AddImage(texture_id(image), ImVec2(60, 10), ImVec2(100, 50));
        dl->AddText(big, 36.0f, ImVec2(120, 10), IM_COL32(255, 255, 255, 255), "W");
        for (int i = 0; i < extra_rects; ++i) {
            dl->AddRectFilled(ImVec2(0, 150), ImVec2(1, 151), IM_COL32(0, 0, 255, 255));
        }
        // Drawn last: with the extra rectangles it lies beyond the first 65,536 vertices.
        dl->AddRectFilled(ImVec2(200, 100), ImVec2(230, 130), IM_COL32(255, 255, 0, 255));
    };
    const Image shot = render(first, draw);
    EXPECT_EQ(at(shot, 30, 30), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(shot, 80, 30), green);
    EXPECT_EQ(at(shot, 215, 115), (Pixel{255, 255, 0, 255}));
    expect_glyph_inked(shot);
    EXPECT_EQ(render(second, draw), shot);
    EXPECT_EQ(shared_fonts().atlas()->TexID, font_texture) << "no second upload";

    // From OpenGL 3.2 on, draw lists may go beyond 16-bit indices.
    const bool vertex_offsets = gl_version_ >= 32;
    ASSERT_EQ((second->IO.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset) != 0,
              vertex_offsets);
    if (!vertex_offsets) {
        return;
    }
    extra_rects = 20000; // a second command, a vertex offset
    const Image bigger = render(second, draw);
    EXPECT_EQ(at(bigger, 0, 150), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(bigger, 30, 30), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(bigger, 215, 115), (Pixel{255, 255, 0, 255}));
    extra_rects = 0;
    EXPECT_EQ(render(first, draw), shot);
}

// The program frees the atlas's copies of the font texture once it is uploaded: text still
// draws from the GL side, and starting again neither rebuilds the atlas empty nor replaces the
// texture.
TEST_F(GlBackendTest, TextDrawsOnceTheAtlasDroppedItsPixels) {
    Fonts own;
    own.build();
    ImFontAtlas& atlas = *own.atlas();
    const Status started = own_backend_.start(glsl_, atlas);
    ASSERT_TRUE(started) << started.error();
    own.drop_texture_pixels();
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
    const int fonts = atlas.Fonts.Size;
    const ImTextureID texture = atlas.TexID;
    SharedGlBackend again;
    EXPECT_FALSE(again.start(glsl_, atlas));
    EXPECT_EQ(atlas.Fonts.Size, fonts);
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(atlas.TexID, texture);

    ImGuiContext* context = new_context(own_backend_, own);
    ImFont* big = own.get(FontFace::Bold, 36);
    const Image shot = render(context, [&] {
        ImGui::GetBackgroundDrawList()->AddText(big, 36.0f, ImVec2(120, 10),
                                                IM_COL32(255, 255, 255, 255), "W");
    });
    expect_glyph_inked(shot);
}

// A window filling the display, drawn as ImGui paints it and with the cleared background,
// gives the same picture: rounded corners on the clear colour, the border over a scrollbar.
TEST_F(GlBackendTest, AClearedPanelBackgroundLooksLikeImGuisOwn) {
    ImGuiContext* context = new_context(backend_);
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
        render(context, window(false)); // the window learns its content's size: its scrollbar
        const Image painted = render(context, window(false));
        const Image cleared = render(context, window(true));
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

// An opaque image drawn without blending gives the picture blending gives, and what is drawn
// after it blends again.
TEST_F(GlBackendTest, AnOpaqueImageLooksBlendedAndBlendingResumesAfterIt) {
    ImGuiContext* context = new_context(backend_);
    const GLuint image = solid_texture(Pixel{30, 140, 220, 255});
    const auto frame = [&](bool opaque) {
        return [&, opaque] {
            ImDrawList* dl = ImGui::GetBackgroundDrawList();
            if (opaque) {
                add_opaque_image(dl, texture_id(image), ImVec2(20, 20), ImVec2(140, 120));
            } else {
                dl->AddImage(texture_id(image), ImVec2(20, 20), ImVec2(140, 120));
            }
            dl->AddRectFilled(ImVec2(60, 60), ImVec2(200, 100), IM_COL32(255, 235, 59, 128));
        };
    };
    const Image blended = render(context, frame(false));
    const Image opaque = render(context, frame(true));
    EXPECT_EQ(at(opaque, 30, 30), (Pixel{30, 140, 220, 255}));
    const Pixel over = at(opaque, 100, 80);
    EXPECT_GT(over.r, 120);
    EXPECT_LT(over.r, 160) << "the rectangle over the image is blended";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < blended.size(); ++i) {
        differing += blended[i] == opaque[i] ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u);
}

} // namespace
} // namespace talvane::gui
