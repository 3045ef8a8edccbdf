// What the link's waiting commands keep and in which order it writes them.
#include <gtest/gtest.h>

#include "comm/pending_commands.hpp"
#include "support/cat_printing.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using K = CatCommand::Kind;
using test::PrintTo;

// Builds a value-carrying command of the given kind, the shape every level slider sends.
CatCommand level(K kind, std::uint8_t v) {
    return CatCommand::with_value(kind, v);
}

struct PendingCase {
    const char* name;
    std::vector<CatCommand> added;
    std::vector<CatCommand> written; // in the order take_next gives them
};

class PendingCommandsOrder : public testing::TestWithParam<PendingCase> {};

// Adds every command first, then drains with take_next. The expected order shows which commands
// merge, which go first and which keep their place.
TEST_P(PendingCommandsOrder, KeepsTheLatestSettingOfEachControlAndReleasesFirst) {
    const PendingCase& c = GetParam();
    PendingCommands pending;
    for (const CatCommand& command : c.added) {
        pending.add(command);
    }
    std::vector<CatCommand> written;
    // take_next returns nothing once the queue is empty, which ends the loop.
    while (auto next = pending.take_next()) {
        written.push_back(*next);
    }
    EXPECT_EQ(written, c.written);
    // Draining must leave nothing behind, so every merged-away command is really gone.
    EXPECT_TRUE(pending.empty());
}

// Two distinct frequencies, so a merge would show as kFreqA missing.
const auto kFreqA = CatCommand::set_frequency(7'074'000);
const auto kFreqB = CatCommand::set_frequency(14'074'000);

// In the cases, a merged setting takes the place of its latest add: in
// EachLevelFieldIsItsOwnControl, mic gain 2 follows AF gain 9. A PTT release jumps to the front
// and swallows an earlier key-up. set_mode merges even when its first argument changes from 1 to
// 2. A frequency set stays unmerged across select_vfo, while a level merges across exchange_vfo.
INSTANTIATE_TEST_SUITE_P(
    , PendingCommandsOrder,
    testing::Values(
        PendingCase{"SliderDragLeavesItsLastValue",
                    {level(K::SetMicGain, 1), level(K::SetMicGain, 2), level(K::SetMicGain, 3)},
                    {level(K::SetMicGain, 3)}},
        PendingCase{"EachLevelFieldIsItsOwnControl",
                    {level(K::SetMicGain, 1), level(K::SetAfGain, 9), level(K::SetMicGain, 2)},
                    {level(K::SetAfGain, 9), level(K::SetMicGain, 2)}},
        PendingCase{"ReleaseGoesAheadOfEverything",
                    {kFreqA, level(K::SetRfPower, 50), CatCommand::set_ptt(false)},
                    {CatCommand::set_ptt(false), kFreqA, level(K::SetRfPower, 50)}},
        PendingCase{"KeyUpThenReleaseLeavesTheRelease",
                    {CatCommand::set_ptt(true), kFreqA, CatCommand::set_ptt(false)},
                    {CatCommand::set_ptt(false), kFreqA}},
        PendingCase{"KeyUpWaitsInItsPlace",
                    {kFreqA, CatCommand::set_ptt(true)},
                    {kFreqA, CatCommand::set_ptt(true)}},
        PendingCase{"OneShotsAreNeverMerged",
                    {CatCommand::exchange_vfo(), CatCommand::exchange_vfo(),
                     CatCommand::set_power(true), CatCommand::set_power(true)},
                    {CatCommand::exchange_vfo(), CatCommand::exchange_vfo(),
                     CatCommand::set_power(true), CatCommand::set_power(true)}},
        PendingCase{"AFrequencyIsNotMergedAcrossAVfoChange",
                    {kFreqA, CatCommand::select_vfo(1), kFreqB},
                    {kFreqA, CatCommand::select_vfo(1), kFreqB}},
        PendingCase{"ALevelIsMergedAcrossAVfoChange",
                    {level(K::SetAfGain, 1), CatCommand::exchange_vfo(), level(K::SetAfGain, 2)},
                    {CatCommand::exchange_vfo(), level(K::SetAfGain, 2)}},
        PendingCase{"TheMergedSettingFollowsTheUsersLastActs",
                    {CatCommand::set_mode(1, Mode::Usb), CatCommand::set_data_mode(true),
                     CatCommand::set_mode(2, Mode::Lsb)},
                    {CatCommand::set_data_mode(true), CatCommand::set_mode(2, Mode::Lsb)}}),
    test::ByLabel());

// take_power_off takes out only a pending set_power(false): with just a frequency and a power-on
// queued it finds nothing.
TEST(PendingCommands, APowerOffIsTakenOutOfTheQueue) {
    PendingCommands pending;
    EXPECT_FALSE(pending.take_power_off());
    pending.add(kFreqA);
    pending.add(CatCommand::set_power(true));
    EXPECT_FALSE(pending.take_power_off());
    pending.add(CatCommand::set_power(false));
    pending.add(level(K::SetAfGain, 7));
    EXPECT_EQ(pending.take_power_off(), CatCommand::set_power(false));
    // Four commands were added and only the power-off was taken, which leaves 3.
    EXPECT_EQ(pending.size(), 3u);
}

} // namespace
} // namespace talvane
