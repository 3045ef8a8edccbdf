/*
 * Helpers of the memory manager and the bands window: band membership, category lists, nearness to
 * a frequency, the form's frequency parsing and check, the texts of memory rows, and the search
 * text and address. They take the memories and settings as arguments and keep no state.
 */
#include "station/tools/memory_tools.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "database/number_text.hpp"
#include "platform/text_utf8.hpp"

namespace talvane {

bool is_in_listed_band(std::uint64_t hz, RadioModel model) {
    return std::any_of(kBandTable.begin(), kBandTable.end(), [&](const BandButton& band) {
        // A band counts only if its row is shown for the given model, so a frequency in a band the
        // model hides answers false.
        return band_row_shown(band.row, model) && band_selected(band, hz);
    });
}

std::vector<std::string> collect_categories(const std::vector<Memory>& memories) {
    std::vector<std::string> out;
    out.reserve(memories.size());
    for (const Memory& m : memories) {
        // Duplicates and the memories' order are kept; sorted_categories removes the duplicates.
        out.push_back(m.category);
    }
    return out;
}

std::vector<std::string> sorted_categories(const std::vector<Memory>& memories) {
    // std::string compares through char_traits<char>, i.e. as unsigned bytes.
    std::vector<std::string> out = collect_categories(memories);
    std::sort(out.begin(), out.end());
    // std::unique only drops adjacent equal names, so the sort must come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<Memory> filter_by_category(const std::vector<Memory>& memories,
                                       std::string_view category) {
    std::vector<Memory> out;
    for (const Memory& m : memories) {
        // Exact byte comparison: the same name with different case or spaces is a different
        // category.
        if (m.category == category) {
            out.push_back(m);
        }
    }
    return out;
}

bool within_hz(std::uint64_t a, std::uint64_t b, std::uint64_t tolerance) {
    // The wrapped unsigned difference read as signed is the signed 64-bit difference.
    const auto d = static_cast<std::int64_t>(a - b);
    const auto t = static_cast<std::int64_t>(tolerance);
    return d >= -t && d <= t;
}

std::vector<Memory> find_memories_near(const std::vector<Memory>& memories, std::uint64_t hz) {
    std::vector<Memory> out;
    for (const Memory& m : memories) {
        // Both bounds are inclusive: a memory 2000 Hz above or below still matches.
        if (within_hz(m.frequency, hz, 2000)) {
            out.push_back(m);
        }
    }
    return out;
}

std::optional<double> parse_form_frequency(std::string_view text) {
    std::string dotted(text);
    // A comma decimal separator is accepted: "14,074" is read as 14.074.
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return parse_decimal_double(dotted);
}

std::uint64_t mhz_to_hz(double mhz) {
    return saturating_u64(mhz * 1'000'000.0);
}

bool memory_form_valid(std::string_view category, std::string_view name,
                       std::string_view frequency_text) {
    // All three must pass: a parsable frequency, and a category and a name that are not blank
    // after trimming.
    return parse_form_frequency(frequency_text).has_value() &&
           !trim_white_space(category).empty() && !trim_white_space(name).empty();
}

std::string_view mode_mixed_case_text(Mode mode) {
    switch (mode) {
    case Mode::Lsb:
        return "Lsb";
    case Mode::Usb:
        return "Usb";
    case Mode::Am:
        return "Am";
    case Mode::Cw:
        return "Cw";
    case Mode::Fm:
        return "Fm";
    }
    // A value outside the enumerators falls back to "Am".
    return "Am";
}

namespace {
double in_mhz(std::uint64_t hz) {
    return static_cast<double>(hz) / 1'000'000.0;
}
} // namespace

std::string row_mhz_text(std::uint64_t hz) {
    // Width 6 with zero padding: 7,074,000 Hz becomes "07.074" and 14,074,000 Hz becomes "14.074".
    return fmt::format("{:06.3f}", in_mhz(hz));
}

std::string list_mhz_text(std::uint64_t hz) {
    // Width 7 fits three integer digits: 7,074,000 Hz becomes "007.074 MHz".
    return fmt::format("{:07.3f} MHz", in_mhz(hz));
}

std::string form_mhz_text(std::uint64_t hz) {
    return fmt::format("{:.6f}", in_mhz(hz));
}

std::string memory_detail_text(const Memory& memory) {
    // A data-mode memory adds "-D" right after the mode text, before " / FIL".
    return fmt::format("[{}{} / FIL{} / AMP{}]", mode_text(memory.mode), memory.is_data ? "-D" : "",
                       memory.filter, memory.preamp);
}

UtcTime utc_time_of(std::int64_t seconds_since_epoch) {
    // A negative time counts as the epoch, giving 00:00. Otherwise the result is the hour of the
    // day and the minute: 3,661 s gives 01:01.
    const std::int64_t s = std::max<std::int64_t>(seconds_since_epoch, 0);
    return UtcTime{static_cast<std::uint32_t>((s / 3600) % 24),
                   static_cast<std::uint32_t>((s / 60) % 60)};
}

std::string station_search_text(std::string_view name, std::uint64_t hz) {
    // kHz is truncated: 6,070,500 Hz gives "6070 kHz".
    return fmt::format("{} {} kHz", name, hz / 1000);
}

std::string search_engine_address(const SettingsMap& settings) {
    std::string address = address_setting(settings, kSearchEngineKey, kSearchEngineDefault);
    if (address.find("://") == std::string::npos) {
        address.insert(0, "https://");
    }
    return address;
}

} // namespace talvane
