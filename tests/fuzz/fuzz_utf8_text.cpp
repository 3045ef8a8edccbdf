// The UTF-8 helpers: lossy decoding always gives well-formed text and leaves well-formed text
// alone; trimming gives a piece of its input and is done once for all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/text_utf8.hpp"

using namespace talvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string decoded = decode_utf8_lossy(bytes);
    FUZZ_CHECK(is_valid_utf8(decoded));
    FUZZ_CHECK(decode_utf8_lossy(decoded) == decoded);
    if (is_valid_utf8(bytes)) {
        FUZZ_CHECK(decoded == bytes);
    } else {
        FUZZ_CHECK(decoded.find("\xEF\xBF\xBD") != std::string::npos);
    }

    const std::string_view trimmed = trim_white_space(decoded);
    FUZZ_CHECK(trimmed.data() >= decoded.data() &&
               trimmed.data() + trimmed.size() <= decoded.data() + decoded.size());
    FUZZ_CHECK(trim_white_space(trimmed) == trimmed);
    FUZZ_CHECK(is_valid_utf8(trimmed));
    // Whatever the helpers are given, they stay within it.
    const std::string_view raw = trim_white_space(bytes);
    FUZZ_CHECK(raw.empty() ||
               (raw.data() >= bytes.data() && raw.data() + raw.size() <= bytes.data() + size));
    return 0;
}
