// Every text of every window in the Light theme against the fill it lies on: each glyph quad
// is paired with the fills drawn before it under its centre (blended over the panel
// background) and must reach the WCAG contrast ratio of 4.5:1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "database/csv_backup.hpp"
#include "gui/keyer/keyer_window.hpp"
#include "gui/scope/scope_window.hpp"
#include "gui/tools/bands_window.hpp"
#include "gui/tools/csv_window.hpp"
#include "gui/tools/memory_manager_window.hpp"
#include "gui/windows/clock_window.hpp"
#include "gui/windows/config_window.hpp"
#include "gui/windows/connection_bar.hpp"
#include "gui/windows/gains_window.hpp"
#include "gui/windows/menu_window.hpp"
#include "gui/windows/reception_window.hpp"
#include "gui/windows/vfo_window.hpp"
#include "gui/windows/wiki_window.hpp"
#include "station/station_app.hpp"
#include "support/param_name.hpp"
#include "support/temp_dir.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

// The WCAG minimum for normal text; a glyph is reported only when strictly below it, so exactly
// 4.5:1 passes.
constexpr double kMinimumContrast = 4.5;
// 20,000 whole days of 86,400 seconds plus 9 × 3,600 seconds, so the clock hook below reports a
// time of day of exactly 09:00 UTC.
constexpr std::int64_t kNineUtc = 20'000 * 86'400 + 9 * 3600;

// Channels kept as doubles on the 0–255 scale, so blended values such as 127.5 survive without
// rounding.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

// Unpacks with ImGui's shift macros, so the channel order follows however ImGui was built rather
// than a fixed byte layout.
Rgb rgb_of(ImU32 c) {
    return Rgb{static_cast<double>((c >> IM_COL32_R_SHIFT) & 0xFF),
               static_cast<double>((c >> IM_COL32_G_SHIFT) & 0xFF),
               static_cast<double>((c >> IM_COL32_B_SHIFT) & 0xFF)};
}
// Alpha as a fraction: a byte of 255 gives 1.0, 0 gives 0.0.
double alpha_of(ImU32 c) {
    return static_cast<double>((c >> IM_COL32_A_SHIFT) & 0xFF) / 255.0;
}
// Source-over blending of a non-premultiplied colour onto an opaque one: each channel is top ×
// alpha + below × (1 − alpha). For example, black at alpha 0.5 over white (255) gives 127.5. The
// result is opaque, so blends chain by feeding it back in as `below`.
Rgb over(ImU32 top, const Rgb& below) {
    const Rgb t = rgb_of(top);
    const double a = alpha_of(top);
    return Rgb{t.r * a + below.r * (1 - a), t.g * a + below.g * (1 - a),
               t.b * a + below.b * (1 - a)};
}

// Relative luminance as WCAG defines it: each sRGB channel is linearised, then weighted 0.2126,
// 0.7152 and 0.0722; white gives 1.0 and black 0.0.
double luminance(const Rgb& c) {
    const auto linear = [](double v) {
        v /= 255.0;
        // Up to 0.04045 the sRGB curve is linear; above it the gamma segment applies.
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double contrast(const Rgb& a, const Rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance always goes on top, so the ratio is symmetric and runs from 1:1 for
    // equal colours to 21:1 for black on white (1.05 / 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One triangle of the draw data with its clip rectangle and three flags for what it samples; only
// the first vertex's UV decides `glyph` and `solid`.
struct Triangle {
    ImVec2 p[3];
    ImU32 colour[3];
    ImVec4 clip;
    // True when the command's texture is anything but the font atlas, such as the waterfall.
    bool image = false;
    // Set when the first vertex's UV is a visible glyph's top-left atlas corner.
    bool glyph = false;
    // Set when the first vertex samples the atlas's white pixel, as plain fills do.
    bool solid = false;
};

// Half-open test against ImGui's clip rectangle (min x, min y, max x, max y): the right and bottom
// edges count as outside.
bool inside(const ImVec4& clip, ImVec2 p) {
    return p.x >= clip.x && p.y >= clip.y && p.x < clip.z && p.y < clip.w;
}
// Point-in-triangle by the signs of the three edge cross products, so either winding works; a
// point on an edge (a zero product) counts as inside.
bool inside(const Triangle& t, ImVec2 p) {
    const auto side = [&](ImVec2 a, ImVec2 b) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    };
    const float d0 = side(t.p[0], t.p[1]), d1 = side(t.p[1], t.p[2]), d2 = side(t.p[2], t.p[0]);
    const bool negative = d0 < 0 || d1 < 0 || d2 < 0;
    const bool positive = d0 > 0 || d1 > 0 || d2 > 0;
    // Inside when the signs never disagree, that is, all non-negative or all non-positive.
    return !(negative && positive);
}

// Glyph quads start at their glyph's top-left texture corner, which no other shape uses
// (fills sample the white pixel, anti-aliased lines their own strip).
std::set<std::pair<float, float>> glyph_corners() {
    std::set<std::pair<float, float>> corners;
    // UV pairs are later compared exactly as floats against vertex UVs, so only exact atlas
    // corners match.
    for (const ImFont* f : ImGui::GetIO().Fonts->Fonts) {
        for (const ImFontGlyph& g : f->Glyphs) {
            if (g.Visible) {
                corners.emplace(g.U0, g.V0);
            }
        }
    }
    return corners;
}

// The last frame's triangles in drawing order.
std::vector<Triangle> drawn_triangles() {
    // Built once, on the first call, from the atlas as it stands then; later calls reuse the set.
    static const std::set<std::pair<float, float>> corners = glyph_corners();
    std::vector<Triangle> out;
    const ImDrawData* data = ImGui::GetDrawData();
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const ImTextureID font_texture = ImGui::GetIO().Fonts->TexID;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Callback commands carry no triangles of their own to check.
            if (cmd.UserCallback != nullptr) {
                continue;
            }
            // Indices come in triples; the `i + 2` bound stops before a trailing partial triple
            // instead of reading past the command.
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                Triangle t;
                t.clip = cmd.ClipRect;
                t.image = cmd.TextureId != font_texture;
                for (unsigned k = 0; k < 3; ++k) {
                    // A command's indices start at its index offset and are relative to its vertex
                    // offset, so both offsets are needed to reach the right vertex.
                    const ImDrawVert& v = list->VtxBuffer[static_cast<int>(
                        cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
                    t.p[k] = v.pos;
                    t.colour[k] = v.col;
                    if (k == 0) {
                        t.glyph = !t.image && corners.contains({v.uv.x, v.uv.y});
                        t.solid = v.uv.x == white.x && v.uv.y == white.y;
                    }
                }
                // Triangles are appended in list and command order, which is ImGui's painting
                // order, so later entries lie on top of earlier ones.
                out.push_back(t);
            }
        }
    }
    return out;
}

// One failing glyph: its centre, its raw colour, the fill it was judged against and the ratio
// found.
struct LowContrast {
    ImVec2 at;
    ImU32 text;
    Rgb fill;
    double ratio;
};

// Glyphs whose colour, blended over what lies under their centre, falls short. Text greyed
// by a disabled block (the style's disabled alpha) is exempt, as WCAG exempts inactive
// controls; so are glyphs over images (the waterfall).
std::vector<LowContrast> low_contrast_glyphs(Color background) {
    const std::vector<Triangle> all = drawn_triangles();
    // ImGui draws a disabled block by scaling alpha by this factor, so a glyph at or below it is
    // taken as disabled.
    const double disabled_alpha = ImGui::GetStyle().DisabledAlpha;
    std::vector<LowContrast> out;
    for (std::size_t g = 0; g < all.size(); ++g) {
        const Triangle& glyph = all[g];
        if (!glyph.glyph) {
            continue;
        }
        // The centroid of the glyph triangle stands for it; each glyph triangle is checked on its
        // own.
        const ImVec2 centre((glyph.p[0].x + glyph.p[1].x + glyph.p[2].x) / 3.0f,
                            (glyph.p[0].y + glyph.p[1].y + glyph.p[2].y) / 3.0f);
        // A glyph clipped away at its centre is not visible there. The 0.01 margin covers alpha
        // being rounded to a byte, in steps of 1/255 ≈ 0.004.
        if (!inside(glyph.clip, centre) || alpha_of(glyph.colour[0]) <= disabled_alpha + 0.01) {
            continue;
        }
        // Every glyph starts from the opaque panel background, and fills with alpha are blended
        // onto it in turn.
        Rgb fill = rgb_of(background.u32());
        bool over_image = false;
        // Only triangles drawn before the glyph can lie under it; walking them in order builds the
        // stack of fills bottom-up.
        for (std::size_t f = 0; f < g; ++f) {
            const Triangle& t = all[f];
            // Shapes that sample neither the white pixel nor an image are ignored, and so are
            // triangles whose clip or outline misses the centre.
            if ((!t.solid && !t.image) || !inside(t.clip, centre) || !inside(t, centre)) {
                continue;
            }
            if (t.image) {
                over_image = true;
                continue;
            }
            // Anti-aliasing fringes fade to alpha 0 across the triangle: not a fill.
            if (t.colour[0] != t.colour[1] || t.colour[1] != t.colour[2]) {
                continue;
            }
            // A uniform fill drawn after an image hides it, so the glyph is judged against this
            // fill after all.
            over_image = false;
            fill = over(t.colour[0], fill);
        }
        if (over_image) {
            continue;
        }
        // The text is blended over its fill first. For example, black at alpha 0.5 over white
        // becomes grey 127.5; its ratio with white is about 3.98:1, so it is reported.
        const Rgb text = over(glyph.colour[0], fill);
        const double ratio = contrast(text, fill);
        if (ratio < kMinimumContrast) {
            out.push_back(LowContrast{centre, glyph.colour[0], fill, ratio});
        }
    }
    return out;
}

// One parameter of the suite: a label, a step run once before any frame, and the window drawing
// run on each frame.
struct ContrastCase {
    std::string name;
    std::function<void(StationWindowScene&)> prepare;
    std::function<void(StationWindowScene&)> draw;
};

// A 900 × 800 station scene whose every frame draws the case's window.
struct LightScene : StationWindowScene {
    explicit LightScene(std::function<void(StationWindowScene&)> draw_window)
        : StationWindowScene(ImVec2(900, 800)), draw_window_(std::move(draw_window)) {}

protected:
    void content() override { draw_window_(*this); }

private:
    std::function<void(StationWindowScene&)> draw_window_;
};

// Imports two schedule rows, one on the air all day and one whose hours wrap past midnight, so the
// EiBi tab has lines to draw. ASSERT_TRUE returns from this function early if the import fails.
void store_schedule(StationApp& app) {
    test::write_file("schedule.csv", "frequency;station;time;language;target\n"
                                     "14075000;Radio Quatorze Longue Antenne;0000-2400;F;EU\n"
                                     "14080000;Station Nuit;2200-0200;F;EU\n");
    ASSERT_TRUE(import_eibi_csv("schedule.csv").ok());
    refresh_eibi_lists(app);
}

// Hooks for the bands window: the clock always reads kNineUtc, and the string callback does
// nothing.
const BandsWindowHooks kNineOClock{[] { return kNineUtc; }, [](const std::string&) {}};

std::vector<ContrastCase> contrast_cases() {
    const auto none = [](StationWindowScene&) {};
    // Opens the given tab, tunes 14,074,000 Hz and stores the schedule before the first frame.
    const auto bands_tab = [](BandsTab tab) {
        return [tab](StationWindowScene& s) {
            s.app.bands_window.right_tab = tab;
            s.app.tuning.frequency = 14'074'000;
            store_schedule(s.app);
        };
    };
    const auto bands = [](StationWindowScene& s) {
        draw_bands_window(s.app, s.fx.ui, kNineOClock);
    };
    const auto reception = [](StationWindowScene& s) { draw_reception_window(s.app); };
    // Sets the raw S-meter byte; the cases below run from 0 to 255.
    const auto s_meter = [](std::uint8_t reading) {
        return [reading](StationWindowScene& s) { s.app.meters.s = reading; };
    };
    // Puts the radio in transmit and gives all four transmit meters one byte reading, so every bar
    // is tested at the same level.
    const auto transmit_meters = [](std::uint8_t reading) {
        return [reading](StationWindowScene& s) {
            s.app.transmit.transmitting = true;
            s.app.meters.po = s.app.meters.swr = s.app.meters.alc = s.app.meters.comp = reading;
        };
    };
    return {
        {"MainWindow", none, [](StationWindowScene& s) { draw_main_window(s.app, s.fx.ui); }},
        {"Vfo", none, [](StationWindowScene& s) { draw_vfo_window(s.app); }},
        {"Reception", none, [](StationWindowScene& s) { draw_reception_window(s.app); }},
        // The S-meter's reading takes its colour from the level.
        {"ReceptionAtS0", s_meter(0), reception},
        {"ReceptionAtS5", s_meter(65), reception},
        {"ReceptionAtS9", s_meter(117), reception},
        {"ReceptionAtS9Plus0", s_meter(120), reception},
        {"ReceptionAtS9Plus40", s_meter(200), reception},
        {"ReceptionAtFullScale", s_meter(255), reception},
        {"TransmitMetersAtRest", transmit_meters(0), reception},
        {"TransmitMetersHalfway", transmit_meters(110), reception},
        {"TransmitMetersAtFullScale", transmit_meters(255), reception},
        {"BandsTab", bands_tab(BandsTab::Bands), bands},
        {"MemoryTab", bands_tab(BandsTab::Memories), bands},
        {"EibiTab", bands_tab(BandsTab::Eibi), bands},
        {"Scope", none,
         [](StationWindowScene& s) {
             // The texture callback hands back the id it was given, so no texture is created or
             // changed and the scope draws with its existing one.
             draw_scope_window(s.app, [](ImTextureID existing, int, int, const std::uint8_t*, int,
                                         int) { return existing; });
         }},
        {"Keyer", none, [](StationWindowScene& s) { draw_keyer_window(s.app, *s.fx.ui); }},
        {"Clock", none, [](StationWindowScene&) { draw_clock_window_at(Theme::Light, 45'296); }},
        {"Menu", none, [](StationWindowScene& s) { draw_menu_window(s.app); }},
        {"MemoryManager", [](StationWindowScene& s) { s.app.tuning.frequency = 7'074'000; },
         [](StationWindowScene& s) { draw_memory_manager(s.app); }},
        {"Config", none, [](StationWindowScene& s) { draw_config_window(s.app); }},
        {"Wiki", [](StationWindowScene& s) { s.app.wiki_text = "Wiki — ligne é 📡\n"; },
         [](StationWindowScene& s) { draw_wiki_window(s.app.wiki_text); }},
        {"Csv", none, [](StationWindowScene& s) { draw_csv_window(s.app); }},
        {"Gains", none, [](StationWindowScene& s) { draw_gains_window(s.app); }},
    };
}

class LightThemeContrast : public ::testing::TestWithParam<ContrastCase> {};

// Order matters: the theme is set before prepare, so any case state is built under Light, and
// settle runs frames before the draw data is read.
TEST_P(LightThemeContrast, EveryTextReachesFourAndAHalfToOneOnItsFill) {
    const ContrastCase& c = GetParam();
    LightScene s(c.draw);
    s.app.selected_theme = Theme::Light;
    c.prepare(s);
    s.settle();
    // The current visuals' panel fill is the colour under every glyph before any fill is found.
    const std::vector<LowContrast> low = low_contrast_glyphs(current_visuals().panel_fill);
    std::string report;
    for (const LowContrast& l : low) {
        const Rgb t = rgb_of(l.text);
        report += fmt::format(
            "  glyph at ({:.0f}, {:.0f}): text ({:.0f}, {:.0f}, {:.0f}, a {:.2f}) "
            "on ({:.0f}, {:.0f}, {:.0f}): {:.2f}:1\n",
            l.at.x, l.at.y, t.r, t.g, t.b, alpha_of(l.text), l.fill.r, l.fill.g, l.fill.b, l.ratio);
    }
    // On failure the report lists each glyph's position, colour, alpha, fill and ratio.
    EXPECT_TRUE(low.empty()) << low.size() << " glyph triangles below 4.5:1\n" << report;
    // Guards against a vacuous pass: a window that drew no glyph would have no low-contrast glyph
    // either.
    EXPECT_FALSE(s.h.texts().empty()) << "the window drew no text";
}

// One test instance per entry of contrast_cases.
INSTANTIATE_TEST_SUITE_P(EveryWindow, LightThemeContrast, ::testing::ValuesIn(contrast_cases()),
                         test::ByLabel());

} // namespace
} // namespace talvane::gui
