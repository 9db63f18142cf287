#include "records/sqlite_session.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>
#include <system_error>

#include "records/sql_rows.h"

namespace trainradio::records {

namespace {

// $1 .. $n become ?1 .. ?n, SQLite's numbered parameters, so that one SQL
// text serves both databases.
std::string NumberedParameters(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const bool placeholder = sql[i] == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9';
    out.push_back(placeholder ? '?' : sql[i]);
  }
  return out;
}

// `path` for a shell command line, as one word.
std::string ShellWord(const std::string& path) {
  std::string word = "'";
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// A damaged journal may have lost the entries that keep a code from being
// issued twice: nothing more is issued from it until it has been recovered.
StoreStatus Damaged(const std::string& path, const std::string& finding) {
  const std::string file = ShellWord(path);
  const std::string recovered = ShellWord(path + ".recovered");
  return {StoreError::kDamaged,
          "记录数据库 " + path + " 已损坏（" + finding + "），修复前不再分配机器码。\n"
          "修复：关闭所有使用它的程序，执行 sqlite3 " + file + " .recover | sqlite3 " + recovered +
              "，核对后把原文件连同它的 -wal、-shm 文件移走，再用 " + recovered + " 替换它。\n"
          "也可换回用 sqlite3 " + file + " \".backup records-$(date +%F).sqlite3\" 做的备份，"
          "但备份之后分配的机器码须先从损坏的文件里找回。"};
}

class Statement {
 public:
  Statement() = default;
  ~Statement() {
    if (stmt_ != nullptr) ::sqlite3_finalize(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt** out() { return &stmt_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

SqliteSession::SqliteSession(std::string path)
    : SqlSession(SqlDialect::kSqlite, "SQLite " + path), path_(std::move(path)) {}

SqliteSession::~SqliteSession() {
  if (db_ != nullptr) ::sqlite3_close_v2(db_);
}

StoreStatus SqliteSession::Failure(int code, const std::string& what) const {
  const int primary = code & 0xff;
  StoreStatus status;
  status.error = StoreError::kFailed;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    status.error = StoreError::kBusy;
    status.message = "记录数据库 " + path_ + " 被另一个程序占用超过 3 秒";
    return status;
  }
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) status.error = StoreError::kTaken;
  if (primary == SQLITE_CANTOPEN || primary == SQLITE_NOTADB || primary == SQLITE_PERM ||
      primary == SQLITE_READONLY) {
    status.error = StoreError::kUnavailable;
  }
  const char* detail = db_ != nullptr ? ::sqlite3_errmsg(db_) : ::sqlite3_errstr(code);
  if (primary == SQLITE_CORRUPT) return Damaged(path_, detail != nullptr ? detail : "");
  status.message = "记录数据库 " + path_ + " " + what + "：" + (detail != nullptr ? detail : "");
  return status;
}

StoreStatus SqliteSession::Open() {
  if (db_ != nullptr) return {};
  std::error_code ec;
  const auto folder = std::filesystem::path(path_).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
  const int code = ::sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    StoreStatus status = Failure(code, "无法打开");
    status.error = StoreError::kUnavailable;
    ::sqlite3_close_v2(db_);
    db_ = nullptr;
    return status;
  }
  ::sqlite3_extended_result_codes(db_, 1);
  ::sqlite3_busy_timeout(db_, static_cast<int>(kLockWait.count()));
  // WAL lets readers (the records window, the CLI) work beside a writer; FULL
  // puts every claim on the disk before the radio hears of it.
  SqlRows mode;
  // Switching a new journal to WAL takes a lock SQLite does not wait for: when
  // several programs or radios open it at once the first time, the others
  // try again until one of them has switched it (then it is WAL for all).
  StoreStatus status;
  const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
  while (!(status = Exec("PRAGMA journal_mode=WAL", {}, &mode)).ok() && status.error == StoreError::kBusy &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (status.ok()) status = Exec("PRAGMA synchronous=FULL");
  if (status.ok()) status = Exec("PRAGMA foreign_keys=ON");
  // The yield figures sort and group a journal's measurements: in memory, and
  // with room to keep its pages between one figure's query and the next.
  if (status.ok()) status = Exec("PRAGMA temp_store=MEMORY");
  if (status.ok()) status = Exec("PRAGMA cache_size=-32000");
  if (status.ok() && (mode.empty() || mode[0].empty() || mode[0][0] != "wal")) {
    status = {StoreError::kUnavailable, "记录数据库 " + path_ + " 无法切换到 WAL 模式"};
  }
  if (!status.ok()) {
    if (status.error == StoreError::kFailed) status.error = StoreError::kUnavailable;
    ::sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  return status;
}

StoreStatus SqliteSession::Exec(std::string_view sql, const std::vector<SqlValue>& params, SqlRows* rows) {
  if (db_ == nullptr) return {StoreError::kUnavailable, "记录数据库 " + path_ + " 未打开"};
  const std::string text = NumberedParameters(sql);
  Statement stmt;
  int code = ::sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), stmt.out(), nullptr);
  if (code != SQLITE_OK) return Failure(code, "无法执行语句");
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
      code = ::sqlite3_bind_int64(stmt.get(), index, *number);
    } else if (const auto* real = std::get_if<double>(&params[i])) {
      code = ::sqlite3_bind_double(stmt.get(), index, *real);
    } else if (const auto* str = std::get_if<std::string>(&params[i])) {
      code = ::sqlite3_bind_text(stmt.get(), index, str->data(), static_cast<int>(str->size()), SQLITE_TRANSIENT);
    } else {
      code = ::sqlite3_bind_null(stmt.get(), index);
    }
    if (code != SQLITE_OK) return Failure(code, "无法绑定参数");
  }
  if (rows != nullptr) rows->clear();
  while (true) {
    code = ::sqlite3_step(stmt.get());
    if (code == SQLITE_DONE) return {};
    if (code != SQLITE_ROW) return Failure(code, "执行失败");
    if (rows == nullptr) continue;
    SqlRow row;
    const int columns = ::sqlite3_column_count(stmt.get());
    for (int c = 0; c < columns; ++c) {
      const int type = ::sqlite3_column_type(stmt.get(), c);
      if (type == SQLITE_NULL) {
        row.emplace_back(std::nullopt);
      } else if (type == SQLITE_FLOAT) {
        // SQLite's own text of a real keeps 15 digits; every digit counts when
        // a value is compared with one read back (a histogram's lowest edge).
        row.emplace_back(RealText(::sqlite3_column_double(stmt.get(), c)));
      } else {
        const auto* data = reinterpret_cast<const char*>(::sqlite3_column_text(stmt.get(), c));
        row.emplace_back(std::string(data, static_cast<std::size_t>(::sqlite3_column_bytes(stmt.get(), c))));
      }
    }
    rows->push_back(std::move(row));
  }
}

StoreStatus SqliteSession::BeginWrite() { return Exec("BEGIN IMMEDIATE"); }

StoreStatus SqliteSession::CheckIntegrity() {
  SqlRows rows;
  const StoreStatus status = Exec("PRAGMA quick_check", {}, &rows);
  if (!status.ok()) return status;
  if (rows.size() == 1 && !rows[0].empty() && rows[0][0] == "ok") return {};
  std::string finding = "PRAGMA quick_check";
  if (!rows.empty() && !rows[0].empty() && rows[0][0]) finding += "：" + *rows[0][0];
  return Damaged(path_, finding);
}

}  // namespace trainradio::records
