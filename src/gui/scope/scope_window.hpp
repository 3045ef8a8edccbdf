// The content of the spectrum scope window: header with the tuned frequency and the stream
// button, span chooser, waterfall settings, the live spectrum plot and the waterfall image.
// A click on the plot or the waterfall tunes there, the wheel over them steps by vfo_step.
//
// The window itself (native viewport, geometry, its own wheel and arrow-key tuning) is the
// shell's; it calls draw_scope_window inside the window's content panel every frame.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

#include "comm/civ_types.hpp"
#include "gui/windows/theme.hpp"
#include "station/scope/scope_plot.hpp"
#include "station/scope/scope_state.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// Uploads RGBA pixels (4 bytes per pixel, rows top to bottom) as a texture and answers its id;
// the arguments are those of WindowHost::upload_rgba.
using TextureUploader =
    std::function<ImTextureID(ImTextureID existing, int width, int height, const std::uint8_t* rgba,
                              int row_begin, int row_end)>;

// What the spectrum plot saw of the pointer in this frame.
struct SpectrumResponse {
    bool wheel_moved = false;            // pointer over the plot and a vertical wheel movement
    std::int64_t wheel_direction = 0;    // +1 upwards, -1 downwards; only with wheel_moved
    std::optional<float> hover_fraction; // pointer's x over the plot, 0..1
    std::optional<float> click_fraction; // where a primary click landed, as hover_fraction
};

// ---- the spectrum's colours ------------------------------------------------------------------

// The colour of a spectrum level (0..1, clamped here): green, through yellow at 0.5, to red.
Color spectrum_colour(float level);

// The colour of the segment between two neighbouring points of the line.
Color spectrum_segment_colour(std::uint8_t left, std::uint8_t right);

// The plot's and the waterfall's fixed colours, the same in every theme.
inline constexpr Color kPlotFill = rgb(10, 12, 10);
inline constexpr Color kPlotGrid = rgb(25, 30, 25);
inline constexpr Color kCursorLabel = rgb(255, 235, 59);           // the cursor's frequency
inline constexpr Color kCursorLine = kCursorLabel.with_alpha(140); // on the plot and the waterfall
inline constexpr Color kWaterfallCentreMark = rgb(255, 87, 34);

// ---- the upload rule ------------------------------------------------------------------------

inline constexpr std::chrono::milliseconds kWaterfallUploadInterval{33};

ImTextureID texture_id_of(std::uint64_t stored);
std::uint64_t stored_texture_of(ImTextureID texture);

// Uploads the whole waterfall image when it changed and at least 33 ms passed since the last
// upload; keeps the new texture id, clears image_dirty and stamps last_upload. True when it
// uploaded.
bool upload_waterfall_if_due(ScopeState& scope, Instant now, const TextureUploader& upload);

// ---- drawing, into the current ImGui window -------------------------------------------------

void draw_scope_window(StationApp& app, const TextureUploader& upload);

void draw_scope_body(StationApp& app);
void draw_scope_header(StationApp& app);
void draw_stream_button(StationApp& app);
void draw_span_combo(StationApp& app);
void draw_span_list(std::uint32_t& span);
void draw_waterfall_settings(ScopeState& scope);
void draw_palette_combo(ScopeState& scope);
void draw_palette_list(ScopeState& scope);
void draw_waterfall_sliders(ScopeState& scope);

// The 80-point spectrum plot across the available width, centred on `frequency`; the cursor
// line and label show `cursor` (the centre when none).
SpectrumResponse draw_spectrum(std::span<const std::uint8_t> line, std::optional<float> cursor,
                               std::uint64_t frequency, std::uint32_t span);

} // namespace talvane::gui
