// What the window host presents: every text with ink, uploaded textures, and a fresh picture
// after a resize or when a covering window goes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <GL/gl.h>
#include <SDL.h>

#include "gui/platform/fonts.hpp"

#include "window_host_fixture.hpp" // last: it brings in Xlib's macros
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace talvane::gui::host_test {
namespace {

std::filesystem::path artifacts_dir() {
    if (const char* dir = std::getenv("TALVANE_ARTIFACTS"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* source = std::getenv("TALVANE_SOURCE_DIR"); source != nullptr) {
        return std::filesystem::path(source) / "build" / "artifacts";
    }
    return std::filesystem::current_path() / "artifacts";
}

// The pixels of an uploaded image; empty when it names none.
std::vector<std::uint8_t> read_texture(const WindowHost& host, ImTextureID id) {
    const std::optional<RgbaImage> image = uploaded_image(host, id);
    return image ? image->pixels : std::vector<std::uint8_t>{};
}

// The X window behind a host window.
Window x_window_of(WindowHost& host, const std::string& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(host, id));
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) {
        return 0;
    }
    return info.info.x11.window;
}

// One pixel of what the X server shows in a window: the picture last presented there.
ImU32 shown_pixel(Display* x, Window w, int px, int py) {
    XImage* image = XGetImage(x, w, px, py, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0;
    }
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return IM_COL32((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255);
}

TEST_F(WindowHostTest, EveryUiTextDrawsInkOnItsLine) {
    auto host = open_host("Talvane --essai-- - V16.0.1", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    Floating list = make_window("texts", {920, 10}, {990, 1060});
    std::vector<std::pair<float, float>> rows; // top and bottom of each line, in the window
    list.body = [&](ViewportFrame&) {
        rows.clear();
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        for (std::string_view text : ui_texts()) {
            const float top = ImGui::GetCursorPosY();
            ImGui::TextUnformatted(imgui_text(text).c_str());
            rows.emplace_back(top, ImGui::GetCursorPosY());
        }
        ImGui::PushFont(shared_fonts().get(FontFace::MonoBold, 22));
        ImGui::TextUnformatted(imgui_text("FRÉQ 14.074.000 ▶ 🔴 ⚠️").c_str());
        ImGui::PopFont();
        ImGui::PopStyleColor();
    };
    Floating bar = make_window("bar", {10, 100}, {600, 60});
    bar.body = [](ViewportFrame&) {
        ImGui::Button(imgui_text("📂 Menu Principal").c_str());
        ImGui::SameLine();
        ImGui::Button(imgui_text("Recentrer 🚨").c_str());
        ImGui::SameLine();
        ImGui::Button(imgui_text("■ ARRÊTER LA BOUCLE").c_str());
    };
    run_frame(*host, {&list, &bar});
    capture_next_frame(*host, "texts");
    run_frame(*host, {&list, &bar});
    const std::optional<RgbaImage> shot = take_capture(*host, "texts");
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(rows.size(), ui_texts().size());
    if (const char* keep = std::getenv("TALVANE_KEEP_CAPTURE")) {
        std::ofstream raw(keep, std::ios::binary);
        raw.write(reinterpret_cast<const char*>(shot->pixels.data()),
                  static_cast<std::streamsize>(shot->pixels.size()));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GT(bright_pixels(*shot, 0, static_cast<int>(rows[i].first), shot->width,
                                static_cast<int>(rows[i].second), 80),
                  1)
            << ui_texts()[i];
    }

    // The artifact for a person to look at; nothing asserted on it but that it was written.
    const std::filesystem::path dir = artifacts_dir();
    std::filesystem::create_directories(dir);
    const std::filesystem::path png = dir / "window_host.png";
    std::filesystem::remove(png);
    const std::string command =
        "xwd -root -silent | convert xwd:- '" + png.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(WindowHostTest, UploadedTexturesAreUpdatedByRowsAndReplacedOnResize) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    run_frame(*host, {});
    constexpr int kW = 4, kH = 3;
    std::vector<std::uint8_t> image(kW * kH * 4);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7);
    }
    ImTextureID texture = host->upload_rgba(nullptr, kW, kH, image.data(), 0, kH);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(read_texture(*host, texture), image);

    std::vector<std::uint8_t> changed = image;
    for (int row : {1, 2}) {
        for (int i = 0; i < kW * 4; ++i) {
            changed[row * kW * 4 + i] = 0xEE;
        }
    }
    ImTextureID same = host->upload_rgba(texture, kW, kH, changed.data(), 1, 2);
    EXPECT_EQ(same, texture);
    std::vector<std::uint8_t> expected = image;
    std::copy(changed.begin() + kW * 4, changed.begin() + 2 * kW * 4, expected.begin() + kW * 4);
    EXPECT_EQ(read_texture(*host, texture), expected); // row 2 was not asked for

    std::vector<std::uint8_t> bigger(5 * kH * 4, 0x11);
    ImTextureID replaced = host->upload_rgba(texture, 5, kH, bigger.data(), 1, 2);
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, texture);
    EXPECT_EQ(read_texture(*host, replaced), bigger);         // a new texture gets every row
    EXPECT_FALSE(uploaded_image(*host, texture).has_value()); // the old one is gone

    // It draws: a red texture shown in a window comes out red.
    std::vector<std::uint8_t> red(8 * 8 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    ImTextureID red_texture = host->upload_rgba(nullptr, 8, 8, red.data(), 0, 8);
    Floating scope = make_window("scope", {1350, 400}, {200, 200});
    scope.body = [&](ViewportFrame&) {
        ImGui::SetCursorPos(ImVec2(50, 50));
        ImGui::Image(red_texture, ImVec2(100, 100));
    };
    run_frame(*host, {&scope});
    capture_next_frame(*host, "scope");
    run_frame(*host, {&scope});
    const std::optional<RgbaImage> shot = take_capture(*host, "scope");
    ASSERT_TRUE(shot.has_value());
    const std::uint8_t* centre = &shot->pixels[(100 * shot->width + 100) * 4];
    EXPECT_GT(centre[0], 240);
    EXPECT_LT(centre[1], 15);
    EXPECT_LT(centre[2], 15);
    const std::uint8_t* corner = &shot->pixels[(10 * shot->width + 10) * 4];
    EXPECT_LT(corner[0], 60);
}

TEST_F(WindowHostTest, AResizedOrUncoveredWindowShowsAFreshPictureOfItsSize) {
    auto host = open_host("Talvane essai", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    XConnection connection;
    Display* x = connection.display;
    ASSERT_NE(x, nullptr);
    constexpr ImU32 kFill = IM_COL32(40, 90, 200, 255);
    constexpr ImU32 kCorner = IM_COL32(250, 220, 30, 255);
    // The body fills the window and marks its bottom-right corner, laid out from its size.
    const auto main_body = [&] {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(ImVec2(0, 0), size, kFill);
        dl->AddRectFilled(ImVec2(size.x - 20, size.y - 10), size, kCorner);
    };
    // Another window is drawn in the same frames, as in the program.
    Floating vfo = make_window("vfo", {100, 300}, {300, 200});
    vfo.body = [](ViewportFrame&) { ImGui::TextUnformatted("14.074.000"); };
    settle(*host, {&vfo}, main_body);
    const Window main = x_window_of(*host, "");
    ASSERT_NE(main, 0u);
    ASSERT_EQ(shown_pixel(x, main, 890, 40), kCorner);

    // Resized from outside, as by the user under a window manager; the host draws what it
    // owes and goes idle.
    XResizeWindow(x, main, 1200, 80);
    XSync(x, False);
    settle(*host, {&vfo}, main_body);
    ASSERT_TRUE(host->main_frame().inner_size.has_value());
    EXPECT_EQ(host->main_frame().inner_size->x, 1200.0f);
    EXPECT_EQ(shown_pixel(x, main, 1190, 75), kCorner) << "the corner is not where it now is";
    EXPECT_EQ(shown_pixel(x, main, 890, 40), kFill);
    EXPECT_EQ(shown_pixel(x, main, 5, 5), kFill);

    // A floating window over it goes away: the part it uncovers is drawn again.
    Floating cover = make_window("cover", {300, 0}, {300, 200});
    cover.body = [](ViewportFrame&) { ImGui::TextUnformatted("Couvercle"); };
    settle(*host, {&vfo, &cover}, main_body);
    EXPECT_NE(shown_pixel(x, main, 400, 40), kFill) << "the cover is on top";
    settle(*host, {&vfo}, main_body);
    EXPECT_FALSE(is_visible(*host, "cover"));
    EXPECT_EQ(shown_pixel(x, main, 400, 40), kFill);
    EXPECT_EQ(shown_pixel(x, main, 1190, 75), kCorner);
}

// A frame that changes part of a window has only those rows drawn again (by the software
// presenter; OpenGL draws it whole): what the window then shows is what a whole drawing of
// the same frame shows, however the parts moved in the frames before.
TEST_F(WindowHostTest, APartlyChangedFrameShowsWhatAWholeDrawingShows) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    XConnection connection;
    Display* x = connection.display;
    ASSERT_NE(x, nullptr);
    int step = 0;
    Floating scope = make_window("scope", {1300, 300}, {300, 240});
    scope.body = [&](ViewportFrame&) {
        ImGui::TextUnformatted("FRÉQ VFO: 14.074.000 MHz");
        ImGui::Button("ACTIVER LE FLUX");
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        // A marker that walks down and across, a line that swings, a text that counts.
        const auto f = static_cast<float>(step);
        dl->AddRectFilled(ImVec2(origin.x + 7 * f, origin.y + 11 * f),
                          ImVec2(origin.x + 7 * f + 30, origin.y + 11 * f + 9),
                          IM_COL32(250 - 20 * step, 40 * step, 120, 255), 3.0f);
        dl->AddLine(ImVec2(origin.x, origin.y + 120), ImVec2(origin.x + 280, origin.y + 40 + 9 * f),
                    IM_COL32(255, 235, 59, 200), 1.5f);
        ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + 150));
        ImGui::Text("balayage %d", step * 37);
    };
    settle(*host, {&scope}, {});
    for (step = 1; step <= 6; ++step) {
        run_frame(*host, {&scope}, {});
    }
    const Window window = x_window_of(*host, "scope");
    ASSERT_NE(window, 0u);
    XImage* shown = XGetImage(x, window, 0, 0, 300, 240, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    step = 6; // the same frame again, drawn whole for the capture
    capture_next_frame(*host, "scope");
    run_frame(*host, {&scope}, {});
    const std::optional<RgbaImage> whole = take_capture(*host, "scope");
    ASSERT_TRUE(whole.has_value());
    int differing = 0;
    for (int py = 0; py < 240; ++py) {
        for (int px = 0; px < 300; ++px) {
            const unsigned long p = XGetPixel(shown, px, py);
            const std::uint8_t* w = &whole->pixels[(static_cast<std::size_t>(py) * 300 + px) * 4];
            differing +=
                ((p >> 16) & 0xFF) != w[0] || ((p >> 8) & 0xFF) != w[1] || (p & 0xFF) != w[2];
        }
    }
    XDestroyImage(shown);
    EXPECT_EQ(differing, 0);
}

// On a display of 16-bit pixels (5-6-5) the windows are drawn as on any other and converted:
// each colour shows to the precision of its channels.
TEST_F(WindowHostTest, AWindowOnASixteenBitDisplayShowsItsColours) {
    use_display_depth(16);
    auto host = open_host("Talvane essai", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    XConnection connection;
    Display* x = connection.display;
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(DefaultDepth(x, DefaultScreen(x)), 16);
    const ImU32 colours[] = {IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255),
                             IM_COL32(0, 0, 255, 255), IM_COL32(250, 220, 30, 255)};
    const auto main_body = [&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (int k = 0; k < 4; ++k) {
            dl->AddRectFilled(ImVec2(100.0f * static_cast<float>(k), 0),
                              ImVec2(100.0f * static_cast<float>(k + 1), 45), colours[k]);
        }
    };
    settle(*host, {}, main_body);
    const Window main = x_window_of(*host, "");
    ASSERT_NE(main, 0u);
    Visual* visual = DefaultVisual(x, DefaultScreen(x));
    for (int k = 0; k < 4; ++k) {
        XImage* image = XGetImage(x, main, 100 * k + 50, 20, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // Each channel scaled back from its bits to 8.
        const auto channel = [p](unsigned long mask) {
            const int shift = __builtin_ctzl(mask);
            const unsigned long top = mask >> shift;
            return static_cast<int>(((p & mask) >> shift) * 255 / top);
        };
        const ImU32 c = colours[k];
        EXPECT_NEAR(channel(visual->red_mask), static_cast<int>(c & 0xFF), 8) << k;
        EXPECT_NEAR(channel(visual->green_mask), static_cast<int>(c >> 8 & 0xFF), 4) << k;
        EXPECT_NEAR(channel(visual->blue_mask), static_cast<int>(c >> 16 & 0xFF), 8) << k;
    }
}

} // namespace
} // namespace talvane::gui::host_test
