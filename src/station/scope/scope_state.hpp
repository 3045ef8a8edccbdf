// The spectrum scope's state: the averaged spectrum line, the history of raw lines and the
// RGBA waterfall image recoloured from it, with the user's scope settings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "station/radio_model.hpp"
#include "station/scope/waterfall_history.hpp"

namespace talvane {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The waterfall palettes, in the order of the palette chooser; values above 5 are grey.
inline constexpr std::array<std::string_view, 7> kPaletteNames = {
    "Arc-en-ciel (SDR)", "Viridis (Scientifique)", "Bleu-Cyan (Glace)", "Magma (Feu)",
    "Inferno (Premium)", "Plasma (Vibrant)",       "Niveaux de Gris",
};
std::string_view palette_name(std::uint8_t palette);

// What push_scope_line remembers between lines so that it recolours only what changed: the
// colour of every byte for the settings last used, and a copy of the bytes each image row was
// coloured from. Only scope_state.cpp uses it. Changed settings, sizes, history rows or a new
// image buffer are noticed there; pixels written into the image by anyone else are not, so
// whoever does that calls rebuild_waterfall, which recolours everything.
struct WaterfallCache {
    std::array<Rgba, 256> colours{};
    bool colours_valid = false;
    std::uint32_t offset_bits = 0; // the settings the colours were computed for, bit for bit
    std::uint32_t gain_bits = 0;
    std::uint8_t palette = 0;

    std::uint64_t width = 0;
    std::uint64_t height = 0;
    const Rgba* image_data = nullptr;    // the image buffer the rows below describe
    std::vector<std::uint8_t> row_bytes; // height x width: the bytes each row shows
    std::vector<std::uint8_t> row_state; // per row: 0 black, 1 coloured from row_bytes, 2 unknown
};

// The longest sweep any supported radio sends. A stored width beyond it never came from a radio.
inline constexpr std::uint64_t kMaxStoredWaterfallWidth = kLongestSweepPoints;
// Before the first line the image is as wide as the default model's sweep.
inline constexpr std::uint64_t kDefaultWaterfallWidth =
    radio_model_info(kDefaultRadioModel).sweep_points;
// The most rows a stored waterfall height may ask for.
inline constexpr std::uint64_t kMaxWaterfallRows = 4096;

struct ScopeState {
    // Texture handle of the GUI for the uploaded image (0: none yet). The GUI owns the
    // texture; the core only keeps its number.
    std::uint64_t waterfall_texture = 0;
    std::vector<std::uint8_t> smoothed_line = std::vector<std::uint8_t>(kDefaultWaterfallWidth, 0);
    std::vector<Rgba> waterfall_image = std::vector<Rgba>(kDefaultWaterfallWidth * 100);
    std::uint64_t scope_waterfall_width = kDefaultWaterfallWidth;
    std::uint64_t scope_waterfall_height = 100;
    WaterfallHistory line_history;
    std::optional<float> cursor; // 0..1 over the plot width
    Instant last_upload{};
    std::uint32_t scope_span = 50'000;
    float scope_waterfall_offset = 15.0f;
    float scope_waterfall_gain = 2.5f;
    bool scope_show_window = false;
    bool scope_enabled = false;
    bool image_dirty = true;
    std::uint8_t scope_waterfall_palette = 0;
    WaterfallCache waterfall_cache;
    // Lines taken in since start; the frame-rate measurements count them.
    std::uint64_t lines_taken = 0;
    // The history file found at start could not be taken (a link, too large, unreadable): the
    // saves leave it as it is rather than put this run's history in its place.
    bool keep_history_file = false;
};

ScopeState new_scope_state(Instant now);

// Takes in one spectrum line: smoothing, history, recolouring. A line longer than any model's
// sweep (kMaxStoredWaterfallWidth) is refused and changes nothing: the width the save stores
// then always reads back, and no line claims more than the stored bounds' image.
void push_scope_line(ScopeState& scope, std::span<const std::uint8_t> line);

// Recolours the whole image from the history and marks it dirty.
void rebuild_waterfall(ScopeState& scope);

// Resizes the image to width x height of opaque black and the smoothed line to `width` zeros.
void reset_waterfall_size(ScopeState& scope, std::uint64_t width, std::uint64_t height);

// Cuts the content of waterfall_history.bin, handed over in pieces of any size, into rows of
// `width` bytes in file order (none when the width is 0); a trailing part shorter than a row
// is dropped, and so is every row after the first kMaxWaterfallRows: no waterfall shows them.
class HistoryRowCutter {
public:
    explicit HistoryRowCutter(std::uint64_t width) : width_(width) {}
    void take(std::span<const std::uint8_t> piece);
    WaterfallHistory finish() &&;

private:
    std::uint64_t width_;
    std::vector<std::uint8_t> kept_;
};

// The same for a content at hand.
WaterfallHistory split_history_rows(std::span<const std::uint8_t> bytes, std::uint64_t width);

// The colour of one level byte with the given noise floor, contrast and palette.
Rgba waterfall_colour(std::uint8_t value, float offset, float gain, std::uint8_t palette);

// The colour of an intensity (0..1, already clamped) in a palette; waterfall_colour's second half.
Rgba palette_colour(float intensity, std::uint8_t palette);

} // namespace talvane
