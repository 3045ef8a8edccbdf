// The desktop helpers: the browser through xdg-open, the question box through SDL.
#include "gui/platform/desktop.hpp"

#include <SDL.h>

#include "platform/process.hpp"

namespace talvane::gui {

void open_url(const std::string& url) {
    if (url.empty()) {
        return;
    }
    // xdg-open may stay until the browser ends; it is reaped on the side.
    if (auto pid = spawn_program({"xdg-open", url})) {
        reap_in_background(*pid);
    }
}

bool ask_yes_no(const std::string& title, const std::string& message) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Oui"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Non"},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
        nullptr,
        title.c_str(),
        message.c_str(),
        SDL_arraysize(buttons),
        buttons,
        nullptr,
    };
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        return false;
    }
    return answer == 1;
}

} // namespace talvane::gui
