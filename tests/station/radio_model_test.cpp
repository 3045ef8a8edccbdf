/*
 * Checks each radio model against a hand-written table of its facts, one row per model in the same
 * order as kRadioModels. The first test ties the table to that list, and each row then drives four
 * parameterised tests. The first checks that a stored name selects the model and its baud rate and
 * saves back unchanged. The others check that tuning is clamped to the model's range, that a link
 * to a fake radio at the model's address synchronises, and that a decoded sweep of the model's
 * width sets the scope width.
 */
#include <gtest/gtest.h>

#include <thread>

#include "comm/cat_decoder.hpp"
#include "comm/cat_encoder.hpp"
#include "comm/cat_link.hpp"
#include "station/app_fixture.hpp"
#include "support/fake_radio.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using test::TestLink;

// What each model is, written out: a new model adds its row here.
struct ModelCase {
    // Case label, printed by PrintTo in place of the whole row.
    const char* name;
    RadioModel model;
    // Text held under the "selected_radio" setting, both read in and expected back from the save.
    const char* settings_text;
    // Byte expected at index 2 of every frame the link sends, and the only address the fake radio
    // answers.
    std::uint8_t address;
    std::uint32_t baud_rate;
    // Highest tunable frequency in Hz; also bounds the decoder built for the sweep test.
    std::uint64_t highest;
    // Points in one sweep line, and so the scope width it must set; one row has 689 where the
    // others have 475.
    std::uint64_t sweep_points;
};

// Row order must follow kRadioModels exactly, because the first test compares the two lists index
// by index.
const ModelCase kModelCases[] = {
    {"Ic7300", RadioModel::Ic7300, "IC-7300", 0x94, 115200, 74'800'000, 475},
    {"Ic705", RadioModel::Ic705, "IC-705", 0xA4, 115200, 1'300'000'000, 475},
    {"Ic9700", RadioModel::Ic9700, "IC-9700", 0xA2, 115200, 1'300'000'000, 475},
    {"Ic7100", RadioModel::Ic7100, "IC-7100", 0x88, 19200, 1'300'000'000, 475},
    {"Ic7610", RadioModel::Ic7610, "IC-7610", 0x98, 115200, 74'800'000, 689},
};

// Lets gtest name a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

TEST(RadioModels, EveryModelHasItsTestRow) {
    // Counts first, so a model added to kRadioModels without a row here fails at once instead of
    // reading past the table.
    ASSERT_EQ(std::size(kModelCases), kRadioModels.size());
    for (std::size_t i = 0; i < kRadioModels.size(); ++i) {
        EXPECT_EQ(kModelCases[i].model, kRadioModels[i].model) << i;
    }
}

class EveryModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(EveryModel, ItsStoredNameSelectsItAndItsBaudRate) {
    const ModelCase& c = GetParam();
    AppFixture f;
    // Builds the app from a single stored setting, so everything else comes from defaults.
    StationApp app = f.build({{"selected_radio", c.settings_text}});
    EXPECT_EQ(app.connection.selected_radio, c.model);
    EXPECT_EQ(app.connection.baud_rate, c.baud_rate);
    // Scans the saved pairs for the model key, so that reading a name and saving it gives back the
    // same text.
    for (const SettingsPair& pair : settings_pairs(app)) {
        if (pair.key == "selected_radio") {
            EXPECT_EQ(pair.value, c.settings_text);
        }
    }
}

TEST_P(EveryModel, TuningStaysWithinItsRange) {
    const ModelCase& c = GetParam();
    AppFixture f;
    StationApp app = f.build({{"selected_radio", c.settings_text}});
    const auto highest = static_cast<std::int64_t>(c.highest);
    // Pairs of asked and expected frequency: one above the top clamps down to it, the top and one
    // below stay, and one below kLowestFrequencyHz is raised. For the 74,800,000 row, 74,800,001
    // tunes to 74,800,000. Asked values are signed so the one below the lowest can be expressed.
    const std::pair<std::int64_t, std::uint64_t> cases[] = {
        {highest + 1, c.highest},
        {highest, c.highest},
        {highest - 1, c.highest - 1},
        {static_cast<std::int64_t>(kLowestFrequencyHz) - 1, kLowestFrequencyHz},
    };
    for (const auto& [asked, tuned] : cases) {
        set_frequency(app, asked);
        EXPECT_EQ(app.tuning.frequency, tuned) << asked;
    }
}

// The fake answers only frames to its own address: the link synchronises only when it
// addresses the model's.
TEST_P(EveryModel, TheLinkAddressesTheModelAndSynchronises) {
    const ModelCase& c = GetParam();
    test::FakeRadio radio(test::FakeRadio::Options{.address = c.address});
    AppFixture f;
    StationApp app =
        f.build({{"selected_radio", c.settings_text}, {"port_name", radio.slave_path()}});
    ASSERT_TRUE(connect(app, f.ui).ok());
    const auto deadline = std::chrono::steady_clock::now() + 8s;
    // Polls for up to 8 s, applying link events to the app until one marks it synced; the 2 ms
    // sleep keeps the loop from spinning.
    while (!app.link.synced && std::chrono::steady_clock::now() < deadline) {
        apply_cat_events(app, *f.ui);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(app.link.synced);
    disconnect(app);
    // The link must have ended before the frames are read, so the list is complete and no longer
    // growing.
    ASSERT_TRUE(wait_for_cat_links_to_end(3s));
    const std::vector<test::ReceivedFrame> frames = radio.frames();
    ASSERT_FALSE(frames.empty());
    for (const test::ReceivedFrame& frame : frames) {
        // Four bytes at least, so index 2 exists before it is compared with the model's address.
        ASSERT_GE(frame.bytes.size(), 4u);
        EXPECT_EQ(frame.bytes[2], c.address);
    }
}

// One sweep of the model's width, cut into the radio's pieces, comes out of the decoder as one
// line and sets the scope's width; that width is also one a stored setting may hold.
TEST_P(EveryModel, ASweepOfItsWidthSetsTheScopeWidth) {
    const ModelCase& c = GetParam();
    test::Bytes points(c.sweep_points);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Values cycle through 0..160 along the line, so a misplaced or dropped point changes the
        // result.
        points[i] = static_cast<std::uint8_t>(i % 161);
    }
    CatDecoder decoder(c.highest);
    EncoderState shared;
    std::optional<CatEvent> line;
    // Each piece is fed in order through one decoder and one shared encoder state; only a
    // ScopeData event is kept, and the last one wins.
    for (const test::Bytes& piece : test::make_scope_sweep(c.address, 14'074'000, 25'000, points)) {
        if (auto event = decoder.decode(piece, shared);
            event && event->kind == CatEvent::Kind::ScopeData) {
            line = std::move(event);
        }
    }
    ASSERT_TRUE(line.has_value());
    // The decoder must rejoin the pieces into exactly the points that were cut up.
    EXPECT_EQ(line->line, points);

    AppFixture f;
    StationApp app = f.build({{"selected_radio", c.settings_text}});
    TestLink link = TestLink::attach(app, true);
    link.events.send(*line);
    apply_cat_events(app, *f.ui);
    // Applying the decoded line must resize the scope to the sweep width, and the image to width ×
    // height pixels.
    EXPECT_EQ(app.scope.scope_waterfall_width, c.sweep_points);
    EXPECT_EQ(app.scope.waterfall_image.size(), c.sweep_points * app.scope.scope_waterfall_height);

    AppFixture g;
    // A fresh fixture reads the same width from settings, so a width taken from a sweep also
    // survives a save and reload.
    const StationApp stored = g.build({{"scope_waterfall_width", std::to_string(c.sweep_points)}});
    EXPECT_EQ(stored.scope.scope_waterfall_width, c.sweep_points);
}

// One instance per table row, each named from its label.
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::ValuesIn(kModelCases), test::ByLabel());

} // namespace
} // namespace talvane
