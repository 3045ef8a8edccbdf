// Index of this file:
// [SECTION] Channel arithmetic
// [SECTION] Byte orders and blending
// [SECTION] Sampling
// [SECTION] Triangle setup
// [SECTION] Coverage
// [SECTION] Shading
// [SECTION] Draw lists

#include "gui/platform/soft_rasterizer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) && !defined(TALVANE_SOFT_PORTABLE)
#define TALVANE_SOFT_SSE2 1
#include <emmintrin.h>
#endif

#include "gui/platform/digest.hpp"
#include "gui/platform/opaque_image.hpp"
#include "gui/platform/panel_background.hpp"

namespace talvane::gui {

namespace {

//-------------------------------------------------------------------------------------------
// [SECTION] Channel arithmetic
//-------------------------------------------------------------------------------------------
// The 8-bit arithmetic of llvmpipe's blender and sampler, to the rounding: with SSE2 a pixel's
// four channels go through 16-bit lanes at once; otherwise through the four 16-bit fields of a
// 64-bit word (byte k of a pixel is field k). Both give the same numbers.

// To the nearest integer, halves to even (the pipeline's conversion); beyond the int range and
// for NaN, INT_MIN, as SSE2 answers.
inline int round_even(float value) {
#if defined(TALVANE_SOFT_SSE2)
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    return std::fabs(value) < 2147483648.0f ? static_cast<int>(std::lrintf(value)) : INT_MIN;
#endif
}

// A float channel in [0, 1] to 8 bits, to the nearest step.
inline std::uint32_t to_unorm8(float value) {
    return static_cast<std::uint32_t>(std::clamp(round_even(value * 255.0f), 0, 255));
}

// Byte / 255 as the vertex fetch makes it.
const std::array<float, 256> kUnit = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
        t[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    }
    return t;
}();

#if defined(TALVANE_SOFT_SSE2)

inline __m128i widen(std::uint32_t pixel) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), _mm_setzero_si128());
}

inline std::uint32_t narrow(__m128i lanes) {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
}

// round(x * s / 255) per 16-bit lane, x and s bytes.
inline __m128i scale_lanes(__m128i x, __m128i s) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, s), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// (a * (256 - w) + b * w + 128) >> 8 per lane, for a in lanes 0-3 and b in lanes 4-7 of
// `pair`, with `weights` holding 256 - w in lanes 0-3 and w in 4-7; the answer in lanes 0-3.
inline __m128i lerp_pair(__m128i pair, __m128i weights) {
    const __m128i products = _mm_mullo_epi16(pair, weights);
    const __m128i sum = _mm_add_epi16(products, _mm_srli_si128(products, 8));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

inline __m128i pair_weights(std::uint32_t w) {
    return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - w)),
                              _mm_set1_epi16(static_cast<short>(w)));
}

inline __m128i pair_of(std::uint32_t a, std::uint32_t b) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)),
                                                _mm_cvtsi32_si128(static_cast<int>(b))),
                             _mm_setzero_si128());
}

#else

using Fields = std::uint64_t;
constexpr Fields kLowBytes = 0x00FF00FF00FF00FFull;
constexpr Fields kHalves = 0x0080008000800080ull;

inline Fields spread(std::uint32_t pixel) {
    Fields x = pixel;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & kLowBytes;
}

inline std::uint32_t gather(Fields x) {
    x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
    return static_cast<std::uint32_t>(x | x >> 16);
}

inline Fields lerp_fields(Fields a, Fields b, std::uint32_t w) {
    return ((a * (256 - w) + b * w + kHalves) >> 8) & kLowBytes;
}

inline Fields scale_fields(Fields x, std::uint32_t s) {
    const Fields t = x * s + kHalves;
    return ((t + ((t >> 8) & kLowBytes)) >> 8) & kLowBytes;
}

// round(a * b / 255) for bytes a and b.
inline std::uint32_t mul_norm(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t ab = a * b + 128;
    return (ab + (ab >> 8)) >> 8;
}

#endif

// (a * (256 - w) + b * w + 128) >> 8 for one byte.
inline std::uint32_t lerp_byte(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    return (a * (256 - w) + b * w + 128) >> 8;
}

//-------------------------------------------------------------------------------------------
// [SECTION] Byte orders and blending
//-------------------------------------------------------------------------------------------

// Where each channel's byte sits in the target's pixels, known when the code is compiled: the
// shading is built for the two orders of 32-bit visuals, BGRA (X11's) and RGBA.
template <int kRed, int kGreen, int kBlue, int kAlpha>
struct ByteOrder {
    static constexpr int red_byte = kRed;
    static constexpr int green_byte = kGreen;
    static constexpr int blue_byte = kBlue;
    static constexpr int alpha_byte = kAlpha;

    static constexpr std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                        std::uint32_t a) {
        return r << (8 * kRed) | g << (8 * kGreen) | b << (8 * kBlue) | a << (8 * kAlpha);
    }
    static constexpr std::uint32_t byte(std::uint32_t p, int k) { return p >> (8 * k) & 0xFF; }
    static constexpr std::uint32_t alpha(std::uint32_t p) { return byte(p, kAlpha); }
    // An ImGui colour (R in the low byte) in this order.
    static constexpr std::uint32_t from_imgui(ImU32 c) {
        return pack(c >> IM_COL32_R_SHIFT & 0xFF, c >> IM_COL32_G_SHIFT & 0xFF,
                    c >> IM_COL32_B_SHIFT & 0xFF, c >> IM_COL32_A_SHIFT & 0xFF);
    }
};
using Bgra = ByteOrder<2, 1, 0, 3>;
using Rgba = ByteOrder<0, 1, 2, 3>;

enum class Layout { BlueFirst, RedFirst, Other };

Layout layout_of(const SoftTarget& t) {
    if (t.red_shift == 16 && t.green_shift == 8 && t.blue_shift == 0 && t.alpha_shift == 24) {
        return Layout::BlueFirst;
    }
    if (t.red_shift == 0 && t.green_shift == 8 && t.blue_shift == 16 && t.alpha_shift == 24) {
        return Layout::RedFirst;
    }
    return Layout::Other;
}

// "Source over" with a fixed source: the colour by its alpha plus the ground by the inverse,
// the alpha plus the ground's alpha by the inverse, each product rounded apart.
template <typename Order>
class Blender {
public:
    explicit Blender(std::uint32_t src) : alpha_(Order::alpha(src)) {
#if defined(TALVANE_SOFT_SSE2)
        const __m128i by =
            _mm_insert_epi16(_mm_set1_epi16(static_cast<short>(alpha_)), 255, Order::alpha_byte);
        part_ = scale_lanes(widen(src), by);
        keep_ = _mm_set1_epi16(static_cast<short>(255 - alpha_));
#else
        part_ =
            scale_fields(spread(src), alpha_) +
            (static_cast<Fields>(alpha_ - mul_norm(alpha_, alpha_)) << (16 * Order::alpha_byte));
#endif
    }

    std::uint32_t over(std::uint32_t under) const {
#if defined(TALVANE_SOFT_SSE2)
        return narrow(_mm_add_epi16(part_, scale_lanes(widen(under), keep_)));
#else
        return gather(part_ + scale_fields(spread(under), 255 - alpha_));
#endif
    }

private:
    std::uint32_t alpha_;
#if defined(TALVANE_SOFT_SSE2)
    __m128i part_;
    __m128i keep_;
#else
    Fields part_;
#endif
};

// A source of alpha 0 leaves the ground as it is (the rounded products give it back).
template <typename Order>
inline std::uint32_t blend(std::uint32_t under, std::uint32_t src) {
    const std::uint32_t alpha = Order::alpha(src);
    if (alpha == 255) {
        return src;
    }
    return alpha == 0 ? under : Blender<Order>(src).over(under);
}

SoftRect intersect(const SoftRect& a, const SoftRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Fills a rectangle of the target; an empty or inverted one (a corner beside the limit) is
// nothing.
void fill(const SoftTarget& target, const SoftRect& rect, std::uint32_t pixel) {
    if (rect.empty()) {
        return;
    }
    for (int y = rect.y0; y < rect.y1; ++y) {
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        std::fill(row + rect.x0, row + rect.x1, pixel);
    }
}

template <typename Order>
std::uint32_t pixel_of(const ImVec4& c) {
    return Order::pack(to_unorm8(c.x), to_unorm8(c.y), to_unorm8(c.z), to_unorm8(c.w));
}

//-------------------------------------------------------------------------------------------
// [SECTION] Sampling
//-------------------------------------------------------------------------------------------
// As llvmpipe's 8-bit sampler: the coordinate times the size, rounded (half to even) to 256ths
// of a texel, less half a texel, gives the two texels and the second one's weight.

struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t weight = 0;
};

// A tap with its weights as the bilinear mix takes them.
struct WeightedTap {
    Tap tap;
#if defined(TALVANE_SOFT_SSE2)
    __m128i weights;
#endif

    static WeightedTap of(const Tap& t) {
        WeightedTap w;
        w.tap = t;
#if defined(TALVANE_SOFT_SSE2)
        w.weights = pair_weights(t.weight);
#endif
        return w;
    }
};

inline int wrap(int i, int size, bool repeat) {
    if (repeat) {
        const int m = i % size;
        return m < 0 ? m + size : m;
    }
    return std::clamp(i, 0, size - 1);
}

inline Tap tap(float coordinate, int size, bool repeat) {
    const float scaled = coordinate * static_cast<float>(size) * 256.0f;
    // Far outside the image (or nowhere) every texel is an edge texel (clamped) or some texel
    // (repeated).
    const float bounded = scaled > -1.0e9f ? (scaled < 1.0e9f ? scaled : 1.0e9f) : -1.0e9f;
    const int fixed = round_even(bounded) - 128;
    const int whole = fixed >> 8;
    return {wrap(whole, size, repeat), wrap(whole + 1, size, repeat),
            static_cast<std::uint32_t>(fixed & 0xFF)};
}

// The texel as a pixel in the target's byte order: RGBA images are kept in that order, and
// a coverage image (the font atlas) gives white with the coverage as alpha.
template <typename Order>
inline std::uint32_t sample(const SoftImage& image, const WeightedTap& across,
                            const WeightedTap& down) {
    const Tap& x = across.tap;
    const Tap& y = down.tap;
    const auto row0 = static_cast<std::size_t>(y.first) * static_cast<std::size_t>(image.width);
    const auto row1 = static_cast<std::size_t>(y.second) * static_cast<std::size_t>(image.width);
    const auto x0 = static_cast<std::size_t>(x.first);
    const auto x1 = static_cast<std::size_t>(x.second);
    const std::uint8_t* t = image.texels.data();
    if (image.channels == 1) {
        const std::uint32_t top = lerp_byte(t[row0 + x0], t[row0 + x1], x.weight);
        const std::uint32_t bottom = lerp_byte(t[row1 + x0], t[row1 + x1], x.weight);
        return Order::pack(255, 255, 255, lerp_byte(top, bottom, y.weight));
    }
    const auto texel = [t](std::size_t at) {
        std::uint32_t p;
        std::memcpy(&p, t + at * 4, 4);
        return p;
    };
    const std::uint32_t t00 = texel(row0 + x0), t10 = texel(row0 + x1);
    const std::uint32_t t01 = texel(row1 + x0), t11 = texel(row1 + x1);
#if defined(TALVANE_SOFT_SSE2)
    const __m128i top = lerp_pair(pair_of(t00, t10), across.weights);
    const __m128i bottom = lerp_pair(pair_of(t01, t11), across.weights);
    return narrow(lerp_pair(_mm_unpacklo_epi64(top, bottom), down.weights));
#else
    return gather(lerp_fields(lerp_fields(spread(t00), spread(t10), x.weight),
                              lerp_fields(spread(t01), spread(t11), x.weight), y.weight));
#endif
}

template <typename Order>
inline std::uint32_t sample(const SoftImage& image, float u, float v) {
    return sample<Order>(image, WeightedTap::of(tap(u, image.width, image.repeat)),
                         WeightedTap::of(tap(v, image.height, image.repeat)));
}

//-------------------------------------------------------------------------------------------
// [SECTION] Triangle setup
//-------------------------------------------------------------------------------------------

constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixels = 1 << kSubpixelBits;
// Vertices beyond a million pixels are not drawn: the edge arithmetic stays within 64 bits.
constexpr float kMaxCoordinate = 1 << 20;

// Left uninitialised: to_corner sets every member (a frame has thousands of them).
struct Corner {
    float x, y; // framebuffer pixels less half a pixel: pixel centres are whole
    float u, v;
    ImU32 colour;
    std::int64_t fx, fy; // x, y in 256ths
};

// One edge's half-plane, in 256ths of a pixel: E(X, Y) = c + dcdy * Y - dcdx * X, inside where
// E > 0. c carries the fill rule: pixels exactly on an edge count for left edges and for the
// bottom edge (rows from the top), so two triangles sharing an edge cover each pixel once.
struct Edge {
    std::int64_t dcdx = 0;
    std::int64_t dcdy = 0;
    std::int64_t c = 0;
};

Edge edge(const Corner& from, const Corner& to) {
    Edge e;
    e.dcdx = from.fy - to.fy;
    e.dcdy = from.fx - to.fx;
    e.c = e.dcdx * from.fx - e.dcdy * from.fy;
    if (e.dcdx < 0 || (e.dcdx == 0 && e.dcdy < 0)) {
        ++e.c;
    }
    return e;
}

// An attribute's plane over pixel centres: value = (origin + dy * y) + dx * x.
struct Plane {
    float origin = 0, dx = 0, dy = 0;

    float at(float x, float y) const { return (origin + dy * y) + dx * x; }
};

struct PlaneSetup {
    float x0, y0, dx01, dy01, dx20, dy20, one_over_area;

    Plane of(float a0, float a1, float a2) const {
        const float da01 = a0 - a1;
        const float da20 = a2 - a0;
        Plane p;
        p.dx = (da01 * dy20 - dy01 * da20) * one_over_area;
        p.dy = (dx01 * da20 - da01 * dx20) * one_over_area;
        p.origin = a0 - (p.dx * x0 + p.dy * y0);
        return p;
    }
};

//-------------------------------------------------------------------------------------------
// [SECTION] Coverage
//-------------------------------------------------------------------------------------------
// A triangle's pixels are walked as runs along rows when its box is wider than tall and down
// columns otherwise, so that a thin slanted shape (the spectrum's fill, its steep segments)
// costs a few runs and not one per row.

// floor(n / d) for d > 0 and |n| < 2^53: the double quotient, set right by one step where its
// rounding crossed a whole number (a double division costs a fraction of a 64-bit one).
inline std::int64_t floor_div(std::int64_t n, std::int64_t d) {
    auto q = static_cast<std::int64_t>(std::floor(static_cast<double>(n) / static_cast<double>(d)));
    const std::int64_t r = n - q * d;
    if (r < 0) {
        --q;
    } else if (r >= d) {
        ++q;
    }
    return q;
}

// floor(n / d) for d > 0 while n grows by a fixed step each line, without a division per line.
class FloorQuotient {
public:
    void start(std::int64_t n, std::int64_t d, std::int64_t step) {
        d_ = d;
        q_ = floor_div(n, d);
        r_ = n - q_ * d;
        step_q_ = floor_div(step, d);
        step_r_ = step - step_q_ * d;
    }
    std::int64_t value() const { return q_; }
    void next() {
        q_ += step_q_;
        r_ += step_r_;
        if (r_ >= d_) {
            r_ -= d_;
            ++q_;
        }
    }

private:
    std::int64_t d_ = 1, q_ = 0, r_ = 0, step_q_ = 0, step_r_ = 0;
};

// Where one edge lets a line in. Along the line the edge's value is k + along * t at position
// t; k grows by k_step from one line to the next.
class EdgeWalk {
public:
    EdgeWalk() = default;
    EdgeWalk(std::int64_t k, std::int64_t k_step, std::int64_t along) {
        if (along == 0) {
            kind_ = Kind::Whole;
            k_ = k;
            k_step_ = k_step;
        } else if (along < 0) {
            // k - |along| * t > 0  <=>  t <= floor((k - 1) / |along|)
            kind_ = Kind::UpTo;
            quotient_.start(k - 1, -along, k_step);
        } else {
            // k + along * t > 0  <=>  t >= floor(-k / along) + 1
            kind_ = Kind::From;
            quotient_.start(-k, along, -k_step);
        }
    }

    // Narrows [t0, t1] to this edge's part of the current line.
    void clip(std::int64_t& t0, std::int64_t& t1) const {
        switch (kind_) {
        case Kind::Whole:
            if (k_ <= 0) {
                t1 = t0 - 1;
            }
            break;
        case Kind::UpTo:
            t1 = std::min(t1, quotient_.value());
            break;
        case Kind::From:
            t0 = std::max(t0, quotient_.value() + 1);
            break;
        }
    }

    void next_line() {
        if (kind_ == Kind::Whole) {
            k_ += k_step_;
        } else {
            quotient_.next();
        }
    }

private:
    enum class Kind { Whole, UpTo, From };
    Kind kind_ = Kind::Whole;
    std::int64_t k_ = 0, k_step_ = 0;
    FloorQuotient quotient_;
};

// A run of covered pixels: `count` pixels from `first`, `stride` apart (1 along a row, the
// pitch down a column), the first at column x, row y.
struct Run {
    std::uint32_t* first = nullptr;
    std::ptrdiff_t stride = 1;
    int count = 0;
    int x = 0;
    int y = 0;
    bool down = false;

    int x_at(int i) const { return down ? x : x + i; }
    int y_at(int i) const { return down ? y + i : y; }
};

// Calls shade(run) for each line's run of covered pixels inside the box.
template <typename Shade>
void cover(const SoftTarget& target, const Edge (&edges)[3], const SoftRect& box, Shade&& shade) {
    const bool down = box.y1 - box.y0 > box.x1 - box.x0;
    const int line0 = down ? box.x0 : box.y0;
    const int line1 = down ? box.x1 : box.y1;
    const int t_min = down ? box.y0 : box.x0;
    const int t_max = (down ? box.y1 : box.x1) - 1;
    EdgeWalk walks[3];
    for (int k = 0; k < 3; ++k) {
        const Edge& e = edges[k];
        const std::int64_t first = static_cast<std::int64_t>(line0) * kSubpixels;
        walks[k] = down ? EdgeWalk(e.c - e.dcdx * first, -e.dcdx * kSubpixels, e.dcdy * kSubpixels)
                        : EdgeWalk(e.c + e.dcdy * first, e.dcdy * kSubpixels, -e.dcdx * kSubpixels);
    }
    Run run;
    run.down = down;
    run.stride = down ? target.pitch : 1;
    for (int line = line0; line < line1; ++line) {
        std::int64_t t0 = t_min, t1 = t_max;
        for (const EdgeWalk& w : walks) {
            w.clip(t0, t1);
        }
        if (t0 <= t1) {
            run.count = static_cast<int>(t1 - t0) + 1;
            run.x = down ? line : static_cast<int>(t0);
            run.y = down ? static_cast<int>(t0) : line;
            run.first = target.pixels + static_cast<std::ptrdiff_t>(run.y) * target.pitch + run.x;
            shade(run);
        }
        for (EdgeWalk& w : walks) {
            w.next_line();
        }
    }
}

//-------------------------------------------------------------------------------------------
// [SECTION] Shading
//-------------------------------------------------------------------------------------------

// What the pixels of one draw command share.
struct DrawState {
    const SoftTarget* target = nullptr;
    SoftRect clip;                    // scissor within the limit
    const SoftImage* image = nullptr; // null: plain colour
    bool missing_image = false;       // a texture nobody uploaded samples black
    bool blend = true;
    std::vector<WeightedTap> column_taps;     // scratch
    std::vector<WeightedTap> row_taps;        // scratch
    std::vector<std::uint16_t> mixed_rows[2]; // scratch: image rows mixed across, per lane
    // The alpha of a colour of alpha `lut_alpha` times a coverage, by coverage.
    std::uint32_t lut_alpha = 256;
    std::array<std::uint8_t, 256> alpha_lut{};
};

struct Triangle {
    Corner v[3];
    bool constant_colour = false;
    bool plain = false; // drawn at the white texel: no sampling
};

// The four colour planes, each channel in the lane of its byte in the target's order.
template <typename Order>
class ColourPlanes {
public:
    ColourPlanes(const PlaneSetup& setup, const Corner& a, const Corner& b, const Corner& c) {
        const int shifts[4] = {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT,
                               IM_COL32_A_SHIFT};
        const int lanes[4] = {Order::red_byte, Order::green_byte, Order::blue_byte,
                              Order::alpha_byte};
        for (int k = 0; k < 4; ++k) {
            const auto unit = [&](ImU32 col) { return kUnit[col >> shifts[k] & 0xFF]; };
            const Plane p = setup.of(unit(a.colour), unit(b.colour), unit(c.colour));
            origin_[lanes[k]] = p.origin;
            dx_[lanes[k]] = p.dx;
            dy_[lanes[k]] = p.dy;
        }
    }

    // The colour at a pixel, in [0, 1] per lane.
    void at(float x, float y, float (&out)[4]) const {
        for (int k = 0; k < 4; ++k) {
            out[k] = (origin_[k] + dy_[k] * y) + dx_[k] * x;
        }
    }

    // The colour at a pixel in 8 bits, as a pixel.
    std::uint32_t pixel_at(float x, float y) const {
#if defined(TALVANE_SOFT_SSE2)
        const __m128 value = _mm_add_ps(
            _mm_add_ps(_mm_loadu_ps(origin_), _mm_mul_ps(_mm_loadu_ps(dy_), _mm_set1_ps(y))),
            _mm_mul_ps(_mm_loadu_ps(dx_), _mm_set1_ps(x)));
        const __m128i whole = _mm_cvtps_epi32(_mm_mul_ps(value, _mm_set1_ps(255.0f)));
        const __m128i words = _mm_packs_epi32(whole, whole);
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
        float v[4];
        at(x, y, v);
        return to_unorm8(v[0]) | to_unorm8(v[1]) << 8 | to_unorm8(v[2]) << 16 |
               to_unorm8(v[3]) << 24;
#endif
    }

private:
    float origin_[4] = {};
    float dx_[4] = {};
    float dy_[4] = {};
};

// An ImGui colour in [0, 1] per lane of the target's order.
template <typename Order>
void tint_lanes(ImU32 colour, float (&lanes)[4]) {
    lanes[Order::red_byte] = kUnit[colour >> IM_COL32_R_SHIFT & 0xFF];
    lanes[Order::green_byte] = kUnit[colour >> IM_COL32_G_SHIFT & 0xFF];
    lanes[Order::blue_byte] = kUnit[colour >> IM_COL32_B_SHIFT & 0xFF];
    lanes[Order::alpha_byte] = kUnit[colour >> IM_COL32_A_SHIFT & 0xFF];
}

// The colour (per lane of the target's order) times the texel.
inline std::uint32_t tinted(const float (&lanes)[4], std::uint32_t texel) {
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        out |= to_unorm8(lanes[k] * kUnit[texel >> (8 * k) & 0xFF]) << (8 * k);
    }
    return out;
}

template <typename Order>
void shade_plain(const DrawState& state, const Triangle& t, const Edge (&edges)[3],
                 const SoftRect& box) {
    const std::uint32_t src = Order::from_imgui(t.v[0].colour);
    if (!state.blend || Order::alpha(src) == 255) {
        cover(*state.target, edges, box, [src](const Run& run) {
            if (run.stride == 1) {
                std::fill(run.first, run.first + run.count, src);
                return;
            }
            for (int i = 0; i < run.count; ++i) {
                run.first[i * run.stride] = src;
            }
        });
        return;
    }
    const Blender<Order> blender(src);
    cover(*state.target, edges, box, [&blender](const Run& run) {
        std::uint32_t* p = run.first;
        for (int i = 0; i < run.count; ++i, p += run.stride) {
            *p = blender.over(*p);
        }
    });
}

// An image, a glyph or a line of the atlas square to the axes with one colour: each texture
// coordinate depends on the column alone or on the row alone (u across and v down for images
// and glyphs, the other way for a level line), so each tap is worked out once per column or
// row.
template <typename Order>
void shade_square_image(DrawState& state, const Triangle& t, const Edge (&edges)[3],
                        const SoftRect& box, const Plane& u, const Plane& v, bool u_down) {
    const SoftImage& image = *state.image;
    std::vector<WeightedTap>& columns = state.column_taps;
    std::vector<WeightedTap>& rows = state.row_taps;
    columns.resize(static_cast<std::size_t>(box.x1 - box.x0));
    rows.resize(static_cast<std::size_t>(box.y1 - box.y0));
    const Plane& across = u_down ? v : u; // the one that changes along a row
    const Plane& down = u_down ? u : v;
    const int across_size = u_down ? image.height : image.width;
    const int down_size = u_down ? image.width : image.height;
    for (int x = box.x0; x < box.x1; ++x) {
        columns[static_cast<std::size_t>(x - box.x0)] =
            WeightedTap::of(tap(across.at(static_cast<float>(x), 0.0f), across_size, image.repeat));
    }
    for (int y = box.y0; y < box.y1; ++y) {
        rows[static_cast<std::size_t>(y - box.y0)] =
            WeightedTap::of(tap(down.at(0.0f, static_cast<float>(y)), down_size, image.repeat));
    }
    const WeightedTap* column = columns.data() - box.x0;
    const WeightedTap* row = rows.data() - box.y0;
    const ImU32 colour = t.v[0].colour;
    const bool white = colour == IM_COL32_WHITE;
    float tint[4] = {};
    tint_lanes<Order>(colour, tint);
    const bool blend_on = state.blend;
    cover(*state.target, edges, box, [&](const Run& run) {
        std::uint32_t* p = run.first;
        for (int i = 0; i < run.count; ++i, p += run.stride) {
            const WeightedTap& c = column[run.x_at(i)];
            const WeightedTap& r = row[run.y_at(i)];
            const std::uint32_t texel =
                u_down ? sample<Order>(image, r, c) : sample<Order>(image, c, r);
            const std::uint32_t src = white ? texel : tinted(tint, texel);
            *p = blend_on ? blend<Order>(*p, src) : src;
        }
    });
}

// Anything else: the colour from its planes at each pixel, times the texel if there is one.
template <typename Order, bool kSampled>
void shade_general(const DrawState& state, const Triangle& t, const Edge (&edges)[3],
                   const SoftRect& box, const PlaneSetup& setup, const Plane& u, const Plane& v) {
    const ColourPlanes<Order> colour(setup, t.v[0], t.v[1], t.v[2]);
    const SoftImage* image = state.image;
    const std::uint32_t missing = Order::pack(0, 0, 0, 255);
    const bool blend_on = state.blend;
    // One colour over a coverage image (a slanted line of the atlas): only the alpha changes.
    const bool coverage_tint =
        kSampled && t.constant_colour && image != nullptr && image->channels == 1;
    float tint[4] = {};
    colour.at(0.0f, 0.0f, tint);
    const std::uint32_t tint_rgb = tinted(tint, Order::pack(255, 255, 255, 0));
    cover(*state.target, edges, box, [&](const Run& run) {
        std::uint32_t* p = run.first;
        for (int i = 0; i < run.count; ++i, p += run.stride) {
            const auto x = static_cast<float>(run.x_at(i));
            const auto y = static_cast<float>(run.y_at(i));
            std::uint32_t src;
            if constexpr (kSampled) {
                if (image == nullptr) {
                    float lanes[4];
                    colour.at(x, y, lanes);
                    src = tinted(lanes, missing);
                } else {
                    const std::uint32_t texel = sample<Order>(*image, u.at(x, y), v.at(x, y));
                    if (coverage_tint) {
                        src = tint_rgb |
                              to_unorm8(tint[Order::alpha_byte] * kUnit[Order::alpha(texel)])
                                  << (8 * Order::alpha_byte);
                    } else {
                        float lanes[4];
                        colour.at(x, y, lanes);
                        src = tinted(lanes, texel);
                    }
                }
            } else {
                src = colour.pixel_at(x, y);
            }
            *p = blend_on ? blend<Order>(*p, src) : src;
        }
    });
}

// Puts the corners in the pipeline's orientation (counter-clockwise in its sense) and gives
// the box of pixels they may cover within the clip; false for a triangle without area.
bool orient(Triangle& t, const SoftRect& clip, SoftRect& box) {
    const std::int64_t area = (t.v[0].fx - t.v[1].fx) * (t.v[2].fy - t.v[0].fy) -
                              (t.v[2].fx - t.v[0].fx) * (t.v[0].fy - t.v[1].fy);
    if (area == 0) {
        return false;
    }
    if (area < 0) {
        std::swap(t.v[1], t.v[2]);
    }
    const std::int64_t min_x = std::min({t.v[0].fx, t.v[1].fx, t.v[2].fx});
    const std::int64_t max_x = std::max({t.v[0].fx, t.v[1].fx, t.v[2].fx});
    const std::int64_t min_y = std::min({t.v[0].fy, t.v[1].fy, t.v[2].fy});
    const std::int64_t max_y = std::max({t.v[0].fy, t.v[1].fy, t.v[2].fy});
    // Pixel centres are whole numbers of 256ths: the box holds every one the triangle may.
    box = intersect(clip, SoftRect{static_cast<int>(min_x >> kSubpixelBits),
                                   static_cast<int>(min_y >> kSubpixelBits),
                                   static_cast<int>((max_x >> kSubpixelBits) + 1),
                                   static_cast<int>((max_y >> kSubpixelBits) + 1)});
    return true;
}

PlaneSetup plane_setup(const Triangle& t) {
    const Corner& a = t.v[0];
    const Corner& b = t.v[1];
    const Corner& c = t.v[2];
    PlaneSetup setup{a.x, a.y, a.x - b.x, a.y - b.y, c.x - a.x, c.y - a.y, 0.0f};
    setup.one_over_area = 1.0f / (setup.dx01 * setup.dy20 - setup.dx20 * setup.dy01);
    return setup;
}

bool same(const Plane& a, const Plane& b) {
    return a.origin == b.origin && a.dx == b.dx && a.dy == b.dy;
}

// One image row mixed across for the columns [x0, x1): 16-bit lanes, four per pixel.
void mix_row(const SoftImage& image, int image_row, const WeightedTap* column, int x0, int x1,
             std::uint16_t* out) {
    const std::uint8_t* row = image.texels.data() + static_cast<std::size_t>(image_row) *
                                                        static_cast<std::size_t>(image.width) * 4;
    for (int x = x0; x < x1; ++x, out += 4) {
        const Tap& tap = column[x].tap;
        std::uint32_t a, b;
        std::memcpy(&a, row + static_cast<std::size_t>(tap.first) * 4, 4);
        std::memcpy(&b, row + static_cast<std::size_t>(tap.second) * 4, 4);
#if defined(TALVANE_SOFT_SSE2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                         lerp_pair(pair_of(a, b), column[x].weights));
#else
        const Fields mixed = lerp_fields(spread(a), spread(b), tap.weight);
        std::memcpy(out, &mixed, 8);
#endif
    }
}

// An image drawn as ImGui's quad of two triangles (square to the axes, one colour): the text's
// glyphs and the waterfall. The pixels the two triangles cover are walked once; an RGBA image
// has each of its rows mixed across once for all the screen rows that use it, then the screen
// rows mixed down from those. The numbers are those of the two triangles drawn apart; false
// when the quad is not such a quad and must be drawn as triangles.
template <typename Order>
bool draw_square_image(DrawState& state, Triangle first, Triangle second) {
    const SoftImage* image = state.image;
    if (image == nullptr || !first.constant_colour || !second.constant_colour ||
        first.v[0].colour != second.v[0].colour) {
        return false;
    }
    SoftRect box_a, box_b;
    if (!orient(first, state.clip, box_a) || !orient(second, state.clip, box_b)) {
        return false;
    }
    const PlaneSetup setup_a = plane_setup(first);
    const PlaneSetup setup_b = plane_setup(second);
    const Plane u = setup_a.of(first.v[0].u, first.v[1].u, first.v[2].u);
    const Plane v = setup_a.of(first.v[0].v, first.v[1].v, first.v[2].v);
    if (u.dy != 0.0f || v.dx != 0.0f ||
        !same(u, setup_b.of(second.v[0].u, second.v[1].u, second.v[2].u)) ||
        !same(v, setup_b.of(second.v[0].v, second.v[1].v, second.v[2].v))) {
        return false;
    }
    const SoftRect box{std::min(box_a.x0, box_b.x0), std::min(box_a.y0, box_b.y0),
                       std::max(box_a.x1, box_b.x1), std::max(box_a.y1, box_b.y1)};
    if (box.empty()) {
        return true;
    }
    const Edge edges_a[3] = {edge(first.v[0], first.v[1]), edge(first.v[1], first.v[2]),
                             edge(first.v[2], first.v[0])};
    const Edge edges_b[3] = {edge(second.v[0], second.v[1]), edge(second.v[1], second.v[2]),
                             edge(second.v[2], second.v[0])};
    std::vector<WeightedTap>& columns = state.column_taps;
    columns.resize(static_cast<std::size_t>(box.x1 - box.x0));
    for (int x = box.x0; x < box.x1; ++x) {
        columns[static_cast<std::size_t>(x - box.x0)] =
            WeightedTap::of(tap(u.at(static_cast<float>(x), 0.0f), image->width, image->repeat));
    }
    const WeightedTap* column = columns.data() - box.x0;
    const bool coverage = image->channels == 1;
    const auto lanes = static_cast<std::size_t>(box.x1 - box.x0) * 4;
    int cached[2] = {-1, -1};
    if (!coverage) {
        for (std::vector<std::uint16_t>& row : state.mixed_rows) {
            row.resize(lanes + 4);
        }
    }
    const auto mixed = [&](int image_row) -> const std::uint16_t* {
        for (int k = 0; k < 2; ++k) {
            if (cached[k] == image_row) {
                return state.mixed_rows[k].data();
            }
        }
        // Rows come in order: the older slot goes.
        const int slot = cached[0] < cached[1] ? 0 : 1;
        mix_row(*image, image_row, column, box.x0, box.x1, state.mixed_rows[slot].data());
        cached[slot] = image_row;
        return state.mixed_rows[slot].data();
    };
    const ImU32 colour = first.v[0].colour;
    const bool white = colour == IM_COL32_WHITE;
    float tint[4] = {};
    tint_lanes<Order>(colour, tint);
    const bool blend_on = state.blend;
    const std::uint32_t tint_rgb = tinted(tint, Order::pack(255, 255, 255, 0));
    const std::uint32_t alpha = colour >> IM_COL32_A_SHIFT & 0xFF;
    if (coverage && state.lut_alpha != alpha) {
        for (std::size_t k = 0; k < 256; ++k) {
            state.alpha_lut[k] =
                static_cast<std::uint8_t>(to_unorm8(tint[Order::alpha_byte] * kUnit[k]));
        }
        state.lut_alpha = alpha;
    }
    const std::array<std::uint8_t, 256>& alpha_of = state.alpha_lut;

    const SoftTarget& target = *state.target;
    EdgeWalk walks_a[3], walks_b[3];
    for (int k = 0; k < 3; ++k) {
        const std::int64_t first_row = static_cast<std::int64_t>(box.y0) * kSubpixels;
        walks_a[k] = EdgeWalk(edges_a[k].c + edges_a[k].dcdy * first_row,
                              edges_a[k].dcdy * kSubpixels, -edges_a[k].dcdx * kSubpixels);
        walks_b[k] = EdgeWalk(edges_b[k].c + edges_b[k].dcdy * first_row,
                              edges_b[k].dcdy * kSubpixels, -edges_b[k].dcdx * kSubpixels);
    }
    std::uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(box.y0) * target.pitch;
    for (int y = box.y0; y < box.y1; ++y, line += target.pitch) {
        std::int64_t a0 = box.x0, a1 = box.x1 - 1, b0 = box.x0, b1 = box.x1 - 1;
        for (int k = 0; k < 3; ++k) {
            walks_a[k].clip(a0, a1);
            walks_b[k].clip(b0, b1);
            walks_a[k].next_line();
            walks_b[k].next_line();
        }
        // The two triangles' parts of a row of the quad meet: their union is one run.
        std::int64_t x0 = a0 <= a1 ? a0 : b0, x1 = a0 <= a1 ? a1 : b1;
        if (b0 <= b1) {
            x0 = std::min(x0, b0);
            x1 = std::max(x1, b1);
        }
        if (x0 > x1) {
            continue;
        }
        const WeightedTap down =
            WeightedTap::of(tap(v.at(0.0f, static_cast<float>(y)), image->height, image->repeat));
        if (coverage) {
            // The colour with the coverage as alpha: what tinting white by it gives.
            const std::uint8_t* t = image->texels.data();
            const auto width = static_cast<std::size_t>(image->width);
            const std::uint8_t* row0 = t + static_cast<std::size_t>(down.tap.first) * width;
            const std::uint8_t* row1 = t + static_cast<std::size_t>(down.tap.second) * width;
            for (auto x = static_cast<int>(x0); x <= x1; ++x) {
                const Tap& across = column[x].tap;
                const std::uint32_t top =
                    lerp_byte(row0[across.first], row0[across.second], across.weight);
                const std::uint32_t bottom =
                    lerp_byte(row1[across.first], row1[across.second], across.weight);
                const std::uint32_t src =
                    tint_rgb |
                    static_cast<std::uint32_t>(alpha_of[lerp_byte(top, bottom, down.tap.weight)])
                        << (8 * Order::alpha_byte);
                line[x] = blend_on ? blend<Order>(line[x], src) : src;
            }
            continue;
        }
        const std::uint16_t* top = mixed(down.tap.first);
        const std::uint16_t* bottom = mixed(down.tap.second);
        for (auto x = static_cast<int>(x0); x <= x1; ++x) {
            const std::size_t at = static_cast<std::size_t>(x - box.x0) * 4;
#if defined(TALVANE_SOFT_SSE2)
            const __m128i pair =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + at)),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + at)));
            const std::uint32_t texel = narrow(lerp_pair(pair, down.weights));
#else
            Fields t0, t1;
            std::memcpy(&t0, top + at, 8);
            std::memcpy(&t1, bottom + at, 8);
            const std::uint32_t texel = gather(lerp_fields(t0, t1, down.tap.weight));
#endif
            const std::uint32_t src = white ? texel : tinted(tint, texel);
            line[x] = blend_on ? blend<Order>(line[x], src) : src;
        }
    }
    return true;
}

template <typename Order>
void draw_triangle(DrawState& state, Triangle& t) {
    SoftRect box;
    if (!orient(t, state.clip, box) || box.empty()) {
        return;
    }
    const Edge edges[3] = {edge(t.v[0], t.v[1]), edge(t.v[1], t.v[2]), edge(t.v[2], t.v[0])};
    const bool sampled = !t.plain && (state.image != nullptr || state.missing_image);
    if (!sampled && t.constant_colour) {
        shade_plain<Order>(state, t, edges, box);
        return;
    }
    const Corner& a = t.v[0];
    const Corner& b = t.v[1];
    const Corner& c = t.v[2];
    const PlaneSetup setup = plane_setup(t);
    if (!sampled) {
        shade_general<Order, false>(state, t, edges, box, setup, Plane{}, Plane{});
        return;
    }
    const Plane u = setup.of(a.u, b.u, c.u);
    const Plane v = setup.of(a.v, b.v, c.v);
    if (state.image != nullptr && t.constant_colour) {
        if (u.dy == 0.0f && v.dx == 0.0f) {
            shade_square_image<Order>(state, t, edges, box, u, v, false);
            return;
        }
        if (u.dx == 0.0f && v.dy == 0.0f) {
            shade_square_image<Order>(state, t, edges, box, u, v, true);
            return;
        }
    }
    shade_general<Order, true>(state, t, edges, box, setup, u, v);
}

//-------------------------------------------------------------------------------------------
// [SECTION] Draw lists
//-------------------------------------------------------------------------------------------

// False for a vertex nowhere or beyond a million pixels, whose triangles are not drawn.
bool to_corner(const ImDrawVert& vertex, const ImVec2& offset, const ImVec2& scale,
               Corner& corner) {
    const float x = (vertex.pos.x - offset.x) * scale.x;
    const float y = (vertex.pos.y - offset.y) * scale.y;
    if (!(std::fabs(x) < kMaxCoordinate) || !(std::fabs(y) < kMaxCoordinate)) {
        return false;
    }
    corner.x = x - 0.5f;
    corner.y = y - 0.5f;
    corner.fx = round_even(corner.x * static_cast<float>(kSubpixels));
    corner.fy = round_even(corner.y * static_cast<float>(kSubpixels));
    corner.u = vertex.uv.x;
    corner.v = vertex.uv.y;
    corner.colour = vertex.col;
    return true;
}

// The panel background step: the panel colour everywhere, the clear colour in the corner
// squares.
template <typename Order>
void paint_panel(const SoftFrame& frame, const PanelBackgroundStep& step, const SoftRect& limit) {
    fill(frame.target, limit, pixel_of<Order>(ImGui::ColorConvertU32ToFloat4(step.colour)));
    const ImVec2 scale = frame.data->FramebufferScale;
    const int cw = corner_pixels(step.corner, scale.x, frame.target.width);
    const int ch = corner_pixels(step.corner, scale.y, frame.target.height);
    if (cw == 0 || ch == 0) {
        return;
    }
    const std::uint32_t clear = pixel_of<Order>(frame.clear_colour);
    const int w = frame.target.width;
    const int h = frame.target.height;
    for (const int x : {0, w - cw}) {
        for (const int y : {0, h - ch}) {
            fill(frame.target, intersect(limit, SoftRect{x, y, x + cw, y + ch}), clear);
        }
    }
}

// Whether an image's texels fill its size: one that cannot be sampled is drawn as one nobody
// uploaded.
bool samplable(const SoftImage& image) {
    if (image.width <= 0 || image.height <= 0 || (image.channels != 1 && image.channels != 4)) {
        return false;
    }
    const auto row =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
    return image.texels.size() / row >= static_cast<std::size_t>(image.height);
}

// The scissor a GL renderer sets for a clip rectangle, with its whole-pixel truncations,
// turned to rows from the top.
SoftRect scissor_of(const ImDrawCmd& cmd, const ImDrawData& data, int fb_height) {
    const ImVec2 off = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const ImVec2 clip_min((cmd.ClipRect.x - off.x) * scale.x, (cmd.ClipRect.y - off.y) * scale.y);
    const ImVec2 clip_max((cmd.ClipRect.z - off.x) * scale.x, (cmd.ClipRect.w - off.y) * scale.y);
    if (!(clip_max.x > clip_min.x) || !(clip_max.y > clip_min.y)) {
        return {};
    }
    const auto bounded = [](float f) {
        return static_cast<int>(f > -1.0e8f ? (f < 1.0e8f ? f : 1.0e8f) : -1.0e8f);
    };
    const int x = bounded(clip_min.x);
    const int gl_y = bounded(static_cast<float>(fb_height) - clip_max.y);
    const int w = bounded(clip_max.x - clip_min.x);
    const int h = bounded(clip_max.y - clip_min.y);
    return {x, fb_height - gl_y - h, x + w, fb_height - gl_y};
}

template <typename Order>
void draw_command(const SoftFrame& frame, const ImDrawList& list, const ImDrawCmd& cmd,
                  DrawState& state) {
    const ImDrawData& data = *frame.data;
    const auto vertex_count = static_cast<unsigned>(list.VtxBuffer.Size);
    const ImDrawVert* vertices = list.VtxBuffer.Data;
    const auto index_count = static_cast<unsigned>(list.IdxBuffer.Size);
    if (cmd.IdxOffset > index_count) {
        return;
    }
    const ImDrawIdx* indices = list.IdxBuffer.Data + cmd.IdxOffset;
    const unsigned elements = std::min(cmd.ElemCount, index_count - cmd.IdxOffset);
    const bool font = cmd.TextureId == frame.font_texture;
    const SoftImage* image = frame.images != nullptr ? frame.images->find(cmd.TextureId) : nullptr;
    state.image = image != nullptr && samplable(*image) ? image : nullptr;
    state.missing_image = state.image == nullptr;
    const auto load = [&](unsigned at, Triangle& t) {
        bool plain = font;
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned index = cmd.VtxOffset + indices[at + k];
            if (index >= vertex_count) {
                return false;
            }
            const ImDrawVert& vertex = vertices[index];
            if (!to_corner(vertex, data.DisplayPos, data.FramebufferScale, t.v[k])) {
                return false;
            }
            plain = plain && vertex.uv.x == frame.white_uv.x && vertex.uv.y == frame.white_uv.y;
        }
        t.plain = plain;
        t.constant_colour = t.v[0].colour == t.v[1].colour && t.v[0].colour == t.v[2].colour;
        return true;
    };
    for (unsigned i = 0; i + 3 <= elements; i += 3) {
        Triangle t;
        if (!load(i, t)) {
            continue;
        }
        // ImGui's image quad: corners k, k+1, k+2 and k, k+2, k+3.
        if (!t.plain && state.image != nullptr && i + 6 <= elements &&
            indices[i + 3] == indices[i] && indices[i + 4] == indices[i + 2] &&
            indices[i + 5] == indices[i + 2] + 1) {
            Triangle second;
            if (load(i + 3, second)) {
                if (second.plain || !draw_square_image<Order>(state, t, second)) {
                    draw_triangle<Order>(state, t);
                    draw_triangle<Order>(state, second);
                }
                i += 3;
                continue;
            }
        }
        draw_triangle<Order>(state, t);
    }
}

template <typename Order>
void render_lists(const SoftFrame& frame, const SoftRect& limit) {
    const SoftTarget& target = frame.target;
    DrawState state;
    state.target = &target;
    fill(target, limit, pixel_of<Order>(frame.clear_colour));
    for (int n = 0; n < frame.data->CmdListsCount; ++n) {
        const ImDrawList& list = *frame.data->CmdLists[n];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                if (const auto panel = panel_background_step(cmd)) {
                    paint_panel<Order>(frame, *panel, limit);
                } else if (is_opaque_image_step(cmd)) {
                    state.blend = false;
                } else if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    state.blend = true;
                }
                // Any other callback is a GL renderer's business.
                continue;
            }
            state.clip = intersect(scissor_of(cmd, *frame.data, target.height), limit);
            if (state.clip.empty()) {
                continue;
            }
            draw_command<Order>(frame, list, cmd, state);
        }
    }
}

} // namespace

#if defined(TALVANE_SOFT_PORTABLE)
inline namespace portable {
#else
inline namespace native {
#endif

bool soft_target_supported(const SoftTarget& target) {
    return layout_of(target) != Layout::Other;
}

void soft_render(const SoftFrame& frame) {
    const SoftTarget& target = frame.target;
    if (frame.data == nullptr || target.pixels == nullptr || target.width <= 0 ||
        target.height <= 0) {
        return;
    }
    const SoftRect limit = intersect(frame.limit, SoftRect{0, 0, target.width, target.height});
    if (limit.empty()) {
        return;
    }
    switch (layout_of(target)) {
    case Layout::BlueFirst:
        render_lists<Bgra>(frame, limit);
        break;
    case Layout::RedFirst:
        render_lists<Rgba>(frame, limit);
        break;
    case Layout::Other:
        break;
    }
}

namespace {

std::uint64_t vertex_digest(std::uint64_t state, const ImDrawVert& v) {
    std::uint64_t words[3] = {};
    static_assert(sizeof(ImDrawVert) <= sizeof words);
    std::memcpy(words, &v, sizeof v);
    for (const std::uint64_t w : words) {
        state = digest_step(state, w);
    }
    return state;
}

} // namespace

void soft_band_digests(const ImDrawData& data, int width, int height, int band_rows,
                       const std::function<std::uint64_t(ImTextureID)>& image_version,
                       std::vector<std::uint64_t>& out) {
    out.clear();
    if (band_rows <= 0 || height <= 0) {
        return;
    }
    const int bands = height / band_rows + (height % band_rows != 0 ? 1 : 0);
    const ImVec2 offset = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    // Where the vertices land depends on these as much as on the vertices.
    const auto pair = [](ImVec2 v) {
        return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v.x)) << 32 |
               std::bit_cast<std::uint32_t>(v.y);
    };
    out.assign(static_cast<std::size_t>(bands),
               digest_step(digest_step(kDigestStart, pair(offset)), pair(scale)));
    const auto touch = [&](int row0, int row1, std::uint64_t digest) {
        const int first = std::max(row0, 0) / band_rows;
        const int last = std::min(row1, height - 1) / band_rows;
        for (int b = first; b <= last && b < bands; ++b) {
            out[static_cast<std::size_t>(b)] =
                digest_step(out[static_cast<std::size_t>(b)], digest);
        }
    };
    bool blending = true;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        const auto vertex_count = static_cast<unsigned>(list.VtxBuffer.Size);
        const auto index_count = static_cast<unsigned>(list.IdxBuffer.Size);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback != nullptr) {
                if (is_opaque_image_step(cmd)) {
                    blending = false;
                } else if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    blending = true;
                }
                // A step paints the whole target (the panel background) or changes what
                // follows: every band depends on it.
                touch(0, height - 1,
                      digest_step(reinterpret_cast<std::uintptr_t>(cmd.UserCallback),
                                  reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData)));
                continue;
            }
            const SoftRect clip =
                intersect(scissor_of(cmd, data, height), SoftRect{0, 0, width, height});
            if (clip.empty() || cmd.IdxOffset > index_count) {
                continue;
            }
            std::uint64_t command = digest_step(reinterpret_cast<std::uintptr_t>(cmd.TextureId),
                                                image_version(cmd.TextureId));
            command = digest_step(command, static_cast<std::uint64_t>(clip.x0) << 32 |
                                               static_cast<std::uint32_t>(clip.y0));
            command = digest_step(command, static_cast<std::uint64_t>(clip.x1) << 32 |
                                               static_cast<std::uint32_t>(clip.y1));
            command = digest_step(command, blending ? 1 : 2);
            const ImDrawIdx* indices = list.IdxBuffer.Data + cmd.IdxOffset;
            const unsigned elements = std::min(cmd.ElemCount, index_count - cmd.IdxOffset);
            for (unsigned i = 0; i + 3 <= elements; i += 3) {
                std::uint64_t digest = command;
                // From the far sides: min and max pass over a NaN, so the bounds stay numbers
                // (those of a triangle nowhere cover no row).
                float top = kMaxCoordinate, bottom = -kMaxCoordinate;
                float left = kMaxCoordinate, right = -kMaxCoordinate;
                bool known = true;
                for (unsigned k = 0; k < 3; ++k) {
                    const unsigned index = cmd.VtxOffset + indices[i + k];
                    if (index >= vertex_count) {
                        known = false;
                        break;
                    }
                    const ImDrawVert& v = list.VtxBuffer.Data[index];
                    digest = vertex_digest(digest, v);
                    const float x = (v.pos.x - offset.x) * scale.x;
                    const float y = (v.pos.y - offset.y) * scale.y;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
                if (!known) {
                    continue; // not drawn
                }
                if (!(top > -kMaxCoordinate && bottom < kMaxCoordinate)) {
                    touch(clip.y0, clip.y1 - 1, digest); // far away: not drawn either,
                    continue;                            // but no place is certain
                }
                // Only pixels whose centres lie inside are covered: a row beyond either side
                // of the triangle's rows never is, nor is a triangle beside the clip.
                if (right < static_cast<float>(clip.x0) - 1.0f ||
                    left > static_cast<float>(clip.x1) + 1.0f) {
                    continue;
                }
                const int row0 = std::max(static_cast<int>(std::floor(top)) - 1, clip.y0);
                const int row1 = std::min(static_cast<int>(std::floor(bottom)) + 1, clip.y1 - 1);
                if (row0 <= row1) {
                    touch(row0, row1, digest);
                }
            }
        }
    }
}

void reorder_rgba(std::uint8_t* pixels, std::size_t count, const SoftTarget& target) {
    if (layout_of(target) != Layout::BlueFirst) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, pixels + i * 4, 4);
        p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
        std::memcpy(pixels + i * 4, &p, 4);
    }
}

} // namespace native / portable

} // namespace talvane::gui
