/*
 * Connects to PostgreSQL through libpq and runs statements with text parameters; when rows are
 * asked for, it returns every cell as text or nullopt. Open parses the stored connection string,
 * refuses one that holds a password, and fills in defaults the string does not set: timeouts, plus
 * TLS verification and keepalives for remote hosts. It then sets a lock timeout. Exec maps libpq
 * failures to StoreError kinds and closes a lost connection, so the next Open connects anew, while
 * an Open on a connection still OK does nothing. Messages show the connection only through
 * DescribeOptions.
 */
#include "records/postgres_session.h"

#include <libpq-fe.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "records/sql_rows.h"

namespace trainradio::records {

namespace {

constexpr const char* kConnectTimeoutSeconds = "3";
constexpr const char* kLockTimeout = "SET lock_timeout = '3s'";

using Options = std::vector<std::pair<std::string, std::string>>;

struct OptionsFree {
  void operator()(PQconninfoOption* options) const { ::PQconninfoFree(options); }
};
struct ResultClear {
  void operator()(PGresult* result) const { ::PQclear(result); }
};

// The keywords the string sets; `error` gets libpq's reason when it cannot be read.
bool ParseConnection(const std::string& connection, Options& out, std::string& error) {
  char* message = nullptr;
  std::unique_ptr<PQconninfoOption, OptionsFree> options(::PQconninfoParse(connection.c_str(), &message));
  if (!options) {
    // On a parse failure libpq may hand back a message it allocated; the message is copied and
    // then freed.
    error = message != nullptr ? message : "无法解析连接串";
    if (message != nullptr) ::PQfreemem(message);
    return false;
  }
  // PQconninfoParse returns every keyword libpq knows, ending in a null keyword. Only those with a
  // non-empty value are kept, so out holds just what the string sets.
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    if (o->val != nullptr && *o->val != '\0') out.emplace_back(o->keyword, o->val);
  }
  return true;
}

const std::string* Find(const Options& options, std::string_view key) {
  for (const auto& [k, v] : options) {
    if (k == key) return &v;
  }
  return nullptr;
}

// A host that is a socket folder or this machine itself needs no TLS check.
bool OnlyLocalHosts(const Options& options) {
  const std::string* hosts = Find(options, "host");
  // With no host the connection counts as local, unless a hostaddr is given.
  if (hosts == nullptr) return Find(options, "hostaddr") == nullptr;
  std::size_t start = 0;
  // The host list is split at commas. Each entry must be empty, start with '/' or '@', or be a
  // loopback name. "localhost,server" is not local, and a trailing comma adds an empty entry that
  // counts as local.
  while (start <= hosts->size()) {
    const std::size_t comma = hosts->find(',', start);
    const std::string host = hosts->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const bool local = host.empty() || host.front() == '/' || host.front() == '@' || host == "localhost" ||
                       host == "127.0.0.1" || host == "::1";
    if (!local) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

void SetDefault(Options& options, const char* key, const char* value) {
  // An existing value is never replaced, so an sslmode the string names wins over verify-full.
  if (Find(options, key) == nullptr) options.emplace_back(key, value);
}

std::string DescribeOptions(const Options& options) {
  std::string text = "PostgreSQL";
  for (const char* key : {"host", "hostaddr", "port", "dbname", "user", "sslmode"}) {
    if (const std::string* value = Find(options, key)) text += std::string(" ") + key + "=" + *value;
  }
  return text;
}

bool ConnectionClass(const char* sqlstate) {
  // SQLSTATE class 08 is the class of connection exceptions.
  return sqlstate != nullptr && sqlstate[0] == '0' && sqlstate[1] == '8';
}

// What a message may show of the connection: never its secrets.
std::string DescribeConnection(const std::string& connection) {
  Options options;
  std::string ignored;
  return ParseConnection(connection, options, ignored) ? DescribeOptions(options) : "PostgreSQL";
}

}  // namespace

PostgresSession::PostgresSession(std::string connection)
    : SqlSession(SqlDialect::kPostgres, DescribeConnection(connection)), connection_(std::move(connection)) {}

PostgresSession::~PostgresSession() { Close(); }

void PostgresSession::Close() {
  if (conn_ != nullptr) ::PQfinish(conn_);
  conn_ = nullptr;
}

bool PostgresSession::HoldsPassword(const std::string& connection) {
  Options options;
  std::string ignored;
  return ParseConnection(connection, options, ignored) && Find(options, "password") != nullptr;
}

StoreStatus PostgresSession::Open() {
  if (conn_ != nullptr && ::PQstatus(conn_) == CONNECTION_OK) return {};
  Close();
  Options options;
  std::string error;
  if (!ParseConnection(connection_, options, error)) {
    return {StoreError::kUnavailable, "记录数据库连接串无法解析：" + error};
  }
  // This check runs on the parsed keywords, so only a password keyword with a non-empty value
  // counts.
  if (Find(options, "password") != nullptr) {
    return {StoreError::kUnavailable,
            "记录数据库连接串中不得写密码，请改用 ~/.pgpass（或 PGPASSFILE）或证书登录：" + Describe()};
  }
  SetDefault(options, "connect_timeout", kConnectTimeoutSeconds);
  SetDefault(options, "application_name", "trainradio");
  SetDefault(options, "client_encoding", "UTF8");
  if (!OnlyLocalHosts(options)) {
    SetDefault(options, "sslmode", "verify-full");
    // A server that vanishes without a word is noticed within seconds.
    SetDefault(options, "keepalives_idle", "5");
    SetDefault(options, "keepalives_interval", "2");
    SetDefault(options, "keepalives_count", "3");
    SetDefault(options, "tcp_user_timeout", "10000");
  }
  // The description is refreshed so that later messages also show defaults added here, such as
  // sslmode.
  SetDescription(DescribeOptions(options));
  std::vector<const char*> keys;
  std::vector<const char*> values;
  for (const auto& [k, v] : options) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  // Both arrays end in a null entry, as PQconnectdbParams requires. Their pointers refer into
  // options, which outlives the call, and expand_dbname is 0, so dbname is taken as a plain name.
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = ::PQconnectdbParams(keys.data(), values.data(), 0);
  if (conn_ == nullptr || ::PQstatus(conn_) != CONNECTION_OK) {
    std::string reason = conn_ != nullptr ? ::PQerrorMessage(conn_) : "内存不足";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    Close();
    return {StoreError::kUnavailable, "无法连接记录数据库 " + Describe() + "：" + reason};
  }
  // Server notices ("relation already exists, skipping") are not for the user.
  ::PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  // If setting the lock timeout fails, the connection is closed, so Open reports failure and a
  // later Open starts over.
  StoreStatus status = Exec(kLockTimeout);
  if (!status.ok()) Close();
  return status;
}

StoreStatus PostgresSession::Exec(std::string_view sql, const std::vector<SqlValue>& params, SqlRows* rows) {
  if (conn_ == nullptr) return {StoreError::kUnavailable, "记录数据库 " + Describe() + " 未连接"};
  // texts is sized once and never grows, so the c_str pointers kept in values stay valid until
  // PQexecParams returns. A parameter holding none of these three types stays nullptr, which libpq
  // sends as NULL.
  std::vector<std::string> texts(params.size());
  std::vector<const char*> values(params.size(), nullptr);
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
      texts[i] = std::to_string(*number);
      values[i] = texts[i].c_str();
    } else if (const auto* real = std::get_if<double>(&params[i])) {
      texts[i] = RealText(*real);
      values[i] = texts[i].c_str();
    } else if (const auto* str = std::get_if<std::string>(&params[i])) {
      values[i] = str->c_str();
    }
  }
  const std::string text(sql);
  // No parameter types or formats are passed, so the server infers the types and all data travels
  // as text.
  std::unique_ptr<PGresult, ResultClear> result(::PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()),
                                                               nullptr, values.data(), nullptr, nullptr, 0));
  const ExecStatusType state = result ? ::PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK) {
    if (rows != nullptr) {
      rows->clear();
      const int count = ::PQntuples(result.get());
      const int columns = ::PQnfields(result.get());
      for (int r = 0; r < count; ++r) {
        SqlRow row;
        for (int c = 0; c < columns; ++c) {
          // Cells are copied by their length, and a SQL NULL becomes nullopt rather than an empty
          // string.
          if (::PQgetisnull(result.get(), r, c)) {
            row.emplace_back(std::nullopt);
          } else {
            row.emplace_back(std::string(::PQgetvalue(result.get(), r, c),
                                         static_cast<std::size_t>(::PQgetlength(result.get(), r, c))));
          }
        }
        rows->push_back(std::move(row));
      }
    }
    return {};
  }
  const char* sqlstate = result ? ::PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
  std::string reason = ::PQerrorMessage(conn_);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  StoreStatus status{StoreError::kFailed, "记录数据库 " + Describe() + " 执行失败：" + reason};
  // The codes are checked in order, a later match overriding an earlier one. 23505 (unique
  // violation) gives kTaken; 55P03, 40P01 and 40001 (lock not available, deadlock, serialization
  // failure) give kBusy. A dropped connection, class 08 or 57P01 (administrator shutdown) gives
  // kConnectionLost and closes the session.
  const std::string code = sqlstate != nullptr ? sqlstate : "";
  if (code == "23505") status.error = StoreError::kTaken;
  if (code == "55P03" || code == "40P01" || code == "40001") {
    status = {StoreError::kBusy, "记录数据库 " + Describe() + " 被另一个程序占用超过 3 秒"};
  }
  if (::PQstatus(conn_) != CONNECTION_OK || ConnectionClass(sqlstate) || code == "57P01") {
    status = {StoreError::kConnectionLost, "与记录数据库 " + Describe() + " 的连接中断：" + reason};
    Close();
  }
  return status;
}

StoreStatus PostgresSession::BeginWrite() { return Exec("BEGIN"); }

}  // namespace trainradio::records
