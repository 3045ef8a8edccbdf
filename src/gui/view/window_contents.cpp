// Which drawing belongs in which floating window: the GUI half of the window registry.

#include <array>
#include <chrono>

#include "gui/keyer/keyer_window.hpp"
#include "gui/scope/scope_window.hpp"
#include "gui/tools/bands_window.hpp"
#include "gui/tools/csv_window.hpp"
#include "gui/tools/memory_manager_window.hpp"
#include "gui/view/window_shell.hpp"
#include "gui/windows/clock_window.hpp"
#include "gui/windows/config_window.hpp"
#include "gui/windows/gains_window.hpp"
#include "gui/windows/menu_window.hpp"
#include "gui/windows/reception_window.hpp"
#include "gui/windows/vfo_window.hpp"
#include "gui/windows/wiki_window.hpp"
#include "station/window_registry.hpp"

namespace talvane::gui {

namespace {

// What a window's drawing may use: the app, the host (for textures) and the repaint handle.
struct WindowDrawContext {
    // References only: the context lives for one draw call.
    StationApp& app;
    WindowHost& host;
    const UiContextHandle& ui;
};

// Captureless lambdas convert to this function pointer, which lets the table below be constexpr.
struct WindowDrawing {
    WindowKind kind;
    void (*draw)(const WindowDrawContext&);
};

void draw_scope(const WindowDrawContext& c) {
    // The uploader captures the host by reference and forwards every argument to upload_rgba
    // unchanged.
    draw_scope_window(c.app, [&host = c.host](ImTextureID existing, int width, int height,
                                              const std::uint8_t* rgba, int row_begin,
                                              int row_end) {
        return host.upload_rgba(existing, width, height, rgba, row_begin, row_end);
    });
}

void draw_clock(const WindowDrawContext& c) {
    draw_clock_window(c.app.selected_theme);
    // A station clock must not stand still while nothing else happens: one frame at the next
    // second.
    c.ui->request_repaint_after(
        std::chrono::milliseconds(1000 - std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                                 .count() %
                                             1000));
}

// In WindowKind order, like the core registry.
constexpr std::array<WindowDrawing, kWindowCount> kDrawings = {{
    {WindowKind::Vfo, [](const WindowDrawContext& c) { draw_vfo_window(c.app); }},
    {WindowKind::Reception, [](const WindowDrawContext& c) { draw_reception_window(c.app); }},
    {WindowKind::Bands, [](const WindowDrawContext& c) { draw_bands_window(c.app, c.ui); }},
    {WindowKind::Scope, draw_scope},
    {WindowKind::Keyer, [](const WindowDrawContext& c) { draw_keyer_window(c.app, *c.ui); }},
    {WindowKind::Clock, draw_clock},
    {WindowKind::Menu, [](const WindowDrawContext& c) { draw_menu_window(c.app); }},
    {WindowKind::MemoryManager, [](const WindowDrawContext& c) { draw_memory_manager(c.app); }},
    {WindowKind::Config, [](const WindowDrawContext& c) { draw_config_window(c.app); }},
    {WindowKind::Wiki, [](const WindowDrawContext& c) { draw_wiki_window(c.app.wiki_text); }},
    {WindowKind::Csv, [](const WindowDrawContext& c) { draw_csv_window(c.app); }},
    {WindowKind::Gains, [](const WindowDrawContext& c) { draw_gains_window(c.app); }},
}};

// Checked at compile time: entry i must hold the kind whose index is i and a non-null drawing.
constexpr bool every_kind_drawn_in_order() {
    for (std::size_t i = 0; i < kDrawings.size(); ++i) {
        if (index_of(kDrawings[i].kind) != i || kDrawings[i].draw == nullptr) {
            return false;
        }
    }
    return true;
}
static_assert(every_kind_drawn_in_order(), "every WindowKind needs its drawing, in kind order");

} // namespace

void draw_window_content(WindowKind kind, StationApp& app, WindowHost& host,
                         const UiContextHandle& ui) {
    // Indexes the table directly by kind. The static_assert above guarantees that entry is that
    // kind's drawing.
    kDrawings[index_of(kind)].draw(WindowDrawContext{app, host, ui});
}

} // namespace talvane::gui
