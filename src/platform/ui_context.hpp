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
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
};

using UiContextHandle = std::shared_ptr<UiContext>;

} // namespace talvane
