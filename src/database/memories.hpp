// Memory channels: table `memories` of memories.db, read whole and written row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/civ_types.hpp"
#include "platform/result.hpp"

namespace talvane {

struct Memory {
    std::int32_t id = 0;
    std::string category;
    std::string name;
    std::uint64_t frequency = 0;
    Mode mode = Mode::Am;
    bool is_data = false;
    std::uint8_t filter = 1;
    std::uint8_t preamp = 0;

    friend bool operator==(const Memory&, const Memory&) = default;
};

// Creates or migrates the schema, seeds the 23 default memories into an empty table and
// answers the memory list (empty when the file cannot be opened). Reports no error.
std::vector<Memory> init_db();

// Every readable row, ordered by category (bytes of its UTF-8 text), then frequency; empty
// when the table cannot be read, the rows before a failure when reading stops partway.
std::vector<Memory> load_memories();

// The same list, or the database's error when the file cannot be opened or the rows cannot
// all be read (a failure partway gives the error, not a shorter list).
Result<std::vector<Memory>> load_memories_or_error();

Status add_memory(const std::string& category, const std::string& name, std::uint64_t frequency,
                  Mode mode, bool is_data, std::uint8_t filter, std::uint8_t preamp);
Status update_memory(std::int32_t id, const std::string& category, const std::string& name,
                     std::uint64_t frequency, Mode mode, bool is_data, std::uint8_t filter,
                     std::uint8_t preamp);
Status delete_memory(std::int32_t id);

} // namespace talvane
