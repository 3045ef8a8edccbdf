// The memory manager window. The form lives in StationApp, so a half-filled form survives
// closing the window; the database is touched only by the save and delete buttons.

#include "gui/tools/memory_manager_window.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/tools/tool_widgets.hpp"
#include "gui/windows/widgets.hpp"
#include "station/tools/memory_tools.hpp"

namespace talvane::gui {

namespace {

// The texts with pictograms that this window draws; the font atlas bakes their characters.
constexpr const char* kExistingCategories = "Existantes ▾";
// The save button's caption when the form is not editing; while editing, a plain caption is used
// instead.
constexpr const char* kAddToBaseButton = "➕ Ajouter à la Base";
constexpr const char* kDeleteButton = "🗑";
constexpr const char* kEditButton = "✏";
constexpr const char* kAddMemoryHeading = "➕ Ajouter une mémoire";
constexpr const char* kUnfoldAllButton = "➕ Tout Déplier";
constexpr const char* kFoldAllButton = "➖ Tout Replier";

using tools::draw_text_at;

// Taller than the bands window's rows (26 against 24), so the edit and delete buttons fit inside a
// row.
constexpr float kRowHeight = 26.0f;
constexpr float kRowRounding = 4.0f;
constexpr float kRowPadding = 6.0f;
constexpr float kListMaxHeight = 210.0f;
constexpr float kFieldWidth = 190.0f;
constexpr float kFrequencyFieldWidth = 120.0f;
constexpr float kExistingComboWidth = 110.0f;
constexpr float kModeComboWidth = 100.0f;

// One colour set per theme. group_heading serves both for the category headings and for each row's
// frequency.
struct Colours {
    Color title;
    Color list_heading;
    Color group_heading; // also the frequency of a row
    Color detail;
    Color name;
    Color hover;
};

// Only Theme::Light gets the light set; every other theme gets the dark one.
Colours colours_of(Theme theme) {
    using namespace palette;
    if (theme == Theme::Light) {
        return {.title = kLightAccent,
                .list_heading = kLightSecondary,
                .group_heading = rgb(20, 20, 25),
                .detail = rgb(110, 110, 115),
                .name = kLightSecondary,
                .hover = kBlack.with_alpha(15)};
    }
    return {.title = kSkyBlue,
            .list_heading = kLabelGrey,
            .group_heading = kRowFrequency,
            .detail = kRowDetail,
            .name = kRowName,
            .hover = kRowHover};
}

struct QuickCategory {
    const char* button;
    const char* category;
};

// The short caption is drawn on the button, while the full category with its pictogram is what
// goes into the form. That is why collect_memory_manager_texts adds the category strings.
constexpr QuickCategory kQuickCategories[] = {
    {"Urgence", "🔴 URGENCE & SÉCURITÉ HF"},
    {"SWL", "📻 RADIODIFFUSION (SWL)"},
    {"Aéro", "✈️ AVIATION & VOLMET"},
    {"Heure", "⏰ SIGNAUX HORAIRES"},
};

void draw_category_block(const std::vector<Memory>& memories, MemoryForm& form) {
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Catégorie / Bande :");
    text_field("##form_category", form.category, kFieldWidth);
    // With no memories there is no category to offer, so the combo is not drawn.
    if (!memories.empty()) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(kExistingComboWidth);
        // The caption carries its own arrow.
        if (ImGui::BeginCombo("##existing_categories", imgui_text(kExistingCategories).c_str(),
                              ImGuiComboFlags_NoArrowButton)) {
            // The sorted list is built only while the combo is open.
            const std::vector<std::string> categories = sorted_categories(memories);
            // The returned pointer points into `categories`, which lives only until this block
            // ends, so it is copied at once.
            if (const std::string* chosen = draw_text_choices(categories, form.category)) {
                form.category = *chosen;
            }
            ImGui::EndCombo();
        }
    }
    for (std::size_t i = 0; i < std::size(kQuickCategories); ++i) {
        if (i > 0) {
            ImGui::SameLine();
        }
        if (ImGui::Button(kQuickCategories[i].button)) {
            form.category = kQuickCategories[i].category;
        }
    }
    ImGui::EndGroup();
}

void draw_name_block(MemoryForm& form) {
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Description / Nom :");
    text_field("##form_name", form.name, kFieldWidth);
    ImGui::EndGroup();
}

void draw_frequency_and_mode(MemoryForm& form) {
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Fréquence (MHz) :");
    // The frequency stays as text until a save, where memory_form_valid checks it and
    // parse_form_frequency converts it.
    text_field("##form_frequency", form.frequency_text, kFrequencyFieldWidth);
    ImGui::EndGroup();
    ImGui::SameLine(0, 10);
    ImGui::BeginGroup();
    ImGui::TextUnformatted("Mode :");
    ImGui::SetNextItemWidth(kModeComboWidth);
    // The closed combo shows the mixed-case name, while the entries use mode_text.
    const std::string closed(mode_mixed_case_text(form.mode));
    if (ImGui::BeginCombo("##form_mode", closed.c_str())) {
        for (Mode mode : all_modes) {
            const std::string entry(mode_text(mode));
            if (draw_selectable(entry.c_str(), form.mode == mode)) {
                form.mode = mode;
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndGroup();
}

void draw_switches(MemoryForm& form) {
    ImGui::Checkbox("Mode DATA (D)", &form.is_data);
    ImGui::SameLine(0, 10);
    label_before_widget("Filtre :");
    const char* filters[] = {"FIL1", "FIL2", "FIL3"};
    // Filters run from 1 to 3 and index their captions with f − 1. A form.filter outside 1..3
    // leaves no radio button selected.
    for (std::uint8_t f = 1; f <= 3; ++f) {
        if (f > 1) {
            ImGui::SameLine();
        }
        if (ImGui::RadioButton(filters[f - 1], form.filter == f)) {
            form.filter = f;
        }
    }
    ImGui::SameLine(0, 10);
    label_before_widget("P.AMP :");
    const char* preamps[] = {"OFF", "AMP1", "AMP2"};
    // Preamp values run from 0 to 2, the same as their caption index.
    for (std::uint8_t p = 0; p <= 2; ++p) {
        if (p > 0) {
            ImGui::SameLine();
        }
        if (ImGui::RadioButton(preamps[p], form.preamp == p)) {
            form.preamp = p;
        }
    }
}

// Category, mode, DATA, filter and preamp are kept, so several memories of one group can be
// entered one after another.
void clear_entry(MemoryForm& form) {
    form.name.clear();
    form.frequency_text.clear();
}

void draw_form_buttons(StationApp& app) {
    const bool editing = app.memory_form.editing_id.has_value();
    // Checked every frame; an invalid form disables the save button.
    const bool valid = memory_form_valid(app.memory_form.category, app.memory_form.name,
                                         app.memory_form.frequency_text);
    ImGui::BeginDisabled(!valid);
    const bool save = standard_button(editing ? "Enregistrer les Modifications" : kAddToBaseButton);
    ImGui::EndDisabled();
    if (save && valid) {
        // The dereference relies on memory_form_valid accepting only text that
        // parse_form_frequency can parse.
        const std::uint64_t hz = mhz_to_hz(*parse_form_frequency(app.memory_form.frequency_text));
        // A failed write simply does not show in the list read back below.
        if (editing) {
            (void)update_memory(*app.memory_form.editing_id, app.memory_form.category,
                                app.memory_form.name, hz, app.memory_form.mode,
                                app.memory_form.is_data, app.memory_form.filter,
                                app.memory_form.preamp);
            // A save ends edit mode, so the next save adds a new memory.
            app.memory_form.editing_id.reset();
        } else {
            (void)add_memory(app.memory_form.category, app.memory_form.name, hz,
                             app.memory_form.mode, app.memory_form.is_data, app.memory_form.filter,
                             app.memory_form.preamp);
        }
        // The list is read back whole from the database after each write.
        app.memories = init_db();
        clear_entry(app.memory_form);
    }

    ImGui::SameLine();
    if (ImGui::Button("Capturer l'état actuel")) {
        // Only the tuning fields are filled; category, name and editing_id stay as they are.
        // Capturing during an edit therefore changes the memory being edited once it is saved.
        app.memory_form.frequency_text = form_mhz_text(app.tuning.frequency);
        app.memory_form.mode = app.tuning.mode;
        app.memory_form.is_data = app.tuning.is_data_mode;
        app.memory_form.filter = app.tuning.filter;
        app.memory_form.preamp = app.levels.preamp;
    }
    item_tooltip("Remplit le formulaire avec l'état en direct.");

    // Cancel is offered only while a memory is being edited; it leaves edit mode and clears the
    // name and frequency.
    if (app.memory_form.editing_id) {
        ImGui::SameLine();
        if (ImGui::Button("Annuler")) {
            app.memory_form.editing_id.reset();
            clear_entry(app.memory_form);
        }
    }
}

// What a click in the list asks for, applied once the list is drawn.
struct ListAction {
    // Each field holds the last row that asked in this frame; remove holds only the database id.
    std::optional<Memory> recall;
    std::optional<Memory> edit;
    std::optional<std::int32_t> remove;
};

void draw_memory_row(std::uint64_t tuned_frequency, const Memory& memory, const Colours& colours,
                     ListAction& action) {
    // Rows are identified by their database id, so their IDs stay stable when the list is reread
    // or regrouped.
    ImGui::PushID(memory.id);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 max(min.x + width, min.y + kRowHeight);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float delete_width = tools::button_width(kDeleteButton);
    const float edit_width = tools::button_width(kEditButton);
    // Example: the row ends at 400, padding is 6, each button is 24 wide and spacing is 8, so the
    // buttons start at 338.
    const float buttons_left = max.x - kRowPadding - delete_width - spacing - edit_width;

    // The buttons come before the row's own click area, so that each item takes the press it
    // lies under in the frame the pointer gets there (ImGui's overlap mode waits a frame); the
    // row is painted beneath them.
    ImDrawListSplitter layers;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Channel 1 takes the buttons and texts, and channel 0 takes the row's fill. Merge stacks
    // channel 0 beneath channel 1, whatever the order they were drawn in.
    layers.Split(dl, 2);
    layers.SetCurrentChannel(dl, 1);
    const float button_top = min.y + std::floor((kRowHeight - ImGui::GetFrameHeight()) * 0.5f);
    ImGui::SetCursorScreenPos(ImVec2(buttons_left, button_top));
    const bool edit = standard_button(kEditButton);
    bool on_a_button = ImGui::IsItemHovered();
    item_tooltip("Modifier");
    ImGui::SameLine();
    const bool remove = standard_button(kDeleteButton);
    // While the pointer is on a button, the row's own button is not hovered; this flag keeps the
    // row's hover tint lit anyway.
    on_a_button = on_a_button || ImGui::IsItemHovered();
    item_tooltip("Supprimer");

    // The texts keep clear of the buttons: a long name ends in an ellipsis before them.
    float x = min.x + kRowPadding;
    const auto add_text = [&](FontFace face, float size, Color colour, std::string_view text) {
        const float y = min.y + std::floor((kRowHeight - text_size(face, size, text).y) * 0.5f);
        x += tools::draw_text_clipped_at(ImVec2(x, y), face, size, colour, text,
                                         buttons_left - kRowPadding)
                 .x +
             kRowPadding;
    };
    add_text(FontFace::Bold, kBodyFontSize, colours.group_heading, list_mhz_text(memory.frequency));
    add_text(FontFace::Regular, 11, colours.detail, memory_detail_text(memory));
    add_text(FontFace::Regular, kBodyFontSize, colours.name, memory.name);

    layers.SetCurrentChannel(dl, 0);
    // The invisible button covers the whole row, including the area under the buttons. Because the
    // buttons were submitted first, a press on them goes to them.
    ImGui::SetCursorScreenPos(min);
    const bool row_clicked = ImGui::InvisibleButton("##row", ImVec2(width, kRowHeight));
    // A row within 1 kHz of the tuned frequency gets the fill and the outline, and no hover tint
    // or hand pointer.
    if (within_hz(memory.frequency, tuned_frequency, 1000)) {
        dl->AddRectFilled(min, max, draw_list_colour(palette::kNearRowFill), kRowRounding);
        dl->AddRect(min, max, draw_list_colour(kNearRowOutline), kRowRounding, 0, 1.0f);
    } else if (ImGui::IsItemHovered() || on_a_button) {
        dl->AddRectFilled(min, max, draw_list_colour(colours.hover), kRowRounding);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    // Merging before this row's ID pop closes the split, so the next row's drawing goes back to
    // the draw list's normal channel.
    layers.Merge(dl);

    // These are only recorded here; draw_memory_list applies them after every group is drawn.
    if (edit) {
        action.edit = memory;
    }
    if (remove) {
        action.remove = memory.id;
    }
    if (row_clicked) {
        action.recall = memory;
    }
    ImGui::PopID();
}

} // namespace

void draw_memory_editor(StationApp& app) {
    const Colours colours = colours_of(app.selected_theme);
    text_colored(FontFace::Bold, kBodyFontSize, colours.title,
                 app.memory_form.editing_id ? "Modifier la mémoire" : kAddMemoryHeading);
    vertical_gap(5);
    draw_category_block(app.memories, app.memory_form);
    ImGui::SameLine(0, 10);
    draw_name_block(app.memory_form);
    vertical_gap(5);
    draw_frequency_and_mode(app.memory_form);
    vertical_gap(5);
    draw_switches(app.memory_form);
    vertical_gap(10);
    draw_form_buttons(app);
}

void draw_memory_list(StationApp& app) {
    const std::vector<std::string> categories = sorted_categories(app.memories);
    if (categories.empty()) {
        ImGui::TextUnformatted("Aucune mémoire enregistrée.");
        return;
    }
    const Colours colours = colours_of(app.selected_theme);
    ListAction action;
    for (const std::string& category : categories) {
        ImGui::PushID(category.c_str());
        // The request applies to every group's node in this frame only; draw_memory_manager resets
        // it after the list.
        if (app.memory_form.fold_request == FoldRequest::ExpandAll) {
            ImGui::SetNextItemOpen(true);
        } else if (app.memory_form.fold_request == FoldRequest::CollapseAll) {
            ImGui::SetNextItemOpen(false);
        }
        // An empty label leaves ImGui only the triangle; the category follows it in bold.
        const bool open = ImGui::TreeNodeEx("##group", ImGuiTreeNodeFlags_OpenOnArrow);
        // FramePadding.x as the gap puts the bold category right after the triangle.
        ImGui::SameLine(0, ImGui::GetStyle().FramePadding.x);
        text_colored(FontFace::Bold, kBodyFontSize, colours.group_heading, category);
        if (open) {
            // The range-for keeps the temporary vector returned by filter_by_category alive for
            // the whole loop.
            for (const Memory& memory : filter_by_category(app.memories, category)) {
                draw_memory_row(app.tuning.frequency, memory, colours, action);
                vertical_gap(4);
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }

    // The deletion comes first and then the reload. edit and recall hold copies of Memory, so
    // replacing app.memories does not invalidate them.
    if (action.remove) {
        (void)delete_memory(*action.remove);
        app.memories = init_db();
    }
    if (action.edit) {
        const Memory& m = *action.edit;
        // The editor is drawn before the list in draw_memory_manager, so its heading and save
        // caption change from the next frame.
        app.memory_form.editing_id = m.id;
        app.memory_form.category = m.category;
        app.memory_form.name = m.name;
        app.memory_form.frequency_text = form_mhz_text(m.frequency);
        app.memory_form.mode = m.mode;
        app.memory_form.is_data = m.is_data;
        app.memory_form.filter = m.filter;
        app.memory_form.preamp = m.preamp;
    }
    if (action.recall) {
        const Memory& m = *action.recall;
        recall_memory(app, m.frequency, m.mode, m.is_data, m.filter, m.preamp);
    }
}

void draw_memory_manager(StationApp& app) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    {
        FramedGroup frame(tools::standard_group_style());
        draw_memory_editor(app);
    }
    vertical_gap(10);
    draw_separator(6);

    const Colours colours = colours_of(app.selected_theme);
    ImGui::AlignTextToFramePadding();
    text_colored(FontFace::Bold, kBodyFontSize, colours.list_heading,
                 "Liste des Mémoires Actuelles");
    // The heading's right edge sets the leftmost place the fold buttons may start.
    const float heading_right = ImGui::GetItemRectMax().x;
    ImGui::SameLine();
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float unfold_width = tools::button_width(kUnfoldAllButton);
    const float fold_width = tools::button_width(kFoldAllButton);
    // The two buttons are right-aligned, but never placed left of the heading plus spacing.
    // Example: right 500, widths 110 and 105, spacing 8 → 277; a heading ending at 240 allows from
    // 248, so 277 is used.
    const float fold_x =
        std::max(right - unfold_width - spacing - fold_width, heading_right + spacing);
    ImGui::SetCursorScreenPos(ImVec2(fold_x, ImGui::GetCursorScreenPos().y));
    if (standard_button(kFoldAllButton)) {
        app.memory_form.fold_request = FoldRequest::CollapseAll;
    }
    ImGui::SameLine();
    if (standard_button(kUnfoldAllButton)) {
        app.memory_form.fold_request = FoldRequest::ExpandAll;
    }

    {
        tools::ScrollArea list("##memory_list", kListMaxHeight);
        if (list.visible()) {
            draw_memory_list(app);
        }
    }
    // The reset happens even when the scroll area was clipped this frame, so a fold request is
    // applied at most once.
    app.memory_form.fold_request = FoldRequest::None;
}

void collect_memory_manager_texts(std::vector<std::string_view>& texts) {
    texts.insert(texts.end(), {kExistingCategories, kAddToBaseButton, kDeleteButton, kEditButton,
                               kAddMemoryHeading, kUnfoldAllButton, kFoldAllButton});
    // The quick categories' full strings carry pictograms, so they are added along with the button
    // texts.
    for (const QuickCategory& quick : kQuickCategories) {
        texts.push_back(quick.category);
    }
}

} // namespace talvane::gui
