// Which drawing belongs in which floating window.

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
#include "gui/windows/mid_window.hpp"
#include "gui/windows/vfo_window.hpp"
#include "gui/windows/wiki_window.hpp"

namespace talvane::gui {

void draw_window_content(WindowKind kind, StationApp& app, WindowHost& host,
                         const UiContextHandle& ui) {
    switch (kind) {
    case WindowKind::Vfo:
        draw_vfo_window(app);
        break;
    case WindowKind::Config:
        draw_config_window(app);
        break;
    case WindowKind::Menu:
        draw_menu_window(app);
        break;
    case WindowKind::Scope:
        draw_scope_window(app, [&host](ImTextureID existing, int width, int height,
                                       const std::uint8_t* rgba, int row_begin, int row_end) {
            return host.upload_rgba(existing, width, height, rgba, row_begin, row_end);
        });
        break;
    case WindowKind::Mid:
        draw_mid_window(app);
        break;
    case WindowKind::Gains:
        draw_gains_window(app);
        break;
    case WindowKind::Clock:
        draw_clock_window(app);
        // A station clock must not stand still while nothing else happens: one frame at
        // the next second.
        ui->request_repaint_after(std::chrono::milliseconds(
            1000 - std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                           .count() %
                       1000));
        break;
    case WindowKind::Wiki:
        draw_wiki_window(app);
        break;
    case WindowKind::Right:
        draw_right_window(app, ui);
        break;
    case WindowKind::Mem:
        draw_mem_window(app);
        break;
    case WindowKind::Csv:
        draw_csv_window(app);
        break;
    case WindowKind::Keyer:
        draw_keyer_window(app);
        break;
    }
}

} // namespace talvane::gui
