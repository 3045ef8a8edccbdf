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

// A link is replaced at the file it points to, so that the link itself stays.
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
Status writable_regular_file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return os_error(errno);
    }
    if (Status regular = regular_file_status(info.st_mode); !regular) {
        return regular;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return os_error(errno);
    }
    const Status opened =
        ::fstat(fd, &info) == 0 ? regular_file_status(info.st_mode) : Status(os_error(errno));
    ::close(fd);
    return opened;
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
}

Status ReplacingFile::create(const std::string& target) {
    discard();
    target_ = resolved_target(target);
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists) {
        if (Status regular = writable_regular_file(target_); !regular) {
            return regular;
        }
    }
    for (;;) {
        // Beside the target, so that the rename stays within one file system.
        std::string name = fmt::format("{}.tmp-{}-{}", target_, ::getpid(), temporary_counter++);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(name);
            break;
        }
        if (errno != EEXIST) {
            return os_error(errno);
        }
    }
    if (exists) {
        // The replacement keeps the permissions of the file it replaces.
        (void)::fchmod(fd_, existing.st_mode & 07777);
    }
    return {};
}

Status ReplacingFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        return os_error(EBADF);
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
    if (fd_ < 0) {
        return os_error(EBADF);
    }
    // On disk before the rename, so that a crash cannot leave the target empty.
    if (!temporary_.empty() && ::fdatasync(fd_) != 0 && errno != EINVAL) {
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
    if (temporary_.empty()) {
        return {};
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        discard();
        return os_error(err);
    }
    temporary_.clear();
    return {};
}

} // namespace talvane
