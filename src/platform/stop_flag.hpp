// The stop flag of one connection: an atomic boolean behind a shared handle. Copies share the
// same flag; a new connection makes a new flag, so an older thread keeps seeing its own.
#pragma once

#include <atomic>
#include <memory>

namespace talvane {

class StopFlag {
public:
    StopFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void set() const { flag_->store(true, std::memory_order_release); }
    bool is_set() const { return flag_->load(std::memory_order_acquire); }
    bool shares_with(const StopFlag& other) const { return flag_ == other.flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

} // namespace talvane
