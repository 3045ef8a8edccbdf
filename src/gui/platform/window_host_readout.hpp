// What tests and the picture tool read of a window host, beyond what the shell and the
// windows use: a window's last frame, whether it is on screen, its SDL window (to address
// input to it) and a copy of the pixels it presents (kept by the presenter when asked). An
// empty id names the main window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "gui/platform/window_host.hpp"

namespace talvane::gui {

// Pixels of one presented frame, rows top to bottom, 4 bytes (R, G, B, A) per pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The frame of a window as last drawn (any_item_active included); null for an unknown id.
const ViewportFrame* viewport_frame(const WindowHost& host, const std::string& id);

// Whether the native window is on screen (created and not hidden).
bool is_visible(const WindowHost& host, const std::string& id);

// The SDL window id of the native window; 0 when it does not exist (yet).
std::uint32_t native_window_id(const WindowHost& host, const std::string& id);

// Whether the host draws with OpenGL (else with the software rasteriser).
bool draws_with_opengl(const WindowHost& host);

// The pixels of an image uploaded with upload_rgba, as they were handed over; none for an id
// that names no image (never uploaded, or replaced).
std::optional<RgbaImage> uploaded_image(const WindowHost& host, ImTextureID id);

// Keeps a copy of what the next end_frame() presents in that window; take_capture() hands it
// over once (empty until then).
void capture_next_frame(WindowHost& host, const std::string& id);
std::optional<RgbaImage> take_capture(WindowHost& host, const std::string& id);

} // namespace talvane::gui
