/*
 * Wraps one SQLite connection and passes values and results as text. Exec and Scalar run through
 * Query, so binding, stepping and error handling sit in one place, while Script hands its text
 * straight to SQLite. The mutex is recursive because Exec holds it while calling Query, and
 * because callers hold Lock() around several calls.
 */
#include "tools/devserver/Database.h"

#include <stdexcept>

#include <sqlite3.h>

namespace Palace::DevServer {

namespace {

// Finalizes the statement on each way out of Query, throws included; finalizing null does nothing.
struct Statement {
    sqlite3_stmt* mStmt = nullptr;
    ~Statement() { sqlite3_finalize(mStmt); }
};

} // namespace

Database::Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &mDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The text is copied first because closing frees it, and the destructor does not run when
        // the constructor throws.
        std::string message = mDb != nullptr ? sqlite3_errmsg(mDb) : "out of memory";
        sqlite3_close(mDb);
        mDb = nullptr;
        throw std::runtime_error("Cannot open the stand-in database " + path + ": " + message);
    }
    // SQLite keeps this setting per connection, so it is made at each open.
    Script("PRAGMA foreign_keys = ON;");
}

Database::~Database() {
    sqlite3_close(mDb);
}

std::vector<Database::Row> Database::Query(const std::string& sql, const std::vector<std::string>& params) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    Statement statement;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &statement.mStmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(mDb));
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // Parameters count from 1. The explicit length keeps embedded zero bytes, and
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        if (sqlite3_bind_text(statement.mStmt, static_cast<int>(i + 1), params[i].data(),
                              static_cast<int>(params[i].size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            throw std::runtime_error(std::string("SQL bind failed: ") + sqlite3_errmsg(mDb));
        }
    }
    std::vector<Row> rows;
    while (true) {
        const int step = sqlite3_step(statement.mStmt);
        if (step == SQLITE_DONE) {
            break;
        }
        if (step != SQLITE_ROW) {
            throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(mDb));
        }
        Row row;
        const int columns = sqlite3_column_count(statement.mStmt);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement.mStmt, c) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
            } else {
                // The text is fetched before its length, since the fetch may convert the value:
                // the number 42 becomes "42", 2 bytes.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.mStmt, c));
                row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement.mStmt, c))));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int64_t Database::Exec(const std::string& sql, const std::vector<std::string>& params) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    Query(sql, params);
    // Read under the same lock, so another thread's statement cannot change the count in between.
    // Statements other than INSERT, UPDATE or DELETE leave the previous count standing.
    return sqlite3_changes64(mDb);
}

std::optional<std::string> Database::Scalar(const std::string& sql, const std::vector<std::string>& params) {
    std::vector<Row> rows = Query(sql, params);
    if (rows.empty() || rows[0].empty()) {
        return std::nullopt;
    }
    return rows[0][0];
}

// The id belongs to the connection, so a caller must hold Lock() across its insert and this call.
int64_t Database::LastInsertId() {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    return sqlite3_last_insert_rowid(mDb);
}

void Database::Script(const std::string& sql) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    char* error = nullptr;
    if (sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL script failed: " + message);
    }
}

} // namespace Palace::DevServer
