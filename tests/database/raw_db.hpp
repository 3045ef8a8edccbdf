// Direct access to the test's memories.db through the SQLite C API, independent of the code
// under test: fixtures written with raw SQL, and table contents read back as texts.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace talvane::test {

// Runs the statements on a connection of its own; fails the test on error.
inline void raw_exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("memories.db", &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text << "\n" << sql;
}

// Every row of the query, each value as "typeof:value" ("integer:5", "text:USB", "null:").
inline std::vector<std::vector<std::string>> raw_rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open("memories.db", &db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open memories.db";
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            static const char* kinds[] = {"", "integer", "real", "text", "blob", "null"};
            std::string value = kinds[sqlite3_column_type(stmt, c)];
            value += ':';
            if (const unsigned char* t = sqlite3_column_text(stmt, c)) {
                value.append(reinterpret_cast<const char*>(t),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
            }
            row.push_back(std::move(value));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

inline long long raw_count(const std::string& table) {
    const auto rows = raw_rows("SELECT COUNT(*) FROM " + table);
    if (rows.size() != 1) {
        return -1;
    }
    return std::stoll(rows[0][0].substr(rows[0][0].find(':') + 1));
}

// Another program's connection to memories.db, kept open from a first statement until closed:
// "BEGIN EXCLUSIVE" holds the write lock; a read keeps the write-ahead log and its index open,
// as the program's own idle connection does.
class RawConnection {
public:
    explicit RawConnection(const char* first_statement) {
        EXPECT_EQ(sqlite3_open("memories.db", &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, first_statement, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~RawConnection() { close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    void close() {
        if (db_) {
            if (sqlite3_get_autocommit(db_) == 0) {
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

private:
    sqlite3* db_ = nullptr;
};

inline constexpr const char* kHoldWriteLock = "BEGIN EXCLUSIVE";
inline constexpr const char* kReadOnce = "SELECT count(*) FROM sqlite_master";

// Each test works on a memories.db of its own.
class DatabaseTest : public ::testing::Test {
protected:
    TempWorkDir dir_;
};

} // namespace talvane::test
