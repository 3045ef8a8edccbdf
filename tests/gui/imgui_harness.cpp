/*
 * Runs a private ImGui context on the shared font atlas, one frame at a time, with input written
 * into its ImGuiIO, then reads the last frame's draw data back. vertices() walks each draw list's
 * indices to list vertices in first-use order, and marks as text the four-vertex quads whose
 * texture corners match a glyph's box. It finds those glyphs through an index keyed by each
 * glyph's top-left UV, built on first use. texts() joins the marked quads into runs of one font,
 * size, colour and line, recovering the pen from the glyph metrics; color_bounds() and
 * first_order_of() look only at the unmarked vertices. Every read-back rebuilds from the current
 * draw data, so it sees only the latest frame.
 */
#include "imgui_harness.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <SDL2/SDL_scancode.h>
#include <imgui_internal.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/window_host.hpp"

namespace talvane::gui {

namespace {

// Encodes one code point as one to four UTF-8 bytes by range. For example, U+00E9 gives 0xC0 |
// (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
void append_utf8(std::string& out, unsigned int c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Packs the raw bit patterns of u (high half) and v (low half) into one key. Two UVs therefore
// match only when they are bit-identical, and 0.0f and -0.0f give different keys.
std::uint64_t uv_key(ImVec2 uv) {
    std::uint32_t u = 0;
    std::uint32_t v = 0;
    std::memcpy(&u, &uv.x, sizeof u);
    std::memcpy(&v, &uv.y, sizeof v);
    return (static_cast<std::uint64_t>(u) << 32) | v;
}

// A glyph paired with the font it belongs to. Both pointers point into the shared atlas's fonts.
struct GlyphRef {
    const ImFont* font;
    const ImFontGlyph* glyph;
};

bool same_uv(ImVec2 a, float u, float v) {
    return a.x == u && a.y == v;
}

// Absolute tolerance with the bound included: near(1.0, 1.01, 0.01) holds.
bool near(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// Every visible glyph of the atlas by the top-left corner of its texture box, which untextured
// shapes (the white pixel) never use. The fonts of one size share the pixels of the pictograms
// beyond U+FFFF: such a corner names a glyph in each of them.
struct ImGuiHarness::GlyphIndex {
    // A key holds several refs when fonts share a pictogram's pixels. The refs are in atlas font
    // order, so front() is the earliest font.
    std::unordered_map<std::uint64_t, std::vector<GlyphRef>> by_uv;
};

// Built on the first call and kept for the harness's life. Glyphs without the Visible flag get no
// entry, so their quads are never marked as text.
const ImGuiHarness::GlyphIndex& ImGuiHarness::glyph_index() const {
    if (!glyphs_) {
        glyphs_ = std::make_unique<GlyphIndex>();
        for (const ImFont* f : context_->IO.Fonts->Fonts) {
            for (const ImFontGlyph& g : f->Glyphs) {
                if (g.Visible) {
                    glyphs_->by_uv[uv_key(ImVec2(g.U0, g.V0))].push_back(GlyphRef{f, &g});
                }
            }
        }
    }
    return *glyphs_;
}

ImGuiHarness::ImGuiHarness(ImVec2 display_size, float delta_time) {
    // Every harness uses the one shared atlas, so font pointers seen in draw data compare equal to
    // those handed out by the program's font helpers.
    context_ = ImGui::CreateContext(shared_fonts().atlas());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // With no ini or log file names, tests write no files to disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = display_size;
    io.DeltaTime = delta_time;
    io.BackendPlatformName = "talvane_test_harness";
    // ImGui's "no mouse" position, so nothing is hovered until mouse_move() is called.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    map_sdl_keys(io);
    // Fetching the texture data builds the atlas once. NewFrame needs a built atlas, and
    // glyph_index() reads its glyph tables.
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
}

// ImGui leaves no context current when the current one is destroyed; another stays current.
ImGuiHarness::~ImGuiHarness() {
    ImGui::DestroyContext(context_);
}

void ImGuiHarness::make_current() const {
    ImGui::SetCurrentContext(context_);
}

ImGuiIO& ImGuiHarness::io() {
    make_current();
    return ImGui::GetIO();
}

void ImGuiHarness::frame(const std::function<void()>& draw) {
    ImGuiIO& in = io();
    const bool* down = in.KeysDown;
    // Modifier flags are derived from the scancodes held down, so key_down(SDL_SCANCODE_LCTRL)
    // sets KeyCtrl at the next frame without a separate call.
    in.KeyCtrl = down[SDL_SCANCODE_LCTRL] || down[SDL_SCANCODE_RCTRL];
    in.KeyShift = down[SDL_SCANCODE_LSHIFT] || down[SDL_SCANCODE_RSHIFT];
    in.KeyAlt = down[SDL_SCANCODE_LALT] || down[SDL_SCANCODE_RALT];
    in.KeySuper = down[SDL_SCANCODE_LGUI] || down[SDL_SCANCODE_RGUI];
    // Cleared before the callback runs, so item() only sees captures made in this frame.
    captures_.clear();

    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(in.DisplaySize);
    // NoBringToFrontOnFocus keeps this full-display window beneath any window that `draw` opens,
    // even after a click on it.
    ImGui::Begin("##harness", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    if (draw) {
        draw();
    }
    ImGui::End();
    ImGui::Render();
    // ImGui clears these in EndFrame; cleared here too so that no gesture leaks a wheel step.
    in.MouseWheel = 0.0f;
    in.MouseWheelH = 0.0f;
    // Counts finished frames; click() adds three and press_key() adds two.
    ++frame_count_;
}

void ImGuiHarness::frames(int count, const std::function<void()>& draw) {
    for (int i = 0; i < count; ++i) {
        frame(draw);
    }
}

void ImGuiHarness::mouse_move(ImVec2 pos) {
    io().MousePos = pos;
}
void ImGuiHarness::mouse_down(int button) {
    // `button` indexes MouseDown directly, so it must lie within that array (ImGui's five
    // buttons).
    io().MouseDown[button] = true;
}
void ImGuiHarness::mouse_up(int button) {
    io().MouseDown[button] = false;
}

void ImGuiHarness::wheel(float vertical, float horizontal) {
    ImGuiIO& in = io();
    // Adds rather than sets: several wheel() calls before one frame add up, and frame() zeroes the
    // total afterwards.
    in.MouseWheel += vertical;
    in.MouseWheelH += horizontal;
}

void ImGuiHarness::key_down(int scancode) {
    // The SDL scancode indexes KeysDown directly, so it must be below that array's size.
    io().KeysDown[scancode] = true;
}
void ImGuiHarness::key_up(int scancode) {
    io().KeysDown[scancode] = false;
}

void ImGuiHarness::type_text(std::string_view utf8) {
    add_typed_text(io(), utf8);
}

// Three frames are needed: the first lets ImGui see the pointer over the item, the second presses
// and activates it, and the third releases it, which is when ImGui reports a click.
void ImGuiHarness::click(ImVec2 at, const std::function<void()>& draw, int button) {
    mouse_move(at);
    frame(draw);
    mouse_down(button);
    frame(draw);
    mouse_up(button);
    frame(draw);
}

void ImGuiHarness::press_key(int scancode, const std::function<void()>& draw) {
    key_down(scancode);
    frame(draw);
    key_up(scancode);
    frame(draw);
}

// Reads ImGui's last-item state, so it must run inside the draw callback right after the item is
// drawn. hovered and active are as of this frame.
void ImGuiHarness::capture(std::string_view name) {
    CapturedItem item;
    item.name = std::string(name);
    item.id = ImGui::GetItemID();
    item.rect = Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    item.hovered = ImGui::IsItemHovered();
    item.active = ImGui::IsItemActive();
    captures_.push_back(std::move(item));
}

const CapturedItem* ImGuiHarness::item(std::string_view name) const {
    // Searches from the back, so when a name is captured twice in one frame, the later capture
    // wins.
    for (auto it = captures_.rbegin(); it != captures_.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

const CapturedItem* ImGuiHarness::item(ImGuiID id) const {
    for (auto it = captures_.rbegin(); it != captures_.rend(); ++it) {
        if (it->id == id) {
            return &*it;
        }
    }
    return nullptr;
}

std::vector<DrawnVertex> ImGuiHarness::vertices() const {
    make_current();
    std::vector<DrawnVertex> out;
    const ImDrawData* data = ImGui::GetDrawData();
    // Before the first frame, or when rendering produced nothing, the result is empty.
    if (data == nullptr || !data->Valid) {
        return out;
    }
    const auto& glyphs = glyph_index().by_uv;
    int order = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList& list = *data->CmdLists[l];
        // Indices are local to each list, so the first-use flags restart for every list.
        std::vector<bool> seen(static_cast<std::size_t>(list.VtxBuffer.Size), false);
        const std::size_t first = out.size();
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // Callback commands carry no vertices.
            if (cmd.UserCallback != nullptr) {
                continue;
            }
            for (unsigned int i = 0; i < cmd.ElemCount; ++i) {
                const unsigned int index = cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + i];
                // Counts each vertex once, at its first use. A rectangle's six indices give four
                // vertices, and indices past the buffer are skipped.
                if (index >= seen.size() || seen[index]) {
                    continue;
                }
                seen[index] = true;
                const ImDrawVert& v = list.VtxBuffer[static_cast<int>(index)];
                out.push_back(DrawnVertex{v.pos, v.uv, v.col, order++, false});
            }
        }
        // Glyph quads: four vertices in ImGui's order with the corners of one glyph's box.
        for (std::size_t i = first; i + 3 < out.size(); ++i) {
            const auto found = glyphs.find(uv_key(out[i].uv));
            if (found == glyphs.end()) {
                continue;
            }
            // Only the first candidate's box is checked against the other three corners.
            const ImFontGlyph& g = *found->second.front().glyph;
            if (same_uv(out[i + 1].uv, g.U1, g.V0) && same_uv(out[i + 2].uv, g.U1, g.V1) &&
                same_uv(out[i + 3].uv, g.U0, g.V1)) {
                for (std::size_t k = i; k < i + 4; ++k) {
                    out[k].glyph = true;
                }
                i += 3;
            }
        }
    }
    return out;
}

std::vector<DrawnVertex> ImGuiHarness::vertices_in(const Rect& area) const {
    std::vector<DrawnVertex> all = vertices();
    std::erase_if(all, [&](const DrawnVertex& v) { return !area.contains(v.pos); });
    return all;
}

std::optional<Rect> ImGuiHarness::color_bounds(ImU32 color, std::optional<Rect> area) const {
    std::optional<Rect> box;
    for (const DrawnVertex& v : vertices()) {
        // Text vertices are excluded, so a label in the same colour as a fill does not widen the
        // fill's box.
        if (v.glyph || v.color != color || (area && !area->contains(v.pos))) {
            continue;
        }
        if (!box) {
            // The box spans vertex positions only. Under the note in the header, an anti-aliased
            // fill's box lies half a point inside the shape.
            box = Rect{v.pos, v.pos};
        } else {
            box->min = ImVec2(std::min(box->min.x, v.pos.x), std::min(box->min.y, v.pos.y));
            box->max = ImVec2(std::max(box->max.x, v.pos.x), std::max(box->max.y, v.pos.y));
        }
    }
    return box;
}

int ImGuiHarness::first_order_of(ImU32 color) const {
    for (const DrawnVertex& v : vertices()) {
        if (!v.glyph && v.color == color) {
            // vertices() is in drawing order, so the first match is the earliest-drawn vertex of
            // that colour.
            return v.order;
        }
    }
    return -1;
}

std::vector<DrawnText> ImGuiHarness::texts() const {
    const std::vector<DrawnVertex> all = vertices();
    const auto& glyphs = glyph_index().by_uv;
    std::vector<DrawnText> runs;
    float next_pen = 0.0f;
    bool open = false;
    for (std::size_t i = 0; i + 3 < all.size(); ++i) {
        // Any non-text vertex closes the open run, so text drawn after a shape starts a new run
        // even on the same line.
        if (!all[i].glyph) {
            open = false;
            continue;
        }
        // A shared glyph belongs to the font of the text around it: the run it continues, else
        // the next glyph's that names one font.
        const std::vector<GlyphRef>& candidates = glyphs.at(uv_key(all[i].uv));
        GlyphRef ref = candidates.front();
        if (candidates.size() > 1) {
            const ImFont* around = nullptr;
            // A run only lends its font to the glyph when the colours match.
            if (open && runs.back().color == all[i].color) {
                around = runs.back().font;
            }
            const auto in_candidates = [&](const ImFont* f) {
                return std::find_if(candidates.begin(), candidates.end(),
                                    [&](const GlyphRef& c) { return c.font == f; });
            };
            if (around == nullptr || in_candidates(around) == candidates.end()) {
                around = nullptr;
                // Steps one quad at a time through the following glyphs until one belongs to a
                // single font. If there is none, `around` stays null and the first candidate is
                // kept.
                for (std::size_t j = i + 4; j + 3 < all.size() && all[j].glyph; j += 4) {
                    const std::vector<GlyphRef>& next = glyphs.at(uv_key(all[j].uv));
                    if (next.size() == 1) {
                        around = next.front().font;
                        break;
                    }
                }
            }
            if (const auto match = in_candidates(around); match != candidates.end()) {
                ref = *match;
            }
        }
        const ImFontGlyph& g = *ref.glyph;
        const ImVec2 top_left = all[i].pos;
        const ImVec2 bottom_right = all[i + 2].pos;
        // The scale is the drawn width over the glyph's own width, or the heights when the glyph
        // has zero width. For example, X0 = 1 and X1 = 9 drawn 16 wide gives a scale of 2.
        const float scale = g.X1 != g.X0 ? (bottom_right.x - top_left.x) / (g.X1 - g.X0)
                                         : (bottom_right.y - top_left.y) / (g.Y1 - g.Y0);
        // Removes the glyph's offset from the pen. For example, top_left.x = 101, X0 = 1 and scale
        // 1 give a pen of 100.
        const float pen = top_left.x - g.X0 * scale;
        const float line_top = top_left.y - g.Y0 * scale;
        const float size = ref.font->FontSize * scale;
        const ImU32 color = all[i].color;

        bool joins = false;
        int spaces = 0;
        if (open) {
            DrawnText& run = runs.back();
            // A glyph extends the run only with the same font and colour, and a size and line top
            // within 0.01.
            if (run.font == ref.font && run.color == color && near(run.size, size, 0.01f) &&
                near(run.origin.y, line_top, 0.01f)) {
                if (near(pen, next_pen, 0.01f)) {
                    joins = true;
                } else if (pen > next_pen) {
                    // Spaces leave no quad; a gap of whole space advances stands for them.
                    const ImFontGlyph* space = ref.font->FindGlyphNoFallback(' ');
                    const float advance = space != nullptr ? space->AdvanceX * scale : 0.0f;
                    if (advance > 0.0f) {
                        // For example, next_pen = 100, pen = 114 and a space advance of 3.5 give a
                        // count of 4, so four spaces are inserted. A count more than 0.02 from a
                        // whole number starts a new run instead.
                        const float count = (pen - next_pen) / advance;
                        if (near(count, std::round(count), 0.02f)) {
                            joins = true;
                            spaces = static_cast<int>(std::round(count));
                        }
                    }
                }
            }
        }
        if (!joins) {
            DrawnText run;
            run.rect = Rect{top_left, bottom_right};
            run.origin = ImVec2(pen, line_top);
            run.color = color;
            run.size = size;
            run.font = ref.font;
            run.order = all[i].order;
            runs.push_back(std::move(run));
        }
        DrawnText& run = runs.back();
        // Inserted spaces come before this glyph's character.
        run.text.append(static_cast<std::size_t>(spaces), ' ');
        append_utf8(run.text, g.Codepoint);
        run.rect.min =
            ImVec2(std::min(run.rect.min.x, top_left.x), std::min(run.rect.min.y, top_left.y));
        run.rect.max = ImVec2(std::max(run.rect.max.x, bottom_right.x),
                              std::max(run.rect.max.y, bottom_right.y));
        // The next glyph joins directly only if it starts at this pen plus the glyph's scaled
        // advance.
        next_pen = pen + g.AdvanceX * scale;
        open = true;
        i += 3;
    }
    // Pictograms are baked under stand-in code points; give back the program's own text.
    for (DrawnText& run : runs) {
        run.text = native_text(run.text);
    }
    return runs;
}

std::vector<DrawnText> ImGuiHarness::texts_equal(std::string_view text) const {
    std::vector<DrawnText> all = texts();
    // Only whole runs that equal `text` are kept; a run that merely contains it is dropped.
    std::erase_if(all, [&](const DrawnText& t) { return t.text != text; });
    return all;
}

ImGuiMouseCursor ImGuiHarness::mouse_cursor() const {
    make_current();
    return ImGui::GetMouseCursor();
}

} // namespace talvane::gui
