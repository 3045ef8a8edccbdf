/*
 * Drives the memory manager window through an ImGui harness and checks two parts of it: the form
 * that adds, edits and captures memories, and the grouped list that recalls, edits, deletes and
 * folds them. MemScene finds text runs drawn in the last frame and clicks at their centres or at
 * offsets from them; each helper settles first, so positions come from a current frame. Tests set
 * app state directly and then act through clicks, keys and typed text. They then compare the form,
 * the tuning, the commands a TestLink captured, and the database read back through load_memories.
 * store_memories writes the database, and its result becomes app.memories, so the window and the
 * database start alike.
 */
#include "gui/tools/memory_manager_window.hpp"

#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL_scancode.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "database/memories.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/windows/hover_tip.hpp"
#include "gui/windows/theme.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

using test::PrintTo;
using test::store_memories;
using test::TestLink;

// Sets only category, name, frequency in Hz and mode (AM unless given); every other field keeps
// Memory's default.
Memory memory(std::string category, std::string name, std::uint64_t hz, Mode mode = Mode::Am) {
    Memory m;
    m.category = std::move(category);
    m.name = std::move(name);
    m.frequency = hz;
    m.mode = mode;
    return m;
}

// Reads the database afresh and returns the first memory with exactly this name, or nothing. Tests
// therefore check what was stored, not the app's copy.
std::optional<Memory> stored_named(const std::string& name) {
    for (const Memory& m : load_memories()) {
        if (m.name == name) {
            return m;
        }
    }
    return std::nullopt;
}

// A 640 × 720 scene around draw_memory_manager with helpers that click by drawn text. Each helper
// returns false when its target is missing, so callers wrap it in ASSERT_TRUE.
struct MemScene : WindowScene<draw_memory_manager> {
    MemScene() : WindowScene(ImVec2(640, 720)) {}

    // A null position returns false without clicking; otherwise the harness clicks there with the
    // scene's draw.
    bool click_found(std::optional<ImVec2> at) {
        if (!at) {
            return false;
        }
        h.click(*at, draw());
        return true;
    }
    bool click_text(std::string_view text) {
        settle();
        const auto r = first_run(text);
        EXPECT_TRUE(r.has_value()) << "no text \"" << text << "\" drawn";
        // Clicks the centre of the first run with this text, after recording a failure if none was
        // drawn.
        return click_found(r ? std::optional(r->rect.center()) : std::nullopt);
    }
    // The field under a block's label.
    bool focus_field_below(std::string_view label) {
        settle();
        const auto r = first_run(label);
        EXPECT_TRUE(r.has_value()) << label;
        // A point 30 pixels right of the label's left edge and 13 pixels below its bottom lands
        // inside the field drawn under the label.
        return click_found(r ? std::optional(ImVec2(r->rect.min.x + 30, r->rect.max.y + 13))
                             : std::nullopt);
    }
    // A row's button, found on the row's line right of its name.
    bool click_row_button(std::string_view name, std::string_view button) {
        settle();
        const auto row = first_run(name);
        if (!row) {
            ADD_FAILURE() << "no row " << name;
            return false;
        }
        for (const DrawnText& t : h.texts_equal(button)) {
            // The first button text whose centre lies within 8 pixels vertically of the name's
            // centre counts as on the same row.
            if (std::abs(t.rect.center().y - row->rect.center().y) < 8) {
                return click_found(t.rect.center());
            }
        }
        ADD_FAILURE() << "no " << button << " on the row of " << name;
        return false;
    }
    // The toggle triangle left of a group's heading.
    bool click_triangle(std::string_view category) {
        settle();
        const auto r = first_run(category);
        EXPECT_TRUE(r.has_value()) << category;
        // The click goes 10 pixels left of the heading's text, at its vertical centre, where the
        // toggle triangle is drawn.
        return click_found(r ? std::optional(ImVec2(r->rect.min.x - 10, r->rect.center().y))
                             : std::nullopt);
    }
    void open_all() {
        // The request is set on the form, and the frames of settle carry it out, opening every
        // group so rows can be found.
        app.memory_form.fold_request = FoldRequest::ExpandAll;
        settle();
    }
};

// --- editor -------------------------------------------------------------------------------

struct AddCase {
    // Text typed into the frequency field, in MHz.
    const char* typed;
    // The frequency in Hz expected in the database.
    std::uint64_t stored;
};

std::string label_of(const AddCase& c) {
    return test::spelled(c.typed);
}

class MemoryEditorAdd : public ::testing::TestWithParam<AddCase> {};

// The form is filled directly except the frequency, which is typed into the focused field, so the
// field's parsing is covered as well as the save.
TEST_P(MemoryEditorAdd, StoresTheTypedFrequencyAndEmptiesNameAndFrequency) {
    MemScene s;
    s.app.memory_form.category = "Balises";
    s.app.memory_form.name = "Balise IBP";
    s.app.memory_form.mode = Mode::Cw;
    s.app.memory_form.filter = 3;
    ASSERT_TRUE(s.focus_field_below("Fréquence (MHz) :"));
    s.h.type_text(GetParam().typed);
    s.settle();
    ASSERT_EQ(s.app.memory_form.frequency_text, GetParam().typed);
    ASSERT_TRUE(s.click_text("➕ Ajouter à la Base"));

    const auto stored = stored_named("Balise IBP");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->frequency, GetParam().stored);
    EXPECT_EQ(stored->category, "Balises");
    EXPECT_EQ(stored->mode, Mode::Cw);
    EXPECT_EQ(stored->filter, 3);
    // The window's copy must match the database after the save.
    EXPECT_EQ(s.app.memories, load_memories());
    // Name and frequency are cleared after the save, while category and mode stay for the next
    // entry.
    EXPECT_EQ(s.app.memory_form.name, "");
    EXPECT_EQ(s.app.memory_form.frequency_text, "");
    EXPECT_EQ(s.app.memory_form.category, "Balises");
    EXPECT_EQ(s.app.memory_form.mode, Mode::Cw);
}

// A comma or a dot both mark decimals, so "14,2" and "14.2" both store 14,200,000 Hz; "-5" is
// expected to store 0.
INSTANTIATE_TEST_SUITE_P(Table, MemoryEditorAdd,
                         ::testing::Values(AddCase{"14,2", 14'200'000}, AddCase{"14.2", 14'200'000},
                                           AddCase{"-5", 0}),
                         test::ByLabel());

// Form contents that must leave the save button greyed: a blank name, a frequency with a leading
// space, an empty frequency, one with a unit, and a blank category.
struct DisabledCase {
    const char* category;
    const char* name;
    const char* frequency;
};

// Joins the three spelled fields with underscores, so each instance gets its own label.
std::string label_of(const DisabledCase& c) {
    return fmt::format("{}_{}_{}", test::spelled(c.category), test::spelled(c.name),
                       test::spelled(c.frequency));
}

class MemoryEditorDisabled : public ::testing::TestWithParam<DisabledCase> {};

// `before` comes from the app's list but is compared with the database, so the two must match at
// the start. The frequency text must survive the click unchanged.
TEST_P(MemoryEditorDisabled, SaveIsGreyedAndDoesNothing) {
    const DisabledCase& c = GetParam();
    MemScene s;
    s.app.memory_form.category = c.category;
    s.app.memory_form.name = c.name;
    s.app.memory_form.frequency_text = c.frequency;
    const std::size_t before = s.app.memories.size();
    ASSERT_TRUE(s.click_text("➕ Ajouter à la Base"));
    EXPECT_EQ(load_memories().size(), before);
    EXPECT_EQ(s.app.memory_form.frequency_text, c.frequency);
    s.settle();
    // A greyed label is drawn with alpha below 255; the next test checks that a valid form draws
    // it fully opaque.
    EXPECT_LT(s.first_run("➕ Ajouter à la Base")->color >> IM_COL32_A_SHIFT, 255u);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryEditorDisabled,
                         ::testing::Values(DisabledCase{"SWL", "   ", "14.2"},
                                           DisabledCase{"SWL", "Nom", " 14.2"},
                                           DisabledCase{"SWL", "Nom", ""},
                                           DisabledCase{"SWL", "Nom", "14.2 MHz"},
                                           DisabledCase{" ", "Nom", "14.2"}),
                         test::ByLabel());

// Only name and frequency are set; the category keeps whatever the form starts with.
TEST(MemoryEditor, AValidFormDrawsTheSaveButtonOpaque) {
    MemScene s;
    s.app.memory_form.name = "Nom";
    s.app.memory_form.frequency_text = "14.2";
    s.settle();
    EXPECT_EQ(s.first_run("➕ Ajouter à la Base")->color >> IM_COL32_A_SHIFT, 255u);
}

// TestLink captures the commands the window sends, so an empty drain shows the edit button only
// fills the form. The frequency comes back with six decimals: 14.074000 for 14,074,000 Hz.
TEST(MemoryEditor, EditFillsTheFormAndCancelLeavesEditingMode) {
    MemScene s;
    Memory m = memory("Numérique", "FT8 20m", 14'074'000, Mode::Usb);
    m.is_data = true;
    m.filter = 2;
    m.preamp = 1;
    s.app.memories = store_memories({m});
    TestLink link = TestLink::attach(s.app, true);
    s.open_all();
    // Before editing, the form's heading offers to add.
    EXPECT_EQ(s.count("➕ Ajouter une mémoire"), 1u);

    ASSERT_TRUE(s.click_row_button("FT8 20m", "✏"));
    EXPECT_EQ(s.app.memory_form.editing_id, s.app.memories.front().id);
    EXPECT_EQ(s.app.memory_form.category, "Numérique");
    EXPECT_EQ(s.app.memory_form.name, "FT8 20m");
    EXPECT_EQ(s.app.memory_form.frequency_text, "14.074000");
    EXPECT_EQ(s.app.memory_form.mode, Mode::Usb);
    EXPECT_TRUE(s.app.memory_form.is_data);
    EXPECT_EQ(s.app.memory_form.filter, 2);
    EXPECT_EQ(s.app.memory_form.preamp, 1);
    EXPECT_TRUE(link.drain().empty()) << "the edit button does not tune";
    s.settle();
    // In editing mode the heading and the save button change wording.
    EXPECT_EQ(s.count("Modifier la mémoire"), 1u);
    EXPECT_EQ(s.count("Enregistrer les Modifications"), 1u);

    // Cancel clears only the editing id, name and frequency; category, mode, data flag, filter and
    // preamp stay as the edit set them.
    ASSERT_TRUE(s.click_text("Annuler"));
    EXPECT_FALSE(s.app.memory_form.editing_id.has_value());
    EXPECT_EQ(s.app.memory_form.name, "");
    EXPECT_EQ(s.app.memory_form.frequency_text, "");
    EXPECT_EQ(s.app.memory_form.category, "Numérique");
    EXPECT_EQ(s.app.memory_form.mode, Mode::Usb);
    EXPECT_TRUE(s.app.memory_form.is_data);
    EXPECT_EQ(s.app.memory_form.filter, 2);
    EXPECT_EQ(s.app.memory_form.preamp, 1);
    s.settle();
    EXPECT_EQ(s.count("➕ Ajouter une mémoire"), 1u);
    EXPECT_EQ(s.count("Annuler"), 0u);
}

// The save keeps the row's id, so the same memory is updated in place rather than added; "6,075"
// with a comma gives 6,075,000 Hz.
TEST(MemoryEditor, SavingAnEditUpdatesTheRowAndLeavesEditingMode) {
    MemScene s;
    s.app.memories = store_memories({memory("SWL", "Ancien nom", 6'070'000)});
    const std::int32_t id = s.app.memories.front().id;
    s.open_all();
    ASSERT_TRUE(s.click_row_button("Ancien nom", "✏"));
    s.app.memory_form.name = "Nouveau nom";
    s.app.memory_form.frequency_text = "6,075";
    ASSERT_TRUE(s.click_text("Enregistrer les Modifications"));
    ASSERT_EQ(s.app.memories.size(), 1u);
    EXPECT_EQ(s.app.memories[0].id, id);
    EXPECT_EQ(s.app.memories[0].name, "Nouveau nom");
    EXPECT_EQ(s.app.memories[0].frequency, 6'075'000u);
    EXPECT_FALSE(s.app.memory_form.editing_id.has_value());
}

// Capture copies frequency, mode, data flag, filter and preamp from the live state into the form.
// It leaves the typed name and does not enter editing mode.
TEST(MemoryEditor, CaptureTakesTheLiveStateAndKeepsTheName) {
    MemScene s;
    s.app.tuning.frequency = 14'074'000;
    s.app.tuning.mode = Mode::Cw;
    s.app.tuning.is_data_mode = true;
    s.app.tuning.filter = 3;
    s.app.levels.preamp = 2;
    s.app.memory_form.name = "Garde";
    ASSERT_TRUE(s.click_text("Capturer l'état actuel"));
    EXPECT_EQ(s.app.memory_form.frequency_text, "14.074000");
    EXPECT_EQ(s.app.memory_form.mode, Mode::Cw);
    EXPECT_TRUE(s.app.memory_form.is_data);
    EXPECT_EQ(s.app.memory_form.filter, 3);
    EXPECT_EQ(s.app.memory_form.preamp, 2);
    EXPECT_EQ(s.app.memory_form.name, "Garde");
    EXPECT_FALSE(s.app.memory_form.editing_id.has_value());
}

// The closed combo shows the mode in mixed case ("Usb") while the open list spells every entry in
// upper case, so counting one spelling tells which state is drawn.
TEST(MemoryEditor, ModeBoxShowsMixedCaseClosedAndUpperCaseEntries) {
    MemScene s;
    s.app.memory_form.mode = Mode::Usb;
    s.settle();
    EXPECT_EQ(s.count("Usb"), 1u);
    EXPECT_EQ(s.count("USB"), 0u);
    ASSERT_TRUE(s.click_text("Usb"));
    s.settle();
    for (const char* entry : {"LSB", "USB", "AM", "CW", "FM"}) {
        EXPECT_EQ(s.count(entry), 1u) << entry;
    }
    ASSERT_TRUE(s.click_text("FM"));
    EXPECT_EQ(s.app.memory_form.mode, Mode::Fm);
    s.settle();
    EXPECT_EQ(s.count("Fm"), 1u);
}

TEST(MemoryEditor, CategoryButtonsDropDownAndTypingKeepPictograms) {
    MemScene s;
    ASSERT_TRUE(s.click_text("Aéro"));
    // The shortcut button fills a whole category, pictogram and variation selector included.
    EXPECT_EQ(s.app.memory_form.category, "\u2708\uFE0F AVIATION & VOLMET");
    ASSERT_TRUE(s.click_text("Existantes ▾"));
    // The list's group heading has the same text; the drop-down's entry is drawn last, on top.
    s.settle();
    ASSERT_FALSE(s.h.texts_equal("⏰ SIGNAUX HORAIRES").empty());
    ASSERT_TRUE(s.click_found(s.h.texts_equal("⏰ SIGNAUX HORAIRES").back().rect.center()));
    // Picking the drop-down's entry replaces the category with the heading text.
    EXPECT_EQ(s.app.memory_form.category, "⏰ SIGNAUX HORAIRES");
    ASSERT_TRUE(s.click_text("Urgence"));
    ASSERT_TRUE(s.focus_field_below("Catégorie / Bande :"));
    // END moves the cursor past the shortcut's text so " 2" is appended behind the leading
    // pictogram.
    s.h.press_key(SDL_SCANCODE_END, s.draw());
    s.h.type_text(" 2");
    s.settle();
    EXPECT_EQ(s.app.memory_form.category, "🔴 URGENCE & SÉCURITÉ HF 2");
}

// A readable label for the instance name, and the text typed into the name field.
struct TypedNameCase {
    const char* label;
    const char* typed;
};

std::string label_of(const TypedNameCase& c) {
    return c.label;
}

class MemoryEditorTypedName : public ::testing::TestWithParam<TypedNameCase> {};

// Typed text reaches the database byte for byte: Cyrillic, a pictograph beyond U+FFFF (which
// ImGui's 16-bit characters cannot hold), and a character from another plane.
TEST_P(MemoryEditorTypedName, IsStoredAsTyped) {
    const TypedNameCase& c = GetParam();
    MemScene s;
    s.app.memory_form.category = "Balises";
    s.app.memory_form.frequency_text = "14.1";
    ASSERT_TRUE(s.focus_field_below("Description / Nom :"));
    s.h.type_text(c.typed);
    s.settle();
    EXPECT_EQ(s.app.memory_form.name, c.typed);
    ASSERT_TRUE(s.click_text("➕ Ajouter à la Base"));
    // The lookup uses the typed bytes, so any byte changed on the way already fails the search.
    const auto stored = stored_named(c.typed);
    ASSERT_TRUE(stored.has_value()) << "no memory named " << c.typed;
    EXPECT_EQ(stored->name, c.typed);
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryEditorTypedName,
                         ::testing::Values(TypedNameCase{"CyrillicAndRocket", "Москва 🚀 QSL"},
                                           TypedNameCase{"TwoPictographsInARow", "🚀🛰 ISS"},
                                           TypedNameCase{"OtherPlanes", "𝔄 ⚡ 𠀋 �"}),
                         test::ByLabel());

// END then typing appends after a pictograph beyond U+FFFF without splitting it.
TEST(MemoryEditor, EditingANameKeepsItsPictographs) {
    MemScene s;
    s.app.memory_form.name = "Москва 🚀";
    ASSERT_TRUE(s.focus_field_below("Description / Nom :"));
    s.h.press_key(SDL_SCANCODE_END, s.draw());
    s.h.type_text(" 🛰");
    s.settle();
    EXPECT_EQ(s.app.memory_form.name, "Москва 🚀 🛰");
}

// --- list ---------------------------------------------------------------------------------

TEST(MemoryList, RowsShowFrequencyDetailAndNearHighlight) {
    // Data lies 1,000 Hz above the tuned 14,200,000 Hz and Plain 1,001 Hz below; the test expects
    // the near-row highlight on the first only.
    MemScene s;
    Memory data = memory("A", "Data", 14'201'000, Mode::Usb);
    data.is_data = true;
    data.filter = 2;
    data.preamp = 1;
    s.app.memories = store_memories({data, memory("B", "Plain", 14'198'999, Mode::Lsb)});
    s.app.tuning.frequency = 14'200'000;
    s.open_all();
    // The detail reads mode (with -D for data), filter and preamp; the frequency is shown in MHz
    // with three integer digits.
    EXPECT_EQ(s.count("[USB-D / FIL2 / AMP1]"), 1u);
    EXPECT_EQ(s.count("[LSB / FIL1 / AMP0]"), 1u);
    EXPECT_EQ(s.count("014.201 MHz"), 1u);
    // A full-width band 8 pixels above and below the row's name, where its highlight fill and
    // outline are sought.
    const auto row = [&](std::string_view name) {
        const auto r = s.first_run(name);
        return Rect{ImVec2(0, r->rect.min.y - 8), ImVec2(640, r->rect.max.y + 8)};
    };
    EXPECT_TRUE(s.h.color_bounds(palette::kNearRowFill.u32(), row("Data")).has_value());
    EXPECT_TRUE(s.h.color_bounds(kNearRowOutline.u32(), row("Data")).has_value());
    EXPECT_FALSE(s.h.color_bounds(palette::kNearRowFill.u32(), row("Plain")).has_value());
    // Pins the outline colour itself, so changing it fails here too.
    EXPECT_EQ(kNearRowOutline, rgba(46, 125, 50, 120)) << "as designed";
}

// A run of the last frame that starts with `prefix` (a cut text ends in an ellipsis).
std::optional<DrawnText> run_starting(const ImGuiHarness& h, std::string_view prefix) {
    for (const DrawnText& t : h.texts()) {
        if (t.text.starts_with(prefix)) {
            return t;
        }
    }
    return std::nullopt;
}

TEST(MemoryList, ALongNameEndsInAnEllipsisBeforeTheButtonsAndShowsWholeOnHover) {
    MemScene s;
    const std::string name = "Station de radiodiffusion internationale très longue Москва "
                             "avec un nom qui ne tient jamais sur la ligne";
    s.app.memories = store_memories({memory("A", name, 9'400'000, Mode::Am)});
    s.open_all();
    const auto cut = run_starting(s.h, "Station de radio");
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->text.ends_with("…")) << cut->text;
    EXPECT_LT(cut->text.size(), name.size());
    const auto pencil = s.h.texts_equal("✏");
    ASSERT_EQ(pencil.size(), 1u);
    // The pencil's button begins a frame padding left of its glyph.
    EXPECT_LT(cut->rect.max.x, pencil[0].rect.min.x - ImGui::GetStyle().FramePadding.x);

    // The whole name goes to the tip's native window, which nothing in this window cuts; the
    // shell places a floating window's tips under the pointer.
    set_tip_placement(TipPlacement{});
    (void)take_hover_tip();
    // Any tip left from earlier frames was taken first, so the tip read after hovering comes from
    // this hover.
    s.h.mouse_move(cut->rect.center());
    s.settle();
    const std::optional<HoverTip> tip = take_hover_tip();
    ASSERT_TRUE(tip.has_value()) << "no whole name on hover";
    // The tip carries the name as converted by imgui_text.
    EXPECT_EQ(tip->text, imgui_text(name));
    EXPECT_FALSE(tip->under.has_value()) << "under the pointer, not under a frame";
    EXPECT_EQ(s.count(name), 0u) << "a tooltip drawn inside the window is cut at its edge";
    // A name that fits is drawn whole, without a tip.
    s.app.memories = store_memories({memory("A", "Court", 9'400'000, Mode::Am)});
    s.settle();
    EXPECT_EQ(s.count("Court"), 1u);
    EXPECT_FALSE(take_hover_tip().has_value());
}

// Edit and delete buttons must not tune, and the frequency stays at the scene's starting
// 14,074,000 Hz; only a click elsewhere on the row recalls.
TEST(MemoryList, OnlyAClickBesideTheButtonsRecalls) {
    MemScene s;
    Memory m = memory("A", "Balise", 10'136'000, Mode::Usb);
    m.filter = 2;
    s.app.memories = store_memories({m, memory("A", "Autre", 7'000'000)});
    TestLink link = TestLink::attach(s.app, true);
    s.open_all();
    ASSERT_TRUE(s.click_row_button("Balise", "✏"));
    EXPECT_TRUE(link.drain().empty());
    ASSERT_TRUE(s.click_row_button("Autre", "🗑"));
    EXPECT_TRUE(link.drain().empty());
    EXPECT_FALSE(stored_named("Autre").has_value());
    EXPECT_EQ(s.app.memories.size(), 1u);
    EXPECT_EQ(s.app.tuning.frequency, 14'074'000u);

    // The name is also in the form now (the edit button filled it): click the row's detail.
    ASSERT_TRUE(s.click_text("[USB / FIL2 / AMP0]"));
    EXPECT_EQ(s.app.tuning.frequency, 10'136'000u);
    // The recall sends the frequency, the mode with the memory's filter 2, data mode off and
    // preamp 0, in this order.
    EXPECT_EQ(link.drain(),
              (std::vector{CatCommand::set_frequency(10'136'000),
                           CatCommand::set_mode(2, Mode::Usb), CatCommand::set_data_mode(false),
                           CatCommand::with_value(CatCommand::Kind::SetPreamp, 0)}));
}

// The pointer rests on one row, then the move to another and the press come in one batch (a
// fast click, a VNC client, a touch screen): the press acts where it lands, whatever was
// hovered the frame before.
struct JumpCase {
    const char* name;
    const char* rest_on; // the detail of the row the pointer rests on
    const char* target;  // the row's name
    const char* button;  // none: the row's detail
    bool recalled;       // the target was tuned to
    bool edited;         // the target is in the form
    bool deleted;        // the target is gone
};
class MemoryListJumpAndPress : public ::testing::TestWithParam<JumpCase> {};

TEST_P(MemoryListJumpAndPress, ThePressActsOnTheRowItLandsOn) {
    const JumpCase& c = GetParam();
    MemScene s;
    Memory balise = memory("A", "Balise", 10'136'000, Mode::Usb);
    balise.filter = 2;
    s.app.memories = store_memories({balise, memory("A", "Autre", 7'000'000, Mode::Lsb)});
    s.open_all();
    const auto rest = s.first_run(c.rest_on);
    const auto name = s.first_run(c.target);
    ASSERT_TRUE(rest && name);
    // The default press point is 30 pixels right of the name's end, on its row, away from any text
    // or button.
    ImVec2 target(name->rect.max.x + 30, name->rect.center().y); // beside the texts
    if (c.button != nullptr) {
        bool found = false;
        // If several runs of the button share the row, the last one found is used.
        for (const DrawnText& t : s.h.texts_equal(c.button)) {
            if (std::abs(t.rect.center().y - name->rect.center().y) < 8) {
                target = t.rect.center();
                found = true;
            }
        }
        ASSERT_TRUE(found) << c.button;
    }
    // The first settle lets the window see the hover on the resting row. The move and the press
    // then reach it in one frame, and the release follows a frame later.
    s.h.mouse_move(rest->rect.center());
    s.settle();
    s.h.mouse_move(target);
    s.h.mouse_down();
    s.frame();
    s.h.mouse_up();
    s.settle();

    // Only two rows exist, so any target but "Balise" is "Autre" at 7,000,000 Hz.
    const std::uint64_t target_hz = std::string_view(c.target) == "Balise" ? 10'136'000 : 7'000'000;
    EXPECT_EQ(s.app.tuning.frequency == target_hz, c.recalled) << s.app.tuning.frequency;
    EXPECT_EQ(s.app.memory_form.name == c.target, c.edited) << s.app.memory_form.name;
    EXPECT_EQ(!stored_named(c.target).has_value(), c.deleted);
}

// Each case rests on the other row's detail. A press beside Balise's name recalls it, a press on
// its pencil edits it, and a press on Autre's bin deletes it.
INSTANTIATE_TEST_SUITE_P(
    Table, MemoryListJumpAndPress,
    ::testing::Values(JumpCase{"OnAnotherRow", "[LSB / FIL1 / AMP0]", "Balise", nullptr, true,
                               false, false},
                      JumpCase{"OnAnotherRowsEditButton", "[LSB / FIL1 / AMP0]", "Balise", "✏",
                               false, true, false},
                      JumpCase{"OnAnotherRowsDeleteButton", "[USB / FIL2 / AMP0]", "Autre", "🗑",
                               false, false, true}),
    test::ByLabel());

// Deleting the only memory is expected to bring back 23 default memories, in the database as well
// as in the window.
TEST(MemoryList, DeletingTheLastMemoryBringsBackTheDefaults) {
    MemScene s;
    s.app.memories = store_memories({memory("Seule", "Unique", 7'100'000)});
    ASSERT_EQ(s.app.memories.size(), 1u);
    s.open_all();
    ASSERT_TRUE(s.click_row_button("Unique", "🗑"));
    EXPECT_EQ(s.app.memories.size(), 23u);
    EXPECT_EQ(s.app.memories, load_memories());
    EXPECT_FALSE(stored_named("Unique").has_value());
}

TEST(MemoryList, FoldAndUnfoldAllThenEachGroupAlone) {
    MemScene s;
    s.app.memories =
        store_memories({memory("Alpha", "Un", 3'000'000), memory("Beta", "Deux", 4'000'000),
                        memory("Gamma", "Trois", 5'000'000)});
    // Settles, then reports for each of the three names, in group order, whether exactly one run
    // of it was drawn.
    const auto shown = [&] {
        s.settle();
        std::vector<bool> out;
        for (const char* name : {"Un", "Deux", "Trois"}) {
            out.push_back(s.count(name) == 1);
        }
        return out;
    };
    EXPECT_EQ(shown(), (std::vector{false, false, false})) << "groups start closed";
    // Closed groups still draw their headings.
    EXPECT_EQ(s.count("Beta"), 1u);

    ASSERT_TRUE(s.click_text("➕ Tout Déplier"));
    EXPECT_EQ(shown(), (std::vector{true, true, true}));
    // The request is consumed once carried out, so later frames can fold groups one by one.
    EXPECT_EQ(s.app.memory_form.fold_request, FoldRequest::None);
    ASSERT_TRUE(s.click_triangle("Beta"));
    EXPECT_EQ(shown(), (std::vector{true, false, true}));

    ASSERT_TRUE(s.click_text("➖ Tout Replier"));
    EXPECT_EQ(shown(), (std::vector{false, false, false}));
    ASSERT_TRUE(s.click_triangle("Gamma"));
    EXPECT_EQ(shown(), (std::vector{false, false, true}));
    // A click on the category text itself does not toggle.
    ASSERT_TRUE(s.click_text("Alpha"));
    EXPECT_EQ(shown(), (std::vector{false, false, true}));
}

// Only the app's list is emptied, not the database; the window then shows a message and no
// drop-down of existing categories.
TEST(MemoryList, NoMemoryAtAllSaysSo) {
    MemScene s;
    s.app.memories.clear();
    s.settle();
    EXPECT_EQ(s.count("Aucune mémoire enregistrée."), 1u);
    EXPECT_EQ(s.count("Existantes ▾"), 0u);
}

} // namespace
} // namespace talvane::gui
