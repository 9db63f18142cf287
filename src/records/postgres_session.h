#pragma once
// A records database on a PostgreSQL server, shared by several benches.
//
// The connection is given as a libpq connection string or URI. It must not
// hold a password (use ~/.pgpass, PGPASSFILE or certificates instead), so no
// secret sits in the settings file or shows in a message. A server reached
// over the network is verified (sslmode=verify-full) unless the string names
// an sslmode itself. Connecting and waiting for a lock each give up after
// 3 s; a lost connection is reopened by the next action.

#include <string>

#include "records/sql_session.h"

struct pg_conn;

namespace trainradio::records {

class PostgresSession : public SqlSession {
 public:
  explicit PostgresSession(std::string connection);
  ~PostgresSession() override;

  StoreStatus Open() override;
  StoreStatus Exec(std::string_view sql, const std::vector<SqlValue>& params = {},
                   SqlRows* rows = nullptr) override;
  StoreStatus BeginWrite() override;

  // True when `connection` names a password; such a string is refused.
  static bool HoldsPassword(const std::string& connection);

 private:
  void Close();

  std::string connection_;
  pg_conn* conn_ = nullptr;
};

}  // namespace trainradio::records
