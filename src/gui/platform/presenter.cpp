#include "gui/platform/presenter.hpp"

#include <algorithm>
#include <cstring>

#include "gui/platform/native_window.hpp"

namespace talvane::gui {

namespace {

class DrawDigest {
public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        // Four independent lanes keep the multiplier busy: the vertices of every window pass
        // through here in every frame.
        std::uint64_t lanes[4] = {state_, state_ ^ 1, state_ ^ 2, state_ ^ 3};
        for (; i + 32 <= size; i += 32) {
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i + 8 * k, 8);
                lanes[k] = mixed(lanes[k], word);
            }
        }
        for (std::uint64_t lane : lanes) {
            mix(lane);
        }
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes + i, size - i);
        mix(tail ^ (static_cast<std::uint64_t>(size) << 56));
    }
    void add_word(std::uint64_t word) { mix(word); }
    std::uint64_t value() const { return state_; }

private:
    static std::uint64_t mixed(std::uint64_t state, std::uint64_t word) {
        state ^= word + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
        return state * 0xFF51AFD7ED558CCDull;
    }
    void mix(std::uint64_t word) { state_ = mixed(state_, word); }
    std::uint64_t state_ = 0xCBF29CE484222325ull;
};

} // namespace

std::uint64_t drawing_digest(const ImDrawData* data, int width, int height,
                             const ImageVersions& versions) {
    DrawDigest digest;
    digest.add_word(static_cast<std::uint64_t>(width) << 32 | static_cast<std::uint32_t>(height));
    if (data == nullptr) {
        return digest.value();
    }
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        digest.add(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.size_in_bytes()));
        digest.add(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.size_in_bytes()));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            digest.add(&cmd.ClipRect, sizeof(cmd.ClipRect));
            const auto texture = reinterpret_cast<std::uintptr_t>(cmd.TextureId);
            digest.add_word(texture);
            const auto version = versions.find(texture);
            digest.add_word(version == versions.end() ? 0 : version->second);
            digest.add_word(static_cast<std::uint64_t>(cmd.VtxOffset) << 32 | cmd.IdxOffset);
            digest.add_word(cmd.ElemCount);
            digest.add_word(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
            digest.add_word(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
        }
    }
    return digest.value();
}

bool Presenter::needs_drawing(NativeWindow& window, int width, int height,
                              const ImageVersions& versions, Outcome& skipped) {
    WindowPicture& picture = window.picture;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(window.imgui);
    const std::uint64_t digest = drawing_digest(ImGui::GetDrawData(), width, height, versions);
    ImGui::SetCurrentContext(previous);
    if (picture.laid_out.x != static_cast<float>(width) ||
        picture.laid_out.y != static_cast<float>(height)) {
        picture.damage();
        skipped = Outcome::Stale;
        return false;
    }
    if (picture.damaged_frames == 0 && !picture.capture && picture.presented_hash == digest) {
        skipped = Outcome::Unchanged;
        return false;
    }
    picture.presented_hash = digest;
    picture.damaged_frames = std::max(picture.damaged_frames - 1, 0);
    return true;
}

} // namespace talvane::gui
