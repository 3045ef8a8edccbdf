#include "platform/replacing_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/text_file.hpp"

namespace talvane {

namespace {

Error os_error(int err) {
    return make_error(std::generic_category().message(err));
}

// A link the user named is replaced at the file it points to, so that the link itself stays.
std::string resolved_target(const std::string& target) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            std::string path(real);
            std::free(real);
            return path;
        }
    }
    return target;
}

std::atomic<unsigned> temporary_counter{0};

// The rename would replace a file whatever its own permissions say, so the file is first
// opened for writing as a write in place would (without truncating it, and without blocking
// should it have become a pipe meanwhile): what refuses that refuses the replacement.
Status writable_regular_file(const std::string& path, FileRole role) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return os_error(errno);
    }
    if (Status regular = regular_file_status(info.st_mode); !regular) {
        return regular;
    }
    const Result<int> opened = open_regular_descriptor(path, O_WRONLY, role);
    if (!opened) {
        return make_error(opened.error());
    }
    ::close(opened.value());
    return {};
}

// Whether a rename would lose what the named file is: its other hard links, or its owner (only
// root can give a file to another user).
bool rename_would_lose(const struct stat& existing) {
    return existing.st_nlink > 1 || (::geteuid() != 0 && existing.st_uid != ::geteuid());
}

// No file can be made in the folder, though the target itself may be writable.
bool folder_refuses(int err) {
    return err == EACCES || err == EPERM;
}

Status write_all_at_start(int fd, std::string_view bytes) {
    off_t at = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return {};
}

} // namespace

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    pending_ = std::string();
    open_ = false;
    in_place_ = false;
}

Status ReplacingFile::create(const std::string& target, FileRole role) {
    discard();
    role_ = role;
    struct stat existing {};
    if (role == FileRole::Own) {
        // The program's own file is its own name: a link there is not followed anywhere.
        if (::lstat(target.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
            return os_error(ELOOP);
        }
        target_ = target;
    } else {
        target_ = resolved_target(target);
    }
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists) {
        if (Status regular = writable_regular_file(target_, role); !regular) {
            return regular;
        }
        if (role == FileRole::Named && rename_would_lose(existing)) {
            return create_in_place();
        }
    }
    for (;;) {
        // Beside the target, so that the rename stays within one file system.
        std::string name = fmt::format("{}.tmp-{}-{}", target_, ::getpid(), temporary_counter++);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
            break;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A writable file in a folder that takes no new file is written in place; the
        // program's own only while it has no other name.
        if (exists && folder_refuses(errno) &&
            (role == FileRole::Named || existing.st_nlink == 1)) {
            return create_in_place();
        }
        return os_error(errno);
    }
    if (exists) {
        // The replacement is what the old file was to its users: owner and group (only root
        // may give a file away; anyone may keep a group of theirs), then the permissions,
        // which a change of owner may have cut.
        if (::geteuid() == 0) {
            (void)::fchown(fd_, existing.st_uid, existing.st_gid);
        } else {
            (void)::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
        }
        (void)::fchmod(fd_, existing.st_mode & 07777);
    }
    open_ = true;
    return {};
}

Status ReplacingFile::create_in_place() {
    in_place_ = true;
    open_ = true;
    return {};
}

Status ReplacingFile::write(std::string_view bytes) {
    if (!open_) {
        return os_error(EBADF);
    }
    if (in_place_) {
        pending_ += bytes;
        return {};
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Nothing half-written stays behind, whoever still holds this object.
            const int err = errno;
            discard();
            return os_error(err);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Status ReplacingFile::commit() {
    if (!open_) {
        return os_error(EBADF);
    }
    if (in_place_) {
        return commit_in_place();
    }
    // On disk before the rename, so that a crash cannot leave the target empty.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        const int err = errno;
        discard();
        return os_error(err);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        discard();
        return os_error(err);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        discard();
        return os_error(err);
    }
    temporary_.clear();
    open_ = false;
    return {};
}

// The whole new content is at hand: only now is the old one written over, from its start,
// then cut to the new length (so that a shorter content needs no new room), then synced.
Status ReplacingFile::commit_in_place() {
    const std::string bytes = std::move(pending_);
    discard();
    const Result<int> opened = open_regular_descriptor(target_, O_WRONLY, role_);
    if (!opened) {
        return make_error(opened.error());
    }
    const int fd = opened.value();
    Status done = write_all_at_start(fd, bytes);
    if (done && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        done = os_error(errno);
    }
    if (done && ::fsync(fd) != 0 && errno != EINVAL) {
        done = os_error(errno);
    }
    if (::close(fd) != 0 && errno != EINTR && done) {
        done = os_error(errno);
    }
    return done;
}

} // namespace talvane
