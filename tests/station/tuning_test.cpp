/*
 * Tests for the tuning calls on a StationApp that AppFixture builds. set_frequency clamps to the
 * selected model's range and updates the frequency, VFO A, its text and the EiBi lists. tune_to
 * and recall_memory also queue CAT commands, which a TestLink collects when it is attached as
 * synchronised. rescan_serial_ports replaces the port list from the services. Each test and each
 * table case builds its own fixture, so no tuned state carries from one check to the next.
 */
#include <gtest/gtest.h>

#include "database/csv_backup.hpp"
#include "database/eibi.hpp"
#include "station/app_fixture.hpp"

namespace talvane {
namespace {

using test::AppFixture;
using test::TestLink;

// The expected values show a floor of 30 000 and a ceiling that depends on the model. For example,
// 146 000 000 asked on Ic7300 becomes 74 800 000, while Ic705 keeps it. A negative request (-5)
// also lands on the floor, which is why `asked` is signed and `tuned` is not.
TEST(SetFrequency, ClampsToTheModelRange) {
    struct Case {
        RadioModel model;
        std::int64_t asked;
        std::uint64_t tuned;
    };
    const Case cases[] = {
        {RadioModel::Ic7300, 10, 30'000},
        {RadioModel::Ic7300, -5, 30'000},
        {RadioModel::Ic7300, 30'000, 30'000},
        {RadioModel::Ic7300, 30'001, 30'001},
        {RadioModel::Ic7300, 146'000'000, 74'800'000},
        {RadioModel::Ic7610, 74'800'001, 74'800'000},
        {RadioModel::Ic705, 146'000'000, 146'000'000},
        {RadioModel::Ic9700, 2'000'000'000, 1'300'000'000},
    };
    for (const Case& c : cases) {
        // A new fixture per case stops the previous case's clamped frequency from becoming this
        // case's starting point.
        AppFixture f;
        StationApp app = f.build();
        app.connection.selected_radio = c.model;
        set_frequency(app, c.asked);
        // Streaming the request names the failing case in the message.
        EXPECT_EQ(app.tuning.frequency, c.tuned) << c.asked;
        EXPECT_EQ(app.tuning.vfo_a.frequency, c.tuned);
        // The text is built from the clamped value, so the display follows the clamp and not the
        // request.
        EXPECT_EQ(app.tuning.frequency_text, frequency_text_of(c.tuned));
    }
}

TEST(SetFrequency, TheSameFrequencyChangesNothing) {
    AppFixture f;
    StationApp app = f.build();
    // Moving the clock first means that any write of last_user_change would differ from `before`,
    // so the check below can see it.
    f.clock.advance(std::chrono::seconds(5));
    const Instant before = app.link.last_user_change;
    // Rows no query of the empty schedule returns: a lookup would replace them.
    const std::vector<EibiRow> shown = {EibiRow{14'074'000, "Affichée", "0000-2400", "F", "Eu"}};
    app.eibi.results = shown;
    app.eibi.nearby = shown;
    // 14 074 000 is the value the fixture already holds (the RecallMemory test reads it back from
    // VFO A), so this call must be a no-op.
    set_frequency(app, 14'074'000);
    EXPECT_EQ(app.link.last_user_change, before);
    EXPECT_EQ(app.eibi.results, shown);
    EXPECT_EQ(app.eibi.nearby, shown);

    // A change of only 10 counts as a user change and is stamped with the fixture clock's current
    // time.
    set_frequency(app, 14'074'010);
    EXPECT_EQ(app.link.last_user_change, f.clock.now());
}

// Tuning to 7 100 000 puts the 7 101 000 row in nearby, and tuning to 7 096 000 drops it from
// nearby while results still holds it. So nearby uses a narrower window than results: 1 000 away
// is near, 5 000 away is not.
TEST(SetFrequency, RefreshesTheEibiLists) {
    AppFixture f;
    StationApp app = f.build();
    test::write_file("eibi.csv", "frequency;station;time;language;target\n"
                                 "7101000;Radio Test;0000-2400;F;Eu\n");
    ASSERT_TRUE(import_eibi_csv("eibi.csv").ok());
    // Importing alone does not fill the lists; only a tuning call does.
    EXPECT_TRUE(app.eibi.nearby.empty());
    set_frequency(app, 7'100'000);
    ASSERT_EQ(app.eibi.nearby.size(), 1u);
    EXPECT_EQ(app.eibi.nearby[0].station, "Radio Test");
    ASSERT_EQ(app.eibi.results.size(), 1u);
    set_frequency(app, 7'096'000);
    EXPECT_TRUE(app.eibi.nearby.empty());
    EXPECT_EQ(app.eibi.results.size(), 1u);
}

// The default model clamps 146 000 000 to 74 800 000, the same ceiling the Ic7300 cases show. The
// three commands carry the clamped value, filter 2 and the data flag, in that order.
TEST(TuneTo, SendsFrequencyModeAndDataOnceAndRecordsTheClampedValue) {
    AppFixture f;
    StationApp app = f.build();
    // The second argument marks the link synchronised; drain returns and empties the commands
    // queued since the last drain.
    TestLink link = TestLink::attach(app, true);
    app.tuning.filter = 2;
    app.tuning.is_data_mode = true;
    tune_to(app, 146'000'000, Mode::Fm);
    EXPECT_EQ(app.tuning.frequency, 74'800'000u);
    EXPECT_EQ(app.link.last_frequency_sent, 74'800'000u);
    EXPECT_EQ(app.tuning.mode, Mode::Fm);
    EXPECT_EQ(app.tuning.vfo_a.mode, Mode::Fm);
    EXPECT_EQ(link.drain(),
              (std::vector{CatCommand::set_frequency(74'800'000), CatCommand::set_mode(2, Mode::Fm),
                           CatCommand::set_data_mode(true)}));
    // last_frequency_sent already equals the tuned value, so pushing again must queue nothing.
    push_frequency(app, *f.ui);
    EXPECT_TRUE(link.drain().empty());
}

// With the link attached but not synchronised, the state still changes and no command is queued.
TEST(TuneTo, WhileNotSynchronisedOnlyTheStateChanges) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, false);
    tune_to(app, 7'100'000, Mode::Lsb);
    EXPECT_EQ(app.tuning.frequency, 7'100'000u);
    EXPECT_TRUE(link.drain().empty());
}

// recall_memory skips the clamp: 10 stays 10, where set_frequency would raise it to 30 000.
// Because active_vfo is 1 it writes VFO B, leaving VFO A at the fixture's 14 074 000. It sends
// frequency, mode with filter, data flag and preamp, in that order.
TEST(RecallMemory, WritesTheActiveVfoWithoutClampAndSendsFourCommands) {
    AppFixture f;
    StationApp app = f.build();
    // This is set before attaching, so the recall targets vfo_b.
    app.tuning.active_vfo = 1;
    TestLink link = TestLink::attach(app, true);
    recall_memory(app, 10, Mode::Cw, true, 3, 2);
    EXPECT_EQ(app.tuning.frequency, 10u);
    EXPECT_EQ(app.tuning.vfo_b.frequency, 10u);
    EXPECT_EQ(app.tuning.vfo_a.frequency, 14'074'000u);
    EXPECT_EQ(app.tuning.vfo_b.mode, Mode::Cw);
    EXPECT_EQ(app.tuning.vfo_b.filter, 3);
    EXPECT_TRUE(app.tuning.vfo_b.is_data_mode);
    EXPECT_EQ(app.levels.preamp, 2);
    // The text shows the value divided by a million with six decimals, so 10 becomes "0.000010".
    EXPECT_EQ(app.tuning.frequency_text, "0.000010");
    EXPECT_EQ(link.drain(),
              (std::vector{CatCommand::set_frequency(10), CatCommand::set_mode(3, Mode::Cw),
                           CatCommand::set_data_mode(true),
                           CatCommand::with_value(CatCommand::Kind::SetPreamp, 2)}));
}

TEST(RescanPorts, KeepsTheOldListWhenTheSystemListFails) {
    AppFixture f;
    // f.ports feeds the fixture's port lister, and build picks the first entry as port_name.
    f.ports = {"/dev/ttyUSB0"};
    StationApp app = f.build();
    // Ports added after build still reach the rescan, which must take the two-entry list.
    f.ports = {"/dev/ttyUSB0", "/dev/ttyACM1"};
    rescan_serial_ports(app);
    EXPECT_EQ(app.connection.available_ports, f.ports);
    // Once the lister returns an error, the rescan keeps both the previous list and the selected
    // port.
    app.services.list_ports = []() -> Result<std::vector<std::string>> {
        return make_error("no sysfs");
    };
    rescan_serial_ports(app);
    EXPECT_EQ(app.connection.available_ports.size(), 2u);
    EXPECT_EQ(app.connection.port_name, "/dev/ttyUSB0");
}

} // namespace
} // namespace talvane
