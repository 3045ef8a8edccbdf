/*
 * Tests the keyer's state and sound-card logic against FixedAudioDevices, a device list built from
 * fixed names, a default output name and a flag that makes enumeration fail. The cases cover the
 * initial slots and flags, the automatic pick of the first device whose name holds one of the
 * radio's words, the numbered labels offered for choice, how find_sound_card maps a label back to
 * its enumeration index, and the status line refresh_audio_status writes for each choice. Each
 * System value builds its FixedAudioDevices through devices(), and parameterised suites take their
 * case names from a label field or label_of through test::ByLabel.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "station/keyer/keyer_state.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using Names = std::vector<std::optional<std::string>>;
using test::PrintTo;

// The status expected whenever no card will play: there are no devices, no default output, or a
// failed enumeration without a default.
constexpr const char* kNoCard = "Aucune carte son détectée !";

// A system's sound cards: names in enumeration order (none = unreadable name), the default
// output's name (none = no default device), and whether enumeration fails.
struct System {
    // Enumeration order gives the index: names[i] is reported as device i, so a nullopt entry
    // still takes its number.
    Names names;
    // When set, default_output reports a device with this name and is_default true; when empty
    // there is no default output.
    std::optional<std::string> default_name;
    // When true, list_outputs returns an error, whatever names holds.
    bool enumeration_fails = false;

    // Passes the fields in the order FixedAudioDevices takes them: names, default name, failure
    // flag.
    FixedAudioDevices devices() const { return {names, default_name, enumeration_fails}; }
};

// Two readable devices: the first is the default output and only the second matches the automatic
// pick's words. Several suites share it so that automatic, manual and default results can be
// compared on one list.
const System kRealtekThenCodec{{"Speakers (Realtek)", "Haut-parleurs (USB Audio CODEC)"},
                               "Speakers (Realtek)"};

// --- the initial state -------------------------------------------------------------------------

TEST(NewKeyerState, TwentyNumberedSlotsWithTheirDefaults) {
    // An empty device list has no names and no default; the slot and flag values checked here do
    // not depend on the devices.
    const KeyerState keyer = new_keyer_state(FixedAudioDevices{});
    for (std::size_t i = 0; i < kKeyerSlotCount; ++i) {
        SCOPED_TRACE(i);
        const KeyerSlot& slot = keyer.slots[i];
        // Slots are indexed from 0 but labelled from 1, so slot 0 reads "#1".
        EXPECT_EQ(slot.label, "Slot Mémoire #" + std::to_string(i + 1));
        EXPECT_EQ(slot.mp3path, "");
        EXPECT_EQ(slot.duration, 5.0f);
        EXPECT_EQ(slot.interval, 10.0f);
        EXPECT_TRUE(slot.datamode);
    }
    // At start nothing plays, no window is open and the chosen device is the automatic label, the
    // same text the label list puts first.
    EXPECT_EQ(keyer.phase, BeaconPhase::Starting);
    EXPECT_EQ(keyer.audio_output, nullptr);
    EXPECT_EQ(keyer.keyer_chosen_device, "Sélection automatique");
    EXPECT_FALSE(keyer.error_text.has_value());
    EXPECT_EQ(keyer.selected_slot, 0u);
    EXPECT_FALSE(keyer.window_open);
    EXPECT_FALSE(keyer.running);
}

// new_keyer_state fills the status itself: the automatic choice over kRealtekThenCodec names
// device 1, and with no devices the status is kNoCard.
TEST(NewKeyerState, StatusLineIsRefreshedAtOnce) {
    EXPECT_EQ(new_keyer_state(kRealtekThenCodec.devices()).audio_status,
              "Auto (Icom) : Haut-parleurs (USB Audio CODEC)");
    EXPECT_EQ(new_keyer_state(FixedAudioDevices{}).audio_status, kNoCard);
}

// --- automatic pick ----------------------------------------------------------------------------

struct AutoPickCase {
    const char* label;
    System system;
    // Index into system.names of the expected pick, or none when no device should be picked.
    std::optional<std::size_t> picked; // enumeration index
};

class AutoPick : public ::testing::TestWithParam<AutoPickCase> {};

TEST_P(AutoPick, FirstDeviceNamingTheRadiosCodec) {
    const auto& c = GetParam();
    // The picked device must carry the listed name at its index and is_default false.
    const auto picked = auto_pick_sound_card(c.system.devices());
    ASSERT_EQ(picked.has_value(), c.picked.has_value());
    if (picked) {
        EXPECT_EQ(picked->index, *c.picked);
        EXPECT_EQ(picked->name, c.system.names[*c.picked]);
        EXPECT_FALSE(picked->is_default);
    }
}

// Matching ignores case and needs the whole word: "I-COM" and "73 00" match nothing, so a hyphen
// or space inside the word stops it. A model number in a name matches too, an unreadable name is
// skipped without shifting the indices, and a failing enumeration picks nothing even when a name
// would match.
INSTANTIATE_TEST_SUITE_P(
    Devices, AutoPick,
    ::testing::Values(
        AutoPickCase{"codec device second", kRealtekThenCodec, 1},
        AutoPickCase{"model number", {{"HDMI", "IC-7300 Audio"}, std::nullopt}, 1},
        AutoPickCase{"maker in capitals", {{"ICOM RADIO"}, std::nullopt}, 0},
        AutoPickCase{"mixed case", {{"Speakers", "usb CoDeC"}, std::nullopt}, 1},
        // Any of the words wins where it comes first; "codec" is not preferred over the list.
        AutoPickCase{
            "first match in order", {{"Speakers", "ICOM RADIO", "USB Audio CODEC"}, {}}, 1},
        AutoPickCase{"unreadable name skipped", {{std::nullopt, "USB Audio CODEC"}, {}}, 1},
        AutoPickCase{"no match", {{"Speakers (Realtek)", "HDMI"}, "Speakers (Realtek)"}, {}},
        AutoPickCase{"hyphen breaks the word", {{"I-COM", "73 00"}, {}}, {}},
        AutoPickCase{"no device", {{}, {}}, {}},
        AutoPickCase{"enumeration fails", {{"USB Audio CODEC"}, "Speakers", true}, {}}),
    test::ByLabel());

// --- labels ------------------------------------------------------------------------------------

struct LabelsCase {
    System system;
    // Expected labels, the automatic label always first.
    std::vector<std::string> labels;
};
// Named by the system's cards: "Speakers and USB Audio CODEC".
std::string label_of(const LabelsCase& c) {
    std::string text = c.system.names.empty() ? "no card" : "";
    for (const auto& name : c.system.names) {
        // The separator is added only once text holds something, so the first name gets no leading
        // " and ".
        text += (text.empty() ? "" : " and ") + name.value_or("unreadable");
    }
    return c.system.enumeration_fails ? text + " failing" : text;
}

class Labels : public ::testing::TestWithParam<LabelsCase> {};

// The list is the automatic label, then "N. name" for each readable device with N its enumeration
// index plus one. Unreadable devices are dropped but keep their numbers, equal names stay apart by
// their numbers, and a failing enumeration leaves only the automatic label.
TEST_P(Labels, AutomaticChoiceThenOneNumberedLabelPerNameableDevice) {
    EXPECT_EQ(list_sound_card_labels(GetParam().system.devices()), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Labels,
    ::testing::Values(LabelsCase{{}, {"Sélection automatique"}},
                      LabelsCase{kRealtekThenCodec,
                                 {"Sélection automatique", "1. Speakers (Realtek)",
                                  "2. Haut-parleurs (USB Audio CODEC)"}},
                      LabelsCase{{{"Speakers", "Speakers"}, {}},
                                 {"Sélection automatique", "1. Speakers", "2. Speakers"}},
                      // The unreadable device keeps its number.
                      LabelsCase{{{std::nullopt, "USB Audio CODEC", "HDMI"}, {}},
                                 {"Sélection automatique", "2. USB Audio CODEC", "3. HDMI"}},
                      LabelsCase{{{"USB Audio CODEC"}, "Speakers", true},
                                 {"Sélection automatique"}}),
    test::ByLabel());

TEST(FindSoundCard, EveryListedLabelLeadsBackToItsOwnDevice) {
    // Three devices share one name and one is unreadable, so each label can be told apart only by
    // its number.
    const System system{{"Speakers", std::nullopt, "Speakers", "USB Audio CODEC", "Speakers"}, {}};
    const auto devices = system.devices();
    const auto labels = list_sound_card_labels(devices);
    ASSERT_EQ(labels.size(), 5u);
    // Enumeration indices of the four readable devices in label order; the loop starts at 1 to
    // skip the automatic label in labels[0].
    const std::vector<std::size_t> expected_index = {0, 2, 3, 4};
    for (std::size_t i = 1; i < labels.size(); ++i) {
        const auto found = find_sound_card(labels[i], devices);
        ASSERT_TRUE(found.has_value()) << labels[i];
        EXPECT_EQ(found->index, expected_index[i - 1]) << labels[i];
    }
}

struct FindCase {
    std::string label;
    std::optional<std::size_t> found;
};
// Prints only the quoted label, so a failing parameter shows the text that was searched for.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << '"' << c.label << '"';
}

class FindAmongDuplicates : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindAmongDuplicates, OnlyTheExactLabel) {
    // Two devices share a name and the third is the one the automatic pick chooses.
    const System system{{"Speakers", "Speakers", "USB Audio CODEC"}, "Speakers"};
    const auto found = find_sound_card(GetParam().label, system.devices());
    ASSERT_EQ(found.has_value(), GetParam().found.has_value()) << GetParam().label;
    if (found) {
        EXPECT_EQ(found->index, *GetParam().found);
    }
}

// Only the exact "N. name" form matches: a number naming another device, no number, a doubled
// space, a leading zero or a change of case finds nothing. The automatic label resolves to the
// automatic pick, here device 2.
INSTANTIATE_TEST_SUITE_P(Labels, FindAmongDuplicates,
                         ::testing::Values(FindCase{"1. Speakers", 0}, FindCase{"2. Speakers", 1},
                                           FindCase{"Sélection automatique", 2},
                                           FindCase{"3. USB Audio CODEC", 2},
                                           FindCase{"3. Speakers", {}}, FindCase{"Speakers", {}},
                                           FindCase{"2.  Speakers", {}},
                                           FindCase{"02. Speakers", {}},
                                           FindCase{"sélection automatique", {}}),
                         test::ByLabel());

TEST(FindSoundCard, NothingWhenEnumerationFails) {
    // Even a label that would match the names finds nothing once list_outputs fails.
    const System failing{{"Speakers"}, "Speakers", true};
    EXPECT_FALSE(find_sound_card("1. Speakers", failing.devices()).has_value());
}

// --- routing status line -----------------------------------------------------------------------

struct StatusCase {
    const char* label;
    System system;
    std::string chosen;
    std::string status;
};

class Status : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Status, DescribesTheCardThatWillPlay) {
    const auto& c = GetParam();
    const auto devices = c.system.devices();
    KeyerState keyer = new_keyer_state(devices);
    // Set after construction so that the refresh below, not new_keyer_state, decides the status.
    keyer.keyer_chosen_device = c.chosen;
    // A stale value shows the refresh overwrites the status instead of keeping it.
    keyer.audio_status = "stale";
    refresh_audio_status(keyer, devices);
    EXPECT_EQ(keyer.audio_status, c.status);
}

// The prefix tells where the playing card comes from: the automatic pick, a manual label or the
// system default. A manual label that names no current device falls back to the default, never to
// the automatic pick; without a default there is no card at all even when devices are listed, and
// a failing enumeration still plays on the default output.
INSTANTIATE_TEST_SUITE_P(
    Choices, Status,
    ::testing::Values(
        StatusCase{"automatic finds the codec", kRealtekThenCodec, "Sélection automatique",
                   "Auto (Icom) : Haut-parleurs (USB Audio CODEC)"},
        StatusCase{"automatic without codec falls back to the default",
                   {{"Speakers (Realtek)", "HDMI"}, "Speakers (Realtek)"},
                   "Sélection automatique",
                   "Système (Défaut) : Speakers (Realtek)"},
        StatusCase{"manual codec", kRealtekThenCodec, "2. Haut-parleurs (USB Audio CODEC)",
                   "Manuel : Haut-parleurs (USB Audio CODEC)"},
        StatusCase{"manual other card", kRealtekThenCodec, "1. Speakers (Realtek)",
                   "Manuel : Speakers (Realtek)"},
        // The codec is now device 1; the stored "2. ..." names nothing, and a manual choice
        // never turns into the automatic one.
        StatusCase{"stored label whose device moved",
                   {{"USB Audio CODEC", "Speakers (Realtek)"}, "Speakers (Realtek)"},
                   "2. USB Audio CODEC",
                   "Système (Défaut) : Speakers (Realtek)"},
        StatusCase{"second of two equal names",
                   {{"Speakers", "Speakers"}, "HDMI"},
                   "2. Speakers",
                   "Manuel : Speakers"},
        StatusCase{"label of a device that is gone",
                   {{"Speakers"}, "Speakers"},
                   "2. Speakers",
                   "Système (Défaut) : Speakers"},
        StatusCase{"no device at all", {{}, {}}, "Sélection automatique", kNoCard},
        StatusCase{"no device, stored manual label", {{}, {}}, "1. Speakers", kNoCard},
        StatusCase{"devices but no default", {{"HDMI"}, {}}, "Sélection automatique", kNoCard},
        StatusCase{"enumeration fails, automatic",
                   {{"USB Audio CODEC"}, "Speakers", true},
                   "Sélection automatique",
                   "Système (Défaut) : Speakers"},
        StatusCase{"enumeration fails, manual",
                   {{"USB Audio CODEC"}, "Speakers", true},
                   "1. USB Audio CODEC",
                   "Système (Défaut) : Speakers"},
        StatusCase{"enumeration fails, no default",
                   {{"USB Audio CODEC"}, {}, true},
                   "Sélection automatique",
                   kNoCard}),
    test::ByLabel());

// --- the fixed device list itself --------------------------------------------------------------

TEST(FixedAudioDevices, ListsInOrderAndFailsOnRequest) {
    // Device 1 has no readable name but is still listed with its index; default_output reports the
    // device named "A" as index 0 with is_default set.
    const FixedAudioDevices devices{{"A", std::nullopt}, std::string("A")};
    const auto listed = devices.list_outputs();
    ASSERT_TRUE(listed.ok());
    const std::vector<AudioOutputDevice> expected = {{0, "A", false}, {1, std::nullopt, false}};
    EXPECT_EQ(listed.value(), expected);
    EXPECT_EQ(devices.default_output(), (AudioOutputDevice{0, "A", true}));

    // With failure requested and no default, the listing is an error with a non-empty message and
    // there is no default output.
    const FixedAudioDevices failing{{"A"}, std::nullopt, true};
    const auto error = failing.list_outputs();
    ASSERT_FALSE(error.ok());
    EXPECT_FALSE(error.error().empty());
    EXPECT_FALSE(failing.default_output().has_value());
}

} // namespace
} // namespace talvane
