// The twelve floating windows, in their fixed order; the first eleven have stored geometry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talvane {

enum class WindowKind : std::uint8_t {
    Vfo,
    Reception,
    Bands,
    Scope,
    Keyer,
    Clock,
    Menu,
    MemoryManager,
    Config,
    Wiki,
    Csv,
    Gains,
};

inline constexpr std::size_t kWindowCount = 12;
inline constexpr std::size_t kStoredWindowCount = 11;

// Inner size and outer position, in points.
struct WindowGeometry {
    float width = 0;
    float height = 0;
    float x = 0;
    float y = 0;

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

constexpr std::size_t index_of(WindowKind kind) {
    return static_cast<std::size_t>(kind);
}

} // namespace talvane
