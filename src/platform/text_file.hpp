// Whole-file reads with the operating system's text for every failure (a directory, a file
// that cannot be opened, a read error), and the UTF-8 check of the text files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/result.hpp"

namespace talvane {

// No backup, history or text file of the program comes near this; a larger one is refused
// rather than read into memory.
inline constexpr std::uint64_t kMaxReadBytes = 256ull * 1024 * 1024;

// Whose file a path names: one the user named (a backup, followed through a link as any
// program would), or one of the program's own (its history, its default texts), which is
// never reached through a link: a link there is refused, so that no file elsewhere is read or
// written in its stead.
enum class FileRole { Named, Own };

// Opens the path with `access` (O_RDONLY, O_WRONLY), never blocking, never a controlling
// terminal, never through a link for the program's own files, and answers the descriptor of a
// regular file (the caller closes it); the system's text or the refusal of regular_file_status
// otherwise, with nothing left open.
Result<int> open_regular_descriptor(const std::string& path, int access, FileRole role);

// Success for a regular file; for anything else (a directory, a pipe, a device, a socket) the
// error that refuses it: the program reads and writes only regular files, so that a pipe
// cannot block it and a device cannot feed it without end.
Status regular_file_status(mode_t mode);

// Opens an existing file for reading without ever blocking (a pipe with no writer would) and
// answers its descriptor, which the caller closes; the system's text, or the refusal of
// regular_file_status.
Result<int> open_regular_file(const std::string& path, FileRole role = FileRole::Named);

// Hands the file's content to `take` piece by piece, in order. Fails with the system's text
// when the file cannot be opened or a read fails (also partway: the pieces handed over so far
// are then all the caller got), and refuses what is not a regular file or holds more than
// kMaxReadBytes.
Status read_file_pieces(const std::string& path, const std::function<void(std::string_view)>& take,
                        FileRole role = FileRole::Named);

// The whole content of a file, or the system's text.
Result<std::string> read_file_bytes(const std::string& path, FileRole role = FileRole::Named);

// The whole content of a file, or the system's text for a file that cannot be opened or read,
// or a text saying it is not UTF-8.
Result<std::string> read_utf8_file(const std::string& path, FileRole role = FileRole::Named);

} // namespace talvane
