// Work run in a forked child process, for conditions a test must not impose on itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace talvane::test {

// Runs `body` in a child whose files may not grow beyond `max_file_bytes`, as on a full disk:
// a write past it fails (EFBIG; SIGXFSZ is ignored). Answers the text `body` returned, or a
// text starting "child " when the child did not end normally.
std::string run_with_file_size_limit(std::uint64_t max_file_bytes,
                                     const std::function<std::string()>& body);

} // namespace talvane::test
