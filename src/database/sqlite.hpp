// A thin RAII layer over the SQLite C API: a connection, prepared statements with numbered
// parameters (?1, ?2 ...), stepping and typed column reads. Errors carry sqlite3_errmsg.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace talvane::sql {

class Statement;

// One open database connection, used by one thread only.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens (and creates when missing) the file read-write.
    static Result<Connection> open(const std::string& path);

    void set_busy_timeout(std::chrono::milliseconds timeout);

    // Runs one or more statements that answer no rows worth reading.
    Status exec(const char* sql);

    Result<Statement> prepare(std::string_view sql);

    // True while an explicit transaction is open (BEGIN without its COMMIT or ROLLBACK).
    bool in_transaction() const;

    std::string error_message() const;
    sqlite3* handle() const { return db_; }

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

enum class Step { Row, Done, Error };

enum class ColumnType { Integer, Float, Text, Blob, Null };

// A prepared statement; it must not outlive its connection.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as ?1, ?2 ... in the SQL text.
    Status bind_int64(int index, std::int64_t value);
    // SQL integers are signed 64-bit: a larger value cannot be bound and answers an error.
    Status bind_uint64(int index, std::uint64_t value);
    Status bind_text(int index, std::string_view text);
    Status bind_null(int index);

    Step step();
    // Steps until the statement is done, then resets it for the next use.
    Status execute();
    // Makes the statement ready to run again; bound values are kept until rebound.
    void reset();
    // Steps through every row, handing each to `read`; a failed step answers the database's
    // error, after the rows read before it.
    Status for_each_row(const std::function<void(const Statement&)>& read);

    // Column reads of the current row; the typed reads answer nothing for any other type
    // (no conversion: the text "12" is not an integer, the integer 12 is not a text).
    ColumnType column_type(int column) const;
    std::optional<std::int64_t> column_int64(int column) const;
    std::optional<std::string> column_text(int column) const;

    std::string error_message() const;

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Status bind_result(int rc);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs the statements of `body` inside "BEGIN DEFERRED" and commits only when every one of
// them succeeded and the transaction is still open; otherwise rolls back and answers the
// first failure. A statement should stop at its first failure: after some failures (a full
// disk) SQLite has already rolled back by itself, and what ran later would commit one by one.
// `failed_at`, when given, tells which step failed.
enum class TransactionStep { Begin, Body, Commit };
Status run_transaction(Connection& conn, const std::function<Status()>& body,
                       TransactionStep* failed_at = nullptr);

} // namespace talvane::sql

namespace talvane {

// A new connection to memories.db in the working directory: read-write, created when missing,
// 5 s busy timeout, WAL journal mode. Every storage operation takes its own.
Result<sql::Connection> open_db();

// A new connection of open_db with one statement prepared on it. The statement comes last so
// that it is finalized before its connection closes.
struct OpenStatement {
    sql::Connection connection;
    sql::Statement statement;
};
Result<OpenStatement> open_db_statement(std::string_view sql);

// Runs `body` in a transaction (see sql::run_transaction) on a new connection of open_db.
Status run_db_transaction(const std::function<Status(sql::Connection&)>& body);

// An idle connection to memories.db held for as long as the program runs. It never reads or
// writes; it only keeps the write-ahead log and its shared-memory index in place, so that the
// short-lived connection of each storage operation neither re-creates them when it opens nor
// checkpoints and deletes them when it closes — most of an operation's cost otherwise, which
// matters for the lookups that run on the GUI thread after every frequency change.
class DatabaseKeepAlive {
public:
    DatabaseKeepAlive() = default;
    static DatabaseKeepAlive open();
    bool is_open() const { return connection_.has_value(); }

private:
    std::optional<sql::Connection> connection_;
};

} // namespace talvane
