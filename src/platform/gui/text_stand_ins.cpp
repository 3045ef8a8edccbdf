#include "platform/gui/text_stand_ins.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/text_utf8.hpp"

namespace talvane::gui {

namespace {

constexpr char32_t kPictographFirst = 0x1F000;
constexpr char32_t kPictographLast = 0x1FFFF;
constexpr char32_t kPictographStandIn = 0xE000;
constexpr char32_t kOtherStandInFirst = 0xF000;
constexpr char32_t kOtherStandInLast = 0xF8FF;
constexpr ImWchar kReplacement = 0xFFFD;

// Stand-ins of the characters beyond U+FFFF outside the pictographs (rare scripts, CJK
// extensions, mathematical letters), handed out in the order they are first met.
class OtherStandIns {
public:
    ImWchar of(char32_t c) {
        std::lock_guard lock(mutex_);
        const auto found = slots_.find(c);
        if (found != slots_.end()) {
            return found->second;
        }
        if (owners_.size() > kOtherStandInLast - kOtherStandInFirst) {
            return kReplacement;
        }
        const auto slot = static_cast<ImWchar>(kOtherStandInFirst + owners_.size());
        owners_.push_back(c);
        slots_.emplace(c, slot);
        return slot;
    }
    // The character behind a stand-in, or the code point itself when none was handed out.
    char32_t owner(char32_t stand_in) {
        std::lock_guard lock(mutex_);
        const std::size_t i = stand_in - kOtherStandInFirst;
        return i < owners_.size() ? owners_[i] : stand_in;
    }

private:
    std::mutex mutex_;
    std::vector<char32_t> owners_;
    std::unordered_map<char32_t, ImWchar> slots_;
};

OtherStandIns& other_stand_ins() {
    static OtherStandIns* table = new OtherStandIns(); // outlives every ImGui context
    return *table;
}

bool is_stand_in(char32_t c) {
    return c >= kPictographStandIn && c <= kOtherStandInLast;
}

// Typed characters beyond U+FFFF on their way through ImGui's input queue: the marker
// U+FDD0 + k (a noncharacter, which ImGui lets through and nobody types) names entry k.
constexpr char32_t kMarkerFirst = 0xFDD0;
constexpr std::size_t kMarkerCount = 32; // U+FDD0–U+FDEF

struct TypedMarkers {
    std::mutex mutex;
    std::array<ImWchar, kMarkerCount> stand_ins{};
    std::size_t next = 0;
};

TypedMarkers& typed_markers() {
    static TypedMarkers markers;
    return markers;
}

bool is_marker(char32_t c) {
    return c >= kMarkerFirst && c < kMarkerFirst + kMarkerCount;
}

} // namespace

ImWchar glyph_code(char32_t c) {
    if (c >= kPictographFirst && c <= kPictographLast) {
        return static_cast<ImWchar>(kPictographStandIn + (c - kPictographFirst));
    }
    if (c > 0xFFFF) {
        return other_stand_ins().of(c);
    }
    return static_cast<ImWchar>(c);
}

std::string imgui_text(std::string_view utf8) {
    // Only a four-byte sequence can hold a code point beyond U+FFFF.
    if (std::none_of(utf8.begin(), utf8.end(),
                     [](char b) { return static_cast<unsigned char>(b) >= 0xF0; })) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Sequence sequence = decode_utf8_at(utf8, i);
        if (sequence.valid && sequence.code_point > 0xFFFF) {
            append_utf8(out, glyph_code(sequence.code_point));
        } else {
            out.append(utf8.substr(i, sequence.length));
        }
        i += sequence.length;
    }
    return out;
}

std::string native_text(std::string_view imgui_utf8) {
    std::string out;
    out.reserve(imgui_utf8.size());
    for (std::size_t i = 0; i < imgui_utf8.size();) {
        const Utf8Sequence sequence = decode_utf8_at(imgui_utf8, i);
        const char32_t c = sequence.code_point;
        if (sequence.valid && is_stand_in(c)) {
            append_utf8(out, c < kOtherStandInFirst ? kPictographFirst + (c - kPictographStandIn)
                                                    : other_stand_ins().owner(c));
        } else {
            out.append(imgui_utf8.substr(i, sequence.length));
        }
        i += sequence.length;
    }
    return out;
}

void add_typed_text(ImGuiIO& io, std::string_view utf8) {
    TypedMarkers& markers = typed_markers();
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Sequence sequence = decode_utf8_at(utf8, i);
        i += sequence.length;
        const char32_t c = sequence.code_point;
        if (c == 0) {
            continue;
        }
        // A typed marker goes the same way, so that it arrives as itself.
        if (c > 0xFFFF || is_marker(c)) {
            std::lock_guard lock(markers.mutex);
            const std::size_t k = markers.next;
            markers.stand_ins[k] = glyph_code(c);
            markers.next = (k + 1) % kMarkerCount;
            io.AddInputCharacter(static_cast<unsigned int>(kMarkerFirst + k));
        } else {
            io.AddInputCharacter(static_cast<unsigned int>(c));
        }
    }
}

int text_input_filter(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter && is_marker(data->EventChar)) {
        TypedMarkers& markers = typed_markers();
        std::lock_guard lock(markers.mutex);
        data->EventChar = markers.stand_ins[data->EventChar - kMarkerFirst];
    }
    return 0;
}

} // namespace talvane::gui
