// Work run in a forked child process, for conditions a test must not impose on itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace talvane::test {

// What a runner below answers, starting "skip: ", when the child could not set its condition
// up (no privilege to drop or to mount); the test then skips with that reason.
inline constexpr const char* kChildSkip = "skip: ";

// Runs `body` in a forked child and answers the text it returned, or a text starting "child "
// when the child did not end normally.
std::string run_in_child(const std::function<std::string()>& body);

// Runs `body` in a child whose files may not grow beyond `max_file_bytes`, as on a full disk:
// a write past it fails (EFBIG; SIGXFSZ is ignored, as the program does).
std::string run_with_file_size_limit(std::uint64_t max_file_bytes,
                                     const std::function<std::string()>& body);

// Runs `body` in a child that has dropped to the user and group nobody (65534), for whom the
// permissions of a file hold (root bypasses them).
std::string run_as_nobody(const std::function<std::string()>& body);

// Runs `body` in a child that sees a small tmpfs mounted on the directory `folder` (which
// exists) and filled to the last byte after `prepare` wrote its files there: every write that
// needs room fails with ENOSPC. The mount lives in the child's own mount namespace only.
std::string run_on_full_tmpfs(const std::string& folder, const std::function<void()>& prepare,
                              const std::function<std::string()>& body);

} // namespace talvane::test
