/*
 * Exercises the CSV backup window: exporting and importing settings, memories and the EiBi list,
 * and what its status line says after each action. CsvScene draws draw_csv_window in a 420 by 520
 * scene and clicks one of the three buttons that share a caption, chosen by section. It reads back
 * the status run and checks its theme colour and italic font along the way. Backup files with
 * relative paths are written to and read from the fixture's directory. App state, load_memories
 * and load_settings then show what each action changed.
 */
#include "gui/tools/csv_window.hpp"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <imgui.h>
#include <sys/stat.h>

#include "database/memories.hpp"
#include "database/settings.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/windows/theme.hpp"
#include "gui/windows/widgets.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/temp_dir.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

// Index of a section's button among the three runs that share a caption.
enum Section { Settings = 0, Memories = 1, Eibi = 2 };

struct CsvScene : WindowScene<draw_csv_window> {
    CsvScene() : WindowScene(ImVec2(420, 520)) {}

    // The sections' buttons share their captions; they come in section order.
    bool click(const char* caption, Section section) {
        // The caption must appear exactly three times, once per section; any other count is
        // recorded as a failure and returns false, so callers can ASSERT on the result.
        settle();
        const auto runs = h.texts_equal(caption);
        if (runs.size() != 3) {
            ADD_FAILURE() << runs.size() << " \"" << caption << "\" buttons";
            return false;
        }
        h.click(runs[section].rect.center(), draw());
        return true;
    }
    // Returns the first run starting with "Statut : " and checks its colour and font on the way;
    // an empty string means no status run was drawn.
    std::string status_line() {
        settle();
        for (const DrawnText& t : h.texts()) {
            if (t.text.starts_with("Statut : ")) {
                // Yellow on the dark panels; a dark amber on the Light theme's white.
                EXPECT_EQ(t.color, current_visuals().is_light ? IM_COL32(120, 70, 0, 255)
                                                              : IM_COL32(255, 255, 0, 255));
                EXPECT_EQ(t.font, shared_fonts().get(FontFace::Italic, kBodyFontSize));
                return t.text;
            }
        }
        return {};
    }
};

TEST(CsvWindow, ShowsTheWaitingStatusAndTheThreeSections) {
    // The status starts with the waiting text, and each heading, section title and default file
    // name must be drawn exactly once.
    CsvScene s;
    EXPECT_EQ(s.status_line(), "Statut : En attente...");
    for (const char* heading : {"Gestion des Backups CSV", "Réglages (settings)",
                                "Mémoires (memories)", "Base mondiale EiBi (eibi)",
                                "settings_backup.csv", "memories_backup.csv", "eibi_backup.csv"}) {
        EXPECT_EQ(s.h.texts_equal(heading).size(), 1u) << heading;
    }
}

TEST(CsvWindow, ExportingTheMemoriesWritesTheDefaultFile) {
    CsvScene s;
    // The default export file must not exist beforehand, so the file read afterwards was written
    // by this click; no settings backup may appear as a side effect.
    ASSERT_FALSE(std::filesystem::exists("memories_backup.csv"));
    ASSERT_TRUE(s.click("Exporter", Memories));
    EXPECT_EQ(s.status_line(), "Statut : Mémoires exportées !");
    const std::string written = test::read_file(s.fx.dir.path() / "memories_backup.csv");
    EXPECT_NE(written.find("Radio Caroline UK (Bateau Pirate)"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("settings_backup.csv"));
}

TEST(CsvWindow, ImportingAMissingFileShowsTheSystemMessageAndKeepsTheMemories) {
    CsvScene s;
    // Importing a file that does not exist: the status carries the system message for ENOENT, and
    // the memory list and the database both stay unchanged.
    s.app.csv.memories_path = "absent.csv";
    const std::vector<Memory> before = s.app.memories;
    ASSERT_TRUE(s.click("Importer", Memories));
    EXPECT_EQ(s.status_line(), "Statut : Erreur : " + std::generic_category().message(ENOENT));
    EXPECT_EQ(s.app.memories, before);
    EXPECT_EQ(load_memories(), before);
}

TEST(CsvWindow, ASettingsImportAppliesTheLinkSettingsAtOnce) {
    CsvScene s;
    // The start values differ from the file's, so each changed field shows the import took effect
    // at once: baud rate from 115200 to 19200 and tx_lock from off to on.
    s.app.connection.baud_rate = 115200;
    s.app.transmit.tx_lock = false;
    test::write_file(s.fx.dir.path() / "settings_backup.csv",
                     "key;value\nbaud_rate;19200\ntx_lock;1\nport_name;/dev/ttyACM1\n"
                     "frequency;7100000\nfrequency_a;7100000\n");
    ASSERT_TRUE(s.click("Importer", Settings));
    EXPECT_EQ(s.status_line(), "Statut : Réglages importés !");
    EXPECT_EQ(s.app.connection.baud_rate, 19200u);
    EXPECT_TRUE(s.app.transmit.tx_lock);
    EXPECT_EQ(s.app.connection.port_name, "/dev/ttyACM1");
    EXPECT_EQ(s.app.tuning.frequency, 7'100'000u);
}

// The status line says which value the import cut to the stored bound.
TEST(CsvWindow, ASettingsImportNamesTheValuesItCut) {
    CsvScene s;
    test::write_file(s.fx.dir.path() / "settings_backup.csv",
                     "key;value\nkeyer_label_0;" + std::string(52'000, 'x') + "\n");
    ASSERT_TRUE(s.click("Importer", Settings));
    EXPECT_EQ(s.app.csv.status,
              "Réglages importés ! (valeur tronquée à 4096 octets : keyer_label_0)");
    EXPECT_TRUE(s.status_line().starts_with("Statut : Réglages importés ! (valeur tronquée"));
    EXPECT_EQ(s.app.keyer.slots[0].label.size(), kMaxSettingBytes);
}

// A memories file of which no line reads keeps the memories and says so; one of which some
// lines were left out says how many after the success text.
TEST(CsvWindow, AMemoriesImportSaysWhatItLeftOut) {
    CsvScene s;
    const std::vector<Memory> before = s.app.memories;
    test::write_file(s.fx.dir.path() / "memories_backup.csv",
                     "category;name;frequency;mode\nA;\"Open;7000000\nB;\"Next;7100000\n");
    ASSERT_TRUE(s.click("Importer", Memories));
    EXPECT_EQ(s.app.csv.status, "Erreur : aucune ligne lisible dans ce fichier, les mémoires "
                                "actuelles sont conservées.");
    EXPECT_EQ(s.app.memories, before);
    EXPECT_EQ(load_memories(), before);

    // With one unreadable line and one good one, a single memory is restored and one line is
    // counted as ignored.
    test::write_file(s.fx.dir.path() / "memories_backup.csv",
                     "category;name;frequency;mode\nA;\"Open;7000000\nB;Kept;7100000;USB\n");
    ASSERT_TRUE(s.click("Importer", Memories));
    EXPECT_EQ(s.status_line(), "Statut : Mémoires restaurées ! (1 ligne ignorée)");
    ASSERT_EQ(s.app.memories.size(), 1u);
    EXPECT_EQ(s.app.memories[0].name, "Kept");
}

// A long note wraps within the window and reads whole there, line after line.
TEST(CsvWindow, ALongImportNoteWrapsAndReadsWhole) {
    CsvScene s;
    // Each 5,000-byte label is over the 4096-byte bound, so the note names all eight keys and
    // grows wider than the window.
    std::string file = "key;value\n";
    for (int slot = 0; slot < 8; ++slot) {
        file += fmt::format("keyer_label_{};{}\n", slot, std::string(5'000, 'x'));
    }
    test::write_file(s.fx.dir.path() / "settings_backup.csv", file);
    ASSERT_TRUE(s.click("Importer", Settings));
    const std::string whole = "Statut : " + s.app.csv.status;
    // Checks first that the whole status is wider than the 420-point window, so the wrapping is
    // actually exercised.
    ASSERT_GT(text_size(FontFace::Italic, kBodyFontSize, whole).x, 420.0f) << whole;
    s.settle();
    std::string read;
    float previous_top = -1;
    // Italic body-font runs below the last one kept are joined with single spaces. Each must end
    // within 420 points, and the joined text must equal the whole status.
    for (const DrawnText& t : s.h.texts()) {
        if (t.font != shared_fonts().get(FontFace::Italic, kBodyFontSize) ||
            t.rect.min.y <= previous_top) {
            continue;
        }
        EXPECT_LE(t.rect.max.x, 420.0f) << t.text;
        read += (read.empty() ? "" : " ") + t.text;
        previous_top = t.rect.min.y;
    }
    EXPECT_EQ(read, whole);
}

// A pipe named as the backup is refused at once instead of freezing the window.
TEST(CsvWindow, APipeAsTheBackupShowsTheRefusal) {
    CsvScene s;
    // mkfifo creates a named pipe in the working directory; opening it for reading would wait for
    // a writer, and both import and export must refuse it at once.
    ASSERT_EQ(::mkfifo("pipe.csv", 0666), 0);
    s.app.csv.memories_path = "pipe.csv";
    ASSERT_TRUE(s.click("Importer", Memories));
    EXPECT_EQ(s.status_line(), "Statut : Erreur : ce n'est pas un fichier ordinaire");
    ASSERT_TRUE(s.click("Exporter", Memories));
    EXPECT_EQ(s.status_line(), "Statut : Erreur : ce n'est pas un fichier ordinaire");
}

// The whole imported state runs at once, the heading's colour shows the imported theme, and
// the save at exit keeps it instead of writing the old one back.
TEST(CsvWindow, AnImportedThemeIsShownAndKeptAtExit) {
    CsvScene s;
    // The import switches the theme from Dark to Light and sets the waterfall palette; the heading
    // then draws in the light accent, and a later save_settings stores Light.
    ASSERT_EQ(s.app.selected_theme, Theme::Dark);
    test::write_file(s.fx.dir.path() / "settings_backup.csv",
                     "key;value\nselected_theme;Light\nscope_waterfall_palette;4\n");
    ASSERT_TRUE(s.click("Importer", Settings));
    EXPECT_EQ(s.status_line(), "Statut : Réglages importés !");
    EXPECT_EQ(s.app.selected_theme, Theme::Light);
    EXPECT_EQ(s.app.scope.scope_waterfall_palette, 4);
    const auto heading = s.h.texts_equal("Gestion des Backups CSV");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].color, palette::kLightAccent.u32());
    save_settings(s.app);
    EXPECT_EQ(load_settings().at("selected_theme"), "Light");
}

// A database that takes no write is an error in the status line, not a success.
TEST(CsvWindow, AnImportIntoAReadOnlyDatabaseShowsTheError) {
    CsvScene s;
    const std::vector<Memory> before = s.app.memories;
    test::write_file(s.fx.dir.path() / "memories_backup.csv",
                     "category;name;frequency;mode\nA;Un;7000000;USB\n");
    // A format write version above 2: SQLite may only read the file, whoever the user is.
    std::string bytes = test::read_file(s.fx.dir.path() / "memories.db");
    bytes[18] = 3;
    // The changed bytes replace the database file before the import tries to write to it.
    test::write_file(s.fx.dir.path() / "memories.db", bytes);
    ASSERT_TRUE(s.click("Importer", Memories));
    // The write fails with SQLite's read-only message, and the memories in the app and on disk
    // stay as before.
    EXPECT_EQ(s.status_line(), "Statut : Erreur : attempt to write a readonly database");
    EXPECT_EQ(s.app.memories, before);
    EXPECT_EQ(load_memories(), before);
}

TEST(CsvWindow, AMemoriesImportOfAHeaderAloneRestoresTheDefaults) {
    CsvScene s;
    // Adding one memory makes 24; a header with no rows then restores the 23 defaults rather than
    // leaving the list empty.
    ASSERT_TRUE(add_memory("X", "En trop", 7'000'000, Mode::Am, false, 1, 0).ok());
    s.app.memories = init_db();
    ASSERT_EQ(s.app.memories.size(), 24u);
    test::write_file(s.fx.dir.path() / "memories_backup.csv",
                     "category;name;frequency;mode;is_data;filter;preamp\n");
    ASSERT_TRUE(s.click("Importer", Memories));
    EXPECT_EQ(s.status_line(), "Statut : Mémoires restaurées !");
    EXPECT_EQ(s.app.memories.size(), 23u);
    EXPECT_EQ(s.app.memories, load_memories());
}

TEST(CsvWindow, AnEibiImportRefreshesTheLists) {
    CsvScene s;
    // After importing from a custom path, both the nearby list and the results list hold the one
    // new station.
    s.app.csv.eibi_path = "sked.csv";
    test::write_file(s.fx.dir.path() / "sked.csv", "frequency;station;time;language;target\n"
                                                   "14075000;Radio Voisine;0000-2400;F;EU\n");
    ASSERT_TRUE(s.app.eibi.nearby.empty());
    ASSERT_TRUE(s.click("Importer", Eibi));
    EXPECT_EQ(s.status_line(), "Statut : EiBi importée !");
    ASSERT_EQ(s.app.eibi.nearby.size(), 1u);
    EXPECT_EQ(s.app.eibi.nearby[0].station, "Radio Voisine");
    ASSERT_EQ(s.app.eibi.results.size(), 1u);
}

TEST(CsvWindow, AFileThatCannotBeCreatedShowsTheSystemMessage) {
    CsvScene s;
    // The folder does not exist, so creating the file fails with the message for ENOENT, and the
    // export creates no folder.
    s.app.csv.settings_path = "missing-folder/settings.csv";
    ASSERT_TRUE(s.click("Exporter", Settings));
    EXPECT_EQ(s.status_line(), "Statut : Erreur : " + std::generic_category().message(ENOENT));
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));
}

} // namespace
} // namespace talvane::gui
