// The call launcher window. The slot editor works on a copy of the selected slot and writes it
// back (and saves) only when something differs, so a slider drag saves once per frame of the
// drag and an untouched editor never writes.

#include "gui/keyer/keyer_window.hpp"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "gui/windows/widgets.hpp"
#include "platform/audio_playback.hpp"
#include "platform/replacing_file.hpp"
#include "platform/text_file.hpp"
#include "platform/text_utf8.hpp"
#include "station/keyer/beacon.hpp"
#include "station/text_format.hpp"

namespace talvane::gui {

namespace {

// The texts with pictograms that this window draws; the font atlas bakes their characters.
constexpr const char* kUploadButton = "Uploader 📁";
constexpr const char* kComputeButton = "Calculer ⏱";
constexpr const char* kRefreshButton = "🔄";
constexpr const char* kStopLoopButton = "■ ARRÊTER LA BOUCLE";
constexpr const char* kStartLoopButton = "▶ DÉMARRER LA BOUCLE";
constexpr const char* kSendingHeading = "🔴 ÉMISSION EN COURS :";
constexpr const char* kListeningHeading = "🔴 ÉCOUTE EN COURS :";
constexpr const char* kWarningMark = "⚠️";

namespace fs = std::filesystem;

constexpr float kListMinWidth = 170.0f;
constexpr float kListMinHeight = 340.0f;
constexpr float kListMaxHeight = 310.0f;
constexpr float kEditorMinWidth = 340.0f;
constexpr float kColumnGap = 6.0f;
constexpr float kNameFieldWidth = 220.0f;
constexpr float kPathFieldWidth = 150.0f;
constexpr float kSliderWidth = 220.0f;
constexpr float kDeviceComboWidth = 160.0f;
constexpr float kLoopButtonWidth = 160.0f;
constexpr float kLoopButtonHeight = 32.0f;
constexpr const char* kSamplesFolder = "samples";
constexpr const char* kDialogTitle = "Choisir un fichier MP3";
constexpr std::chrono::milliseconds kDialogPollInterval{100};

std::string row_text(std::size_t index, const KeyerSlot& slot) {
    return fmt::format("{:02}. {}", index + 1, slot.label);
}

// --- slot list ------------------------------------------------------------------------------

void draw_slot_list(KeyerState& keyer, const KeyerColours& colours) {
    const ImVec2 top = ImGui::GetCursorScreenPos();
    text_colored(FontFace::Bold, kBodyFontSize, colours.text, "Mémoires d'Appel");
    vertical_gap(4);

    float widest = 0.0f;
    for (std::size_t i = 0; i < kKeyerSlotCount; ++i) {
        widest = std::max(
            widest, text_size(FontFace::Regular, kBodyFontSize, row_text(i, keyer.slots[i])).x);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width =
        std::max(kListMinWidth, widest + style.ScrollbarSize + style.ItemSpacing.x * 2);
    ImGui::BeginChild("##keyer_slot_list", ImVec2(width, kListMaxHeight));
    for (std::size_t i = 0; i < kKeyerSlotCount; ++i) {
        const bool selected = i == keyer.selected_slot;
        const Color colour = !selected       ? colours.row_other
                             : keyer.running ? colours.row_running
                                             : colours.row_selected;
        ImGui::PushID(static_cast<int>(i));
        // The row is an empty selectable with the text laid over it: a label is the user's
        // text, and ImGui would read "##" in it as the start of an identifier.
        const float x = ImGui::GetCursorPosX();
        // While the loop runs the selected row marks the slot that plays. Its colour would
        // vanish on the selection fill (in the Dark theme the accent is that very green), so
        // the row lies on the fill of a widget at rest instead.
        const bool marks_playing = selected && keyer.running;
        if (marks_playing) {
            ImGui::PushStyleColor(ImGuiCol_Header, current_visuals().inactive_fill.vec4());
        }
        const bool clicked =
            ImGui::Selectable("##slot_row", selected, 0, ImVec2(0, ImGui::GetTextLineHeight()));
        if (marks_playing) {
            ImGui::PopStyleColor();
        }
        ImGui::SameLine();
        ImGui::SetCursorPosX(x);
        text_colored(FontFace::Regular, kBodyFontSize, colour, row_text(i, keyer.slots[i]));
        ImGui::PopID();
        // The slot that plays stays put while the loop runs.
        if (clicked && !keyer.running) {
            keyer.selected_slot = i;
            keyer.error_text.reset();
        }
    }
    ImGui::EndChild();

    const float used = ImGui::GetCursorScreenPos().y - top.y;
    if (used < kListMinHeight) {
        ImGui::Dummy(ImVec2(kListMinWidth, kListMinHeight - used - style.ItemSpacing.y));
    }
}

// --- slot editor ----------------------------------------------------------------------------

// The stored form joins folder and name with a backslash, whatever the system.
std::string stored_sample_path(const std::string& file_name) {
    return std::string(kSamplesFolder) + "\\" + file_name;
}

// The decoder's length of an opened file, when it decodes and the decoder knows it.
std::optional<float> measure(AudioFile file) {
    auto sound = decode_mp3(std::move(file));
    if (!sound || !sound.value().total_duration) {
        return std::nullopt;
    }
    return duration_seconds(*sound.value().total_duration);
}

// The copy is the program's own file: a link planted under its name is never written through
// (the copy then fails), and a failed copy leaves no part of itself.
bool copy_into_samples(const std::string& picked, const fs::path& target) {
    const Result<std::string> bytes = read_file_bytes(picked);
    if (!bytes) {
        return false;
    }
    ReplacingFile copy;
    return copy.create(target.string(), FileRole::Own) && copy.write(bytes.value()) &&
           copy.commit();
}

// The picked file goes into "samples" and becomes the slot's file, measured.
void take_upload(StationApp& app, KeyerSlot& slot, const std::string& picked) {
    std::error_code ignored;
    fs::create_directories(kSamplesFolder, ignored); // a failure shows as a failed copy
    const fs::path source(picked);
    const std::string name = source.filename().string();
    if (name.empty()) {
        return;
    }
    // A file picked inside "samples" is already where it belongs: copying it onto itself
    // would fail.
    const fs::path target = fs::path(kSamplesFolder) / name;
    std::error_code same_error;
    if (!fs::equivalent(source, target, same_error) && !copy_into_samples(picked, target)) {
        return;
    }
    // Settings are UTF-8 text; a file name that is not cannot be stored.
    if (!is_valid_utf8(name)) {
        return;
    }
    slot.mp3path = stored_sample_path(name);
    app.keyer.error_text.reset();
    if (auto file = open_audio_file(mp3_file_path(slot.mp3path))) {
        if (auto seconds = measure(std::move(file).value())) {
            slot.duration = *seconds;
        }
    }
    save_settings(app);
}

// The dialog's answer, once it has closed, for the slot that opened it.
void follow_upload(StationApp& app, UiContext& ui, UploadDialog& upload) {
    if (const std::optional<FilePick> pick = upload.dialog.poll()) {
        if (pick->path && upload.slot < kKeyerSlotCount) {
            take_upload(app, app.keyer.slots[upload.slot], *pick->path);
        }
        return;
    }
    if (upload.dialog.is_open()) {
        // Nothing else may wake the frame loop when the dialog closes.
        ui.request_repaint_after(kDialogPollInterval);
    }
}

void measure_duration(StationApp& app, KeyerSlot& copy, KeyerSlot& slot) {
    app.keyer.error_text.reset();
    auto file = open_audio_file(mp3_file_path(copy.mp3path));
    if (!file) {
        app.keyer.error_text = "Fichier introuvable pour le calcul";
        return;
    }
    if (auto seconds = measure(std::move(file).value())) {
        copy.duration = *seconds;
        slot.duration = *seconds;
        save_settings(app);
    }
}

void draw_slot_editor(StationApp& app, KeyerSlot& copy, KeyerSlot& slot, UploadDialog& upload) {
    label_before_widget("Nom :");
    text_field("##keyer_label", copy.label, kNameFieldWidth);

    vertical_gap(6);
    label_before_widget("Fichier MP3 :");
    text_field("##keyer_mp3path", copy.mp3path, kPathFieldWidth);
    item_tooltip("Chemin système relatif du fichier MP3");
    ImGui::SameLine();
    // A second click while the dialog is open does nothing.
    if (standard_button(kUploadButton) && !upload.dialog.is_open() &&
        upload.dialog.start(kDialogTitle, mp3_file_filter())) {
        upload.slot = app.keyer.selected_slot;
    }
    item_tooltip("Sélectionne un MP3 pour le copier dans le dossier local 'samples'");
    ImGui::SameLine();
    if (standard_button(kComputeButton)) {
        measure_duration(app, copy, slot);
    }
    item_tooltip("Force le calcul de la durée sur le fichier actuellement ciblé");

    vertical_gap(6);
    ImGui::TextUnformatted("Durée d'émission (TX) :");
    ImGui::SetNextItemWidth(kSliderWidth);
    ImGui::SliderFloat("secondes##keyer_duration", &copy.duration, 1.0f, 60.0f, "%.1f",
                       ImGuiSliderFlags_AlwaysClamp);

    vertical_gap(6);
    ImGui::TextUnformatted("Intervalle d'écoute (RX) :");
    ImGui::SetNextItemWidth(kSliderWidth);
    ImGui::SliderFloat("secondes##keyer_interval", &copy.interval, 1.0f, 120.0f, "%.1f",
                       ImGuiSliderFlags_AlwaysClamp);

    vertical_gap(8);
    ImGui::Checkbox("Mode DATA obligatoire (PTT + DATA automatique)", &copy.datamode);
}

// --- sound card, routing, loop --------------------------------------------------------------

void draw_sound_card_row(StationApp& app) {
    KeyerState& keyer = app.keyer;
    label_before_widget("Carte son cible :");
    // Listed anew every frame: a card plugged in later shows up without a rescan.
    const std::vector<std::string> labels = list_sound_card_labels(*app.services.audio);
    const std::string before = keyer.keyer_chosen_device;
    ImGui::SetNextItemWidth(kDeviceComboWidth);
    if (ImGui::BeginCombo("##keyer_audio_device_cb", imgui_text(before).c_str())) {
        if (const std::string* chosen = draw_text_choices(labels, keyer.keyer_chosen_device)) {
            keyer.keyer_chosen_device = *chosen;
        }
        ImGui::EndCombo();
    }
    if (keyer.keyer_chosen_device != before) {
        refresh_audio_status(keyer, *app.services.audio);
        save_settings(app);
    }
    ImGui::SameLine();
    if (standard_button(kRefreshButton)) {
        refresh_audio_status(keyer, *app.services.audio);
    }
    item_tooltip("Re-scanner les cartes son du PC (ex: si câble USB branché tardivement)");
}

void draw_routing_row(const KeyerState& keyer, const KeyerColours& colours) {
    ImGui::TextUnformatted("Statut routage :");
    ImGui::SameLine();
    text_colored(FontFace::Bold, kBodyFontSize,
                 routes_to_radio(keyer.audio_status) ? colours.route_radio : colours.route_other,
                 keyer.audio_status);
}

void draw_loop_button(StationApp& app) {
    KeyerState& keyer = app.keyer;
    if (keyer.running) {
        if (draw_styled_button(kStopLoopButton, true, kLoopButtonWidth, kLoopButtonHeight)) {
            stop_beacon(app);
        }
    } else if (draw_styled_button(kStartLoopButton, false, kLoopButtonWidth, kLoopButtonHeight)) {
        // The loop itself begins at the next frame's step.
        keyer.running = true;
        keyer.phase = BeaconPhase::Starting;
    }
}

void draw_loop_status(const KeyerState& keyer, Instant now, const KeyerColours& colours) {
    if (!keyer.running) {
        text_colored(FontFace::Italic, kBodyFontSize, colours.stopped,
                     "Boucle automatique en arrêt");
        return;
    }
    if (keyer.phase == BeaconPhase::Starting) {
        ImGui::TextUnformatted("Démarrage de la balise...");
        return;
    }
    const bool sending = keyer.phase == BeaconPhase::Transmitting;
    const float length = duration_seconds(keyer.phase_length);
    const float elapsed = duration_seconds(now - keyer.phase_started);
    const float remaining = std::max(length - elapsed, 0.0f);
    text_colored(FontFace::Bold, kBodyFontSize, sending ? colours.transmitting : colours.listening,
                 sending ? kSendingHeading : kListeningHeading);
    ImGui::SameLine();
    ImGui::TextUnformatted(fmt::format("{}s restantes", one_decimal_text(remaining)).c_str());
    // fmin drops the NaN of a zero-length phase just begun: the bar is full.
    ImGui::ProgressBar(std::fmin(elapsed / length, 1.0f), ImVec2(-FLT_MIN, 0));
}

void draw_editor_column(StationApp& app, const KeyerColours& colours, UploadDialog& upload) {
    KeyerState& keyer = app.keyer;
    const std::size_t index = std::min(keyer.selected_slot, kKeyerSlotCount - 1);
    text_colored(FontFace::Bold, kBodyFontSize, colours.accent,
                 fmt::format("Configuration de la Mémoire #{}", index + 1));
    vertical_gap(6);

    KeyerSlot& slot = keyer.slots[index];
    KeyerSlot copy = slot;
    ImGui::BeginDisabled(keyer.running);
    draw_slot_editor(app, copy, slot, upload);
    ImGui::EndDisabled();
    // Float fields compare with ==, so a stored NaN always counts as changed.
    if (!(copy == slot)) {
        slot = copy;
        save_settings(app);
    }

    vertical_gap(10);
    draw_separator(6);
    vertical_gap(6);
    draw_sound_card_row(app);
    vertical_gap(4);
    draw_routing_row(keyer, colours);
    vertical_gap(4);
    draw_separator(6);
    vertical_gap(10);
    draw_loop_button(app);
    vertical_gap(10);
    draw_loop_status(app.keyer, app.now(), colours);
    if (keyer.error_text) {
        vertical_gap(4);
        // A file's error may be long: it wraps, so that it reads whole.
        ImGui::PushTextWrapPos(0.0f);
        text_colored(FontFace::Bold, kBodyFontSize, colours.error,
                     fmt::format("{} {}", kWarningMark, *keyer.error_text));
        ImGui::PopTextWrapPos();
    }
    ImGui::Dummy(ImVec2(kEditorMinWidth, 0));
}

} // namespace

FileTypeFilter mp3_file_filter() {
    return FileTypeFilter{"Audio MP3", {"mp3"}};
}

KeyerColours keyer_colours(Theme theme) {
    using namespace palette;
    if (theme == Theme::Light) {
        constexpr Color kGreen = rgb(0, 150, 60);
        return {.text = kLightSecondary,
                .accent = kLightAccent,
                .row_running = kGreen,
                .row_selected = kWhite,
                .row_other = kLightLabel,
                .stopped = rgb(100, 100, 105),
                .transmitting = rgb(183, 28, 28),
                .listening = rgb(46, 125, 50),
                .route_radio = kGreen,
                .route_other = light_text_counterpart(rgb(220, 100, 0)),
                .error = light_text_counterpart(kWarningOrange)};
    }
    return {.text = kLabelGrey,
            .accent = kSkyBlue,
            .row_running = kSignalGreen,
            .row_selected = kBlack,
            .row_other = kWhite,
            .stopped = kHintGrey,
            .transmitting = rgb(239, 83, 80),
            .listening = rgb(102, 187, 106),
            .route_radio = kSignalGreen,
            .route_other = kWarningOrange,
            .error = kWarningOrange};
}

bool routes_to_radio(std::string_view audio_status) {
    return audio_status.find("Icom") != std::string_view::npos ||
           audio_status.find("CODEC") != std::string_view::npos;
}

void draw_keyer_window(StationApp& app, UiContext& ui) {
    static UploadDialog upload;
    draw_keyer_window(app, ui, upload);
}

void draw_keyer_window(StationApp& app, UiContext& ui, UploadDialog& upload) {
    follow_upload(app, ui, upload);
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    const KeyerColours colours = keyer_colours(app.selected_theme);

    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    draw_slot_list(app.keyer, colours);
    ImGui::EndGroup();
    const float left_bottom = ImGui::GetItemRectMax().y;
    const float separator_x = ImGui::GetItemRectMax().x + kColumnGap;

    ImGui::SameLine(0.0f, kColumnGap * 2);
    ImGui::BeginGroup();
    draw_editor_column(app, colours, upload);
    ImGui::EndGroup();
    const float bottom = std::max(left_bottom, ImGui::GetItemRectMax().y);

    const ThemeVisuals& visuals = current_visuals();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(separator_x, top.y), ImVec2(separator_x, bottom),
                                        ImGui::GetColorU32(visuals.noninteractive_border.u32()),
                                        visuals.noninteractive_border_width);
}

void collect_keyer_window_texts(std::vector<std::string_view>& texts) {
    texts.insert(texts.end(), {kUploadButton, kComputeButton, kRefreshButton, kStopLoopButton,
                               kStartLoopButton, kSendingHeading, kListeningHeading, kWarningMark});
}

} // namespace talvane::gui
