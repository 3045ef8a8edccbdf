/*
 * Checks the shared drawing widgets by drawing them into an ImGui harness and inspecting the
 * output: captured item rectangles, and the bounds and first draw order of vertices in a given
 * colour. It also reads text runs with their font, size and colour, and the mouse cursor. Most
 * tests cover the styled button: its click rule, size, id suffix, layered painting, and how hover,
 * press, selection, theme and a disabled block change it. Later sections cover the LEDs,
 * selectable rows, the centring helper, the text helpers, FramedGroup and the separator.
 * ButtonScene keeps one button's inputs, applies the theme again every frame and counts clicks, so
 * a test can change a field and draw again.
 */
#include "gui/windows/widgets.hpp"

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "imgui_harness.hpp"
#include "support/param_name.hpp"

namespace talvane::gui {
namespace {

using test::PrintTo;

// The fixed colours packed as ImU32, the form in which the harness compares vertex colours.
constexpr ImU32 kShadow = kButtonShadow.u32();
constexpr ImU32 kOutline = kWidgetOutline.u32();
constexpr ImU32 kRaised = kButtonRaisedBevel.u32();
constexpr ImU32 kSunken = kButtonSunkenBevel.u32();
constexpr ImU32 kHover = kButtonHoverOverlay.u32();

// Filled shapes are anti-aliased: their opaque vertices sit half a point inside the outline.
constexpr float kFringe = 0.5f;

::testing::AssertionResult near_rect(const Rect& actual, const Rect& expected, float tol) {
    // Each of the four edges must lie within tol of the expected one; otherwise the failure
    // message prints both rectangles.
    const bool ok = std::fabs(actual.min.x - expected.min.x) <= tol &&
                    std::fabs(actual.min.y - expected.min.y) <= tol &&
                    std::fabs(actual.max.x - expected.max.x) <= tol &&
                    std::fabs(actual.max.y - expected.max.y) <= tol;
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.min.x << ", " << actual.min.y << ")-(" << actual.max.x << ", "
           << actual.max.y << ") instead of (" << expected.min.x << ", " << expected.min.y << ")-("
           << expected.max.x << ", " << expected.max.y << ")";
}

// A negative by shrinks: grown(r, -kFringe) is r pulled in by half a point on every side, where a
// filled shape's opaque vertices lie.
Rect grown(const Rect& r, float by) {
    return Rect{ImVec2(r.min.x - by, r.min.y - by), ImVec2(r.max.x + by, r.max.y + by)};
}

// Only the vertical position changes, the way a pressed or selected button sinks.
Rect shifted(const Rect& r, float dy) {
    return Rect{ImVec2(r.min.x, r.min.y + dy), ImVec2(r.max.x, r.max.y + dy)};
}

// One styled button in a harness, the theme applied before every frame as the app does.
struct ButtonScene {
    // Dark unless a test asks for another theme.
    explicit ButtonScene(Theme shown = Theme::Dark) : theme(shown) {}

    Theme theme;
    ImGuiHarness h;
    std::string label = "FIL2";
    bool selected = false;
    float width = 80.0f;
    float height = 22.0f;
    int clicks = 0;
    // Stays -1 until the first click; then it holds the frame_count seen during the frame that
    // reported it.
    int click_frame = -1;

    // The lambda captures this, so the scene must outlive every frame drawn with it; the button is
    // captured as the last item under the name "button".
    std::function<void()> draw() {
        return [this] {
            apply_theme(build_theme_style(theme));
            if (draw_styled_button(label, selected, width, height)) {
                ++clicks;
                click_frame = h.frame_count();
            }
            h.capture("button");
        };
    }
    void frame() { h.frame(draw()); }
    // Needs at least one drawn frame, since it reads the captured item.
    Rect rect() const { return h.item("button")->rect; }
    std::optional<Rect> body() const {
        const ThemeVisuals& v = current_visuals();
        // The body is found by its theme fill, the active one when selected and the inactive one
        // otherwise, searched only within 4 points of the button's rectangle.
        return h.color_bounds((selected ? v.active_fill : v.inactive_fill).u32(), grown(rect(), 4));
    }
};

// --- styled button: click rule --------------------------------------------------------------

struct ClickCase {
    const char* name;
    ImVec2 press_offset;   // from the button's centre
    ImVec2 release_offset; // the pointer moves there while held, then releases
    // Whether the release must count as a click.
    bool clicked;
};

class StyledButtonClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(StyledButtonClick, AnswersImGuisClickRule) {
    const ClickCase& c = GetParam();
    ButtonScene s;
    s.frame();
    const ImVec2 centre = s.rect().center();
    // Hover first, press in a later frame, move while held, then release, so each step reaches the
    // button in its own frame.
    s.h.mouse_move(ImVec2(centre.x + c.press_offset.x, centre.y + c.press_offset.y));
    s.frame();
    s.h.mouse_down();
    s.frame();
    s.h.mouse_move(ImVec2(centre.x + c.release_offset.x, centre.y + c.release_offset.y));
    s.frame();
    // Moving while held reports no click.
    EXPECT_EQ(s.clicks, 0) << "no click before the release";
    s.h.mouse_up();
    s.frame();
    // frame_count read after a frame is one more than during it, so this is the release frame's
    // number as the button saw it.
    const int release_frame = s.h.frame_count() - 1;
    // One more frame shows that the click is reported once, not repeated.
    s.frame();
    EXPECT_EQ(s.clicks, c.clicked ? 1 : 0);
    if (c.clicked) {
        EXPECT_EQ(s.click_frame, release_frame) << "true only in the frame of the release";
    }
}

// The button is 80 by 22, so offsets of 30 and 8 stay inside it and 40 below the centre lies
// outside; pressing outside and sliding in does not click.
INSTANTIATE_TEST_SUITE_P(
    Table, StyledButtonClick,
    ::testing::Values(ClickCase{"PressAndReleaseInside", {0, 0}, {0, 0}, true},
                      ClickCase{"SlideWithinTheButton", {-30, -8}, {30, 8}, true},
                      ClickCase{"ReleaseOutside", {0, 0}, {0, 40}, false},
                      ClickCase{"PressOutsideReleaseInside", {0, 40}, {0, 0}, false}),
    test::ByLabel());

TEST(StyledButton, TakesExactlyWidthByHeightFromTheLayout) {
    // Fractional and very small sizes too: the item must take exactly the size asked for.
    const ImVec2 sizes[] = {{80, 22}, {37.5f, 26}, {10, 10}, {212, 14}};
    for (const ImVec2 size : sizes) {
        ImGuiHarness h;
        h.frame([&] {
            apply_theme(build_theme_style(Theme::Dark));
            draw_styled_button("A", false, size.x, size.y);
            h.capture("a");
            draw_styled_button("B", false, size.x, size.y);
            h.capture("b");
        });
        const Rect a = h.item("a")->rect;
        const Rect b = h.item("b")->rect;
        EXPECT_FLOAT_EQ(a.width(), size.x);
        EXPECT_FLOAT_EQ(a.height(), size.y);
        // A second button of the same size sits directly below the first, one ItemSpacing.y lower,
        // and gets its own id.
        EXPECT_FLOAT_EQ(b.min.y, a.max.y + ImGui::GetStyle().ItemSpacing.y);
        EXPECT_NE(h.item("a")->id, h.item("b")->id);
    }
}

TEST(StyledButton, TextAfterTheDoubleHashIsAnIdNotACaption) {
    ImGuiHarness h;
    int clicked_a = 0;
    int clicked_b = 0;
    auto draw = [&] {
        apply_theme(build_theme_style(Theme::Dark));
        // The bool result added to an int counts 1 per click.
        clicked_a += draw_styled_button("OFF##preamp", false, 60, 22);
        h.capture("a");
        clicked_b += draw_styled_button("OFF##agc", false, 60, 22);
        h.capture("b");
    };
    h.frame(draw);
    // Both captions read "OFF": the "##" part is not drawn but makes the two ids differ, so
    // clicking b must not count for a.
    EXPECT_EQ(h.texts_equal("OFF").size(), 2u);
    EXPECT_TRUE(h.texts_equal("OFF##preamp").empty());
    h.click(h.item("b")->rect.center(), draw);
    EXPECT_EQ(clicked_a, 0);
    EXPECT_EQ(clicked_b, 1);
}

// --- styled button: painting ----------------------------------------------------------------

// The button's fixed colours as designed; the other tests find its parts by these names.
TEST(StyledButton, FixedColoursAreTheDesignedOnes) {
    EXPECT_EQ(kButtonShadow, rgb(15, 15, 18));
    EXPECT_EQ(kButtonRaisedBevel, rgb(90, 90, 95));
    EXPECT_EQ(kButtonSunkenBevel, rgb(10, 10, 12));
    EXPECT_EQ(kButtonHoverOverlay, rgba(255, 255, 255, 15));
    EXPECT_EQ(kWidgetOutline, rgb(30, 30, 35));
}

TEST(StyledButton, RestingButtonIsRaisedWithItsShadowBelow) {
    ButtonScene s;
    s.frame();
    const Rect r = s.rect();
    ASSERT_TRUE(s.body().has_value());
    // At rest the body fills the item rectangle less the fringe, and the shadow is the same
    // rectangle moved down 1.5 points.
    EXPECT_TRUE(near_rect(*s.body(), grown(r, -kFringe), 0.01f));
    const auto shadow = s.h.color_bounds(kShadow);
    ASSERT_TRUE(shadow.has_value());
    EXPECT_TRUE(near_rect(*shadow, grown(shifted(r, 1.5f), -kFringe), 0.01f));
    // A resting button has the raised bevel, not the sunken one, and an outline; with the pointer
    // away there is no hover overlay.
    EXPECT_TRUE(s.h.color_bounds(kRaised).has_value());
    EXPECT_FALSE(s.h.color_bounds(kSunken).has_value());
    EXPECT_TRUE(s.h.color_bounds(kOutline).has_value());
    EXPECT_FALSE(s.h.color_bounds(kHover).has_value()) << "not hovered";
    EXPECT_EQ(s.h.texts_equal("FIL2").size(), 1u);
    // Shadow, then body, then border: later shapes lie on top.
    const ImU32 body = current_visuals().inactive_fill.u32();
    // First draw orders must rise from shadow to body to raised bevel to outline.
    EXPECT_LT(s.h.first_order_of(kShadow), s.h.first_order_of(body));
    EXPECT_LT(s.h.first_order_of(body), s.h.first_order_of(kRaised));
    EXPECT_LT(s.h.first_order_of(kRaised), s.h.first_order_of(kOutline));
}

TEST(StyledButton, SelectedIsOnePointLowerWithAHaloAndADoubleLabel) {
    ButtonScene s;
    s.frame();
    const Rect resting = *s.body();
    const auto single = s.h.texts_equal("FIL2");
    ASSERT_EQ(single.size(), 1u);

    s.selected = true;
    s.frame();
    const auto body = s.body();
    ASSERT_TRUE(body.has_value());
    // Selected, the body sits one point lower than at rest.
    EXPECT_TRUE(near_rect(*body, shifted(resting, 1.0f), 0.01f));

    const Color accent = current_visuals().active_fill;
    // The halo is the accent fill at alpha 35, two points wider than the body on each side.
    const ImU32 halo = accent.with_alpha(35).u32();
    const auto halo_box = s.h.color_bounds(halo);
    ASSERT_TRUE(halo_box.has_value());
    EXPECT_TRUE(near_rect(*halo_box, grown(*body, 2.0f), 0.01f));
    EXPECT_LT(s.h.first_order_of(halo), s.h.first_order_of(accent.u32()))
        << "the halo lies under the body";

    const auto passes = s.h.texts_equal("FIL2");
    ASSERT_EQ(passes.size(), 2u);
    // The label is drawn twice, the second pass half a point to the right on the same line, and
    // both passes lie one point lower than the single resting label.
    EXPECT_FLOAT_EQ(passes[1].origin.x - passes[0].origin.x, 0.5f);
    EXPECT_FLOAT_EQ(passes[1].origin.y, passes[0].origin.y);
    EXPECT_FLOAT_EQ(passes[0].origin.y - single[0].origin.y, 1.0f) << "the label moves too";
    // A selected button uses the sunken bevel instead of the raised one.
    EXPECT_TRUE(s.h.color_bounds(kSunken).has_value());
    EXPECT_FALSE(s.h.color_bounds(kRaised).has_value());
    // The shadow stays where the resting button has it.
    EXPECT_TRUE(
        near_rect(*s.h.color_bounds(kShadow), grown(shifted(s.rect(), 1.5f), -kFringe), 0.01f));
}

struct HoverCase {
    bool selected;
    bool hovered;
    bool overlay;
};

std::string label_of(const HoverCase& c) {
    // Names a case by both flags, e.g. PlainHovered or SelectedAway.
    return std::string(c.selected ? "Selected" : "Plain") + (c.hovered ? "Hovered" : "Away");
}

class StyledButtonHover : public ::testing::TestWithParam<HoverCase> {};

TEST_P(StyledButtonHover, OverlayOnlyWhenHoveredAndNotSelected) {
    const HoverCase& c = GetParam();
    ButtonScene s;
    s.selected = c.selected;
    s.frame();
    // (700, 500) is far outside the button.
    s.h.mouse_move(c.hovered ? s.rect().center() : ImVec2(700, 500));
    s.frame();
    // The overlay is read from the second frame after the move.
    s.frame();
    const auto overlay = s.h.color_bounds(kHover);
    EXPECT_EQ(overlay.has_value(), c.overlay);
    if (overlay) {
        // When drawn, the overlay covers exactly the body's bounds.
        EXPECT_TRUE(near_rect(*overlay, *s.body(), 0.01f)) << "covers the body exactly";
    }
    // The hand cursor follows hover alone, selected or not, even where no overlay is drawn.
    EXPECT_EQ(s.h.mouse_cursor(), c.hovered ? ImGuiMouseCursor_Hand : ImGuiMouseCursor_Arrow);
}

// Only the plain, hovered button gets the overlay.
INSTANTIATE_TEST_SUITE_P(Table, StyledButtonHover,
                         ::testing::Values(HoverCase{false, false, false},
                                           HoverCase{false, true, true},
                                           HoverCase{true, true, false},
                                           HoverCase{true, false, false}),
                         test::ByLabel());

TEST(StyledButton, PressedSinksOnePointWithTheDarkBevelAndSpringsBack) {
    ButtonScene s;
    s.frame();
    const Rect resting = *s.body();
    s.h.mouse_move(s.rect().center());
    s.frame();
    s.h.mouse_down();
    s.frame();
    // Held over two frames, the second of which is inspected.
    s.frame();
    ASSERT_TRUE(s.body().has_value());
    // Pressed, the body sinks one point, like a selected one.
    EXPECT_TRUE(near_rect(*s.body(), shifted(resting, 1.0f), 0.01f));
    const auto bevel = s.h.color_bounds(kSunken);
    ASSERT_TRUE(bevel.has_value());
    EXPECT_FALSE(s.h.color_bounds(kRaised).has_value());
    // Top and left lines only, one point inside the sunk body's top and left edges and ending
    // one point short of its right and bottom ones. ImGui strokes lines through pixel centres
    // (+0.5); the opaque core of a 1.2-point line is 0.2 thick.
    const Rect r = s.rect();
    // Worked for an item that starts at (x, y): the bevel's core starts at x + 1.4 and y + 2.4,
    // the extra point in y being the sink, and ends at x + width - 0.5 and y + height + 0.5.
    EXPECT_NEAR(bevel->min.x, r.min.x + 1 + 0.5f - 0.1f, 0.02f);
    EXPECT_NEAR(bevel->min.y, r.min.y + 1 + 1 + 0.5f - 0.1f, 0.02f);
    EXPECT_NEAR(bevel->max.x, r.max.x - 1 + 0.5f, 0.02f);
    EXPECT_NEAR(bevel->max.y, r.max.y + 1 - 1 + 0.5f, 0.02f);
    EXPECT_EQ(s.h.texts_equal("FIL2").size(), 1u) << "a pressed label is not doubled";
    // No inactive fill at alpha 35 is drawn: pressing alone adds no halo.
    EXPECT_FALSE(s.h.color_bounds(current_visuals().inactive_fill.with_alpha(35).u32()).has_value())
        << "no halo unless selected";

    s.h.mouse_up();
    s.frame();
    s.frame();
    // Releasing over the button gives one click, and the body and the raised bevel return to their
    // resting state.
    EXPECT_EQ(s.clicks, 1);
    EXPECT_TRUE(near_rect(*s.body(), resting, 0.01f));
    EXPECT_TRUE(s.h.color_bounds(kRaised).has_value());
    EXPECT_FALSE(s.h.color_bounds(kSunken).has_value());
}

TEST(StyledButton, StaysSunkWhileHeldAfterThePointerLeaves) {
    ButtonScene s;
    s.frame();
    const Rect resting = *s.body();
    s.h.mouse_move(s.rect().center());
    s.frame();
    s.h.mouse_down();
    s.frame();
    // Moved to 40 points below the button while still held.
    s.h.mouse_move(ImVec2(s.rect().center().x, s.rect().max.y + 40));
    s.frame();
    s.frame();
    // The button stays sunk while held even with the pointer outside, and shows no hover overlay.
    EXPECT_TRUE(near_rect(*s.body(), shifted(resting, 1.0f), 0.01f));
    EXPECT_FALSE(s.h.color_bounds(kHover).has_value());
    s.h.mouse_up();
    s.frame();
    s.frame();
    // Releasing outside gives no click, and the body goes back to rest.
    EXPECT_EQ(s.clicks, 0);
    EXPECT_TRUE(near_rect(*s.body(), resting, 0.01f));
}

struct ColourCase {
    Theme theme;
    bool selected;
    Color body;
    Color text;
};

std::string label_of(const ColourCase& c) {
    // Names a case by the theme's settings text followed by Selected or Plain.
    return std::string(theme_settings_text(c.theme)) + (c.selected ? "Selected" : "Plain");
}

class StyledButtonColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(StyledButtonColours, BodyAndTextComeFromTheTheme) {
    const ColourCase& c = GetParam();
    ButtonScene s(c.theme);
    s.selected = c.selected;
    s.frame();
    const auto body = s.h.color_bounds(c.body.u32());
    ASSERT_TRUE(body.has_value());
    // The body is searched by the case's fill colour and must match the item rectangle less the
    // fringe, one point lower when selected.
    EXPECT_TRUE(
        near_rect(*body, grown(shifted(s.rect(), c.selected ? 1.0f : 0.0f), -kFringe), 0.01f));
    const auto labels = s.h.texts_equal("FIL2");
    // Two passes when selected, one when plain.
    ASSERT_EQ(labels.size(), c.selected ? 2u : 1u);
    for (const DrawnText& t : labels) {
        EXPECT_EQ(t.color, c.text.u32());
        EXPECT_FLOAT_EQ(t.size, 11.0f);
        // Each pass uses the regular face at 11 points, in the case's text colour.
        EXPECT_EQ(t.font, font(FontFace::Regular, 11));
        // Centred on the body (ImGui puts text on whole points, so within one point).
        EXPECT_NEAR(t.origin.x + text_size(FontFace::Regular, 11, "FIL2").x / 2, body->center().x,
                    1.0f);
        EXPECT_NEAR(t.origin.y + text_size(FontFace::Regular, 11, "FIL2").y / 2, body->center().y,
                    1.0f);
    }
}

// One row per theme and selection state, giving the fill and label colour each must draw.
INSTANTIATE_TEST_SUITE_P(
    Table, StyledButtonColours,
    ::testing::Values(ColourCase{Theme::Light, true, rgb(13, 71, 161), rgb(255, 255, 255)},
                      ColourCase{Theme::Dark, true, rgb(0, 230, 118), rgb(0, 0, 0)},
                      ColourCase{Theme::MediumDark, true, rgb(200, 150, 20), rgb(0, 0, 0)},
                      ColourCase{Theme::Colorful, true, rgb(255, 215, 0), rgb(0, 0, 0)},
                      ColourCase{Theme::Light, false, rgb(220, 223, 228), rgb(30, 30, 35)},
                      ColourCase{Theme::Dark, false, rgb(45, 45, 50), rgb(220, 220, 220)},
                      ColourCase{Theme::MediumDark, false, rgb(58, 64, 72), rgb(230, 230, 230)},
                      ColourCase{Theme::Colorful, false, rgb(32, 48, 64), rgb(240, 240, 240)}),
    test::ByLabel());

TEST(StyledButton, ShowsPictogramsOfTheAtlas) {
    // The test is skipped when the atlas has no glyph for the pictogram, since FindGlyphNoFallback
    // returns null then.
    if (font(FontFace::Regular, 11)->FindGlyphNoFallback(glyph_code(U'\U0001F4C2')) == nullptr) {
        GTEST_SKIP() << "the pictogram font is not installed";
    }
    ImGuiHarness h;
    h.frame([&] {
        apply_theme(build_theme_style(Theme::Dark));
        draw_styled_button("\U0001F4C2 Menu", false, 90, 22);
    });
    // The whole caption, pictogram included, comes out as one run.
    EXPECT_EQ(h.texts_equal("\U0001F4C2 Menu").size(), 1u);
}

TEST(StyledButton, FadesInsideADisabledBlock) {
    ImGuiHarness h;
    h.frame([&] {
        apply_theme(build_theme_style(Theme::Dark));
        // The button is drawn between BeginDisabled and EndDisabled.
        ImGui::BeginDisabled();
        draw_styled_button("X", false, 40, 20);
        ImGui::EndDisabled();
    });
    // ImGui scales the alpha byte by the style alpha and truncates.
    const auto alpha = static_cast<int>(255u * ImGui::GetStyle().DisabledAlpha);
    const Color body = build_theme_style(Theme::Dark).inactive_fill;
    const ImU32 faded = body.with_alpha(static_cast<std::uint8_t>(alpha)).u32();
    // The full-alpha fill must be absent and the faded one present.
    EXPECT_FALSE(h.color_bounds(body.u32()).has_value());
    EXPECT_TRUE(h.color_bounds(faded).has_value());
}

// --- LEDs -----------------------------------------------------------------------------------

struct LedCase {
    const char* name;
    // The LED function under test, called with on.
    void (*draw)(bool);
    bool on;
    // Side of the square item the LED takes in the layout.
    float box;
    Color body;
    float body_radius;
    float halo_radius; // 0: none
};

class Leds : public ::testing::TestWithParam<LedCase> {};

TEST_P(Leds, DrawAnOutlinedDiscOverTheirHaloAndTakeNoClicks) {
    const LedCase& c = GetParam();
    ImGuiHarness h;
    auto draw = [&] {
        c.draw(c.on);
        h.capture("led");
    };
    h.frame(draw);
    const CapturedItem& led = *h.item("led");
    EXPECT_FLOAT_EQ(led.rect.width(), c.box);
    EXPECT_FLOAT_EQ(led.rect.height(), c.box);
    // An id of 0 means the LED was added without an id, so ImGui cannot make it hovered or active.
    EXPECT_EQ(led.id, 0u) << "an LED is no interactive item";
    const ImVec2 centre = led.rect.center();
    // The square around a disc of the body radius, centred on the item.
    const Rect disc{ImVec2(centre.x - c.body_radius, centre.y - c.body_radius),
                    ImVec2(centre.x + c.body_radius, centre.y + c.body_radius)};

    const auto body = h.color_bounds(c.body.u32());
    ASSERT_TRUE(body.has_value());
    // The body's opaque vertices fill the disc's square less the fringe, within 0.05.
    EXPECT_TRUE(near_rect(*body, grown(disc, -kFringe), 0.05f));
    const auto outline = h.color_bounds(kOutline);
    ASSERT_TRUE(outline.has_value());
    EXPECT_NEAR(outline->center().x, centre.x, 0.05f);
    // The outline is a ring around the disc: centred on it, wider than 2r - 1 and narrower than 2r
    // + 3; for r = 4 that is between 7 and 11.
    EXPECT_GT(outline->width(), 2 * c.body_radius - 1.0f);
    EXPECT_LT(outline->width(), 2 * c.body_radius + 3.0f);
    // The body is drawn before its outline.
    EXPECT_LT(h.first_order_of(c.body.u32()), h.first_order_of(kOutline));

    // Counts every vertex whose alpha byte is exactly 40; used only to show that an LED without a
    // halo draws nothing at that alpha.
    int halo_vertices = 0;
    for (const DrawnVertex& v : h.vertices()) {
        halo_vertices += (v.color >> IM_COL32_A_SHIFT) == 40;
    }
    if (c.halo_radius > 0) {
        const auto halo = h.color_bounds(c.body.with_alpha(40).u32());
        ASSERT_TRUE(halo.has_value());
        // Worked for LedOn: halo 6.5 and body 4, so the disc's square grows by 6.5 - 4 - 0.5 = 2
        // on each side, from 8 to 12 points across.
        EXPECT_TRUE(near_rect(*halo, grown(disc, c.halo_radius - c.body_radius - kFringe), 0.05f));
        // The halo is drawn before the body, so it lies under it.
        EXPECT_LT(h.first_order_of(c.body.with_alpha(40).u32()), h.first_order_of(c.body.u32()));
    } else {
        EXPECT_EQ(halo_vertices, 0) << "no halo at all";
    }

    // Pressing on it activates nothing.
    h.click(centre, draw);
    EXPECT_FALSE(h.item("led")->active);
}

// The small LED has no halo when off; the others have one of 5.5 or 6.5 points around a body of
// 3.5 or 4.
INSTANTIATE_TEST_SUITE_P(
    Table, Leds,
    ::testing::Values(LedCase{"LedOn", draw_led, true, 14, palette::kSignalGreen, 4, 6.5f},
                      LedCase{"LedOff", draw_led, false, 14, rgb(229, 57, 53), 4, 6.5f},
                      LedCase{"SmallLedOn", draw_small_led, true, 12, palette::kSignalGreen, 3.5f,
                              5.5f},
                      LedCase{"SmallLedOff", draw_small_led, false, 12, rgb(80, 80, 85), 3.5f, 0}),
    test::ByLabel());

// --- selectable rows and tabs -------------------------------------------------------------

struct StrokeCase {
    Theme theme;
    Color fill;   // the selection fill
    Color stroke; // the selected label on it
};

std::string label_of(const StrokeCase& c) {
    // Named by the theme's settings text alone.
    return std::string(theme_settings_text(c.theme));
}

class SelectionStroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(SelectionStroke, SelectedLabelIsWrittenInTheStrokeOnTheFill) {
    const StrokeCase& c = GetParam();
    ImGuiHarness h;
    auto draw = [&] {
        apply_theme(build_theme_style(c.theme));
        // A selected row followed by an unselected one; the selected row is captured by name for
        // the hover part.
        draw_selectable("Choisi", true);
        h.capture("chosen");
        draw_selectable("Autre", false);
    };
    h.frame(draw);
    // The theme's normal text colour, read from the style's Colors table.
    const ImU32 text =
        ImGui::ColorConvertFloat4ToU32(current_visuals().style.Colors[ImGuiCol_Text]);
    const auto chosen = h.texts_equal("Choisi");
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].color, c.stroke.u32());
    const auto fill = h.color_bounds(c.fill.u32());
    ASSERT_TRUE(fill.has_value()) << "no selection fill";
    // The label's centre must lie on the fill, allowing one point.
    EXPECT_TRUE(grown(*fill, 1).contains(chosen[0].rect.center()));
    const auto other = h.texts_equal("Autre");
    ASSERT_EQ(other.size(), 1u);
    // The unselected row keeps the normal text colour.
    EXPECT_EQ(other[0].color, text);

    // Hovered, the row shows the hovered fill and the label its usual text colour.
    h.mouse_move(h.item("chosen")->rect.center());
    // Two frames after the move, so the row is drawn as hovered.
    h.frames(2, draw);
    const auto hovered = h.texts_equal("Choisi");
    ASSERT_EQ(hovered.size(), 1u);
    // Hovered, the selected label goes back to the normal text colour and the hovered fill is
    // drawn.
    EXPECT_EQ(hovered[0].color, text);
    EXPECT_TRUE(h.color_bounds(current_visuals().hovered_fill.u32()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelectionStroke,
    ::testing::Values(StrokeCase{Theme::Dark, rgb(0, 230, 118), rgb(0, 0, 0)},
                      StrokeCase{Theme::MediumDark, rgb(150, 120, 20), rgb(0, 0, 0)},
                      StrokeCase{Theme::Colorful, rgb(255, 215, 0), rgb(0, 0, 0)},
                      StrokeCase{Theme::Light, rgb(13, 71, 161), rgb(255, 255, 255)}),
    test::ByLabel());

TEST(DrawingHelpers, ACentredItemStartsOnAWholePointAndNeverLeftOfTheRoom) {
    // The offset is half the spare room, rounded down to a whole point and never negative: (100 -
    // 30) / 2 = 35, and equal widths give 0.
    EXPECT_FLOAT_EQ(centred_offset(100, 30), 35);
    EXPECT_FLOAT_EQ(centred_offset(100, 31), 34); // 34.5 falls to the whole point
    EXPECT_FLOAT_EQ(centred_offset(100, 100), 0);
    EXPECT_FLOAT_EQ(centred_offset(20, 30), 0); // wider than the room: at its left
}

// --- text helpers ---------------------------------------------------------------------------

TEST(TextHelpers, LabelsTakeTheirFaceSizeAndColour) {
    const struct {
        FontFace face;
        float size;
        Color colour;
        const char* text;
    } cases[] = {
        {FontFace::Bold, 11, rgb(100, 200, 255), "MÉTROLOGIE"},
        {FontFace::Italic, 11, rgb(160, 160, 160), "(Modifiez le fichier)"},
        {FontFace::MonoBold, 22, rgb(255, 110, 64), "14.074.000"},
    };
    for (const auto& c : cases) {
        ImGuiHarness h;
        // A new harness for each case; text_colored is drawn with no theme applied.
        h.frame([&] { text_colored(c.face, c.size, c.colour, c.text); });
        const auto runs = h.texts_equal(c.text);
        ASSERT_EQ(runs.size(), 1u) << c.text;
        EXPECT_EQ(runs[0].color, c.colour.u32());
        // The run must use exactly the font that font(face, size) returns, at that font's
        // FontSize.
        EXPECT_EQ(runs[0].font, font(c.face, c.size));
        EXPECT_NEAR(runs[0].size, font(c.face, c.size)->FontSize, 0.01f);
        const ImVec2 extent = text_size(c.face, c.size, c.text);
        // The width must be within two points of text_size's measure for the same face and size.
        EXPECT_NEAR(runs[0].rect.width(), extent.x, 2.0f);
    }
}

TEST(TextHelpers, StyledTextUsesTheThemesLabelColour) {
    ImGuiHarness h;
    h.frame([&] {
        apply_theme(build_theme_style(Theme::Light));
        // text_styled takes no colour; under the Light theme it must draw in the palette's light
        // label colour.
        text_styled(FontFace::Regular, 13, "Filtre:");
    });
    const auto runs = h.texts_equal("Filtre:");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].color, palette::kLightLabel.u32());
}

// --- framed group ---------------------------------------------------------------------------

TEST(FramedGroup, WrapsItsContentInMarginsOnAFillBelowIt) {
    // Each theme's frame fill and border colour.
    const struct {
        Theme theme;
        Color fill;
        Color border;
    } cases[] = {{Theme::Dark, rgb(25, 25, 30), rgb(45, 45, 50)},
                 {Theme::Light, rgb(233, 235, 238), rgb(200, 203, 208)}};
    for (const auto& c : cases) {
        ImGuiHarness h;
        float outer_avail = 0;
        float inner_avail = 0;
        h.frame([&] {
            apply_theme(build_theme_style(c.theme));
            outer_avail = ImGui::GetContentRegionAvail().x;
            {
                // The group lasts for this scope; its closing brace ends it, and the capture right
                // after names the group's own item "frame".
                FramedGroup frame;
                inner_avail = ImGui::GetContentRegionAvail().x;
                draw_styled_button("REGLAGES", false, 120, 26);
                h.capture("content");
            }
            h.capture("frame");
            ImGui::TextUnformatted("after");
            h.capture("after");
        });
        const Rect content = h.item("content")->rect;
        const Rect frame = h.item("frame")->rect;
        // A margin of 12 on every side: the group's item is the content grown by 12, and the room
        // inside is 24 narrower.
        EXPECT_TRUE(near_rect(frame, grown(content, 12), 0.001f));
        EXPECT_FLOAT_EQ(inner_avail, outer_avail - 24);
        // The next item starts one ItemSpacing.y below the group.
        EXPECT_FLOAT_EQ(h.item("after")->rect.min.y, frame.max.y + ImGui::GetStyle().ItemSpacing.y);

        const auto fill = h.color_bounds(c.fill.u32());
        ASSERT_TRUE(fill.has_value());
        // The fill covers the whole group less the fringe.
        EXPECT_TRUE(near_rect(*fill, grown(frame, -kFringe), 0.01f));
        const auto border = h.color_bounds(c.border.u32(), grown(frame, 3));
        ASSERT_TRUE(border.has_value());
        // The border, searched within 3 points of the group, must lie within 1.6 of its rectangle.
        EXPECT_TRUE(near_rect(*border, frame, 1.6f));
        // Corner radius 8: no fill reaches into the corners.
        for (const DrawnVertex& v : h.vertices()) {
            // Worked: a fill vertex on the group's own corner would be 0 away; with radius 8,
            // every fill vertex must be more than two points from the top-left corner.
            if (v.color == c.fill.u32()) {
                EXPECT_GT(std::hypot(v.pos.x - frame.min.x, v.pos.y - frame.min.y), 2.0f);
            }
        }
        // Painted last but lying under the content.
        const ThemeVisuals& vis = current_visuals();
        // In draw order the group's fill comes before the button's body, and its border before the
        // button's shadow.
        EXPECT_LT(h.first_order_of(c.fill.u32()), h.first_order_of(vis.inactive_fill.u32()));
        EXPECT_LT(h.first_order_of(c.border.u32()), h.first_order_of(kShadow));
    }
}

TEST(FramedGroup, NestsAndTakesACustomStyle) {
    ImGuiHarness h;
    // A custom style: margins of 8 by 6, rounding 4, a one-point green border and its own fill.
    FrameStyle block;
    block.inner_margin = ImVec2(8, 6);
    block.rounding = 4;
    block.border_width = 1;
    block.border = palette::kSignalGreen;
    block.fill = rgb(33, 33, 38);
    h.frame([&] {
        apply_theme(build_theme_style(Theme::Dark));
        FramedGroup outer;
        {
            FramedGroup inner(block);
            draw_small_led(true);
            h.capture("led");
            // end() is called explicitly so that the capture right after names the inner group;
            // the outer group is ended the same way.
            inner.end();
            h.capture("inner");
        }
        ImGui::TextUnformatted("VFO B");
        h.capture("text");
        outer.end();
        h.capture("outer");
    });
    const Rect led = h.item("led")->rect;
    const Rect inner = h.item("inner")->rect;
    const Rect outer = h.item("outer")->rect;
    // The inner group is the LED's box grown by 8 across and 6 up and down.
    EXPECT_TRUE(near_rect(
        inner, Rect{ImVec2(led.min.x - 8, led.min.y - 6), ImVec2(led.max.x + 8, led.max.y + 6)},
        0.001f));
    // The outer group keeps the default 12 around the inner group and below the text; only a lower
    // bound is checked on the right.
    EXPECT_FLOAT_EQ(outer.min.x, inner.min.x - 12);
    EXPECT_FLOAT_EQ(outer.min.y, inner.min.y - 12);
    EXPECT_FLOAT_EQ(outer.max.y, h.item("text")->rect.max.y + 12);
    EXPECT_GE(outer.max.x, inner.max.x + 12);
    // The outer group's default fill is the theme's noninteractive fill.
    const int outer_fill = h.first_order_of(current_visuals().noninteractive_fill.u32());
    const int inner_fill = h.first_order_of(IM_COL32(33, 33, 38, 255));
    const int led_body = h.first_order_of(palette::kSignalGreen.u32());
    ASSERT_GE(outer_fill, 0);
    ASSERT_GE(inner_fill, 0);
    // Fills are ordered outer, inner, then the LED's body, so each lies under what it holds.
    EXPECT_LT(outer_fill, inner_fill);
    EXPECT_LT(inner_fill, led_body);
}

TEST(Separator, DrawsTheBorderColourAcrossTheAvailableWidth) {
    ImGuiHarness h;
    float avail = 0;
    h.frame([&] {
        apply_theme(build_theme_style(Theme::MediumDark));
        avail = ImGui::GetContentRegionAvail().x;
        // A separator item 6 points high.
        draw_separator(6);
        h.capture("sep");
    });
    const Rect item = h.item("sep")->rect;
    // The item takes the given height and the full available width.
    EXPECT_FLOAT_EQ(item.height(), 6);
    EXPECT_FLOAT_EQ(item.width(), avail);
    // Searched within 2 points of the item, in the border colour the test expects for MediumDark.
    const auto line = h.color_bounds(IM_COL32(68, 74, 82, 255), grown(item, 2));
    ASSERT_TRUE(line.has_value());
    // Through the item's middle (ImGui strokes through pixel centres, +0.5), 1.5 points wide:
    // the opaque core of an anti-aliased line is one point thinner than the line.
    EXPECT_NEAR(line->center().y, item.min.y + 3 + 0.5f, 0.01f);
    EXPECT_NEAR(line->height(), 1.5f - 1.0f, 0.01f);
    // Worked for height 6: the line's centre is at min.y + 3 + 0.5, and it runs from min.x to
    // max.x, both ends half a point to the right.
    EXPECT_NEAR(line->min.x, item.min.x + 0.5f, 0.01f);
    EXPECT_NEAR(line->max.x, item.max.x + 0.5f, 0.01f);
}

} // namespace
} // namespace talvane::gui
