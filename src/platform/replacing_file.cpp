#include "platform/replacing_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ < 0 ? Status(os_error(errno)) : Status();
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
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Status ReplacingFile::commit() {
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
