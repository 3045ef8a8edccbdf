#include "comm/cat_link.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "comm/cat_bridge.hpp"
#include "comm/cat_decoder.hpp"
#include "comm/cat_encoder.hpp"
#include "comm/cat_poll.hpp"
#include "comm/civ_frame.hpp"
#include "comm/pending_commands.hpp"
#include "platform/crash_release.hpp"
#include "platform/running_threads.hpp"

namespace talvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Lets the radio's USB port settle after opening before the first write.
constexpr auto kStartPause = 150ms;
constexpr auto kPassPause = 5ms;
constexpr auto kWatchdog = 2500ms;
// A radio that is booting after the power-on burst may stay silent far longer.
constexpr auto kGraceWatchdog = 7000ms;
constexpr auto kGraceLength = 5000ms;
constexpr int kReadTimeoutMs = 10;
// The longest a pass goes on starting commands before it polls and reads again.
constexpr auto kCommandTimePerPass = 60ms;
// A command's pause looks at the stop flag this often.
constexpr auto kPauseSlice = 5ms;
// How long a new link waits for the previous connection's bridge to let go of its port.
constexpr auto kBridgeHandover = 1000ms;

class Link {
public:
    explicit Link(CatLinkArgs& args)
        : a_(args), decoder_(args.tuning_ceiling), polls_(args.radio_address, Clock::now()),
          last_answer_(Clock::now()), power_on_(last_answer_),
          release_frame_(ptt_release_frame(args.radio_address)), crash_release_(release_frame_) {
        receive_.reserve(2 * kReadBlockSize);
        due_.reserve(3);
    }

    // Whatever ends the link, a radio that it keyed is released before the port closes; the
    // lost link is reported after that. A stop drops what is still queued, but a power-off
    // the user asked for still follows the release.
    void run() {
        start_bridge();
        last_answer_ = Clock::now();
        power_on_ = last_answer_;
        std::optional<CatEvent> ending = run_passes();
        release_push_to_talk();
        if (ending) {
            emit(std::move(*ending));
        } else {
            take_commands();
            if (auto power_off = pending_.take_power_off()) {
                for (const CatStep& step :
                     encode_cat_command(*power_off, a_.radio_address, encoder_)) {
                    if (step.kind != CatStep::Kind::Pause) {
                        (void)execute(step);
                    }
                }
            }
        }
    }

private:
    // The passes of the loop until the stop flag (nothing to report) or a lost link (its
    // LinkLost event).
    std::optional<CatEvent> run_passes() {
        const std::uint8_t radio = a_.radio_address;
        const CivAddressTest accept = [radio](std::uint8_t to, std::uint8_t from) {
            return (to == kControllerAddress || to == kBroadcastAddress) && from == radio;
        };
        for (;;) {
            // A stop goes ahead of everything queued: the release follows at once.
            if (a_.stop_flag.is_set()) {
                return std::nullopt;
            }
            const Instant pass_start = Clock::now();
            write_commands(pass_start);
            if (a_.stop_flag.is_set()) {
                return std::nullopt;
            }
            const Instant now = Clock::now();
            // The radio's silence counts only while the link listens, not while it writes.
            last_answer_ = std::min(last_answer_ + (now - pass_start), now);

            if (grace_ && now - power_on_ >= kGraceLength) {
                last_answer_ = now;
                grace_ = false;
            }
            const bool grace_pass = grace_;

            if (now - last_answer_ >= (grace_pass ? kGraceWatchdog : kWatchdog)) {
                return CatEvent::link_lost(kWatchdogText);
            }

            if (!grace_pass) {
                due_.clear();
                polls_.take_due(now, encoder_.transmitting, !pending_.empty(), due_);
                for (const Bytes* poll : due_) {
                    (void)a_.port.write_all(*poll);
                }
            }

            const ReadOutcome read = a_.port.read(block_);
            if (read.kind == ReadOutcome::Kind::Data) {
                receive_.insert(receive_.end(), block_.begin(),
                                block_.begin() + static_cast<std::ptrdiff_t>(read.count));
            } else if (read.kind == ReadOutcome::Kind::Error && !grace_pass) {
                return CatEvent::link_lost(fmt::format("Liaison série perdue : {}", read.error));
            }

            bool answered = false;
            while (auto frame = take_civ_frame(receive_, accept)) {
                answered = true;
                last_answer_ = now;
                if (auto event = decoder_.decode(*frame, encoder_)) {
                    emit(std::move(*event));
                }
            }
            grace_ = grace_pass && !answered;

            std::this_thread::sleep_for(kPassPause);
        }
    }

    void start_bridge() {
        if (!a_.bridge_port_name) {
            return;
        }
        // The previous connection's bridge ends within one pass of its stop flag; two bridges
        // on one port would each take half of the client's requests.
        if (!wait_for_cat_bridges_to_end(kBridgeHandover)) {
            emit(CatEvent::bridge_ended("Pont CAT non démarré : le pont précédent tourne encore"));
            return;
        }
        auto [tx, rx] = make_channel<CatEvent>();
        // An error leaves the link without a bridge; nothing shows the text.
        if (start_cat_bridge(*a_.bridge_port_name, a_.baud_rate, a_.radio_address,
                             a_.tuning_ceiling, std::move(a_.bridge_command_tx), std::move(rx),
                             a_.event_tx, a_.ui, a_.stop_flag)) {
            bridge_tx_ = std::move(tx);
        }
    }

    // Everything in the channel into the waiting commands, up to Quit: nothing sent behind a
    // Quit is written.
    void take_commands() {
        CatCommand command;
        while (!quit_taken_ && a_.command_rx.try_recv(command) == RecvStatus::Value) {
            if (command.kind == CatCommand::Kind::Quit) {
                quit_taken_ = true;
            } else {
                pending_.add(command);
            }
        }
    }

    // The waiting commands, for at most about kCommandTimePerPass, so that polls and reads go
    // on under any load. The channel is read again after each command, so a release sent
    // meanwhile is the next one written.
    void write_commands(Instant pass_start) {
        take_commands();
        while (!a_.stop_flag.is_set() && Clock::now() - pass_start < kCommandTimePerPass) {
            const std::optional<CatCommand> next = pending_.take_next();
            if (!next) {
                return;
            }
            write_command(*next);
            take_commands();
        }
    }

    void write_command(const CatCommand& command) {
        const bool ptt = command.kind == CatCommand::Kind::SetPtt;
        if (ptt && command.on) {
            // Armed before the key-up leaves: from here on a crash must unkey the radio.
            crash_release_.arm(a_.port.native_handle());
        }
        bool written = true;
        for (const CatStep& step : encode_cat_command(command, a_.radio_address, encoder_)) {
            if (a_.stop_flag.is_set()) {
                break; // the rest of the command is dropped with the queue
            }
            written = execute(step) && written;
        }
        if (ptt) {
            // A release that may not have left counts as not sent.
            ptt_may_be_on_ = command.on || !written;
            if (!ptt_may_be_on_) {
                crash_release_.disarm();
            }
        }
    }

    // False when a write failed.
    bool execute(const CatStep& step) {
        switch (step.kind) {
        case CatStep::Kind::Write:
            return a_.port.write_all(step.bytes).ok();
        case CatStep::Kind::Pause:
            pause_unless_stopped(step.pause);
            break;
        case CatStep::Kind::Flush:
            (void)a_.port.flush();
            break;
        case CatStep::Kind::PowerOn:
            power_on_ = Clock::now();
            last_answer_ = power_on_;
            grace_ = true;
            break;
        }
        return true;
    }

    void pause_unless_stopped(std::chrono::milliseconds pause) {
        const Instant until = Clock::now() + pause;
        for (Instant now = Clock::now(); now < until && !a_.stop_flag.is_set();
             now = Clock::now()) {
            std::this_thread::sleep_for(std::min<Clock::duration>(kPauseSlice, until - now));
        }
    }

    // The last act of a link that keyed the radio. A hung-up port fails here, and nothing
    // more can be done for it.
    void release_push_to_talk() {
        if (!ptt_may_be_on_) {
            return;
        }
        (void)a_.port.write_all(release_frame_);
        (void)a_.port.flush();
        ptt_may_be_on_ = false;
        crash_release_.disarm();
    }

    void emit(CatEvent event) {
        emit_cat_event(std::move(event), a_.event_tx, a_.ui.get(),
                       bridge_tx_ ? &*bridge_tx_ : nullptr);
    }

    CatLinkArgs& a_;
    EncoderState encoder_;
    CatDecoder decoder_;
    PollSchedule polls_;
    std::array<std::uint8_t, kReadBlockSize> block_{};
    Bytes receive_;
    std::vector<const Bytes*> due_;
    PendingCommands pending_;
    std::optional<Sender<CatEvent>> bridge_tx_;
    Instant last_answer_;
    Instant power_on_;
    bool grace_ = false;
    bool quit_taken_ = false;
    // The last push-to-talk command written was on (or its release failed to leave).
    bool ptt_may_be_on_ = false;
    const Bytes release_frame_;
    CrashRelease crash_release_;
};

// Link threads still running, so that the program's exit can wait for their last acts.
RunningThreads& running_links() {
    static RunningThreads& links = RunningThreads::leak();
    return links;
}

} // namespace

void emit_cat_event(CatEvent event, const Sender<CatEvent>& gui_tx, UiContext* ui,
                    const Sender<CatEvent>* bridge_tx) {
    if (gui_tx.send(CatEvent(event)) && ui) {
        // A new sweep is what a user watches move.
        if (event.kind == CatEvent::Kind::ScopeData) {
            ui->request_prompt_repaint();
        } else {
            ui->request_repaint();
        }
    }
    if (bridge_tx) {
        (void)bridge_tx->send(std::move(event));
    }
}

void run_cat_link(CatLinkArgs args) {
    std::this_thread::sleep_for(kStartPause);
    Link(args).run();
}

void cat_thread_main(CatLinkArgs args) {
    pthread_setname_np(pthread_self(), "cat-link");
    run_cat_link(std::move(args)); // the port is closed on return
    running_links().ended();
}

bool wait_for_cat_links_to_end(std::chrono::milliseconds timeout) {
    return running_links().wait_for_none(timeout);
}

Status start_cat_link(CatLinkConfig config, Sender<CatCommand> bridge_command_tx,
                      Sender<CatEvent> event_tx, Receiver<CatCommand> command_rx,
                      StopFlag stop_flag, UiContextHandle ui) {
    auto port = SerialPort::open(config.port_name, config.baud_rate, kReadTimeoutMs);
    if (!port) {
        return make_error(fmt::format("Erreur d'ouverture: {}", port.error()));
    }
    CatLinkArgs args{std::move(port).value(),
                     config.baud_rate,
                     config.radio_address,
                     config.tuning_ceiling,
                     std::move(config.bridge_port_name),
                     std::move(bridge_command_tx),
                     std::move(event_tx),
                     std::move(command_rx),
                     std::move(stop_flag),
                     std::move(ui)};
    running_links().started();
    try {
        std::thread(cat_thread_main, std::move(args)).detach();
    } catch (const std::system_error& e) {
        // No thread: the port and channel ends are dropped with the arguments.
        running_links().ended();
        return make_error(fmt::format("Erreur d'ouverture: {}", e.what()));
    }
    return {};
}

} // namespace talvane
