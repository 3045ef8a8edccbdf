/*
 * Wraps raw sqlite3 and sqlite3_stmt handles in move-only owners that release them in their
 * destructors. Connection::open yields a connection; prepare hands out Statements that keep the
 * same sqlite3 pointer for their error text. Each failure becomes a Status or Result carrying
 * SQLite's message, read right after the failing call. run_transaction pairs BEGIN DEFERRED with
 * an OpenTransaction guard that rolls back whatever is still open when it leaves scope. The
 * talvane helpers open a fresh connection on memories.db with a busy timeout and WAL journaling,
 * and DatabaseKeepAlive holds one extra idle connection.
 */
#include "database/sqlite.hpp"

#include <fmt/format.h>
#include <limits>
#include <sqlite3.h>
#include <utility>

namespace talvane::sql {

Connection::~Connection() {
    if (db_) {
        sqlite3_close_v2(db_);
    }
}

// The source is left holding null, so its destructor closes nothing and the handle is closed
// exactly once.
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    // Self-assignment is skipped; otherwise the handle would be closed and then kept.
    if (this != &other) {
        if (db_) {
            sqlite3_close_v2(db_);
        }
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Result<Connection> Connection::open(const std::string& path) {
    sqlite3* db = nullptr;
    // NOMUTEX: a connection never leaves the thread that opened it. NOFOLLOW: the program's
    // database is its own file, never reached through a link (one planted there would have
    // the program write a database over whatever it points at).
    const int rc = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                   nullptr);
    // SQLite may allocate a handle even when opening fails. Its message is read before closing it,
    // and sqlite3_errstr covers the case where no handle was made.
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return make_error(std::move(message));
    }
    return Connection(db);
}

void Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
    // For each statement SQLite retries a locked database for up to this many milliseconds before
    // answering busy; open_db's 5 s gives 5000.
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
}

Status Connection::exec(const char* sql) {
    char* message = nullptr;
    // sqlite3_exec runs the statements of the text in turn and stops at the first error. The
    // message it allocates is copied and then freed, and the generic text for the code stands in
    // when it gave none.
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
        return {};
    }
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return make_error(std::move(text));
}

Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed explicitly, so the string_view need not end in a zero byte.
    const int rc =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return make_error(error_message());
    }
    // A text of only whitespace or comments compiles to no statement with SQLITE_OK. It is refused
    // here, so every Statement handed out holds a handle.
    if (!stmt) {
        return make_error("empty SQL statement");
    }
    return Statement(db_, stmt);
}

bool Connection::in_transaction() const {
    // Outside an explicit transaction SQLite is in autocommit mode. Zero also turns back to
    // nonzero when SQLite rolls back by itself.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

std::string Connection::error_message() const {
    return db_ ? sqlite3_errmsg(db_) : "no database connection";
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

// This is the shared end of every bind: any non-OK code, such as a parameter index out of range,
// becomes the connection's current message.
Status Statement::bind_result(int rc) {
    if (rc == SQLITE_OK) {
        return {};
    }
    return make_error(error_message());
}

Status Statement::bind_int64(int index, std::int64_t value) {
    return bind_result(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind_uint64(int index, std::uint64_t value) {
    // 9223372036854775807 binds as itself, while 9223372036854775808 is refused instead of
    // wrapping to a negative number.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return make_error(
            fmt::format("le nombre {} dépasse les entiers SQL (64 bits signés)", value));
    }
    return bind_int64(index, static_cast<std::int64_t>(value));
}

Status Statement::bind_text(int index, std::string_view text) {
    return bind_result(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_null(int index) {
    return bind_result(sqlite3_bind_null(stmt_, index));
}

Step Statement::step() {
    // Any other code, such as busy or a constraint failure, becomes Error; its details stay
    // readable through error_message until the next call on the connection.
    switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Error;
    }
}

Status Statement::execute() {
    Step s = step();
    while (s == Step::Row) {
        s = step();
    }
    // The message is read before the reset below, which could replace it. The reset runs on
    // success and failure alike, so the statement can be rebound and run again.
    Status outcome;
    if (s == Step::Error) {
        outcome = make_error(error_message());
    }
    sqlite3_reset(stmt_);
    return outcome;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
}

// Unlike execute, this leaves the statement unreset after its last step.
Status Statement::for_each_row(const std::function<void(const Statement&)>& read) {
    Step s;
    while ((s = step()) == Step::Row) {
        read(*this);
    }
    if (s == Step::Error) {
        return make_error(error_message());
    }
    return {};
}

ColumnType Statement::column_type(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Float;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

std::optional<std::int64_t> Statement::column_int64(int column) const {
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return sqlite3_column_int64(stmt_, column);
}

std::optional<std::string> Statement::column_text(int column) const {
    // The type is checked first, so SQLite performs no conversion. The byte count is taken after
    // the text pointer so that it measures that UTF-8 form, and it is used in place of strlen, so
    // embedded zero bytes survive.
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (!text) {
        return std::string();
    }
    return std::string(text, static_cast<std::size_t>(size));
}

std::string Statement::error_message() const {
    return db_ ? sqlite3_errmsg(db_) : "no database connection";
}

namespace {

// An open explicit transaction that rolls back when it goes out of scope still open: after a
// failed step, a failed COMMIT, or a body that throws.
class OpenTransaction {
public:
    // Holds a reference: the connection must outlive the guard, as both do on run_transaction's
    // stack.
    explicit OpenTransaction(Connection& conn) : conn_(conn) {}
    ~OpenTransaction() {
        // After a successful COMMIT, or after SQLite rolled back by itself, nothing is open and
        // nothing is run. A failed ROLLBACK is ignored because a destructor cannot report it.
        if (conn_.in_transaction()) {
            (void)conn_.exec("ROLLBACK");
        }
    }
    OpenTransaction(const OpenTransaction&) = delete;
    OpenTransaction& operator=(const OpenTransaction&) = delete;

    Status commit() { return conn_.exec("COMMIT"); }

private:
    Connection& conn_;
};

} // namespace

// failed_at is written before each phase, so on failure it names the last phase started. For
// example, if the body succeeds but SQLite already rolled back after a full disk, the answer is an
// error, the step stays Body and COMMIT never runs.
Status run_transaction(Connection& conn, const std::function<Status()>& body,
                       TransactionStep* failed_at) {
    TransactionStep unused;
    // A local target lets the steps below write unconditionally when the caller passed null.
    TransactionStep& step = failed_at ? *failed_at : unused;
    step = TransactionStep::Begin;
    if (Status begun = conn.exec("BEGIN DEFERRED"); !begun) {
        return begun;
    }
    // The guard is made only after BEGIN succeeded, so a failed BEGIN never leads to a ROLLBACK.
    OpenTransaction transaction(conn);
    step = TransactionStep::Body;
    Status outcome = body();
    if (outcome && !conn.in_transaction()) {
        // SQLite's own words for a COMMIT with nothing left to commit.
        outcome = make_error("cannot commit - no transaction is active");
    }
    if (outcome) {
        step = TransactionStep::Commit;
        // If COMMIT fails and leaves the transaction open, the guard rolls it back when the
        // function returns.
        outcome = transaction.commit();
    }
    return outcome;
}

} // namespace talvane::sql

namespace talvane {

Result<sql::Connection> open_db() {
    // The path is relative, so the file lives in the working directory.
    auto connection = sql::Connection::open("memories.db");
    if (!connection) {
        return connection;
    }
    connection.value().set_busy_timeout(std::chrono::seconds(5));
    // Answers one row (the mode in force); the mode is recorded in the file, so the outcome
    // does not matter here.
    (void)connection.value().exec("PRAGMA journal_mode = WAL;");
    return connection;
}

Result<OpenStatement> open_db_statement(std::string_view sql) {
    auto connection = open_db();
    if (!connection) {
        return make_error(connection.error());
    }
    auto statement = connection.value().prepare(sql);
    if (!statement) {
        return make_error(statement.error());
    }
    // Moving the Connection moves the same handle, so the raw pointer kept by the Statement stays
    // valid inside OpenStatement.
    return OpenStatement{std::move(connection).value(), std::move(statement).value()};
}

Status run_db_transaction(const std::function<Status(sql::Connection&)>& body) {
    auto connection = open_db();
    if (!connection) {
        return make_error(connection.error());
    }
    sql::Connection& conn = connection.value();
    // conn is captured by reference and lives until run_transaction has returned.
    return sql::run_transaction(conn, [&] { return body(conn); });
}

DatabaseKeepAlive DatabaseKeepAlive::open() {
    DatabaseKeepAlive keep;
    // A failed open is not reported; the returned object then answers false from is_open.
    if (auto connection = open_db()) {
        // A connection attaches to the log at its first read; one read, then it stays idle.
        (void)connection.value().exec("SELECT count(*) FROM sqlite_master;");
        keep.connection_ = std::move(connection).value();
    }
    return keep;
}

} // namespace talvane
