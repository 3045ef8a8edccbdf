// Where a hover tip's native window goes: under the main window's frame as the window manager
// draws it, or under the pointer and clear of it, always on the screen.
#include "gui/view/hover_tip_window.hpp"

#include <gtest/gtest.h>

#include "support/param_name.hpp"

namespace talvane::gui {
namespace {

using test::PrintTo;

// The main window under a window manager: a 24-point title bar and 4-point borders around
// its 900 x 45 client area at (10, 24).
ViewportFrame framed_bar() {
    ViewportFrame frame;
    frame.outer_position = ImVec2(6, 0);
    frame.outer_size = ImVec2(908, 73);
    frame.inner_position = ImVec2(10, 24);
    frame.inner_size = ImVec2(900, 45);
    return frame;
}

TEST(HoverTipPlacement, TheBarsTipGoesUnderItsFrameAndTheOthersUnderThePointer) {
    const TipPlacement bar = tip_placement_of(framed_bar(), true);
    EXPECT_EQ(bar.client_origin.x, 10.0f);
    EXPECT_EQ(bar.client_origin.y, 24.0f);
    EXPECT_EQ(bar.frame_bottom, 73.0f) << "under the frame's lower border, not over the bar";
    EXPECT_TRUE(bar.under_frame);
    ViewportFrame bare; // no window manager: no frame around the client area
    bare.outer_position = bare.inner_position = ImVec2(400, 100);
    bare.outer_size = bare.inner_size = ImVec2(280, 545);
    const TipPlacement floating = tip_placement_of(bare, false);
    EXPECT_EQ(floating.frame_bottom, 645.0f);
    EXPECT_FALSE(floating.under_frame);
}

struct PlacementCase {
    const char* name;
    ImVec2 pointer;
    std::optional<float> under;
    ImVec2 size;
    ImVec4 screen;
    ImVec2 expected;
};

class HoverTipPosition : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(HoverTipPosition, StaysOnTheScreenAndOffThePointer) {
    const PlacementCase& c = GetParam();
    const HoverTip tip{"texte", c.pointer, c.under};
    const ImVec2 at = hover_tip_position(tip, c.size, c.screen);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
    const bool over_pointer = c.pointer.x >= at.x && c.pointer.x < at.x + c.size.x &&
                              c.pointer.y >= at.y && c.pointer.y < at.y + c.size.y;
    EXPECT_FALSE(over_pointer) << "the pointer would enter the tip and take it away";
}

const ImVec4 kScreen{0, 0, 1920, 1080};

INSTANTIATE_TEST_SUITE_P(
    Table, HoverTipPosition,
    ::testing::Values(
        PlacementCase{"UnderTheBarsFrame", {270, 44}, 73.0f, {600, 30}, kScreen, {0, 73}},
        PlacementCase{"UnderThePointer", {500, 300}, std::nullopt, {400, 30}, kScreen, {300, 320}},
        PlacementCase{
            "AtTheScreensRightEdge", {1900, 300}, std::nullopt, {400, 30}, kScreen, {1520, 320}},
        PlacementCase{"AboveThePointerAtTheBottom",
                      {500, 1070},
                      std::nullopt,
                      {400, 30},
                      kScreen,
                      {300, 1036}},
        PlacementCase{
            "WiderThanTheScreen", {500, 300}, std::nullopt, {2500, 30}, kScreen, {0, 320}},
        PlacementCase{"OnASecondScreen",
                      {1930, 100},
                      std::nullopt,
                      {400, 30},
                      {1920, 0, 1280, 1024},
                      {1920, 120}}),
    test::ByLabel());

} // namespace
} // namespace talvane::gui
