// A count of the detached threads of one kind that still run, which other threads can wait
// on. Never destroyed when made by `leak`: a detached thread may end while the process exits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace talvane {

class RunningThreads {
public:
    void started() { change(+1); }
    void ended() { change(-1); }

    // True when none runs any more, false when `timeout` passed first.
    bool wait_for_none(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, timeout, [&] { return count_ == 0; });
    }

    static RunningThreads& leak() { return *new RunningThreads; }

private:
    void change(int by) {
        {
            std::lock_guard lock(mutex_);
            count_ += by;
        }
        ended_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    int count_ = 0;
};

} // namespace talvane
