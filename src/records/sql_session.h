#pragma once
// One connection to a records database, as the store's logic needs it: run a
// statement with bound parameters and get its rows as text. SQL is written
// once with $1, $2 ... placeholders; values never become part of its text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/record_types.h"

namespace trainradio::records {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;  // NULL is nullopt
using SqlRows = std::vector<SqlRow>;

enum class SqlDialect { kSqlite, kPostgres };

// How long an action waits for another program's lock before it is reported.
inline constexpr std::chrono::milliseconds kLockWait{3000};

class SqlSession {
 public:
  virtual ~SqlSession() = default;

  virtual SqlDialect dialect() const = 0;
  // "SQLite /path/records.sqlite3", "PostgreSQL host=... dbname=...": never a secret.
  virtual std::string Describe() const = 0;

  // Opens (or reopens after a lost connection); ok when already open.
  virtual StoreStatus Open() = 0;
  // Runs one statement; `rows` gets what it returns. A UNIQUE violation is
  // kTaken, a lock wait past kLockWait kBusy, a server gone kConnectionLost.
  virtual StoreStatus Exec(std::string_view sql, const std::vector<SqlValue>& params = {},
                           SqlRows* rows = nullptr) = 0;
  // Starts a transaction that will write: it waits for other writers first.
  virtual StoreStatus BeginWrite() = 0;
};

}  // namespace trainradio::records
