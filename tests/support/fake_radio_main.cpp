// talvane_fake_radio: a fake IC-7300 (or other model, by address) on a pseudo-terminal, for
// manual runs of the program and for end-to-end tests.
//
//   talvane_fake_radio [--link PATH] [--address HEX] [--frequency HZ] [--scope]
//                      [--sweeps-per-second N] [--echo] [--off]
//
// Prints the tty to open on its first line of standard output, then runs until SIGTERM or
// SIGINT. --link also makes PATH a symbolic link to that tty (replacing an older link), so a
// fixed port name can be typed or stored; the link is removed on exit.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "support/fake_radio.hpp"

namespace {

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "talvane_fake_radio: %s\n"
                 "usage: talvane_fake_radio [--link PATH] [--address HEX] [--frequency HZ]\n"
                 "                          [--scope] [--sweeps-per-second N] [--echo] [--off]\n",
                 message);
    std::exit(2);
}

unsigned long long number(const char* text, int base, const char* option) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, base);
    if (errno != 0 || end == text || *end != '\0') {
        usage(option);
    }
    return v;
}

} // namespace

int main(int argc, char** argv) {
    using talvane::test::FakeRadio;
    FakeRadio::Options options;
    std::optional<std::string> link;
    bool scope = false;
    bool echo = false;
    bool off = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage(("missing value for " + arg).c_str());
            }
            return argv[++i];
        };
        if (arg == "--link") {
            link = value();
        } else if (arg == "--address") {
            const auto v = number(value(), 16, "bad --address");
            if (v > 0xDF) {
                usage("bad --address");
            }
            options.address = static_cast<std::uint8_t>(v);
        } else if (arg == "--frequency") {
            options.frequency = number(value(), 10, "bad --frequency");
        } else if (arg == "--scope") {
            scope = true;
        } else if (arg == "--sweeps-per-second") {
            const auto v = number(value(), 10, "bad --sweeps-per-second");
            if (v < 1 || v > 1000) {
                usage("bad --sweeps-per-second");
            }
            options.sweeps_per_second = static_cast<int>(v);
        } else if (arg == "--echo") {
            echo = true;
        } else if (arg == "--off") {
            off = true;
        } else {
            usage(("unknown option " + arg).c_str());
        }
    }
    options.echo = echo;

    // Block the signals before any thread exists, so that every thread inherits the mask and
    // sigwait below takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    FakeRadio radio(options);
    radio.set_scope_streaming(scope);
    if (off) {
        radio.set_powered(false);
    }
    if (link) {
        std::error_code ec;
        if (std::filesystem::is_symlink(*link, ec)) {
            std::filesystem::remove(*link, ec);
        }
        std::filesystem::create_symlink(radio.slave_path(), *link, ec);
        if (ec) {
            std::fprintf(stderr, "talvane_fake_radio: cannot link %s: %s\n", link->c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    std::printf("%s\n", radio.slave_path().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    if (link) {
        std::error_code ec;
        std::filesystem::remove(*link, ec);
    }
    return 0;
}
