// The twelve floating windows, in their fixed order; the first eleven have stored geometry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvane {

enum class WindowKind : std::uint8_t {
    Vfo,
    Mid,
    Right,
    Scope,
    Keyer,
    Clock,
    Menu,
    Mem,
    Config,
    Wiki,
    Csv,
    Gains,
};

inline constexpr std::size_t kStoredWindowCount = 11;

// Inner size and outer position, in points.
struct WindowGeometry {
    float width = 0;
    float height = 0;
    float x = 0;
    float y = 0;

    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// The settings key prefix of each stored window: "vfo" gives vfo_window_width ... vfo_window_y.
inline constexpr std::array<std::string_view, kStoredWindowCount> kWindowKeyPrefixes = {
    "vfo", "mid", "right", "scope", "keyer", "clock", "menu", "mem", "config", "wiki", "csv",
};

inline constexpr std::array<WindowGeometry, kStoredWindowCount> kDefaultWindowGeometry = {{
    {280, 420, 100, 100}, // vfo
    {280, 420, 400, 100}, // mid
    {280, 420, 700, 100}, // right
    {600, 360, 200, 550}, // scope
    {550, 420, 300, 300}, // keyer
    {220, 120, 500, 300}, // clock
    {260, 450, 200, 200}, // menu
    {650, 500, 300, 200}, // mem
    {380, 340, 300, 200}, // config
    {540, 420, 300, 200}, // wiki
    {420, 360, 300, 200}, // csv
}};

constexpr std::size_t index_of(WindowKind kind) {
    return static_cast<std::size_t>(kind);
}

} // namespace talvane
