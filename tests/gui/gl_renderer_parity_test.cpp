// The window host's own GL renderer against ImGui's OpenGL 3 backend: the same frames, drawn
// by each into an offscreen image of a hidden window's context on the private Xvfb, must give
// the same pixels. CTest runs these cases again with Mesa told to offer only OpenGL 3.1 and
// 2.1, the renderer's other paths (no base-vertex drawing; no vertex arrays). ImGui's OpenGL 3
// backend needs 3.0, so under 2.1 the reference is its OpenGL 2 backend.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>

#include "gui/offscreen_gl.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/platform/gl_renderer.hpp"
#include "gui/render_scenes.hpp"
#include "gui/x11_session.hpp"

namespace talvane::gui {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Image = std::vector<std::uint8_t>; // RGBA, bottom row first

ImTextureID texture_id(GLuint name) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name));
}

// A hidden window's context of whatever version the driver offers (Mesa's override decides),
// an offscreen image, both renderers on it and an ImGui context on the shared fonts.
class GlRendererParity : public ::testing::TestWithParam<RenderScene> {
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
        const char* glsl = major >= 3 ? "#version 130" : "#version 120";
        legacy_ = major < 3;

        // A 4 x 3 image of opaque colours, filtered as the waterfall's texture is.
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 12; ++i) {
            const auto v = static_cast<std::uint8_t>(i * 21);
            texels.insert(texels.end(), {v, static_cast<std::uint8_t>(255 - v), 128, 255});
        }
        glGenTextures(1, &image_);
        glBindTexture(GL_TEXTURE_2D, image_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

        ImFontAtlas& atlas = *shared_fonts().atlas();
        ASSERT_TRUE(ours_.init(glsl));
        ours_.upload_fonts(atlas);
        our_font_ = atlas.TexID;

        imgui_ = ImGui::CreateContext(&atlas);
        ImGui::SetCurrentContext(imgui_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.DeltaTime = 1.0f / 60.0f;
        io.FontDefault = shared_fonts().get(FontFace::Regular, kBodyFontSize);
        ASSERT_TRUE(legacy_ ? ImGui_ImplOpenGL2_Init() : ImGui_ImplOpenGL3_Init(glsl));
        backend_started_ = true;
        // Makes its program and its own copy of the font atlas.
        if (legacy_) {
            ImGui_ImplOpenGL2_NewFrame();
        } else {
            ImGui_ImplOpenGL3_NewFrame();
        }
        their_font_ = atlas.TexID;
        atlas.SetTexID(our_font_);
    }

    void TearDown() override {
        if (backend_started_) {
            if (legacy_) {
                ImGui_ImplOpenGL2_Shutdown();
            } else {
                ImGui_ImplOpenGL3_Shutdown();
            }
        }
        if (imgui_ != nullptr) {
            ImGui::DestroyContext(imgui_);
        }
        if (gl_.has_context()) {
            shared_fonts().atlas()->SetTexID(our_font_);
            ours_.release(target_);
            ours_.shutdown();
            glDeleteTextures(1, &image_);
        }
        gl_.close();
    }

    Image read_back() {
        Image pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void clear() {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    GlRenderer ours_;
    GlTarget target_;
    ImTextureID our_font_ = nullptr;
    ImTextureID their_font_ = nullptr;
    GLuint image_ = 0;
    bool legacy_ = false;

private:
    test::OffscreenGl gl_;
    ImGuiContext* imgui_ = nullptr;
    bool backend_started_ = false;
};

TEST_P(GlRendererParity, GivesThePixelsOfImGuisOpenGl3Backend) {
    const RenderScene& scene = GetParam();
    // A few frames first: windows take their size in the frames after their first.
    for (int frame = 0; frame < 3; ++frame) {
        ImGui::NewFrame();
        scene.draw(texture_id(image_));
        ImGui::Render();
    }
    ImDrawData* data = ImGui::GetDrawData();
    ASSERT_GT(data->TotalVtxCount, 0);
    clear();
    ours_.render(target_, data, kWidth, kHeight);
    const Image mine = read_back();

    // The same draw data, its glyphs pointed at the backend's own copy of the atlas.
    for (int n = 0; n < data->CmdListsCount; ++n) {
        for (ImDrawCmd& cmd : data->CmdLists[n]->CmdBuffer) {
            if (cmd.TextureId == our_font_) {
                cmd.TextureId = their_font_;
            }
        }
    }
    clear();
    if (legacy_) {
        // The fixed pipeline's backend draws from client memory with whatever program and
        // buffers are bound: none of ours may stay.
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (GLuint attribute = 0; attribute < 3; ++attribute) {
            glDisableVertexAttribArray(attribute);
        }
        ImGui_ImplOpenGL2_RenderDrawData(data);
    } else {
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
    const Image theirs = read_back();

    ASSERT_EQ(mine.size(), theirs.size());
    // The OpenGL 2 backend blends the alpha channel as the colours, which no screen shows.
    const std::size_t channels = legacy_ ? 3 : 4;
    std::size_t differing = 0, first = mine.size();
    for (std::size_t i = 0; i < mine.size(); i += 4) {
        if (std::memcmp(&mine[i], &theirs[i], channels) != 0) {
            ++differing;
            first = std::min(first, i / 4);
        }
    }
    const auto rgba = [](const Image& image, std::size_t at) {
        return std::to_string(image[at * 4]) + "," + std::to_string(image[at * 4 + 1]) + "," +
               std::to_string(image[at * 4 + 2]) + "," + std::to_string(image[at * 4 + 3]);
    };
    EXPECT_EQ(differing, 0u) << "first at x " << first % kWidth << ", y from the bottom "
                             << first / kWidth << ": ours " << rgba(mine, first)
                             << ", the backend's " << rgba(theirs, first);
    // Not a blank picture either way.
    std::size_t inked = 0;
    for (std::size_t i = 0; i < mine.size(); i += 4) {
        inked += mine[i] != 9 || mine[i + 1] != 9 || mine[i + 2] != 9 ? 1 : 0;
    }
    EXPECT_GT(inked, mine.size() / 4 / 10);
}

INSTANTIATE_TEST_SUITE_P(Frames, GlRendererParity, ::testing::ValuesIn(kRenderScenes),
                         [](const ::testing::TestParamInfo<RenderScene>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
} // namespace talvane::gui
