#include "gui/tools/csv_window.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "database/csv_backup.hpp"
#include "gui/tools/tool_widgets.hpp"
#include "gui/windows/widgets.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

namespace {

struct CsvSection {
    const char* heading;
    const char* id; // tells the equal captions of the three sections apart
    std::string CsvForm::*file_name;
    Status (*export_to)(const std::string&);
    const char* exported;
    // Imports the file and, once it is in, brings the running state in step with it; answers
    // what the status adds to `imported`.
    Result<std::string> (*import_into)(StationApp&, const std::string&);
    const char* imported;
};

void reload_memories(StationApp& app) {
    app.memories = init_db();
}

// An import, then what the running state needs once the file is in; the status says what
// the import left out or cut.
template <Result<ImportSummary> (*import)(const std::string&), void (*follow_up)(StationApp&)>
Result<std::string> import_then(StationApp& app, const std::string& file_name) {
    const Result<ImportSummary> done = import(file_name);
    if (!done) {
        return make_error(done.error());
    }
    follow_up(app);
    return import_note(done.value());
}

const CsvSection kSections[] = {
    {"Réglages (settings)", "settings", &CsvForm::settings_path, &export_settings_csv,
     "Réglages exportés !", &import_settings_backup, "Réglages importés !"},
    {"Mémoires (memories)", "memories", &CsvForm::memories_path, &export_memories_csv,
     "Mémoires exportées !", &import_then<&import_memories_csv, &reload_memories>,
     "Mémoires restaurées !"},
    {"Base mondiale EiBi (eibi)", "eibi", &CsvForm::eibi_path, &export_eibi_csv, "EiBi exportée !",
     &import_then<&import_eibi_csv, &refresh_eibi_lists>, "EiBi importée !"},
};

void draw_section(StationApp& app, const CsvSection& section) {
    FramedGroup frame(tools::standard_group_style());
    ImGui::PushID(section.id);
    text_styled(FontFace::Bold, kBodyFontSize, section.heading);

    label_before_widget("Fichier :");
    std::string& file_name = app.csv.*section.file_name;
    text_field("##file", file_name);

    if (ImGui::Button("Exporter")) {
        const Status done = section.export_to(file_name);
        app.csv.status = done ? section.exported : fmt::format("Erreur : {}", done.error());
    }
    ImGui::SameLine();
    if (ImGui::Button("Importer")) {
        const Result<std::string> done = section.import_into(app, file_name);
        app.csv.status =
            done ? section.imported + done.value() : fmt::format("Erreur : {}", done.error());
    }
    ImGui::PopID();
}

} // namespace

void draw_csv_window(StationApp& app) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    text_colored(FontFace::Bold, kBodyFontSize, heading_colour(app.selected_theme),
                 "Gestion des Backups CSV");
    for (const CsvSection& section : kSections) {
        vertical_gap(5);
        draw_section(app, section);
    }
    vertical_gap(10);
    draw_separator(6);
    // An import's note can be long (the values it cut, the lines it left out): it wraps, so
    // that it reads whole in the window.
    ImGui::PushTextWrapPos(0.0f);
    text_colored(FontFace::Italic, kBodyFontSize, panel_text_colour(rgb(255, 255, 0)),
                 fmt::format("Statut : {}", app.csv.status));
    ImGui::PopTextWrapPos();
}

} // namespace talvane::gui
