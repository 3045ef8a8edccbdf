/*
 * Tests the call launcher window in a headless harness. KeyerScene draws draw_keyer_window over an
 * app fixture with fixed audio devices, and puts a shell-script zenity first on PATH, so the
 * upload dialog answers from files in the working directory. A test finds drawn text runs by
 * string, clicks their centres, and then checks the keyer state, the settings read back with
 * load_settings(), the files under "samples", and the colours and fonts of the runs. Parameterized
 * tables cover row colours by theme and loop state, clicks while running or stopped, measuring,
 * sound-card choice and the countdown line.
 */
#include "gui/keyer/keyer_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "database/settings.hpp"
#include "fixtures/mp3_fixture.hpp"
#include "gui/windows/theme.hpp"
#include "gui/windows/widgets.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::AppFixture;
using test::PrintTo;
using test::TestLink;

ImU32 u32(Color c) {
    return c.u32();
}

// Reads the alpha byte through ImGui's shift. The tests take any value below 255 on text as greyed
// out.
std::uint8_t alpha_of(ImU32 colour) {
    return static_cast<std::uint8_t>((colour >> IM_COL32_A_SHIFT) & 0xFF);
}

// Reloads the stored settings on every call. It returns nullopt when the key was never saved,
// which is distinct from a saved empty string.
std::optional<std::string> stored(const std::string& key) {
    const SettingsMap settings = load_settings();
    const auto it = settings.find(key);
    if (it == settings.end()) {
        return std::nullopt;
    }
    return it->second;
}

// A stand-in zenity on PATH, in `dir`, that records its arguments and answers from answer.txt
// (exit 0) or cancels (exit 1) as the real one does; while hold.txt exists it waits first (at
// most 10 s). Its files are in the working directory it is started in.
class FakeZenity {
public:
    // The script appends each argument on its own line to args.txt, which dialog_filters() reads
    // back. Its hold loop runs at most 200 × 0.05 s = 10 s. Without answer.txt it exits 1, which
    // the dialog takes as a cancel.
    explicit FakeZenity(const fs::path& dir) {
        const fs::path bin = dir / "bin";
        fs::create_directory(bin);
        test::write_file(bin / "zenity",
                         "#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$PWD/args.txt\"; done\n"
                         "n=0\n"
                         "while [ -f \"$PWD/hold.txt\" ] && [ $n -lt 200 ]; do\n"
                         "  sleep 0.05; n=$((n + 1))\n"
                         "done\n"
                         "[ -f \"$PWD/answer.txt\" ] || exit 1\n"
                         "cat \"$PWD/answer.txt\"\n");
        // owner_all makes the script executable for its owner and sets its permissions to exactly
        // that.
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // The old PATH (empty if it was unset) is kept for the destructor. Prefixing the bin
        // directory makes this zenity the one found first.
        previous_ = path != nullptr ? path : "";
        ::setenv("PATH", (bin.string() + ":" + previous_).c_str(), 1);
    }
    ~FakeZenity() { ::setenv("PATH", previous_.c_str(), 1); }
    FakeZenity(const FakeZenity&) = delete;
    FakeZenity& operator=(const FakeZenity&) = delete;

private:
    std::string previous_;
};

// Polls every 5 ms for up to 15 s, longer than the script's 10 s hold. It returns nullopt only on
// timeout; a cancel still yields a pick.
std::optional<FilePick> wait_for_answer(FileDialog& dialog) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto pick = dialog.poll()) {
            return pick;
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// The call launcher drawn in a harness as the shell does: theme first, then the content. The
// upload's dialog is the stand-in zenity: it answers what the test put in `dialog_answer`.
struct KeyerScene : StationWindowScene {
    explicit KeyerScene(std::vector<std::optional<std::string>> cards = {"Speakers (Realtek)"})
        : StationWindowScene(ImVec2(900, 700), [&cards](AppFixture& f) {
              f.audio = FixedAudioDevices(std::move(cards), std::string("Speakers (Realtek)"));
          }) {}

    // Written for the stand-in dialog when set; it cancels otherwise.
    std::optional<std::string> dialog_answer;
    // Passed to draw_keyer_window on every frame. Its dialog's is_open() is what
    // frames_until_closed() waits on.
    UploadDialog upload;

    // The filters the dialogs were asked for, one per dialog opened.
    std::vector<std::string> dialog_filters() const {
        // No args.txt means no dialog has run yet. 14 is the length of "--file-filter=".
        std::vector<std::string> filters;
        if (!fs::exists("args.txt")) {
            return filters;
        }
        std::istringstream lines(test::read_file("args.txt"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("--file-filter=", 0) == 0) {
                filters.push_back(line.substr(14));
            }
        }
        return filters;
    }
    // Frames until the dialog has closed and its answer is taken.
    bool frames_until_closed() {
        // The answer is only taken during a frame, so frames keep running while the dialog is
        // open, up to 15 s.
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (upload.dialog.is_open() && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(5ms);
        }
        return !upload.dialog.is_open();
    }
    // "Uploader 📁" clicked, and the dialog's answer taken.
    bool upload_file() {
        // Written before the click, because the script reads answer.txt when it starts. Removing
        // the file makes it cancel.
        if (dialog_answer) {
            test::write_file("answer.txt", *dialog_answer + "\n");
        } else {
            fs::remove("answer.txt");
        }
        // False when the button's text was not drawn or the dialog did not close in time.
        return click_text("Uploader 📁") && frames_until_closed();
    }

    bool click_text(std::string_view text) {
        // A fresh frame first, so the run is found where the current state draws it; the click
        // itself then takes three frames.
        frame();
        const auto r = last_run(text);
        if (!r) {
            return false;
        }
        h.click(r->rect.center(), draw());
        return true;
    }
    // Opens the sound-card list (the combo right of its label) and picks `entry`.
    bool choose_card(std::string_view entry) {
        frame();
        const auto label = last_run("Carte son cible :");
        if (!label) {
            return false;
        }
        // 40 points right of the label's end lands on the combo. One more frame draws the open
        // list before its entry is clicked.
        h.click(ImVec2(label->rect.max.x + 40, label->rect.center().y), draw());
        frame();
        return click_text(entry);
    }
    KeyerSlot& slot() { return app.keyer.slots[app.keyer.selected_slot]; }

protected:
    void content() override { draw_keyer_window(app, *fx.ui, upload); }

private:
    // A member is built after the StationWindowScene base, so fx.dir already exists here. It is
    // destroyed before the base, which restores PATH first.
    FakeZenity zenity_{fx.dir.path()};
};

// --- slot list ------------------------------------------------------------------------------

TEST(KeyerList, NumbersTheTwentySlotsWithTwoDigits) {
    KeyerScene s;
    // Only the first rows fit in the list's scroll area, so row 20 is not drawn at first.
    s.frame();
    ASSERT_TRUE(s.last_run("01. Slot Mémoire #1"));
    EXPECT_TRUE(s.last_run("09. Slot Mémoire #9"));
    EXPECT_FALSE(s.last_run("20. Slot Mémoire #20")) << "below the 310-point scroll area";
    s.h.mouse_move(s.last_run("05. Slot Mémoire #5")->rect.center());
    // ImGui sends the wheel to the window hovered in the previous frame, so the hover has to
    // settle before the wheel input.
    s.frame(); // the list is hovered from this frame on
    s.h.wheel(-20);
    // Twenty downward steps scroll to the end, and two frames let the scroll take effect.
    s.h.frames(2, s.draw());
    ASSERT_TRUE(s.last_run("20. Slot Mémoire #20")) << "scrolled into view";
    EXPECT_LT(s.last_run("20. Slot Mémoire #20")->rect.max.y,
              s.last_run("Mémoires d'Appel")->rect.max.y + 320);

    // In an ImGui widget label, "##" would hide what follows. This checks that the slot's label is
    // drawn as plain text.
    s.app.keyer.slots[3].label = "Appel ##FT8";
    s.frame();
    EXPECT_TRUE(s.last_run("04. Appel ##FT8")) << "a label is shown whole, ## included";
}

struct RowColourCase {
    const char* name;
    Theme theme;
    bool running;
    Color selected;
    Color other;
};
class KeyerRowColours : public ::testing::TestWithParam<RowColourCase> {};

// selected_slot 1 is the row numbered "02"; rows 01 and 03 show the colour of unselected rows.
TEST_P(KeyerRowColours, FollowTheThemeAndTheLoop) {
    const RowColourCase& c = GetParam();
    KeyerScene s;
    s.app.selected_theme = c.theme;
    s.app.keyer.running = c.running;
    s.app.keyer.selected_slot = 1;
    s.frame();
    EXPECT_EQ(s.last_run("02. Slot Mémoire #2")->color, u32(c.selected));
    EXPECT_EQ(s.last_run("01. Slot Mémoire #1")->color, u32(c.other));
    EXPECT_EQ(s.last_run("03. Slot Mémoire #3")->color, u32(c.other));
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyerRowColours,
    ::testing::Values(
        RowColourCase{"DarkStopped", Theme::Dark, false, palette::kBlack, palette::kWhite},
        RowColourCase{"DarkRunning", Theme::Dark, true, palette::kSignalGreen, palette::kWhite},
        RowColourCase{"LightStopped", Theme::Light, false, palette::kWhite, palette::kLightLabel},
        RowColourCase{"LightRunning", Theme::Light, true, rgb(0, 150, 60), palette::kLightLabel}),
    test::ByLabel());

// WCAG's contrast ratio of two opaque colours: 1 for equal ones, 21 for black on white.
double contrast(ImU32 a, ImU32 b) {
    // Relative luminance with sRGB linearisation. For example, white gives 1 and black gives 0, so
    // the ratio is (1 + 0.05) / (0 + 0.05) = 21.
    const auto luminance = [](ImU32 c) {
        const auto linear = [](unsigned v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear((c >> IM_COL32_R_SHIFT) & 0xFF) +
               0.7152 * linear((c >> IM_COL32_G_SHIFT) & 0xFF) +
               0.0722 * linear((c >> IM_COL32_B_SHIFT) & 0xFF);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class KeyerRunningRow : public ::testing::TestWithParam<Theme> {};

// The selected row of a running loop stays readable on whatever fill lies under it.
TEST_P(KeyerRunningRow, TextStandsOutFromTheFillBelowIt) {
    KeyerScene s;
    s.app.selected_theme = GetParam();
    s.app.keyer.running = true;
    s.app.keyer.selected_slot = 1;
    s.frame();
    const auto row = s.last_run("02. Slot Mémoire #2");
    ASSERT_TRUE(row);
    // The topmost opaque shape drawn before the text that covers the text's centre.
    std::optional<ImU32> fill;
    int fill_order = -1;
    std::map<ImU32, std::pair<Rect, int>> shapes; // bounds and last drawing order per colour
    for (const DrawnVertex& v : s.h.vertices()) {
        // Only opaque shapes drawn before the row's text can lie under it. Glyphs and later
        // vertices are skipped.
        if (v.glyph || v.order >= row->order || alpha_of(v.color) != 255) {
            continue;
        }
        // Bounds are merged per colour, so separate shapes of one colour count as one box, and
        // that box keeps its latest drawing order.
        auto [it, added] = shapes.try_emplace(v.color, Rect{v.pos, v.pos}, v.order);
        Rect& r = it->second.first;
        r.min = ImVec2(std::min(r.min.x, v.pos.x), std::min(r.min.y, v.pos.y));
        r.max = ImVec2(std::max(r.max.x, v.pos.x), std::max(r.max.y, v.pos.y));
        it->second.second = std::max(it->second.second, v.order);
    }
    for (const auto& [colour, shape] : shapes) {
        // Of the boxes holding the text's centre, the one drawn last is the one the text sits on.
        if (shape.first.contains(row->rect.center()) && shape.second > fill_order) {
            fill = colour;
            fill_order = shape.second;
        }
    }
    ASSERT_TRUE(fill.has_value());
    // Requires a contrast of 2.5 or more between the text and the fill; failures are printed in
    // hex.
    EXPECT_GE(contrast(row->color, *fill), 2.5)
        << std::hex << "text " << row->color << " on " << *fill;
}

INSTANTIATE_TEST_SUITE_P(AllThemes, KeyerRunningRow, ::testing::ValuesIn(all_themes),
                         [](const auto& param_info) {
                             return std::string(theme_settings_text(param_info.param));
                         });

struct RowClickCase {
    const char* name;
    bool running;
    const char* row;
    std::size_t selected_after;
    bool error_cleared;
};
class KeyerRowClick : public ::testing::TestWithParam<RowClickCase> {};

TEST_P(KeyerRowClick, SelectsAndClearsTheErrorOnlyWhileStopped) {
    const RowClickCase& c = GetParam();
    KeyerScene s;
    s.app.keyer.running = c.running;
    s.app.keyer.phase = BeaconPhase::Transmitting;
    s.app.keyer.phase_length = 5s;
    // A running transmit phase of 5 s has just begun, so the window shows the loop as running when
    // c.running is set.
    s.app.keyer.phase_started = s.app.now();
    s.app.keyer.error_text = "Fichier audio introuvable : No such file or directory";
    ASSERT_TRUE(s.click_text(c.row));
    EXPECT_EQ(s.app.keyer.selected_slot, c.selected_after);
    EXPECT_EQ(!s.app.keyer.error_text.has_value(), c.error_cleared);

    // The editor is greyed as a whole while the loop runs; the sound-card row is not.
    s.frame();
    // Greyed text is detected by alpha below 255. The sound-card label must stay fully opaque
    // either way.
    EXPECT_EQ(alpha_of(s.last_run("Nom :")->color) < 255, c.running);
    EXPECT_EQ(alpha_of(s.last_run("Mode DATA obligatoire (PTT + DATA automatique)")->color) < 255,
              c.running);
    EXPECT_EQ(alpha_of(s.last_run("Carte son cible :")->color), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyerRowClick,
    ::testing::Values(RowClickCase{"RunningOther", true, "03. Slot Mémoire #3", 0, false},
                      RowClickCase{"RunningSame", true, "01. Slot Mémoire #1", 0, false},
                      RowClickCase{"StoppedOther", false, "03. Slot Mémoire #3", 2, true},
                      RowClickCase{"StoppedSame", false, "01. Slot Mémoire #1", 0, true}),
    test::ByLabel());

TEST(KeyerEditor, ATypedLetterIsStoredAndSavedInItsFrame) {
    KeyerScene s;
    s.frame();
    const auto label = s.last_run("Nom :");
    ASSERT_TRUE(label);
    // A click 200 points past the label lands in the name field beyond its text, so the typed
    // letter is appended at the end.
    s.h.click(ImVec2(label->rect.max.x + 200, label->rect.center().y), s.draw()); // past the end
    s.h.type_text("X");
    s.frame();
    EXPECT_EQ(s.slot().label, "Slot Mémoire #1X");
    // Slot 01 is index 0, so it is saved under keyer_label_0 in the same frame as the edit.
    EXPECT_EQ(stored("keyer_label_0"), "Slot Mémoire #1X");
    EXPECT_EQ(s.app.keyer.slots[1].label, "Slot Mémoire #2") << "only the selected slot";
}

// --- upload and measure ---------------------------------------------------------------------

TEST(KeyerUpload, CopiesIntoSamplesStoresTheBackslashPathAndMeasures) {
    KeyerScene s;
    fs::create_directories("elsewhere/first");
    fs::create_directories("elsewhere/second");
    // Two files with the same name in different directories, with durations of 75 s and 2 s, test
    // that the copy is replaced and the duration is measured again.
    ASSERT_TRUE(test::make_tone_mp3("elsewhere/first/cq.mp3", 75.0));
    ASSERT_TRUE(test::make_tone_mp3("elsewhere/second/cq.mp3", 2.0));
    s.app.keyer.error_text = "ancienne erreur";

    s.dialog_answer = (s.fx.dir.path() / "elsewhere/first/cq.mp3").string();
    ASSERT_TRUE(s.upload_file());
    EXPECT_EQ(s.dialog_filters(), std::vector<std::string>{"Audio MP3 | *.mp3"});
    EXPECT_EQ(test::read_file("samples/cq.mp3"), test::read_file("elsewhere/first/cq.mp3"));
    // The stored path is relative to "samples" and uses a backslash separator, whatever the
    // platform.
    EXPECT_EQ(s.slot().mp3path, "samples\\cq.mp3");
    EXPECT_NEAR(s.slot().duration, 75.0f, 0.01f) << "measured, not held to the slider's 60";
    EXPECT_FALSE(s.app.keyer.error_text.has_value());
    EXPECT_EQ(stored("keyer_mp3path_0"), "samples\\cq.mp3");
    EXPECT_NEAR(std::stof(stored("keyer_duration_0").value_or("0")), 75.0f, 0.01f);
    s.frame();
    EXPECT_TRUE(s.last_run("samples\\cq.mp3")) << "the path field shows it";

    // A second file of the same name replaces the first copy.
    s.dialog_answer = (s.fx.dir.path() / "elsewhere/second/cq.mp3").string();
    ASSERT_TRUE(s.upload_file());
    EXPECT_EQ(test::read_file("samples/cq.mp3"), test::read_file("elsewhere/second/cq.mp3"));
    EXPECT_NEAR(s.slot().duration, 2.0f, 0.01f);
    // Exactly one entry remains in "samples" after the second copy overwrites the first.
    EXPECT_EQ(std::distance(fs::directory_iterator("samples"), fs::directory_iterator()), 1);
}

TEST(KeyerUpload, AFilePickedInsideSamplesIsTakenWhereItIs) {
    KeyerScene s;
    fs::create_directories("samples");
    ASSERT_TRUE(test::make_tone_mp3("samples/cq.mp3", 3.0));
    const std::string before = test::read_file("samples/cq.mp3");
    s.dialog_answer = (s.fx.dir.path() / "samples/cq.mp3").string();
    ASSERT_TRUE(s.upload_file());
    EXPECT_EQ(s.slot().mp3path, "samples\\cq.mp3");
    EXPECT_NEAR(s.slot().duration, 3.0f, 0.01f);
    EXPECT_EQ(stored("keyer_mp3path_0"), "samples\\cq.mp3");
    EXPECT_EQ(test::read_file("samples/cq.mp3"), before) << "the file is left intact";
}

// A link planted in "samples" under the picked file's name is never written through: the
// file it points at stays as it was, and the copy fails as any failed copy does.
TEST(KeyerUpload, ALinkInSamplesIsNeverWrittenThrough) {
    KeyerScene s;
    fs::create_directories("elsewhere");
    fs::create_directories("samples");
    ASSERT_TRUE(test::make_tone_mp3("elsewhere/cq.mp3", 2.0));
    test::write_file(s.fx.dir.path() / "victim.txt", "not an mp3\n");
    // samples/cq.mp3 is a symbolic link to a text file outside "samples".
    fs::create_symlink(s.fx.dir.path() / "victim.txt", "samples/cq.mp3");
    s.dialog_answer = (s.fx.dir.path() / "elsewhere/cq.mp3").string();
    // upload_file() reports only that the dialog closed; the failed copy shows in the slot and in
    // the files.
    ASSERT_TRUE(s.upload_file());
    EXPECT_EQ(test::read_file("victim.txt"), "not an mp3\n");
    EXPECT_TRUE(fs::is_symlink("samples/cq.mp3"));
    EXPECT_EQ(s.slot().mp3path, "");
    EXPECT_EQ(std::distance(fs::directory_iterator("samples"), fs::directory_iterator()), 1)
        << "no part of the copy is left";
}

struct UploadNothingCase {
    const char* name;
    std::optional<std::string> answer;
};
class KeyerUploadNothing : public ::testing::TestWithParam<UploadNothingCase> {};

TEST_P(KeyerUploadNothing, ACancelOrAFailedCopyChangesNothing) {
    KeyerScene s;
    s.dialog_answer = GetParam().answer;
    s.app.keyer.error_text = "ancienne erreur";
    ASSERT_TRUE(s.upload_file());
    EXPECT_EQ(s.dialog_filters().size(), 1u);
    EXPECT_EQ(s.slot().mp3path, "");
    // 5.0 is the slot's duration before any upload; neither a cancel nor a failed copy changes it.
    EXPECT_EQ(s.slot().duration, 5.0f);
    EXPECT_EQ(s.app.keyer.error_text, "ancienne erreur");
    EXPECT_FALSE(stored("keyer_mp3path_0").has_value()) << "nothing saved";
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyerUploadNothing,
                         ::testing::Values(UploadNothingCase{"Cancelled", std::nullopt},
                                           UploadNothingCase{"MissingFile", "/nulle/part/cq.mp3"}),
                         test::ByLabel());

TEST(KeyerUpload, AnUndecodableFileIsTakenAndKeepsTheDuration) {
    KeyerScene s;
    test::write_file("bruit.mp3", "pas du son");
    s.dialog_answer = (s.fx.dir.path() / "bruit.mp3").string();
    ASSERT_TRUE(s.upload_file());
    EXPECT_TRUE(fs::exists("samples/bruit.mp3"));
    EXPECT_EQ(s.slot().mp3path, "samples\\bruit.mp3");
    // A file that cannot be decoded is still copied and stored, but its duration stays at 5.0 and
    // no error is set.
    EXPECT_EQ(s.slot().duration, 5.0f);
    EXPECT_EQ(stored("keyer_mp3path_0"), "samples\\bruit.mp3");
    EXPECT_FALSE(s.app.keyer.error_text.has_value());
}

struct MeasureCase {
    const char* name;
    const char* path;
    std::optional<std::string> error;
    float duration_after;
};
class KeyerMeasure : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(KeyerMeasure, MeasuresTheFileOrSaysItIsMissing) {
    const MeasureCase& c = GetParam();
    KeyerScene s;
    fs::create_directory("samples");
    ASSERT_TRUE(test::make_tone_mp3("samples/cq.mp3", 3.0));
    test::write_file("samples/bruit.mp3", "pas du son");
    s.slot().mp3path = c.path;
    s.app.keyer.error_text = "ancienne erreur";
    // The slot's path is set directly, without an upload, so only the measure button acts.
    ASSERT_TRUE(s.click_text("Calculer ⏱"));
    EXPECT_EQ(s.app.keyer.error_text, c.error);
    EXPECT_NEAR(s.slot().duration, c.duration_after, 0.01f);
    s.frame();
    if (c.error) {
        // The variation selector of "⚠️" draws nothing, so the drawn run has "⚠" alone.
        const auto line = s.last_run("⚠ " + *c.error);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->color, palette::kWarningOrange.u32());
    }
}

// An empty or misspelt path reports the missing file. A file that cannot be decoded clears the old
// error and keeps 5.0. A found tone replaces the duration with its measured 3 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyerMeasure,
    ::testing::Values(MeasureCase{"Empty", "", "Fichier introuvable pour le calcul", 5.0f},
                      MeasureCase{"Misspelt", "samples\\qc.mp3",
                                  "Fichier introuvable pour le calcul", 5.0f},
                      MeasureCase{"Undecodable", "samples\\bruit.mp3", std::nullopt, 5.0f},
                      MeasureCase{"Found", "samples\\cq.mp3", std::nullopt, 3.0f}),
    test::ByLabel());

// --- sound card and routing -----------------------------------------------------------------

struct CardCase {
    const char* name;
    const char* entry;
    bool running; // the row works while the loop runs
    const char* status;
    bool radio_colour;
};
class KeyerCard : public ::testing::TestWithParam<CardCase> {};

TEST_P(KeyerCard, AChoiceRefreshesTheStatusSavesAndColoursIt) {
    const CardCase& c = GetParam();
    // Two cards, so the list has two numbered entries.
    KeyerScene s({"Speakers (Realtek)", "Haut-parleurs (USB Audio CODEC)"});
    s.app.keyer.running = c.running;
    s.frame();
    EXPECT_EQ(s.last_run("Auto (Icom) : Haut-parleurs (USB Audio CODEC)")->color,
              palette::kSignalGreen.u32());

    // List entries carry their "1." or "2." number, and that full text is what gets chosen and
    // saved.
    ASSERT_TRUE(s.choose_card(c.entry));
    EXPECT_EQ(s.app.keyer.keyer_chosen_device, c.entry);
    EXPECT_EQ(s.app.keyer.audio_status, c.status);
    EXPECT_EQ(stored("keyer_chosen_device"), c.entry);
    s.frame();
    const auto status = s.last_run(c.status);
    ASSERT_TRUE(status);
    // Choosing the CODEC entry gives a green status; choosing the speakers gives an orange one.
    EXPECT_EQ(status->color,
              c.radio_colour ? palette::kSignalGreen.u32() : palette::kWarningOrange.u32());
    EXPECT_EQ(status->font, font(FontFace::Bold, kBodyFontSize));
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyerCard,
    ::testing::Values(CardCase{"Codec", "2. Haut-parleurs (USB Audio CODEC)", false,
                               "Manuel : Haut-parleurs (USB Audio CODEC)", true},
                      CardCase{"CodecWhileRunning", "2. Haut-parleurs (USB Audio CODEC)", true,
                               "Manuel : Haut-parleurs (USB Audio CODEC)", true},
                      CardCase{"Speakers", "1. Speakers (Realtek)", false,
                               "Manuel : Speakers (Realtek)", false}),
    test::ByLabel());

TEST(KeyerCard, TheListFollowsTheSystemAndRescanOnlyRefreshes) {
    KeyerScene s({"Speakers (Realtek)"});
    // The saved choice names a card that is not yet in the device list.
    s.app.keyer.keyer_chosen_device = "2. USB Audio CODEC";
    s.frame();
    EXPECT_EQ(s.app.keyer.audio_status, "Système (Défaut) : Speakers (Realtek)")
        << "not refreshed yet";
    // A card plugged in: the list shows it at once, the status waits for a rescan.
    s.fx.audio = FixedAudioDevices({"Speakers (Realtek)", "USB Audio CODEC"}, "Speakers (Realtek)");
    ASSERT_TRUE(s.click_text("🔄"));
    EXPECT_EQ(s.app.keyer.audio_status, "Manuel : USB Audio CODEC");
    EXPECT_FALSE(stored("keyer_chosen_device").has_value()) << "a rescan saves nothing";
    s.frame();
    const auto label = s.last_run("Carte son cible :");
    // Opens the sound-card combo to check that the new card is listed.
    s.h.click(ImVec2(label->rect.max.x + 40, label->rect.center().y), s.draw());
    s.frame();
    EXPECT_TRUE(s.last_run("1. Speakers (Realtek)"));
    EXPECT_TRUE(s.last_run("Sélection automatique"));
}

// --- loop -----------------------------------------------------------------------------------

TEST(KeyerLoop, StartSetsStartingAndStopStopsTheBeacon) {
    KeyerScene s;
    // The attached link collects the CAT commands the window sends, and drain() returns them.
    TestLink link = TestLink::attach(s.app, true);
    s.frame();
    EXPECT_TRUE(s.last_run("Boucle automatique en arrêt"));
    EXPECT_EQ(s.last_run("Boucle automatique en arrêt")->font,
              font(FontFace::Italic, kBodyFontSize));
    ASSERT_TRUE(s.click_text("▶ DÉMARRER LA BOUCLE"));
    EXPECT_TRUE(s.app.keyer.running);
    EXPECT_EQ(s.app.keyer.phase, BeaconPhase::Starting);
    EXPECT_TRUE(link.drain().empty()) << "the loop itself begins at the next step";
    s.frame();
    EXPECT_TRUE(s.last_run("Démarrage de la balise..."));

    // Data mode is switched on so the test can check that stopping the loop turns it off.
    s.app.tuning.is_data_mode = true;
    ASSERT_TRUE(s.click_text("■ ARRÊTER LA BOUCLE"));
    EXPECT_FALSE(s.app.keyer.running);
    EXPECT_FALSE(s.app.tuning.is_data_mode);
    // Stopping sends PTT off first and then data mode off, in that order.
    EXPECT_EQ(link.drain(), (std::vector<CatCommand>{CatCommand::set_ptt(false),
                                                     CatCommand::set_data_mode(false)}));
}

struct StatusCase {
    const char* name;
    BeaconPhase phase;
    Duration length;
    Duration elapsed;
    const char* heading;
    Color colour;
    const char* remaining;
    const char* percent;
};
class KeyerStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(KeyerStatus, CountsDownWithOneDecimalAndFillsTheBar) {
    const StatusCase& c = GetParam();
    KeyerScene s;
    s.app.keyer.running = true;
    s.app.keyer.phase = c.phase;
    s.app.keyer.phase_length = c.length;
    // Backdating the phase start by `elapsed` makes the window compute the remaining time as
    // length minus elapsed.
    s.app.keyer.phase_started = s.app.now() - c.elapsed;
    s.frame();
    const auto heading = s.last_run(c.heading);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->color, u32(c.colour));
    EXPECT_EQ(heading->font, font(FontFace::Bold, kBodyFontSize));
    const auto remaining = s.last_run(c.remaining);
    ASSERT_TRUE(remaining);
    // The remaining time must sit on the heading's row, within 3 points vertically.
    EXPECT_NEAR(remaining->rect.center().y, heading->rect.center().y, 3) << "on one row";
    EXPECT_TRUE(s.last_run(c.percent));
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyerStatus,
    ::testing::Values(
        // 3.75 s left: halves round away from zero.
        StatusCase{"Transmitting", BeaconPhase::Transmitting, 5s, 1250ms,
                   "🔴 ÉMISSION EN COURS :", rgb(239, 83, 80), "3.8s restantes", "25%"},
        StatusCase{"Listening", BeaconPhase::Listening, 10s, 9960ms,
                   "🔴 ÉCOUTE EN COURS :", rgb(102, 187, 106), "0.0s restantes", "100%"},
        StatusCase{"Overdue", BeaconPhase::Listening, 2s, 3s,
                   "🔴 ÉCOUTE EN COURS :", rgb(102, 187, 106), "0.0s restantes", "100%"},
        StatusCase{"ZeroLength", BeaconPhase::Transmitting, 0s, 0s,
                   "🔴 ÉMISSION EN COURS :", rgb(239, 83, 80), "0.0s restantes", "100%"}),
    test::ByLabel());

// --- the system's dialog --------------------------------------------------------------------

TEST(KeyerFileDialog, ZenityGetsItsArgumentsAsTheyAreAndAnswersThePath) {
    test::TempWorkDir dir;
    FakeZenity zenity(dir.path());
    // The answer has a space and quotes, so the path comes back unchanged only if no shell
    // re-splits it.
    test::write_file("answer.txt", "/home/op/mes appels/cq 'dx'.mp3\n");
    FileDialog dialog;
    EXPECT_EQ(dialog.poll(), std::nullopt) << "none started";
    ASSERT_TRUE(dialog.start("Choisir un fichier MP3", mp3_file_filter()));
    // A second start() while a dialog is open returns false.
    EXPECT_FALSE(dialog.start("Choisir un fichier MP3", mp3_file_filter())) << "one at a time";
    const std::optional<FilePick> picked = wait_for_answer(dialog);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->path, "/home/op/mes appels/cq 'dx'.mp3");
    // Each argument reaches the script whole, title spaces included, one per line.
    EXPECT_EQ(test::read_file("args.txt"), "--file-selection\n"
                                           "--title=Choisir un fichier MP3\n"
                                           "--file-filter=Audio MP3 | *.mp3\n");
    // poll() returns an answer once, then nullopt until the next start.
    EXPECT_EQ(dialog.poll(), std::nullopt) << "answered once";

    fs::remove("answer.txt");
    ASSERT_TRUE(dialog.start("Choisir un fichier MP3", mp3_file_filter()));
    const std::optional<FilePick> cancelled = wait_for_answer(dialog);
    ASSERT_TRUE(cancelled.has_value());
    // A cancel is still an answer, with no path in it.
    EXPECT_EQ(cancelled->path, std::nullopt);
}

// The frame loop runs on while the dialog is open; the answer lands in the slot that asked,
// and a second click meanwhile opens nothing.
TEST(KeyerUpload, TheDialogRunsBesideTheFramesAndASecondClickDoesNothing) {
    KeyerScene s;
    ASSERT_TRUE(test::make_tone_mp3("cq.mp3", 3.0));
    test::write_file("answer.txt", (s.fx.dir.path() / "cq.mp3").string() + "\n");
    // hold.txt keeps the script waiting, so the dialog stays open while frames run.
    test::write_file("hold.txt", "");
    ASSERT_TRUE(s.click_text("Uploader 📁"));
    ASSERT_TRUE(s.upload.dialog.is_open()) << "the click's frame waited for the dialog";
    s.h.frames(3, s.draw());
    EXPECT_TRUE(s.upload.dialog.is_open());
    // The slot list still takes clicks while the dialog is open, so the selection moves to slot
    // 02.
    ASSERT_TRUE(s.click_text("02. Slot Mémoire #2")) << "the windows still answer";
    EXPECT_EQ(s.app.keyer.selected_slot, 1u);
    ASSERT_TRUE(s.click_text("Uploader 📁"));
    {
        std::lock_guard lock(s.fx.ui->mutex);
        // Reads the delays the window asked the UI for, under the UI's mutex; one of them is 100
        // ms.
        EXPECT_NE(std::find(s.fx.ui->delayed.begin(), s.fx.ui->delayed.end(), 100ms),
                  s.fx.ui->delayed.end())
            << "no frame is asked for to see the answer";
    }

    fs::remove("hold.txt");
    ASSERT_TRUE(s.frames_until_closed());
    // The answer goes to slot 01, which opened the dialog, even though slot 02 is selected now.
    EXPECT_EQ(s.app.keyer.slots[0].mp3path, "samples\\cq.mp3") << "the slot that asked";
    EXPECT_NEAR(s.app.keyer.slots[0].duration, 3.0f, 0.01f);
    EXPECT_EQ(s.app.keyer.slots[1].mp3path, "");
    EXPECT_EQ(stored("keyer_mp3path_0"), "samples\\cq.mp3");
    // One filter line means the script ran once; more than one would mean the second click had
    // opened another dialog.
    EXPECT_EQ(s.dialog_filters().size(), 1u) << "the second click opened another dialog";
}

} // namespace
} // namespace talvane::gui
