// What the program asks of the desktop around its windows: a page opened in the browser, a
// question answered in a native box. Neither needs a window host.
#pragma once

#include <string>

namespace talvane::gui {

// Opens an address in the system's browser (xdg-open, started without a shell).
void open_url(const std::string& url);

// A native Yes/No box; true for Yes. Works before any window exists; false when no box can be
// shown.
bool ask_yes_no(const std::string& title, const std::string& message);

} // namespace talvane::gui
