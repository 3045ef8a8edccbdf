/*
 * Decodes UTF-8 one sequence at a time with decode_utf8_at, which the other functions build on.
 * is_valid_utf8 stops at the first invalid sequence. decode_utf8_lossy copies valid sequences and
 * replaces each invalid subpart. trim_white_space decodes inward from both ends. append_utf8
 * encodes the other way, and utf8_prefix cuts by byte count without splitting a sequence.
 */
#include "platform/text_utf8.hpp"

namespace talvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_white_space(char32_t c) {
    // Unicode White_Space.
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // Covers the range U+2000 to U+200A.
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

// An ill-formed sequence takes its maximal valid prefix (at least one byte), so that each such
// subpart becomes exactly one replacement character.
Utf8Sequence decode_utf8_at(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    // A byte below 0x80 is a complete one-byte sequence.
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t need = 0;
    char32_t cp = 0;
    // low and high bound only the first continuation byte; the later ones always range from 0x80
    // to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are excluded because they could only start overlong two-byte forms. F5 to FF and
    // stray continuation bytes fall to the final else and count as one invalid byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0; // overlong below U+0800
        } else if (lead == 0xED) {
            high = 0x9F; // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90; // overlong below U+10000
        } else if (lead == 0xF4) {
            high = 0x8F; // above U+10FFFF
        }
    } else {
        return {kReplacement, 1, false};
    }
    std::size_t taken = 1;
    for (std::size_t k = 0; k < need; ++k) {
        // A sequence cut off by the end of the text becomes one invalid subpart made of the bytes
        // taken so far. For example, E2 82 at the end gives length 2.
        if (i + taken >= s.size()) {
            return {kReplacement, taken, false};
        }
        const unsigned char c = byte(i + taken);
        const unsigned char lo = k == 0 ? low : 0x80;
        const unsigned char hi = k == 0 ? high : 0xBF;
        // For example, with E0 80 the byte 0x80 is below 0xA0, so length is 1. The 0x80 then forms
        // its own invalid subpart on the next call.
        if (c < lo || c > hi) {
            return {kReplacement, taken, false};
        }
        // For C3 A9: cp starts at 0x03, and (0x03 << 6) | 0x29 gives 0xE9.
        cp = (cp << 6) | (c & 0x3F);
        ++taken;
    }
    return {cp, taken, true};
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For U+00E9 this gives 0xC0 | 0x03 = 0xC3, followed by 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return text;
    }
    // A byte at the cut that continues a sequence sends the cut back to where that sequence
    // starts, at most three bytes back (a longer run is no sequence and is cut anywhere).
    std::size_t end = max_bytes;
    // For example, with max_bytes 5 and a three-byte sequence at bytes 4 to 6, text[5] is a
    // continuation byte, so end moves back to 4, where the sequence starts.
    while (end > 0 && max_bytes - end < 3 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    // Still on a continuation byte after three steps back means no lead byte was found, so the cut
    // stays at max_bytes.
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        end = max_bytes;
    }
    return text.substr(0, end);
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence d = decode_utf8_at(bytes, i);
        if (!d.valid) {
            return false;
        }
        // length is never 0, so the loop always advances.
        i += d.length;
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence d = decode_utf8_at(bytes, i);
        if (d.valid) {
            out.append(bytes.substr(i, d.length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        i += d.length;
    }
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Sequence d = decode_utf8_at(text, begin);
        if (!d.valid || !is_white_space(d.code_point)) {
            break;
        }
        begin += d.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last sequence (at most four bytes).
        std::size_t start = end - 1;
        // Bounded by begin, so the backward scan never enters the part already trimmed from the
        // front.
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const Utf8Sequence d = decode_utf8_at(text, start);
        // When start + length differs from end, the last bytes do not form one complete sequence
        // ending at end, so trimming stops there.
        if (!d.valid || start + d.length != end || !is_white_space(d.code_point)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace talvane
