#include "platform/text_file.hpp"

#include "database/text_utf8.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace talvane {

Result<std::string> read_utf8_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return make_error(std::strerror(errno));
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return make_error(std::strerror(errno ? errno : EIO));
    }
    std::string text = content.str();
    if (!is_valid_utf8(text)) {
        return make_error("stream did not contain valid UTF-8");
    }
    return text;
}

} // namespace talvane
