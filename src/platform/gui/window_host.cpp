/*
 * Runs every native window of the program on SDL2 and OpenGL, each with its own ImGui context
 * built on the one shared font atlas, and paces frames so the GUI thread sleeps until input, a
 * repaint request or a deadline arrives. A frame goes wait_for_frame, then begin_frame, which
 * drains SDL's events, routes each to the window it names and opens the main context. Next come
 * any show_viewport calls, which create, show and draw floating windows in their own contexts.
 * Last, end_frame renders the main context, presents each drawn window whose picture changed and
 * hides floating windows not drawn this frame. Other threads reach the host only through UiContext
 * handles that share a RepaintState, whose mutex guards the deadline and which pushes one SDL user
 * event to wake the waiting loop. Input reaches ImGui one button or key transition per frame, and
 * frames_owed_ keeps frames coming until those queues drain.
 */
#include "platform/gui/window_host.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <spawn.h>
#include <sys/wait.h>

#include <GL/gl.h>
#include <SDL.h>
#include <imgui_internal.h>

#include "platform/gui/fonts.hpp"
#include "platform/gui/gl_renderer.hpp"
#include "platform/process.hpp"

extern char** environ;

namespace talvane::gui {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// SDL routes every event by window id and keeps one event queue: two hosts would steal each
// other's input.
std::atomic<bool> g_host_exists{false};

// One slot per button that mouse_button_index maps, indices 0 to 4: left, right, middle, X1, X2.
constexpr int kMouseButtons = 5;
// Frames drawn without waiting after each batch of input (begin_frame raises frames_owed_ to
// this), and the number of presents a damaged window gets whatever its digest says.
constexpr int kFramesAfterInput = 2;
// Pace of repaints asked for without input: at most one frame start per 33 ms, about 30 a second.
// request_repaint also pushes no wake event when a deadline already falls within this span.
constexpr auto kRepaintInterval = std::chrono::milliseconds(33);
// Inner size of a floating window whose request gives none; create_native raises it to the minimum
// size when one is set.
const ImVec2 kDefaultInnerSize{400, 300};

// What the UiContext handles share with the host; outlives the host.
struct RepaintState {
    // Guards alive and deadline, and the call to wake; the atomic flags are also read and cleared
    // without it on the GUI thread.
    std::mutex mutex;
    // Cleared by the host's destructor under the mutex; handles that outlive the host then ignore
    // every request.
    bool alive = true;
    // Earliest time a frame is wanted. request_repaint_after only moves it earlier, wait_for_frame
    // pulls it in to the pace, and begin_frame clears it once it has passed.
    std::optional<Clock::time_point> deadline;
    // Set by request_repaint; wait_for_frame takes it and turns it into a paced deadline, and
    // begin_frame clears it because the frame it opens serves the request.
    std::atomic<bool> repaint_now{false};
    // True while a wake event sits in SDL's queue; cleared when the GUI thread reads that event,
    // or when pushing it failed.
    std::atomic<bool> wake_pending{false};
    // Event type reserved by SDL_RegisterEvents in open; the waiting loop and begin_frame
    // recognise it and drop it.
    Uint32 wake_event = 0;
    // Thread that called open. Requests made on it push no wake event, because that thread is
    // running, not waiting, while it makes them.
    std::thread::id gui_thread;

    // With `mutex` held. One wake event in the queue is enough, however many requests.
    void wake() {
        // The exchange lets only the first of several requests push an event; a failed push resets
        // the flag so a later request can try again.
        if (!wake_pending.exchange(true)) {
            SDL_Event event{};
            event.type = wake_event;
            if (SDL_PushEvent(&event) != 1) {
                wake_pending = false;
            }
        }
    }
};

// Handle given to code that asks for frames, possibly from other threads. It holds only the shared
// RepaintState, so it stays callable after the host is gone, and then does nothing.
class HostUiContext final : public UiContext {
public:
    explicit HostUiContext(std::shared_ptr<RepaintState> state) : state_(std::move(state)) {}

    // Sets repaint_now and wakes the GUI thread when that is needed. The frame itself still waits
    // for the pace in wait_for_frame.
    void request_repaint() override {
        std::lock_guard lock(state_->mutex);
        if (!state_->alive) {
            return;
        }
        state_->repaint_now = true;
        // The GUI thread looks at the flag before it sleeps again, and when it sleeps until a
        // frame that is due within the pace anyway, it takes the flag then.
        const bool due_soon =
            state_->deadline && *state_->deadline <= Clock::now() + kRepaintInterval;
        // With a deadline 20 ms away and a 33 ms pace, no event is pushed: the sleeping thread
        // wakes at that deadline and finds the flag. A request made on the GUI thread pushes none
        // either.
        if (std::this_thread::get_id() != state_->gui_thread && !due_soon) {
            state_->wake();
        }
    }

    // Brings the deadline forward to now + delay, a negative delay counting as zero. A request
    // that falls no earlier than the deadline already set changes nothing: with one due in 10 ms,
    // a request for 50 ms is ignored.
    void request_repaint_after(std::chrono::milliseconds delay) override {
        const Clock::time_point when = Clock::now() + std::max(delay, 0ms);
        std::lock_guard lock(state_->mutex);
        if (!state_->alive || (state_->deadline && *state_->deadline <= when)) {
            return;
        }
        state_->deadline = when;
        // A sleeping GUI thread must recompute its timeout.
        if (std::this_thread::get_id() != state_->gui_thread) {
            state_->wake();
        }
    }

private:
    std::shared_ptr<RepaintState> state_;
};

// One press or release with the pointer position it happened at, queued until apply_input hands it
// to ImGui.
struct ButtonChange {
    bool down = false;
    ImVec2 position;
};

// One native window with its ImGui context and the input that arrived for it.
struct Native {
    std::string id; // empty for the main window
    SDL_Window* window = nullptr;
    // Key of by_window_id_, through which route finds the window that each SDL event belongs to.
    Uint32 window_id = 0;
    // Its own GL context, sharing textures and buffers with the main one: Mesa rebuilds a
    // context's buffers whenever it moves to another drawable, which costs far more than the
    // drawing itself. Null: the window draws with the main context.
    SDL_GLContext gl = nullptr;
    // Its own ImGui context on the shared atlas. It is made current around each use, and the
    // previous context is restored afterwards.
    ImGuiContext* imgui = nullptr;
    GlTarget target; // its vertex array and buffers
    // Title as last given to SDL, already passed through native_text; apply_request compares
    // against it to skip needless SetWindowTitle calls.
    std::string title;
    // Minimum inner size last applied, so apply_request calls SDL only when the request's minimum
    // changes.
    std::optional<ImVec2> min_size;
    // Shown by the host. A floating window becomes visible at its first show_viewport, and
    // end_frame hides it after a frame that skips it.
    bool visible = false;
    bool drawn = false; // drawn in the current frame
    // Whether swap interval 0 has been set while this window's drawable was current; present sets
    // it once per window.
    bool swap_interval_set = false;
    // What the caller reads of the window: focus, hover, geometry, close request, this frame's
    // wheel and key events, and whether a widget holds the keyboard.
    ViewportFrame frame;

    // Pointer over the window, taken from enter and leave events and from bounds checks on motion.
    // It also decides which window may set the cursor's shape.
    bool pointer_inside = false;
    // Whether pointer holds a position worth giving ImGui; when false, ImGui gets (-FLT_MAX,
    // -FLT_MAX), its value for no mouse.
    bool pointer_known = false;
    ImVec2 pointer{-FLT_MAX, -FLT_MAX};
    // One transition per button and key reaches ImGui per frame, so a press and its release
    // in one batch still make a click.
    std::array<std::deque<ButtonChange>, kMouseButtons> buttons;
    // Latest state of each button as routed, ahead of the queue. While any is down the pointer
    // stays known after leaving the window, so a drag keeps its position.
    std::array<bool, kMouseButtons> buttons_down{};
    // Per scancode, the non-repeat transitions not yet handed to ImGui, true for a press; route
    // only queues codes 0 to 511.
    std::unordered_map<int, std::deque<bool>> keys;
    // SDL modifier state from the last key event, split into io.KeyCtrl and the other modifier
    // flags in apply_input.
    Uint16 modifiers = 0;
    // Wheel movement summed since the window's last frame, handed over whole and zeroed in
    // apply_input.
    float wheel_x = 0.0f;
    float wheel_y = 0.0f;
    // UTF-8 from text input events since the last frame, appended in arrival order and handed to
    // ImGui in one piece.
    std::string text;
    // Start of this window's previous frame, for io.DeltaTime; absent before the first frame,
    // which uses 1/60 s.
    std::optional<Clock::time_point> last_frame;

    // Set by capture_next_frame. The next present draws even when the digest is unchanged, reads
    // back the pixels and clears it.
    bool capture = false;
    std::optional<RgbaImage> captured;

    // What the window shows: the hash of its last presented drawing, and for how many more
    // presents the server needs it drawn whatever the drawing (exposed, shown, resized). The
    // GL driver may hand out the buffer of the new size only after one swap at the old one,
    // so a damage lasts as many frames as input is owed.
    std::optional<std::uint64_t> presented_hash;
    int damaged_frames = kFramesAfterInput;
    // The drawable size the frame was laid out for.
    ImVec2 laid_out{};

    bool any_button_down() const {
        return std::any_of(buttons_down.begin(), buttons_down.end(), [](bool b) { return b; });
    }

    // Buttons and keys may hold more transitions than one frame takes in; apply_input owes another
    // frame while any remain. Wheel and text are not checked because each frame drains them whole.
    bool has_queued_input() const {
        for (const auto& q : buttons) {
            if (!q.empty()) {
                return true;
            }
        }
        for (const auto& [code, q] : keys) {
            if (!q.empty()) {
                return true;
            }
        }
        return false;
    }

    // Drops everything queued for the window and what it knew of the pointer. hide calls it so
    // that a window shown again replays no press that came before it was hidden.
    void forget_input() {
        pointer_inside = false;
        pointer_known = false;
        for (auto& q : buttons) {
            q.clear();
        }
        buttons_down.fill(false);
        keys.clear();
        modifiers = 0;
        wheel_x = wheel_y = 0.0f;
        text.clear();
    }
};

// Client area size in window coordinates, which may differ from the drawable's pixels; apply_input
// derives the framebuffer scale from the two.
ImVec2 window_size(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return ImVec2(static_cast<float>(w), static_cast<float>(h));
}

// SDL places the client area; the frame around it is known only under a window manager.
void border_offsets(SDL_Window* window, int& left, int& top) {
    // SDL's order is top, left, bottom, right. When the call fails, as without a window manager,
    // both offsets stay zero.
    int bottom = 0, right = 0;
    left = top = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        left = top = 0;
    }
}

// Top-left corner of the frame around the client area: with a 4 px left border and a 24 px title
// bar, a client area at (100, 50) gives (96, 26).
ImVec2 outer_position(SDL_Window* window) {
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetWindowPosition(window, &x, &y);
    border_offsets(window, left, top);
    return ImVec2(static_cast<float>(x - left), static_cast<float>(y - top));
}

// Equal when both are empty, or when both hold exactly the same floats; apply_request uses it to
// detect a changed minimum size.
bool same(const std::optional<ImVec2>& a, const std::optional<ImVec2>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || (a->x == b->x && a->y == b->y);
}

// Rounds to the nearest whole pixel, halves away from zero: 99.5 gives 100 and -0.5 gives -1.
int to_pixels(float v) {
    return static_cast<int>(std::lround(v));
}

// Maps SDL's buttons to ImGui's MouseDown indices; any other button gives -1, which route ignores.
int mouse_button_index(Uint8 sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

// Window that an event belongs to, 0 for other event types. route looks the id up in by_window_id_
// and drops the event when no window has it.
Uint32 event_window_id(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        return 0;
    }
}

const char* clipboard_get(void*) {
    // ImGui copies the text before asking again; the previous one is freed here.
    static char* last = nullptr;
    // The returned pointer stays valid only until the next call, which frees it.
    if (last != nullptr) {
        SDL_free(last);
    }
    last = SDL_GetClipboardText();
    return last;
}

void clipboard_set(void*, const char* text) {
    SDL_SetClipboardText(text);
}

// Setup shared by every context: no ini or log files, the regular face at body size, SDL's
// clipboard, and SDL scancodes as key indices, so that apply_input can index KeysDown by scancode.
void configure_io(ImGuiIO& io) {
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "talvane_sdl2";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.FontDefault = shared_fonts().get(FontFace::Regular, kBodyFontSize);
    io.SetClipboardTextFn = clipboard_set;
    io.GetClipboardTextFn = clipboard_get;
    io.ClipboardUserData = nullptr;
    map_sdl_keys(io);
}

// One context version to request, with the GLSL version line that the renderer's shaders are
// compiled against for it; a profile of 0 asks for no particular profile.
struct GlAttempt {
    int major;
    int minor;
    int profile;
    const char* glsl;
};

// GL 3.0 is what the ImGui renderer needs; Mesa's software rasteriser under Xvfb offers it,
// some drivers only hand out a 3.2 core profile, old ones only 2.1.
constexpr GlAttempt kGlAttempts[] = {
    {3, 0, 0, "#version 130"},
    {3, 2, SDL_GL_CONTEXT_PROFILE_CORE, "#version 150"},
    {2, 1, 0, "#version 120"},
};

// A 64-bit digest of everything a frame's drawing depends on: vertices, indices, commands
// (clip rectangles, textures and the content version of each texture) and the display size.
class DrawDigest {
public:
    // Folds bytes into the state: 32-byte blocks through four lanes seeded from the state, then
    // the lanes themselves, then whole 8-byte words, then the 0 to 7 byte tail, zero-padded, with
    // the length in its top byte. With 45 bytes that is one block, one word and a 5-byte tail.
    // Because the length goes in, inputs that differ only by trailing zeros still differ.
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        // Four independent lanes keep the multiplier busy: the vertices of every window pass
        // through here in every frame.
        std::uint64_t lanes[4] = {state_, state_ ^ 1, state_ ^ 2, state_ ^ 3};
        for (; i + 32 <= size; i += 32) {
            for (int k = 0; k < 4; ++k) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i + 8 * k, 8);
                lanes[k] = mixed(lanes[k], word);
            }
        }
        for (std::uint64_t lane : lanes) {
            mix(lane);
        }
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes + i, size - i);
        mix(tail ^ (static_cast<std::uint64_t>(size) << 56));
    }
    void add_word(std::uint64_t word) { mix(word); }
    std::uint64_t value() const { return state_; }

private:
    // Xors the word, a constant and shifted copies of the state into the state, then multiplies,
    // so each bit of the word spreads into the higher bits.
    static std::uint64_t mixed(std::uint64_t state, std::uint64_t word) {
        state ^= word + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
        return state * 0xFF51AFD7ED558CCDull;
    }
    void mix(std::uint64_t word) { state_ = mixed(state_, word); }
    std::uint64_t state_ = 0xCBF29CE484222325ull;
};

// WindowHost on SDL2 and OpenGL; WindowHost::create allows one at a time per process through
// g_host_exists.
class SdlWindowHost final : public WindowHost {
public:
    SdlWindowHost() = default;
    SdlWindowHost(const SdlWindowHost&) = delete;
    SdlWindowHost& operator=(const SdlWindowHost&) = delete;

    // Tear-down runs in this order. Handles are cut off first, and the main GL context is made
    // current so the deletions have a context. Floating windows go before the textures, renderer
    // and main context they share, and the video subsystem is quit last.
    ~SdlWindowHost() override {
        {
            std::lock_guard lock(repaint_->mutex);
            // From here on, request_repaint and request_repaint_after on any handle return at once
            // and push no event.
            repaint_->alive = false;
        }
        if (gl_ != nullptr && main_ != nullptr) {
            SDL_GL_MakeCurrent(main_->window, gl_);
        }
        // Floating contexts first: the shared program and font texture go with the main one.
        for (auto& native : natives_) {
            if (native.get() == main_) {
                continue;
            }
            destroy_native(*native);
        }
        // Textures made by upload_rgba belong to the host; they are deleted while the main
        // context, with which every other context shares them, still exists.
        for (auto& [texture, size] : textures_) {
            const GLuint name = texture;
            glDeleteTextures(1, &name);
        }
        textures_.clear();
        if (main_ != nullptr) {
            destroy_native(*main_);
        }
        if (renderer_ready_) {
            renderer_.shutdown();
        }
        for (SDL_Cursor* cursor : cursors_) {
            if (cursor != nullptr) {
                SDL_FreeCursor(cursor);
            }
        }
        if (gl_ != nullptr) {
            SDL_GL_DeleteContext(gl_);
        }
        // destroy_native never destroys the main window; it goes only after its GL context has
        // been deleted.
        if (main_ != nullptr && main_->window != nullptr) {
            SDL_DestroyWindow(main_->window);
        }
        // No destroyed context is left current.
        ImGui::SetCurrentContext(nullptr);
        if (video_started_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        // A new host may be created from here on.
        g_host_exists = false;
    }

    // Must run on the thread that will drive the frames, which it records for the handles. On an
    // error it returns at once and leaves what it already built for the destructor to release.
    Status open(const MainWindowOptions& options) {
        // Mesa's software rasteriser starts a thread per core; for windows this small their
        // hand-offs cost more than they share out. One thread, unless the user chose.
        setenv("LP_NUM_THREADS", "1", 0);
        // Lets the screensaver run, does not ask the compositor to be bypassed, and lets the click
        // that focuses a window also reach it.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return make_error(std::string("Affichage indisponible : ") + SDL_GetError());
        }
        video_started_ = true;
        clear_color_ = options.clear_color;
        repaint_->gui_thread = std::this_thread::get_id();
        repaint_->wake_event = SDL_RegisterEvents(1);
        if (repaint_->wake_event == static_cast<Uint32>(-1)) {
            return make_error("Plus d'évènement SDL disponible");
        }

        // Set before any window or context exists: only colour is drawn, so no depth or stencil
        // buffer is asked for.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

        // Created hidden and shown only once its GL context, ImGui context and renderer exist.
        auto main = std::make_unique<Native>();
        main->title = native_text(options.title);
        main->window = SDL_CreateWindow(
            main->title.c_str(), to_pixels(options.position.x), to_pixels(options.position.y),
            to_pixels(options.inner_size.x), to_pixels(options.inner_size.y),
            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (main->window == nullptr) {
            return make_error(std::string("Fenêtre principale impossible : ") + SDL_GetError());
        }
        main->window_id = SDL_GetWindowID(main->window);
        main_ = main.get();
        by_window_id_[main->window_id] = main.get();
        natives_.push_back(std::move(main));

        std::string gl_errors;
        // Tries each version in order, keeps the first context SDL gives, and collects each
        // failure's message for the error.
        for (const GlAttempt& attempt : kGlAttempts) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
            gl_ = SDL_GL_CreateContext(main_->window);
            if (gl_ != nullptr) {
                glsl_ = attempt.glsl;
                break;
            }
            gl_errors += std::string(" ") + SDL_GetError();
        }
        if (gl_ == nullptr) {
            return make_error("Contexte OpenGL impossible :" + gl_errors);
        }
        SDL_GL_MakeCurrent(main_->window, gl_);
        // Presenting a dozen windows must not wait a vertical blank for each.
        SDL_GL_SetSwapInterval(0);
        main_->swap_interval_set = true;

        // Every context uses this shared atlas. The renderer uploads its texture once, in the main
        // context, and the floating windows' contexts share it.
        ImFontAtlas* atlas = shared_fonts().atlas();
        main_->imgui = ImGui::CreateContext(atlas);
        ImGui::SetCurrentContext(main_->imgui);
        configure_io(ImGui::GetIO());
        if (!renderer_.init(glsl_)) {
            return make_error("Rendu OpenGL impossible");
        }
        renderer_ready_ = true;
        renderer_.upload_fonts(*atlas);
        renderer_.configure(ImGui::GetIO());

        SDL_ShowWindow(main_->window);
        main_->visible = true;
        // The first two frames come without waiting, so the window is filled right after it
        // appears.
        frames_owed_ = kFramesAfterInput;
        return {};
    }

    // Returns when a frame should be drawn: while frames are owed, when an event is queued, or
    // when a paced repaint or a deadline is due. Otherwise it sleeps in SDL until the nearest
    // deadline or any event. The event that woke it is kept in queued_ for begin_frame.
    void wait_for_frame() override {
        for (;;) {
            if (frames_owed_ > 0) {
                --frames_owed_;
                return;
            }
            if (!queued_.empty()) {
                return;
            }
            const Clock::time_point now = Clock::now();
            if (repaint_->repaint_now.exchange(false)) {
                // Repaints asked for without input come at most at the display's pace: a burst
                // of the radio's reports makes one frame, not one each.
                const Clock::time_point paced = last_frame_start_ + kRepaintInterval;
                // If the last frame started 10 ms ago, paced lies 23 ms ahead, and the deadline is
                // pulled in to it unless an earlier one is already set.
                if (paced <= now) {
                    return;
                }
                std::lock_guard lock(repaint_->mutex);
                if (!repaint_->deadline || *repaint_->deadline > paced) {
                    repaint_->deadline = paced;
                }
            }
            std::optional<Clock::time_point> deadline;
            {
                std::lock_guard lock(repaint_->mutex);
                deadline = repaint_->deadline;
            }
            if (deadline && *deadline <= now) {
                return;
            }
            // -1 makes SDL wait without limit when no deadline is set.
            int timeout_ms = -1;
            if (deadline) {
                // Rounded up: waking a little late beats spinning on a sub-millisecond rest.
                const auto rest = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
                // At least 1, so that it never reads as 0, which would only poll; at most
                // INT_MAX/2, so that it fits an int.
                timeout_ms = static_cast<int>(
                    std::clamp<std::int64_t>(rest.count(), 1, std::int64_t{INT_MAX / 2}));
            }
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) {
                continue; // deadline reached, or a spurious wake-up
            }
            if (event.type == repaint_->wake_event) {
                repaint_->wake_pending = false;
                continue; // repaint_now or the new deadline is looked at above
            }
            // Any other event ends the wait; begin_frame routes it with the rest.
            queued_.push_back(event);
            return;
        }
    }

    // Opens a frame. It records the start for pacing, consumes the repaint flag and any passed
    // deadline, resets the per-frame parts of every ViewportFrame, routes every queued and pending
    // event, then starts the main context's frame. show_viewport calls go between this and
    // end_frame.
    void begin_frame() override {
        const Clock::time_point now = Clock::now();
        last_frame_start_ = now;
        // Requests made before this point are served by this frame; requests made later set the
        // flag again.
        repaint_->repaint_now = false;
        {
            std::lock_guard lock(repaint_->mutex);
            if (repaint_->deadline && *repaint_->deadline <= now) {
                repaint_->deadline.reset();
            }
        }
        for (auto& native : natives_) {
            native->frame.close_requested = false;
            native->frame.wheel_y = 0.0f;
            native->frame.keys.clear();
        }
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            queued_.push_back(event);
        }
        bool input = false;
        for (const SDL_Event& e : queued_) {
            // Wake events carry no input and owe no frames.
            if (e.type == repaint_->wake_event) {
                repaint_->wake_pending = false;
                continue;
            }
            input = true;
            route(e);
        }
        queued_.clear();
        if (input) {
            // Any routed event owes kFramesAfterInput frames; a larger count already owed is kept.
            frames_owed_ = std::max(frames_owed_, kFramesAfterInput);
        }

        // Refreshed before the main context starts, so the caller reads this frame's focus, hover
        // and size.
        fill_frame(*main_);
        ImGui::SetCurrentContext(main_->imgui);
        apply_input(*main_, now);
        ImGui::NewFrame();
        // end_frame renders the main context only when this is set.
        main_open_ = true;
    }

    const ViewportFrame& main_frame() const override { return main_->frame; }

    bool quit_requested() const override { return quit_requested_; }

    // Draws one floating window for this frame and creates it on the first request. A second
    // request for the same id in one frame is ignored, and an empty id, which names the main
    // window, is refused. The main context's style and default font are copied in each time, so
    // every window matches the main one.
    void show_viewport(const ViewportRequest& request,
                       const std::function<void(ViewportFrame&)>& draw) override {
        if (request.id.empty()) {
            return;
        }
        Native* native = find(request.id);
        if (native == nullptr) {
            native = create_native(request);
            if (native == nullptr) {
                return;
            }
        }
        if (native->drawn) {
            return;
        }
        apply_request(*native, request);
        // A window is shown only now, just before its first drawing, with fresh damage so that its
        // first presents are not skipped by the digest.
        if (!native->visible) {
            SDL_ShowWindow(native->window);
            native->damaged_frames = kFramesAfterInput;
            native->visible = true;
            // A window that appears needs a frame to settle its layout.
            frames_owed_ = std::max(frames_owed_, 1);
        }
        fill_frame(*native);

        // The caller's context, the main one during a frame, is current again after drawing.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(native->imgui);
        ImGui::GetStyle() = main_->imgui->Style;
        ImGui::GetIO().FontDefault = main_->imgui->IO.FontDefault;
        apply_input(*native, Clock::now());
        ImGui::NewFrame();
        try {
            if (draw) {
                draw(native->frame);
            }
        } catch (...) {
            // Leave the context balanced so the next frame can start.
            ImGui::ErrorCheckEndFrameRecover(nullptr);
            ImGui::Render();
            // Marked as drawn, so end_frame still presents it rather than hiding it.
            native->drawn = true;
            ImGui::SetCurrentContext(previous);
            throw;
        }
        // Tells the caller whether a widget of this window is using the keyboard, such as a text
        // field being edited.
        native->frame.any_item_active = widget_holds_keyboard();
        ImGui::Render();
        update_cursor(*native);
        native->drawn = true;
        ImGui::SetCurrentContext(previous);
    }

    // Renders the main context if begin_frame opened it, and presents each window drawn this
    // frame. It then hides floating windows that were visible but not drawn, so a floating window
    // stays shown only while its caller keeps calling show_viewport each frame. drawn is reset for
    // the next frame.
    void end_frame() override {
        if (main_open_) {
            ImGui::SetCurrentContext(main_->imgui);
            main_->frame.any_item_active = widget_holds_keyboard();
            ImGui::Render();
            update_cursor(*main_);
            main_->drawn = true;
            main_open_ = false;
        }
        for (auto& native : natives_) {
            if (native->drawn) {
                present(*native);
            }
        }
        for (auto& native : natives_) {
            if (native.get() != main_ && !native->drawn && native->visible) {
                hide(*native);
            }
            native->drawn = false;
        }
        // The last presented window's GL context stays current: the contexts share their
        // objects, and the next frame may well present that window alone again.
        ImGui::SetCurrentContext(main_->imgui);
    }

    // Raises a visible window, the main one for an empty id; hidden or unknown ids are ignored.
    void focus_viewport(const std::string& id) override {
        Native* native = find(id);
        if (native != nullptr && native->visible) {
            SDL_RaiseWindow(native->window);
        }
    }

    // Both a raise and input focus are asked for; hide relies on this to hand the keyboard back
    // when no window manager does.
    void focus_main() override {
        SDL_RaiseWindow(main_->window);
        SDL_SetWindowInputFocus(main_->window);
    }

    // Each call makes a new handle, and all of them share repaint_, so any of them wakes the same
    // loop.
    UiContextHandle ui_context() override { return std::make_shared<HostUiContext>(repaint_); }

    // Uploads RGBA8 pixels as a linear-filtered, edge-clamped texture and returns its id. When
    // existing names a texture made here with the same size, only rows [row_begin, row_end) are
    // replaced in place and the id stays. Any other case makes a new texture, and deletes the old
    // one when it was made here. A non-positive size or null pixels return existing unchanged.
    ImTextureID upload_rgba(ImTextureID existing, int width, int height, const std::uint8_t* rgba,
                            int row_begin, int row_end) override {
        if (width <= 0 || height <= 0 || rgba == nullptr) {
            return existing;
        }
        const auto old = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(existing));
        // The bound texture and the unpack settings are saved here and restored before returning,
        // so the renderer finds its GL state as it left it.
        GLint previous_texture = 0, previous_alignment = 4, previous_row_length = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &previous_row_length);
        // Rows of width × 4 bytes always meet an alignment of 4, and row length 0 means rows lie
        // back to back, as in the caller's buffer.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

        ImTextureID result = existing;
        const auto known = textures_.find(old);
        if (old != 0 && known != textures_.end() && known->second.first == width &&
            known->second.second == height) {
            // With height 100 and rows 90 to 120, the range is clamped to 90 to 100, and ten rows
            // are uploaded from the bytes of row 90.
            const int first = std::clamp(row_begin, 0, height);
            const int last = std::clamp(row_end, first, height);
            if (last > first) {
                // The version enters each frame's digest, so windows that show this texture are
                // drawn again though their vertices did not change.
                ++texture_versions_[old];
                glBindTexture(GL_TEXTURE_2D, old);
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, width, last - first, GL_RGBA,
                                GL_UNSIGNED_BYTE,
                                rgba + static_cast<std::size_t>(first) * width * 4);
            }
        } else {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba);
            // After a size change the old id is deleted, so the caller must use the returned id
            // from then on.
            if (known != textures_.end()) {
                glDeleteTextures(1, &old);
                textures_.erase(known);
                texture_versions_.erase(old);
            }
            textures_[texture] = {width, height};
            result = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
        glPixelStorei(GL_UNPACK_ALIGNMENT, previous_alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, previous_row_length);
        // The windows that show it draw in their own contexts.
        glFlush();
        return result;
    }

    // Null for an unknown id. The pointer stays valid until the host is destroyed, because
    // floating windows are only ever hidden, never removed.
    const ViewportFrame* viewport_frame(const std::string& id) const override {
        const Native* native = find(id);
        return native != nullptr ? &native->frame : nullptr;
    }

    // Requires both the host's own flag and SDL's SHOWN flag.
    bool is_visible(const std::string& id) const override {
        const Native* native = find(id);
        return native != nullptr && native->visible &&
               (SDL_GetWindowFlags(native->window) & SDL_WINDOW_SHOWN) != 0;
    }

    // SDL's id of the window, or 0 for an unknown id.
    std::uint32_t native_window_id(const std::string& id) const override {
        const Native* native = find(id);
        return native != nullptr ? native->window_id : 0;
    }

    // The window's next present reads its pixels back even when its drawing is unchanged; an
    // earlier capture not yet taken is discarded.
    void capture_next_frame(const std::string& id) override {
        if (Native* native = find(id)) {
            native->capture = true;
            native->captured.reset();
        }
    }

    // Hands the capture over once; later calls give nothing until another capture has been made.
    std::optional<RgbaImage> take_capture(const std::string& id) override {
        Native* native = find(id);
        if (native == nullptr || !native->captured) {
            return std::nullopt;
        }
        std::optional<RgbaImage> out = std::move(native->captured);
        native->captured.reset();
        return out;
    }

private:
    // An empty id names the main window; any other is looked up among the floating windows only.
    Native* find(const std::string& id) {
        if (id.empty()) {
            return main_;
        }
        const auto it = by_id_.find(id);
        return it != by_id_.end() ? it->second : nullptr;
    }

    const Native* find(const std::string& id) const {
        return const_cast<SdlWindowHost*>(this)->find(id);
    }

    // Creates a hidden floating window at the requested or default size. It gets its own GL
    // context sharing objects with the main one, or draws with the main context when that context
    // cannot be made. Its ImGui context is configured like the main one. Returns null, with
    // nothing registered, when SDL cannot make the window.
    Native* create_native(const ViewportRequest& request) {
        auto native = std::make_unique<Native>();
        native->id = request.id;
        native->title = native_text(request.title);
        // With no size given and a minimum of 500×200, the window starts at 500×300.
        ImVec2 size = request.inner_size.value_or(kDefaultInnerSize);
        if (request.min_inner_size) {
            size.x = std::max(size.x, request.min_inner_size->x);
            size.y = std::max(size.y, request.min_inner_size->y);
        }
        const int x = request.position ? to_pixels(request.position->x) : SDL_WINDOWPOS_UNDEFINED;
        const int y = request.position ? to_pixels(request.position->y) : SDL_WINDOWPOS_UNDEFINED;
        // Hidden until its first frame is drawn, so it appears once, in place.
        native->window =
            SDL_CreateWindow(native->title.c_str(), x, y, to_pixels(size.x), to_pixels(size.y),
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        if (native->window == nullptr) {
            SDL_Log("Fenêtre « %s » impossible : %s", request.id.c_str(), SDL_GetError());
            return nullptr;
        }
        native->window_id = SDL_GetWindowID(native->window);
        if (request.min_inner_size) {
            SDL_SetWindowMinimumSize(native->window, to_pixels(request.min_inner_size->x),
                                     to_pixels(request.min_inner_size->y));
            native->min_size = request.min_inner_size;
        }

        // Shares with the main context, which must be current for that.
        SDL_GL_MakeCurrent(main_->window, gl_);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        native->gl = SDL_GL_CreateContext(native->window);
        // Reset at once, so that later contexts are not made shared without being asked for.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (native->gl == nullptr) {
            SDL_Log("Contexte OpenGL propre à « %s » impossible : %s", request.id.c_str(),
                    SDL_GetError());
        }
        // This window's context is current while its ImGui context is set up, and the main one is
        // current again afterwards.
        SDL_GL_MakeCurrent(native->window, native->gl != nullptr ? native->gl : gl_);

        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImFontAtlas* atlas = shared_fonts().atlas();
        native->imgui = ImGui::CreateContext(atlas);
        // CreateContext keeps the previous context current: the backend must see the new one.
        ImGui::SetCurrentContext(native->imgui);
        configure_io(ImGui::GetIO());
        renderer_.configure(ImGui::GetIO());
        ImGui::SetCurrentContext(previous);
        SDL_GL_MakeCurrent(main_->window, gl_);

        Native* raw = native.get();
        // Pointers kept here stay valid because each Native has its own heap block, and natives_
        // drops none before the destructor.
        by_id_[request.id] = raw;
        by_window_id_[raw->window_id] = raw;
        natives_.push_back(std::move(native));
        return raw;
    }

    // Releases in dependency order: the renderer's buffers for the window with its context
    // current, then its ImGui context, then its own GL context with the main one current. The main
    // window's SDL window is left for the destructor.
    void destroy_native(Native& native) {
        if (native.imgui != nullptr) {
            SDL_GL_MakeCurrent(native.window, native.gl != nullptr ? native.gl : gl_);
            renderer_.release(native.target);
            ImGui::SetCurrentContext(native.imgui);
            ImGui::DestroyContext(native.imgui);
            native.imgui = nullptr;
        }
        if (native.gl != nullptr) {
            SDL_GL_MakeCurrent(main_->window, gl_);
            SDL_GL_DeleteContext(native.gl);
            native.gl = nullptr;
        }
        if (&native != main_ && native.window != nullptr) {
            SDL_DestroyWindow(native.window);
            native.window = nullptr;
        }
    }

    // Changes only what differs from the window's state, so a request repeated each frame sets
    // nothing again. The requested position is the outer corner of the frame, so the border
    // offsets are added back to place the client area.
    void apply_request(Native& native, const ViewportRequest& request) {
        const std::string title = native_text(request.title);
        if (title != native.title) {
            SDL_SetWindowTitle(native.window, title.c_str());
            native.title = title;
        }
        if (!same(request.min_inner_size, native.min_size)) {
            if (request.min_inner_size) {
                SDL_SetWindowMinimumSize(native.window, to_pixels(request.min_inner_size->x),
                                         to_pixels(request.min_inner_size->y));
            } else {
                // Without a minimum in the request, the window may be shrunk down to 1×1.
                SDL_SetWindowMinimumSize(native.window, 1, 1);
            }
            native.min_size = request.min_inner_size;
        }
        if (request.inner_size) {
            // A requested size below the minimum is raised to it: 300×100 with a minimum of
            // 400×150 gives 400×150.
            ImVec2 target = *request.inner_size;
            if (native.min_size) {
                target.x = std::max(target.x, native.min_size->x);
                target.y = std::max(target.y, native.min_size->y);
            }
            const ImVec2 current = window_size(native.window);
            // Compared in whole pixels, so fractions that round to the current size set nothing.
            if (to_pixels(target.x) != to_pixels(current.x) ||
                to_pixels(target.y) != to_pixels(current.y)) {
                SDL_SetWindowSize(native.window, to_pixels(target.x), to_pixels(target.y));
            }
        }
        if (request.position) {
            const ImVec2 current = outer_position(native.window);
            if (to_pixels(request.position->x) != to_pixels(current.x) ||
                to_pixels(request.position->y) != to_pixels(current.y)) {
                int left = 0, top = 0;
                border_offsets(native.window, left, top);
                SDL_SetWindowPosition(native.window, to_pixels(request.position->x) + left,
                                      to_pixels(request.position->y) + top);
            }
        }
    }

    // Refreshes the state the caller reads about the window, before its ImGui frame starts.
    void fill_frame(Native& native) {
        native.frame.focused = SDL_GetKeyboardFocus() == native.window;
        native.frame.hovered = native.pointer_inside;
        native.frame.outer_position = outer_position(native.window);
        native.frame.inner_size = window_size(native.window);
    }

    // Hands one event to the window it names. SDL_QUIT ends the program whatever the window, and
    // events for windows not known here are dropped.
    void route(const SDL_Event& e) {
        if (e.type == SDL_QUIT) {
            quit_requested_ = true;
            return;
        }
        const auto it = by_window_id_.find(event_window_id(e));
        if (it == by_window_id_.end()) {
            return;
        }
        Native& native = *it->second;
        switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                native.frame.close_requested = true;
                // Closing the main window quits; closing a floating one is only reported in its
                // frame, for the caller to act on.
                if (&native == main_) {
                    quit_requested_ = true;
                }
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
                // The window must be drawn again even if its drawing is unchanged.
                native.damaged_frames = kFramesAfterInput;
                break;
            case SDL_WINDOWEVENT_ENTER:
                native.pointer_inside = true;
                break;
            case SDL_WINDOWEVENT_LEAVE:
                native.pointer_inside = false;
                // While a button is held, the pointer position stays known, so a drag that leaves
                // the window keeps reaching it.
                if (!native.any_button_down()) {
                    native.pointer_known = false;
                }
                break;
            // Focus changes are not handed to ImGui: its focus loss clears every key at the
            // next NewFrame, which would swallow a tap queued before it. SDL itself sends the
            // releases of held keys to the window that loses the focus.
            default:
                break;
            }
            break;
        case SDL_MOUSEMOTION:
            pointer_at(native,
                       ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const ImVec2 at(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            pointer_at(native, at);
            const int b = mouse_button_index(e.button.button);
            if (b >= 0) {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                native.buttons[b].push_back(ButtonChange{down, at});
                native.buttons_down[b] = down;
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Flipped wheels report inverted values; the sign turns them back to the usual
            // direction.
            const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // preciseY carries the fraction of smooth wheels; a synthetic event may leave it 0.
            const float dy =
                e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            const float dx =
                e.wheel.preciseX != 0.0f ? e.wheel.preciseX : static_cast<float>(e.wheel.x);
            native.wheel_y += sign * dy;
            native.wheel_x += sign * dx;
            // The frame also sums the vertical wheel for the caller; begin_frame resets it.
            native.frame.wheel_y += sign * dy;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const int code = static_cast<int>(e.key.keysym.scancode);
            // The caller sees every key event, repeats included; ImGui gets only real transitions,
            // one per frame, through keys.
            native.frame.keys.push_back(KeyEvent{code, down, e.key.repeat != 0});
            // KeysDown, which these codes index, holds 512 entries.
            if (e.key.repeat == 0 && code >= 0 && code < 512) {
                native.keys[code].push_back(down);
            }
            native.modifiers = e.key.keysym.mod;
            break;
        }
        case SDL_TEXTINPUT:
            native.text += e.text.text;
            break;
        default:
            break;
        }
    }

    // Records a pointer position in window coordinates and decides whether it is inside. In a
    // 400×300 window, (400, 10) is outside, because the right and bottom edges are exclusive.
    void pointer_at(Native& native, ImVec2 at) {
        native.pointer = at;
        native.pointer_known = true;
        const ImVec2 size = window_size(native.window);
        native.pointer_inside = at.x >= 0 && at.y >= 0 && at.x < size.x && at.y < size.y;
        if (!native.pointer_inside) {
            return;
        }
        // The pointer is in one window only.
        for (auto& other : natives_) {
            // A window with a held button keeps its pointer, since a drag started there.
            if (other.get() != &native && other->pointer_inside && !other->any_button_down()) {
                other->pointer_inside = false;
                other->pointer_known = false;
            }
        }
    }

    // Hands the input queued for `native` to its context, which must be current.
    void apply_input(Native& native, Clock::time_point now) {
        // Sets the display size and the framebuffer scale from the window and drawable sizes, and
        // the time since this window's previous frame. It then hands over at most one transition
        // per button and per key, the summed wheel and the typed text.
        ImGuiIO& io = ImGui::GetIO();
        const ImVec2 size = window_size(native.window);
        int drawable_w = 0, drawable_h = 0;
        SDL_GL_GetDrawableSize(native.window, &drawable_w, &drawable_h);
        native.laid_out = ImVec2(static_cast<float>(drawable_w), static_cast<float>(drawable_h));
        io.DisplaySize = size;
        if (size.x > 0 && size.y > 0) {
            // A 400×300 window with an 800×600 drawable gives a scale of 2.
            io.DisplayFramebufferScale = ImVec2(static_cast<float>(drawable_w) / size.x,
                                                static_cast<float>(drawable_h) / size.y);
        }
        float dt = 1.0f / 60.0f;
        if (native.last_frame) {
            dt = std::chrono::duration<float>(now - *native.last_frame).count();
        }
        // Floored at 0.1 ms, because ImGui asserts that DeltaTime is positive.
        io.DeltaTime = std::max(dt, 1e-4f);
        native.last_frame = now;

        std::optional<ImVec2> transition_at;
        for (int b = 0; b < kMouseButtons; ++b) {
            auto& queue = native.buttons[b];
            if (queue.empty()) {
                continue;
            }
            // Every button with queued changes gives up its oldest one. When several do, the
            // position of the highest button index wins.
            io.MouseDown[b] = queue.front().down;
            transition_at = queue.front().position;
            queue.pop_front();
        }
        if (transition_at) {
            // The click lands where the button went down or up; later motion follows next frame.
            io.MousePos = *transition_at;
        } else if (native.pointer_known) {
            io.MousePos = native.pointer;
        } else {
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        }
        io.MouseWheel = native.wheel_y;
        io.MouseWheelH = native.wheel_x;
        native.wheel_x = native.wheel_y = 0.0f;

        for (auto& [code, queue] : native.keys) {
            if (!queue.empty()) {
                // A key with nothing queued keeps its last state in KeysDown.
                io.KeysDown[code] = queue.front();
                queue.pop_front();
            }
        }
        io.KeyCtrl = (native.modifiers & KMOD_CTRL) != 0;
        io.KeyShift = (native.modifiers & KMOD_SHIFT) != 0;
        io.KeyAlt = (native.modifiers & KMOD_ALT) != 0;
        io.KeySuper = (native.modifiers & KMOD_GUI) != 0;

        if (!native.text.empty()) {
            // ImGui decodes the UTF-8 itself.
            io.AddInputCharactersUTF8(native.text.c_str());
            native.text.clear();
        }
        // Transitions still queued, such as a release that came in the same batch as its press,
        // owe another frame so that they arrive next.
        if (native.has_queued_input()) {
            frames_owed_ = std::max(frames_owed_, 1);
        }
    }

    // Only the window under the pointer decides the pointer's shape.
    void update_cursor(const Native& native) {
        // The one place that changes SDL's cursor. It hides the cursor when ImGui asks for none;
        // otherwise it uses the system cursor for ImGui's shape, creates it on first need, and
        // sets it only when it differs from the current one.
        if (!native.pointer_inside ||
            (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) != 0) {
            return;
        }
        const ImGuiMouseCursor shape = ImGui::GetMouseCursor();
        if (shape == ImGuiMouseCursor_None) {
            if (!cursor_hidden_) {
                SDL_ShowCursor(SDL_DISABLE);
                cursor_hidden_ = true;
            }
            return;
        }
        if (cursor_hidden_) {
            SDL_ShowCursor(SDL_ENABLE);
            cursor_hidden_ = false;
        }
        // A shape outside the table is clamped to its nearest end.
        const int index = std::clamp<int>(shape, 0, ImGuiMouseCursor_COUNT - 1);
        if (cursors_[index] == nullptr) {
            // Ordered as ImGui's cursor enum: arrow, text input, move, the four resize shapes,
            // hand, not allowed.
            static constexpr SDL_SystemCursor kSystem[ImGuiMouseCursor_COUNT] = {
                SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_SIZEALL,
                SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENESW,
                SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_NO,
            };
            cursors_[index] = SDL_CreateSystemCursor(kSystem[index]);
        }
        if (cursors_[index] != nullptr && cursors_[index] != current_cursor_) {
            SDL_SetCursor(cursors_[index]);
            current_cursor_ = cursors_[index];
        }
    }

    // Digest of the drawable size and of everything the draw data sends to GL; present treats an
    // equal digest as an unchanged picture.
    std::uint64_t digest_of(const ImDrawData* data, int width, int height) const {
        DrawDigest digest;
        // Width goes in the high 32 bits and height in the low ones, so a resize alone changes the
        // digest.
        digest.add_word(static_cast<std::uint64_t>(width) << 32 |
                        static_cast<std::uint32_t>(height));
        if (data == nullptr) {
            return digest.value();
        }
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            digest.add(list->VtxBuffer.Data, list->VtxBuffer.size_in_bytes());
            digest.add(list->IdxBuffer.Data, list->IdxBuffer.size_in_bytes());
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                digest.add(&cmd.ClipRect, sizeof(cmd.ClipRect));
                const auto texture = reinterpret_cast<std::uintptr_t>(cmd.TextureId);
                digest.add_word(texture);
                const auto version = texture_versions_.find(static_cast<GLuint>(texture));
                digest.add_word(version == texture_versions_.end() ? 0 : version->second);
                // Offsets and counts decide which vertices each command draws, so they are folded
                // in too.
                digest.add_word(static_cast<std::uint64_t>(cmd.VtxOffset) << 32 | cmd.IdxOffset);
                digest.add_word(cmd.ElemCount);
                digest.add_word(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
            }
        }
        return digest.value();
    }

    // Draws and swaps one window unless there is nothing new to show. It skips the window when the
    // drawable changed size since layout, owing a new frame instead. It also skips it when it is
    // undamaged, not capturing, and its digest equals the one last presented.
    void present(Native& native) {
        // Most frames are asked for by the radio's reports and leave most windows as they
        // were: a window whose drawing is the one it already shows is not drawn again.
        {
            ImGuiContext* previous = ImGui::GetCurrentContext();
            ImGui::SetCurrentContext(native.imgui);
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(native.window, &w, &h);
            const std::uint64_t digest = digest_of(ImGui::GetDrawData(), w, h);
            ImGui::SetCurrentContext(previous);
            if (native.laid_out.x != static_cast<float>(w) ||
                native.laid_out.y != static_cast<float>(h)) {
                // The size changed since the frame was laid out: a fresh one follows.
                native.damaged_frames = kFramesAfterInput;
                frames_owed_ = std::max(frames_owed_, 1);
                return;
            }
            if (native.damaged_frames == 0 && !native.capture && native.presented_hash == digest) {
                return;
            }
            native.presented_hash = digest;
            // Each present uses up one frame of damage: after an expose, the next two presents
            // draw whatever the digest says.
            native.damaged_frames = std::max(native.damaged_frames - 1, 0);
        }
        // The window's own context, or the main one when it has none.
        SDL_GL_MakeCurrent(native.window, native.gl != nullptr ? native.gl : gl_);
        if (!native.swap_interval_set) {
            // GLX keeps the swap interval per drawable.
            SDL_GL_SetSwapInterval(0);
            native.swap_interval_set = true;
        }
        ImGui::SetCurrentContext(native.imgui);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(native.window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(clear_color_.x, clear_color_.y, clear_color_.z, clear_color_.w);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer_.render(native.target, ImGui::GetDrawData(), width, height);
        if (native.capture && width > 0 && height > 0) {
            RgbaImage image;
            image.width = width;
            image.height = height;
            image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
            // GL reads rows from the bottom up; they are flipped so that row 0 of the image is the
            // top.
            std::vector<std::uint8_t> bottom_up(image.pixels.size());
            // With alignment 1, glReadPixels packs the rows of width × 4 bytes with no padding.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
            const std::size_t row = static_cast<std::size_t>(width) * 4;
            for (int y = 0; y < height; ++y) {
                std::memcpy(image.pixels.data() + y * row,
                            bottom_up.data() + (height - 1 - y) * row, row);
            }
            native.captured = std::move(image);
            native.capture = false;
        }
        SDL_GL_SwapWindow(native.window);
    }

    // Hides a floating window and clears everything it knew of input, both in the host's queues
    // and in its ImGui context.
    void hide(Native& native) {
        const bool had_focus = SDL_GetKeyboardFocus() == native.window;
        SDL_HideWindow(native.window);
        native.visible = false;
        if (had_focus) {
            // Without a window manager nobody else passes the keyboard on, and Space and the
            // arrows would reach no window.
            focus_main();
        }
        native.forget_input();
        // Nothing may stay pressed in a window that is not there; the context itself stays.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(native.imgui);
        ImGuiIO& io = ImGui::GetIO();
        std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        ImGui::SetCurrentContext(previous);
    }

    // Shared with every handle; made together with the host, so that open can fill in the thread
    // and the event type.
    std::shared_ptr<RepaintState> repaint_ = std::make_shared<RepaintState>();
    bool video_started_ = false;
    SDL_GLContext gl_ = nullptr;
    // Replaced by the version line of the context that open obtained.
    const char* glsl_ = "#version 130";
    GlRenderer renderer_;
    bool renderer_ready_ = false;
    ImVec4 clear_color_{};

    // Owns every window, the main one first; present and hide go through it in this order.
    std::vector<std::unique_ptr<Native>> natives_;
    // Floating windows only; the main window is reached through main_.
    std::unordered_map<std::string, Native*> by_id_;
    // Every window, the main one included, for routing events.
    std::unordered_map<Uint32, Native*> by_window_id_;
    Native* main_ = nullptr;
    bool main_open_ = false;

    // Events taken out of SDL by wait_for_frame or begin_frame, routed in arrival order at the
    // next begin_frame.
    std::vector<SDL_Event> queued_;
    // Frames that wait_for_frame returns without waiting. Input, newly shown windows, leftover
    // queued input and size changes raise it.
    int frames_owed_ = 0;
    // Start of the last frame, from which repaints without input are paced.
    Clock::time_point last_frame_start_{};
    // Set by SDL_QUIT or by closing the main window, and never cleared.
    bool quit_requested_ = false;

    // Size of each texture made by upload_rgba; only these are updated in place or deleted by the
    // host.
    std::unordered_map<GLuint, std::pair<int, int>> textures_;
    std::unordered_map<GLuint, std::uint64_t> texture_versions_; // bumped by in-place uploads
    // Made when first needed, one per ImGui shape, and freed by the destructor.
    std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT> cursors_{};
    SDL_Cursor* current_cursor_ = nullptr;
    bool cursor_hidden_ = false;
};

} // namespace

// Refuses a second host while one exists. A host whose open failed is destroyed when this returns,
// which clears the flag again.
Result<std::unique_ptr<WindowHost>> WindowHost::create(const MainWindowOptions& options) {
    if (g_host_exists.exchange(true)) {
        return make_error("Une fenêtre principale existe déjà dans ce processus");
    }
    auto host = std::make_unique<SdlWindowHost>();
    if (Status opened = host->open(options); !opened) {
        return make_error(opened.error());
    }
    return std::unique_ptr<WindowHost>(std::move(host));
}

// Starts an undecorated ImGui window that covers the current context's main viewport, with no
// rounding or border. The pushed style values cover only this Begin. end_fullscreen_panel must
// follow whatever this returns, as ImGui needs End after each Begin.
bool begin_fullscreen_panel(const char* id) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const bool open = ImGui::Begin(
        id, nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar(2);
    return open;
}

void end_fullscreen_panel() {
    ImGui::End();
}

// ImGui's navigation and shortcut keys read KeysDown at these SDL scancodes, the same indices that
// route queues in keys.
void map_sdl_keys(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

// True while an item is active or ImGui wants text, which tells the caller that keyboard input
// belongs to a widget.
bool widget_holds_keyboard() {
    return ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput;
}

// Starts the desktop's opener for the URL without waiting. An empty URL does nothing, and a failed
// start is not reported.
void open_url(const std::string& url) {
    if (url.empty()) {
        return;
    }
    // xdg-open may stay until the browser ends; it is reaped on the side.
    if (auto pid = spawn_program({"xdg-open", url})) {
        reap_in_background(*pid);
    }
}

// Blocks in SDL's modal message box; Enter answers yes and Escape answers no. Any other outcome
// counts as no, including closing the box without a button or being unable to show it.
bool ask_yes_no(const std::string& title, const std::string& message) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Oui"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Non"},
    };
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
        nullptr,
        title.c_str(),
        message.c_str(),
        SDL_arraysize(buttons),
        buttons,
        nullptr,
    };
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        return false;
    }
    return answer == 1;
}

} // namespace talvane::gui
