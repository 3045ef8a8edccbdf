// A StationApp in a fresh working directory, with a manual clock, a fixed list of serial
// ports and a fixed list of sound cards, plus a UiContext that counts repaint requests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "database/memories.hpp"
#include "database/settings.hpp"
#include "station/station_app.hpp"
#include "support/cat_printing.hpp"
#include "support/temp_dir.hpp"

namespace talvane {

// Failed comparisons show a window's geometry as "280 x 420 at (100, 100)".
inline void PrintTo(const WindowGeometry& g, std::ostream* os) {
    *os << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << ")";
}

} // namespace talvane

namespace talvane::test {

class CountingUi final : public UiContext {
public:
    void request_repaint() override { ++repaints; }
    void request_repaint_after(std::chrono::milliseconds delay) override {
        std::lock_guard lock(mutex);
        delayed.push_back(delay);
    }
    std::atomic<int> repaints{0};
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> delayed;
};

struct AppFixture {
    TempWorkDir dir;
    ManualClock clock;
    FixedAudioDevices audio{{std::string("Speakers (Realtek)")}, std::string("Speakers (Realtek)")};
    std::vector<std::string> ports;
    std::shared_ptr<CountingUi> ui = std::make_shared<CountingUi>();

    AppServices services() {
        AppServices s;
        s.clock = &clock;
        s.audio = &audio;
        s.list_ports = [this]() -> Result<std::vector<std::string>> { return ports; };
        return s;
    }

    StationApp build(const std::vector<SettingsPair>& stored = {}) {
        if (!stored.empty()) {
            (void)init_db(); // the settings table exists once the schema does
            EXPECT_TRUE(upsert_settings(stored).ok());
        }
        return new_station_app(services());
    }
};

// Replaces the app's channel ends with ones the test holds, as a connection would.
struct TestLink {
    Receiver<CatCommand> commands;
    Sender<CatEvent> events;

    static TestLink attach(StationApp& app, bool synced) {
        auto [command_tx, command_rx] = make_channel<CatCommand>();
        auto [event_tx, event_rx] = make_channel<CatEvent>();
        app.link.command_tx = std::move(command_tx);
        app.link.event_rx = std::move(event_rx);
        app.link.connected = true;
        app.link.synced = synced;
        return TestLink{std::move(command_rx), std::move(event_tx)};
    }

    std::vector<CatCommand> drain() {
        std::vector<CatCommand> out;
        CatCommand c;
        while (commands.try_recv(c) == RecvStatus::Value) {
            out.push_back(c);
        }
        return out;
    }
};

// The commands in their readable form, for comparisons with clear failure messages.
inline std::vector<std::string> described(const std::vector<CatCommand>& commands) {
    std::vector<std::string> out;
    for (const CatCommand& c : commands) {
        out.push_back(describe(c));
    }
    return out;
}

// The memory table holds exactly these memories (the defaults deleted through the API).
inline std::vector<Memory> store_memories(const std::vector<Memory>& wanted) {
    const std::vector<Memory> before = load_memories();
    for (const Memory& m : wanted) {
        EXPECT_TRUE(
            add_memory(m.category, m.name, m.frequency, m.mode, m.is_data, m.filter, m.preamp)
                .ok());
    }
    for (const Memory& m : before) {
        EXPECT_TRUE(delete_memory(m.id).ok());
    }
    return init_db();
}

} // namespace talvane::test
