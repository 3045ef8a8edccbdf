// The commands the link has taken from its channel and not yet written. A newer setting of a
// control replaces the one still waiting, so a slider dragged faster than the radio's pace
// leaves only its latest value behind, and a push-to-talk off waiting goes out first.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "comm/cat_command.hpp"

namespace talvane {

class PendingCommands {
public:
    // Queues a command (never Quit). A command that sets a control to a value (frequency,
    // mode, each level, each switch, push-to-talk, ...) removes the waiting setting of that
    // same control and goes to the back: the values kept are written in the order of the
    // user's last acts. A frequency, mode or data-mode setting is not merged across a VFO
    // selection, exchange or equalisation waiting after it, which changes what it applies
    // to. Those three and SetPower are one-shots and are never merged.
    void add(const CatCommand& command);

    // The next command to write: a waiting push-to-talk off, else the oldest.
    std::optional<CatCommand> take_next();

    // Removes a waiting power-off, if one waits.
    std::optional<CatCommand> take_power_off();

    bool empty() const { return waiting_.empty(); }
    // A VFO selection, exchange or equalisation waits: the radio's selected VFO is about to
    // change.
    bool vfo_change_waiting() const;
    std::size_t size() const { return waiting_.size(); }

private:
    std::optional<CatCommand> take(std::deque<CatCommand>::iterator at);

    std::deque<CatCommand> waiting_;
};

} // namespace talvane
