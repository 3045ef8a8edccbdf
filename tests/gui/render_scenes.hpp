// Frames drawn the same way by two renderers in the renderer tests: a window of widgets on the
// panel background, and loose shapes, text and images as the windows draw them.
#pragma once

#include <functional>

#include <imgui.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/opaque_image.hpp"
#include "gui/platform/panel_background.hpp"
#include "gui/windows/theme.hpp"

namespace talvane::gui {

// A named frame recipe; draw receives the texture that image-drawing scenes place on screen.
struct RenderScene {
    const char* name;
    std::function<void(ImTextureID image)> draw;
};

// Fills the whole display with one dark-themed window; the flags from paint_panel_background are
// passed to Begin, and the border is painted inside it.
inline void widgets_window(ImTextureID) {
    apply_theme(build_theme_style(Theme::Dark));
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    const ImGuiWindowFlags flags = paint_panel_background();
    ImGui::Begin("fenêtre", nullptr, flags | ImGuiWindowFlags_NoSavedSettings);
    paint_panel_border(flags);
    ImGui::TextUnformatted("Réception 14.074000 MHz");
    // Statics keep the checkbox and slider values across frames, so each renderer draws the same
    // ticked box and 0.4 level.
    static bool ticked = true;
    ImGui::Checkbox("Préampli", &ticked);
    static float level = 0.4f;
    ImGui::SliderFloat("Gain", &level, 0.0f, 1.0f);
    ImGui::Button("ACTIVER LE FLUX", ImVec2(150, 22));
    ImGui::Separator();
    ImGui::CollapsingHeader("⚙ Réglages");
    ImGui::ProgressBar(0.6f);
    ImGui::End();
}

// Draws straight onto the background draw list under the light theme, so no window is involved.
inline void shapes(ImTextureID image) {
    apply_theme(build_theme_style(Theme::Light));
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddRectFilled(ImVec2(4, 4), ImVec2(120, 60), IM_COL32(10, 12, 10, 255), 4.0f);
    // Forty short lines make a zigzag whose heights cycle through 7 steps, while the green channel
    // drops by 3 per line, from 200 to 83.
    for (int i = 0; i < 40; ++i) {
        const float x = 6.0f + 2.9f * static_cast<float>(i);
        dl->AddLine(ImVec2(x, 50.0f - static_cast<float>(i % 7) * 5.0f),
                    ImVec2(x + 2.9f, 50.0f - static_cast<float>((i + 1) % 7) * 5.0f),
                    IM_COL32(255, 200 - i * 3, 40, 255), 1.5f);
    }
    // A segment count of 0 lets ImGui choose the circle's tessellation.
    dl->AddCircle(ImVec2(170, 40), 30.0f, IM_COL32(0, 230, 118, 200), 0, 2.0f);
    dl->AddTriangleFilled(ImVec2(220, 10), ImVec2(300, 30), ImVec2(240, 70),
                          IM_COL32(255, 87, 34, 40));
    dl->AddText(shared_fonts().get(FontFace::MonoBold, 18), 18.0f, ImVec2(10, 80),
                IM_COL32(0, 230, 118, 255), "14.074.000 MHz ▼");
    dl->AddText(shared_fonts().get(FontFace::Regular, 11), 11.0f, ImVec2(10, 110),
                IM_COL32(220, 220, 220, 255), "Historique Cascade (Waterfall)");
    // Stretched with linear filtering, as the waterfall is.
    dl->AddImage(image, ImVec2(10, 130), ImVec2(310, 230));
    // Draws only the UV window from (0.2, 0.1) to (0.9, 0.8) of the same texture, through the
    // opaque-image path.
    add_opaque_image(dl, image, ImVec2(200, 80), ImVec2(300, 125), ImVec2(0.2f, 0.1f),
                     ImVec2(0.9f, 0.8f));
    dl->AddLine(ImVec2(160, 130), ImVec2(160, 230), IM_COL32(255, 235, 59, 140), 1.0f);
}

inline const RenderScene kRenderScenes[] = {{"Widgets", widgets_window}, {"Shapes", shapes}};

} // namespace talvane::gui
