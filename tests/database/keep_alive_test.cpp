#include <gtest/gtest.h>

#include <filesystem>

#include "database/memories.hpp"
#include "database/sqlite.hpp"
#include "support/temp_dir.hpp"

namespace talvane {
namespace {

// Without an idle connection the last connection to close checkpoints and deletes the log;
// with one, the log stays for the next operation to reuse.
TEST(DatabaseKeepAlive, KeepsTheWriteAheadLogBetweenOperations) {
    test::TempWorkDir dir;
    (void)init_db();
    EXPECT_FALSE(std::filesystem::exists("memories.db-wal"));

    DatabaseKeepAlive keep = DatabaseKeepAlive::open();
    ASSERT_TRUE(keep.is_open());
    ASSERT_TRUE(add_memory("Test", "Balise", 7'030'000, Mode::Cw, false, 1, 0).ok());
    EXPECT_TRUE(std::filesystem::exists("memories.db-wal"));
    const auto memories = load_memories();
    EXPECT_EQ(memories.size(), 24u); // the write is seen by every later connection
}

} // namespace
} // namespace talvane
