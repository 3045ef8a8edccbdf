#include "database/csv_backup.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <functional>
#include <system_error>
#include <unistd.h>

#include "database/eibi.hpp"
#include "database/memories.hpp"
#include "database/number_text.hpp"
#include "database/rows.hpp"
#include "database/settings.hpp"
#include "database/settings_sql.hpp"
#include "database/sqlite.hpp"
#include "database/text_utf8.hpp"

namespace talvane {

namespace {

constexpr const char* kMemoriesHeader = "category;name;frequency;mode;is_data;filter;preamp";
constexpr const char* kSettingsHeader = "key;value";
constexpr const char* kEibiHeader = "frequency;station;time;language;target";

constexpr const char* kInsertMemory =
    "INSERT INTO memories (category, name, frequency, mode, is_data, filter, preamp) VALUES "
    "(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kInsertEibi =
    "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)";

Error os_error(int err) {
    return make_error(std::generic_category().message(err));
}

// A file written line by line with one write per line, so that a failure leaves the lines
// before it in the file.
class LineFile {
public:
    LineFile() = default;
    ~LineFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    Status create(const std::string& name) {
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            return os_error(errno);
        }
        return {};
    }

    Status write_line(std::string line) {
        line.push_back('\n');
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd_, rest.data(), rest.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return os_error(errno);
            }
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    Status close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            return os_error(errno);
        }
        return {};
    }

private:
    int fd_ = -1;
};

Result<std::string> read_utf8_file(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return os_error(errno);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            return os_error(err);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!is_valid_utf8(bytes)) {
        return make_error("stream did not contain valid UTF-8");
    }
    return bytes;
}

// Every record of the file after its first (the header, whatever it holds).
Result<std::vector<std::string>> read_data_records(const std::string& name) {
    auto text = read_utf8_file(name);
    if (!text) {
        return make_error(text.error());
    }
    std::vector<std::string> records = split_csv_records(text.value());
    if (!records.empty()) {
        records.erase(records.begin());
    }
    return records;
}

template <class Lines>
Status write_csv(const std::string& name, const char* header, const Lines& lines) {
    LineFile file;
    if (Status created = file.create(name); !created) {
        return created;
    }
    if (Status s = file.write_line(header); !s) {
        return s;
    }
    for (const std::string& line : lines) {
        if (Status s = file.write_line(line); !s) {
            return s;
        }
    }
    return file.close();
}

// Binds the fields of one record to the insert; false when the record is too short.
using RecordBinder = std::function<bool(sql::Statement&, const std::vector<std::string>&)>;

// Replaces a whole table with the records of a file in one transaction.
Status import_table(const std::string& name, const char* delete_sql, const char* insert_sql,
                    const RecordBinder& bind) {
    auto records = read_data_records(name);
    if (!records) {
        return make_error(records.error());
    }
    auto db = open_db();
    if (!db) {
        return make_error(db.error());
    }
    sql::Connection& conn = db.value();
    if (Status begun = conn.exec("BEGIN DEFERRED"); !begun) {
        return begun;
    }
    (void)conn.exec(delete_sql);
    {
        // A failed insert, or a failure to prepare it, only leaves its lines out.
        auto insert = conn.prepare(insert_sql);
        for (const std::string& record : records.value()) {
            const std::vector<std::string> fields = split_csv_line(record);
            if (insert && bind(insert.value(), fields)) {
                (void)insert.value().execute();
            }
        }
    }
    Status committed = conn.exec("COMMIT");
    if (conn.in_transaction()) {
        (void)conn.exec("ROLLBACK");
    }
    return committed;
}

bool bind_all(std::initializer_list<Status> outcomes) {
    for (const Status& s : outcomes) {
        if (!s) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> split_csv_line(std::string_view line) {
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current.push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ';' && !quoted) {
            fields.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    fields.push_back(std::move(current));
    return fields;
}

std::string escape_csv_field(std::string_view text) {
    if (text.find_first_of(";\"\n\r") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::vector<std::string> split_csv_records(std::string_view text) {
    // Quotes toggle the state one by one, as in split_csv_line ("" inside quotes toggles it
    // twice), so a record ends exactly where that reader's quoting is off.
    std::vector<std::string> records;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' && !quoted) {
            std::size_t end = i;
            if (end > start && text[end - 1] == '\r') {
                --end;
            }
            records.emplace_back(text.substr(start, end - start));
            start = i + 1;
        }
    }
    if (start < text.size()) {
        records.emplace_back(text.substr(start));
    }
    return records;
}

Status export_memories_csv(const std::string& file_name) {
    std::vector<std::string> lines;
    for (const Memory& m : load_memories()) {
        lines.push_back(fmt::format("{};{};{};{};{};{};{}", escape_csv_field(m.category),
                                    escape_csv_field(m.name), m.frequency, mode_text(m.mode),
                                    m.is_data ? 1 : 0, m.filter, m.preamp));
    }
    return write_csv(file_name, kMemoriesHeader, lines);
}

Status export_settings_csv(const std::string& file_name) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : load_settings()) {
        lines.push_back(fmt::format("{};{}", escape_csv_field(key), escape_csv_field(value)));
    }
    return write_csv(file_name, kSettingsHeader, lines);
}

Status export_eibi_csv(const std::string& file_name) {
    auto db = open_db();
    if (!db) {
        return make_error(db.error());
    }
    auto stmt = db.value().prepare("SELECT frequency, station, time, language, target FROM eibi");
    if (!stmt) {
        return make_error(stmt.error());
    }
    std::vector<std::string> lines;
    while (stmt.value().step() == sql::Step::Row) {
        if (auto row = read_eibi_row(stmt.value())) {
            lines.push_back(fmt::format("{};{};{};{};{}", row->frequency,
                                        escape_csv_field(row->station), escape_csv_field(row->time),
                                        escape_csv_field(row->language),
                                        escape_csv_field(row->target)));
        }
    }
    return write_csv(file_name, kEibiHeader, lines);
}

Status import_memories_csv(const std::string& file_name) {
    return import_table(file_name, "DELETE FROM memories", kInsertMemory,
                        [](sql::Statement& insert, const std::vector<std::string>& f) {
                            if (f.size() < 4) {
                                return false;
                            }
                            const std::uint64_t frequency = parse_unsigned_u64(f[2]).value_or(0);
                            const std::int32_t is_data =
                                f.size() > 4 ? parse_signed<std::int32_t>(f[4]).value_or(0) : 0;
                            const std::uint8_t filter =
                                f.size() > 5 ? parse_unsigned<std::uint8_t>(f[5]).value_or(1) : 1;
                            const std::uint8_t preamp =
                                f.size() > 6 ? parse_unsigned<std::uint8_t>(f[6]).value_or(0) : 0;
                            // A frequency beyond the SQL integer range fails to bind: the line is
                            // left out.
                            return bind_all(
                                {insert.bind_text(1, f[0]), insert.bind_text(2, f[1]),
                                 insert.bind_uint64(3, frequency), insert.bind_text(4, f[3]),
                                 insert.bind_int64(5, is_data), insert.bind_int64(6, filter),
                                 insert.bind_int64(7, preamp)});
                        });
}

Status import_eibi_csv(const std::string& file_name) {
    return import_table(file_name, "DELETE FROM eibi", kInsertEibi,
                        [](sql::Statement& insert, const std::vector<std::string>& f) {
                            if (f.size() < 5) {
                                return false;
                            }
                            const std::uint64_t frequency = parse_unsigned_u64(f[0]).value_or(0);
                            return bind_all({insert.bind_uint64(1, frequency),
                                             insert.bind_text(2, f[1]), insert.bind_text(3, f[2]),
                                             insert.bind_text(4, f[3]), insert.bind_text(5, f[4])});
                        });
}

Status import_settings_csv(const std::string& file_name) {
    auto records = read_data_records(file_name);
    if (!records) {
        return make_error(records.error());
    }
    // Pair by pair, each on a connection of its own and outside any transaction: a pair that
    // fails leaves only its own key unchanged.
    for (const std::string& record : records.value()) {
        const std::vector<std::string> fields = split_csv_line(record);
        if (fields.size() < 2) {
            continue;
        }
        auto db = open_db();
        if (!db) {
            continue;
        }
        auto upsert = db.value().prepare(kUpsertSetting);
        if (upsert && bind_all({upsert.value().bind_text(1, fields[0]),
                                upsert.value().bind_text(2, fields[1])})) {
            (void)upsert.value().execute();
        }
    }
    return {};
}

} // namespace talvane
