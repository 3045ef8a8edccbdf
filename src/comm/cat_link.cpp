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
// How long a write waits for room in a full output queue (a radio that stopped reading its
// port) before it is dropped: the link must not stall on it.
constexpr int kWriteRoomWaitMs = 50;
// A release written that the radio has not confirmed (push-to-talk off in its reply to the
// poll every 80 ms) by then is shown as owed: the radio may not have read it.
constexpr auto kReleaseConfirmation = 300ms;
// How long an ending link goes on trying to write an owed release before the port closes.
constexpr auto kEndingReleaseBound = 1000ms;
constexpr int kEndingFlushMs = 200;
// A command's flush (after the power-on burst, a power-off) waits at most this: 157 bytes
// leave in 330 ms at 4,800 bauds, and a step of the link must stay well inside kStalled.
constexpr int kCommandFlushMs = 500;
// No step of the link keeps it from the clock this long: a longer gap is the process not
// running (stopped, suspended), not a silent radio.
constexpr auto kStalled = 1000ms;

class Link {
public:
    explicit Link(CatLinkArgs& args)
        : a_(args), decoder_(args.tuning_ceiling, args.commands),
          polls_(args.radio_address, Clock::now(), args.commands), last_answer_(Clock::now()),
          power_on_(last_answer_), last_tick_(last_answer_),
          release_frame_(ptt_release_frame(args.radio_address)), crash_release_(release_frame_),
          accept_([radio = args.radio_address](std::uint8_t to, std::uint8_t from) {
              return (to == kControllerAddress || to == kBroadcastAddress) && from == radio;
          }) {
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
        last_tick_ = last_answer_;
        std::optional<CatEvent> ending = run_passes();
        release_push_to_talk();
        if (ending) {
            emit(std::move(*ending));
        } else {
            take_commands();
            if (auto power_off = pending_.take_power_off()) {
                for (const CatStep& step :
                     encode_cat_command(*power_off, a_.radio_address, encoder_, a_.commands)) {
                    if (step.kind != CatStep::Kind::Pause) {
                        (void)execute(step);
                    }
                }
            }
        }
    }

private:
    enum class Release {
        None,        // nothing owed: the last push-to-talk off reached the radio
        NotWritten,  // a release was not written whole; it goes first on every pass
        Unconfirmed, // written; the radio has not reported push-to-talk off since
    };

    // The passes of the loop until the stop flag (nothing to report) or a lost link (its
    // LinkLost event).
    std::optional<CatEvent> run_passes() {
        for (;;) {
            // A stop goes ahead of everything queued: the release follows at once.
            if (a_.stop_flag.is_set()) {
                return std::nullopt;
            }
            tick();
            if (release_ == Release::NotWritten) {
                write_release();
            }
            write_commands(Clock::now());
            if (a_.stop_flag.is_set()) {
                return std::nullopt;
            }
            const Instant now = tick();

            if (grace_ && now - power_on_ >= kGraceLength) {
                last_answer_ = now;
                grace_ = false;
            }
            const bool grace_pass = grace_;

            // The radio was listened to between the commands too, so their time counts.
            if (now - last_answer_ >= (grace_pass ? kGraceWatchdog : kWatchdog)) {
                return CatEvent::link_lost(kWatchdogText);
            }

            if (!grace_pass) {
                due_.clear();
                polls_.take_due(now, encoder_.transmitting, pending_.vfo_change_waiting(), due_);
                for (const Bytes* poll : due_) {
                    // A full output queue takes no more this pass.
                    if (!a_.port.write_all(*poll, kWriteRoomWaitMs)) {
                        break;
                    }
                }
            }

            const ReadOutcome read = a_.port.read(block_);
            tick();
            if (read.kind == ReadOutcome::Kind::Data) {
                receive_.insert(receive_.end(), block_.begin(),
                                block_.begin() + static_cast<std::ptrdiff_t>(read.count));
            } else if (read.kind == ReadOutcome::Kind::Error && !grace_pass) {
                return CatEvent::link_lost(fmt::format("Liaison série perdue : {}", read.error));
            }
            const bool answered = take_frames();
            grace_ = grace_pass && !answered;
            show_unconfirmed_release();

            std::this_thread::sleep_for(kPassPause);
        }
    }

    // Decodes every whole frame received; true when there was one.
    bool take_frames() {
        bool answered = false;
        while (auto frame = take_civ_frame(receive_, accept_)) {
            answered = true;
            last_answer_ = Clock::now();
            std::optional<CatEvent> event = decoder_.decode(*frame, encoder_);
            if (event && event->kind == CatEvent::Kind::Ptt && !event->on) {
                confirm_release();
            }
            if (event) {
                emit(std::move(*event));
            }
        }
        return answered;
    }

    // What the radio sent while commands were being written, without waiting: a radio that
    // answers is heard under any load, and one that does not is found as soon.
    void listen_between_commands() {
        const ReadOutcome read = a_.port.read(block_, 0);
        if (read.kind == ReadOutcome::Kind::Data) {
            receive_.insert(receive_.end(), block_.begin(),
                            block_.begin() + static_cast<std::ptrdiff_t>(read.count));
            (void)take_frames();
        }
    }

    // The clock, looked at. A gap since the last look that no step of the link can make is
    // time the process did not run (SIGSTOP, a suspended machine): the radio's silence is
    // counted afresh from here, and its answers waiting in the port are read next.
    Instant tick() {
        const Instant now = Clock::now();
        if (now - last_tick_ > kStalled) {
            last_answer_ = now;
        }
        last_tick_ = now;
        return now;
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
            tick();
            listen_between_commands();
            take_commands();
        }
    }

    void write_command(const CatCommand& command) {
        using K = CatCommand::Kind;
        if (command.kind == K::SetPtt && !command.on) {
            write_release();
            pause_unless_stopped(kCommandPause);
            return;
        }
        if (command.kind == K::SetPtt) {
            // Armed before the key-up leaves: from here on a crash must unkey the radio. The
            // key-up supersedes a release still owed.
            crash_release_.arm(a_.port.native_handle());
            ptt_may_be_on_ = true;
            set_release(Release::None);
        }
        if (command.kind == K::SetPower && !command.on && ptt_may_be_on_) {
            write_release(); // a radio switched off while keyed would key again at power-on
        }
        for (const CatStep& step :
             encode_cat_command(command, a_.radio_address, encoder_, a_.commands)) {
            if (a_.stop_flag.is_set()) {
                break; // the rest of the command is dropped with the queue
            }
            (void)execute(step);
        }
    }

    // False when a write failed.
    bool execute(const CatStep& step) {
        switch (step.kind) {
        case CatStep::Kind::Write:
            return a_.port.write_all(step.bytes, kWriteRoomWaitMs).ok();
        case CatStep::Kind::Pause:
            pause_unless_stopped(step.pause);
            break;
        case CatStep::Kind::Flush:
            (void)a_.port.flush(kCommandFlushMs);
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
            tick();
        }
    }

    // FE FE rr E0 1C 00 00 FD, whole. A release that finds no room at once finds a full
    // output queue (a radio that stopped reading while it goes on sending): the GUI hears at
    // once that the radio may still transmit, and the queue, which holds only stale polls and
    // commands that the release supersedes, is dropped to make room. A release cut short
    // would be read with the bytes before it, so it goes again whole. True when written.
    bool try_writing_release() {
        if (a_.port.write_all(release_frame_, 0)) {
            return true;
        }
        set_release(Release::NotWritten);
        (void)a_.port.discard_output();
        return a_.port.write_all(release_frame_, kWriteRoomWaitMs).ok();
    }

    // A release, owed until it is written and the radio has said it stopped transmitting.
    void write_release() {
        encoder_.transmitting = false;
        if (!try_writing_release()) {
            set_release(Release::NotWritten);
            return;
        }
        released_at_ = Clock::now();
        set_release(Release::Unconfirmed);
    }

    // The radio reports push-to-talk off: a release written is through.
    void confirm_release() {
        if (release_ != Release::Unconfirmed) {
            return;
        }
        set_release(Release::None);
        ptt_may_be_on_ = false;
        crash_release_.disarm();
    }

    // The GUI hears of a release only when it is late: not written, or not confirmed in time.
    void set_release(Release state) {
        release_ = state;
        const bool owed = state == Release::NotWritten;
        if (owed && !told_owed_) {
            told_owed_ = true;
            emit(CatEvent::with_flag(CatEvent::Kind::ReleaseOwed, true));
        } else if (state == Release::None && told_owed_) {
            told_owed_ = false;
            emit(CatEvent::with_flag(CatEvent::Kind::ReleaseOwed, false));
        }
    }

    void show_unconfirmed_release() {
        if (release_ == Release::Unconfirmed && !told_owed_ &&
            Clock::now() - released_at_ >= kReleaseConfirmation) {
            told_owed_ = true;
            emit(CatEvent::with_flag(CatEvent::Kind::ReleaseOwed, true));
        }
    }

    // The last act of a link that keyed the radio: the release, retried within a bound while
    // the output queue takes nothing, then a flush. A hung-up port fails here, and nothing
    // more can be done for it.
    void release_push_to_talk() {
        if (!ptt_may_be_on_) {
            return;
        }
        const Instant give_up = Clock::now() + kEndingReleaseBound;
        while (!try_writing_release() && Clock::now() < give_up) {
            std::this_thread::sleep_for(kPauseSlice);
        }
        (void)a_.port.flush(kEndingFlushMs);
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
    Instant last_tick_;
    Instant released_at_{};
    bool grace_ = false;
    bool quit_taken_ = false;
    // A key-up was written and no release since has been confirmed by the radio.
    bool ptt_may_be_on_ = false;
    Release release_ = Release::None;
    bool told_owed_ = false; // the GUI was told ReleaseOwed (on)
    const Bytes release_frame_;
    CrashRelease crash_release_;
    const CivAddressTest accept_;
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
    CatLinkArgs args{
        std::move(port).value(),      config.baud_rate,    config.radio_address,
        config.tuning_ceiling,        config.commands,     std::move(config.bridge_port_name),
        std::move(bridge_command_tx), std::move(event_tx), std::move(command_rx),
        std::move(stop_flag),         std::move(ui)};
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
