// A headless ImGui context for window and widget tests: frames without a display, simulated
// mouse and keyboard input, and a read-back of what the frame drew.
//
//     ImGuiHarness h;                       // 800 x 600, the shared font atlas
//     bool clicked = false;
//     auto draw = [&] { clicked |= draw_styled_button("OK", false, 80, 22); h.capture("ok"); };
//     h.frame(draw);                        // lay out once to learn where the button is
//     h.click(h.item("ok")->rect.center(), draw);
//     h.texts_equal("OK");                  // the label's glyph runs, with colour and place
//     h.vertices_in(rect);                  // shapes' vertices there, in drawing order
//
// Input calls change ImGuiIO and are taken by the next frame(). Keys are SDL scancodes, mapped
// into io.KeyMap the way the SDL host maps them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace talvane::gui {

struct Rect {
    ImVec2 min;
    ImVec2 max;

    ImVec2 center() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    bool contains(ImVec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// One vertex of the last frame. `order` is its place in drawing order across all draw lists
// (first use by an index); `glyph` marks vertices of text.
struct DrawnVertex {
    ImVec2 pos;
    ImVec2 uv;
    ImU32 color = 0;
    int order = 0;
    bool glyph = false;
};

// One run of text decoded from glyph quads: consecutive glyphs of one font, size and colour
// on one baseline. `rect` spans the inked glyph boxes; `origin` is where ImGui placed the
// text (the pen's start and the line's top), so two passes of one label differ only there.
struct DrawnText {
    std::string text;
    Rect rect;
    ImVec2 origin;
    ImU32 color = 0;
    float size = 0.0f;
    const ImFont* font = nullptr;
    int order = 0;
};

// An item remembered with capture() during a frame.
struct CapturedItem {
    std::string name;
    ImGuiID id = 0;
    Rect rect;
    bool hovered = false;
    bool active = false;
};

class ImGuiHarness {
public:
    explicit ImGuiHarness(ImVec2 display_size = ImVec2(800, 600), float delta_time = 1.0f / 60);
    ~ImGuiHarness();
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    ImGuiContext* context() const { return context_; }
    // The context's IO (the context is made current first).
    ImGuiIO& io();

    // One frame: NewFrame, `draw` inside a borderless window covering the display, Render.
    // The context stays current afterwards.
    void frame(const std::function<void()>& draw);
    void frames(int count, const std::function<void()>& draw);
    int frame_count() const { return frame_count_; }

    // Input for the next frame.
    void mouse_move(ImVec2 pos);
    void mouse_down(int button = ImGuiMouseButton_Left);
    void mouse_up(int button = ImGuiMouseButton_Left);
    void wheel(float vertical, float horizontal = 0.0f);
    void key_down(int scancode); // Ctrl, Shift, Alt and GUI keys also set io.Key* modifiers
    void key_up(int scancode);
    void type_text(std::string_view utf8);

    // Gestures, one frame per step: move there, press, release (3 frames).
    void click(ImVec2 at, const std::function<void()>& draw, int button = ImGuiMouseButton_Left);
    // Key down in one frame, up in the next (2 frames).
    void press_key(int scancode, const std::function<void()>& draw);

    // Inside a frame: remembers ImGui's last item under `name`. Captures of a frame replace
    // those of the frame before.
    void capture(std::string_view name);
    const CapturedItem* item(std::string_view name) const;
    const CapturedItem* item(ImGuiID id) const;

    // What the last frame drew, in drawing order (later lies on top).
    std::vector<DrawnVertex> vertices() const;
    // Vertices whose position lies inside `area` (edges included).
    std::vector<DrawnVertex> vertices_in(const Rect& area) const;
    // Bounding box of the non-text vertices painted exactly `color`, inside `area` if given.
    // Anti-aliased fills put their opaque vertices half a point inside the shape (the fringe
    // is the same colour at alpha 0); lines run through pixel centres, 0.5 below/right.
    std::optional<Rect> color_bounds(ImU32 color, std::optional<Rect> area = std::nullopt) const;
    // Drawing order of the first non-text vertex of exactly `color`, or -1.
    int first_order_of(ImU32 color) const;

    std::vector<DrawnText> texts() const;
    std::vector<DrawnText> texts_equal(std::string_view text) const;

    // The cursor the last frame asked for.
    ImGuiMouseCursor mouse_cursor() const;

private:
    struct GlyphIndex;
    void make_current() const;
    const GlyphIndex& glyph_index() const;

    ImGuiContext* context_ = nullptr;
    std::vector<CapturedItem> captures_;
    int frame_count_ = 0;
    mutable std::unique_ptr<GlyphIndex> glyphs_;
};

} // namespace talvane::gui
