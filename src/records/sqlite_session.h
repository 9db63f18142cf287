#pragma once
// The embedded records database: one SQLite file in WAL mode, every commit
// synced, a busy wait of kLockWait for other programs' writes. A damaged file
// (SQLITE_CORRUPT, or what quick_check finds) is kDamaged, with the steps
// that recover it.

#include <memory>
#include <string>

#include "records/sql_session.h"

struct sqlite3;

namespace trainradio::records {

class SqliteSession : public SqlSession {
 public:
  explicit SqliteSession(std::string path);
  ~SqliteSession() override;

  StoreStatus Open() override;
  StoreStatus Exec(std::string_view sql, const std::vector<SqlValue>& params = {},
                   SqlRows* rows = nullptr) override;
  StoreStatus BeginWrite() override;
  // PRAGMA quick_check: every page and index entry is read once.
  StoreStatus CheckIntegrity() override;

 private:
  StoreStatus Failure(int code, const std::string& what) const;

  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace trainradio::records
