#include "platform/text_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "platform/text_utf8.hpp"

namespace talvane {

namespace {

Error os_error(int err) {
    return make_error(std::generic_category().message(err));
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

Status read_file_pieces(const std::string& path,
                        const std::function<void(std::string_view)>& take) {
    const ReadOnlyFile file(path);
    if (file.fd() < 0) {
        return os_error(errno);
    }
    // A directory opens for reading; its first read fails with EISDIR.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        if (n == 0) {
            return {};
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return os_error(errno);
        }
        take(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

Result<std::string> read_file_bytes(const std::string& path) {
    std::string bytes;
    if (Status read = read_file_pieces(path, [&](std::string_view piece) { bytes += piece; });
        !read) {
        return make_error(read.error());
    }
    return bytes;
}

Result<std::string> read_utf8_file(const std::string& path) {
    auto bytes = read_file_bytes(path);
    if (bytes && !is_valid_utf8(bytes.value())) {
        return make_error("stream did not contain valid UTF-8");
    }
    return bytes;
}

} // namespace talvane
