// StationApp: the whole state of a running program and the operations of the core on it.
//
// Index of this header:
//   AppServices        - what the core needs from the system (clock, ports, audio devices
//                        and playback)
//   StationApp         - its parts: scope, keyer, link session, connection settings, radio
//                        state (tuning, transmit, levels, switches, meters: radio_state.hpp),
//                        window layout, the VFO and bands windows' states, memory form, EiBi
//                        lists, CSV form and a few lone values
//   construction       - new_station_app (from the stored settings and files)
//   connect/disconnect - one connection's channels, stop flag and link thread
//   tuning             - set_frequency, tune_to, recall_memory, refresh_eibi_lists, ...
//   schedule download  - start_eibi_download, drain_eibi_status
//   saving             - the settings list and save_settings
//   settings import    - a CSV file's settings stored, then read again into the state
//   frame steps        - the non-drawing steps of the per-frame update
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comm/cat_command.hpp"
#include "comm/cat_event.hpp"
#include "comm/civ_types.hpp"
#include "database/eibi.hpp"
#include "database/eibi_download.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "platform/audio_devices.hpp"
#include "platform/audio_playback.hpp"
#include "platform/channel.hpp"
#include "platform/clock.hpp"
#include "platform/result.hpp"
#include "platform/stop_flag.hpp"
#include "platform/ui_context.hpp"
#include "station/keyer/keyer_state.hpp"
#include "station/radio_model.hpp"
#include "station/radio_state.hpp"
#include "station/scope/scope_state.hpp"
#include "station/theme.hpp"
#include "station/window_kind.hpp"
#include "station/window_registry.hpp"

namespace talvane {

struct SettingsBackup;

inline constexpr const char* kReadyStatus = "Prêt (memories.db actif)";
inline constexpr const char* kWaterfallHistoryFile = "waterfall_history.bin";
inline constexpr const char* kDefaultPortName = "/dev/ttyUSB0";

// ---- AppServices -------------------------------------------------------------------------

struct AppServices {
    const Clock* clock = nullptr;
    const AudioDevices* audio = nullptr;
    // The call launcher's sound output; SDL's unless a caller puts another in.
    const AudioPlayback* playback = &sdl_audio_playback();
    std::function<Result<std::vector<std::string>>()> list_ports;

    // The steady clock, SDL's audio devices and the system's serial ports.
    static AppServices system();
};

// ---- StationApp --------------------------------------------------------------------------

// Which floating windows are shown, where the stored ones stand and which window has the
// keyboard focus. The stored flags take their keys' values, or the registry's defaults, when
// the settings are read.
struct WindowLayout {
    bool show_vfo_window = false;
    bool show_mid_window = false;
    bool show_right_window = false;
    bool show_keyer_window = false; // the stored flag; the call launcher's own is keyer.window_open
    bool show_clock_window = false;
    bool show_menu_window = false;
    bool show_config_window = false;
    bool show_gains_window = false;
    bool show_mem_window = false;
    bool show_csv_window = false;
    bool show_wiki_window = false;
    std::array<WindowGeometry, kStoredWindowCount> geometry = default_window_geometry();
    std::array<bool, kStoredWindowCount> geometry_applied{};
    std::optional<std::string> focused_viewport;
    std::optional<std::string> previous_focused_viewport;

    WindowGeometry& geometry_of(WindowKind kind) { return geometry[index_of(kind)]; }
};

// A fold of every memory group that the memory manager asks of the bands window.
enum class FoldRequest : std::uint8_t { CollapseAll, ExpandAll, None };

// The dual-VFO knob between frames: where it points, and the drag that has not yet made a
// whole tuning step.
struct KnobDrag {
    float angle_radians = 0.0f;
    float remainder_points = 0.0f;
};

// The dual-VFO window's state between frames. The tuning rules read the hover for the
// wheel and arrow keys, and the knob's arithmetic keeps its angle and remainder here.
struct VfoWindowState {
    bool vfo_hovered = false; // the pointer is over the framed body
    KnobDrag drag_accumulator;
};

// The tabs of the bands window.
enum class BandsTab : std::uint8_t { Bands, Memories, Eibi };

// The bands window's state between frames: the list it shows.
struct BandsWindowState {
    BandsTab right_tab = BandsTab::Bands;
};

// The memory manager's editor form, and its pending fold of the memory groups.
struct MemoryForm {
    std::optional<std::int32_t> editing_id; // the memory being edited; none: a new one
    std::string category = "📻 RADIODIFFUSION (SWL)";
    std::string name;
    std::string frequency_text;
    Mode mode = Mode::Am;
    bool is_data = false;
    std::uint8_t filter = 1;
    std::uint8_t preamp = 0;
    FoldRequest fold_request = FoldRequest::None;
};

// One connection to the radio: the link thread's channels and stop flag, what the radio has
// answered, the automatic reconnection and the pacing of what is sent.
struct LinkSession {
    std::optional<Sender<CatCommand>> command_tx;
    std::optional<Receiver<CatEvent>> event_rx;
    StopFlag stop_flag;
    bool connected = false;
    bool synced = false;
    std::uint64_t reconnect_retries = 0;
    std::optional<Instant> reconnect_deadline;
    Instant last_send_time{};
    Instant last_user_change{};
    std::uint64_t last_frequency_sent = 14'074'000;
};

// The radio model, ports and rate of a connection, as a settings import brings them.
struct LinkChoice {
    RadioModel selected_radio = kDefaultRadioModel;
    std::string port_name;
    std::string bridge_port_name;
    std::uint32_t baud_rate = 115200;

    friend bool operator==(const LinkChoice&, const LinkChoice&) = default;
};

// Where and how to connect: the serial port, the bridge port, the ports found, the rate and
// the radio model. While connected they are those of the running link; what a settings import
// brings then waits in `next_connection` (stored by every save) until the link ends.
struct ConnectionSettings {
    std::string port_name = kDefaultPortName;
    std::string bridge_port_name; // stored as proxy_port_name
    std::vector<std::string> available_ports;
    std::uint32_t baud_rate = 115200;
    RadioModel selected_radio = kDefaultRadioModel;
    std::optional<LinkChoice> next_connection;
};

// The broadcast schedule as shown: the search and its results, the stations near the current
// frequency, and the schedule download's status.
struct EibiLists {
    std::string query;
    std::vector<EibiRow> results;
    std::vector<EibiRow> nearby;
    std::string status_text; // the last text of the running or finished download
    std::optional<EibiStatusReceiver> status_rx;
};

// The CSV backup form: the three file paths and the last outcome.
struct CsvForm {
    std::string settings_path = "settings_backup.csv";
    std::string memories_path = "memories_backup.csv";
    std::string eibi_path = "eibi_backup.csv";
    std::string status = "En attente...";
};

struct StationApp {
    AppServices services;
    DatabaseKeepAlive database_keep_alive;

    ScopeState scope;
    KeyerState keyer;

    LinkSession link;
    ConnectionSettings connection;
    Theme selected_theme = Theme::Dark;

    // Radio state.
    TuningState tuning;
    TransmitState transmit;
    RadioLevels levels;
    RadioSwitches switches;
    RadioMeters meters;

    // Windows.
    WindowLayout windows;
    VfoWindowState vfo_window;
    BandsWindowState bands_window;
    // The per-frame update's one-time step (the call launcher shown as stored) is done.
    bool first_frame_done = false;

    // Texts, lists and forms.
    std::string status_text = kReadyStatus;
    std::vector<Memory> memories;
    MemoryForm memory_form;
    EibiLists eibi;
    CsvForm csv;
    std::string wiki_text;

    Instant now() const { return services.clock->now(); }
};

// ---- construction ------------------------------------------------------------------------

// Builds the state from memories.db, waterfall_history.bin and info.txt in the working
// directory. Never fails: every missing or unreadable input takes its default.
StationApp new_station_app(AppServices services);

// Reads every stored setting into the state, then what follows from the values read, at
// start and after a settings import alike: the current values from the active VFO (not
// clamped) and the EiBi lists for them, the sound-card status, the waterfall at its stored
// size (a new width drops the history) and recoloured, and every stored window placed again
// in the next frame.
void apply_stored_settings(StationApp& app);

// The frequency entry text: MHz with exactly six decimals (14,074,000 Hz -> "14.074000").
std::string frequency_text_of(std::uint64_t hz);

// ---- connect / disconnect ----------------------------------------------------------------

// Makes the channels and a fresh stop flag, then starts the link thread. On failure the
// answer is the text "Erreur d'ouverture: {}" and the link state is unchanged. A transmit
// state left from before (not a beacon's transmit phase) is cleared.
Status connect(StationApp& app, UiContextHandle ui);

// Releases push-to-talk, asks the link thread to stop and drops the channel ends; the
// transmission ends (`transmitting` false, `tx_lock` kept).
void disconnect(StationApp& app);

// The program's exit: disconnect, then wait (at most 2 s) until every link thread has ended, so
// that a link still ending releases a keyed radio before the process does.
void disconnect_at_exit(StationApp& app);

// The connection bar's buttons. A failed manual connection is written to standard error as
// "Erreur : {}" and shown in the status line.
void press_connect(StationApp& app, UiContextHandle ui);
void press_power_on(StationApp& app, UiContextHandle ui); // offline: connect, then power on
void press_power_on_while_waiting(StationApp& app);       // connected, radio not answering
void press_power_off(StationApp& app);                    // holds the GUI thread 300 ms

// "Recentrer": every stored window back to its default geometry, the main windows shown,
// everything placed again in the next frame, and all settings saved.
void reset_window_layout(StationApp& app);

// The link state shown by the connection bar.
enum class LinkState { Offline, WaitingForRadio, Online };
LinkState link_state(const StationApp& app);
std::string link_state_text(const StationApp& app);

// The bridge port of a connection: the setting trimmed of white space; none when empty.
std::optional<std::string> bridge_port_from_setting(const std::string& bridge_port_name);

// ---- tuning ------------------------------------------------------------------------------

// Sends when connected, synchronised and a sender exists; a failed send is ignored.
void send_command(StationApp& app, const CatCommand& command);
// Sends whenever connected (the gains sliders and the beacon loop).
void send_command_when_connected(StationApp& app, const CatCommand& command);

void set_frequency(StationApp& app, std::int64_t hz);
void tune_to(StationApp& app, std::uint64_t hz, Mode mode);
void recall_memory(StationApp& app, std::uint64_t hz, Mode mode, bool is_data, std::uint8_t filter,
                   std::uint8_t preamp);
void refresh_eibi_lists(StationApp& app);
void rescan_serial_ports(StationApp& app);

// The active VFO's values become the current ones (after active_vfo changed).
void load_current_from_active_vfo(StationApp& app);

// ---- schedule download -------------------------------------------------------------------

// Starts the detached schedule download thread with a fresh status channel, whose receiver
// goes into eibi.status_rx; `ui` is handed to the thread for its repaint requests. Nothing
// happens while a download runs.
void start_eibi_download(StationApp& app, UiContextHandle ui);

// Takes every waiting text of a running schedule download into eibi.status_text; once the
// download thread has ended (the channel reports Closed) eibi.status_rx is emptied, which
// brings the download button back. After a successful import the EiBi lists are refreshed
// once, so the new schedule shows at once.
void drain_eibi_status(StationApp& app);

// ---- saving ------------------------------------------------------------------------------

// The 197 settings pairs in their stored order and text forms.
std::vector<SettingsPair> settings_pairs(const StationApp& app);

// Stores every setting in one transaction, then rewrites waterfall_history.bin.
void save_settings(const StationApp& app);

// ---- settings import ---------------------------------------------------------------------

// After a settings import: the whole running state read again from the stored settings, with
// the readers of start-up (a missing or unreadable value takes its default), so that the save
// at exit writes back what was imported. Then the stored `frequency`, when it reads as a signed
// decimal integer, is tuned as a tuning step does (within the model's range; otherwise the
// active VFO's is), the windows are placed again, and a radio online is sent the whole radio
// state but push-to-talk. A running link keeps its model, ports and rate: those read wait in
// next_connection; answers whether they did.
bool reapply_imported_settings(StationApp& app);

// The settings import of the CSV window: the running settings and then the file's pairs over
// them are stored in one transaction (all or nothing, one busy wait on a locked base), so
// that a key the file lacks keeps its running value; on success the running state is read
// again from the table, the frequency tuned being the file's. Answers what the status line
// adds to its success text: empty, or which values were cut, how many keys and lines were
// left out, and that the link's settings wait for the next connection.
Result<std::string> import_settings_backup(StationApp& app, const std::string& file_name);

// That addition for a file read: "" when nothing was bounded or left out and the link's
// settings were taken at once.
std::string settings_import_note(const SettingsBackup& backup, bool kept_for_next_connection);

// When a connection ends: the model, ports and rate an import brought while it ran become the
// settings of the next one.
void take_next_connection_settings(StationApp& app);

// ---- frame steps -------------------------------------------------------------------------

// Sends SetFrequency at most every 50 ms while the frequency differs from the last one sent.
void push_frequency(StationApp& app, UiContext& ui);

// Reconnects when the automatic-reconnection deadline has passed.
void handle_reconnect_deadline(StationApp& app, UiContextHandle ui);

// Takes every waiting event and applies it under the 500 ms local-edit guard; then handles a
// lost link, refreshes the EiBi lists once after a frequency report and asks for a repaint.
void apply_cat_events(StationApp& app, UiContext& ui);

// What the worker threads sent since the last frame, whichever windows are shown: the link's
// events (apply_cat_events), then the schedule download's texts (drain_eibi_status).
void take_worker_messages(StationApp& app, UiContext& ui);

// The whole radio state, in the order the radio expects it after connecting; push-to-talk
// last, unless left out (an import must neither key nor release the radio).
enum class PushPtt : bool { Leave, Send };
void push_full_state(StationApp& app, PushPtt ptt = PushPtt::Send);

// Applies one event to the state (the guard is the caller's). Sets `frequency_applied` when
// a frequency report was applied; a LinkLost text goes to `link_text`.
void apply_cat_event(StationApp& app, const CatEvent& event, bool& frequency_applied,
                     std::optional<std::string>& link_text);

// The Space bar as push-to-talk over a window: `presses` and `releases` are the Space events
// of this frame, in order. Acts only when `allowed` (no widget holds the keyboard, the pointer
// is over the window or it has focus, and the link is synchronised).
struct SpaceKey {
    bool pressed = false; // true: press, false: release
};
void handle_space_ptt(StationApp& app, UiContext& ui, const std::vector<SpaceKey>& events,
                      bool allowed);

// A transmission keyed by a held Space bar ends wherever the key is let go: `space_released`
// when the last Space event of this frame, in any of the program's windows, was a release;
// `keyboard_in_our_windows` false when none of them has the keyboard any more (the release
// would reach another program). Runs every frame, after the windows' own Space handling.
void end_held_space_transmission(StationApp& app, UiContext& ui, bool space_released,
                                 bool keyboard_in_our_windows);

// When the main window has just regained the keyboard focus: the shown floating windows to
// raise, in order, after which the main window takes the focus back. Updates
// previous_focused_viewport.
struct RaiseRequest {
    std::vector<WindowKind> windows;
    bool focus_main = false;
};
RaiseRequest windows_to_raise(StationApp& app);

} // namespace talvane
