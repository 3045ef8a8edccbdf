#include "comm/cat_link.hpp"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
#include "platform/crash_release.hpp"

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
    // lost link is reported after that.
    void run() {
        start_bridge();
        std::optional<CatEvent> ending = run_passes();
        release_push_to_talk();
        if (ending) {
            emit(std::move(*ending));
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
            if (a_.stop_flag.is_set()) {
                // Disconnect queues its last commands (push-to-talk off, Quit) just before it
                // sets the flag; they still reach the radio. Nothing queued behind a Quit is
                // written, even when that Quit was taken earlier.
                if (!quit_taken_) {
                    write_commands();
                }
                return std::nullopt;
            }
            write_commands();
            const Instant now = Clock::now();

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
                polls_.take_due(now, encoder_.transmitting, due_);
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
        auto [tx, rx] = make_channel<CatEvent>();
        // An error leaves the link without a bridge; nothing shows the text.
        if (start_cat_bridge(*a_.bridge_port_name, a_.baud_rate, a_.radio_address,
                             a_.tuning_ceiling, std::move(a_.bridge_command_tx), std::move(rx),
                             a_.stop_flag)) {
            bridge_tx_ = std::move(tx);
        }
    }

    // Every command waiting, in arrival order, up to Quit.
    void write_commands() {
        CatCommand command;
        while (a_.command_rx.try_recv(command) == RecvStatus::Value) {
            if (command.kind == CatCommand::Kind::Quit) {
                quit_taken_ = true;
                return;
            }
            write_command(command);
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
            std::this_thread::sleep_for(step.pause);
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

// Link threads still running, so that the program's exit can wait for their last acts. Never
// destroyed: a detached thread may end while the process exits.
struct RunningLinks {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

RunningLinks& running_links() {
    static RunningLinks* links = new RunningLinks;
    return *links;
}

void count_link(int change) {
    RunningLinks& links = running_links();
    {
        std::lock_guard lock(links.mutex);
        links.count += change;
    }
    links.ended.notify_all();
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
    count_link(-1);
}

bool wait_for_cat_links_to_end(std::chrono::milliseconds timeout) {
    RunningLinks& links = running_links();
    std::unique_lock lock(links.mutex);
    return links.ended.wait_for(lock, timeout, [&] { return links.count == 0; });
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
    count_link(+1);
    try {
        std::thread(cat_thread_main, std::move(args)).detach();
    } catch (const std::system_error& e) {
        // No thread: the port and channel ends are dropped with the arguments.
        count_link(-1);
        return make_error(fmt::format("Erreur d'ouverture: {}", e.what()));
    }
    return {};
}

} // namespace talvane
