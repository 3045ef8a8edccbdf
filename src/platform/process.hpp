// Starting helper programs (the browser opener, the file dialog) from an argument vector,
// never through a shell, so no text we pass can change what runs; and the signal state the
// program itself starts with.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace talvane {

// Starts `argv[0]` (looked up in PATH) with a clean signal state. With `stdout_fd` set, the
// child's standard output goes there; with `quiet_stderr`, its standard error is discarded.
// Answers the child's pid, or none when it could not be started.
std::optional<pid_t> spawn_program(const std::vector<std::string>& argv,
                                   std::optional<int> stdout_fd = std::nullopt,
                                   bool quiet_stderr = false);

// Waits for the child and answers its exit status (128 + signal when it was killed).
int wait_for_exit(pid_t pid);

// Lets the child run on; a detached thread reaps it when it ends.
void reap_in_background(pid_t pid);

// From now on a write past the file-size limit (ulimit -f) fails with EFBIG where it is made,
// and is handled there, instead of ending the process with SIGXFSZ. The program calls it first
// of all, before it writes anything (the database, the font atlas).
void ignore_file_size_signal();

} // namespace talvane
