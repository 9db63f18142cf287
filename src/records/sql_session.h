#pragma once
// One connection to a records database, as the store's logic needs it: run a
// statement with bound parameters and get its rows as text. SQL is written
// once with $1, $2 ... placeholders; values never become part of its text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "records/record_types.h"

namespace trainradio::records {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;  // NULL is nullopt
using SqlRows = std::vector<SqlRow>;

enum class SqlDialect { kSqlite, kPostgres };

// How long an action waits for another program's lock before it is reported.
inline constexpr std::chrono::milliseconds kLockWait{3000};

// A session owns its connection: it is neither copied nor assigned.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  SqlSession(const SqlSession&) = delete;
  SqlSession& operator=(const SqlSession&) = delete;

  SqlDialect dialect() const { return dialect_; }
  // "SQLite /path/records.sqlite3", "PostgreSQL host=... dbname=...": never a secret.
  const std::string& Describe() const { return description_; }

  // Opens (or reopens after a lost connection); ok when already open.
  virtual StoreStatus Open() = 0;
  // Runs one statement; `rows` gets what it returns. A UNIQUE violation is
  // kTaken, a lock wait past kLockWait kBusy, a server gone kConnectionLost.
  virtual StoreStatus Exec(std::string_view sql, const std::vector<SqlValue>& params = {},
                           SqlRows* rows = nullptr) = 0;
  // Starts a transaction that will write: it waits for other writers first.
  virtual StoreStatus BeginWrite() = 0;
  // Looks for damage in the database's storage: kDamaged, naming the store
  // and how to recover it, when there is any. A server that guards its own
  // storage has nothing to look at: ok.
  virtual StoreStatus CheckIntegrity() { return {}; }

 protected:
  SqlSession(SqlDialect dialect, std::string description)
      : dialect_(dialect), description_(std::move(description)) {}
  // Once the connection's full options are known.
  void SetDescription(std::string description) { description_ = std::move(description); }

 private:
  SqlDialect dialect_;
  std::string description_;
};

}  // namespace trainradio::records
