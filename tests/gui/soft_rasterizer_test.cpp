// The software rasteriser on its own, without a display: which pixels a triangle covers (each
// shared edge once), what it writes outside its clip and limit (nothing, on every path), what it
// and the band digests make of vertices, indices and images that are not to be trusted, its
// bilinear sampling, and that its fast paths and its portable build give the pixels of the
// general one.

#include "gui/platform/soft_rasterizer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "gui/platform/fonts.hpp"
#include "gui/render_scenes.hpp"
#include "gui/scope/scope_window.hpp"

namespace talvane::gui {

namespace portable {
void soft_render(const SoftFrame& frame);
}

namespace {

constexpr std::uint32_t kSentinel = 0x5A5A5A5A;
const ImTextureID kImageId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(7));
const ImTextureID kFontId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1));

class Images final : public SoftImages {
public:
    const SoftImage* find(ImTextureID id) const override {
        if (id == kFontId) {
            return &font;
        }
        return id == kImageId && image_uploaded ? &image : nullptr;
    }
    SoftImage font;
    SoftImage image;
    bool image_uploaded = true;
};

// A 4 x 3 RGBA image of varied colours and alphas.
SoftImage varied_image() {
    SoftImage image{4, 3, 4, false, {}};
    for (int i = 0; i < 12; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 21);
        image.texels.insert(image.texels.end(), {v, static_cast<std::uint8_t>(255 - v), 128,
                                                 static_cast<std::uint8_t>(255 - i * 9)});
    }
    return image;
}

constexpr int kW = 320;
constexpr int kH = 240;

// A 320 x 240 RGBA target (R in the low byte) inside a border of 16 pixels, all filled with a
// sentinel (the target's rows are the buffer's, so a write past a row's end lands in the
// border), an ImGui context on the shared fonts, and frames drawn into the target on a black
// ground (`ground`).
class SoftRasterizerTest : public ::testing::Test {
protected:
    static constexpr int kBorder = 16;
    static constexpr int kPitch = kW + 2 * kBorder;

    void SetUp() override {
        ImFontAtlas& atlas = *shared_fonts().atlas();
        unsigned char* coverage = nullptr;
        int w = 0, h = 0;
        atlas.GetTexDataAsAlpha8(&coverage, &w, &h);
        images_.font =
            SoftImage{w, h, 1, true, {coverage, coverage + static_cast<std::size_t>(w) * h}};
        saved_font_id_ = atlas.TexID;
        atlas.SetTexID(kFontId);
        context_ = ImGui::CreateContext(&atlas);
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(kW, kH);
        io.DeltaTime = 1.0f / 60.0f;
        io.FontDefault = shared_fonts().get(FontFace::Regular, kBodyFontSize);
        pixels_.assign(static_cast<std::size_t>(kPitch) * (kH + 2 * kBorder), kSentinel);
    }
    void TearDown() override {
        ImGui::DestroyContext(context_);
        shared_fonts().atlas()->SetTexID(saved_font_id_);
    }

    // One frame of `draw` (on the background list, without anti-aliasing unless asked).
    const ImDrawData& frame(const std::function<void(ImDrawList&)>& draw,
                            bool anti_aliased = false) {
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            ImDrawList* dl = ImGui::GetBackgroundDrawList();
            if (!anti_aliased) {
                dl->Flags &= ~(ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AntiAliasedLines);
            }
            draw(*dl);
            ImGui::Render();
        }
        return *ImGui::GetDrawData();
    }

    // A few frames of a scene: windows take their size in the frames after their first.
    const ImDrawData& scene_frame(const RenderScene& scene) {
        for (int i = 0; i < 3; ++i) {
            ImGui::NewFrame();
            scene.draw(kImageId);
            ImGui::Render();
        }
        return *ImGui::GetDrawData();
    }

    SoftTarget target() {
        return {pixels_.data() + kBorder * kPitch + kBorder, kW, kH, kPitch, 0, 8, 16, 24};
    }

    void render(const ImDrawData& data, SoftRect limit = {0, 0, kW, kH},
                void (*renderer)(const SoftFrame&) = soft_render) {
        SoftFrame f;
        f.data = &data;
        f.target = target();
        f.limit = limit;
        f.clear_colour = ground;
        f.images = &images_;
        f.font_texture = kFontId;
        f.white_uv = shared_fonts().atlas()->TexUvWhitePixel;
        renderer(f);
    }

    std::uint32_t at(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y + kBorder) * kPitch + x + kBorder];
    }
    static std::uint32_t red(std::uint32_t p) { return p & 0xFF; }

    Images images_;
    std::vector<std::uint32_t> pixels_;
    ImVec4 ground{0, 0, 0, 1};

private:
    ImGuiContext* context_ = nullptr;
    ImTextureID saved_font_id_ = nullptr;
};

// Half-transparent white over black gives 128 once and 192 twice: a pixel covered by both
// triangles of a shared edge, or by neither where it should be, shows.
constexpr ImU32 kHalfWhite = IM_COL32(255, 255, 255, 128);

// The draw data of one list made by hand, in pixels of the fixture's target.
class HandMadeFrame {
public:
    explicit HandMadeFrame(ImDrawList& list) : lists_{&list} {
        data.Valid = true;
        data.CmdLists = lists_;
        data.CmdListsCount = 1;
        data.TotalVtxCount = list.VtxBuffer.Size;
        data.TotalIdxCount = list.IdxBuffer.Size;
        data.DisplayPos = ImVec2(0, 0);
        data.DisplaySize = ImVec2(kW, kH);
        data.FramebufferScale = ImVec2(1, 1);
    }
    HandMadeFrame(const HandMadeFrame&) = delete;
    HandMadeFrame& operator=(const HandMadeFrame&) = delete;

    ImDrawData data;

private:
    ImDrawList* lists_[1];
};

struct RectCase {
    const char* name;
    float x0, y0, x1, y1;
};

class RectCoverage : public SoftRasterizerTest, public ::testing::WithParamInterface<RectCase> {};

// A rectangle of two triangles covers exactly the pixels whose centres lie inside it: with
// the centres at whole numbers plus a half, an edge between two centres leaves no doubt, and
// one through a line of centres takes it for the left and the bottom edges only (GL's rule,
// rows counted from the top).
TEST_P(RectCoverage, CoversTheCentresInsideEachOnce) {
    const RectCase& c = GetParam();
    render(frame([&](ImDrawList& dl) {
        dl.AddRectFilled(ImVec2(c.x0, c.y0), ImVec2(c.x1, c.y1), kHalfWhite);
    }));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            const bool inside = cx >= c.x0 && cx < c.x1 && cy > c.y0 && cy <= c.y1;
            ASSERT_EQ(red(at(x, y)), inside ? 128u : 0u) << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RectCoverage,
                         ::testing::Values(RectCase{"whole", 4, 3, 20, 17},
                                           RectCase{"fractions", 4.3f, 3.7f, 20.2f, 17.9f},
                                           RectCase{"through_centres", 4.5f, 3.5f, 20.5f, 17.5f},
                                           RectCase{"one_pixel", 10.1f, 10.1f, 10.9f, 10.9f},
                                           RectCase{"past_the_edges", -30, -20, 400, 300}),
                         [](const ::testing::TestParamInfo<RectCase>& p) {
                             return std::string(p.param.name);
                         });

// A fan of slivers (ImGui's rounded rectangle without anti-aliasing): no pixel twice, no hole.
TEST_F(SoftRasterizerTest, AFanOfSliversCoversEachPixelOnce) {
    render(frame([](ImDrawList& dl) {
        dl.AddRectFilled(ImVec2(3.2f, 2.7f), ImVec2(60.6f, 44.1f), kHalfWhite, 9.0f);
        dl.AddCircleFilled(ImVec2(32.3f, 23.9f), 12.4f, kHalfWhite, 37);
    }));
    int twice = 0, once = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t r = red(at(x, y));
            ASSERT_TRUE(r == 0 || r == 128 || r == 192) << r << " at " << x << ", " << y;
            once += r == 128;
            twice += r == 192;
        }
    }
    // The circle's pixels are the twice-covered ones; the rectangle's interior is whole.
    EXPECT_NEAR(twice, 3.14159 * 12.4 * 12.4, 25);
    EXPECT_EQ(red(at(10, 10)), 128u);
    EXPECT_EQ(red(at(50, 38)), 128u);
    EXPECT_GT(once, 1500);
}

// Pixels outside the limit and outside each command's clip keep what they had.
TEST_F(SoftRasterizerTest, WritesNothingOutsideTheLimitOrTheClip) {
    const ImDrawData& data = frame([](ImDrawList& dl) {
        dl.PushClipRect(ImVec2(10, 5), ImVec2(50, 40));
        dl.AddRectFilled(ImVec2(-100, -100), ImVec2(200, 200), IM_COL32(255, 0, 0, 255));
        dl.PopClipRect();
    });
    render(data, {20, 10, 60, 30});
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool limited = x >= 20 && x < 60 && y >= 10 && y < 30;
            const bool clipped = limited && x < 50 && y < 40;
            const std::uint32_t expected =
                !limited ? kSentinel : (clipped ? 0xFF0000FFu : 0xFF000000u);
            ASSERT_EQ(at(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

// Vertices nowhere or far away, indices past the buffers, a command longer than its list, a
// texture nobody uploaded: those triangles are left out (or sampled black), nothing is written
// outside the limit, and the rest of the frame is drawn.
TEST_F(SoftRasterizerTest, LeavesOutWhatCannotBeDrawnAndDrawsTheRest) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    const ImVec2 white = shared_fonts().atlas()->TexUvWhitePixel;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ImVec2 corners[] = {{nan, 1},   {50, 50},    {1, 90},    // nowhere
                              {inf, 0},   {90, inf},   {0, 90},    // at infinity
                              {1e30f, 0}, {0, -1e30f}, {90, 90},   // beyond any pixel
                              {200, 150}, {300, 150},  {200, 230}, // drawable
                              {20, 150},  {120, 150},  {20, 230}}; // black: not uploaded
    for (const ImVec2& p : corners) {
        list.VtxBuffer.push_back({p, white, IM_COL32(0, 255, 0, 255)});
    }
    for (ImDrawIdx i = 0; i < 12; ++i) {
        list.IdxBuffer.push_back(i);
    }
    for (const ImDrawIdx i : {ImDrawIdx{0}, ImDrawIdx{500}, ImDrawIdx{9}}) { // past the vertices
        list.IdxBuffer.push_back(i);
    }
    for (ImDrawIdx i = 12; i < 15; ++i) {
        list.IdxBuffer.push_back(i);
    }
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(0, 0, kW, kH);
    cmd.TextureId = kFontId;
    cmd.ElemCount = 15 + 2; // two indices more than the command has before the next one's
    list.CmdBuffer.clear();
    list.CmdBuffer.push_back(cmd);
    ImDrawCmd far = cmd;
    far.IdxOffset = 1000; // past the indices
    far.ElemCount = 3;
    list.CmdBuffer.push_back(far);
    ImDrawCmd unknown = cmd;
    unknown.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(99));
    unknown.IdxOffset = 15;
    unknown.ElemCount = 3;
    list.CmdBuffer.push_back(unknown);

    const HandMadeFrame frame(list);
    ground = ImVec4(0.5f, 0.5f, 0.5f, 1.0f);
    render(frame.data, {0, 0, kW, 200});
    const std::uint32_t grey = 0xFF808080;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Well inside or well outside each triangle: its edges themselves are not asked.
            const bool green = x > 202 && y > 152 && (x - 200) * 80 + (y - 150) * 100 < 7900;
            const bool black = x > 22 && y > 152 && (x - 20) * 80 + (y - 150) * 100 < 7900;
            const bool edge_of_one =
                (x >= 199 && y >= 149 && (x - 200) * 80 + (y - 150) * 100 < 8300) ||
                (x >= 19 && y >= 149 && (x - 20) * 80 + (y - 150) * 100 < 8300);
            const std::uint32_t p = at(x, y);
            if (y >= 200) {
                ASSERT_EQ(p, kSentinel) << "at " << x << ", " << y;
            } else if (green) {
                ASSERT_EQ(p, 0xFF00FF00u) << "at " << x << ", " << y;
            } else if (black) {
                ASSERT_EQ(p, 0xFF000000u) << "at " << x << ", " << y;
            } else if (!edge_of_one) {
                ASSERT_EQ(p, grey) << "at " << x << ", " << y;
            }
        }
    }
}

// Bilinear sampling of a 2 x 2 image stretched over 32 x 32 pixels: the four corners' texels
// where they are sampled at their centres, and in between the 8-bit blender's mix.
TEST_F(SoftRasterizerTest, SamplesAnImageBilinearlyToTheStep) {
    images_.image =
        SoftImage{2, 2, 4, false, {0, 0, 0, 255, 200, 0, 0, 255, 0, 200, 0, 255, 0, 0, 200, 255}};
    render(frame([](ImDrawList& dl) { dl.AddImage(kImageId, ImVec2(0, 0), ImVec2(32, 32)); }));
    // Clamped at the edges: the first eight pixels of the top row show the first texel.
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(7, 7), 0xFF000000u);
    EXPECT_EQ(at(31, 0) & 0xFFFFFF, 200u);
    EXPECT_EQ(at(0, 31) & 0xFFFFFF, 200u << 8);
    EXPECT_EQ(at(31, 31) & 0xFFFFFF, 200u << 16);
    // Pixel 15 of the top row samples 15.5 / 32 of two texels, 120 256ths of a texel past the
    // first one's centre: 200 * 120 / 256 to the nearest.
    EXPECT_EQ(red(at(15, 0)), (200u * 120u + 128u) / 256u);
}

// ImGui's image quad takes a path of its own (the rows mixed across once); the same corners
// drawn as two triangles in another order give the same pixels.
TEST_F(SoftRasterizerTest, AnImageQuadGivesThePixelsOfItsTwoTriangles) {
    images_.image = SoftImage{5, 3, 4, false, {}};
    for (int i = 0; i < 15; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 17);
        images_.image.texels.insert(images_.image.texels.end(),
                                    {v, static_cast<std::uint8_t>(255 - v), 90, 255});
    }
    const ImVec2 a(3.3f, 2.6f), b(258.7f, 144.2f);
    render(frame([&](ImDrawList& dl) { dl.AddImage(kImageId, a, b); }));
    const std::vector<std::uint32_t> quad = pixels_;
    render(frame([&](ImDrawList& dl) {
        // The second triangle first: no longer ImGui's quad.
        dl.PushTextureID(kImageId);
        dl.PrimReserve(6, 4);
        const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
        dl.PrimWriteVtx(a, ImVec2(0, 0), IM_COL32_WHITE);
        dl.PrimWriteVtx(ImVec2(b.x, a.y), ImVec2(1, 0), IM_COL32_WHITE);
        dl.PrimWriteVtx(b, ImVec2(1, 1), IM_COL32_WHITE);
        dl.PrimWriteVtx(ImVec2(a.x, b.y), ImVec2(0, 1), IM_COL32_WHITE);
        for (const int k : {0, 2, 3, 0, 1, 2}) {
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
        }
        dl.PopTextureID();
    }));
    EXPECT_EQ(pixels_, quad);
    EXPECT_NE(at(30, 20), 0xFF000000u); // drawn
}

// The portable build (64-bit words instead of SSE2) gives the same pixels, on frames with text,
// widgets, anti-aliased shapes, blending and stretched images.
TEST_F(SoftRasterizerTest, ThePortableBuildGivesTheSamePixels) {
    images_.image = varied_image();
    for (const RenderScene& scene : kRenderScenes) {
        const ImDrawData& data = scene_frame(scene);
        render(data);
        const std::vector<std::uint32_t> native = pixels_;
        pixels_.assign(pixels_.size(), kSentinel);
        render(data, {0, 0, kW, kH}, portable::soft_render);
        EXPECT_EQ(pixels_, native) << scene.name;
    }
}

// A target whose channels are in neither supported order is left alone.
TEST_F(SoftRasterizerTest, LeavesATargetOfAnotherChannelOrderAlone) {
    const ImDrawData& data = frame([](ImDrawList& dl) {
        dl.AddRectFilled(ImVec2(0, 0), ImVec2(kW, kH), IM_COL32(255, 0, 0, 255));
    });
    SoftFrame f;
    f.data = &data;
    f.target = target();
    f.target.red_shift = 24;
    f.target.green_shift = 16;
    f.target.blue_shift = 8;
    f.target.alpha_shift = 0;
    f.limit = {0, 0, kW, kH};
    EXPECT_FALSE(soft_target_supported(f.target));
    soft_render(f);
    EXPECT_EQ(at(10, 10), kSentinel);
    EXPECT_TRUE(soft_target_supported({nullptr, 1, 1, 1, 16, 8, 0, 24}));
}

// Opaque fills reaching past the target, then shapes under clips outside it, across its edges
// and inverted.
void solid_and_clipped(ImTextureID) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddRectFilled(ImVec2(-50, -40), ImVec2(kW + 50, 120), IM_COL32(200, 30, 30, 255));
    const ImVec4 clips[] = {{-60, -60, -10, -10},
                            {kW + 10, 0, kW + 70, 50},
                            {-100, 100, kW + 100, kH + 100},
                            {200, 200, 100, 150}};
    for (const ImVec4& c : clips) {
        dl->PushClipRect(ImVec2(c.x, c.y), ImVec2(c.z, c.w), false);
        dl->AddRectFilled(ImVec2(-200, -200), ImVec2(kW + 200, kH + 200),
                          IM_COL32(30, 200, 90, 130));
        dl->PopClipRect();
    }
}

// An image turned about: slanted (sampled at each pixel) and a quarter turn (u down the rows).
void turned_images(ImTextureID image) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddImageQuad(image, ImVec2(160, -20), ImVec2(kW + 30, 120), ImVec2(160, 260),
                     ImVec2(-10, 120), ImVec2(-0.5f, 0), ImVec2(1, -0.2f), ImVec2(1.4f, 1),
                     ImVec2(0, 1.1f), IM_COL32(255, 255, 255, 200));
    dl->AddImageQuad(image, ImVec2(20, 150), ImVec2(300, 150), ImVec2(300, 235), ImVec2(20, 235),
                     ImVec2(0, 1), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1),
                     IM_COL32(255, 220, 200, 255));
}

const RenderScene kLimitScenes[] = {kRenderScenes[0],
                                    kRenderScenes[1],
                                    {"SolidAndClipped", solid_and_clipped},
                                    {"TurnedImages", turned_images}};

struct LimitCase {
    const char* name;
    SoftRect limit;
};

const LimitCase kLimits[] = {
    {"whole", {0, 0, kW, kH}},
    {"band_of_rows", {0, 96, kW, 104}},
    {"middle_of_the_top", {100, 0, 220, 40}},
    {"left_column", {0, 0, 6, kH}},
    {"bottom_right_corner", {kW - 5, kH - 5, kW, kH}},
    {"past_the_edges", {-40, -30, kW + 40, kH + 30}},
    {"empty", {50, 50, 50, 90}},
    {"inverted", {200, 120, 100, 60}},
    {"beside_the_target", {kW + 10, 0, kW + 50, 30}},
    {"above_the_target", {0, -50, kW, -10}},
};

class LimitedDrawing : public SoftRasterizerTest,
                       public ::testing::WithParamInterface<std::tuple<RenderScene, LimitCase>> {};

// A frame drawn within a limit gives, inside the limit, the pixels of the frame drawn whole,
// and writes nothing else: not outside the limit, not past the target's rows. Every path takes
// part: the panel background and its corners, opaque and blended runs, glyph and image quads,
// images sampled at each pixel, clips outside the target.
TEST_P(LimitedDrawing, WritesTheWholeFramesPixelsInsideTheLimitAndNothingElse) {
    const auto& [scene, limit_case] = GetParam();
    images_.image = varied_image();
    const ImDrawData& data = scene_frame(scene);
    render(data);
    const std::vector<std::uint32_t> whole = pixels_;
    pixels_.assign(pixels_.size(), kSentinel);
    render(data, limit_case.limit);
    const SoftRect& l = limit_case.limit;
    const SoftRect kept{std::max(l.x0, 0), std::max(l.y0, 0), std::min(l.x1, kW),
                        std::min(l.y1, kH)};
    std::size_t drawn = 0;
    for (int y = -kBorder; y < kH + kBorder; ++y) {
        for (int x = -kBorder; x < kW + kBorder; ++x) {
            const bool inside = x >= kept.x0 && x < kept.x1 && y >= kept.y0 && y < kept.y1;
            const bool in_target = x >= 0 && x < kW && y >= 0 && y < kH;
            const std::size_t i = static_cast<std::size_t>(y + kBorder) * kPitch + x + kBorder;
            // The whole frame wrote every pixel of the target and none of the border.
            ASSERT_EQ(whole[i] == kSentinel, !in_target) << "at " << x << ", " << y;
            ASSERT_EQ(pixels_[i], inside ? whole[i] : kSentinel) << "at " << x << ", " << y;
            drawn += inside;
        }
    }
    EXPECT_EQ(drawn == 0, kept.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LimitedDrawing,
                         ::testing::Combine(::testing::ValuesIn(kLimitScenes),
                                            ::testing::ValuesIn(kLimits)),
                         [](const ::testing::TestParamInfo<std::tuple<RenderScene, LimitCase>>& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    std::get<1>(p.param).name;
                         });

struct UndrawableCase {
    const char* name;
    float value;
    // Which coordinates of the three corners take the value: x0 y0 x1 y1 x2 y2.
    std::array<bool, 6> replaced;
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

class UndrawableVertices : public SoftRasterizerTest,
                           public ::testing::WithParamInterface<UndrawableCase> {};

// A triangle with a corner nowhere, at infinity or beyond a million pixels is not drawn: the
// pixels are those of the frame without it, and the band digests, which must not take such a
// number for a row, change at most on the bands of its clip (rows 96 to 159, bands 12 to 19).
TEST_P(UndrawableVertices, ChangeNoPixelAndNoBandOutsideTheirClip) {
    const UndrawableCase& c = GetParam();
    const ImVec2 white = shared_fonts().atlas()->TexUvWhitePixel;
    const auto list_of = [&](bool with_undrawable) {
        auto list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        list->_ResetForNewFrame();
        list->CmdBuffer.clear();
        const auto add = [&](std::initializer_list<ImVec2> corners, ImU32 colour, ImVec4 clip) {
            ImDrawCmd cmd;
            cmd.ClipRect = clip;
            cmd.TextureId = kFontId;
            cmd.IdxOffset = static_cast<unsigned>(list->IdxBuffer.Size);
            cmd.ElemCount = 3;
            for (const ImVec2& p : corners) {
                list->IdxBuffer.push_back(static_cast<ImDrawIdx>(list->VtxBuffer.Size));
                list->VtxBuffer.push_back({p, white, colour});
            }
            list->CmdBuffer.push_back(cmd);
        };
        add({{10, 20}, {150, 40}, {40, 130}}, IM_COL32(255, 0, 0, 255), ImVec4(0, 0, kW, kH));
        if (with_undrawable) {
            ImVec2 corners[3] = {{40, 100}, {120, 110}, {60, 150}};
            for (std::size_t k = 0; k < 6; ++k) {
                if (c.replaced[k]) {
                    (k % 2 == 0 ? corners[k / 2].x : corners[k / 2].y) = c.value;
                }
            }
            add({corners[0], corners[1], corners[2]}, IM_COL32(0, 255, 0, 160),
                ImVec4(0, 96, kW, 160));
        }
        add({{200, 90}, {310, 100}, {230, 230}}, IM_COL32(0, 0, 255, 200), ImVec4(0, 0, kW, kH));
        return list;
    };
    const auto versions = [](ImTextureID) { return std::uint64_t{0}; };
    const auto with = list_of(true);
    const auto without = list_of(false);
    const HandMadeFrame with_frame(*with);
    const HandMadeFrame without_frame(*without);
    std::vector<std::uint64_t> with_bands, without_bands;
    soft_band_digests(with_frame.data, kW, kH, 8, versions, with_bands);
    soft_band_digests(without_frame.data, kW, kH, 8, versions, without_bands);
    ASSERT_EQ(with_bands.size(), 30u);
    ASSERT_EQ(without_bands.size(), 30u);
    for (std::size_t b = 0; b < 30; ++b) {
        if (b < 12 || b >= 20) {
            EXPECT_EQ(with_bands[b], without_bands[b]) << "band " << b;
        }
    }
    render(with_frame.data);
    const std::vector<std::uint32_t> drawn = pixels_;
    render(without_frame.data);
    EXPECT_EQ(drawn, pixels_);
    EXPECT_EQ(at(70, 120), 0xFF000000u); // where only the undrawable one would be
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndrawableVertices,
    ::testing::Values(
        UndrawableCase{"nan_rows", kNan, {false, true, false, true, false, true}},
        UndrawableCase{"nan_columns", kNan, {true, false, true, false, true, false}},
        UndrawableCase{"one_nan", kNan, {false, false, false, true, false, false}},
        UndrawableCase{"infinite_rows", kInf, {false, true, false, true, false, true}},
        UndrawableCase{"minus_infinity", -kInf, {true, true, false, false, false, false}},
        UndrawableCase{"huge", 1e30f, {false, false, true, true, false, false}},
        UndrawableCase{"beyond_an_int", -3e9f, {false, true, false, false, false, false}},
        UndrawableCase{"beyond_a_million", 2e6f, {false, false, false, false, true, false}}),
    [](const ::testing::TestParamInfo<UndrawableCase>& p) { return std::string(p.param.name); });

struct UnsoundImageCase {
    const char* name;
    SoftImage image;
};

class UnsoundImages : public SoftRasterizerTest,
                      public ::testing::WithParamInterface<UnsoundImageCase> {};

// An image whose texels do not fill its size (none at all, a size of zero, too few, a channel
// count of neither 1 nor 4) cannot be sampled: it is drawn as one nobody uploaded, black, on
// every path that samples.
TEST_P(UnsoundImages, AreDrawnAsAMissingImage) {
    images_.image = GetParam().image;
    const ImDrawData& data = scene_frame({"images", [](ImTextureID image) {
                                              ImDrawList* dl = ImGui::GetBackgroundDrawList();
                                              dl->AddImage(image, ImVec2(10, 10), ImVec2(150, 90));
                                              turned_images(image);
                                          }});
    render(data);
    const std::vector<std::uint32_t> drawn = pixels_;
    images_.image_uploaded = false;
    render(data);
    EXPECT_EQ(drawn, pixels_);
    EXPECT_EQ(at(80, 50), 0xFF000000u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsoundImages,
    ::testing::Values(UnsoundImageCase{"no_texels", SoftImage{4, 4, 4, false, {}}},
                      UnsoundImageCase{"no_coverage", SoftImage{4, 4, 1, true, {}}},
                      UnsoundImageCase{"zero_width", SoftImage{0, 4, 4, false, {}}},
                      UnsoundImageCase{"zero_height_repeated", SoftImage{4, 0, 1, true, {}}},
                      UnsoundImageCase{"too_few_texels",
                                       SoftImage{64, 64, 4, false, std::vector<std::uint8_t>(60)}},
                      UnsoundImageCase{"three_channels",
                                       SoftImage{2, 2, 3, false, std::vector<std::uint8_t>(12)}}),
    [](const ::testing::TestParamInfo<UnsoundImageCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace talvane::gui
