// Random draw lists (vertices anywhere, NaN and infinities too; indices and commands past their
// buffers; the draw steps), clips, limits, pixel layouts and images through the software
// rasteriser and its band digests. Nothing is written outside the limit (a border round the
// target, its rows' padding included, keeps its sentinel); within a limit a frame gives the
// pixels of the same frame drawn whole; the portable build gives the pixels of the SSE2 one; and
// where the band digests of two frames agree, the two draw the same pixels.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <imgui.h>

#include "fuzz_check.hpp"
#include "gui/platform/opaque_image.hpp"
#include "gui/platform/panel_background.hpp"
#include "gui/platform/soft_rasterizer.hpp"

namespace talvane::gui::portable {
void soft_render(const SoftFrame& frame);
}

using namespace talvane::gui;

namespace {

// Each side of the target gets this many sentinel columns, and there are this many sentinel rows
// above and below. The right side also holds the 0 to 3 padding columns of the pitch, so with
// width 10 and padding 2 a row holds 8 + 10 + 10 pixels.
constexpr int kBorder = 8;
// Every canvas pixel starts as this value, so any pixel outside the target or the limit that still
// holds it was never written.
constexpr std::uint32_t kSentinel = 0xA5C3E17Bu;
// Passed as the frame's font texture, and it is also the lowest id that can be given an image.
constexpr std::uintptr_t kFontId = 1;
// Commands choose ids 1 to 5, but only ids 1 to 4 ever get an image. For id 5, Images::find
// returns nullptr and the digest lookup returns version 0.
constexpr std::uintptr_t kUnknownId = 5; // never uploaded

// Turns a small integer into the pointer-sized id that Images::find and the digest lookup turn
// back into the same integer.
ImTextureID texture_id(std::uintptr_t id) {
    return reinterpret_cast<ImTextureID>(id);
}

// A callback that is neither of the GUI's steps nor ResetRenderState; if the rasteriser ever calls
// it, the run aborts and the fuzzer records a crash.
void foreign_callback(const ImDrawList*, const ImDrawCmd*) {
    std::fprintf(stderr, "the rasteriser ran a draw callback\n");
    std::abort();
}

// The callbacks of the panel background and opaque image steps, as the GUI adds them.
struct StepCallbacks {
    ImDrawCallback panel = nullptr;
    ImDrawCallback opaque = nullptr;
};

// Built once per process: it starts a real ImGui context and frame, lets paint_panel_background
// and add_opaque_image add their steps to the background list, then takes their callback pointers
// from its commands. Commands made later reuse these pointers, so the rasteriser meets the same
// steps as it would in the GUI. The context stays alive for the rest of the process.
const StepCallbacks& step_callbacks() {
    static const StepCallbacks found = [] {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(64, 64);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* coverage = nullptr;
        int w = 0, h = 0;
        // NewFrame needs the font atlas built, and asking for its texels builds it.
        io.Fonts->GetTexDataAsAlpha8(&coverage, &w, &h);
        ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 1.0f;
        ImGui::NewFrame();
        (void)paint_panel_background();
        add_opaque_image(ImGui::GetBackgroundDrawList(), nullptr, ImVec2(0, 0), ImVec2(1, 1));
        StepCallbacks steps;
        for (const ImDrawCmd& cmd : ImGui::GetBackgroundDrawList()->CmdBuffer) {
            if (panel_background_step(cmd)) {
                steps.panel = cmd.UserCallback;
            } else if (is_opaque_image_step(cmd)) {
                steps.opaque = cmd.UserCallback;
            }
        }
        ImGui::EndFrame();
        // If either step was not found among the commands, every later panel or opaque command
        // would carry a null callback, so the run stops here.
        FUZZ_CHECK(steps.panel != nullptr && steps.opaque != nullptr);
        return steps;
    }();
    return found;
}

// A coordinate: mostly on or near a target of `span` pixels in 256ths, sometimes any float at
// all, sometimes one of the values that break arithmetic.
float coordinate(FuzzedDataProvider& in, int span) {
    // 1 in 16 gives a raw bit pattern and 1 in 16 gives a special value; the other 14 give a grid
    // value. For span 64 the grid runs from -4096/256 = -16.0 to 20480/256 = 80.0 in steps of
    // 1/256.
    switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0:
        return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    case 1: {
        const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 1e30f,
                                 -3e9f,
                                 2e6f,
                                 1048575.5f,
                                 -0.0f};
        return special[in.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
    }
    default:
        return static_cast<float>(in.ConsumeIntegralInRange(-16 * 256, (span + 16) * 256)) / 256.0f;
    }
}

// A texture coordinate: the white texel's, an edge, a fraction or anything.
float texture_coordinate(FuzzedDataProvider& in, float white) {
    // 1 in 8 gives the white texel's coordinate and 1 in 8 gives raw bits; the rest lie in [-0.5,
    // 1.5] in 256ths, which reaches past both edges of the texture.
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return white;
    case 1:
        return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
    default:
        return static_cast<float>(in.ConsumeIntegralInRange(-128, 384)) / 256.0f;
    }
}

ImU32 colour(FuzzedDataProvider& in) {
    const std::uint32_t rgb = in.ConsumeIntegral<std::uint32_t>() & 0x00FFFFFFu;
    // The fourth alpha is read from the input even when it is not the one chosen, so every colour
    // consumes the same input whether or not that alpha is used.
    const std::uint8_t alphas[] = {255, 0, 128, in.ConsumeIntegral<std::uint8_t>()};
    return rgb | static_cast<ImU32>(alphas[in.ConsumeIntegralInRange(0, 3)]) << IM_COL32_A_SHIFT;
}

// An image of one or four channels; now and then one whose texels do not fill its size.
SoftImage image(FuzzedDataProvider& in) {
    SoftImage im;
    im.channels = in.ConsumeBool() ? 1 : 4;
    im.repeat = in.ConsumeBool();
    im.width = in.ConsumeIntegralInRange(1, 16);
    im.height = in.ConsumeIntegralInRange(1, 16);
    const auto size = static_cast<std::size_t>(im.width * im.height * im.channels);
    // If the input runs short, fewer texels than width × height × channels may be taken.
    im.texels = in.ConsumeBytes<std::uint8_t>(size);
    // In 1 case of 16 the short texels are kept, and the width (0 to 20) and channels (0 to 5) are
    // redrawn, so the size no longer matches the texels. Otherwise the texels are padded with 0x7F
    // up to the full size.
    if (in.ConsumeIntegralInRange(0, 15) == 0) {
        im.width = in.ConsumeIntegralInRange(0, 20);
        im.channels = in.ConsumeIntegralInRange(0, 5);
    } else {
        im.texels.resize(size, 0x7F);
    }
    return im;
}

// Serves the images to the rasteriser by id. versions counts how many times change() replaced each
// id's image, and the digests read it, so a replaced image changes the digest input even when its
// id stays the same.
class Images final : public SoftImages {
public:
    const SoftImage* find(ImTextureID id) const override {
        const auto it = by_id.find(reinterpret_cast<std::uintptr_t>(id));
        return it != by_id.end() ? &it->second : nullptr;
    }
    std::map<std::uintptr_t, SoftImage> by_id;
    std::map<std::uintptr_t, std::uint64_t> versions;
};

// Plain copies of one draw list's buffers, so that the second frame can be copied and edited
// before DrawData wraps them.
struct ListParts {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<ImDrawCmd> commands;
};

// What a frame is made of, before it is turned into ImGui's draw data.
struct FrameParts {
    std::vector<ListParts> lists;
    ImVec2 display_pos{0, 0};
    ImVec2 scale{1, 1};
    Images images;
};

struct Setting {
    int width = 1;
    int height = 1;
    // Row stride in pixels, covering the target, both borders and the padding.
    int pitch = 1;
    bool red_first = false;
    ImVec4 clear{0, 0, 0, 1};
    ImVec2 white_uv{-1, -1};
};

// 4 of the 12 choices give callback commands: the panel step with packed data, the opaque step,
// ResetRenderState, or the foreign callback. The rest give draw commands. Their clip is random 1
// time in 4 and otherwise the target grown by 4 on each side. Offsets and counts may run past the
// buffers: with 10 indices, IdxOffset can reach 13 and ElemCount 16, and VtxOffset adds up to 3 to
// every index.
ImDrawCmd command(FuzzedDataProvider& in, const Setting& s, const ListParts& list) {
    ImDrawCmd cmd;
    switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0: {
        // Colour and corner as the panel step packs them; the corner mostly a few points.
        const std::uint64_t corner = in.ConsumeBool() ? in.ConsumeIntegralInRange(0u, 40u)
                                                      : in.ConsumeIntegral<std::uint32_t>();
        cmd.UserCallback = step_callbacks().panel;
        cmd.UserCallbackData =
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(colour(in) | corner << 32));
        return cmd;
    }
    case 1:
        cmd.UserCallback = step_callbacks().opaque;
        return cmd;
    case 2:
        cmd.UserCallback = ImDrawCallback_ResetRenderState;
        return cmd;
    case 3:
        cmd.UserCallback = foreign_callback;
        return cmd;
    default:
        break;
    }
    const int span = std::max(s.width, s.height);
    cmd.ClipRect =
        in.ConsumeIntegralInRange(0, 3) == 0
            ? ImVec4(coordinate(in, span), coordinate(in, span), coordinate(in, span),
                     coordinate(in, span))
            : ImVec4(-4, -4, static_cast<float>(s.width + 4), static_cast<float>(s.height + 4));
    // Picks an id from 1 to kUnknownId; id 5 never has an image, and ids 1 to 4 have one only if
    // they were given one.
    cmd.TextureId = texture_id(in.ConsumeIntegralInRange<std::uintptr_t>(kFontId, kUnknownId));
    const auto indices = static_cast<unsigned>(list.indices.size());
    cmd.VtxOffset = in.ConsumeIntegralInRange(0u, 3u);
    cmd.IdxOffset = in.ConsumeIntegralInRange(0u, indices + 3);
    cmd.ElemCount = in.ConsumeIntegralInRange(0u, indices + 6);
    return cmd;
}

// Indices go up to the vertex count + 2, so with 5 vertices they range over 0 to 7 and 5, 6 and 7
// point past the end. Commands are made last, so their offset bounds see the final index count.
ListParts list(FuzzedDataProvider& in, const Setting& s) {
    ListParts parts;
    const int span = std::max(s.width, s.height);
    const int vertices = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < vertices; ++i) {
        const float x = coordinate(in, span);
        const float y = coordinate(in, span);
        const float u = texture_coordinate(in, s.white_uv.x);
        const float v = texture_coordinate(in, s.white_uv.y);
        parts.vertices.push_back({ImVec2(x, y), ImVec2(u, v), colour(in)});
    }
    const int indices = in.ConsumeIntegralInRange(0, 90);
    for (int i = 0; i < indices; ++i) {
        parts.indices.push_back(in.ConsumeIntegralInRange<ImDrawIdx>(
            0, static_cast<ImDrawIdx>(parts.vertices.size() + 2)));
    }
    const int commands = in.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < commands; ++i) {
        parts.commands.push_back(command(in, s, parts));
    }
    return parts;
}

// The second frame of a pair: the first with a few things changed (or none).
void change(FuzzedDataProvider& in, const Setting& s, FrameParts& frame) {
    const int span = std::max(s.width, s.height);
    const int changes = in.ConsumeIntegralInRange(0, 4);
    for (int n = 0; n < changes; ++n) {
        ListParts& l =
            frame.lists[in.ConsumeIntegralInRange<std::size_t>(0, frame.lists.size() - 1)];
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
        case 1:
            if (!l.vertices.empty()) {
                ImDrawVert& v =
                    l.vertices[in.ConsumeIntegralInRange<std::size_t>(0, l.vertices.size() - 1)];
                v.pos = ImVec2(coordinate(in, span), coordinate(in, span));
                v.col = colour(in);
            }
            break;
        case 2: {
            ImDrawCmd& cmd =
                l.commands[in.ConsumeIntegralInRange<std::size_t>(0, l.commands.size() - 1)];
            if (cmd.UserCallback == nullptr) {
                cmd.ClipRect = ImVec4(coordinate(in, span), coordinate(in, span),
                                      coordinate(in, span), coordinate(in, span));
            }
            break;
        }
        case 3: {
            const std::uintptr_t id = in.ConsumeIntegralInRange<std::uintptr_t>(kFontId, 4);
            frame.images.by_id[id] = image(in);
            ++frame.images.versions[id];
            break;
        }
        case 4:
            frame.display_pos = ImVec2(coordinate(in, 4), coordinate(in, 4));
            break;
        default:
            frame.scale = ImVec2(static_cast<float>(in.ConsumeIntegralInRange(1, 8)) / 4.0f,
                                 static_cast<float>(in.ConsumeIntegralInRange(1, 8)) / 4.0f);
            break;
        }
    }
}

// ImGui's draw data of a frame's parts (which it points into).
class DrawData {
public:
    // Each list is built with no shared data, and its commands are pushed as they stand, so
    // out-of-range offsets and callbacks reach the rasteriser unchanged. data.CmdLists points into
    // pointers_, and lists_ owns the lists, so data is valid only while this object lives.
    explicit DrawData(const FrameParts& parts) {
        for (const ListParts& p : parts.lists) {
            auto l = std::make_unique<ImDrawList>(nullptr);
            for (const ImDrawVert& v : p.vertices) {
                l->VtxBuffer.push_back(v);
            }
            for (const ImDrawIdx i : p.indices) {
                l->IdxBuffer.push_back(i);
            }
            for (const ImDrawCmd& c : p.commands) {
                l->CmdBuffer.push_back(c);
            }
            pointers_.push_back(l.get());
            lists_.push_back(std::move(l));
        }
        data.Valid = true;
        data.CmdLists = pointers_.data();
        data.CmdListsCount = static_cast<int>(pointers_.size());
        data.DisplayPos = parts.display_pos;
        data.FramebufferScale = parts.scale;
    }

    ImDrawData data;

private:
    std::vector<std::unique_ptr<ImDrawList>> lists_;
    std::vector<ImDrawList*> pointers_;
};

// A target with a border of sentinel pixels round it, its rows `pitch` apart.
class Canvas {
public:
    // With height 5 and pitch 28 the buffer holds 28 × (5 + 16) = 588 pixels, all set to the
    // sentinel.
    explicit Canvas(const Setting& s)
        : setting_(s), pixels_(static_cast<std::size_t>(s.pitch) *
                                   static_cast<std::size_t>(s.height + 2 * kBorder),
                               kSentinel) {}

    SoftTarget target() {
        SoftTarget t;
        // Moves kBorder rows down and kBorder columns in: with pitch 28 that is 8 × 28 + 8 = 232
        // pixels from the start.
        t.pixels = pixels_.data() + kBorder * setting_.pitch + kBorder;
        t.width = setting_.width;
        t.height = setting_.height;
        t.pitch = setting_.pitch;
        // Without red_first, the shifts stay at SoftTarget's own defaults.
        if (setting_.red_first) {
            t.red_shift = 0;
            t.blue_shift = 16;
        }
        return t;
    }

    // The pixel at x, y of the target (either may lie in the border).
    std::uint32_t at(int x, int y) const {
        // Border coordinates run from -kBorder up to pitch - kBorder - 1 across a row, so every
        // stored pixel can be reached.
        return pixels_[static_cast<std::size_t>(y + kBorder) *
                           static_cast<std::size_t>(setting_.pitch) +
                       static_cast<std::size_t>(x + kBorder)];
    }

    // Compares the whole buffers, borders and padding included, so a stray write outside the
    // target also makes two canvases differ.
    bool operator==(const Canvas& other) const { return pixels_ == other.pixels_; }

private:
    Setting setting_;
    std::vector<std::uint32_t> pixels_;
};

// Each call renders into a fresh sentinel canvas, so a comparison sees the writes of one render
// only. soft_render is used unless the portable renderer is passed in.
Canvas drawn(const Setting& s, const FrameParts& parts, const ImDrawData& data, SoftRect limit,
             void (*renderer)(const SoftFrame&) = soft_render) {
    Canvas canvas(s);
    SoftFrame frame;
    frame.data = &data;
    frame.target = canvas.target();
    frame.limit = limit;
    frame.clear_colour = s.clear;
    frame.images = &parts.images;
    frame.font_texture = texture_id(kFontId);
    frame.white_uv = s.white_uv;
    renderer(frame);
    return canvas;
}

// Images never replaced have no entry in versions and report version 0, so only replacements made
// by change() alter the digests.
std::vector<std::uint64_t> digests(const FrameParts& parts, const ImDrawData& data,
                                   const Setting& s, int band_rows) {
    std::vector<std::uint64_t> out;
    soft_band_digests(
        data, s.width, s.height, band_rows,
        [&](ImTextureID id) {
            const auto it = parts.images.versions.find(reinterpret_cast<std::uintptr_t>(id));
            return it != parts.images.versions.end() ? it->second : 0;
        },
        out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    Setting s;
    s.width = in.ConsumeIntegralInRange(1, 64);
    s.height = in.ConsumeIntegralInRange(1, 64);
    // The pitch is the width, both borders and 0 to 3 spare columns: width 10 with 2 spare gives
    // pitch 28.
    s.pitch = s.width + 2 * kBorder + in.ConsumeIntegralInRange(0, 3);
    s.red_first = in.ConsumeBool();
    s.clear = ImGui::ColorConvertU32ToFloat4(colour(in));
    s.white_uv = ImVec2(static_cast<float>(in.ConsumeIntegralInRange(0, 255)) / 256.0f,
                        static_cast<float>(in.ConsumeIntegralInRange(0, 255)) / 256.0f);

    FrameParts first;
    // Ids 1 to 4 each get an image 3 times in 4; kUnknownId is never filled.
    for (std::uintptr_t id = kFontId; id < kUnknownId; ++id) {
        if (in.ConsumeIntegralInRange(0, 3) != 0) {
            first.images.by_id[id] = image(in);
        }
    }
    // 1 frame in 4 gets its display position and scale from coordinate(), so either can be NaN,
    // infinite, zero or negative.
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
        first.display_pos = ImVec2(coordinate(in, 4), coordinate(in, 4));
        first.scale = ImVec2(coordinate(in, 4), coordinate(in, 4));
    }
    const int lists = in.ConsumeIntegralInRange(1, 3);
    for (int n = 0; n < lists; ++n) {
        first.lists.push_back(list(in, s));
    }
    // Each edge is drawn from -8 to the size + 8 on its own, so the limit can be inverted, empty
    // or larger than the target.
    const SoftRect limit{
        in.ConsumeIntegralInRange(-8, s.width + 8), in.ConsumeIntegralInRange(-8, s.height + 8),
        in.ConsumeIntegralInRange(-8, s.width + 8), in.ConsumeIntegralInRange(-8, s.height + 8)};
    const int band_rows = in.ConsumeIntegralInRange(1, 16);
    // The copy is taken before the edits, so the second frame starts with identical lists, images
    // and (empty) versions.
    FrameParts second = first;
    change(in, s, second);

    const DrawData first_data(first);
    const SoftRect whole{0, 0, s.width, s.height};
    const Canvas first_whole = drawn(s, first, first_data.data, whole);

    // Nothing is written round the target.
    for (int y = -kBorder; y < s.height + kBorder; ++y) {
        // x runs over the whole stored row, so the right border and the padding past it are
        // checked as well.
        for (int x = -kBorder; x < s.pitch - kBorder; ++x) {
            const bool in_target = x >= 0 && x < s.width && y >= 0 && y < s.height;
            if (!in_target) {
                FUZZ_CHECK(first_whole.at(x, y) == kSentinel);
            }
        }
    }
    // The portable renderer must produce the same canvas, borders included.
    FUZZ_CHECK(drawn(s, first, first_data.data, whole, talvane::gui::portable::soft_render) ==
               first_whole);

    // Within the limit, the whole frame's pixels; outside it, nothing.
    const Canvas limited = drawn(s, first, first_data.data, limit);
    for (int y = -kBorder; y < s.height + kBorder; ++y) {
        for (int x = -kBorder; x < s.pitch - kBorder; ++x) {
            // The limit is clipped to the target and is empty when inverted. With limit x0 = -3,
            // x1 = 70 and width 64, columns 0 to 63 count as inside.
            const bool inside = x >= std::max(limit.x0, 0) && x < std::min(limit.x1, s.width) &&
                                y >= std::max(limit.y0, 0) && y < std::min(limit.y1, s.height);
            // This also means the clear colour is written only inside the limit, since every other
            // pixel must still be the sentinel.
            FUZZ_CHECK(limited.at(x, y) == (inside ? first_whole.at(x, y) : kSentinel));
        }
    }

    // Bands whose digests agree hold the same pixels.
    const DrawData second_data(second);
    const Canvas second_whole = drawn(s, second, second_data.data, whole);
    const std::vector<std::uint64_t> before = digests(first, first_data.data, s, band_rows);
    const std::vector<std::uint64_t> after = digests(second, second_data.data, s, band_rows);
    // There is one digest per band of band_rows rows, rounded up: height 50 with 16 rows per band
    // gives 4 bands, the last of 2 rows.
    const auto bands = static_cast<std::size_t>((s.height + band_rows - 1) / band_rows);
    FUZZ_CHECK(before.size() == bands && after.size() == bands);
    for (std::size_t b = 0; b < bands; ++b) {
        // Differing digests require nothing; only agreeing digests are held to equal pixels.
        if (before[b] != after[b]) {
            continue;
        }
        const int y0 = static_cast<int>(b) * band_rows;
        const int y1 = std::min(y0 + band_rows, s.height);
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < s.width; ++x) {
                FUZZ_CHECK(first_whole.at(x, y) == second_whole.at(x, y));
            }
        }
    }
    return 0;
}
