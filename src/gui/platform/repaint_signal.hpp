// The repaint requests that reach the window host's GUI thread: "now" from any thread (the
// radio's reports, finished downloads) and "after a delay" (blinking, timers). A request from
// another thread wakes a sleeping GUI thread with one SDL user event; the handles given out
// share the state and stay safe to call after the host is gone.
//
// Part of the window host (window_host.cpp), kept apart because it is the one piece that
// other threads touch.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <SDL.h>

#include "platform/result.hpp"
#include "platform/ui_context.hpp"

namespace talvane::gui {

using HostClock = std::chrono::steady_clock;

// The pace of repaints asked for without input: at most this often.
inline constexpr auto kRepaintInterval = std::chrono::milliseconds(33);
// A prompt repaint's: one display refresh.
inline constexpr auto kPromptRepaintInterval = std::chrono::milliseconds(16);
// While prompt repaints keep coming (a streaming scope, about every 50 ms), the others wait
// for the next prompt frame, at most this long after the last frame: one frame then serves
// the sweep and the meters, where each would have had a frame of its own.
inline constexpr auto kRepaintWhileStreaming = std::chrono::milliseconds(100);
// Prompt repaints count as a stream while the last one is at most this old.
inline constexpr auto kStreamingWindow = 2 * kRepaintWhileStreaming;

struct RepaintShared; // what the handles share with the host

class RepaintSignal {
public:
    RepaintSignal();
    ~RepaintSignal(); // stop()s
    RepaintSignal(const RepaintSignal&) = delete;
    RepaintSignal& operator=(const RepaintSignal&) = delete;

    // On the GUI thread once SDL's video is up: registers the wake-up event and takes this
    // thread as the GUI thread.
    Status start();
    // From then on the handles do nothing; call it before SDL's video goes.
    void stop();

    UiContextHandle handle() const;

    // True for the wake-up event, which carries nothing else: a later request may push
    // another one.
    bool take_wake_up(const SDL_Event& event);

    // Whether a repaint was asked for "now" since the last look, and if so how soon after the
    // last frame it may come; the request is taken.
    std::optional<HostClock::duration> take_repaint_now(HostClock::time_point now);
    // The frame that serves the requests taken comes by `when` (or earlier, for a prompt one).
    void pace_until(HostClock::time_point when);
    // A frame has started: it serves every request taken so far.
    void forget_repaint_now();

    // The nearest of the delayed repaint and the paced frame.
    std::optional<HostClock::time_point> next_frame() const;
    // Forgets the deadline once `now` has reached it.
    void forget_deadline_due(HostClock::time_point now);

private:
    std::shared_ptr<RepaintShared> shared_;
};

} // namespace talvane::gui
