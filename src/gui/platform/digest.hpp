// A fast 64-bit digest (not a cryptographic one) of what a picture or a file depends on: the
// presenters tell unchanged drawings and bands with it, the font cache its key and contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace talvane::gui {

// One word into a digest's state.
constexpr std::uint64_t digest_step(std::uint64_t state, std::uint64_t word) {
    state ^= word + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
    return state * 0xFF51AFD7ED558CCDull;
}

inline constexpr std::uint64_t kDigestStart = 0xCBF29CE484222325ull;

class Digest {
public:
    explicit Digest(std::uint64_t start = kDigestStart) : state_(start) {}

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
                lanes[k] = digest_step(lanes[k], word);
            }
        }
        for (std::uint64_t lane : lanes) {
            add_word(lane);
        }
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            add_word(word);
        }
        std::uint64_t tail = 0;
        if (size > i) { // an empty span may come with a null pointer
            std::memcpy(&tail, bytes + i, size - i);
        }
        add_word(tail ^ (static_cast<std::uint64_t>(size) << 56));
    }
    void add_word(std::uint64_t word) { state_ = digest_step(state_, word); }
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_;
};

} // namespace talvane::gui
