// A file written in full beside its target and then renamed over it, so that the target
// holds either its old content or the whole new one, never a part. The replacement keeps the
// old file's permissions (and, for root, its owner and group).
//
// Where a rename would lose what the old file is, the new content is gathered in memory and
// written over the old file in place once it is all there: a file with other hard links, one
// of another user that the running user may write but could not give back, or one in a folder
// where no file can be made beside it. A write that fails partway then leaves it damaged, and
// its error is answered.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "platform/text_file.hpp"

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
    // device, a file whose permissions refuse the write, for one of the program's own a link)
    // fails here, before any new file exists. A file the user named is replaced at the file a
    // link points to, with its hard links kept; one of the program's own is never written
    // through a link, nor in place while it has another name. Errors are the system's texts or
    // the refusal of regular_file_status.
    Status create(const std::string& target, FileRole role = FileRole::Named);

    // A failed write removes the new file at once; the target is then untouched.
    Status write(std::string_view bytes);

    // Closes the new file and renames it over the target (or writes it over the old one).
    Status commit();

private:
    void discard();
    Status create_in_place();
    Status commit_in_place();

    int fd_ = -1;
    std::string target_;
    std::string temporary_;
    FileRole role_ = FileRole::Named;
    bool in_place_ = false;
    bool open_ = false;
    std::string pending_; // the content of a write in place, until commit
};

} // namespace talvane
