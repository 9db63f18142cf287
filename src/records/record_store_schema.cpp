// The records' schema: which version a database holds, who may create or
// migrate it, and the statements that do.

#include <charconv>
#include <string>
#include <vector>

#include "records/record_store.h"

namespace trainradio::records {

namespace {

// Serialises schema changes of programs that start at the same time.
constexpr const char* kPostgresSchemaLock = "SELECT pg_advisory_xact_lock(7271050)";

// SQLite fills an INTEGER PRIMARY KEY column from the rowid on insert, and PostgreSQL needs an
// identity column for the same. This one piece of text lets each table statement below serve both
// dialects.
std::string IdColumn(SqlDialect dialect) {
  return dialect == SqlDialect::kSqlite ? "id INTEGER PRIMARY KEY" : "id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
}

// The statements that take a database from version n-1 to n, at index n-1.
std::vector<std::vector<std::string>> Migrations(SqlDialect dialect) {
  // Migrate runs only the groups above the recorded version, so a database never runs a group it
  // has already passed; a change therefore goes into a new group appended at the end. test_values
  // and plan_measurements have no id: they key on their parent's id and an ordinal, and they go
  // with the parent through ON DELETE CASCADE.
  const std::string id = IdColumn(dialect);
  return {
      {
          "CREATE TABLE machine_codes (" + id + ","
          " machine_code TEXT NOT NULL CHECK (length(machine_code) = 7),"
          " code_value INTEGER NOT NULL,"
          " production_year TEXT NOT NULL,"
          " batch TEXT NOT NULL,"
          " sequence INTEGER NOT NULL CHECK (sequence BETWEEN 0 AND 9999),"
          " type_index INTEGER NOT NULL,"
          " type_code INTEGER NOT NULL,"
          " type_text TEXT NOT NULL,"
          " claimed_at TEXT NOT NULL,"
          " bench TEXT NOT NULL,"
          " operator_name TEXT NOT NULL,"
          " port TEXT NOT NULL,"
          " outcome TEXT NOT NULL DEFAULT 'pending'"
          "   CHECK (outcome IN ('pending', 'confirmed', 'no_answer', 'refused')),"
          " concluded_at TEXT,"
          " CONSTRAINT machine_code_unique UNIQUE (machine_code))",
          "CREATE INDEX machine_codes_batch ON machine_codes (production_year, batch, sequence)",
          "CREATE INDEX machine_codes_claimed ON machine_codes (claimed_at)",
          "CREATE TABLE test_records (" + id + ","
          " recorded_at TEXT NOT NULL,"
          " bench TEXT NOT NULL,"
          " operator_name TEXT NOT NULL,"
          " machine_code TEXT NOT NULL CHECK (length(machine_code) = 7),"
          " action TEXT NOT NULL)",
          "CREATE INDEX test_records_code ON test_records (machine_code, recorded_at)",
          "CREATE TABLE test_values ("
          " record_id BIGINT NOT NULL REFERENCES test_records (id) ON DELETE CASCADE,"
          " ordinal INTEGER NOT NULL,"
          " name TEXT NOT NULL,"
          " value TEXT NOT NULL,"
          " PRIMARY KEY (record_id, ordinal))",
      },
      // 2: every operation on a radio, also one whose machine code could not be read.
      {
          "CREATE TABLE radio_operations (" + id + ","
          " started_at TEXT NOT NULL,"
          " duration_ms BIGINT NOT NULL CHECK (duration_ms >= 0),"
          " bench TEXT NOT NULL,"
          " operator_name TEXT NOT NULL,"
          " slot TEXT NOT NULL,"
          " port TEXT NOT NULL,"
          " machine_code TEXT CHECK (length(machine_code) = 7),"
          " operation TEXT NOT NULL,"
          " result TEXT NOT NULL CHECK (result IN ('ok', 'failed')),"
          " message TEXT NOT NULL)",
          "CREATE INDEX radio_operations_code ON radio_operations (machine_code, started_at)",
          "CREATE INDEX radio_operations_started ON radio_operations (started_at)",
      },
      // 3: test plan runs and their measurements. The yield figures ask by plan
      // and time, by radio, and by measurement.
      {
          "CREATE TABLE plan_runs (" + id + ","
          " started_at TEXT NOT NULL,"
          " duration_ms BIGINT NOT NULL CHECK (duration_ms >= 0),"
          " bench TEXT NOT NULL,"
          " operator_name TEXT NOT NULL,"
          " slot TEXT NOT NULL,"
          " port TEXT NOT NULL,"
          " machine_code TEXT CHECK (length(machine_code) = 7),"
          " plan_name TEXT NOT NULL,"
          " plan_version TEXT NOT NULL,"
          " plan_sha256 TEXT NOT NULL CHECK (length(plan_sha256) = 64),"
          " verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'marginal', 'fail')),"
          " error TEXT)",
          "CREATE INDEX plan_runs_plan ON plan_runs (plan_name, started_at)",
          "CREATE INDEX plan_runs_code ON plan_runs (machine_code, started_at)",
          "CREATE INDEX plan_runs_started ON plan_runs (started_at)",
          "CREATE TABLE plan_measurements ("
          " run_id BIGINT NOT NULL REFERENCES plan_runs (id) ON DELETE CASCADE,"
          " ordinal INTEGER NOT NULL,"
          " step INTEGER NOT NULL CHECK (step >= 0),"
          " step_kind TEXT NOT NULL,"
          " name TEXT NOT NULL,"
          " value DOUBLE PRECISION NOT NULL,"
          " low DOUBLE PRECISION,"
          " high DOUBLE PRECISION,"
          " unit TEXT NOT NULL,"
          " verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'marginal', 'fail')),"
          " PRIMARY KEY (run_id, ordinal))",
          "CREATE INDEX plan_measurements_name ON plan_measurements (name, step)",
      },
  };
}

// What this login may do with the schema. An SQLite file belongs to whoever
// may write it; on a server only the database's owner (or a member of its
// role, a superuser) creates tables and migrates them.
constexpr const char* kPostgresAccess =
    "SELECT current_user, pg_get_userbyid(d.datdba), pg_has_role(current_user, d.datdba, 'MEMBER'),"
    " to_regclass('schema_version') IS NOT NULL,"
    " COALESCE(has_table_privilege(to_regclass('schema_version'), 'SELECT'), false)"
    " FROM pg_database d WHERE d.datname = current_database()";
// Used on SQLite only. count(*) arrives as one number that Version reads, so any count above zero
// means the version table exists.
constexpr const char* kSqliteHasVersionTable =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'";

// Filled by ReadAccess and judged by PrepareSchema and NotReady. The SQLite path sets only exists
// and version, so on SQLite mayChange and readable keep their true defaults and user and owner
// stay empty.
struct SchemaAccess {
  std::string user;
  std::string owner;
  bool mayChange = true;
  bool exists = false;
  // False only when the table exists on PostgreSQL and this login lacks SELECT on it. A missing
  // table counts as readable so that an owner may go on to create it.
  bool readable = true;
  int version = 0;  // 0: no version recorded
};

// PostgreSQL gives booleans as the text "t" or "f". A missing column, a NULL or any other text
// counts as false.
bool Yes(const SqlRow& row, std::size_t column) { return column < row.size() && row[column] == "t"; }

// No rows, a NULL (max() over an empty table) or text that from_chars cannot start on all give 0,
// since from_chars leaves the target untouched on failure. from_chars stops at the first
// non-digit, so "3x" gives 3.
int Version(const SqlRows& rows) {
  int version = 0;
  if (!rows.empty() && !rows[0].empty() && rows[0][0]) {
    const std::string& text = *rows[0][0];
    std::from_chars(text.data(), text.data() + text.size(), version);
  }
  return version;
}

StoreStatus ReadAccess(SqlSession& session, SchemaAccess& access) {
  SqlRows rows;
  if (session.dialect() == SqlDialect::kPostgres) {
    if (StoreStatus status = session.Exec(kPostgresAccess, {}, &rows); !status.ok()) return status;
    // Without one row of all five columns there is nothing to judge rights by, so this is reported
    // as kFailed rather than guessed.
    if (rows.empty() || rows[0].size() < 5) {
      return {StoreError::kFailed, "无法读取记录数据库 " + session.Describe() + " 的权限"};
    }
    access.user = rows[0][0].value_or("");
    access.owner = rows[0][1].value_or("");
    access.mayChange = Yes(rows[0], 2);
    access.exists = Yes(rows[0], 3);
    access.readable = !access.exists || Yes(rows[0], 4);
  } else {
    if (StoreStatus status = session.Exec(kSqliteHasVersionTable, {}, &rows); !status.ok()) return status;
    access.exists = Version(rows) > 0;
  }
  // Version stays 0 when the table is absent or unreadable, because querying it would only fail.
  // PrepareSchema then decides from exists, readable and mayChange.
  if (!access.exists || !access.readable) return {};
  const StoreStatus status = session.Exec("SELECT max(version) FROM schema_version", {}, &rows);
  if (status.ok()) access.version = Version(rows);
  return status;
}

// What the owner runs to create or migrate the tables: the program itself,
// logged in as the owner.
std::string OwnerStep(const SchemaAccess& access) {
  return "请数据库所有者 " + access.owner + " 用本程序连接一次（[Records] Database= 中以 user=" + access.owner +
         " 连接，运行 trainradio-cli records check）";
}

// An unreadable table is checked first, since its version is then unknown. Otherwise the text
// tells an older schema, giving both version numbers, apart from one with no tables at all. All
// three cases carry kSchemaNotReady.
StoreStatus NotReady(const SqlSession& session, const SchemaAccess& access) {
  const std::string where = "记录数据库 " + session.Describe();
  if (!access.readable) {
    return {StoreError::kSchemaNotReady, where + " 的表 schema_version 本账号 " + access.user +
                                             " 无权读取：请数据库所有者 " + access.owner +
                                             " 按 README 给本账号授权（GRANT SELECT ON schema_version TO " +
                                             access.user + "，以及生产记录各表的权限）"};
  }
  const std::string what = access.exists ? " 的结构版本 " + std::to_string(access.version) + " 旧于本程序的 " +
                                               std::to_string(RecordStore::kSchemaVersion)
                                         : " 中还没有生产记录的表";
  return {StoreError::kSchemaNotReady, where + what + "。本账号 " + access.user + " 无权建表或升级，也不会去试：" +
                                           OwnerStep(access) + "，再按 README 给 " + access.user + " 授权"};
}

// The tables are left untouched: no group here undoes a later version, so only a newer program can
// use them.
StoreStatus Newer(const SqlSession& session, int version) {
  return {StoreError::kNewerSchema, "记录数据库 " + session.Describe() + " 的结构版本 " + std::to_string(version) +
                                        " 比本程序（" + std::to_string(RecordStore::kSchemaVersion) + "）新，请升级程序"};
}

}  // namespace

// A matching version returns without opening a write. A newer one is refused before any rights are
// looked at. A login without rights then gets NotReady, and only a login that may change the
// schema reaches Migrate. An unreadable table leaves version 0, passes the first two tests and
// ends in NotReady.
StoreStatus RecordStore::PrepareSchema() {
  SchemaAccess access;
  if (StoreStatus status = ReadAccess(*session_, access); !status.ok()) return status;
  if (access.readable && access.version == kSchemaVersion) return {};
  if (access.version > kSchemaVersion) return Newer(*session_, access.version);
  if (!access.readable || !access.mayChange) return NotReady(*session_, access);
  return Migrate();
}

// All of this happens in one write: on PostgreSQL the lock, then the version table, a fresh read
// of the version, each missing group in order, the new version row and the commit. Every failure
// after BeginWrite passes its status through Rollback.
StoreStatus RecordStore::Migrate() {
  StoreStatus status = session_->BeginWrite();
  if (!status.ok()) return status;
  if (session_->dialect() == SqlDialect::kPostgres) {
    // pg_advisory_xact_lock waits while another transaction holds it and lets go when this
    // transaction ends. The second of two programs therefore reads the version that the first one
    // wrote.
    if (status = session_->Exec(kPostgresSchemaLock); !status.ok()) return Rollback(status);
  }
  // The version table is kept outside the groups so that a version can be read on a fresh
  // database; IF NOT EXISTS leaves an existing table alone.
  status = session_->Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  if (!status.ok()) return Rollback(status);
  // Another program may have migrated while this one waited for the lock.
  SqlRows rows;
  if (status = session_->Exec("SELECT max(version) FROM schema_version", {}, &rows); !status.ok()) {
    return Rollback(status);
  }
  const int version = Version(rows);
  if (version > kSchemaVersion) return Rollback(Newer(*session_, version));
  const auto migrations = Migrations(session_->dialect());
  // Going from version 1 to a kSchemaVersion of 3, say, this runs migrations[1] then
  // migrations[2]; a fresh database at version 0 runs every group. Migrations must hold at least
  // kSchemaVersion groups.
  for (int next = version + 1; next <= kSchemaVersion; ++next) {
    for (const std::string& sql : migrations[static_cast<std::size_t>(next - 1)]) {
      if (status = session_->Exec(sql); !status.ok()) return Rollback(status);
    }
  }
  // The row is left alone when another program already migrated. Delete then insert keeps exactly
  // one row, which holds kSchemaVersion as a 64-bit value for the $1 placeholder.
  if (version != kSchemaVersion) {
    if (status = session_->Exec("DELETE FROM schema_version"); !status.ok()) return Rollback(status);
    status = session_->Exec("INSERT INTO schema_version (version) VALUES ($1)",
                            {static_cast<std::int64_t>(kSchemaVersion)});
    if (!status.ok()) return Rollback(status);
  }
  // The commit is an explicit statement; if it fails, its status also goes through Rollback.
  status = session_->Exec("COMMIT");
  if (!status.ok()) return Rollback(status);
  return status;
}

}  // namespace trainradio::records
