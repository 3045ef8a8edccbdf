/*
 * Checks load_settings and upsert_settings against a database seeded through raw SQL with keys a
 * and b. original() is that seed, used for comparison after failed saves. Triggers added with raw
 * SQL make chosen pairs fail, showing that a failed upsert applies none of its pairs and leaves
 * the database free for the next save.
 */
#include <gtest/gtest.h>

#include "database/memories.hpp"
#include "database/settings.hpp"
#include "raw_db.hpp"

namespace talvane {
namespace {

using test::raw_exec;
using test::raw_rows;

class SettingsTest : public test::DatabaseTest {
protected:
    // init_db runs first because the raw insert needs the settings table it sets up.
    void SetUp() override {
        init_db();
        raw_exec("INSERT INTO settings (key, value) VALUES ('a', 'old a'), ('b', 'old b')");
    }
    static SettingsMap original() { return {{"a", "old a"}, {"b", "old b"}}; }
};

TEST_F(SettingsTest, LoadKeepsOnlyRowsWhoseKeyAndValueAreText) {
    // Rows with a blob key or a blob value are left out of the loaded map, while an empty text
    // value is kept.
    raw_exec("INSERT INTO settings (key, value) VALUES ('blob value', X'00ff'), (X'6b', 'blob "
             "key'), (5, 42), ('empty', '')");
    const SettingsMap expected = {
        {"a", "old a"}, {"b", "old b"}, {"5", "42"}, {"empty", ""}}; // 5 and 42 stored as text
    EXPECT_EQ(load_settings(), expected);
}

TEST_F(SettingsTest, UpsertInsertsReplacesAndKeepsUnlistedKeys) {
    // When a key appears twice in one list, the later pair wins, so c ends as "second c".
    ASSERT_TRUE(upsert_settings({{"b", "new b"}, {"c", "first c"}, {"c", "second c"}}));
    const SettingsMap expected = {{"a", "old a"}, {"b", "new b"}, {"c", "second c"}};
    EXPECT_EQ(load_settings(), expected);

    // An empty list succeeds and changes nothing.
    ASSERT_TRUE(upsert_settings({}));
    EXPECT_EQ(load_settings(), expected);
}

TEST_F(SettingsTest, AFailingPairRollsBackTheWholeList) {
    // Another tool's trigger refuses one key: the statement fails on that pair.
    raw_exec("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'bad' BEGIN "
             "SELECT RAISE(ABORT, 'key refused by trigger'); END;");
    // The refused pair comes first, in the middle and last, so pairs already applied earlier in
    // the same list must be rolled back too.
    const std::vector<std::vector<SettingsPair>> lists = {
        {{"bad", "x"}, {"a", "new a"}},
        {{"a", "new a"}, {"c", "new c"}, {"bad", "x"}, {"d", "new d"}},
        {{"a", "new a"}, {"b", "new b"}, {"bad", "x"}},
    };
    for (const auto& pairs : lists) {
        const Status s = upsert_settings(pairs);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), "key refused by trigger");
        EXPECT_EQ(load_settings(), original());
    }
    // Nothing is left locked or half-open: the next save goes through.
    ASSERT_TRUE(upsert_settings({{"a", "new a"}}));
    EXPECT_EQ(load_settings().at("a"), "new a");
}

TEST_F(SettingsTest, AConstraintViolationRollsBackToo) {
    // RAISE(FAIL) ends only the statement and keeps the earlier changes, so the insert of "new" is
    // undone only if upsert_settings rolls back the whole list itself.
    raw_exec("CREATE TRIGGER too_long BEFORE UPDATE ON settings WHEN length(NEW.value) > 10 "
             "BEGIN SELECT RAISE(FAIL, 'value too long'); END;");
    const Status s = upsert_settings({{"new", "fine"}, {"a", "far too long a value"}});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "value too long");
    EXPECT_EQ(load_settings(), original());
    // The new key is checked directly because it was inserted before the failing update.
    EXPECT_TRUE(raw_rows("SELECT key FROM settings WHERE key = 'new'").empty());
}

} // namespace
} // namespace talvane
