/*
 * Computes one 64-bit digest of a window's ImGui draw data and drawable size, which presenters use
 * to decide whether a window must be drawn again. drawing_digest_of switches to the window's own
 * ImGui context for the read and restores the caller's context afterwards. needs_drawing weighs
 * that digest against the window's WindowPicture, and when it draws it records the digest and
 * counts the damage down.
 */
#include "gui/platform/presenter.hpp"

#include <algorithm>

#include "gui/platform/digest.hpp"
#include "gui/platform/native_window.hpp"

namespace talvane::gui {

std::uint64_t drawing_digest(const ImDrawData* data, int width, int height,
                             const ImageVersions& versions) {
    Digest digest;
    // The size goes in first, so a resize alone changes the digest: 800 x 600 is added as the word
    // 800 << 32 | 600.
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
            // A texture absent from the map adds version 0, otherwise its count, so an in-place
            // upload that bumps the count changes the digest even with identical vertices.
            digest.add_word(version == versions.end() ? 0 : version->second);
            digest.add_word(static_cast<std::uint64_t>(cmd.VtxOffset) << 32 | cmd.IdxOffset);
            digest.add_word(cmd.ElemCount);
            digest.add_word(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
            digest.add_word(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
        }
    }
    return digest.value();
}

std::uint64_t Presenter::drawing_digest_of(const NativeWindow& window, int width, int height,
                                           const ImageVersions& versions) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(window.imgui);
    const std::uint64_t digest = drawing_digest(ImGui::GetDrawData(), width, height, versions);
    ImGui::SetCurrentContext(previous);
    return digest;
}

bool Presenter::needs_drawing(NativeWindow& window, int width, int height, std::uint64_t digest,
                              Outcome& skipped) {
    WindowPicture& picture = window.picture;
    if (picture.laid_out.x != static_cast<float>(width) ||
        picture.laid_out.y != static_cast<float>(height)) {
        // Damage forces the next presents at the new size to draw, even when the fresh frame's
        // digest matches the old one.
        picture.damage();
        skipped = Outcome::Stale;
        return false;
    }
    // An empty presented_hash never equals a digest, so a window's first present always draws;
    // skipping also needs no damage left and no capture pending.
    if (picture.damaged_frames == 0 && !picture.capture && picture.presented_hash == digest) {
        skipped = Outcome::Unchanged;
        return false;
    }
    picture.presented_hash = digest;
    // Starting from 2, the next two presents draw; only the third can be skipped. The count never
    // goes below zero.
    picture.damaged_frames = std::max(picture.damaged_frames - 1, 0);
    return true;
}

} // namespace talvane::gui
