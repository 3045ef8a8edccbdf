/*
 * Reads files only when the path names a regular file, in bounded chunks. open_regular_file first
 * checks the path with stat or lstat depending on the role. open_regular_descriptor then opens it
 * non-blocking and checks the open descriptor again with fstat. read_file_pieces streams 64 KiB
 * reads to a callback while staying under kMaxReadBytes; read_file_bytes concatenates the pieces,
 * and read_utf8_file validates the result.
 */
#include "platform/text_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/text_utf8.hpp"

namespace talvane {

namespace {

Error os_error(int err) {
    // Turns an errno value into the generic category's message text.
    return make_error(std::generic_category().message(err));
}

Error too_large_error() {
    // Shifting right by 20 gives the limit in mebibytes: 256 for the current constant.
    return make_error(fmt::format("fichier trop grand (plus de {} Mio)", kMaxReadBytes >> 20));
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    // Owns the descriptor and closes it on every return path of read_file_pieces.
    ~ReadOnlyFile() { ::close(fd_); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

Status regular_file_status(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISDIR(mode)) {
        return os_error(EISDIR);
    }
    return make_error("ce n'est pas un fichier ordinaire");
}

Result<int> open_regular_descriptor(const std::string& path, int access, FileRole role) {
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                            (role == FileRole::Own ? O_NOFOLLOW : 0));
    if (fd < 0) {
        return os_error(errno);
    }
    struct stat info {};
    // fstat checks what was actually opened, even if the path changed after the earlier stat.
    Status regular =
        ::fstat(fd, &info) == 0 ? regular_file_status(info.st_mode) : Status(os_error(errno));
    if (!regular) {
        ::close(fd);
        return make_error(regular.error());
    }
    return fd;
}

Result<int> open_regular_file(const std::string& path, FileRole role) {
    // Looked at before the open too: a socket does not open at all, with a text that would not
    // say why.
    struct stat named {};
    // Own files use lstat, so a link is seen as a link and refused with ELOOP; named files use
    // stat, which follows links. A failed stat is not treated as an error here, because open then
    // reports it.
    if ((role == FileRole::Own ? ::lstat(path.c_str(), &named) : ::stat(path.c_str(), &named)) ==
        0) {
        if (S_ISLNK(named.st_mode)) {
            return os_error(ELOOP);
        }
        if (Status regular = regular_file_status(named.st_mode); !regular) {
            return make_error(regular.error());
        }
    }
    return open_regular_descriptor(path, O_RDONLY, role);
}

Status read_file_pieces(const std::string& path, const std::function<void(std::string_view)>& take,
                        FileRole role) {
    Result<int> opened = open_regular_file(path, role);
    if (!opened) {
        return make_error(opened.error());
    }
    const ReadOnlyFile file(opened.value());
    struct stat info {};
    // A file already too large is refused before any read. If fstat fails, the running count below
    // still enforces the limit.
    if (::fstat(file.fd(), &info) == 0 &&
        static_cast<std::uint64_t>(info.st_size) > kMaxReadBytes) {
        return too_large_error();
    }
    std::uint64_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        // A read of 0 bytes is end of file and means success.
        if (n == 0) {
            return {};
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return os_error(errno);
        }
        total += static_cast<std::uint64_t>(n);
        // Counted as read, not from the size: a file may grow while it is read.
        if (total > kMaxReadBytes) {
            return too_large_error();
        }
        // The view points into the stack buffer and is valid only during the call, so take must
        // copy whatever it keeps.
        take(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

Result<std::string> read_file_bytes(const std::string& path, FileRole role) {
    std::string bytes;
    if (Status read = read_file_pieces(
            path, [&](std::string_view piece) { bytes += piece; }, role);
        !read) {
        return make_error(read.error());
    }
    return bytes;
}

Result<std::string> read_utf8_file(const std::string& path, FileRole role) {
    auto bytes = read_file_bytes(path, role);
    // Errors from read_file_bytes pass through unchanged.
    if (bytes && !is_valid_utf8(bytes.value())) {
        return make_error("ce fichier n'est pas un texte UTF-8 valide");
    }
    return bytes;
}

} // namespace talvane
