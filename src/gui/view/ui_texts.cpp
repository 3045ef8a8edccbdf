// The program's texts with pictograms, gathered for the font atlas from where they live.

#include <string_view>
#include <vector>

#include "gui/keyer/keyer_window.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/tools/bands_window.hpp"
#include "gui/tools/memory_manager_window.hpp"
#include "gui/windows/connection_bar.hpp"
#include "gui/windows/menu_window.hpp"
#include "station/window_registry.hpp"

namespace talvane::gui {

// Built once, on the first call, and kept for the run, so the returned span stays valid. It holds
// each registered window's title and its menu label when that is non-empty, then every collector's
// texts in call order. Duplicates are not removed.
std::span<const std::string_view> ui_texts() {
    static const std::vector<std::string_view> texts = [] {
        std::vector<std::string_view> out;
        for (const WindowInfo& window : window_registry()) {
            out.push_back(window.title);
            if (!window.menu_label.empty()) {
                out.push_back(window.menu_label);
            }
        }
        collect_connection_bar_texts(out);
        collect_menu_window_texts(out);
        collect_bands_window_texts(out);
        collect_memory_manager_texts(out);
        collect_keyer_window_texts(out);
        return out;
    }();
    return texts;
}

} // namespace talvane::gui
