/*
 * Holds written-to-be commands in one deque. add merges a newer setting with its waiting
 * predecessor, take_next picks what goes out next, favouring a push-to-talk release, and
 * take_power_off pulls a power-off out of turn.
 */
#include "comm/pending_commands.hpp"

#include <algorithm>

namespace talvane {

namespace {

using K = CatCommand::Kind;

// Each call is its own act on the radio, whatever came before it.
bool is_one_shot(K kind) {
    return kind == K::SelectVfo || kind == K::ExchangeVfo || kind == K::EqualizeVfo ||
           kind == K::SetPower || kind == K::Quit;
}

bool applies_to_the_selected_vfo(K kind) {
    return kind == K::SetFrequency || kind == K::SetMode || kind == K::SetDataMode;
}

bool changes_the_selected_vfo(K kind) {
    return kind == K::SelectVfo || kind == K::ExchangeVfo || kind == K::EqualizeVfo;
}

bool is_release(const CatCommand& c) {
    return c.kind == K::SetPtt && !c.on;
}

} // namespace

void PendingCommands::add(const CatCommand& command) {
    if (!is_one_shot(command.kind)) {
        const bool vfo_bound = applies_to_the_selected_vfo(command.kind);
        // Walks from the newest entry back. For a frequency or mode, a waiting VFO change stops
        // the walk: after [SetFrequency A, SelectVfo], SetFrequency B keeps A and queues B.
        for (auto it = waiting_.end(); it != waiting_.begin();) {
            --it;
            if (it->kind == command.kind) {
                waiting_.erase(it);
                break;
            }
            if (vfo_bound && changes_the_selected_vfo(it->kind)) {
                break;
            }
        }
    }
    waiting_.push_back(command);
}

std::optional<CatCommand> PendingCommands::take_next() {
    // A release jumps ahead of older commands; otherwise the oldest goes.
    const auto release = std::find_if(waiting_.begin(), waiting_.end(), is_release);
    return take(release != waiting_.end() ? release : waiting_.begin());
}

bool PendingCommands::vfo_change_waiting() const {
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [](const CatCommand& c) { return changes_the_selected_vfo(c.kind); });
}

std::optional<CatCommand> PendingCommands::take_power_off() {
    return take(std::find_if(waiting_.begin(), waiting_.end(),
                             [](const CatCommand& c) { return c.kind == K::SetPower && !c.on; }));
}

std::optional<CatCommand> PendingCommands::take(std::deque<CatCommand>::iterator at) {
    // Callers pass end() for "nothing found", which becomes no command.
    if (at == waiting_.end()) {
        return std::nullopt;
    }
    CatCommand command = *at;
    waiting_.erase(at);
    return command;
}

} // namespace talvane
