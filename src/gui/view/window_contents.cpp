// Which drawing belongs in which floating window.

#include "gui/scope/scope_window.hpp"
#include "gui/view/window_shell.hpp"
#include "gui/windows/config_window.hpp"
#include "gui/windows/menu_window.hpp"
#include "gui/windows/vfo_window.hpp"

namespace talvane::gui {

void draw_window_content(WindowKind kind, StationApp& app, WindowHost& host) {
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
    default:
        // Windows whose content is not built yet show their empty panel.
        break;
    }
}

} // namespace talvane::gui
