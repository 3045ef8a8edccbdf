/*
 * Draws the scope window and turns clicks and wheel turns on it into tuning. draw_scope_window
 * first uploads the waterfall image when it is due, then draws the body: a header with the VFO
 * frequency and the stream button, the span combo, collapsible waterfall settings, the spectrum
 * plot and the waterfall image. draw_spectrum only reports input in a SpectrumResponse, which the
 * body applies. The pointer's position over either plot is kept in scope.cursor and drawn in the
 * next frame. Palette and slider changes rebuild the waterfall; stream and span changes stamp
 * last_user_change and send a CAT command when connected.
 */
#include "gui/scope/scope_window.hpp"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "gui/platform/opaque_image.hpp"
#include "gui/windows/theme.hpp"
#include "gui/windows/widgets.hpp"
#include "station/text_format.hpp"

namespace talvane::gui {

namespace {

// Sizes in pixels: the spectrum plot is 80 tall, and the waterfall keeps 30 free below it but is
// never shorter than 150.
constexpr float kPlotHeight = 80.0f;
constexpr float kPlotRounding = 4.0f;
constexpr float kSegmentThickness = 1.5f;
constexpr std::uint8_t kFillAlpha = 40;
constexpr float kStreamButtonWidth = 150.0f;
constexpr float kStreamButtonHeight = 22.0f;
constexpr float kSpanComboWidth = 110.0f;
constexpr float kPaletteComboWidth = 150.0f;
constexpr float kSliderWidth = 100.0f;
constexpr float kWaterfallMinHeight = 150.0f;
constexpr float kWaterfallBottomRoom = 30.0f;

constexpr Color kPlotCentreLine = rgba(255, 255, 255, 25);
constexpr Color kWaterfallCentreLine = palette::kSignalGreen.with_alpha(30);

constexpr const char* kCentreMark = "▼";

// Extra room before the next item, on top of the item spacing.
void add_space_y(float amount) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + amount);
}

// A label centred vertically in a row `row_height` tall that starts at `row_top`.
void row_label(FontFace face, float size, Color colour, std::string_view text, float row_top,
               float row_height) {
    const float h = text_size(face, size, text).y;
    // Example: a row 22 tall and a label 14 tall put the label 4 below row_top; the max keeps a
    // label taller than the row from rising above row_top.
    ImGui::SetCursorPosY(row_top + std::max(0.0f, (row_height - h) * 0.5f));
    text_colored(face, size, colour, text);
}

void centred_mark(ImDrawList* dl, float x, float top, Color colour) {
    constexpr float size = 9.0f;
    ImFont* f = font(FontFace::Mono, size);
    // The mark is measured so that its middle sits on x.
    const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.0f, kCentreMark);
    dl->AddText(f, size, ImVec2(x - extent.x * 0.5f, top), draw_list_colour(colour), kCentreMark);
}

// Dashes `dash` long every `period` from top down to bottom.
void dashed_vertical(ImDrawList* dl, float x, float top, float bottom, float dash, float period,
                     Color colour) {
    const ImU32 col = draw_list_colour(colour);
    // Example: top 0, bottom 20, dash 4, period 8 draws dashes at 0–4, 8–12 and 16–20, with the
    // last one cut at bottom by the min; the negated test also stops the loop on a NaN y.
    for (int k = 0;; ++k) {
        const float y = top + period * static_cast<float>(k);
        if (!(y < bottom)) {
            break;
        }
        dl->AddLine(ImVec2(x, y), ImVec2(x, std::min(y + dash, bottom)), col, 1.0f);
    }
}

std::optional<float> pointer_fraction(float left, float width) {
    // Nothing is reported when ImGui has no valid mouse position; the fraction is not clamped
    // here, and every caller clamps it to 0..1.
    if (!ImGui::IsMousePosValid()) {
        return std::nullopt;
    }
    return plot_fraction(ImGui::GetIO().MousePos.x, left, width);
}

// The fill under the curve: quads (i, i + 1, bottom of i + 1, bottom of i), all before any
// segment so that the lines lie on top. Batched so that 16-bit indices never overflow.
void draw_fill(ImDrawList* dl, const std::vector<ImVec2>& points, const std::vector<Color>& colours,
               float bottom) {
    // Each batch reserves at most 32768 vertices (8192 quads of 4), well inside the 65536 that a
    // 16-bit index can address.
    constexpr std::size_t kQuadsPerBatch = 8192;
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // Needs at least two points; draw_spectrum calls this only when n >= 2.
    const std::size_t quads = points.size() - 1;
    for (std::size_t first = 0; first < quads; first += kQuadsPerBatch) {
        const std::size_t count = std::min(kQuadsPerBatch, quads - first);
        // Each quad takes 6 indices and 4 vertices; a full batch reserves 49152 and 32768.
        dl->PrimReserve(static_cast<int>(count * 6), static_cast<int>(count * 4));
        for (std::size_t i = first; i < first + count; ++i) {
            // The fill under segment i takes the segment's colour at alpha 40.
            const ImU32 col = draw_list_colour(colours[i].with_alpha(kFillAlpha));
            // base indexes the first of the four vertices this quad writes.
            const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
            dl->PrimWriteVtx(points[i], uv, col);
            dl->PrimWriteVtx(points[i + 1], uv, col);
            dl->PrimWriteVtx(ImVec2(points[i + 1].x, bottom), uv, col);
            dl->PrimWriteVtx(ImVec2(points[i].x, bottom), uv, col);
            // Two triangles, (0, 1, 2) and (0, 2, 3), cover the quad.
            dl->PrimWriteIdx(base);
            dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
            dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
            dl->PrimWriteIdx(base);
            dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
            dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
        }
    }
}

} // namespace

// ---- the spectrum's colours ------------------------------------------------------------------

Color spectrum_colour(float level) {
    // The negated test sends negative levels and NaN to 0; the min below caps the level at 1.
    if (!(level > 0.0f)) {
        level = 0.0f;
    }
    level = std::min(level, 1.0f);
    // The lower half runs from (0, 220, 80) at level 0; level 0.25 gives u 0.5, so R 127.5, G
    // 227.5 and B 40 go to channel_of.
    if (level < 0.5f) {
        const float u = 2.0f * level;
        return Color{channel_of(u * 255.0f), channel_of(u * 15.0f + 220.0f),
                     channel_of(80.0f - u * 80.0f), 255};
    }
    // The upper half keeps red at 255 and lowers green from 235 at level 0.5 to 30 at level 1.
    return Color{255, channel_of((level - 0.5f) * 2.0f * -205.0f + 235.0f), 0, 255};
}

Color spectrum_segment_colour(std::uint8_t left, std::uint8_t right) {
    // A segment's colour comes from the level that spectrum_segment_level derives from both of its
    // end samples.
    return spectrum_colour(spectrum_segment_level(left, right));
}

// ---- the upload rule ------------------------------------------------------------------------

ImTextureID texture_id_of(std::uint64_t stored) {
    // Texture ids are kept as 64-bit integers in ScopeState; both conversions go through
    // uintptr_t, and the drawing code reads 0 as no texture yet.
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(stored));
}

std::uint64_t stored_texture_of(ImTextureID texture) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texture));
}

bool upload_waterfall_if_due(ScopeState& scope, Instant now, const TextureUploader& upload) {
    // The image is uploaded only when it is dirty, at least kWaterfallUploadInterval has passed
    // since the last upload, and an uploader is set; otherwise nothing changes and the next frame
    // tries again.
    if (!scope.image_dirty || now - scope.last_upload < kWaterfallUploadInterval || !upload) {
        return false;
    }
    const std::uint64_t width = scope.scope_waterfall_width;
    const std::uint64_t height = scope.scope_waterfall_height;
    // An empty or inconsistent image has nothing to show; it stays dirty until it is rebuilt.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX ||
        scope.waterfall_image.size() != width * height) {
        return false;
    }
    static_assert(sizeof(Rgba) == 4, "the image is handed over as packed RGBA bytes");
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(scope.waterfall_image.data());
    // The current texture is passed in (0 before the first upload), and the id handed back is
    // stored, since it may differ from the one passed.
    const ImTextureID texture =
        upload(texture_id_of(scope.waterfall_texture), static_cast<int>(width),
               static_cast<int>(height), pixels, 0, static_cast<int>(height));
    scope.waterfall_texture = stored_texture_of(texture);
    // Clearing the flag and stamping the time restart the wait before the next upload.
    scope.image_dirty = false;
    scope.last_upload = now;
    return true;
}

// ---- drawing --------------------------------------------------------------------------------

void draw_scope_window(StationApp& app, const TextureUploader& upload) {
    // The upload comes first, so the waterfall drawn in this frame is the latest upload.
    upload_waterfall_if_due(app.scope, app.now(), upload);
    draw_scope_body(app);
}

void draw_scope_body(StationApp& app) {
    ScopeState& scope = app.scope;

    draw_scope_header(app);
    add_space_y(4.0f);
    draw_span_combo(app);
    add_space_y(4.0f);
    // A group header at rest, not a selected item: the widget fill, not the selection's.
    ImGui::PushStyleColor(ImGuiCol_Header, current_visuals().inactive_fill.vec4());
    const bool settings_open = ImGui::CollapsingHeader("⚙ Réglages Cascade & Couleurs");
    ImGui::PopStyleColor();
    if (settings_open) {
        draw_waterfall_settings(scope);
    }
    add_space_y(6.0f);
    text_colored(FontFace::Regular, 11.0f, panel_label_colour(palette::kLabelGrey),
                 "Spectre FFT en Temps Réel");

    // The cursor drawn in this frame is the one the pointer gave in the previous frame.
    const std::optional<float> cursor = scope.cursor;
    // draw_spectrum only reports input; tuning is applied here from its response.
    const SpectrumResponse response =
        draw_spectrum(scope.smoothed_line, cursor, app.tuning.frequency, scope.scope_span);
    if (response.click_fraction) {
        set_frequency(
            app, click_frequency(app.tuning.frequency, scope.scope_span, *response.click_fraction));
    }
    if (response.wheel_moved) {
        // Wrapping unsigned arithmetic, read back as signed: a step below zero arrives
        // negative and set_frequency raises it to its floor.
        const std::uint64_t stepped =
            app.tuning.frequency +
            app.tuning.vfo_step * static_cast<std::uint64_t>(response.wheel_direction);
        set_frequency(app, static_cast<std::int64_t>(stepped));
    }

    add_space_y(6.0f);
    // The cursor's frequency appears in the title only while the pointer gave a position in the
    // previous frame.
    const std::string title =
        cursor ? fmt::format("Historique Cascade (Waterfall) - Curseur : {} MHz (Cliquer pour "
                             "accorder)",
                             cursor_mhz_text(app.tuning.frequency, scope.scope_span, *cursor))
               : std::string("Historique Cascade (Waterfall) - Cliquer pour accorder");
    text_colored(FontFace::Regular, 11.0f, panel_label_colour(palette::kLabelGrey), title);

    // The spectrum's hover is the default; a hover over the waterfall, written later, takes its
    // place.
    std::optional<float> new_cursor = response.hover_fraction;
    // The waterfall and its input exist only once a texture has been uploaded; until then only the
    // spectrum sets the cursor.
    if (scope.waterfall_texture != 0) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        // Example: 400 pixels of height left gives an image 370 tall; 100 left gives 150, the
        // floor.
        const ImVec2 size(std::max(avail.x, 1.0f),
                          std::max(avail.y - kWaterfallBottomRoom, kWaterfallMinHeight));
        // The invisible button takes the clicks and hover, and the image is drawn over its
        // rectangle.
        const bool clicked = ImGui::InvisibleButton("##waterfall_image", size);
        const bool hovered = ImGui::IsItemHovered();
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        const float left = min.x;
        const float top = min.y;
        const float bottom = max.y;
        const float w = max.x - min.x;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        add_opaque_image(dl, texture_id_of(scope.waterfall_texture), min, max);

        const float centre = left + w / 2.0f;
        centred_mark(dl, centre, top + 4.0f, kWaterfallCentreMark);
        dashed_vertical(dl, centre, top, bottom, 4.0f, 8.0f, kWaterfallCentreLine);

        if (hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (const auto fraction = pointer_fraction(left, w)) {
                new_cursor = std::clamp(*fraction, 0.0f, 1.0f);
            }
            const float wheel = ImGui::GetIO().MouseWheel;
            if (wheel != 0.0f) {
                // The wheel here steps the frequency directly by one vfo_step; stepping down past
                // zero wraps and reads back negative, as above.
                const std::uint64_t stepped = wheel > 0.0f
                                                  ? app.tuning.frequency + app.tuning.vfo_step
                                                  : app.tuning.frequency - app.tuning.vfo_step;
                set_frequency(app, static_cast<std::int64_t>(stepped));
            }
        }
        if (clicked) {
            if (const auto fraction = pointer_fraction(left, w)) {
                set_frequency(app,
                              click_frequency(app.tuning.frequency, scope.scope_span, *fraction));
            }
        }

        // The line marks the previous frame's cursor, or the centre when there is none.
        const float x = left + w * cursor.value_or(0.5f);
        dl->AddLine(ImVec2(x, top), ImVec2(x, bottom), draw_list_colour(kCursorLine), 1.0f);
    }
    // The cursor becomes empty when the pointer was over neither plot.
    scope.cursor = new_cursor;
}

void draw_scope_header(StationApp& app) {
    // The label, the frequency and the button all start from this saved top, so they line up in
    // one row.
    const float row_top = ImGui::GetCursorPosY();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 4.0f);
    row_label(FontFace::Bold, 11.0f, panel_text_colour(palette::kHintGrey), "FRÉQ VFO:", row_top,
              kStreamButtonHeight);
    ImGui::SameLine();
    const Color colour =
        app.selected_theme == Theme::Light ? palette::kLightAccent : palette::kSignalGreen;
    row_label(FontFace::MonoBold, 18.0f, colour,
              fmt::format("{} MHz", format_frequency(app.tuning.frequency)), row_top,
              kStreamButtonHeight);
    ImGui::SameLine();
    const float room = ImGui::GetContentRegionAvail().x;
    // The button is pushed to the right edge only when the row has more room than its width;
    // otherwise it follows the frequency directly.
    if (room > kStreamButtonWidth) {
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - kStreamButtonWidth);
    }
    // row_label moved the cursor down, so the button is put back at the row's top.
    ImGui::SetCursorPosY(row_top);
    draw_stream_button(app);
}

void draw_stream_button(StationApp& app) {
    ScopeState& scope = app.scope;
    // The id stays the same whichever caption shows.
    const char* label = scope.scope_enabled ? "DÉSACTIVER LE FLUX###scope_stream"
                                            : "ACTIVER LE FLUX###scope_stream";
    if (draw_styled_button(label, scope.scope_enabled, kStreamButtonWidth, kStreamButtonHeight)) {
        // The state flips first, so the command sends the new value.
        scope.scope_enabled = !scope.scope_enabled;
        app.link.last_user_change = app.now();
        send_command_when_connected(app, CatCommand::set_scope_enabled(scope.scope_enabled));
    }
}

void draw_span_combo(StationApp& app) {
    ScopeState& scope = app.scope;
    // The span before the combo is kept so that a choice made in the list this frame can be
    // detected.
    const std::uint32_t before = scope.scope_span;
    ImGui::AlignTextToFramePadding();
    text_styled(FontFace::Bold, kBodyFontSize, "Span :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kSpanComboWidth);
    const std::string closed = span_entry_text(scope.scope_span);
    if (ImGui::BeginCombo("##scope_span_inline_cb", closed.c_str())) {
        draw_span_list(scope.scope_span);
        ImGui::EndCombo();
    }
    // Only an actual change sends a command; choosing the span already in use sends nothing.
    if (scope.scope_span != before) {
        app.link.last_user_change = app.now();
        send_command_when_connected(app, CatCommand::set_scope_span(scope.scope_span));
    }
}

void draw_span_list(std::uint32_t& span) {
    for (const SpanChoice& choice : kSpanChoices) {
        // The entries are literals, so their text is NUL-terminated.
        if (draw_selectable(choice.text.data(), span == choice.span)) {
            span = choice.span;
        }
    }
}

void draw_waterfall_settings(ScopeState& scope) {
    draw_palette_combo(scope);
    add_space_y(4.0f);
    draw_waterfall_sliders(scope);
}

void draw_palette_combo(ScopeState& scope) {
    label_before_widget("Palette :");
    ImGui::SetNextItemWidth(kPaletteComboWidth);
    const std::string closed(palette_name(scope.scope_waterfall_palette));
    if (ImGui::BeginCombo("##palette_inline_cb", closed.c_str())) {
        draw_palette_list(scope);
        ImGui::EndCombo();
    }
}

void draw_palette_list(ScopeState& scope) {
    // An out-of-range stored index highlights the last name; with 4 names, index 9 highlights
    // entry 3. The stored value changes only when an entry is chosen.
    const std::size_t current =
        std::min<std::size_t>(scope.scope_waterfall_palette, kPaletteNames.size() - 1);
    for (std::size_t i = 0; i < kPaletteNames.size(); ++i) {
        // Re-choosing the current palette recolours as well.
        if (draw_selectable(kPaletteNames[i].data(), i == current)) {
            scope.scope_waterfall_palette = static_cast<std::uint8_t>(i);
            rebuild_waterfall(scope);
        }
    }
}

void draw_waterfall_sliders(ScopeState& scope) {
    label_before_widget("Seuil de Bruit :");
    ImGui::SetNextItemWidth(kSliderWidth);
    // SliderFloat returns true when the value changes, so dragging rebuilds the waterfall in each
    // frame it moves; the offset spans 0–150 dB and the gain 0.5–5.
    if (ImGui::SliderFloat("##scope_waterfall_offset", &scope.scope_waterfall_offset, 0.0f, 150.0f,
                           "%.1fdB")) {
        rebuild_waterfall(scope);
    }
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    ImGui::TextUnformatted("Contraste :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kSliderWidth);
    if (ImGui::SliderFloat("##scope_waterfall_gain", &scope.scope_waterfall_gain, 0.5f, 5.0f,
                           "%.2fx")) {
        rebuild_waterfall(scope);
    }
}

SpectrumResponse draw_spectrum(std::span<const std::uint8_t> line, std::optional<float> cursor,
                               std::uint64_t frequency, std::uint32_t span) {
    SpectrumResponse response;
    // The width is at least 1, so the fractions computed from w never divide a zero width.
    const float avail = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool clicked = ImGui::InvisibleButton("##spectrum_plot", ImVec2(avail, kPlotHeight));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float left = min.x;
    const float top = min.y;
    const float right = max.x;
    const float bottom = max.y;
    const float w = right - left;
    const float h = bottom - top;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Clipping keeps the fill, the lines and the cursor label inside the plot.
    dl->PushClipRect(min, max, true);
    dl->AddRectFilled(min, max, draw_list_colour(kPlotFill), kPlotRounding);
    const ImU32 grid = draw_list_colour(kPlotGrid);
    // Nine vertical lines cut the width into tenths and three horizontal lines cut the height into
    // quarters; with w 500 the vertical lines fall 50 apart.
    for (int k = 1; k <= 9; ++k) {
        const float x = left + static_cast<float>(k) * (w / 10.0f);
        dl->AddLine(ImVec2(x, top), ImVec2(x, bottom), grid, 1.0f);
    }
    for (int k = 1; k <= 3; ++k) {
        const float y = top + static_cast<float>(k) * (h / 4.0f);
        dl->AddLine(ImVec2(left, y), ImVec2(right, y), grid, 1.0f);
    }

    const float centre = left + w / 2.0f;
    dashed_vertical(dl, centre, top, bottom, 3.0f, 6.0f, kPlotCentreLine);
    centred_mark(dl, centre, top + 4.0f, palette::kSignalGreen);

    // With no cursor the line and the label sit at the centre, fraction 0.5.
    const float c = cursor.value_or(0.5f);
    const float x_c = left + c * w;
    dl->AddLine(ImVec2(x_c, top), ImVec2(x_c, bottom), draw_list_colour(kCursorLine), 1.0f);

    const std::size_t n = line.size();
    // At least two samples are needed to draw one segment.
    if (n >= 2) {
        const PlotRect plot{left, top, right, bottom};
        std::vector<ImVec2> points(n);
        for (std::size_t i = 0; i < n; ++i) {
            const PlotPoint p = spectrum_point(plot, i, n, line[i]);
            points[i] = ImVec2(p.x, p.y);
        }
        // Segment i joins points i and i + 1, so n samples give n - 1 colours.
        std::vector<Color> colours(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            colours[i] = spectrum_segment_colour(line[i], line[i + 1]);
        }
        // The fill goes in first so that the segment lines are drawn on top of it.
        draw_fill(dl, points, colours, bottom);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            dl->AddLine(points[i], points[i + 1], draw_list_colour(colours[i]), kSegmentThickness);
        }
    }

    {
        constexpr float size = 10.0f;
        const std::string label = cursor_mhz_text(frequency, span, c) + " MHz";
        ImFont* f = font(FontFace::Mono, size);
        const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.0f, label.c_str());
        // cursor_label_left places the label from the cursor's fraction, its x and the label's
        // width.
        const float x = cursor_label_left(c, x_c, extent.x);
        dl->AddText(f, size, ImVec2(x, top + 6.0f), draw_list_colour(kCursorLabel), label.c_str());
    }
    dl->PopClipRect();

    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (const auto fraction = pointer_fraction(left, w)) {
            response.hover_fraction = std::clamp(*fraction, 0.0f, 1.0f);
        }
        const float wheel = ImGui::GetIO().MouseWheel;
        if (wheel != 0.0f) {
            response.wheel_moved = true;
            // Only the wheel's sign is kept, so one frame moves the frequency by at most one step.
            response.wheel_direction = wheel > 0.0f ? 1 : -1;
        }
    }
    if (clicked) {
        if (const auto fraction = pointer_fraction(left, w)) {
            // A click is reported only with a valid pointer position, clamped to 0..1 like the
            // hover.
            response.click_fraction = std::clamp(*fraction, 0.0f, 1.0f);
        }
    }
    return response;
}

} // namespace talvane::gui
