#include "gui/platform/panel_background.hpp"

#include <cmath>
#include <cstdint>

#include <GL/gl.h>
#include <imgui_internal.h>

namespace talvane::gui {

namespace {

// The callback's data: the panel colour in the low 32 bits, the corner squares' side in
// points above it.
std::uint64_t pack(ImU32 colour, int corner) {
    return static_cast<std::uint64_t>(colour) | static_cast<std::uint64_t>(corner) << 32;
}
PanelBackgroundStep unpack(const ImDrawCmd& cmd) {
    const auto data =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
    return PanelBackgroundStep{static_cast<ImU32>(data & 0xFFFFFFFFu),
                               static_cast<int>(data >> 32)};
}

// Run by the renderer: the whole framebuffer takes the panel colour, the corner squares
// keep the clear colour for the rounded corners drawn over them next.
void clear_to_panel(const ImDrawList*, const ImDrawCmd* cmd) {
    const PanelBackgroundStep step = unpack(*cmd);
    const ImVec4 panel = ImGui::ColorConvertU32ToFloat4(step.colour);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];

    glDisable(GL_SCISSOR_TEST);
    glClearColor(panel.x, panel.y, panel.z, panel.w);
    glClear(GL_COLOR_BUFFER_BIT);
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const int cw = corner_pixels(step.corner, scale.x, width);
    const int ch = corner_pixels(step.corner, scale.y, height);
    if (cw > 0 && ch > 0) {
        glEnable(GL_SCISSOR_TEST);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        const int xs[] = {0, width - cw};
        const int ys[] = {0, height - ch};
        for (int x : xs) {
            for (int y : ys) {
                glScissor(x, y, cw, ch);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        }
    }
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glEnable(GL_SCISSOR_TEST);
}

} // namespace

std::optional<PanelBackgroundStep> panel_background_step(const ImDrawCmd& cmd) {
    if (cmd.UserCallback != clear_to_panel) {
        return std::nullopt;
    }
    return unpack(cmd);
}

int corner_pixels(int corner, float scale, int size) {
    const float side = std::ceil(static_cast<float>(corner) * scale);
    if (!(side > 0.0f)) {
        return 0;
    }
    return side < static_cast<float>(size) ? static_cast<int>(side) : size;
}

ImGuiWindowFlags paint_panel_background() {
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_WindowBg);
    if ((colour & IM_COL32_A_MASK) != IM_COL32_A_MASK) {
        return ImGuiWindowFlags_None;
    }
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    const float rounding = ImGui::GetStyle().WindowRounding;
    // The arc and its anti-aliased fringe lie within the rounding plus two points.
    const int corner = rounding > 0.0f ? static_cast<int>(std::ceil(rounding)) + 2 : 0;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddCallback(clear_to_panel,
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(pack(colour, corner))));
    // The rounded rectangle ImGui would paint, where it differs from the plain colour.
    const float c = static_cast<float>(corner);
    const ImVec2 corners[] = {{0, 0}, {size.x - c, 0}, {0, size.y - c}, {size.x - c, size.y - c}};
    for (const ImVec2& at : corners) {
        if (corner == 0) {
            break;
        }
        dl->PushClipRect(at, ImVec2(at.x + c, at.y + c));
        dl->AddRectFilled(ImVec2(0, 0), size, colour, rounding);
        dl->PopClipRect();
    }
    return ImGuiWindowFlags_NoBackground;
}

void paint_panel_border(ImGuiWindowFlags flags) {
    if ((flags & ImGuiWindowFlags_NoBackground) == 0) {
        return;
    }
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->WindowBorderSize <= 0.0f) {
        return;
    }
    // Decorations are clipped to the whole window, not to its content.
    ImDrawList* dl = window->DrawList;
    const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    dl->PushClipRect(window->Pos, max, false);
    dl->AddRect(window->Pos, max, ImGui::GetColorU32(ImGuiCol_Border), window->WindowRounding, 0,
                window->WindowBorderSize);
    dl->PopClipRect();
}

} // namespace talvane::gui
