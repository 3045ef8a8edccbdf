#include "gui/platform/text_stand_ins.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gui/platform/fonts.hpp"
#include "platform/text_utf8.hpp"

namespace talvane::gui {

namespace {

constexpr char32_t kPictographFirst = 0x1F000;
constexpr char32_t kPictographLast = 0x1FFFF;
constexpr char32_t kPictographStandIn = 0xE000;
constexpr char32_t kOtherStandInFirst = 0xF000;
constexpr char32_t kOtherStandInLast = 0xF8FF;
constexpr ImWchar kReplacement = 0xFFFD;
// The C1 controls, which no font draws, hold the few characters near the top of the BMP or
// beyond it that every font bakes: ImGui's per-font index then ends at the fonts' highest
// ordinary character instead of near U+FFFF. U+0085 stays free: ImGui takes it for an ellipsis.
constexpr char32_t kLowFirst = 0x80;
constexpr char32_t kLowLast = 0x9F;
constexpr char32_t kLowSkipped = 0x85;

// The characters behind the low stand-ins: the replacement mark, the variation selectors and
// the program's own pictograms beyond U+FFFF, in that order.
const std::vector<char32_t>& low_owners() {
    static const std::vector<char32_t> owners = [] {
        std::vector<char32_t> out = {kReplacement, 0xFE0E, 0xFE0F};
        for (char32_t c : ui_code_points()) {
            if (c > 0xFFFF) {
                out.push_back(c);
            }
        }
        const std::size_t room = kLowLast - kLowFirst; // one slot is skipped
        if (out.size() > room) {
            out.resize(room);
        }
        return out;
    }();
    return owners;
}

char32_t low_slot(std::size_t i) {
    const auto c = static_cast<char32_t>(kLowFirst + i);
    return c >= kLowSkipped ? c + 1 : c;
}

// The low stand-in of `c`, or 0 when it has none.
char32_t low_stand_in(char32_t c) {
    const std::vector<char32_t>& owners = low_owners();
    const auto found = std::find(owners.begin(), owners.end(), c);
    return found == owners.end() ? 0 : low_slot(static_cast<std::size_t>(found - owners.begin()));
}

bool is_c1(char32_t c) {
    return c >= kLowFirst && c <= kLowLast;
}

// The character behind a low stand-in, or the code point itself when none was handed out.
char32_t low_owner(char32_t slot) {
    if (slot == kLowSkipped) {
        return slot;
    }
    const std::size_t i = slot - kLowFirst - (slot > kLowSkipped ? 1 : 0);
    const std::vector<char32_t>& owners = low_owners();
    return i < owners.size() ? owners[i] : slot;
}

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
    return is_c1(c) || (c >= kPictographStandIn && c <= kOtherStandInLast);
}

// Whether a text may hold a character that ImGui gets as another code point: only a sequence
// led by 0xEF (U+F000–U+FFFF) or a four-byte one can.
bool may_need_stand_ins(std::string_view utf8) {
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char b) { return static_cast<unsigned char>(b) >= 0xEF; });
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
    if (const char32_t low = low_stand_in(c); low != 0) {
        return static_cast<ImWchar>(low);
    }
    if (c >= kPictographFirst && c <= kPictographLast) {
        return static_cast<ImWchar>(kPictographStandIn + (c - kPictographFirst));
    }
    if (c > 0xFFFF) {
        return other_stand_ins().of(c);
    }
    return static_cast<ImWchar>(c);
}

std::string imgui_text(std::string_view utf8) {
    if (!may_need_stand_ins(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Sequence sequence = decode_utf8_at(utf8, i);
        const ImWchar code = sequence.valid ? glyph_code(sequence.code_point) : 0;
        if (sequence.valid && code != sequence.code_point) {
            append_utf8(out, code);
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
            append_utf8(out, is_c1(c)                 ? low_owner(c)
                             : c < kOtherStandInFirst ? kPictographFirst + (c - kPictographStandIn)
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
        if (glyph_code(c) != c || is_marker(c)) {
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
