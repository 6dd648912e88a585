#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Palace::DevServer {

// The stand-ins' state: one SQLite connection (in memory for tests, a file for local play) behind one
// lock. Every statement takes its values as bound parameters; nothing from a request is ever pasted
// into SQL text.
class Database {
public:
    using Row = std::vector<std::optional<std::string>>;

    // ":memory:" or a file path. Throws std::runtime_error when the database cannot be opened.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one statement with its parameters bound in order (all as text; SQLite applies the column
    // affinity) and returns the rows it produced, each column as text or null. Throws
    // std::runtime_error naming the SQLite error.
    std::vector<Row> Query(const std::string& sql, const std::vector<std::string>& params = {});
    // The same for statements without rows; returns the number of rows changed.
    int64_t Exec(const std::string& sql, const std::vector<std::string>& params = {});
    // The first column of the first row, when there is one and it is not null.
    std::optional<std::string> Scalar(const std::string& sql, const std::vector<std::string>& params = {});
    int64_t LastInsertId();
    // Runs a script of statements without parameters (schema only).
    void Script(const std::string& sql);

    // Several statements as one unit under the lock.
    std::recursive_mutex& Lock() { return mLock; }

private:
    std::recursive_mutex mLock;
    sqlite3* mDb = nullptr;
};

} // namespace Palace::DevServer
