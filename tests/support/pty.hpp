// A bare pseudo-terminal: its slave end opens like a serial port that nobody answers.
#pragma once

#include <string>

namespace talvane::test {

// Opens a pty pair and answers the slave's path; `master` receives the master descriptor.
std::string open_silent_pty(int& master);
void close_pty(int master);

} // namespace talvane::test
