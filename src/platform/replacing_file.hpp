// A file written in full beside its target and then renamed over it, so that the target
// holds either its old content or the whole new one, never a part.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace talvane {

class ReplacingFile {
public:
    ReplacingFile() = default;
    // Removes the unfinished file when commit was not reached; the target is then untouched.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the new file in the target's folder. An existing target must be a regular file
    // that the running user may open for writing; anything else (a directory, a pipe, a
    // device, a file whose permissions refuse the write) fails here, before any new file
    // exists. Errors are the system's texts or the refusal of regular_file_status.
    Status create(const std::string& target);

    // A failed write removes the new file at once; the target is then untouched.
    Status write(std::string_view bytes);

    // Closes the new file and renames it over the target.
    Status commit();

private:
    void discard();

    int fd_ = -1;
    std::string target_;
    std::string temporary_; // empty when writing in place
};

} // namespace talvane
