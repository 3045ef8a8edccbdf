// What worker threads and the core may ask of the GUI: a repaint, now or after a delay.
// Implementations must be callable from any thread.
#pragma once

#include <chrono>
#include <memory>

namespace talvane {

class UiContext {
public:
    virtual ~UiContext() = default;
    virtual void request_repaint() = 0;
    // A repaint that shows something the user waits for (a new sweep): it comes as soon as the
    // last frame is one display refresh old, not at the slower pace of other requests.
    virtual void request_prompt_repaint() { request_repaint(); }
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

using UiContextHandle = std::shared_ptr<UiContext>;

} // namespace talvane
