// The bands, memories and EiBi window. Everything is rebuilt from StationApp each frame; a
// choice made by a click in a list is applied once that list has been drawn completely, so a
// list is never changed while it is being walked.

#include "gui/tools/bands_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "database/eibi.hpp"
#include "database/settings.hpp"
#include "gui/platform/desktop.hpp"
#include "gui/tools/tool_widgets.hpp"
#include "gui/windows/widgets.hpp"
#include "station/text_format.hpp"
#include "station/tools/memory_tools.hpp"

namespace talvane::gui {

namespace {

// The texts with pictograms that this window draws; the font atlas bakes their characters.
constexpr const char* kInBandMark = "★";
// Drawn bold at size 10 as the first text of each nearby memory row, ahead of its frequency.
constexpr const char* kMemoryMark = "★ MEM";
constexpr const char* kOnAirMark = "●";
constexpr const char* kOffAirMark = "○";
constexpr const char* kSearchButton = "🔍";
constexpr const char* kInfoButton = "ℹ";
constexpr const char* kDownloadButton = "📥 Télécharger";

using tools::draw_text_at;

using palette::kHintGrey;
using palette::kRowFrequency;
using palette::kRowName;
using palette::kSkyBlue;

// Goes on top of kOnAirRowFill: the same green, at alpha 150 for the edge against 45 for the fill.
constexpr Color kOnAirOutline = rgba(46, 125, 50, 150);
// A nearby memory row gets both of these every frame, the outline first and then the faint fill
// (alpha 20) over it and over any hover tint.
constexpr Color kNearbyMemoryFill = kSkyBlue.with_alpha(20);
constexpr Color kNearbyMemoryOutline = kSkyBlue.with_alpha(120);
constexpr Color kNearbyHover = rgba(255, 255, 255, 10);
constexpr Color kTimeYellow = rgb(255, 255, 0);
constexpr Color kOnAirName = rgb(240, 240, 240);
constexpr Color kOffAirName = rgb(120, 120, 120);

// Every click row in this window is this tall, and its texts and its search button are centred
// vertically within it.
constexpr float kRowHeight = 24.0f;
constexpr float kRowRounding = 4.0f;
constexpr float kRowPadding = 6.0f; // left margin inside a row and gap between its texts
// Width taken off a nearby row's click area, so that the search button sits to the right of the
// row instead of inside its click rectangle.
constexpr float kSearchColumn = 32.0f;
constexpr float kBandButtonHeight = 22.0f;
constexpr float kTabListMaxHeight = 240.0f;
constexpr float kNearbyMaxHeight = 280.0f;

// Whole seconds since the epoch from the system clock; duration_cast drops the fraction. It is
// used only when hooks.utc_seconds is empty.
std::int64_t system_utc_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Left-to-right texts inside a row rectangle, each centred vertically.
class RowTexts {
public:
    // The texts end `kRowPadding` before the screen x `right`, cut with an ellipsis there.
    RowTexts(ImVec2 min, float height, float right)
        : x_(min.x + kRowPadding), right_(right - kRowPadding), top_(min.y), height_(height) {}
    // Centres each text vertically. For example, a 24 px row and a 14 px tall text give y = top +
    // floor(5) = top + 5. It then moves x_ past the width that was actually drawn (the clipped
    // width) plus kRowPadding, so the next text starts after it.
    void add(FontFace face, float size, Color colour, std::string_view text) {
        const ImVec2 extent = text_size(face, size, text);
        const float y = top_ + std::floor((height_ - extent.y) * 0.5f);
        x_ += tools::draw_text_clipped_at(ImVec2(x_, y), face, size, colour, text, right_).x +
              kRowPadding;
    }

private:
    // Left edge of the next text. Only add moves it, and only rightwards.
    float x_;
    // Clip limit passed to every add; a text that would cross it ends in an ellipsis.
    float right_;
    float top_;
    float height_;
};

// A click-sensing rectangle of the given width, kRowHeight tall, at the cursor.
struct RowRect {
    ImVec2 min;
    ImVec2 max;
    bool clicked = false;
    bool hovered = false;
};

// The rectangle's max is read back from ImGui after the button is laid out. The width is clamped
// to 1 because InvisibleButton does not accept a zero size; a nearby row with less than
// kSearchColumn available would otherwise ask for a negative width. Every row uses the same
// "##row" label, so callers push a distinct ID around each call.
RowRect sense_row(float width) {
    RowRect r;
    r.min = ImGui::GetCursorScreenPos();
    r.clicked = ImGui::InvisibleButton("##row", ImVec2(std::max(width, 1.0f), kRowHeight));
    r.hovered = ImGui::IsItemHovered();
    r.max = ImGui::GetItemRectMax();
    return r;
}

// Goes into the window draw list after the button, so it covers earlier items but lies under the
// texts that RowTexts adds afterwards.
void fill(const RowRect& r, Color c) {
    ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, draw_list_colour(c), kRowRounding);
}
void outline(const RowRect& r, Color c) {
    ImGui::GetWindowDrawList()->AddRect(r.min, r.max, draw_list_colour(c), kRowRounding, 0, 1.0f);
}
// Also switches the pointer to a hand, to show the row is clickable.
void hover_fill(const RowRect& r, Color c) {
    fill(r, c);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

// --- tab row ------------------------------------------------------------------------------

void draw_tab_row(StationApp& app) {
    // The "###tab_bands" part keeps the tab's ID fixed while its visible text gains or loses the
    // in-band mark.
    const std::string bands = fmt::format(
        "BANDES {}###tab_bands",
        is_in_listed_band(app.tuning.frequency, app.connection.selected_radio) ? kInBandMark : "");
    const std::string labels[] = {imgui_text(bands), "MEM.###tab_mem", "EIBI###tab_eibi"};
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The index is cast to BandsTab, so the labels' order has to follow the enum's values.
    for (std::uint8_t value = 0; value < 3; ++value) {
        // hide_text_after_double_hash is true, so the "###..." suffix is left out of the measured
        // width.
        const ImVec2 size = ImGui::CalcTextSize(labels[value].c_str(), nullptr, true);
        if (value > 0) {
            // Wraps to a new line when the label does not fit after the last one.
            const float last_right = ImGui::GetItemRectMax().x;
            const float line_right =
                ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
            // Example: the last tab ends at 200, spacing is 6, the label is 50 wide and the line
            // ends at 250; 256 > 250, so SameLine is skipped and the tab starts a new line.
            if (last_right + spacing + size.x <= line_right) {
                ImGui::SameLine();
            }
        }
        // Given its measured size, the selectable is exactly as wide as its label instead of
        // filling the line.
        if (draw_selectable(labels[value].c_str(), app.bands_window.right_tab == BandsTab{value}, 0,
                            size)) {
            app.bands_window.right_tab = BandsTab{value};
        }
    }
}

// --- bands tab ----------------------------------------------------------------------------

void draw_band_row(StationApp& app, BandRow row, float width) {
    // Only the first button of this row starts a new line; every later one is put on the same
    // line.
    bool first = true;
    for (const BandButton& band : kBandTable) {
        if (band.row != row) {
            continue;
        }
        if (!first) {
            ImGui::SameLine();
        }
        first = false;
        // Each button sees the frequency as it is when drawn, a click before it included.
        if (draw_styled_button(band.label, band_selected(band, app.tuning.frequency), width,
                               kBandButtonHeight)) {
            tune_to(app, band.tune, band.mode);
        }
    }
}

void section_break(Color colour, std::string_view title) {
    vertical_gap(10);
    draw_separator(6);
    vertical_gap(6);
    text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(colour), title);
    vertical_gap(4);
}

void draw_bands_tab(StationApp& app) {
    const float w = ImGui::GetContentRegionAvail().x;
    // A horizontal spacing of 6 matches the gaps taken off below: five buttons have four gaps
    // (24), three have two (12) and two have one (6). Example: w = 300 gives w5 = 276 / 5 − 1 =
    // 54.2. Each width has a floor of 10 for narrow windows.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, ImGui::GetStyle().ItemSpacing.y));

    text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(kSkyBlue), "Radioamateurs HF");
    vertical_gap(4);
    const float w5 = std::max((w - 24.0f) / 5.0f - 1.0f, 10.0f);
    draw_band_row(app, BandRow::Hf1, w5);
    vertical_gap(6);
    draw_band_row(app, BandRow::Hf2, w5);

    const float w3 = std::max((w - 12.0f) / 3.0f - 1.5f, 10.0f);
    // The VHF/UHF/SHF heading and row appear only when band_row_shown allows them for the selected
    // radio.
    if (band_row_shown(BandRow::Vhf, app.connection.selected_radio)) {
        section_break(palette::kSignalGreen, "Radioamateurs VHF / UHF / SHF");
        draw_band_row(app, BandRow::Vhf, w3);
    }

    section_break(kCategoryHeading, "Cibi (11m) & Pirate");
    draw_band_row(app, BandRow::Cb1, w3);
    vertical_gap(6);
    const float w2 = std::max((w - 6.0f) * 0.5f - 1.5f, 10.0f);
    draw_band_row(app, BandRow::Cb2, w2);

    ImGui::PopStyleVar();
}

// --- memory groups tab --------------------------------------------------------------------

bool draw_memory_group_row(std::uint64_t tuned_frequency, const Memory& memory) {
    const RowRect r = sense_row(ImGui::GetContentRegionAvail().x);
    // A memory within 1 kHz of the tuned frequency is highlighted whether or not it is hovered;
    // the hover tint applies only to the other rows.
    if (within_hz(memory.frequency, tuned_frequency, 1000)) {
        fill(r, palette::kNearRowFill);
    } else if (r.hovered) {
        hover_fill(r, palette::kRowHover);
    }
    RowTexts texts(r.min, kRowHeight, r.max.x);
    texts.add(FontFace::Regular, 10, palette::kRowDetail,
              fmt::format("[{}]", mode_text(memory.mode)));
    texts.add(FontFace::Bold, kBodyFontSize, panel_text_colour(kRowFrequency),
              row_mhz_text(memory.frequency));
    texts.add(FontFace::Regular, kBodyFontSize, panel_text_colour(kRowName), memory.name);
    return r.clicked;
}

void draw_memory_groups_tab(StationApp& app) {
    if (app.memories.empty()) {
        ImGui::TextUnformatted("Aucune mémoire.");
        return;
    }
    // This holds a copy and not a pointer, because `group` is a local vector that is destroyed at
    // the end of each category's iteration.
    std::optional<Memory> chosen;
    for (const std::string& category : sorted_categories(app.memories)) {
        text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(kCategoryHeading), category);
        // Scoping by category lets the index IDs below repeat from one group to the next without
        // clashing.
        ImGui::PushID(category.c_str());
        const std::vector<Memory> group = filter_by_category(app.memories, category);
        for (std::size_t i = 0; i < group.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (draw_memory_group_row(app.tuning.frequency, group[i])) {
                chosen = group[i];
            }
            ImGui::PopID();
        }
        ImGui::PopID();
    }
    if (chosen) {
        recall_memory(app, chosen->frequency, chosen->mode, chosen->is_data, chosen->filter,
                      chosen->preamp);
    }
}

// --- EiBi tab -----------------------------------------------------------------------------

bool enter_pressed() {
    // repeat=false, so holding Enter down does not fire a search on each key repeat.
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

void draw_spinner(const UiContextHandle& ui) {
    const float size = ImGui::GetFrameHeight();
    ImGui::Dummy(ImVec2(size, size));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 centre(min.x + size * 0.5f, min.y + size * 0.5f);
    const float radius = size * 0.5f - 2.0f;
    // The arc turns at 6 rad per second of ImGui time and spans 4.2 rad, drawn with 24 segments,
    // in the text colour.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(centre, radius, start, start + 4.2f, 24);
    dl->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
    // The thread repaints only when it has news; the animation needs frames of its own.
    if (ui) {
        // 33 ms gives about 30 frames per second. With an empty handle no repaint is asked for,
        // and the spinner moves only when other frames come.
        ui->request_repaint_after(std::chrono::milliseconds(33));
    }
}

void draw_eibi_tab(StationApp& app, const UiContextHandle& ui) {
    draw_eibi_download_button(app, ui);
    if (!app.eibi.status_text.empty()) {
        // The download's last word (a server's error among them) wraps, so that it reads whole.
        ImGui::PushTextWrapPos(0.0f);
        text_colored(FontFace::Regular, 10, panel_text_colour(kHintGrey), app.eibi.status_text);
        ImGui::PopTextWrapPos();
    }

    text_field("##eibi_query", app.eibi.query, 120.0f, "Fréq / Station");
    // Enter takes the keyboard focus away from the field in the frame it is pressed.
    bool search = ImGui::IsItemDeactivated() && enter_pressed();
    ImGui::SameLine();
    // The |= always evaluates standard_button, so the button is drawn even when Enter already set
    // `search`; with || it would be skipped in that frame.
    search |= standard_button(kSearchButton);
    if (search) {
        // This runs before the results loop, so whatever it leaves in app.eibi.results is drawn in
        // this same frame.
        refresh_eibi_lists(app);
    }

    std::optional<std::uint64_t> chosen;
    for (std::size_t i = 0; i < app.eibi.results.size(); ++i) {
        const EibiRow& row = app.eibi.results[i];
        ImGui::PushID(static_cast<int>(i));
        const RowRect r = sense_row(ImGui::GetContentRegionAvail().x);
        if (r.hovered) {
            hover_fill(r, palette::kRowHover);
        }
        RowTexts texts(r.min, kRowHeight, r.max.x);
        texts.add(FontFace::Bold, kBodyFontSize, panel_text_colour(kRowFrequency),
                  row_mhz_text(row.frequency));
        texts.add(FontFace::Regular, 11, panel_text_colour(kRowName), row.station);
        if (r.clicked) {
            chosen = row.frequency;
        }
        ImGui::PopID();
    }
    if (chosen) {
        // An EiBi row is always tuned in AM, whatever the radio's mode was.
        tune_to(app, *chosen, Mode::Am);
    }
}

// --- probable stations --------------------------------------------------------------------

void draw_station_search_button(std::string_view name, std::uint64_t hz,
                                const BandsWindowHooks& hooks) {
    // The click is read first, so that item_tooltip, which follows, attaches to this button.
    const bool clicked = standard_button(kInfoButton);
    item_tooltip("Rechercher la station sur Google");
    if (clicked) {
        // The settings are read from storage only on a click, so a changed search engine applies
        // from the next click on.
        const std::string url =
            station_search_url(search_engine_address(load_settings()), name, hz);
        if (hooks.open_url) {
            hooks.open_url(url);
        } else {
            open_url(url);
        }
    }
}

// The search button in the column right of a row, centred on the row's height; then the
// cursor goes below the whole row.
void finish_row_with_search(const RowRect& r, float available, std::string_view name,
                            std::uint64_t hz, const BandsWindowHooks& hooks) {
    const float width = tools::button_width(kInfoButton);
    const float height = ImGui::GetFrameHeight();
    // x is the larger of the row's right edge and the column's right side minus the button's
    // width. Example: available 300 and a button 24 wide: the row is 268 wide, and max(268, 276)
    // puts the button at 276.
    ImGui::SetCursorScreenPos(ImVec2(std::max(r.max.x, r.min.x + available - width),
                                     r.min.y + std::floor((kRowHeight - height) * 0.5f)));
    draw_station_search_button(name, hz, hooks);
    // SetCursorScreenPos alone does not grow the layout. The full-width Dummy registers one item
    // covering the whole row, so the next row starts below both the row and the button.
    ImGui::SetCursorScreenPos(r.min);
    ImGui::Dummy(ImVec2(std::max(available, 1.0f), kRowHeight));
}

bool draw_nearby_memory_row(const Memory& memory, const BandsWindowHooks& hooks) {
    const float available = ImGui::GetContentRegionAvail().x;
    const RowRect r = sense_row(available - kSearchColumn);
    if (r.hovered) {
        hover_fill(r, kNearbyHover);
    }
    // Both are drawn after any hover tint, so a hovered memory row keeps its blue edge and tint on
    // top.
    outline(r, kNearbyMemoryOutline);
    fill(r, kNearbyMemoryFill);
    RowTexts texts(r.min, kRowHeight, r.max.x);
    texts.add(FontFace::Bold, 10, panel_text_colour(kSkyBlue), kMemoryMark);
    texts.add(FontFace::Bold, kBodyFontSize, panel_text_colour(kRowFrequency),
              row_mhz_text(memory.frequency));
    texts.add(FontFace::Bold, 11, panel_text_colour(kRowName), memory.name);
    finish_row_with_search(r, available, memory.name, memory.frequency, hooks);
    return r.clicked;
}

bool draw_nearby_station_row(const EibiRow& row, bool on_air, const BandsWindowHooks& hooks) {
    const float available = ImGui::GetContentRegionAvail().x;
    const RowRect r = sense_row(available - kSearchColumn);
    // An on-air row keeps its green fill even when hovered; only off-air rows show the hover tint.
    if (on_air) {
        fill(r, kOnAirRowFill);
        outline(r, kOnAirOutline);
    } else if (r.hovered) {
        hover_fill(r, kNearbyHover);
    }
    RowTexts texts(r.min, kRowHeight, r.max.x);
    texts.add(FontFace::Regular, 10,
              on_air ? panel_text_colour(palette::kLiveGreen) : panel_text_colour(kHintGrey),
              on_air ? kOnAirMark : kOffAirMark);
    texts.add(FontFace::Regular, 10, panel_text_colour(kTimeYellow), fmt::format("[{}]", row.time));
    texts.add(FontFace::Bold, 11,
              on_air ? panel_text_colour(kOnAirName) : panel_text_colour(kOffAirName), row.station);
    finish_row_with_search(r, available, row.station, row.frequency, hooks);
    return r.clicked;
}

void draw_probable_stations(StationApp& app, const BandsWindowHooks& hooks) {
    // The time is read once per frame; the heading and every row's on-air test share it.
    const UtcTime now = utc_time_of(hooks.utc_seconds ? hooks.utc_seconds() : system_utc_seconds());
    text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(kSkyBlue),
                 fmt::format("STATIONS PROBABLES (UTC {:02}:{:02})", now.hour, now.minute));
    vertical_gap(6);

    const std::vector<Memory> near = find_memories_near(app.memories, app.tuning.frequency);
    // With nothing near the tuned frequency, only the message is drawn and no scroll area is
    // opened.
    if (near.empty() && app.eibi.nearby.empty()) {
        text_colored(FontFace::Italic, kBodyFontSize, panel_text_colour(kHintGrey),
                     "Aucune station à ±2 kHz.");
        return;
    }
    tools::ScrollArea area("##nearby", kNearbyMaxHeight);
    if (!area.visible()) {
        return;
    }
    std::optional<Memory> chosen_memory;
    // Memory rows and station rows both use index IDs and "##row", so each list gets its own ID
    // scope to keep them apart.
    ImGui::PushID("memories");
    for (std::size_t i = 0; i < near.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (draw_nearby_memory_row(near[i], hooks)) {
            chosen_memory = near[i];
        }
        ImGui::PopID();
        vertical_gap(4);
    }
    ImGui::PopID();
    if (chosen_memory) {
        recall_memory(app, chosen_memory->frequency, chosen_memory->mode, chosen_memory->is_data,
                      chosen_memory->filter, chosen_memory->preamp);
    }

    std::optional<std::uint64_t> chosen_station;
    ImGui::PushID("stations");
    for (std::size_t i = 0; i < app.eibi.nearby.size(); ++i) {
        const EibiRow& row = app.eibi.nearby[i];
        ImGui::PushID(static_cast<int>(i));
        // Whether a station is on air is decided from its schedule text against the current UTC
        // hour and minute.
        if (draw_nearby_station_row(row, is_on_air(row.time, now.hour, now.minute), hooks)) {
            chosen_station = row.frequency;
        }
        ImGui::PopID();
        vertical_gap(4);
    }
    ImGui::PopID();
    if (chosen_station) {
        // This comes after the memory recall, so if both lists saw a click in one frame, the
        // station's tuning is the one that stays.
        tune_to(app, *chosen_station, Mode::Am);
    }
}

} // namespace

void draw_eibi_download_button(StationApp& app, const UiContextHandle& ui) {
    // While a download's status channel exists, the spinner takes the button's place, so no second
    // download can be started during it.
    if (app.eibi.status_rx) {
        draw_spinner(ui);
        return;
    }
    if (standard_button(kDownloadButton)) {
        start_eibi_download(app, ui);
    }
}

std::string station_search_url(std::string_view engine, std::string_view name, std::uint64_t hz) {
    // `engine` is joined exactly as given; only the query part is encoded.
    return fmt::format("{}/search?q={}", engine, encode_url_query(station_search_text(name, hz)));
}

void draw_bands_window(StationApp& app, UiContextHandle ui, const BandsWindowHooks& hooks) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    // The group makes the two framed blocks a single item in the caller's layout.
    ImGui::BeginGroup();
    {
        // `list` is declared after `tabs` in this block, so it is destroyed first: the scroll area
        // closes inside the frame before the frame itself ends.
        FramedGroup tabs;
        draw_tab_row(app);
        draw_separator(6);
        tools::ScrollArea list("##tab_list", kTabListMaxHeight);
        if (list.visible()) {
            switch (app.bands_window.right_tab) {
            case BandsTab::Bands:
                draw_bands_tab(app);
                break;
            case BandsTab::Memories:
                draw_memory_groups_tab(app);
                break;
            case BandsTab::Eibi:
                draw_eibi_tab(app, ui);
                break;
            }
        }
    }
    vertical_gap(10);
    {
        FramedGroup stations;
        draw_probable_stations(app, hooks);
    }
    ImGui::EndGroup();
}

void collect_bands_window_texts(std::vector<std::string_view>& texts) {
    // These are the same constants the window draws, so the atlas has every pictogram they use.
    texts.insert(texts.end(), {kInBandMark, kMemoryMark, kOnAirMark, kOffAirMark, kSearchButton,
                               kInfoButton, kDownloadButton});
}

} // namespace talvane::gui
