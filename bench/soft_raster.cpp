// The software rasteriser on a frame shaped like the live scope's (604 x 390: the header's
// text, a 475-point spectrum with its fill, a 475 x 100 waterfall stretched to 588 x 150),
// drawn whole and drawn only where a new sweep changes it (the spectrum and the waterfall), and
// the band digests the software presenter works out for every frame to find those rows.
//
//     build/bench/soft_raster [--benchmark_filter=...]

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/opaque_image.hpp"
#include "gui/platform/panel_background.hpp"
#include "gui/platform/soft_rasterizer.hpp"
#include "gui/scope/scope_window.hpp"
#include "gui/windows/theme.hpp"
#include "gui/windows/widgets.hpp"

namespace talvane::gui {
namespace {

constexpr int kWidth = 604;
constexpr int kHeight = 390;
// Any id works here as long as it differs from the font's id, which the constructor sets to 1;
// Images::find tells the two apart by value alone.
const ImTextureID kWaterfall = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(7));

// Resolves the two texture ids the scope frame's draw commands use to their pixels; any other id
// yields nullptr.
class Images final : public SoftImages {
public:
    const SoftImage* find(ImTextureID id) const override {
        if (id == font_id) {
            return &font;
        }
        return id == kWaterfall ? &waterfall : nullptr;
    }
    ImTextureID font_id = nullptr;
    SoftImage font;
    SoftImage waterfall;
};

class ScopeFrame {
public:
    // Copies the atlas's one-byte coverage as the font image, fills a 475 x 100 RGBA waterfall,
    // then builds sweeps 0 to 2 on a context of its own. No benchmark builds again, so the draw
    // data of sweep 2 is what every timed call reads.
    ScopeFrame() {
        ImFontAtlas& atlas = *shared_fonts().atlas();
        unsigned char* coverage = nullptr;
        int w = 0, h = 0;
        // This copy needs the atlas's pixels still held, so this file never drops them as the
        // program does.
        atlas.GetTexDataAsAlpha8(&coverage, &w, &h);
        images_.font =
            SoftImage{w, h, 1, true, {coverage, coverage + static_cast<std::size_t>(w) * h}};
        atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
        images_.font_id = atlas.TexID;
        images_.waterfall.width = 475;
        images_.waterfall.height = 100;
        for (int i = 0; i < 475 * 100; ++i) {
            // Row is i / 475. For example i = 476 is row 1, so v = (3332 + 13) % 256 = 17 and the
            // texel is (17, 238, 90, 255).
            const auto v = static_cast<std::uint8_t>((i * 7 + i / 475 * 13) % 256);
            images_.waterfall.texels.insert(images_.waterfall.texels.end(),
                                            {v, static_cast<std::uint8_t>(255 - v), 90, 255});
        }
        // Puts the texels into the same channel order as the target, so the rasteriser can copy
        // them without converting.
        reorder_rgba(images_.waterfall.texels.data(), 475 * 100, target());
        context_ = ImGui::CreateContext(&atlas);
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kWidth, kHeight);
        // One frame per sweep, at 19 sweeps a second.
        io.DeltaTime = 1.0f / 19.0f;
        io.FontDefault = shared_fonts().get(FontFace::Regular, kBodyFontSize);
        line_.resize(475);
        // One 32-bit pixel per screen pixel, rows kWidth apart; every render writes into this same
        // buffer.
        pixels_.resize(static_cast<std::size_t>(kWidth) * kHeight);
        for (int i = 0; i < 3; ++i) {
            build(i);
        }
    }
    ~ScopeFrame() { ImGui::DestroyContext(context_); }

    // One frame as a sweep changes it.
    void build(int sweep) {
        // Gives each sweep a different spectrum in the range 0 to 159. For example i = 0 and sweep
        // 2 give 22.
        for (std::size_t i = 0; i < line_.size(); ++i) {
            line_[i] = static_cast<std::uint8_t>(
                (i * 37 + static_cast<std::size_t>(sweep) * 11 + (i * i) % 91) % 160);
        }
        ImGui::SetCurrentContext(context_);
        ImGui::NewFrame();
        apply_theme(build_theme_style(Theme::Dark));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        // The returned flags go both to Begin and to paint_panel_border, so the border matches the
        // background just painted.
        const ImGuiWindowFlags flags = paint_panel_background();
        ImGui::Begin("scope", nullptr,
                     flags | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
        paint_panel_border(flags);
        text_colored(FontFace::MonoBold, 18.0f, Color{0, 230, 118, 255}, "14.074.000 MHz");
        ImGui::Button("ACTIVER LE FLUX", ImVec2(150, 22));
        ImGui::CollapsingHeader("⚙ Réglages Cascade & Couleurs");
        ImGui::TextUnformatted("Spectre FFT en Temps Réel");
        (void)draw_spectrum(line_, 0.5f, 14074000, 25000);
        ImGui::TextUnformatted("Historique Cascade (Waterfall) - Cliquer pour accorder");
        const ImVec2 at = ImGui::GetCursorScreenPos();
        add_opaque_image(ImGui::GetWindowDrawList(), kWaterfall, at,
                         ImVec2(at.x + 588, at.y + 150));
        ImGui::End();
        ImGui::Render();
    }

    // Rasterises the last built draw data, drawing only within limit, with the font and waterfall
    // resolved through images_.
    void render(SoftRect limit) {
        SoftFrame frame;
        frame.data = ImGui::GetDrawData();
        frame.target = target();
        frame.limit = limit;
        frame.images = &images_;
        frame.font_texture = images_.font_id;
        frame.white_uv = shared_fonts().atlas()->TexUvWhitePixel;
        soft_render(frame);
    }

    // In bands of 8 rows, as the presenter takes them.
    void band_digests(std::vector<std::uint64_t>& out) {
        // Every texture digests to 0, so only the draw commands themselves, not image contents,
        // change a band's digest.
        soft_band_digests(
            *ImGui::GetDrawData(), kWidth, kHeight, 8, [](ImTextureID) { return std::uint64_t{0}; },
            out);
    }

private:
    SoftTarget target() { return {pixels_.data(), kWidth, kHeight, kWidth, 16, 8, 0, 24}; }

    ImGuiContext* context_ = nullptr;
    Images images_;
    std::vector<std::uint8_t> line_;
    std::vector<std::uint32_t> pixels_;
};

// All three benchmarks share one frame, built on the first call before any timed loop starts.
ScopeFrame& scope_frame() {
    static ScopeFrame frame;
    return frame;
}

void BM_WholeScopeFrame(benchmark::State& state) {
    ScopeFrame& frame = scope_frame();
    for (auto _ : state) {
        frame.render({0, 0, kWidth, kHeight});
    }
}
BENCHMARK(BM_WholeScopeFrame)->Unit(benchmark::kMicrosecond);

// The rows a sweep changes: the spectrum's plot and the waterfall.
void BM_ChangedRowsOfAScopeFrame(benchmark::State& state) {
    ScopeFrame& frame = scope_frame();
    for (auto _ : state) {
        frame.render({0, 100, kWidth, 375});
    }
}
BENCHMARK(BM_ChangedRowsOfAScopeFrame)->Unit(benchmark::kMicrosecond);

void BM_BandDigestsOfAScopeFrame(benchmark::State& state) {
    ScopeFrame& frame = scope_frame();
    std::vector<std::uint64_t> bands;
    for (auto _ : state) {
        frame.band_digests(bands);
        // Keeps the computed digests from being optimised away.
        benchmark::DoNotOptimize(bands.data());
    }
}
BENCHMARK(BM_BandDigestsOfAScopeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace talvane::gui

// Supplies main, which parses options such as --benchmark_filter.
BENCHMARK_MAIN();
