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

// ---- pure computations ----------------------------------------------------------------------

struct SpanChoice {
    std::uint32_t span; // full scope span, Hz
    std::string_view text;
};

// The span chooser's entries, in order.
inline constexpr std::array<SpanChoice, 8> kSpanChoices = {{
    {5'000, "±2.5 kHz"},
    {10'000, "±5.0 kHz"},
    {20'000, "±10 kHz"},
    {50'000, "±25 kHz"},
    {100'000, "±50 kHz"},
    {200'000, "±100 kHz"},
    {500'000, "±250 kHz"},
    {1'000'000, "±500 kHz"},
}};

// The chooser offers the spans the link carries, in their order.
constexpr bool span_choices_are_the_link_spans() {
    for (std::size_t i = 0; i < kSpanChoices.size(); ++i) {
        if (kSpanChoices[i].span != kScopeFullSpans[i]) {
            return false;
        }
    }
    return kSpanChoices.size() == kScopeFullSpans.size();
}
static_assert(span_choices_are_the_link_spans());

// The chooser's text for a span; a span off the list shows its half in whole kHz.
std::string span_entry_text(std::uint32_t span);

// The rounding step of cursor and click frequencies: 100 Hz up to a 50 kHz span, else 1 kHz.
std::uint32_t cursor_step_hz(std::uint32_t span);

// The frequency under a fraction of the plot's width (0 left, 1 right, 0.5 the tuned
// frequency), rounded to cursor_step_hz. The offset is single precision, the sum double.
double cursor_frequency_hz(std::uint64_t frequency, std::uint32_t span, float fraction);

// cursor_frequency_hz as the value handed to set_frequency: NaN gives 0, out-of-range values
// saturate.
std::int64_t click_frequency(std::uint64_t frequency, std::uint32_t span, float fraction);

// cursor_frequency_hz in MHz with 4 decimals (100 Hz steps) or 3 (1 kHz steps), no unit.
std::string cursor_mhz_text(std::uint64_t frequency, std::uint32_t span, float fraction);

// The colour of a spectrum level (0..1, clamped here): green, through yellow at 0.5, to red.
Color spectrum_colour(float level);

// The colour of the segment between two neighbouring points of the line.
Color spectrum_segment_colour(std::uint8_t left, std::uint8_t right);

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
