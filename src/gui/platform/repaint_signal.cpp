// The cross-thread repaint signal of the window host: the state the UiContext handles share
// with the GUI thread, and the handles themselves.
#include "gui/platform/repaint_signal.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace talvane::gui {

using namespace std::chrono_literals;

// Outlives the host: a handle may be called after the host is gone.
struct RepaintShared {
    std::mutex mutex;
    bool alive = true;
    std::optional<HostClock::time_point> deadline;
    std::optional<HostClock::time_point> paced; // the frame that serves the requests taken
    std::atomic<bool> repaint_now{false};
    std::atomic<bool> prompt{false};
    std::atomic<bool> wake_pending{false};
    // When the last prompt repaint was asked for (HostClock ticks).
    std::atomic<HostClock::rep> last_prompt{
        HostClock::time_point::min().time_since_epoch().count()};
    Uint32 wake_event = 0;
    std::thread::id gui_thread;

    // With `mutex` held. One wake event in the queue is enough, however many requests.
    void wake() {
        if (!wake_pending.exchange(true)) {
            SDL_Event event{};
            event.type = wake_event;
            if (SDL_PushEvent(&event) != 1) {
                wake_pending = false;
            }
        }
    }
};

namespace {

class HostUiContext final : public UiContext {
public:
    explicit HostUiContext(std::shared_ptr<RepaintShared> state) : state_(std::move(state)) {}

    void request_repaint() override { request(false); }
    void request_prompt_repaint() override { request(true); }

    void request_repaint_after(std::chrono::milliseconds delay) override {
        const HostClock::time_point when = HostClock::now() + std::max(delay, 0ms);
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
    void request(bool prompt) {
        std::lock_guard lock(state_->mutex);
        if (!state_->alive) {
            return;
        }
        if (prompt) {
            state_->prompt = true;
            state_->last_prompt = HostClock::now().time_since_epoch().count();
        }
        state_->repaint_now = true;
        // The GUI thread looks at the flag before it sleeps again, and when it sleeps until a
        // frame that is due within the pace anyway, or a paced frame that serves a plain
        // request whatever its pace, it takes the flag then.
        const auto pace = prompt ? kPromptRepaintInterval : kRepaintInterval;
        const HostClock::time_point soon = HostClock::now() + pace;
        const bool due_soon = (state_->deadline && *state_->deadline <= soon) ||
                              (state_->paced && (!prompt || *state_->paced <= soon));
        if (std::this_thread::get_id() != state_->gui_thread && !due_soon) {
            state_->wake();
        }
    }

    std::shared_ptr<RepaintShared> state_;
};

} // namespace

RepaintSignal::RepaintSignal() : shared_(std::make_shared<RepaintShared>()) {}

RepaintSignal::~RepaintSignal() {
    stop();
}

Status RepaintSignal::start() {
    shared_->gui_thread = std::this_thread::get_id();
    shared_->wake_event = SDL_RegisterEvents(1);
    if (shared_->wake_event == static_cast<Uint32>(-1)) {
        return make_error("Plus d'évènement SDL disponible");
    }
    return {};
}

void RepaintSignal::stop() {
    std::lock_guard lock(shared_->mutex);
    shared_->alive = false;
}

UiContextHandle RepaintSignal::handle() const {
    return std::make_shared<HostUiContext>(shared_);
}

bool RepaintSignal::take_wake_up(const SDL_Event& event) {
    if (event.type != shared_->wake_event) {
        return false;
    }
    shared_->wake_pending = false;
    return true;
}

std::optional<HostClock::duration> RepaintSignal::take_repaint_now(HostClock::time_point now) {
    // The prompt mark first: a request between the two exchanges is then seen in full next
    // time, at worst at the slower pace.
    const bool prompt = shared_->prompt.exchange(false);
    if (!shared_->repaint_now.exchange(false)) {
        if (prompt) {
            shared_->prompt = true;
        }
        return std::nullopt;
    }
    if (prompt) {
        return HostClock::duration(kPromptRepaintInterval);
    }
    const HostClock::time_point last_prompt{HostClock::duration(shared_->last_prompt.load())};
    if (last_prompt != HostClock::time_point::min() && now - last_prompt < kStreamingWindow) {
        return HostClock::duration(kRepaintWhileStreaming);
    }
    return HostClock::duration(kRepaintInterval);
}

void RepaintSignal::pace_until(HostClock::time_point when) {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->paced || *shared_->paced > when) {
        shared_->paced = when;
    }
}

void RepaintSignal::forget_repaint_now() {
    std::lock_guard lock(shared_->mutex);
    shared_->repaint_now = false;
    shared_->prompt = false;
    shared_->paced.reset();
}

std::optional<HostClock::time_point> RepaintSignal::next_frame() const {
    std::lock_guard lock(shared_->mutex);
    if (shared_->deadline && shared_->paced) {
        return std::min(*shared_->deadline, *shared_->paced);
    }
    return shared_->deadline ? shared_->deadline : shared_->paced;
}

void RepaintSignal::forget_deadline_due(HostClock::time_point now) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->deadline && *shared_->deadline <= now) {
        shared_->deadline.reset();
    }
}

} // namespace talvane::gui
