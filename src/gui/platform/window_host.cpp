// The window host's frame loop: it opens the main window, waits for a reason to draw, runs
// each window's ImGui frame with that window's input, has the frames presented and hides the
// windows not shown. Each part it drives lives in its own file (see window_host.hpp).
//
// Index of this file:
// [SECTION] The host
// [SECTION] Opening and closing
// [SECTION] Waiting for a frame
// [SECTION] A frame: the main window, the floating windows, presenting
// [SECTION] Routing SDL's events to the windows
// [SECTION] Functions of the interface

#include "gui/platform/window_host.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <optional>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <imgui_internal.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/gl_presenter.hpp"
#include "gui/platform/native_window.hpp"
#include "gui/platform/physical_keys.hpp"
#include "gui/platform/renderer_choice.hpp"
#include "gui/platform/repaint_signal.hpp"
#include "gui/platform/sdl_input.hpp"
#include "gui/platform/soft_presenter.hpp"
#include "gui/platform/x_error_release.hpp"
#include "gui/platform/x_screen.hpp"

namespace talvane::gui {

namespace {

//-------------------------------------------------------------------------------------------
// [SECTION] The host
//-------------------------------------------------------------------------------------------

// SDL routes every event by window id and keeps one event queue: two hosts would steal each
// other's input.
std::atomic<bool> g_host_exists{false};

// Passing the keyboard from one of our windows to another may leave it with none of them for
// a moment; only a longer absence counts as the keyboard gone.
constexpr auto kFocusHandOver = std::chrono::milliseconds(60);
// How often a key held through a focus change is looked at until it goes up.
constexpr auto kHeldKeyPoll = std::chrono::milliseconds(20);

class SdlWindowHost final : public WindowHost {
public:
    SdlWindowHost() = default;
    SdlWindowHost(const SdlWindowHost&) = delete;
    SdlWindowHost& operator=(const SdlWindowHost&) = delete;
    ~SdlWindowHost() override;

    Status open(const MainWindowOptions& options);

    void wait_for_frame() override;
    void begin_frame() override;
    const ViewportFrame& main_frame() const override { return main_->frame; }
    const AllWindowsFrame& all_windows_frame() const override { return all_windows_; }
    bool quit_requested() const override { return quit_requested_; }
    void show_viewport(const ViewportRequest& request,
                       const std::function<void(ViewportFrame&)>& draw) override;
    void end_frame() override;
    ImVec4 screen_bounds() const override;
    void focus_viewport(const std::string& id) override;
    void focus_main() override;
    UiContextHandle ui_context() override { return repaint_.handle(); }
    ImTextureID upload_rgba(ImTextureID existing, int width, int height, const std::uint8_t* rgba,
                            int row_begin, int row_end) override {
        return presenter_->upload_rgba(existing, width, height, rgba, row_begin, row_end);
    }

    const Presenter* presenter() const { return presenter_.get(); }

    // The window of that id; an empty id names the main window.
    NativeWindow* find(const std::string& id) {
        if (id.empty()) {
            return main_;
        }
        const auto it = by_id_.find(id);
        return it != by_id_.end() ? it->second : nullptr;
    }
    const NativeWindow* find(const std::string& id) const {
        return const_cast<SdlWindowHost*>(this)->find(id);
    }

private:
    // The main window and the first presenter that starts, in the order the choice gives
    // (renderer_choice.hpp); one line on standard error says which draws and why. The error
    // says why none could.
    Status open_drawing_main(const MainWindowOptions& options);
    // The main window and the presenter of that kind; an error leaves neither.
    Status open_main(const MainWindowOptions& options, RendererKind kind);
    void close_main();
    NativeWindow* open_floating(const ViewportRequest& request);
    // What the host sets in each new ImGui context besides the renderer's part.
    static void configure_context(ImGuiIO& io);
    void close_contexts(NativeWindow& window);
    void hide(NativeWindow& window);
    // With the window's ImGui context current: its display, its clock and its input.
    void prepare_context(NativeWindow& window, HostClock::time_point now);
    // With the window's ImGui context current, after its drawing.
    void finish_context(NativeWindow& window);
    void route(const SDL_Event& e);
    void window_event(NativeWindow& window, Uint8 event);
    // After routing a batch: the keyboard focus report, and the keys held through a focus
    // change (SDL's releases of keys still down are kept from the frames until they go up).
    void follow_keyboard(HostClock::time_point now);

    RepaintSignal repaint_;
    bool video_started_ = false;
    std::unique_ptr<Presenter> presenter_;
    PointerShapes pointer_shapes_;

    std::vector<std::unique_ptr<NativeWindow>> natives_;
    std::unordered_map<std::string, NativeWindow*> by_id_;
    std::unordered_map<Uint32, NativeWindow*> by_window_id_;
    std::vector<std::string> refused_; // ids of the floating windows SDL refused
    NativeWindow* main_ = nullptr;
    bool main_open_ = false;

    AllWindowsFrame all_windows_;
    std::optional<HostClock::time_point> keyboard_left_at_;
    std::vector<int> held_through_focus_change_; // scancodes
    std::vector<SDL_Event> queued_;
    int frames_owed_ = 0;
    HostClock::time_point last_frame_start_{};
    bool quit_requested_ = false;
};

//-------------------------------------------------------------------------------------------
// [SECTION] Opening and closing
//-------------------------------------------------------------------------------------------

Status SdlWindowHost::open(const MainWindowOptions& options) {
    // Mesa's software rasteriser starts a thread per core; for windows this small their
    // hand-offs cost more than they share out. One thread, unless the user chose.
    setenv("LP_NUM_THREADS", "1", 0);
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL's own capture grabs the pointer for the window with the keyboard focus, which
    // without a window manager is seldom the one pressed: the drag's motion and release would
    // go there. The X server's implicit grab already keeps them with the pressed window.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // A window surface is the X server's shared memory, drawn by the software presenter; SDL
    // would otherwise stand an OpenGL renderer behind it and recreate the window for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return make_error(std::string("Affichage indisponible : ") + SDL_GetError());
    }
    video_started_ = true;
    release_radio_on_x_errors();
    if (Status started = repaint_.start(); !started) {
        return started;
    }

    if (Status opened = open_drawing_main(options); !opened) {
        return opened;
    }

    SDL_ShowWindow(main_->window);
    main_->visible = true;
    frames_owed_ = kFramesAfterInput;
    return {};
}

Status SdlWindowHost::open_drawing_main(const MainWindowOptions& options) {
    const RendererChoice choice = choose_renderer();
    std::vector<RendererKind> order{choice.kind, other_renderer(choice.kind)};
    std::string why = choice.reason;
    std::string failures;
    for (std::size_t attempt = 0; attempt < order.size(); ++attempt) {
        const RendererKind kind = order[attempt];
        if (Status opened = open_main(options, kind); !opened) {
            why = std::string("rendu ") + renderer_name(kind) + " impossible (" + opened.error() +
                  ")";
            failures += (failures.empty() ? "" : " ; ") + why;
            continue;
        }
        const char* gl_name = kind == RendererKind::OpenGl
                                  ? reinterpret_cast<const char*>(glGetString(GL_RENDERER))
                                  : nullptr;
        if (attempt == 0 && kind == RendererKind::OpenGl && !choice.forced &&
            is_software_gl(gl_name)) {
            // A direct-rendering display without a GPU driver: the CPU draws either way, the
            // program's rasteriser with less work. OpenGL comes back should that fail.
            why = std::string("OpenGL n'est ici que le rastériseur logiciel ") + gl_name;
            close_main();
            order.push_back(RendererKind::OpenGl);
            continue;
        }
        const char* gl_version = kind == RendererKind::OpenGl
                                     ? reinterpret_cast<const char*>(glGetString(GL_VERSION))
                                     : nullptr;
        const std::string what = gl_name != nullptr && gl_version != nullptr
                                     ? std::string(" (") + gl_name + ", OpenGL " + gl_version + ")"
                                     : std::string();
        std::fprintf(stderr, "Rendu %s%s : %s\n", renderer_name(kind), what.c_str(), why.c_str());
        return {};
    }
    return make_error("Aucun rendu possible : " + failures);
}

Status SdlWindowHost::open_main(const MainWindowOptions& options, RendererKind kind) {
    const char* glsl = nullptr;
    auto main = open_main_window(options, kind == RendererKind::OpenGl ? &glsl : nullptr);
    if (!main) {
        return make_error(main.error());
    }
    main_ = main.value().get();
    by_window_id_[main_->window_id] = main_;
    natives_.push_back(std::move(main).value());

    ImFontAtlas* atlas = shared_fonts().atlas();
    main_->imgui = ImGui::CreateContext(atlas);
    ImGui::SetCurrentContext(main_->imgui);
    configure_context(ImGui::GetIO());
    Status started;
    if (kind == RendererKind::OpenGl) {
        auto gl = std::make_unique<GlPresenter>();
        started = gl->start(glsl, *atlas, options.clear_color);
        presenter_ = std::move(gl);
    } else {
        auto soft = std::make_unique<SoftPresenter>();
        started = soft->start(*main_, *atlas, options.clear_color);
        presenter_ = std::move(soft);
    }
    if (!started) {
        close_main();
        return started;
    }
    presenter_->configure(ImGui::GetIO());
    return {};
}

void SdlWindowHost::close_main() {
    if (main_ == nullptr) {
        return;
    }
    if (presenter_ != nullptr) {
        make_gl_current(*main_);
        presenter_->delete_images();
    }
    close_contexts(*main_);
    if (presenter_ != nullptr) {
        presenter_->stop();
        presenter_.reset();
    }
    by_window_id_.erase(main_->window_id);
    close_native_window(*main_, *main_);
    ImGui::SetCurrentContext(nullptr);
    std::erase_if(natives_,
                  [this](const std::unique_ptr<NativeWindow>& n) { return n.get() == main_; });
    main_ = nullptr;
}

SdlWindowHost::~SdlWindowHost() {
    repaint_.stop();
    if (main_ != nullptr) {
        make_gl_current(*main_);
    }
    // Floating windows first: the GL program and font texture go with the main window.
    for (auto& native : natives_) {
        if (native.get() == main_) {
            continue;
        }
        close_contexts(*native);
        close_native_window(*native, *main_);
    }
    pointer_shapes_.release();
    close_main();
    if (video_started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    g_host_exists = false;
}

void SdlWindowHost::configure_context(ImGuiIO& io) {
    configure_input(io);
    io.FontDefault = shared_fonts().get(FontFace::Regular, kBodyFontSize);
}

NativeWindow* SdlWindowHost::open_floating(const ViewportRequest& request) {
    std::unique_ptr<NativeWindow> native = open_floating_window(request, *main_);
    if (native == nullptr) {
        return nullptr;
    }
    ImGuiContext* previous = ImGui::GetCurrentContext();
    native->imgui = ImGui::CreateContext(shared_fonts().atlas());
    // CreateContext keeps the previous context current: the backend must see the new one.
    ImGui::SetCurrentContext(native->imgui);
    configure_context(ImGui::GetIO());
    presenter_->configure(ImGui::GetIO());
    ImGui::SetCurrentContext(previous);
    make_gl_current(*main_);

    NativeWindow* raw = native.get();
    by_id_[request.id] = raw;
    by_window_id_[raw->window_id] = raw;
    natives_.push_back(std::move(native));
    return raw;
}

void SdlWindowHost::close_contexts(NativeWindow& window) {
    if (window.imgui == nullptr) {
        return;
    }
    if (presenter_ != nullptr) {
        presenter_->release(window);
    }
    ImGui::SetCurrentContext(window.imgui);
    ImGui::DestroyContext(window.imgui);
    window.imgui = nullptr;
}

void SdlWindowHost::hide(NativeWindow& window) {
    const bool had_focus = SDL_GetKeyboardFocus() == window.window;
    SDL_HideWindow(window.window);
    window.visible = false;
    if (had_focus) {
        // Without a window manager nobody else passes the keyboard on, and Space and the
        // arrows would reach no window.
        focus_main();
    }
    window.input.forget();
    // Nothing may stay pressed in a window that is not there; the context itself stays.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(window.imgui);
    release_input(ImGui::GetIO());
    ImGui::SetCurrentContext(previous);
}

ImVec4 SdlWindowHost::screen_bounds() const {
    SDL_Rect bounds{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(main_->window);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 ||
        bounds.h <= 0) {
        const ImVec2 size = window_size(main_->window);
        return ImVec4(0, 0, size.x, size.y);
    }
    return ImVec4(static_cast<float>(bounds.x), static_cast<float>(bounds.y),
                  static_cast<float>(bounds.w), static_cast<float>(bounds.h));
}

void SdlWindowHost::focus_viewport(const std::string& id) {
    NativeWindow* native = find(id);
    if (native != nullptr && native->visible) {
        SDL_RaiseWindow(native->window);
    }
}

void SdlWindowHost::focus_main() {
    SDL_RaiseWindow(main_->window);
    SDL_SetWindowInputFocus(main_->window);
}

//-------------------------------------------------------------------------------------------
// [SECTION] Waiting for a frame
//-------------------------------------------------------------------------------------------

void SdlWindowHost::wait_for_frame() {
    for (;;) {
        if (frames_owed_ > 0) {
            --frames_owed_;
            return;
        }
        if (!queued_.empty()) {
            return;
        }
        const HostClock::time_point now = HostClock::now();
        if (const auto pace = repaint_.take_repaint_now(now)) {
            // Repaints asked for without input come at most at their pace: a burst of the
            // radio's reports makes one frame, not one each.
            const HostClock::time_point paced = last_frame_start_ + *pace;
            if (paced <= now) {
                return;
            }
            repaint_.pace_until(paced);
        }
        const std::optional<HostClock::time_point> deadline = repaint_.next_frame();
        if (deadline && *deadline <= now) {
            return;
        }
        int timeout_ms = -1;
        if (deadline) {
            // Rounded up: waking a little late beats spinning on a sub-millisecond rest.
            const auto rest = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
            timeout_ms = static_cast<int>(
                std::clamp<std::int64_t>(rest.count(), 1, std::int64_t{INT_MAX / 2}));
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) {
            continue; // deadline reached, or a spurious wake-up
        }
        if (repaint_.take_wake_up(event)) {
            continue; // the request or the new deadline is looked at above
        }
        queued_.push_back(event);
        return;
    }
}

//-------------------------------------------------------------------------------------------
// [SECTION] A frame: the main window, the floating windows, presenting
//-------------------------------------------------------------------------------------------

void SdlWindowHost::begin_frame() {
    const HostClock::time_point now = HostClock::now();
    last_frame_start_ = now;
    repaint_.forget_repaint_now();
    repaint_.forget_deadline_due(now);
    for (auto& native : natives_) {
        native->frame.close_requested = false;
        native->frame.wheel_y = 0.0f;
        native->frame.keys.clear();
    }
    all_windows_.keys.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        queued_.push_back(event);
    }
    bool input = false;
    for (const SDL_Event& e : queued_) {
        if (repaint_.take_wake_up(e)) {
            continue;
        }
        input = true;
        route(e);
    }
    queued_.clear();
    if (input) {
        frames_owed_ = std::max(frames_owed_, kFramesAfterInput);
    }
    follow_keyboard(now);

    read_geometry(*main_);
    ImGui::SetCurrentContext(main_->imgui);
    prepare_context(*main_, now);
    ImGui::NewFrame();
    main_open_ = true;
}

void SdlWindowHost::prepare_context(NativeWindow& window, HostClock::time_point now) {
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 size = window_size(window.window);
    const ImVec2 drawable = presenter_->drawable_size(window);
    window.picture.laid_out = drawable;
    io.DisplaySize = size;
    if (size.x > 0 && size.y > 0) {
        io.DisplayFramebufferScale = ImVec2(drawable.x / size.x, drawable.y / size.y);
    }
    float dt = 1.0f / 60.0f;
    if (window.last_frame) {
        dt = std::chrono::duration<float>(now - *window.last_frame).count();
    }
    io.DeltaTime = std::max(dt, 1e-4f);
    window.last_frame = now;

    feed_input(window.input, io, ImGui::GetFrameCount() > 0);
    if (window.input.has_queued_input()) {
        frames_owed_ = std::max(frames_owed_, 1);
    }
}

void SdlWindowHost::finish_context(NativeWindow& window) {
    window.frame.any_item_active = widget_holds_keyboard();
    ImGui::Render();
    // Only the window under the pointer decides the pointer's shape.
    pointer_shapes_.follow(window.input);
    window.drawn = true;
}

void SdlWindowHost::show_viewport(const ViewportRequest& request,
                                  const std::function<void(ViewportFrame&)>& draw) {
    if (request.id.empty()) {
        return;
    }
    NativeWindow* native = find(request.id);
    if (native == nullptr) {
        // A window SDL refused is not asked for again: it would be refused, and said, in every
        // frame.
        if (std::find(refused_.begin(), refused_.end(), request.id) != refused_.end()) {
            return;
        }
        native = open_floating(request);
        if (native == nullptr) {
            refused_.push_back(request.id);
            return;
        }
    }
    if (native->drawn) {
        return;
    }
    apply_request(*native, request);
    if (!native->visible) {
        SDL_Window* keyboard = SDL_GetKeyboardFocus();
        SDL_ShowWindow(native->window);
        if (request.tooltip && keyboard != nullptr) {
            // Without a window manager SDL gives every window it shows the keyboard.
            SDL_SetWindowInputFocus(keyboard);
        }
        native->picture.damage();
        native->visible = true;
        // A window that appears needs a frame to settle its layout.
        frames_owed_ = std::max(frames_owed_, 1);
    }
    read_geometry(*native);

    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(native->imgui);
    ImGui::GetStyle() = main_->imgui->Style;
    ImGui::GetIO().FontDefault = main_->imgui->IO.FontDefault;
    prepare_context(*native, HostClock::now());
    ImGui::NewFrame();
    try {
        if (draw) {
            draw(native->frame);
        }
    } catch (...) {
        // Leave the context balanced so the next frame can start.
        ImGui::ErrorCheckEndFrameRecover(nullptr);
        ImGui::Render();
        native->drawn = true;
        ImGui::SetCurrentContext(previous);
        throw;
    }
    finish_context(*native);
    ImGui::SetCurrentContext(previous);
}

void SdlWindowHost::end_frame() {
    if (main_open_) {
        ImGui::SetCurrentContext(main_->imgui);
        finish_context(*main_);
        main_open_ = false;
    }
    for (auto& native : natives_) {
        if (native->drawn && presenter_->present(*native) == Presenter::Outcome::Stale) {
            // The size changed since the frame was laid out: a fresh one follows.
            frames_owed_ = std::max(frames_owed_, 1);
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

//-------------------------------------------------------------------------------------------
// [SECTION] Routing SDL's events to the windows
//-------------------------------------------------------------------------------------------

void SdlWindowHost::follow_keyboard(HostClock::time_point now) {
    // SDL knows only our windows: any focus it reports is one of them.
    if (SDL_GetKeyboardFocus() != nullptr) {
        keyboard_left_at_.reset();
    } else if (!keyboard_left_at_) {
        keyboard_left_at_ = now;
        repaint_.handle()->request_repaint_after(kFocusHandOver);
    }
    all_windows_.keyboard_focus = !keyboard_left_at_ || now - *keyboard_left_at_ < kFocusHandOver;

    const auto listed = [](const std::vector<int>& list, int scancode) {
        return std::find(list.begin(), list.end(), scancode) != list.end();
    };
    std::vector<int> kept_back; // releases SDL made up as the keyboard left a window
    std::vector<int> taken_up;  // held keys that SDL reports down again
    for (const KeyEvent& k : all_windows_.keys) {
        if (!k.pressed) {
            if (listed(kept_back, k.scancode)) {
                continue;
            }
            if (key_physically_down(main_->window, static_cast<SDL_Scancode>(k.scancode)) == true) {
                kept_back.push_back(k.scancode);
                if (!listed(held_through_focus_change_, k.scancode)) {
                    held_through_focus_change_.push_back(k.scancode);
                }
            } else {
                std::erase(held_through_focus_change_, k.scancode);
            }
        } else if (listed(held_through_focus_change_, k.scancode)) {
            // The X server's auto-repeat, which SDL takes for a new press: the same key, whose
            // release SDL will report again.
            taken_up.push_back(k.scancode);
            std::erase(held_through_focus_change_, k.scancode);
        }
    }
    const auto amend = [&](std::vector<KeyEvent>& keys) {
        std::erase_if(
            keys, [&](const KeyEvent& k) { return !k.pressed && listed(kept_back, k.scancode); });
        for (KeyEvent& k : keys) {
            k.repeat = k.repeat || (k.pressed && listed(taken_up, k.scancode));
        }
    };
    amend(all_windows_.keys);
    for (auto& native : natives_) {
        amend(native->frame.keys);
    }
    // Let go since: released as of no window, as SDL reports a key let go elsewhere.
    std::erase_if(held_through_focus_change_, [&](int scancode) {
        if (key_physically_down(main_->window, static_cast<SDL_Scancode>(scancode)) != false) {
            return false;
        }
        all_windows_.keys.push_back(KeyEvent{scancode, false, false});
        return true;
    });
    if (!held_through_focus_change_.empty()) {
        repaint_.handle()->request_repaint_after(kHeldKeyPoll);
    }
}

void SdlWindowHost::route(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        quit_requested_ = true;
        return;
    }
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        // Also those of no window: a key let go after the focus left counts as let go.
        all_windows_.keys.push_back(KeyEvent{static_cast<int>(e.key.keysym.scancode),
                                             e.type == SDL_KEYDOWN, e.key.repeat != 0});
    }
    const auto it = by_window_id_.find(event_window_id(e));
    NativeWindow* addressed = it != by_window_id_.end() ? it->second : nullptr;
    if (e.type == SDL_MOUSEBUTTONUP) {
        // SDL names the window under the pointer, or none once it left ours: a press held in
        // any other window ends here too, or its drag would go on without a button.
        for (auto& other : natives_) {
            if (other.get() != addressed) {
                other->input.let_go(e.button.button);
            }
        }
    }
    if (addressed == nullptr) {
        return;
    }
    NativeWindow& native = *addressed;
    if (e.type == SDL_WINDOWEVENT) {
        window_event(native, e.window.event);
        return;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN && SDL_GetKeyboardFocus() != native.window) {
        // Without a window manager nothing else moves the keyboard to the clicked window.
        SDL_RaiseWindow(native.window);
        SDL_SetWindowInputFocus(native.window);
    }
    if (record_input(e, native.input, native.frame, window_size(native.window))) {
        // The pointer is in one window only.
        for (auto& other : natives_) {
            if (other.get() != &native) {
                other->input.pointer_taken_elsewhere();
            }
        }
    }
}

void SdlWindowHost::window_event(NativeWindow& window, Uint8 event) {
    switch (event) {
    case SDL_WINDOWEVENT_CLOSE:
        window.frame.close_requested = true;
        if (&window == main_) {
            quit_requested_ = true;
        }
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
        window.picture.damage();
        break;
    case SDL_WINDOWEVENT_ENTER:
        window.input.pointer_entered();
        break;
    case SDL_WINDOWEVENT_LEAVE:
        window.input.pointer_left();
        break;
    // Focus changes are not handed to ImGui: its focus loss clears every key at the next
    // NewFrame, which would swallow a tap queued before it. SDL itself sends the releases of
    // held keys to the window that loses the focus.
    default:
        break;
    }
}

} // namespace

//-------------------------------------------------------------------------------------------
// [SECTION] Functions of the interface
//-------------------------------------------------------------------------------------------

Result<std::unique_ptr<WindowHost>> WindowHost::create(const MainWindowOptions& options) {
    if (g_host_exists.exchange(true)) {
        return make_error("Une fenêtre principale existe déjà dans ce processus");
    }
    keep_windows_on_the_started_screen();
    auto host = std::make_unique<SdlWindowHost>();
    if (Status opened = host->open(options); !opened) {
        return make_error(opened.error());
    }
    return std::unique_ptr<WindowHost>(std::move(host));
}

bool widget_holds_keyboard() {
    return ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput;
}

NativeWindow* find_native_window(WindowHost& host, const std::string& id) {
    auto* sdl_host = dynamic_cast<SdlWindowHost*>(&host);
    return sdl_host != nullptr ? sdl_host->find(id) : nullptr;
}

const NativeWindow* find_native_window(const WindowHost& host, const std::string& id) {
    const auto* sdl_host = dynamic_cast<const SdlWindowHost*>(&host);
    return sdl_host != nullptr ? sdl_host->find(id) : nullptr;
}

const Presenter* host_presenter(const WindowHost& host) {
    const auto* sdl_host = dynamic_cast<const SdlWindowHost*>(&host);
    return sdl_host != nullptr ? sdl_host->presenter() : nullptr;
}

} // namespace talvane::gui
