// The background of the one ImGui window that fills a native window, painted mostly by
// clearing the framebuffer: a software rasteriser would otherwise shade every pixel of it in
// every presented frame. The picture is the one ImGui paints (the style's window colour, the
// window rounding with the framebuffer's clear colour in the corners).
#pragma once

#include <optional>

#include <imgui.h>

namespace talvane::gui {

// What the background step in a draw list asks of a renderer that draws it itself: the whole
// framebuffer in the panel colour, then squares of `corner` points in each corner back to the
// clear colour (the rounded corners are drawn over them next). Called as a draw callback, the
// step does this with OpenGL.
struct PanelBackgroundStep {
    ImU32 colour = 0;
    int corner = 0;
};
std::optional<PanelBackgroundStep> panel_background_step(const ImDrawCmd& cmd);

// A corner square's side in framebuffer pixels, rounded up, within [0, size] (a corner or a
// scale out of range, NaN included, gives one of the bounds).
int corner_pixels(int corner, float scale, int size);

// Call in the frame before Begin() of a window placed at (0, 0) with the display's size, and
// give the window the answered flags. An opaque background is painted now, under every
// window of the frame, and the answer keeps the window from painting it again; any other
// background is left to the window (no flags).
ImGuiWindowFlags paint_panel_background();

// Call right after that Begin(), with the same flags: the window's outer border, which ImGui
// leaves out with its background, in its place among the window's decorations.
void paint_panel_border(ImGuiWindowFlags flags);

} // namespace talvane::gui
