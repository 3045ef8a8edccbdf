// The pure side of the band, memory and EiBi tools: the band table, the memory list
// operations shared by the bands window and the memory manager and the texts those windows
// show. No drawing here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/civ_types.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "station/radio_model.hpp"

namespace talvane {

// ---- band table --------------------------------------------------------------------------

// The rows of band buttons in the bands tab, top to bottom.
enum class BandRow : std::uint8_t { Hf1, Hf2, Vhf, Cb1, Cb2 };

struct BandButton {
    std::string_view label;
    BandRow row;
    std::uint64_t low; // selected while the frequency lies in [low, high]
    std::uint64_t high;
    std::uint64_t tune; // where a click tunes
    Mode mode;
};

inline constexpr std::array<BandButton, 18> kBandTable = {{
    {"160m", BandRow::Hf1, 1'800'000, 2'000'000, 1'840'000, Mode::Lsb},
    {"80m", BandRow::Hf1, 3'500'000, 3'800'000, 3'650'000, Mode::Lsb},
    {"40m", BandRow::Hf1, 7'000'000, 7'200'000, 7'100'000, Mode::Lsb},
    {"30m", BandRow::Hf1, 10'100'000, 10'150'000, 10'100'000, Mode::Cw},
    {"20m", BandRow::Hf1, 14'000'000, 14'350'000, 14'200'000, Mode::Usb},
    {"17m", BandRow::Hf2, 18'068'000, 18'168'000, 18'100'000, Mode::Usb},
    {"15m", BandRow::Hf2, 21'000'000, 21'450'000, 21'200'000, Mode::Usb},
    {"12m", BandRow::Hf2, 24'890'000, 24'990'000, 24'900'000, Mode::Usb},
    {"10m", BandRow::Hf2, 28'000'000, 29'700'000, 28'500'000, Mode::Usb},
    {"6m", BandRow::Hf2, 50'000'000, 52'000'000, 50'100'000, Mode::Usb},
    {"2m VHF", BandRow::Vhf, 144'000'000, 146'000'000, 145'500'000, Mode::Fm},
    {"70cm UHF", BandRow::Vhf, 430'000'000, 440'000'000, 433'500'000, Mode::Fm},
    {"23cm SHF", BandRow::Vhf, 1'240'000'000, 1'300'000'000, 1'296'000'000, Mode::Fm},
    {"CB C19", BandRow::Cb1, 26'960'000, 27'410'000, 27'185'000, Mode::Am},
    {"SSTV", BandRow::Cb1, 27'650'000, 27'750'000, 27'700'000, Mode::Usb},
    {"11m DX", BandRow::Cb1, 27'553'000, 27'557'000, 27'555'000, Mode::Usb},
    {"45m", BandRow::Cb2, 6'500'000, 6'700'000, 6'660'000, Mode::Lsb},
    {"88m", BandRow::Cb2, 3'200'000, 3'500'000, 3'420'000, Mode::Lsb},
}};

constexpr bool band_selected(const BandButton& band, std::uint64_t hz) {
    return hz >= band.low && hz <= band.high;
}

// The VHF/UHF/SHF row exists only for the models that reach those bands.
constexpr bool band_row_shown(BandRow row, RadioModel model) {
    return row != BandRow::Vhf || radio_model_info(model).has_vhf_bands;
}

// The frequency lies in a band whose button the model shows.
bool is_in_listed_band(std::uint64_t hz, RadioModel model);

// ---- memory lists ------------------------------------------------------------------------

// Every memory's category in list order, duplicates included.
std::vector<std::string> collect_categories(const std::vector<Memory>& memories);

// The categories sorted by the bytes of their UTF-8 text, each once: the order of the groups.
std::vector<std::string> sorted_categories(const std::vector<Memory>& memories);

// Copies of the memories whose category is byte for byte `category`, in list order.
std::vector<Memory> filter_by_category(const std::vector<Memory>& memories,
                                       std::string_view category);

// Whether the signed 64-bit difference of the two frequencies is at most `tolerance` either way.
bool within_hz(std::uint64_t a, std::uint64_t b, std::uint64_t tolerance);

// Copies of the memories within 2000 Hz of the frequency, both ends included, in list order.
std::vector<Memory> find_memories_near(const std::vector<Memory>& memories, std::uint64_t hz);

// ---- memory editor form ------------------------------------------------------------------

// The frequency field in MHz: ',' read as '.', then the whole text as a decimal float (no
// blanks anywhere). None when it does not read.
std::optional<double> parse_form_frequency(std::string_view text);

// MHz to whole Hz, toward zero; negative and NaN give 0, beyond the range its maximum.
std::uint64_t mhz_to_hz(double mhz);

// Save is possible: the frequency reads and category and name hold something besides blanks.
bool memory_form_valid(std::string_view category, std::string_view name,
                       std::string_view frequency_text);

// "Lsb", "Usb", "Am", "Cw", "Fm": the closed mode box of the form.
std::string_view mode_mixed_case_text(Mode mode);

// ---- texts -------------------------------------------------------------------------------

// "{:06.3f}" of the frequency in MHz (07.100, 14.200, 145.500): the bands window's rows.
std::string row_mhz_text(std::uint64_t hz);
// "{:07.3f} MHz" (014.200 MHz): the memory manager's rows.
std::string list_mhz_text(std::uint64_t hz);
// "{:.6f}" of the frequency in MHz (14.074000): what the form's frequency field receives.
std::string form_mhz_text(std::uint64_t hz);
// "[USB / FIL1 / AMP0]", or "[USB-D / FIL2 / AMP1]" in data mode.
std::string memory_detail_text(const Memory& memory);

// Hour and minute of the UTC day for seconds since 1970; earlier times count as 00:00.
struct UtcTime {
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
};
UtcTime utc_time_of(std::int64_t seconds_since_epoch);

// "{name} {kHz} kHz", the kHz cut to whole kHz (6,175,300 Hz gives 6175).
std::string station_search_text(std::string_view name, std::uint64_t hz);

// Settings key of the web search's engine: scheme and host, no path.
inline constexpr const char* kSearchEngineKey = "search_engine_url";
inline constexpr const char* kSearchEngineDefault = "https://www.google.com";

// The engine's address from the settings without trailing '/'; the default when the key is
// missing or blank, "https://" put in front of a bare host.
std::string search_engine_address(const SettingsMap& settings);

} // namespace talvane
