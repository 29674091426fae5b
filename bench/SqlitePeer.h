#pragma once
// SQLite as the peer of the student list benchmarks, in the benchmark's own
// process through its C API: a database connection and a prepared statement
// that close themselves, and the import of a tab file into a table as the
// sqlite3 shell's `.import` does it (the file read, its rows inserted by one
// prepared INSERT inside one transaction).

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// An SQLite database (":memory:" by default), closed when it goes.
class SqliteDatabase {
public:
    explicit SqliteDatabase(const std::string& path = ":memory:")
    {
        if (sqlite3_open_v2(path.c_str(), &fDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(fDb);
            fDb = nullptr;
        }
    }
    ~SqliteDatabase() { sqlite3_close(fDb); }
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* Handle() const { return fDb; }

    // Runs SQL that answers no rows; false when it failed.
    bool Exec(const std::string& sql) const
    {
        return fDb && sqlite3_exec(fDb, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* fDb = nullptr;
};

// A prepared statement, finalized when it goes; null when it did not prepare.
class SqliteStatement {
public:
    SqliteStatement(const SqliteDatabase& db, const std::string& sql)
    {
        if (db.Handle())
            sqlite3_prepare_v2(db.Handle(), sql.c_str(), int(sql.size()), &fStatement, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(fStatement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* Handle() const { return fStatement; }
    explicit operator bool() const { return fStatement != nullptr; }

private:
    sqlite3_stmt* fStatement = nullptr;
};

// `name` as an SQL identifier.
inline std::string SqlName(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// The whole of a file; false when it could not be read.
inline bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    text.clear();
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Reads the tab file `path` (lines ending in `lineEnd`, no quoted fields)
// into `table`. With `createFromHeader` the table must not exist yet: it is
// made from the first line, one TEXT column per name, as `.import` makes a
// new table; otherwise every line is a row of the existing table. A row
// with fewer fields than the table has columns gets NULL in the others, and
// fields past the last column are dropped. Answers the rows inserted, -1
// when the file or the database failed.
inline long ImportTabFile(const SqliteDatabase& db, const std::string& path, const std::string& table, char lineEnd,
                          bool createFromHeader)
{
    std::string text;
    if (!ReadWholeFile(path, text))
        return -1;
    std::size_t at = 0;
    // The next line's fields, pointing into `text`; false at its end.
    std::vector<std::string_view> fields;
    auto nextLine = [&]() {
        fields.clear();
        if (at >= text.size())
            return false;
        std::size_t end = text.find(lineEnd, at);
        if (end == std::string::npos)
            end = text.size();
        for (std::size_t start = at;;) {
            const std::size_t tab = text.find('\t', start);
            if (tab == std::string::npos || tab >= end) {
                fields.emplace_back(text.data() + start, end - start);
                break;
            }
            fields.emplace_back(text.data() + start, tab - start);
            start = tab + 1;
        }
        at = end + 1;
        return true;
    };

    std::size_t columns = 0;
    if (createFromHeader) {
        if (!nextLine())
            return -1;
        std::string create = "CREATE TABLE " + SqlName(table) + "(";
        for (std::size_t i = 0; i < fields.size(); ++i)
            create += (i ? ", " : "") + SqlName(fields[i]) + " TEXT";
        if (!db.Exec(create + ")"))
            return -1;
        columns = fields.size();
    } else {
        SqliteStatement all(db, "SELECT * FROM " + SqlName(table));
        if (!all)
            return -1;
        columns = std::size_t(sqlite3_column_count(all.Handle()));
    }
    std::string insert = "INSERT INTO " + SqlName(table) + " VALUES(";
    for (std::size_t i = 0; i < columns; ++i)
        insert += i ? ",?" : "?";
    SqliteStatement statement(db, insert + ")");
    if (!statement || !db.Exec("BEGIN"))
        return -1;
    sqlite3_stmt* row = statement.Handle();
    long rows = 0;
    while (nextLine()) {
        if (fields.size() == 1 && fields[0].empty())
            continue; // an empty line
        for (std::size_t i = 0; i < columns; ++i) {
            if (i < fields.size())
                sqlite3_bind_text(row, int(i + 1), fields[i].data(), int(fields[i].size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(row, int(i + 1));
        }
        const int stepped = sqlite3_step(row);
        sqlite3_reset(row);
        if (stepped != SQLITE_DONE) {
            db.Exec("ROLLBACK");
            return -1;
        }
        ++rows;
    }
    return db.Exec("COMMIT") ? rows : -1;
}

} // namespace bench
